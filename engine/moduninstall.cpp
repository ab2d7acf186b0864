#include "engine/modengine.h"

#include "engine/activationrecord.h"
#include "engine/allfilesiterator.h"
#include "engine/installlog.h"
#include "engine/modfiles.h"
#include "engine/modname.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "base/error.h"
#include "platform/fileattr.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QSet>

#include <cerrno>
#include <optional>

namespace {

// The log's lines, refused whole when one of them names a path no mod installs to: outside
// the game folder, in the mods folder (another mod's backup, the record), the settings file,
// or with a control character (a NUL ends the path early for the system, a line break was
// never written by this program). The log is read only as a regular file, never through a link.
QStringList ReadCheckedLog(const TModFolders &folders, const QString &modName)
{
    if (const QString problem = ModNameProblem(modName); !problem.isEmpty())
        throw QvoraError(FormatMessage(
            LookupMessage(QStringLiteral("The mod name \"%0:s\" read from the activation record "
                                         "cannot be a mod folder (%1:s); its install log is not "
                                         "read. Nothing has been changed."),
                          QStringLiteral("strUnsafeModName")),
            {modName, problem}));
    const QString logPath = folders.InstallLog(modName);
    const QStringList lines = textfile::readLines(logPath);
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

// The game file's own name: the backup's name without "." and the mod name.
QString RestoredPath(const TModFolders &folders, const TJournalStep &step, const QString &modName)
{
    const QString backupName = step.BackupPath.section(u'/', -1);
    return paths::folderOf(folders.Game + step.GamePath) + backupName.chopped(modName.size() + 1);
}

// Undoes install-log lines, each announced in the journal first, so that a disable can be
// resumed after an interruption without ever deleting a game file it already put back.
class TUndoer {
public:
    TUndoer(const TModFolders &folders, const QString &modName, TJournalWriter &journal)
        : FFolders(folders), FModName(modName), FJournal(journal)
    {
    }

    // A step that was complete before an interruption.
    void NoteDone(const TJournalStep &step)
    {
        if (step.BackupMade)
            FRestored.insert(RestoredPath(FFolders, step, FModName).toCaseFolded());
    }

    // The step that was running when the work was interrupted: each part is checked on disk.
    void Finish(const TJournalStep &step)
    {
        const QString gamePath = FFolders.Game + step.GamePath;
        if (!step.BackupMade) {
            DeleteUnlessRestored(gamePath);
            return;
        }
        const QString backupPath = FFolders.Backup + step.BackupPath;
        const QString target = RestoredPath(FFolders, step, FModName);
        if (fileops::nonFolderExists(backupPath)) {
            DeleteUnlessRestored(gamePath);
            MustMoveBack(backupPath, target);
        }
        FRestored.insert(target.toCaseFolded());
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
            FCurrentFolder = relativeFolder.toCaseFolded();
            FFolder.emplace(FFolders, relativeFolder);
            FFolder->Read();
        }
        const QString gameName = FFolder->GameNames.resolve(name);
        const QString backupName = FFolder->BackupNames.resolve(BackupFileName(name, FModName));
        TJournalStep step;
        step.Index = index;
        step.GamePath = (FFolder->Game + gameName).mid(FFolders.Game.size());
        step.BackupMade = FFolder->BackupNames.contains(backupName);
        if (step.BackupMade)
            step.BackupPath = (FFolder->Backup + backupName).mid(FFolders.Backup.size());
        FJournal.Add(step);
        Finish(step);
        FFolder->GameNames.remove(gameName);
        if (step.BackupMade) {
            FFolder->BackupNames.remove(backupName);
            FFolder->GameNames.add(backupName.chopped(FModName.size() + 1));
        }
    }

private:
    // A game file put back by an earlier line is never deleted by a later one naming it again.
    void DeleteUnlessRestored(const QString &gamePath)
    {
        if (!FRestored.contains(gamePath.toCaseFolded()) && fileops::nonFolderExists(gamePath))
            MustDelete(gamePath);
    }

    const TModFolders &FFolders;
    const QString FModName;
    TJournalWriter &FJournal;
    QSet<QString> FRestored; // case-folded game paths put back
    QString FCurrentFolder;
    std::optional<TResolvedFolder> FFolder;
};

// After the lines: created folders, the record, the log, the backup store, the journal. Each
// step can be repeated, so a disable interrupted here is finished by running this again.
void FinishDisable(const TModFolders &folders, const QString &modName, const QStringList &lines,
                   TJournalWriter &journal, const std::function<void()> &commit)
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
    PruneBackupStore(folders);
    journal.Close();
    MustDelete(folders.Journal());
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
    fileops::Status status = fileops::deleteFile(path);
    // A read-only file may refuse deletion; its other attributes play no part.
    if (!status && fileattr::isReadOnly(path) && fileattr::clearReadOnly(path))
        status = fileops::deleteFile(path);
    Must(status, LookupMessage(QStringLiteral("delete the file"), QStringLiteral("strOpDelete")), path);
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
    ListFolderTree(folders.Backup, backupFolders);
    // Pre-order reversed reaches every folder after everything below it.
    for (qsizetype i = backupFolders.size() - 1; i >= 1; --i)
        RemoveIfEmpty(backupFolders.at(i));
}

void UninstallModFiles(const TModFolders &folders, const QString &modName, TEngineProgress &progress,
                       const std::function<void()> &commit)
{
    const bool hadLog = fileops::nonFolderExists(folders.InstallLog(modName));
    FinishInterrupted(folders, progress);
    if (hadLog && !fileops::nonFolderExists(folders.InstallLog(modName))) {
        // The recovery has just finished this very disable.
        if (commit)
            commit();
        return;
    }
    const QStringList lines = ReadCheckedLog(folders, modName);
    TProgressScope scope(progress, int(lines.size()));
    try {
        TJournalWriter journal(folders.Journal(), jkDisable, modName);
        TUndoer undoer(folders, modName, journal);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            progress.Step();
            undoer.Undo(int(i), lines.at(i));
        }
        FinishDisable(folders, modName, lines, journal, commit);
    } catch (const QvoraError &error) {
        throw QvoraError(DisableStopped(modName, error.message()));
    }
}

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
    // Only a log this program wrote: something else standing there was refused, not replaced.
    const QString log = folders.InstallLog(journal.ModName);
    if (fileops::isRegularFile(log))
        MustDelete(log);
    PruneBackupStore(folders);
    MustDelete(folders.Journal());
}

QString RecoverInterrupted(const TModFolders &folders)
{
    if (!fileops::entryExists(folders.Journal()))
        return {};
    const TJournal journal = ReadJournal(folders.Journal());
    if (journal.Kind == jkCutShort) {
        MustDelete(folders.Journal());
        return LookupMessage(QStringLiteral("An enable or disable had been interrupted before it changed "
                                            "anything; its unfinished journal has been removed."),
                             QStringLiteral("strRecoveredNothing"));
    }
    TActivationRecord record(folders.Mods);
    const QStringList activated = record.ActivatedInOrder();
    const QString &modName = journal.ModName;
    const bool logged = fileops::entryExists(folders.InstallLog(modName));
    // An enable's log is not read: its steps carry their own lines. A disable's log is gone
    // only when the record had already been written.
    const QStringList lines = journal.Kind == jkDisable && logged ? ReadCheckedLog(folders, modName) : QStringList();
    CheckJournal(journal, folders, lines, activated, folders.Journal());
    if (journal.Kind == jkEnable) {
        if (IsListed(activated, modName)) {
            // The record was written: the enable was complete.
            MustDelete(folders.Journal());
            return {};
        }
        RollBackEnable(folders, journal);
        return FormatMessage(
            LookupMessage(QStringLiteral("Enabling \"%s\" had been interrupted. Everything it had "
                                         "changed has been put back, and the mod is available."),
                          QStringLiteral("strRecoveredEnable")),
            {modName});
    }
    try {
        TJournalWriter writer(folders.Journal(), jkDisable);
        TUndoer undoer(folders, modName, writer);
        int next = 0;
        // Without the log every step was complete: the record was written after the last.
        for (qsizetype i = 0; logged && i < journal.Steps.size(); ++i) {
            if (i + 1 < journal.Steps.size())
                undoer.NoteDone(journal.Steps.at(i));
            else
                undoer.Finish(journal.Steps.at(i));
            next = journal.Steps.at(i).Index + 1;
        }
        for (qsizetype i = next; i < lines.size(); ++i)
            undoer.Undo(int(i), lines.at(i));
        QStringList remaining = activated;
        remaining.removeIf([&](const QString &name) { return name.compare(modName, Qt::CaseInsensitive) == 0; });
        FinishDisable(folders, modName, lines, writer, [&] { record.CommitDisable(remaining, modName); });
    } catch (const QvoraError &error) {
        throw QvoraError(DisableStopped(modName, error.message()));
    }
    return FormatMessage(
        LookupMessage(QStringLiteral("Disabling \"%s\" had been interrupted. It has been finished: "
                                     "the game files it had replaced are back, and the mod is "
                                     "available."),
                      QStringLiteral("strRecoveredDisable")),
        {modName});
}

void FinishInterrupted(const TModFolders &folders, TEngineProgress &progress)
{
    const QString repaired = RecoverInterrupted(folders);
    if (!repaired.isEmpty())
        progress.Notice(repaired);
}
