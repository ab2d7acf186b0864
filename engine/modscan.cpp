#include "engine/modengine.h"

#include "engine/allfilesiterator.h"
#include "engine/installlog.h"
#include "engine/modname.h"
#include "engine/parallelfor.h"
#include "engine/realfolders.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "platform/collate.h"
#include "platform/filestat.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QHash>
#include <QSet>

namespace {

// One logged mod's install log, read once per scan, as sets of game paths as they resolve in
// the game folder (realfolders.h): a file logged through a link to a folder meets the same
// file logged through the folder's own name.
struct TLogIndex {
    QString ModName;
    QSet<QString> Folders; // relative folders of folder lines
    QSet<QString> Files;   // paths of file lines and removal lines
};

TLogIndex ReadLogIndex(const TModFolders &folders, const QString &modName, TRealGameFolders &real)
{
    TLogIndex index;
    index.ModName = modName;
    const QStringList lines = textfile::readLines(folders.InstallLog(modName));
    for (const QString &line : lines) {
        const TLogLine entry = ParseLogLine(line);
        if (entry.Kind == lkFolder)
            index.Folders.insert(real.FolderKey(entry.Path));
        else
            index.Files.insert(real.FileKey(entry.Path));
    }
    return index;
}

// True when the game file holds exactly the mod file's bytes: enabling would change nothing
// there. Sizes first, so that most different files cost no read.
bool SameBytes(const QString &gameFile, const QString &modFile)
{
    const filestat::Facts game = filestat::of(gameFile);
    const filestat::Facts mod = filestat::of(modFile);
    return game.Type == filestat::Facts::Regular && mod.Type == filestat::Facts::Regular && game.Size == mod.Size
           && fileops::isCopyOrPartOf(gameFile, modFile);
}

} // namespace

QStringList LoggedMods(const TModFolders &folders, const QStringList &activated, const TLogIndexCache *cache)
{
    QStringList logged;
    for (const QString &modName : activated) {
        // A name read from the record that no folder could have never leads to a path.
        if ((cache && cache->Holds(modName))
            || (IsRecordableModName(modName) && fileops::fileExists(folders.InstallLog(modName))))
            logged.append(modName);
    }
    return logged;
}

TConflictScan ScanModConflicts(const TModFolders &folders, const QString &modFolder,
                               const QStringList &loggedMods)
{
    return ScanModConflicts(folders, ReadFolderTree(paths::withTrailingSlash(modFolder)), loggedMods);
}

// The logs read so far, and for each path the mods whose logs hold it, in the order the logs
// were taken in: the order of the logged mods, since they are taken in that order and a mod
// enabled later is logged after them. A scan then costs a look-up per path of the new mod,
// however many mods are active.
struct TLogIndexCache::Impl {
    QHash<QString, TLogIndex> Logs; // by mod name as logged
    QHash<QString, QStringList> FolderOwners;
    QHash<QString, QStringList> FileOwners;

    void Add(TLogIndex index)
    {
        for (const QString &folder : std::as_const(index.Folders))
            FolderOwners[folder].append(index.ModName);
        for (const QString &file : std::as_const(index.Files))
            FileOwners[file].append(index.ModName);
        Logs.insert(index.ModName, std::move(index));
    }
    void Drop(const QString &modName)
    {
        const auto log = Logs.constFind(modName);
        if (log == Logs.cend())
            return;
        const auto forget = [&](QHash<QString, QStringList> &owners, const QSet<QString> &paths) {
            for (const QString &path : paths) {
                const auto it = owners.find(path);
                if (it == owners.end())
                    continue;
                it->removeOne(modName);
                if (it->isEmpty())
                    owners.erase(it);
            }
        };
        forget(FolderOwners, log->Folders);
        forget(FileOwners, log->Files);
        Logs.erase(log);
    }
};

TLogIndexCache::TLogIndexCache() : d(std::make_unique<Impl>()) {}

TLogIndexCache::~TLogIndexCache() = default;

void TLogIndexCache::Drop(const QString &modName)
{
    d->Drop(modName);
}

bool TLogIndexCache::Holds(const QString &modName) const
{
    return d->Logs.contains(modName);
}

TConflictScan ScanModConflicts(const TModFolders &folders, const TFolderTree &modTree,
                               const QStringList &loggedMods, TLogIndexCache *cache)
{
    TLogIndexCache own;
    TLogIndexCache::Impl &logs = *(cache ? cache : &own)->d;
    // Each folder named by the mod or by the logs read now is resolved once in this scan.
    TRealGameFolders real(folders.Game);
    for (const QString &modName : loggedMods) {
        if (!logs.Logs.contains(modName))
            logs.Add(ReadLogIndex(folders, modName, real));
    }
    // With no logged path to meet, the mod's paths need not even be named.
    if (logs.FolderOwners.isEmpty() && logs.FileOwners.isEmpty())
        return {};
    static const QStringList none;
    const QString alreadyAdded = LookupMessage(
        QStringLiteral("Folder \"%0:s\" has already been added by the \"%1:s\" mod."),
        QStringLiteral("strAlreadyAdded"));
    const QString alreadyAltered = LookupMessage(
        QStringLiteral("\"%0:s\" has already been altered by the \"%1:s\" mod."),
        QStringLiteral("strAlreadyAltered"));
    const QString alreadyAlteredSame = LookupMessage(
        QStringLiteral("\"%0:s\" has already been altered by the \"%1:s\" mod; this mod's file is "
                       "byte-identical to the one in the game."),
        QStringLiteral("strAlreadyAlteredIdentical"));

    // The conflicts in the order found; the overlapping files are compared afterwards, together.
    struct TConflict {
        QString What;
        QString ModName;
        bool Folder = false;
        qsizetype Compared = -1; // index in modFiles/relatives, for a file of the mod (no marker)
    };
    QList<TConflict> conflicts;
    QStringList modFiles;
    QStringList relatives; // "/" form, relative to the game folder

    const QString modRoot = modTree.Folders.value(0);
    for (qsizetype i = 0; i < modTree.Folders.size(); ++i) {
        const QString relativeFolder = RelativeFolder(modRoot, modTree.Folders.at(i));
        if (IsDocumentationFolder(relativeFolder))
            continue;
        const QString folderKey = real.FolderKey(relativeFolder);
        for (const QString &owner : logs.FolderOwners.value(folderKey, none))
            conflicts.append({relativeFolder.chopped(1), owner, true});
        for (const fileops::FolderEntry &file : modTree.Files.at(i)) {
            const QString &name = file.Name;
            const bool marker = IsRemovalMarker(name);
            const QString compared = marker ? RemovalTarget(name) : name;
            const QString key = folderKey + compared.toCaseFolded();
            const auto owners = logs.FileOwners.constFind(key);
            if (owners == logs.FileOwners.cend())
                continue;
            for (const QString &owner : *owners) {
                TConflict conflict{compared, owner};
                if (!marker) {
                    conflict.Compared = modFiles.size();
                    modFiles.append(modTree.Folders.at(i) + name);
                    relatives.append(paths::storedToNative(relativeFolder + name));
                }
                conflicts.append(conflict);
            }
        }
    }

    QList<char> identical(modFiles.size(), 0);
    ParallelFor(modFiles.size(), [&](qsizetype i) {
        identical[i] = SameBytes(paths::resolveNoCase(folders.Game, relatives.at(i)), modFiles.at(i)) ? 1 : 0;
    });

    TConflictScan scan;
    QSet<QString> conflicting;
    QSet<QString> identicalSeen;
    bool allFilesIdentical = true;
    bool anyFile = false;
    for (const TConflict &conflict : conflicts) {
        const bool same = conflict.Compared >= 0 && identical.at(conflict.Compared);
        if (!conflict.Folder) {
            anyFile = true;
            allFilesIdentical = allFilesIdentical && same;
        }
        if (same && !identicalSeen.contains(relatives.at(conflict.Compared).toCaseFolded())) {
            identicalSeen.insert(relatives.at(conflict.Compared).toCaseFolded());
            scan.IdenticalFiles.append(relatives.at(conflict.Compared));
        }
        const QString &format = conflict.Folder ? alreadyAdded : same ? alreadyAlteredSame : alreadyAltered;
        scan.Report += FormatMessage(format, {conflict.What, conflict.ModName}) + QStringLiteral("\r\n");
        if (!conflicting.contains(conflict.ModName.toCaseFolded())) {
            conflicting.insert(conflict.ModName.toCaseFolded());
            scan.ConflictingMods.append(conflict.ModName);
        }
    }
    scan.OnlyIdentical = anyFile && allFilesIdentical;
    collate::sortNoCase(scan.ConflictingMods);
    return scan;
}
