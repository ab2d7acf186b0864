#include "engine/modengine.h"

#include "engine/allfilesiterator.h"
#include "engine/copypool.h"
#include "engine/installlog.h"
#include "engine/journal.h"
#include "engine/modfiles.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "base/error.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QSet>

#include <deque>

namespace {

// Every operation is announced in the journal before it is made and logged after it is
// complete, so that an interruption between any two system calls can be undone exactly. The
// copies run on the pool; moves, folders, the journal and the log stay on this thread, and the
// log's lines follow the order of the steps, each written once its operation is complete.
class TInstaller {
public:
    TInstaller(const TModFolders &folders, const QString &modName, TEngineProgress &progress,
               textfile::LineWriter &log, TJournalWriter &journal, TCopyPool &pool)
        : FFolders(folders), FModName(modName), FProgress(progress), FLog(log), FJournal(journal), FPool(pool)
    {
    }

    // Logs every step still waiting for its copy.
    void Finish() { LogCompleted(0); }

    void InstallFolder(const QString &modRoot, const QString &modFolder)
    {
        const QString relativeFolder = RelativeFolder(modRoot, modFolder);
        if (IsDocumentationFolder(relativeFolder))
            return;
        TResolvedFolder target(FFolders, paths::storedToNative(relativeFolder));
        if (!fileops::folderExists(target.Game)) {
            TJournalStep step;
            step.LogLine = FolderLine(relativeFolder);
            step.GamePath = GameRelative(target.Game);
            FJournal.Add(step);
            Must(fileops::makePath(target.Game), QStringLiteral("create the folder"), target.Game);
            Completed(step.LogLine);
        }
        QStringList files;
        ListFiles(modFolder + QStringLiteral("*.*"), files);
        if (files.isEmpty())
            return;
        if (!fileops::folderExists(target.Backup))
            Must(fileops::makePath(target.Backup), QStringLiteral("create the folder"), target.Backup);
        target.Read();
        for (const QString &file : files) {
            FProgress.Step();
            if (FProgress.Interrupted())
                throw QvoraError(LookupMessage(QStringLiteral("The program was asked to end."),
                                               QStringLiteral("strInterrupted")));
            const QString name = file.mid(modFolder.size());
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
            || !target.GameNames.contains(gameName) || !fileops::nonFolderExists(gamePath))
            return;
        const QString backupName = target.BackupNames.resolve(BackupFileName(gameName, FModName));
        if (target.BackupNames.contains(backupName))
            return; // a backup is never overwritten, and the game file is not removed then
        const QString backupPath = target.Backup + backupName;
        TJournalStep step;
        step.LogLine = RemovalLine(relativeFolder, targetName);
        step.GameExisted = step.BackupMade = true;
        step.GamePath = GameRelative(gamePath);
        step.BackupPath = backupPath.mid(FFolders.Backup.size());
        FJournal.Add(step);
        MustMove(gamePath, backupPath);
        target.GameNames.remove(gameName);
        target.BackupNames.add(backupName);
        Completed(step.LogLine);
    }

    void InstallFile(TResolvedFolder &target, const QString &relativeFolder,
                     const QString &modFile, const QString &name)
    {
        const QString gameName = target.GameNames.resolve(name);
        const QString gamePath = target.Game + gameName;
        // Two files of the mod that are one file without regard to case: the first one wins.
        if (FInstalled.contains(gamePath.toCaseFolded()))
            return;
        TJournalStep step;
        step.LogLine = FileLine(relativeFolder, name);
        step.GamePath = GameRelative(gamePath);
        // The folder's names were read once: a name missing there needs no look at the disk.
        // A link standing there is backed up as the link itself, never followed.
        step.GameExisted = target.GameNames.contains(gameName) && fileops::nonFolderExists(gamePath);
        const QString backupName = target.BackupNames.resolve(BackupFileName(gameName, FModName));
        // A backup of that name already there stays, and the game file is replaced without a
        // new one.
        step.BackupMade = step.GameExisted && !target.BackupNames.contains(backupName);
        if (step.BackupMade)
            step.BackupPath = (target.Backup + backupName).mid(FFolders.Backup.size());
        FJournal.Add(step);
        if (step.BackupMade) {
            MustMove(gamePath, target.Backup + backupName);
            target.BackupNames.add(backupName);
        }
        // Where nothing stands any more (or ever stood) the copy is written in place: the
        // journal says so, and a copy cut short is removed by the roll-back. A file that stays
        // to be replaced (an older backup of its name was kept) is replaced whole by a rename.
        const bool replaces = step.GameExisted && !step.BackupMade;
        const long ticket = FPool.Submit(modFile, gamePath, replaces);
        target.GameNames.add(gameName);
        FInstalled.insert(gamePath.toCaseFolded());
        FWaiting.push_back({step.LogLine, ticket, modFile, gamePath});
        LogCompleted(MaxWaiting);
    }

    // A step that is complete: its line follows those of the copies still under way.
    void Completed(const QString &logLine)
    {
        FWaiting.push_back({logLine, -1, {}, {}});
        LogCompleted(MaxWaiting);
    }

    // Writes the lines of the oldest steps, waiting for their copies, until at most keep wait.
    // A failed copy raises here, naming both files.
    void LogCompleted(size_t keep)
    {
        while (FWaiting.size() > keep) {
            const TWaiting &oldest = FWaiting.front();
            if (oldest.Ticket >= 0) {
                const fileops::Status copied = FPool.Wait(oldest.Ticket);
                if (!copied)
                    throw QvoraError(FormatMessage(
                        LookupMessage(QStringLiteral("Cannot copy \"%0:s\" to \"%1:s\". %2:s"), QStringLiteral("strCannotCopy")),
                        {oldest.From, oldest.To, copied.Reason()}));
            }
            FLog.append(oldest.LogLine);
            FWaiting.pop_front();
        }
    }

    QString GameRelative(const QString &path) const { return path.mid(FFolders.Game.size()); }

    const TModFolders &FFolders;
    const QString FModName;
    TEngineProgress &FProgress;
    textfile::LineWriter &FLog; // each line flushed right after its operation
    TJournalWriter &FJournal;
    TCopyPool &FPool;
    QSet<QString> FInstalled; // case-folded game paths this call has installed

    struct TWaiting {
        QString LogLine;
        long Ticket; // the copy's, or -1 for a step already complete
        QString From;
        QString To;
    };
    // Enough copies under way to keep every worker busy, few enough that a failure stops the
    // enable soon and memory stays small.
    static constexpr size_t MaxWaiting = 64;
    std::deque<TWaiting> FWaiting;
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

void InstallModFiles(const TModFolders &folders, const QString &modFolder, const QString &modName,
                     TEngineProgress &progress, const std::function<void()> &commit)
{
    FinishInterrupted(folders, progress);
    QStringList folderList;
    ListFolderTree(paths::withTrailingSlash(modFolder), folderList);
    const QString modRoot = folderList.first();
    TProgressScope scope(progress, CountModFiles(folderList));
    // Created before the first change: a journal that cannot be created stops everything here.
    TJournalWriter journal(folders.Journal(), jkEnable, modName);
    try {
        textfile::LineWriter log(folders.InstallLog(modName));
        // Left before the roll-back below: the pool has finished every copy it started by then.
        TCopyPool pool;
        TInstaller installer(folders, modName, progress, log, journal, pool);
        for (const QString &folder : folderList)
            installer.InstallFolder(modRoot, folder);
        installer.Finish();
        log.close();
        if (commit)
            commit();
    } catch (const QvoraError &error) {
        // Everything this enable changed goes back, by the same steps as after a crash, so
        // the mod stays available and the backup store holds nothing without a log naming it.
        journal.Close();
        try {
            RollBackEnable(folders, ReadJournal(folders.Journal()));
        } catch (const QvoraError &rollBack) {
            throw QvoraError(FormatMessage(
                LookupMessage(QStringLiteral("Enabling \"%0:s\" failed: %1:s Putting back what it had "
                                             "changed failed too: %2:s Nothing is lost: the next start "
                                             "of the program tries again."),
                              QStringLiteral("strEnableRollBackFailed")),
                {modName, error.message(), rollBack.message()}));
        }
        throw QvoraError(FormatMessage(
            LookupMessage(QStringLiteral("Enabling \"%0:s\" failed, and everything it had changed "
                                         "has been put back: %1:s"),
                          QStringLiteral("strEnableFailed")),
            {modName, error.message()}));
    }
    journal.Close();
    // Committed: the record names the mod. A journal left behind here is found to be
    // committed and removed by the next recovery, so a failure to delete it changes nothing.
    fileops::deleteFile(folders.Journal());
}
