#include "engine/modengine.h"

#include "engine/activationrecord.h"
#include "engine/allfilesiterator.h"
#include "engine/backupnames.h"
#include "engine/copypool.h"
#include "engine/finishedparts.h"
#include "engine/installfacts.h"
#include "engine/installlog.h"
#include "engine/modfiles.h"
#include "engine/modname.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "base/error.h"
#include "base/workerpool.h"
#include "platform/fileattr.h"
#include "platform/filestat.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>

namespace {

QString DamagedLog(const TModFolders &folders, const QString &modName)
{
    return FormatMessage(
        LookupMessage(QStringLiteral("The install log \"%0:s\" is damaged: it is empty or filled with zeros, as a "
                                     "power cut leaves a file that had not reached the disk, while the mod's "
                                     "install facts name the files it installed. Nothing has been changed. The "
                                     "log cannot tell which files to take back: delete it and take the mod off "
                                     "the activated list without it, then let the game's launcher check its "
                                     "files; the originals the mod had replaced are in \"%1:s\"."),
                      QStringLiteral("strDamagedLog")),
        {folders.InstallLog(modName), folders.Backup});
}

} // namespace

// The log is read only as a regular file, never through a link; a control character in a line
// is refused as well (a NUL ends the path early for the system, a line break was never written
// by this program).
QStringList ReadCheckedLog(const TModFolders &folders, const QString &modName)
{
    if (const QString problem = RecordableModNameProblem(modName); !problem.isEmpty())
        throw QvoraError(FormatMessage(
            LookupMessage(QStringLiteral("The mod name \"%0:s\" read from the activation record "
                                         "cannot be a mod folder (%1:s); its install log is not "
                                         "read. Nothing has been changed."),
                          QStringLiteral("strUnsafeModName")),
            {modName, problem}));
    const QString logPath = folders.InstallLog(modName);
    const QStringList lines = textfile::readLines(logPath);
    // Zeros where lines should be: written, never put on the disk before a power cut.
    if (std::any_of(lines.begin(), lines.end(), [](const QString &line) {
            return !line.isEmpty() && line.count(QChar(0)) == line.size();
        }))
        throw QvoraError(DamagedLog(folders, modName));
    for (const QString &line : lines) {
        if (const QString problem = folders.StoredGamePathProblem(ParseLogLine(line).Path); !problem.isEmpty())
            throw QvoraError(FormatMessage(
                LookupMessage(QStringLiteral("The install log \"%0:s\" holds the line \"%1:s\", which "
                                             "this program never writes: %2:s. Nothing has been changed."),
                              QStringLiteral("strUnsafeLogLine")),
                {logPath, line, problem}));
    }
    return lines;
}

namespace {

// The game file's own name: the backup's name without "." and the mod name.
QString RestoredPath(const TModFolders &folders, const TJournalStep &step, const QString &modName)
{
    const QString backupName = step.BackupPath.section(u'/', -1);
    return paths::folderOf(folders.Game + step.GamePath) + backupName.chopped(modName.size() + 1);
}

// A free name below the mod's originals folder for the original of the game path (relative,
// "/" form): the path itself, else the path with " (2)", " (3)"... A name is taken only by the
// move that fills it, so running this again after an interruption gives the same name. No
// folder on the way may be a link.
QString FreeOriginalPath(const TModFolders &folders, const QString &modName, const QString &relative)
{
    const QString base = folders.Originals(modName) + relative;
    CheckStorePath(folders, paths::folderOf(base));
    QString path = base;
    for (int n = 2; fileops::entryExists(path); ++n)
        path = base + QStringLiteral(" (%1)").arg(n);
    return path;
}

// The last name FreeOriginalPath gave for that game path, or empty when none is taken.
QString LatestOriginalPath(const TModFolders &folders, const QString &modName, const QString &relative)
{
    const QString base = folders.Originals(modName) + relative;
    if (!fileops::entryExists(base))
        return {};
    QString latest = base;
    for (int n = 2;; ++n) {
        const QString next = base + QStringLiteral(" (%1)").arg(n);
        if (!fileops::entryExists(next))
            return latest;
        latest = next;
    }
}

// Deletes a file; a read-only one that refuses is made writable and deleted again. Safe on any
// thread: it only reports.
fileops::Status DeleteClearingReadOnly(const QString &path)
{
    fileops::Status status = fileops::deleteFile(path);
    // A read-only file may refuse deletion; its other attributes play no part.
    if (!status && fileattr::isReadOnly(path) && fileattr::clearReadOnly(path))
        status = fileops::deleteFile(path);
    return status;
}

// Deletes spend their time waiting on the file system (freeing blocks, its journal, discards
// sent to the disk), hardly on a core: many per core keep the disk busy (on ext4 four at once
// about halve the time of one after another, and on two cores sixteen take another 7 % off
// eight). QVORA_COPY_WORKERS, when set, gives their number as for copies; one worker
// deletes on the calling thread, and so do mods of few lines, for which starting the threads
// would cost more than they save (a profile of thousands of one-file mods).
int DeleteWorkers(qsizetype lines)
{
    constexpr qsizetype FewLines = 64;
    const int copies = TCopyPool::DefaultWorkers();
    if (copies <= 1 || lines < FewLines)
        return 0;
    return qEnvironmentVariableIsSet("QVORA_COPY_WORKERS") ? copies : std::min(8 * TWorkerPool::CoreCount(), 16);
}

QString DeleteOperation()
{
    return LookupMessage(QStringLiteral("delete the file"), QStringLiteral("strOpDelete"));
}

// Undoes install-log lines, each announced in the journal first, so that a disable can be
// resumed after an interruption without ever deleting a game file it already put back. A file
// that the install-time facts show changed since the enable is never deleted nor replaced: the
// backup it would have been replaced by goes to the originals folder instead. The decision is
// taken from the disk each time, so a resumed step decides as the interrupted one did.
// The files the mod added (most of a big mod) are deleted on the worker pool, several at once,
// each announced before it is queued; a line with a backup to put back, or naming a file still
// being deleted, first waits for every delete before it. So only the steps after the last one
// with a backup can be unfinished together after an interruption.
class TUndoer {
public:
    TUndoer(const TModFolders &folders, const QString &modName, TJournalWriter &journal, const QStringList &lines,
            const TInstallFacts &facts, QList<TKeptFile> &kept)
        : FFolders(folders), FModName(modName), FJournal(journal), FLines(lines), FFacts(facts), FKept(kept)
    {
    }

    // A step that was complete before an interruption. A file it kept is still reported:
    // it differs from the mod's copy and its original (if it had one) is in the originals
    // folder. (An original that an earlier disable left there can make a file this step put
    // back look kept: the report then names a file that is there all the same.)
    void NoteDone(const TJournalStep &step)
    {
        const QString gamePath = FFolders.Game + step.GamePath;
        if (!FRestored.contains(gamePath.toCaseFolded()) && Changed(step, gamePath)) {
            const QString original =
                step.BackupMade ? LatestOriginalPath(FFolders, FModName, RestoredRelative(step)) : QString();
            if (!step.BackupMade || !original.isEmpty())
                FKept.append({gamePath, original});
        }
        if (step.BackupMade)
            FRestored.insert(RestoredPath(FFolders, step, FModName).toCaseFolded());
    }

    // The step that was running when the work was interrupted: each part is checked on disk.
    // True when the game file was kept as it is.
    bool Finish(const TJournalStep &step)
    {
        const QString gamePath = FFolders.Game + step.GamePath;
        const bool keep = !FRestored.contains(gamePath.toCaseFolded()) && Changed(step, gamePath);
        if (!step.BackupMade) {
            if (GameFileDue(step.Index)) {
                // Its backup was put back already: what stands there is the game's own.
                FRestored.insert(gamePath.toCaseFolded());
                return true;
            }
            if (keep)
                FKept.append({gamePath, QString()});
            else
                DeleteUnlessRestored(gamePath);
            return keep;
        }
        const QString backupPath = FFolders.Backup + step.BackupPath;
        const QString target = RestoredPath(FFolders, step, FModName);
        CheckStoreFolder(paths::folderOf(backupPath));
        if (fileops::nonFolderExists(backupPath)) {
            if (keep) {
                const QString original = FreeOriginalPath(FFolders, FModName, RestoredRelative(step));
                Must(fileops::makePath(paths::folderOf(original)), QStringLiteral("create the folder"),
                     paths::folderOf(original));
                MustMoveBack(backupPath, original);
                FKept.append({gamePath, original});
            } else {
                MustNotBeFolder(target, backupPath);
                DeleteUnlessRestored(gamePath);
                MustMoveBack(backupPath, target);
            }
        } else if (keep) {
            FKept.append({gamePath, LatestOriginalPath(FFolders, FModName, RestoredRelative(step))});
        }
        FRestored.insert(target.toCaseFolded());
        return keep;
    }

    void Undo(int index, const QString &line)
    {
        const TLogLine entry = ParseLogLine(line);
        if (entry.Kind == lkFolder)
            return;
        const QString native = paths::storedToNative(entry.Path);
        const QString relativeFolder = paths::folderOf(native);
        const QString name = native.mid(relativeFolder.size());
        if (!FFolder || relativeFolder.toCaseFolded() != FCurrentFolder) {
            // A folder's names are looked at with none of its deletes under way.
            FinishDeletes();
            FCurrentFolder = relativeFolder.toCaseFolded();
            FFolder.emplace(FFolders, relativeFolder);
        }
        const QString backupName = FFolder->BackupNames.resolve(BackupFileName(name, FModName));
        TJournalStep step;
        step.Index = index;
        // A folder there is the store's counterpart of a game folder named like the backup.
        step.BackupMade = FFolder->BackupNames.contains(backupName)
                          && fileops::nonFolderExists(FFolder->Backup + backupName);
        if (step.BackupMade || FDeleting.contains((FFolder->Game + name).toCaseFolded()))
            FinishDeletes();
        const QString gameName = FFolder->GameNames.resolve(name);
        step.GamePath = (FFolder->Game + gameName).mid(FFolders.Game.size());
        if (step.BackupMade)
            step.BackupPath = (FFolder->Backup + backupName).mid(FFolders.Backup.size());
        FJournal.Add(step);
        // Without facts nothing tells a file put back from one the mod added: the step that
        // puts a backup back is on the disk before the move.
        if (step.BackupMade && !FFacts.Present)
            FJournal.Announce();
        const QString gamePath = FFolders.Game + step.GamePath;
        if (!step.BackupMade && !FRestored.contains(gamePath.toCaseFolded())) {
            QueueDelete(index, gamePath, gameName);
            return;
        }
        const bool kept = Finish(step);
        if (!kept)
            FFolder->GameNames.remove(gameName);
        if (step.BackupMade) {
            FFolder->BackupNames.remove(backupName);
            if (!kept)
                FFolder->GameNames.add(backupName.chopped(FModName.size() + 1));
        }
    }

    // Waits for every queued delete and takes in its outcome, in line order; a delete that
    // failed raises here, naming the file.
    void FinishDeletes()
    {
        while (!FPending.empty())
            FinishOldestDelete();
    }

private:
    // A file the mod added, deleted on the pool unless it changed since the enable.
    struct TPendingDelete {
        QString GamePath;
        QString GameName;
        long Ticket = -1;
        // Written by the worker; read once its ticket has been waited for.
        bool Kept = false;
        bool Restored = false;
        fileops::Status Deleted;
    };

    void QueueDelete(int index, const QString &gamePath, const QString &gameName)
    {
        // Few enough that a failure stops the disable soon and memory stays small.
        constexpr size_t MaxPending = 256;
        if (FPending.size() >= MaxPending)
            FinishOldestDelete();
        TPendingDelete &pending = FPending.emplace_back();
        pending.GamePath = gamePath;
        pending.GameName = gameName;
        FDeleting.insert(gamePath.toCaseFolded());
        pending.Ticket = FPool.Submit([this, &pending, index] {
            // One look at the disk decides: a file kept as it is, or one to delete. A file that
            // replaced a game file whose backup no longer stands: that backup was put back
            // already, by a disable interrupted before its step reached the disk.
            const filestat::Facts now = filestat::of(pending.GamePath);
            if (GameFileDue(index)) {
                // Never deleted: still the mod's copy, it is kept and said so.
                pending.Kept = !Changed(index, now, pending.GamePath);
                pending.Restored = !pending.Kept;
                return;
            }
            pending.Kept = Changed(index, now, pending.GamePath);
            if (!pending.Kept && (now.Type == filestat::Facts::Regular || now.Type == filestat::Facts::Other))
                pending.Deleted = DeleteClearingReadOnly(pending.GamePath);
        });
    }

    void FinishOldestDelete()
    {
        const TPendingDelete &oldest = FPending.front();
        FPool.Wait(oldest.Ticket);
        Must(oldest.Deleted, DeleteOperation(), oldest.GamePath);
        if (oldest.Restored)
            FRestored.insert(oldest.GamePath.toCaseFolded());
        else if (oldest.Kept)
            FKept.append({oldest.GamePath, QString()});
        else
            FFolder->GameNames.remove(oldest.GameName);
        FDeleting.remove(oldest.GamePath.toCaseFolded());
        FPending.pop_front();
    }

    // True when a file other than what the enable left stands at the step's path. A folder in
    // the way is no version of a game file: the disable stops at it as it always did, naming it.
    bool Changed(const TJournalStep &step, const QString &gamePath) const
    {
        return Changed(step.Index, filestat::of(gamePath), gamePath);
    }
    // The same for what stands there now; safe on any thread. A file whose time alone differs
    // is compared with the mod folder's file (a game folder copied without its time stamps),
    // and a copy cut short by a crash or a power cut is still the mod's.
    bool Changed(int index, const filestat::Facts &now, const QString &gamePath) const
    {
        if (index < 0 || index >= FLines.size())
            return false;
        const QString &line = FLines.at(index);
        const auto modFile = [&] {
            return paths::resolveNoCase(FFolders.ModFolder(FModName), LogLineRelativePath(line));
        };
        return now.Type != filestat::Facts::Folder && FFacts.CompareBytes(line, now, gamePath, modFile) == fsChanged
               && !fileops::isCopyOrPartOf(gamePath, modFile());
    }

    // The facts say that the line's file replaced a game file, and no backup of it stands.
    bool GameFileDue(int index) const
    {
        if (index < 0 || index >= FLines.size())
            return false;
        const TInstalledFact *fact = FFacts.Find(FLines.at(index));
        return fact && !fact->Absent && fact->GameExisted;
    }

    // The game path the step's backup belongs at, relative to the game folder.
    QString RestoredRelative(const TJournalStep &step) const
    {
        return RestoredPath(FFolders, step, FModName).mid(FFolders.Game.size());
    }

    // Backups of one folder are put back one after another: its path is looked at once.
    void CheckStoreFolder(const QString &folder)
    {
        if (folder == FCheckedStoreFolder)
            return;
        CheckStorePath(FFolders, folder);
        FCheckedStoreFolder = folder;
    }

    // A game file that has become a folder since the enable: its original cannot go back, and
    // nothing but the user moving the folder away changes that.
    void MustNotBeFolder(const QString &target, const QString &backupPath) const
    {
        if (filestat::of(target).Type != filestat::Facts::Folder)
            return;
        throw TInTheWayError(FormatMessage(
            LookupMessage(QStringLiteral("\"%0:s\" is a folder now, where \"%1:s\" had replaced a game file, "
                                         "so the game's original \"%2:s\" cannot be put back. Move that "
                                         "folder out of the way; disabling the mod again, or the next start "
                                         "of the program, then finishes the work."),
                          QStringLiteral("strFolderInTheWay")),
            {target, FModName, backupPath}));
    }

    // A game file put back by an earlier line is never deleted by a later one naming it again.
    void DeleteUnlessRestored(const QString &gamePath)
    {
        if (!FRestored.contains(gamePath.toCaseFolded()) && fileops::nonFolderExists(gamePath))
            MustDelete(gamePath);
    }

    const TModFolders &FFolders;
    const QString FModName;
    TJournalWriter &FJournal;
    const QStringList &FLines;
    const TInstallFacts &FFacts;
    QList<TKeptFile> &FKept;
    QSet<QString> FRestored; // case-folded game paths put back (or kept)
    QString FCurrentFolder;
    QString FCheckedStoreFolder; // the last store folder found free of links
    std::optional<TGameAndBackupFolder> FFolder;
    std::deque<TPendingDelete> FPending; // in line order; elements stay in place as it grows
    QSet<QString> FDeleting;             // case-folded game paths of FPending
    // Declared last: left first, it finishes the deletes it started while their records
    // still exist, and drops the others (announced, so the next run finishes them).
    TWorkerPool FPool{DeleteWorkers(FLines.size())};
};

// After the lines: created folders, the record, the log, the backup store. Each step can be
// repeated, so a disable interrupted here is finished by running this again.
void FinishDisable(const TModFolders &folders, const QString &modName, const QStringList &lines,
                   const std::function<void()> &commit)
{
    QStringList createdFolders;
    for (const QString &line : lines) {
        const TLogLine entry = ParseLogLine(line);
        if (entry.Kind == lkFolder)
            createdFolders.append(entry.Path);
    }
    for (qsizetype i = createdFolders.size() - 1; i >= 0; --i)
        RemoveIfEmpty(paths::resolveNoCase(folders.Game, paths::storedToNative(createdFolders.at(i))));
    if (commit)
        commit();
    const QString log = folders.InstallLog(modName);
    if (fileops::nonFolderExists(log))
        MustDelete(log);
    // After the log: while the log stands, a resumed disable decides again from these facts
    // which files to keep.
    const QString facts = folders.InstallFacts(modName);
    if (fileops::isRegularFile(facts))
        MustDelete(facts);
    PruneBackupStore(folders);
}

// The error of a step that fails again until the user moves something: nothing finishes it
// by itself.
QString DisableBlocked(const QString &modName, const QString &why)
{
    return FormatMessage(LookupMessage(QStringLiteral("Disabling \"%0:s\" stopped: %1:s Nothing is lost meanwhile."),
                                       QStringLiteral("strDisableBlocked")),
                         {modName, why});
}

QString DisableStopped(const QString &modName, const QString &why)
{
    return FormatMessage(
        LookupMessage(QStringLiteral("Disabling \"%0:s\" stopped: %1:s Nothing is lost: disabling "
                                     "the mod again, or the next start of the program, finishes "
                                     "the work from where it stopped."),
                      QStringLiteral("strDisableStopped")),
        {modName, why});
}

bool IsListed(const QStringList &activated, const QString &modName)
{
    return std::any_of(activated.begin(), activated.end(), [&](const QString &name) {
        return name.compare(modName, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

void Must(const fileops::Status &status, const QString &what, const QString &path)
{
    if (!status)
        throw QvoraError(FormatMessage(LookupMessage(QStringLiteral("Cannot %0:s \"%1:s\". %2:s"),
                                                     QStringLiteral("strCannotDo")),
                                       {what, path, status.Reason()}));
}

void MustDelete(const QString &path)
{
    Must(DeleteClearingReadOnly(path), DeleteOperation(), path);
}

namespace {

// A move that must succeed; format names the source (%0:s), the target (%1:s), the reason.
void MustRename(const QString &from, const QString &to, const QString &format)
{
    const fileops::Status status = fileops::moveFileNoReplace(from, to);
    if (!status)
        throw QvoraError(FormatMessage(format, {from, to, status.Reason()}));
}

} // namespace

void MustMoveBack(const QString &backup, const QString &target)
{
    MustRename(backup, target,
               LookupMessage(QStringLiteral("Cannot move the backup \"%0:s\" back to \"%1:s\". %2:s"),
                             QStringLiteral("strCannotRestore")));
}

void RemoveIfEmpty(const QString &folder)
{
    const fileops::Status status = fileops::removeEmptyFolder(folder);
    // A folder that still holds something (a file the user added) stays, as does one gone.
    if (status || status.Error == ENOTEMPTY || status.Error == EEXIST || status.Error == ENOENT)
        return;
    Must(status, LookupMessage(QStringLiteral("remove the empty folder"), QStringLiteral("strOpRemoveFolder")), folder);
}

void MustMove(const QString &from, const QString &to)
{
    MustRename(from, to,
               LookupMessage(QStringLiteral("Cannot move \"%0:s\" to the backup store as \"%1:s\". %2:s"),
                             QStringLiteral("strCannotBackUp")));
}

void PruneBackupStore(const TModFolders &folders)
{
    QStringList backupFolders;
    // A link in the store is an entry: what it leads to is neither walked nor removed.
    ListFolderTreeNoLinks(folders.Backup, backupFolders);
    // Pre-order reversed reaches every folder after everything below it.
    for (qsizetype i = backupFolders.size() - 1; i >= 1; --i)
        RemoveIfEmpty(backupFolders.at(i));
}

TUninstallResult UninstallModFiles(const TModFolders &folders, const QString &modName, TEngineProgress &progress,
                                   const std::function<void()> &commit, TJournalWriter *commandJournal)
{
    const bool alone = !commandJournal;
    const bool hadLog = fileops::nonFolderExists(folders.InstallLog(modName));
    if (alone)
        FinishInterrupted(folders, progress);
    TUninstallResult result;
    if (hadLog && !fileops::nonFolderExists(folders.InstallLog(modName))) {
        // The recovery has just finished this very disable.
        if (commit)
            commit();
        return result;
    }
    const QStringList lines = ReadCheckedLog(folders, modName);
    const TInstallFacts facts = ReadInstallFacts(folders, modName);
    // An empty log beside facts of installed files is what a power cut leaves of a log that
    // never reached the disk: undoing nothing would leave the mod's files in the game.
    if (lines.isEmpty() && facts.Count() > 0)
        throw QvoraError(DamagedLog(folders, modName));
    TProgressScope scope(progress, int(lines.size()));
    try {
        std::unique_ptr<TJournalWriter> ownJournal;
        if (alone)
            ownJournal = std::make_unique<TJournalWriter>(folders.Journal());
        TJournalWriter &journal = alone ? *ownJournal : *commandJournal;
        journal.Begin(jkDisable, modName);
        // On the disk before the first change: the next start then knows to finish it.
        journal.Announce();
        TUndoer undoer(folders, modName, journal, lines, facts, result.Kept);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            progress.Step();
            undoer.Undo(int(i), lines.at(i));
        }
        undoer.FinishDeletes();
        FinishDisable(folders, modName, lines, commit);
        journal.Finished();
        if (alone) {
            journal.Close();
            MustDelete(folders.Journal());
        }
    } catch (const TInTheWayError &error) {
        throw QvoraError(DisableBlocked(modName, error.message()));
    } catch (const QvoraError &error) {
        throw QvoraError(DisableStopped(modName, error.message()));
    }
    return result;
}

namespace {

// The mod's backups of game paths that no step of its journal names: a journal whose last
// lines were lost (by a power cut, or written by a program that never synced them) may have
// announced moves that were made. Each goes back where nothing stands, or where the mod's own
// copy (whole or cut short) stands; anything else there keeps the backup as it is.
void RestoreUnnamedBackups(const TModFolders &folders, const TJournal &journal)
{
    const QString modRoot = folders.ModFolder(journal.ModName);
    if (!fileops::folderExists(modRoot))
        return;
    QSet<QString> named;
    for (const TJournalStep &step : journal.Steps)
        named.insert(step.GamePath.toCaseFolded());
    const TFolderTree tree = ReadFolderTree(modRoot);
    for (qsizetype folder = 0; folder < tree.Folders.size(); ++folder) {
        const QString relativeFolder = RelativeFolder(modRoot, tree.Folders.at(folder));
        if (IsDocumentationFolder(relativeFolder))
            continue;
        QString relative = paths::storedToNative(relativeFolder);
        if (relative == u"/")
            relative.clear();
        std::optional<TGameAndBackupFolder> places;
        for (const fileops::FolderEntry &entry : tree.Files.at(folder)) {
            const bool removal = IsRemovalMarker(entry.Name);
            const QString name = removal ? RemovalTarget(entry.Name) : entry.Name;
            if (name.isEmpty() || named.contains((relative + name).toCaseFolded()))
                continue;
            if (!places)
                places.emplace(folders, relative);
            const QString backup = places->Backup + places->BackupNames.resolve(BackupFileName(name, journal.ModName));
            if (!fileops::nonFolderExists(backup))
                continue;
            const QString gamePath = places->Game + places->GameNames.resolve(name);
            if (fileops::nonFolderExists(gamePath)) {
                if (removal || !fileops::isCopyOrPartOf(gamePath, tree.Folders.at(folder) + entry.Name))
                    continue;
                MustDelete(gamePath);
            } else if (fileops::entryExists(gamePath)) {
                continue;
            }
            CheckStorePath(folders, paths::folderOf(backup));
            MustMoveBack(backup, gamePath);
        }
    }
}

} // namespace

void RollBackEnable(const TModFolders &folders, const TJournal &journal)
{
    const auto modFile = [&](const TJournalStep &step) {
        return folders.ModFolder(journal.ModName) + LogLineRelativePath(step.LogLine);
    };
    // True when an earlier step moved the original at this step's path into the backup store
    // and that backup is gone: a roll-back that was itself interrupted has put the original
    // back already (steps are undone last first), so what stands there now is the original.
    const auto restoredEarlier = [&](qsizetype index) {
        const QString path = journal.Steps.at(index).GamePath;
        for (qsizetype j = 0; j < index; ++j) {
            const TJournalStep &earlier = journal.Steps.at(j);
            if (earlier.BackupMade && earlier.GamePath.compare(path, Qt::CaseInsensitive) == 0
                && !fileops::nonFolderExists(folders.Backup + earlier.BackupPath))
                return true;
        }
        return false;
    };
    // Last step first: files before the folders that hold them, a file the mod put where its
    // own removal marker had made room before that marker's backup. Every step looks at the
    // disk before it acts, so running the roll-back again after an interruption is safe.
    for (qsizetype i = journal.Steps.size() - 1; i >= 0; --i) {
        const TJournalStep &step = journal.Steps.at(i);
        const QString gamePath = folders.Game + step.GamePath;
        const TLogLineKind kind = ParseLogLine(step.LogLine).Kind;
        if (kind == lkFolder) {
            RemoveIfEmpty(gamePath);
            continue;
        }
        const QString partial = fileops::copyTempName(gamePath);
        if (fileops::isRegularFile(partial))
            MustDelete(partial);
        if (restoredEarlier(i))
            continue;
        // Only the mod's own copy, whole or cut short, is ever deleted: whatever else stands
        // there is not this enable's to remove.
        const bool modCopy = kind == lkFile && fileops::nonFolderExists(gamePath)
                             && fileops::isCopyOrPartOf(gamePath, modFile(step));
        if (step.BackupMade) {
            const QString backupPath = folders.Backup + step.BackupPath;
            CheckStorePath(folders, paths::folderOf(backupPath));
            if (fileops::nonFolderExists(backupPath)) {
                if (modCopy)
                    MustDelete(gamePath);
                MustMoveBack(backupPath, gamePath);
            }
        } else if (!step.GameExisted && modCopy) {
            MustDelete(gamePath); // nothing stood there before this enable
        }
        // A game file replaced while an older backup of its name was kept stays as it is.
    }
    RestoreUnnamedBackups(folders, journal);
    // Only a log this program wrote: something else standing there was refused, not replaced.
    const QString log = folders.InstallLog(journal.ModName);
    if (fileops::isRegularFile(log))
        MustDelete(log);
    const QString facts = folders.InstallFacts(journal.ModName);
    if (fileops::isRegularFile(facts))
        MustDelete(facts);
    PruneBackupStore(folders);
}

QString RecoverInterrupted(const TModFolders &folders)
{
    TActivationRecord record(folders.Mods);
    const bool hasJournal = fileops::entryExists(folders.Journal());
    const QList<TJournal> parts = hasJournal ? ReadJournal(folders.Journal()) : QList<TJournal>();
    // Every part but the last was finished before the next one began. A power cut may still
    // have taken its commit line, and from an enable its copies, log and facts, which reach
    // the disk only at the command's end: the journal, on the disk before each change, says
    // what they were.
    const qsizetype last = parts.size() - 1;
    if (last >= 0) {
        const QStringList listed = record.ActivatedInOrder();
        for (qsizetype i = 0; i < last; ++i)
            CheckJournal(parts.at(i), folders, {}, listed, folders.Journal());
        const QList<TCommit> finished = CommitsOf(parts.mid(0, last));
        if (last > 0)
            RestoreCommitList(folders, finished, parts.at(last));
        // The logs and facts of every committed enable first: the commits are checked against
        // them. The last part is committed when the list holds its line.
        QList<TJournal> committed = parts.mid(0, last);
        if (ListHoldsCommitOf(folders, finished.size(), parts.at(last)))
            committed.append(parts.at(last));
        RepairFinishedEnables(folders, committed, false);
    }
    // The commits come first: the journal's last part is read against the record that holds
    // every change committed before it. Its mod may be the last one the commits name, its
    // install log standing or not.
    const QString folded =
        record.FoldCommitList(folders, parts.isEmpty() ? QString() : parts.last().ModName)
            ? LookupMessage(QStringLiteral("A command that changed several mods had been interrupted. The "
                                           "mods it had finished are recorded as activated or deactivated."),
                            QStringLiteral("strRecoveredCommits"))
            : QString();
    const auto withFolded = [&](const QString &text) {
        return folded.isEmpty() ? text : text.isEmpty() ? folded : folded + u' ' + text;
    };
    if (!hasJournal)
        return folded;
    const QString nothingChanged =
        LookupMessage(QStringLiteral("An enable or disable had been interrupted before it changed anything; its "
                                     "unfinished journal has been removed."),
                      QStringLiteral("strRecoveredNothing"));
    // Once the last part is settled (an enable put back may bring a finished part's copy back
    // from the backup store), the finished enables are made whole; the repairs reach the disk
    // before the journal that tells of them goes.
    const auto done = [&](const QString &text) {
        QList<TJournal> finished = parts.mid(0, last);
        if (last >= 0 && parts.at(last).Kind == jkEnable && IsListed(record.ActivatedInOrder(), parts.at(last).ModName))
            finished.append(parts.at(last));
        RepairFinishedEnables(folders, finished, true);
        SyncChanges(folders);
        MustDelete(folders.Journal());
        return withFolded(text);
    };
    if (parts.isEmpty())
        return done(nothingChanged);
    const TJournal &journal = parts.last();
    const QStringList activated = record.ActivatedInOrder();
    const QString &modName = journal.ModName;
    const bool logged = fileops::entryExists(folders.InstallLog(modName));
    // An enable's log is not read: its steps carry their own lines. A disable's log is gone
    // only when its commit had been made.
    const QStringList lines = journal.Kind == jkDisable && logged ? ReadCheckedLog(folders, modName) : QStringList();
    const TInstallFacts facts = journal.Kind == jkDisable && logged ? ReadInstallFacts(folders, modName) : TInstallFacts();
    CheckJournal(journal, folders, lines, activated, folders.Journal());
    if (journal.Kind == jkEnable) {
        if (journal.Undone)
            return done({});
        // Committed: the enable was complete, though perhaps not all of it on the disk.
        if (IsListed(activated, modName))
            return done({});
        RollBackEnable(folders, journal);
        // Without a step it had changed nothing yet.
        if (journal.Steps.isEmpty())
            return done(nothingChanged);
        return done(FormatMessage(
            LookupMessage(QStringLiteral("Enabling \"%s\" had been interrupted. Everything it had "
                                         "changed has been put back, and the mod is available."),
                          QStringLiteral("strRecoveredEnable")),
            {modName}));
    }
    QList<TKeptFile> kept;
    try {
        TJournalWriter writer(folders.Journal(), jkDisable);
        TUndoer undoer(folders, modName, writer, lines, facts, kept);
        int next = 0;
        // The last step may have been under way, and so may every step after the last one
        // with a backup (deletes run together); every earlier step was complete. Without the
        // log every step was complete: the record was written after the last.
        const QList<TJournalStep> &steps = journal.Steps;
        qsizetype firstUnsure = steps.size() - 1;
        if (firstUnsure >= 0 && !steps.at(firstUnsure).BackupMade) {
            while (firstUnsure > 0 && !steps.at(firstUnsure - 1).BackupMade)
                --firstUnsure;
        }
        for (qsizetype i = 0; logged && i < steps.size(); ++i) {
            if (i < firstUnsure)
                undoer.NoteDone(steps.at(i));
            else
                undoer.Finish(steps.at(i));
            next = steps.at(i).Index + 1;
        }
        for (qsizetype i = next; i < lines.size(); ++i)
            undoer.Undo(int(i), lines.at(i));
        undoer.FinishDeletes();
        QStringList remaining = activated;
        remaining.removeIf([&](const QString &name) { return name.compare(modName, Qt::CaseInsensitive) == 0; });
        FinishDisable(folders, modName, lines, [&] { record.CommitDisable(remaining, modName); });
        writer.Close();
    } catch (const TInTheWayError &error) {
        throw QvoraError(DisableBlocked(modName, error.message()));
    } catch (const QvoraError &error) {
        throw QvoraError(DisableStopped(modName, error.message()));
    }
    return done(FormatMessage(
        LookupMessage(QStringLiteral("Disabling \"%s\" had been interrupted. It has been finished: "
                                     "the game files it had replaced are back, and the mod is "
                                     "available."),
                      QStringLiteral("strRecoveredDisable")),
        {modName}) + (kept.isEmpty() ? QString() : u' ' + DescribeKeptFiles(modName, kept)));
}

QString DescribeKeptFiles(const QString &modName, const QList<TKeptFile> &kept)
{
    if (kept.isEmpty())
        return {};
    QStringList lines;
    for (const TKeptFile &file : kept)
        lines.append(file.Original.isEmpty()
                         ? FormatMessage(LookupMessage(QStringLiteral("\"%0:s\" (the mod had added it)"),
                                                       QStringLiteral("strKeptAdded")),
                                         {file.GamePath})
                         : FormatMessage(LookupMessage(QStringLiteral("\"%0:s\" (its original is now \"%1:s\")"),
                                                       QStringLiteral("strKeptReplaced")),
                                         {file.GamePath, file.Original}));
    return FormatMessage(LookupMessage(QStringLiteral("Disabling \"%0:s\" kept %1:d file(s) as they are, because "
                                                      "they had changed since the mod was enabled (a game update, "
                                                      "a tool or by hand):"),
                                       QStringLiteral("strKeptFiles")),
                         {modName, int(kept.size())})
           + u'\n' + lines.join(u'\n');
}

void FinishInterrupted(const TModFolders &folders, TEngineProgress &progress)
{
    const QString repaired = RecoverInterrupted(folders);
    if (!repaired.isEmpty())
        progress.Notice(repaired);
}
