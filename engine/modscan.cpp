#include "engine/modengine.h"

#include "engine/allfilesiterator.h"
#include "engine/installlog.h"
#include "engine/modname.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "platform/collate.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QHash>
#include <QSet>

namespace {

// One logged mod's install log, read once per scan, as case-folded sets.
struct TLogIndex {
    QString ModName;
    QSet<QString> Folders; // relative folders of folder lines
    QSet<QString> Files;   // paths of file lines and removal lines
};

TLogIndex ReadLogIndex(const TModFolders &folders, const QString &modName)
{
    TLogIndex index;
    index.ModName = modName;
    const QStringList lines = textfile::readLines(folders.InstallLog(modName));
    for (const QString &line : lines) {
        const TLogLine entry = ParseLogLine(line);
        (entry.Kind == lkFolder ? index.Folders : index.Files).insert(entry.Path.toCaseFolded());
    }
    return index;
}

} // namespace

QStringList LoggedMods(const TModFolders &folders, const QStringList &activated, const TScanCache *cache)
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

struct TScanCache::Impl {
    QHash<QString, TLogIndex> Logs; // by mod name as logged
};

TScanCache::TScanCache() : d(std::make_unique<Impl>()) {}

TScanCache::~TScanCache() = default;

void TScanCache::Forget(const QString &modName)
{
    d->Logs.remove(modName);
}

bool TScanCache::Holds(const QString &modName) const
{
    return d->Logs.contains(modName);
}

TConflictScan ScanModConflicts(const TModFolders &folders, const TFolderTree &modTree,
                               const QStringList &loggedMods, TScanCache *cache)
{
    QList<TLogIndex> logs;
    for (const QString &modName : loggedMods) {
        if (!cache) {
            logs.append(ReadLogIndex(folders, modName));
            continue;
        }
        auto known = cache->d->Logs.find(modName);
        if (known == cache->d->Logs.end())
            known = cache->d->Logs.insert(modName, ReadLogIndex(folders, modName));
        logs.append(*known);
    }
    const QString alreadyAdded = LookupMessage(
        QStringLiteral("Folder \"%0:s\" has already been added by the \"%1:s\" mod."),
        QStringLiteral("strAlreadyAdded"));
    const QString alreadyAltered = LookupMessage(
        QStringLiteral("\"%0:s\" has already been altered by the \"%1:s\" mod."),
        QStringLiteral("strAlreadyAltered"));

    TConflictScan scan;
    QSet<QString> conflicting;
    const auto report = [&](const QString &format, const QString &what, const QString &modName) {
        scan.Report += FormatMessage(format, {what, modName}) + QStringLiteral("\r\n");
        if (!conflicting.contains(modName.toCaseFolded())) {
            conflicting.insert(modName.toCaseFolded());
            scan.ConflictingMods.append(modName);
        }
    };

    const QString modRoot = modTree.Folders.value(0);
    for (qsizetype i = 0; i < modTree.Folders.size(); ++i) {
        const QString relativeFolder = RelativeFolder(modRoot, modTree.Folders.at(i));
        if (IsDocumentationFolder(relativeFolder))
            continue;
        const QString foldedFolder = relativeFolder.toCaseFolded();
        for (const TLogIndex &log : logs) {
            if (log.Folders.contains(foldedFolder))
                report(alreadyAdded, relativeFolder.chopped(1), log.ModName);
        }
        for (const fileops::FolderEntry &file : modTree.Files.at(i)) {
            const QString &name = file.Name;
            const QString compared = IsRemovalMarker(name) ? RemovalTarget(name) : name;
            const QString key = (relativeFolder + compared).toCaseFolded();
            for (const TLogIndex &log : logs) {
                if (log.Files.contains(key))
                    report(alreadyAltered, compared, log.ModName);
            }
        }
    }
    collate::sortNoCase(scan.ConflictingMods);
    return scan;
}
