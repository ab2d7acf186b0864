#include "engine/modengine.h"

#include "engine/allfilesiterator.h"
#include "engine/installlog.h"
#include "engine/modfiles.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "base/error.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QSet>

namespace {

// The install log written as the work goes: every line reaches the file right after its
// operation, and the lines done are kept so that the work can be taken back.
class TLogRecorder {
public:
    explicit TLogRecorder(const QString &path) : FWriter(path) {}
    void Record(const QString &line)
    {
        FDone.append(line);
        FWriter.append(line);
    }
    void Close() { FWriter.close(); }
    const QStringList &Done() const { return FDone; }

private:
    textfile::LineWriter FWriter;
    QStringList FDone;
};

class TInstaller {
public:
    TInstaller(const TModFolders &folders, const QString &modName, TEngineProgress &progress,
               TLogRecorder &log)
        : FFolders(folders), FModName(modName), FProgress(progress), FLog(log)
    {
    }

    void InstallFolder(const QString &modRoot, const QString &modFolder)
    {
        const QString relativeFolder = RelativeFolder(modRoot, modFolder);
        if (!IsStorableName(modFolder.mid(modRoot.size())) || IsDocumentationFolder(relativeFolder))
            return;
        TResolvedFolder target(FFolders, paths::storedToNative(relativeFolder));
        if (!fileops::folderExists(target.Game)) {
            // Logged even when the creation fails: the moves and copies into it fail then, and
            // disabling removes the folder only when it is empty.
            fileops::makePath(target.Game);
            FLog.Record(FolderLine(relativeFolder));
        }
        QStringList files;
        ListFiles(modFolder + QStringLiteral("*.*"), files);
        if (files.isEmpty())
            return;
        if (!fileops::folderExists(target.Backup))
            fileops::makePath(target.Backup);
        target.Read();
        for (const QString &file : files) {
            FProgress.Step();
            const QString name = file.mid(modFolder.size());
            if (!IsStorableName(name))
                continue;
            if (IsRemovalMarker(name))
                ApplyRemovalMarker(target, relativeFolder, RemovalTarget(name));
            else
                InstallFile(target, relativeFolder, file, name);
        }
    }

private:
    // A marker removes a game file only by moving it into the backup store; without that move
    // nothing is logged, so disabling never deletes a game file that has no backup.
    void ApplyRemovalMarker(TResolvedFolder &target, const QString &relativeFolder,
                            const QString &targetName)
    {
        const QString gameName = target.GameNames.resolve(targetName);
        const QString gamePath = target.Game + gameName;
        if (targetName.isEmpty() || FInstalled.contains(gamePath.toCaseFolded())
            || !target.GameNames.contains(gameName) || !fileops::fileExists(gamePath))
            return;
        const QString backupName = target.BackupNames.resolve(BackupFileName(gameName, FModName));
        if (!fileops::moveFileNoReplace(gamePath, target.Backup + backupName))
            return;
        target.GameNames.remove(gameName);
        target.BackupNames.add(backupName);
        FLog.Record(RemovalLine(relativeFolder, targetName));
    }

    void InstallFile(TResolvedFolder &target, const QString &relativeFolder,
                     const QString &modFile, const QString &name)
    {
        const QString gameName = target.GameNames.resolve(name);
        const QString gamePath = target.Game + gameName;
        // Two files of the mod that are one file without regard to case: the first one wins.
        if (FInstalled.contains(gamePath.toCaseFolded()))
            return;
        // The folder's names were read once: a name missing there needs no look at the disk.
        if (target.GameNames.contains(gameName) && fileops::fileExists(gamePath)) {
            const QString backupName = target.BackupNames.resolve(BackupFileName(gameName, FModName));
            const QString backupPath = target.Backup + backupName;
            if (fileops::moveFileNoReplace(gamePath, backupPath))
                target.BackupNames.add(backupName);
            else if (!fileops::fileExists(backupPath))
                return; // no backup could be made: the game file stays untouched
            // Otherwise an older backup of that name exists: it stays, the game file is replaced.
        }
        fileops::copyFileReplace(modFile, gamePath);
        target.GameNames.add(gameName);
        FInstalled.insert(gamePath.toCaseFolded());
        FLog.Record(FileLine(relativeFolder, name));
    }

    const TModFolders &FFolders;
    const QString FModName;
    TEngineProgress &FProgress;
    TLogRecorder &FLog;
    QSet<QString> FInstalled; // case-folded game paths this call has installed
};

// A documentation folder at any depth of the mod. Only the part below the mod folder counts:
// a game installed below a folder named Documentation still has its files counted.
bool InDocumentationFolder(const QString &modRoot, const QString &folder)
{
    const QString below = u'/' + paths::withTrailingSlash(folder).mid(modRoot.size());
    return below.contains(QStringLiteral("/documentation/"), Qt::CaseInsensitive);
}

} // namespace

int CountModFiles(const QStringList &folderList)
{
    int count = 0;
    QList<fileops::FolderEntry> entries;
    const QString modRoot = folderList.value(0);
    for (const QString &folder : folderList) {
        if (InDocumentationFolder(modRoot, folder) || !fileops::readFolder(folder, entries))
            continue;
        for (const fileops::FolderEntry &entry : entries)
            count += entry.IsFolder ? 0 : 1;
    }
    return count;
}

void InstallModFiles(const TModFolders &folders, const QString &modFolder,
                     const QString &modName, TEngineProgress &progress)
{
    QStringList folderList;
    ListFolderTree(paths::withTrailingSlash(modFolder), folderList);
    const QString modRoot = folderList.first();
    TProgressScope scope(progress, CountModFiles(folderList));
    // Created before the first change: a log that cannot be created stops everything here.
    TLogRecorder log(folders.InstallLog(modName));
    try {
        TInstaller installer(folders, modName, progress, log);
        for (const QString &folder : folderList)
            installer.InstallFolder(modRoot, folder);
        log.Close();
    } catch (const QvoraError &error) {
        // The log can no longer say what was done: put it all back, so that the mod stays
        // available and the backup store holds nothing without a log naming it.
        TEngineProgress silent;
        QStringList messages = UndoLogLines(folders, modName, log.Done(), silent);
        fileops::deleteFile(folders.InstallLog(modName));
        PruneBackupStore(folders);
        messages.prepend(FormatMessage(
            LookupMessage(QStringLiteral("The install log \"%0:s\" could not be written, so the "
                                         "changes made while enabling \"%1:s\" have been undone. "
                                         "%2:s"),
                          QStringLiteral("strInstallLogFailed")),
            {folders.InstallLog(modName), modName, error.message()}));
        throw QvoraError(messages.join(QStringLiteral("\r\n")));
    }
}
