/*
 * Resolves folder paths relative to the game folder to where they really lie on disk, and derives
 * one case-folded key per real folder. Find builds each folder from its parent's cached answer,
 * takes the name as the folder index spells it, checks what stands there and follows links through
 * RealPath. FolderKey turns a stored path into Find's form and keeps Find's key. FileKey adds the
 * case-folded file name to its folder's key, reusing the previous key while consecutive paths
 * share a folder.
 */
#include "engine/realfolders.h"

#include "platform/filestat.h"
#include "platform/paths.h"

#include <QFileInfo>

namespace {

const QString RootKey = QStringLiteral("\\");

} // namespace

QString RealPath(const QString &path)
{
    QString existing = path;
    QString rest;
    // Walks up to the deepest part that exists and keeps the rest as written. With "/g/Data/new/"
    // where "/g/Data/" exists, rest becomes "new/" and the result is the canonical "/g/Data" plus
    // "/new/".
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const QString trimmed = existing.endsWith(u'/') ? existing.chopped(1) : existing;
        const qsizetype slash = trimmed.lastIndexOf(u'/');
        // No existing part is left to anchor on, so the path comes back unchanged.
        if (slash < 0)
            return path;
        rest.prepend(trimmed.mid(slash + 1) + u'/');
        existing = trimmed.left(slash + 1);
    }
    return paths::withTrailingSlash(QFileInfo(existing).canonicalFilePath()) + rest;
}

TRealGameFolders::TRealGameFolders(const QString &gameFolder)
    : FRealGame(RealPath(gameFolder)), FGameFolders(gameFolder), FLastKey(RootKey)
{
}

TRealGameFolders::TRealFolder TRealGameFolders::Find(const QString &below)
{
    if (below.isEmpty())
        return {FRealGame, true, true, QString()};
    const QString folded = below.toCaseFolded();
    if (const auto known = FFolders.constFind(folded); known != FFolders.cend())
        return *known;
    // The search starts before the trailing slash. For "data/maps/" it finds the slash at 4, so
    // cut is 5, the parent is "data/" and the name is "maps". For "data/" cut is 0, so the parent
    // is the game folder.
    const qsizetype cut = below.lastIndexOf(u'/', below.size() - 2) + 1;
    const TRealFolder parent = Find(below.left(cut));
    const QString name = below.mid(cut, below.size() - cut - 1);
    TRealFolder real{parent.Path + name + u'/', false, parent.Inside, QString()};
    // Spelled as the game folder has it (the index looks at the name as spelled first).
    const TListedFolder &listed = FGameFolders.Find(below);
    if (parent.Exists && !listed.Missing) {
        // Takes the last folder name of the listed path, so "Data/Maps/" gives "Maps".
        const QString found = parent.Path + listed.Path.section(u'/', -2, -2);
        real.Path = found + u'/';
        switch (filestat::of(found).Type) {
        case filestat::Facts::Folder:
            real.Exists = true;
            break;
        case filestat::Facts::Missing:
        case filestat::Facts::Regular:
            break;
        // A missing entry or a plain file leaves Exists false.
        default: // a link, followed to where it leads, or something unusual
            real.Path = RealPath(real.Path);
            real.Exists = QFileInfo(found).isDir();
            break;
        }
    }
    // The parent must also be inside, so a link that leaves the game folder taints every folder
    // below it.
    real.Inside = parent.Inside && paths::isWithin(real.Path, FRealGame);
    real.Key = real.Inside ? paths::nativeToStored(real.Path.mid(FRealGame.size())).toCaseFolded()
                           : parent.Key + name.toCaseFolded() + RootKey;
    // Cached under the case-folded spelling, so a later "DATA/" is answered without another
    // look-up.
    FFolders.insert(folded, real);
    return real;
}

QString TRealGameFolders::FolderKey(const QString &storedFolder)
{
    if (const auto known = FKeys.constFind(storedFolder); known != FKeys.cend())
        return *known;
    // Find needs a path with no leading slash and one trailing slash.
    QString below = paths::storedToNative(storedFolder);
    while (below.startsWith(u'/'))
        below.remove(0, 1);
    if (!below.isEmpty() && !below.endsWith(u'/'))
        below += u'/';
    // A path from a hand-edited log that would leave the game folder is never looked up.
    QString key = !paths::staysInside(below) ? storedFolder.toCaseFolded() : Find(below).Key;
    // The game folder's own key is empty from Find and is stored as "\".
    if (key.isEmpty())
        key = RootKey;
    FKeys.insert(storedFolder, key);
    return key;
}

QString TRealGameFolders::FileKey(const QString &storedPath)
{
    qsizetype cut = storedPath.size();
    // Scans back to the last separator of either kind. "data\x.dat" gives cut 5, and a bare
    // "x.dat" gives cut 0, whose empty folder already matches FLastFolder's initial value with the
    // root key.
    while (cut > 0 && storedPath.at(cut - 1) != u'\\' && storedPath.at(cut - 1) != u'/')
        --cut;
    // The lines of a log come folder by folder: most files need no look-up of their folder.
    if (QStringView(storedPath).left(cut) != FLastFolder) {
        FLastFolder = storedPath.left(cut);
        FLastKey = FolderKey(FLastFolder);
    }
    return FLastKey + QStringView(storedPath).sliced(cut).toString().toCaseFolded();
}
