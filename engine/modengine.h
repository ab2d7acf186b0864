#pragma once
// Enabling and disabling a mod on disk: conflict scan, installation with backups and the
// install log, and the exact undo of that log. No widgets here: the main window wraps these
// with its lists, status bar and questions.
#include "engine/allfilesiterator.h"
#include "engine/folders.h"
#include "engine/journal.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Progress of a long operation; the main window shows the bar and the busy cursor.
class TEngineProgress {
public:
    virtual ~TEngineProgress() = default;
    virtual void Begin(int maximum) { (void)maximum; }
    virtual void Step() {}
    virtual void End() {}
    // True when the program has been asked to end: an enable stops and is put back.
    virtual bool Interrupted() { return false; }
    // Tells the user what a recovery before the operation repaired.
    virtual void Notice(const QString &text) { (void)text; }
    // The step under way, for the status line ("Enabling ...").
    virtual void Status(const QString &text) { (void)text; }
};

struct TConflictScan {
    QStringList ConflictingMods; // sorted without regard to case, each once
    QString Report;              // one line per conflict, each ended by CR LF
    // Overlapping files of the mod whose bytes are those the game holds there now ("/" form,
    // relative to the game folder, each once); their report lines say so.
    QStringList IdenticalFiles;
    // The mod overlaps other mods' files and every one of them is identical (shared folders
    // aside): enabling it changes no byte of another mod's files.
    bool OnlyIdentical = false;
};

// The logged mods whose install logs name a game path the mod folder writes, the paths met as
// they resolve in the game folder (without regard to case, through the game's own links to
// folders inside it), however the mod and the logs spell them.
TConflictScan ScanModConflicts(const TModFolders &folders, const QString &modFolder,
                               const QStringList &loggedMods);
// Install-log indexes kept from one conflict scan to the next within one command that enables
// several mods with the writer lock held throughout: nothing else changes those logs meanwhile,
// and the command says which mods it disables. Each activated mod's log is then read once per
// command instead of once per enable. A log's paths are keyed as they resolved through the
// game's folder links when it was read.
class TLogIndexCache {
public:
    TLogIndexCache();
    ~TLogIndexCache();
    TLogIndexCache(const TLogIndexCache &) = delete;
    TLogIndexCache &operator=(const TLogIndexCache &) = delete;
    // The mod's log is gone or replaced: read it afresh when it is logged again.
    void Drop(const QString &modName);
    bool Holds(const QString &modName) const;

private:
    friend TConflictScan ScanModConflicts(const TModFolders &, const TFolderTree &,
                                          const QStringList &, TLogIndexCache *);
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Activated mods whose install log exists, in activated-list order. A mod whose log the cache
// holds needs no look at the disk.
QStringList LoggedMods(const TModFolders &folders, const QStringList &activated, const TLogIndexCache *cache = nullptr);

// The same over the mod folder's tree as read once by the caller (ReadFolderTree), with the
// logs' indexes taken from cache where one is given.
TConflictScan ScanModConflicts(const TModFolders &folders, const TFolderTree &modTree,
                               const QStringList &loggedMods, TLogIndexCache *cache = nullptr);

// The progress maximum of an enable: the files of the listed folders (ListFolderTree of the mod
// folder, whose first entry is the mod folder) outside documentation folders at any depth.
int CountModFiles(const QStringList &folderList);
// The same over a tree already read.
int CountModFiles(const TFolderTree &modTree);

struct TGameIndex;
class TJournalWriter;

// Installs the mod under a journal and writes its install log as the work goes, then calls
// commit and only then counts as done. When anything fails (a copy, a move, the log, the
// journal, commit) or the program is asked to end, what this call changed is put back and
// QvoraError says what failed, with which file and why.
// Alone (no journal given): an interrupted earlier operation is finished first, the journal is
// this call's own, and everything it wrote is on the disk before commit (the activation
// record's write), after which the journal goes.
// In a command (journal: the command's, which the command removes once it has written the
// record): the enable is one part of that journal, commit adds its commit line, and a
// roll-back marks the part as undone so that the command can go on. overwritten: the
// activated mods whose files it overwrites, as its commit records them. index: the command's
// listing of the game folder and the backup store, kept up to date by this call (and
// forgotten after a roll-back); none lists afresh.
void InstallModFiles(const TModFolders &folders, const QString &modFolder, const QString &modName,
                     TEngineProgress &progress, const std::function<void()> &commit = {});
// The same over the mod folder's tree as read once by the caller: what was checked and
// scanned is what gets installed.
void InstallModFiles(const TModFolders &folders, const TFolderTree &modTree, const QString &modName,
                     TEngineProgress &progress, const std::function<void()> &commit = {},
                     TJournalWriter *journal = nullptr, TGameIndex *index = nullptr,
                     const QStringList &overwritten = {});

// A game file that a disable left as it found it: it was no longer the mod's copy (a game
// update, a tool or the user had changed it since the enable, as the install-time facts tell).
struct TKeptFile {
    QString GamePath; // full path of the file kept
    // Full path where the game's original that the backup store held was moved to (below
    // TModFolders::Originals); empty when the mod had added the file.
    QString Original;
};

struct TUninstallResult {
    QList<TKeptFile> Kept;
};

// One message naming each kept file and where its original is; empty when none was kept.
QString DescribeKeptFiles(const QString &modName, const QList<TKeptFile> &kept);

// Checks the whole install log and its facts first: a line whose path would leave the game
// folder or holds a control character raises QvoraError naming it and the file before
// anything is touched (as does a log that cannot be read, or one a power cut left empty or
// zero-filled). Then, under a journal: undoes the log, removes empty created folders, calls
// commit, deletes the log and its facts and prunes empty backup folders. A file that the
// facts show changed since the enable is kept as it is, and the backup it would have been
// replaced by is moved below TModFolders::Originals; the result lists both. A file that the
// facts say replaced a game file is never deleted unless its backup stands to be put back.
// Without facts (a log of an earlier version) every file is undone as logged. A file
// operation that fails stops it with QvoraError naming the file and the reason; the journal
// stays, and the next disable or start finishes the work from there. journal: as for
// InstallModFiles; alone, the journal is this call's own and goes at the end.
TUninstallResult UninstallModFiles(const TModFolders &folders, const QString &modName,
                                   TEngineProgress &progress, const std::function<void()> &commit = {},
                                   TJournalWriter *journal = nullptr);

// Puts back what the journal part's enable changed: idempotent, so that it can itself be
// interrupted and run again. Removes the mod's install log and facts at the end; the journal
// is the caller's.
void RollBackEnable(const TModFolders &folders, const TJournal &journal);

// Puts everything written on the game folder's file system on the disk: the copies, logs and
// facts of the changes made since the last time. Raises QvoraError when it cannot.
void SyncChanges(const TModFolders &folders);

// When a command was interrupted: the commits of its commit list are written into the
// activation record first; then, when an enable or disable was under way (its journal
// exists), an enable not yet committed is rolled back, a disable is finished, the activation
// record included (keeping changed files as UninstallModFiles does). Returns what the user is told of the repair, the kept files
// included (empty when nothing was to do). Raises QvoraError when
// the journal cannot be read (nothing touched) or the repair fails (the journal stays).
QString RecoverInterrupted(const TModFolders &folders);
// RecoverInterrupted before an operation, its sentence handed to progress.Notice.
void FinishInterrupted(const TModFolders &folders, TEngineProgress &progress);
