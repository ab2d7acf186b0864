#include "engine/modengine.h"

#include "engine/allfilesiterator.h"
#include "engine/backupnames.h"
#include "engine/copypool.h"
#include "engine/folderindex.h"
#include "engine/installfacts.h"
#include "engine/installlog.h"
#include "engine/journal.h"
#include "engine/modfiles.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "base/error.h"
#include "platform/filestat.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QSet>

#include <deque>
#include <vector>
#include <optional>
#include <unordered_map>

namespace {

// Where one folder of the mod goes: the game folder's counterpart and the backup store's.
struct TTarget {
    TListedFolder &Game;
    TListedFolder &Backup;
};

// The install log and its facts, created at their first line, once the journal that announces
// the enable is on the disk: a power cut never leaves them without the journal naming them.
class TLogFiles {
public:
    TLogFiles(const TModFolders &folders, const QString &modName, TJournalWriter &journal)
        : FFolders(folders), FModName(modName), FJournal(journal)
    {
    }
    textfile::LineWriter &Log()
    {
        Open();
        return *FLog;
    }
    textfile::LineWriter &Facts()
    {
        Open();
        return *FFacts;
    }
    void Close()
    {
        Open();
        FLog->close(textfile::Durability::Cached);
        FFacts->close(textfile::Durability::Cached);
    }

private:
    void Open()
    {
        if (FFacts)
            return;
        FJournal.Announce();
        if (!FLog)
            FLog.emplace(FFolders.InstallLog(FModName));
        FFacts.emplace(FFolders.InstallFacts(FModName));
        FFacts->append(FactsHeader());
    }

    const TModFolders &FFolders;
    const QString FModName;
    TJournalWriter &FJournal;
    std::optional<textfile::LineWriter> FLog;
    std::optional<textfile::LineWriter> FFacts;
};

// Every operation is announced in the journal before it is made and logged after it is
// complete, so that an interruption between any two system calls can be undone exactly. The
// copies run on the pool; moves, folders, the journal and the log stay on this thread, and the
// log's lines follow the order of the steps, each written once its operation is complete.
// The facts of each installed or removed file follow its log line (installfacts.h).
class TInstaller {
public:
    TInstaller(const TModFolders &folders, const QString &modName, TEngineProgress &progress,
               TLogFiles &logs, TJournalWriter &journal, TCopyPool &pool,
               TGameIndex &index)
        : FFolders(folders), FModName(modName), FProgress(progress), FLogs(logs), FJournal(journal),
          FPool(pool), FGameFolders(index.Game), FBackupFolders(index.Backup)
    {
    }

    // Makes what is planned, then logs every step still waiting for its copy.
    void Finish()
    {
        MakeQueued();
        LogCompleted(0);
    }
    void Reserve(qsizetype files) { FInstalled.reserve(files); }

    // Plans the folder's steps. Steps are planned (the folders' names kept as if made) and
    // announced many at a time, over folders: one write of the journal and one sync for each
    // group, before any of its steps is made. A step announced but not made is one the
    // roll-back finds undone, as after an interruption right after its line.
    // files: the folder's own files, in listing order.
    void InstallFolder(const QString &modRoot, const QString &modFolder, const QList<fileops::FolderEntry> &files)
    {
        const QString relativeFolder = RelativeFolder(modRoot, modFolder);
        if (IsDocumentationFolder(relativeFolder))
            return;
        // The mod folder itself stands for the game folder.
        QString relative = paths::storedToNative(relativeFolder);
        if (relative == u"/")
            relative.clear();
        TListedFolder &game = FGameFolders.Find(relative);
        // A folder to create is announced with its files; below it nothing needs a look at the
        // disk, as it is created before them.
        std::optional<TJournalStep> folderStep;
        if (game.Missing) {
            folderStep.emplace();
            folderStep->LogLine = FolderLine(relativeFolder);
            folderStep->GamePath = GameRelative(game.Path);
        }
        if (files.isEmpty()) {
            if (folderStep)
                Queue({&game, nullptr, folderStep, modFolder, {}, 0});
            return;
        }
        TTarget target{game, FBackupFolders.Find(relative)};
        for (qsizetype first = 0; first < files.size(); first += AnnouncedAtOnce) {
            const qsizetype end = qMin(files.size(), first + AnnouncedAtOnce);
            FPlanned.clear();
            for (qsizetype i = first; i < end; ++i) {
                if (FProgress.Interrupted())
                    throw QvoraError(LookupMessage(QStringLiteral("The program was asked to end."),
                                                   QStringLiteral("strInterrupted")));
                const QString &name = files.at(i).Name;
                if (IsRemovalMarker(name))
                    PlanRemoval(target, relativeFolder, RemovalTarget(name));
                else
                    PlanFile(target, relativeFolder, name);
            }
            Queue({&game, first == 0 ? &target.Backup : nullptr, first == 0 ? folderStep : std::nullopt, modFolder,
                   std::move(FPlanned), end - first});
        }
    }

private:
    // Planned steps of one folder, waiting to be announced with others and made.
    struct TQueued;
    void Queue(TQueued &&work)
    {
        FQueuedSteps += work.Planned.size() + (work.FolderStep ? 1 : 0);
        FQueued.push_back(std::move(work));
        if (FQueuedSteps >= AnnouncedAtOnce)
            MakeQueued();
    }

    // Announces every queued step in one write and one sync, then makes them folder by folder:
    // the game folder created, the store's folder made, the moves here and the copies on the
    // pool in batches.
    void MakeQueued()
    {
        if (FQueued.empty())
            return;
        QList<TJournalStep> steps;
        steps.reserve(FQueuedSteps);
        for (const TQueued &work : FQueued) {
            if (work.FolderStep)
                steps.append(*work.FolderStep);
            for (const TPlanned &planned : work.Planned)
                steps.append(planned.Step);
        }
        FJournal.Add(steps);
        FJournal.Announce();
        for (const TQueued &work : FQueued) {
            if (work.FolderStep) {
                Must(fileops::makePath(work.Game->Path), QStringLiteral("create the folder"), work.Game->Path);
                work.Game->Created();
                Completed(work.FolderStep->LogLine);
            }
            if (work.Backup) {
                // Made and filled only as a folder of the store itself, never through a link.
                CheckStorePath(FFolders, work.Backup->Path);
                MakeFolder(*work.Backup);
            }
            for (qsizetype i = 0; i < work.Files; ++i)
                FProgress.Step();
            for (qsizetype batch = 0; batch < work.Planned.size(); batch += ChunkSize)
                MakePlanned(work.Planned, work.ModFolder, work.Game->Path, batch,
                            qMin(work.Planned.size(), batch + ChunkSize));
        }
        FQueued.clear();
        FQueuedSteps = 0;
    }

    // A step planned and announced, to be made.
    struct TPlanned {
        TJournalStep Step;
        QString FromName;   // the mod file's name in its folder; empty for a removal
        QString ToName;     // the game file's name in its folder
        QString GamePath;   // full path
        QString BackupPath; // full path; empty when no backup is made
    };

    // A marker removes a game file only by moving it into the backup store; without that move
    // nothing is logged, so disabling never deletes a game file that has no backup.
    void PlanRemoval(TTarget &target, const QString &relativeFolder, const QString &targetName)
    {
        paths::FolderNames &gameNames = target.Game.Names();
        const QString gameName = gameNames.resolve(targetName);
        const QString gamePath = target.Game.Path + gameName;
        if (targetName.isEmpty() || FInstalled.contains({&target.Game, gameName.toCaseFolded()})
            || !gameNames.contains(gameName) || !fileops::nonFolderExists(gamePath))
            return;
        TListedFolder &backup = target.Backup;
        const QString backupName = backup.Names().resolve(BackupFileName(gameName, FModName));
        if (backup.Names().contains(backupName)) {
            CheckNoFolderAtBackup(backup.Path + backupName, gamePath);
            return; // a backup is never overwritten, and the game file is not removed then
        }
        TPlanned planned;
        planned.Step.LogLine = RemovalLine(relativeFolder, targetName);
        planned.Step.GameExisted = planned.Step.BackupMade = true;
        planned.Step.GamePath = GameRelative(gamePath);
        planned.BackupPath = backup.Path + backupName;
        planned.Step.BackupPath = planned.BackupPath.mid(FFolders.Backup.size());
        planned.GamePath = gamePath;
        gameNames.remove(gameName);
        backup.Names().add(backupName);
        FPlanned.append(std::move(planned));
    }

    void PlanFile(TTarget &target, const QString &relativeFolder, const QString &name)
    {
        paths::FolderNames &gameNames = target.Game.Names();
        const QString gameName = gameNames.resolve(name);
        const QString gamePath = target.Game.Path + gameName;
        // Two files of the mod that are one file without regard to case: the first one wins.
        std::pair<const TListedFolder *, QString> installedKey{&target.Game, gameName.toCaseFolded()};
        if (FInstalled.contains(installedKey))
            return;
        TPlanned planned;
        TJournalStep &step = planned.Step;
        step.LogLine = FileLine(relativeFolder, name);
        step.GamePath = GameRelative(gamePath);
        // The folder's names were read once: a name missing there needs no look at the disk.
        // A link standing there is backed up as the link itself, never followed.
        step.GameExisted = gameNames.contains(gameName) && fileops::nonFolderExists(gamePath);
        if (step.GameExisted) {
            TListedFolder &backup = target.Backup;
            const QString backupName = backup.Names().resolve(BackupFileName(gameName, FModName));
            // A backup of that name already there stays, and the game file is replaced without
            // a new one.
            step.BackupMade = !backup.Names().contains(backupName);
            if (!step.BackupMade)
                CheckNoFolderAtBackup(backup.Path + backupName, gamePath);
            if (step.BackupMade) {
                planned.BackupPath = backup.Path + backupName;
                step.BackupPath = planned.BackupPath.mid(FFolders.Backup.size());
                backup.Names().add(backupName);
            }
        }
        planned.GamePath = gamePath;
        planned.FromName = name;
        planned.ToName = gameName;
        gameNames.add(gameName);
        FInstalled.insert(std::move(installedKey));
        FPlanned.append(std::move(planned));
    }

    // Makes the planned steps [from, to): the moves here, in order, the copies from modFolder
    // to gameFolder as one batch on the pool. A step's backup is moved before its copy is queued.
    void MakePlanned(const QList<TPlanned> &plan, const QString &modFolder, const QString &gameFolder, qsizetype from,
                     qsizetype to)
    {
        QList<TCopyPool::TCopy> copies;
        for (qsizetype i = from; i < to; ++i) {
            const TPlanned &planned = plan.at(i);
            const TJournalStep &step = planned.Step;
            if (step.BackupMade)
                MustMove(planned.GamePath, planned.BackupPath);
            if (planned.FromName.isEmpty()) {
                FWaiting.push_back({step.LogLine, -1, {}, {}, false});
                continue;
            }
            // Where nothing stands any more (or ever stood) the copy is written in place: the
            // journal says so, and a copy cut short is removed by the roll-back. A file that
            // stays to be replaced (an older backup of its name was kept) is replaced whole by
            // a rename.
            const bool replaces = step.GameExisted && !step.BackupMade;
            copies.append({planned.FromName, planned.ToName, replaces});
            FWaiting.push_back({step.LogLine, FSubmitted, modFolder + planned.FromName, planned.GamePath, step.GameExisted});
        }
        if (!copies.isEmpty()) {
            const long ticket = FPool.Submit(modFolder, gameFolder, std::move(copies));
            Q_ASSERT(ticket == FSubmitted);
            ++FSubmitted;
        }
        LogWhenFull();
    }

    // A step that is complete: its line follows those of the copies still under way.
    void Completed(const QString &logLine)
    {
        FWaiting.push_back({logLine, -1, {}, {}, false});
        LogWhenFull();
    }

    // Enough batches under way to keep every worker busy; the older half is logged in one go.
    // Lines wait in memory only so long: a mod of removals alone is logged as it goes too.
    void LogWhenFull()
    {
        if (FWaiting.size() > MaxWaitingLines)
            LogCompleted(0);
        else if (FSubmitted - FCollected > MaxBatches())
            LogCompleted(MaxBatches() / 2);
    }
    long MaxBatches() const { return 2 * long(FPool.Workers()) + 2; }
    static constexpr size_t MaxWaitingLines = 1024;

    // Writes the lines of the oldest steps, waiting for their copies, until at most keep
    // batches are under way; the lines go in one write, then their facts in another: a fact
    // never names a line the log does not hold. A failed copy raises here, naming both files.
    void LogCompleted(long keep)
    {
        QStringList lines;
        QStringList facts;
        while (!FWaiting.empty()) {
            const TWaiting &oldest = FWaiting.front();
            if (oldest.Batch >= 0) {
                if (oldest.Batch == FCollected) {
                    if (FSubmitted - FCollected <= keep)
                        break;
                    FBatch = FPool.Wait(FCollected++);
                    FTaken = 0;
                }
                // A batch ends early only after a failed copy, which raises here.
                Q_ASSERT(FTaken < FBatch.size());
                const TCopyPool::TCopied &copied = FBatch.at(FTaken++);
                if (!copied.Status)
                    throw QvoraError(FormatMessage(
                        LookupMessage(QStringLiteral("Cannot copy \"%0:s\" to \"%1:s\". %2:s"), QStringLiteral("strCannotCopy")),
                        {oldest.From, oldest.To, copied.Status.Reason()}));
                // The copy as written, its modification time taken from the mod file. A copy
                // that could not be examined gets no fact: unknown, never "changed".
                if (copied.Copy.Type == filestat::Facts::Regular)
                    facts.append(InstalledFactLine(oldest.LogLine, copied.Copy, oldest.GameExisted));
            } else if (ParseLogLine(oldest.LogLine).Kind == lkRemoval) {
                facts.append(RemovedFactLine(oldest.LogLine));
            }
            lines.append(oldest.LogLine);
            FWaiting.pop_front();
        }
        if (!lines.isEmpty())
            FLogs.Log().append(lines);
        if (!facts.isEmpty())
            FLogs.Facts().append(facts);
    }

    QString GameRelative(const QString &path) const { return path.mid(FFolders.Game.size()); }

    // The backup store mirrors every folder of the mod that holds files; disabling prunes the
    // empty ones.
    static void MakeFolder(TListedFolder &folder)
    {
        if (!folder.Missing)
            return;
        Must(fileops::makePath(folder.Path), QStringLiteral("create the folder"), folder.Path);
        folder.Created();
    }

    const TModFolders &FFolders;
    const QString FModName;
    TEngineProgress &FProgress;
    TLogFiles &FLogs; // lines in step order, each once its operation is complete
    TJournalWriter &FJournal;
    TCopyPool &FPool;
    TFolderIndex &FGameFolders;
    TFolderIndex &FBackupFolders;
    // Game files this call has installed: their folder, and their names case-folded.
    QSet<std::pair<const TListedFolder *, QString>> FInstalled;

    struct TWaiting {
        QString LogLine;
        long Batch; // the ticket of the copy's batch, or -1 for a step already complete
        QString From;
        QString To;
        bool GameExisted; // a game file stood at To before: its backup is due
    };
    long FSubmitted = 0; // batches queued on the pool
    long FCollected = 0; // batches waited for; the last one's outcomes are in FBatch
    QList<TCopyPool::TCopied> FBatch;
    qsizetype FTaken = 0; // outcomes of FBatch already logged
    // Steps announced together (over folders), and the copies of one batch.
    static constexpr qsizetype AnnouncedAtOnce = 4096;
    static constexpr qsizetype ChunkSize = 64;
    QList<TPlanned> FPlanned; // the folder being planned
    struct TQueued {
        TListedFolder *Game;
        TListedFolder *Backup; // made before the folder's first files; null after them
        std::optional<TJournalStep> FolderStep;
        QString ModFolder;
        QList<TPlanned> Planned;
        qsizetype Files; // progress steps
    };
    std::vector<TQueued> FQueued;
    qsizetype FQueuedSteps = 0;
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

int CountModFiles(const TFolderTree &modTree)
{
    int count = 0;
    const QString modRoot = modTree.Folders.value(0);
    for (qsizetype folder = 0; folder < modTree.Folders.size(); ++folder) {
        if (!InDocumentationFolder(modRoot, modTree.Folders.at(folder)))
            count += int(modTree.Files.at(folder).size());
    }
    return count;
}

int CountModFiles(const QStringList &folderList)
{
    TFolderTree tree;
    tree.Folders = folderList;
    for (const QString &folder : folderList) {
        QList<fileops::FolderEntry> entries;
        fileops::readFolder(folder, entries); // a folder that cannot be read counts nothing
        entries.removeIf([](const fileops::FolderEntry &entry) { return entry.IsFolder; });
        tree.Files.append(entries);
    }
    return CountModFiles(tree);
}

void InstallModFiles(const TModFolders &folders, const QString &modFolder, const QString &modName,
                     TEngineProgress &progress, const std::function<void()> &commit)
{
    InstallModFiles(folders, ReadFolderTree(paths::withTrailingSlash(modFolder)), modName, progress, commit);
}

void InstallModFiles(const TModFolders &folders, const TFolderTree &modTree, const QString &modName,
                     TEngineProgress &progress, const std::function<void()> &commit, TJournalWriter *commandJournal,
                     TGameIndex *index, const QStringList &overwritten)
{
    const bool alone = !commandJournal;
    if (alone)
        FinishInterrupted(folders, progress);
    const QString modRoot = modTree.Folders.first();
    const int fileCount = CountModFiles(modTree);
    TProgressScope scope(progress, fileCount);
    std::optional<TGameIndex> ownIndex;
    if (!index)
        index = &ownIndex.emplace(folders);
    // A journal that cannot be created stops everything here, before the first change.
    std::unique_ptr<TJournalWriter> ownJournal;
    if (alone)
        ownJournal = std::make_unique<TJournalWriter>(folders.Journal());
    TJournalWriter &journal = alone ? *ownJournal : *commandJournal;
    const int part = journal.Parts();
    try {
        journal.Begin(jkEnable, modName);
        journal.Overwrites(overwritten);
        TLogFiles logs(folders, modName, journal);
        // Left before the roll-back below: the pool has finished every copy it started by then.
        TCopyPool pool(TCopyPool::WorkersFor(fileCount));
        TInstaller installer(folders, modName, progress, logs, journal, pool, *index);
        installer.Reserve(fileCount);
        for (qsizetype folder = 0; folder < modTree.Folders.size(); ++folder)
            installer.InstallFolder(modRoot, modTree.Folders.at(folder), modTree.Files.at(folder));
        installer.Finish();
        // The command puts them on the disk before it writes the record; the journal that
        // announced every step can make them again meanwhile.
        logs.Close();
        if (alone)
            SyncChanges(folders);
        if (commit)
            commit();
        journal.Finished();
    } catch (const QvoraError &error) {
        // Everything this enable changed goes back, by the same steps as after a crash, so
        // the mod stays available and the backup store holds nothing without a log naming it.
        index->Clear();
        try {
            // Only this enable's own part: the command's earlier ones are finished.
            if (journal.Parts() > part) {
                const QList<TJournal> parts = ReadJournal(folders.Journal());
                if (parts.size() > part)
                    RollBackEnable(folders, parts.at(part));
            }
            if (alone) {
                journal.Close();
                MustDelete(folders.Journal());
            } else {
                journal.Undone();
            }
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
    if (!alone)
        return;
    // Committed: the record names the mod. A journal left behind here is found to be
    // committed and removed by the next recovery, so a failure to delete it changes nothing.
    journal.Close();
    fileops::deleteFile(folders.Journal());
}

void SyncChanges(const TModFolders &folders)
{
    if (const fileops::Status synced = fileops::syncFileSystem(folders.Logs); !synced)
        throw QvoraError(QStringLiteral("Cannot put the changes in \"%1\" on the disk. %2")
                             .arg(folders.Mods, synced.Reason()));
}
