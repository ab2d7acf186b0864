/*
 * Converts paths between the stored "\" form and the in-memory "/" form, checks relative paths
 * read from files, and finds entry names without regard to case. resolveNoCase probes each
 * component with fileops::entryExists and reads the folder through FolderNames only when the
 * spelling given is missing. FolderNames indexes a folder by case-folded name and keeps the
 * code-point-least spelling in front. LazyFolderNames puts off that listing until some name is not
 * found as spelled.
 */
#include "platform/paths.h"

#include "platform/fileops.h"

#include <algorithm>

namespace paths {

namespace {

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

// ".." and, for the sake of file systems that drop trailing dots and blanks, any name made
// of two or more dots and blanks only.
bool isParentReference(QStringView part)
{
    // Dots are counted and blanks skipped, so "..", ". ." and "..." count as parent references,
    // while ".", "" and "a.." do not.
    int dots = 0;
    for (const QChar c : part) {
        if (c == u'.')
            ++dots;
        else if (c != u' ')
            return false;
    }
    return dots >= 2;
}

} // namespace

QString storedToNative(const QString &stored)
{
    QString native = stored;
    native.replace(u'\\', u'/');
    return native;
}

QString nativeToStored(const QString &native)
{
    QString stored = native;
    stored.replace(u'/', u'\\');
    return stored;
}

QString folderOf(const QString &path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString withTrailingSlash(const QString &path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

QString resolveNoCase(const QString &base, const QString &relative)
{
    QString result = withTrailingSlash(base);
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    bool matching = true;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        // A component found as spelled is appended without reading its folder. For example, base
        // "/g/" and relative "Data/maps/", where the folder holds only "data", give "/g/data/",
        // and then "maps" is probed under "/g/data/".
        if (matching && !fileops::entryExists(result + part)) {
            const QString actual = FolderNames(result).resolve(part);
            // Once a component is missing, nothing below it can exist either.
            matching = actual != part;
            result += actual;
        } else {
            result += part;
        }
        // Because SkipEmptyParts drops empty parts, "/a//b" joins as "a/b". A trailing "/" is kept
        // only when relative had one.
        if (i + 1 < parts.size() || relative.endsWith(u'/'))
            result += u'/';
    }
    return result;
}

bool staysInside(const QString &relative)
{
    if (relative.startsWith(u'/'))
        return false;
    // A doubled leading separator, as in "\\server" or "//x", is a network or absolute path.
    if (relative.size() >= 2 && isSeparator(relative.at(0)) && isSeparator(relative.at(1)))
        return false;
    if (relative.size() >= 2 && relative.at(1) == u':' && relative.at(0).isLetter())
        return false;
    qsizetype start = 0;
    // Running to i == size checks the last part too. "a\..\b" fails on its middle part.
    for (qsizetype i = 0; i <= relative.size(); ++i) {
        if (i < relative.size() && !isSeparator(relative.at(i)))
            continue;
        if (isParentReference(QStringView(relative).sliced(start, i - start)))
            return false;
        start = i + 1;
    }
    return true;
}

bool isWithin(const QString &path, const QString &folder)
{
    // Appending "/" to both lets the folder match itself: "/a/mods" becomes "/a/mods/".
    return withTrailingSlash(path).startsWith(withTrailingSlash(folder));
}

FolderNames::FolderNames(const QString &folder)
{
    QStringList names;
    fileops::readNames(folder, names);
    FFirst.reserve(names.size());
    for (const QString &name : names)
        add(name);
}

FolderNames &LazyFolderNames::Listed()
{
    // The folder is read at most once. After that, add and remove update the listing.
    if (!FNames)
        FNames.emplace(FFolder);
    return *FNames;
}

QString LazyFolderNames::resolve(const QString &name)
{
    // An exact match wins over other spellings, so standing there decides it at once.
    if (!FNames && fileops::entryExists(FFolder + name))
        return name;
    return Listed().resolve(name);
}

bool LazyFolderNames::contains(const QString &name)
{
    if (!FNames && fileops::entryExists(FFolder + name))
        return true;
    return Listed().contains(name);
}

void LazyFolderNames::add(const QString &name)
{
    // Before the listing exists, changes need no record: the listing, when taken, reads them from
    // the folder.
    if (FNames)
        FNames->add(name);
}

void LazyFolderNames::remove(const QString &name)
{
    if (FNames)
        FNames->remove(name);
}

QString FolderNames::resolve(const QString &name) const
{
    const QString folded = name.toCaseFolded();
    const auto first = FFirst.constFind(folded);
    // Take entries "Data" and "data": FFirst holds "Data" and FOthers ["data"]. Then
    // resolve("data") returns "data" and resolve("DATA") returns "Data".
    if (first == FFirst.cend() || *first == name)
        return name;
    if (const auto others = FOthers.constFind(folded); others != FOthers.cend() && others->contains(name))
        return name;
    return *first;
}

bool FolderNames::contains(const QString &name) const
{
    return FFirst.contains(name.toCaseFolded());
}

void FolderNames::add(const QString &name)
{
    const QString folded = name.toCaseFolded();
    const auto first = FFirst.find(folded);
    if (first == FFirst.end()) {
        FFirst.insert(folded, name);
        return;
    }
    if (*first == name)
        return;
    // Another spelling of a name already there: the first in code-point order stays in front.
    QString other = name;
    // The smaller spelling moves to the front, and the displaced one joins the sorted others.
    if (name < *first)
        std::swap(other, *first);
    QStringList &others = FOthers[folded];
    const auto at = std::lower_bound(others.begin(), others.end(), other);
    if (at == others.end() || *at != other)
        others.insert(at, other);
}

void FolderNames::remove(const QString &name)
{
    const QString folded = name.toCaseFolded();
    const auto first = FFirst.find(folded);
    if (first == FFirst.end())
        return;
    const auto others = FOthers.find(folded);
    if (*first != name) {
        if (others != FOthers.end())
            others->removeOne(name);
    } else if (others == FOthers.end()) {
        FFirst.erase(first);
        return;
    } else {
        *first = others->takeFirst();
    }
    // An emptied list is erased, so FOthers holds only names with several spellings.
    if (others != FOthers.end() && others->isEmpty())
        FOthers.erase(others);
}

} // namespace paths
