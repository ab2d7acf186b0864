#pragma once
// Paths in memory use "/" and folders end with "/". Stored formats (install-log lines,
// relative folders) keep the "\" form; this is the only place that converts.
#include <QHash>

#include <optional>
#include <QString>
#include <QStringList>

namespace paths {

// "data\maps\" -> "data/maps/"; a lone "\" (the root relative folder) -> "/".
QString storedToNative(const QString &stored);
// "data/maps/" -> "data\maps\".
QString nativeToStored(const QString &native);
// Everything up to and including the last "/"; a path ending in "/" names that folder.
QString folderOf(const QString &path);
// The path with a trailing "/" ensured.
QString withTrailingSlash(const QString &path);
// Joins base (ending in "/") and a relative path in "/" form, matching each component that
// already exists under base without regard to case; components that do not exist keep the
// spelling given. Leading "/" of relative is ignored (the root relative folder is "/").
QString resolveNoCase(const QString &base, const QString &relative);
// True when a relative path taken from a file stays inside its base folder: not absolute
// (a leading "/" or a doubled leading separator), no drive letter, no ".." component. Accepts
// "\" or "/" separators; one leading "\" is the stored form of the root relative folder.
bool staysInside(const QString &relative);
// True when path is folder itself or lies below it. Both are compared as given: absolute, with
// links resolved by the caller where they matter, letter case counting; either may end in "/"
// or not ("/a/modsX" is not within "/a/mods").
bool isWithin(const QString &path, const QString &folder);

// The entry names of one folder, read once, so that many names in it can be resolved without
// regard to case without reading the folder for each of them.
class FolderNames {
public:
    FolderNames() = default;
    explicit FolderNames(const QString &folder);
    // The name of the entry matching name without regard to case (an exact match first, else
    // the first match in code-point order); name itself when nothing matches.
    QString resolve(const QString &name) const;
    bool contains(const QString &name) const;
    // Keeps the index in step with entries this program creates or deletes.
    void add(const QString &name);
    void remove(const QString &name);

private:
    // Case-folded name -> the first of its spellings in code-point order. Folders rarely hold
    // two spellings of one name, so the others are kept apart, in code-point order too.
    QHash<QString, QString> FFirst;
    QHash<QString, QStringList> FOthers;
};

// FolderNames of one folder, listed only when a name is not found as spelled: a folder of
// thousands of entries costs a look at one entry for each name that stands there exactly.
// Answers as FolderNames would over a listing taken at the first question.
class LazyFolderNames {
public:
    explicit LazyFolderNames(const QString &folder) : FFolder(folder) {}
    QString resolve(const QString &name);
    bool contains(const QString &name);
    void add(const QString &name);
    void remove(const QString &name);

private:
    FolderNames &Listed();

    QString FFolder; // ends in "/"
    std::optional<FolderNames> FNames;
};

} // namespace paths
