#include "engine/modengine.h"

#include "engine/allfilesiterator.h"
#include "engine/installlog.h"
#include "engine/modfiles.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "base/error.h"
#include "platform/fileattr.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QSet>
#include <optional>

namespace {

// The log's lines, refused whole when one of them would reach outside the game folder.
QStringList ReadCheckedLog(const TModFolders &folders, const QString &modName)
{
    const QString logPath = folders.InstallLog(modName);
    const QStringList lines = textfile::readLines(logPath);
    for (const QString &line : lines) {
        if (!paths::staysInside(ParseLogLine(line).Path))
            throw QvoraError(FormatMessage(
                LookupMessage(QStringLiteral("The install log \"%0:s\" holds the line \"%1:s\", "
                                             "whose path leads outside the game folder. "
                                             "Nothing has been changed."),
                              QStringLiteral("strUnsafeLogLine")),
                {logPath, line}));
    }
    return lines;
}

bool DeleteInstalledFile(const QString &path)
{
    if (fileops::deleteFile(path))
        return true;
    // A read-only file may refuse deletion; its other attributes play no part.
    return fileattr::isReadOnly(path) && fileattr::clearReadOnly(path) && fileops::deleteFile(path);
}

} // namespace

QStringList UndoLogLines(const TModFolders &folders, const QString &modName,
                         const QStringList &lines, TEngineProgress &progress)
{
    const QString cannotRestore = LookupMessage(
        QStringLiteral("The backup \"%0:s\" could not be moved back to \"%1:s\". "
                       "It stays in the backup store."),
        QStringLiteral("strCannotRestore"));
    QStringList failures;
    QStringList createdFolders;
    // A game file put back by an earlier line is never deleted by a later one naming it again.
    QSet<QString> restored;
    QString currentFolder;
    std::optional<TResolvedFolder> folder;
    for (const QString &line : lines) {
        progress.Step();
        const TLogLine entry = ParseLogLine(line);
        if (entry.Kind == lkFolder) {
            createdFolders.append(entry.Path);
            continue;
        }
        const QString native = paths::storedToNative(entry.Path);
        const QString relativeFolder = paths::folderOf(native);
        const QString name = native.mid(relativeFolder.size());
        if (!folder || relativeFolder.toCaseFolded() != currentFolder) {
            currentFolder = relativeFolder.toCaseFolded();
            folder.emplace(folders, relativeFolder);
            folder->Read();
        }
        const QString gameName = folder->GameNames.resolve(name);
        const QString gamePath = folder->Game + gameName;
        if (!restored.contains(gamePath.toCaseFolded()) && DeleteInstalledFile(gamePath))
            folder->GameNames.remove(gameName);
        const QString backupName = folder->BackupNames.resolve(BackupFileName(name, modName));
        if (!folder->BackupNames.contains(backupName))
            continue;
        // The backup carries the game file's own spelling in front of "." and the mod name.
        const QString restoredName = backupName.chopped(modName.size() + 1);
        const QString backupPath = folder->Backup + backupName;
        const QString target = folder->Game + restoredName;
        if (fileops::moveFileNoReplace(backupPath, target)) {
            folder->BackupNames.remove(backupName);
            folder->GameNames.add(restoredName);
            restored.insert(target.toCaseFolded());
        } else {
            failures.append(FormatMessage(cannotRestore, {backupPath, target}));
        }
    }
    for (qsizetype i = createdFolders.size() - 1; i >= 0; --i)
        fileops::removeEmptyFolder(
            paths::resolveNoCase(folders.Game, paths::storedToNative(createdFolders.at(i))));
    return failures;
}

void PruneBackupStore(const TModFolders &folders)
{
    QStringList backupFolders;
    ListFolderTree(folders.Backup, backupFolders);
    // Pre-order reversed reaches every folder after everything below it.
    for (qsizetype i = backupFolders.size() - 1; i >= 1; --i)
        fileops::removeEmptyFolder(backupFolders.at(i));
}

QStringList UninstallModFiles(const TModFolders &folders, const QString &modName,
                              TEngineProgress &progress)
{
    const QStringList lines = ReadCheckedLog(folders, modName);
    TProgressScope scope(progress, int(lines.size()));
    const QStringList failures = UndoLogLines(folders, modName, lines, progress);
    fileops::deleteFile(folders.InstallLog(modName));
    PruneBackupStore(folders);
    return failures;
}
