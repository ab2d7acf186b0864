#pragma once
// The changes one command or window action makes to the mods of a game folder. It takes the
// writer lock before anything else and reads the activation record and the mods folder only
// then, so that what it commits is what it read under the lock: another program that changed
// the record a moment earlier is never undone by a list read before. The object is owned by
// the job that runs the command and passed down; the window only shows the result.
#include "engine/folderindex.h"
#include "engine/folders.h"
#include "engine/modengine.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TJournalWriter;
class TLockedRecord;
class TWriterLock;

// What a transaction asks the user, answered through the job's question seam.
struct TModQuestions {
    // The enable of modName would alter files of activated mods (report: one line each): true
    // goes on.
    std::function<bool(const QString &modName, const QString &report)> ConfirmConflicts;
    // modName has no install log: true takes it off the activated list without touching files.
    std::function<bool(const QString &modName)> ConfirmWithoutLog;
    // modName cannot be disabled before the mods that overwrote its files (overwriters as read).
    std::function<void(const QString &modName, const QString &overwriters)> CannotDisable;
    // A mod of a run failed; the run goes on with the next one (command lines), or stops when
    // this is empty and the error is raised.
    std::function<void(const QString &error)> ShowError;
    // A mod whose every overlap with activated mods' files is byte-identical is enabled
    // without ConfirmConflicts (the game folder's setting; the record still notes who
    // overwrote whom).
    bool SkipIdenticalOverlaps = false;
};

// The activated and available mods as the record and the mods folder say, read together.
struct TModLists {
    QStringList Activated; // first activated first
    QStringList Available; // in the platform's list order
};
// Reads both: the record's "MODS" keys with a non-zero value are activated; every other mod
// folder (not hidden, not a store) is available.
TModLists ReadModLists(const TModFolders &folders);

class TModTransaction {
public:
    // Takes the lock (waiting a moment for another writer, then raising QvoraError), finishes
    // what an interrupted command left (telling progress), then reads the lists. The record is
    // held in memory until Finish: each change is committed by a line of the commit list, and
    // the record written once.
    TModTransaction(TWriterLock &lock, const TModFolders &folders, TEngineProgress &progress,
                    TModQuestions questions);
    // Writes the commits not yet written when an error is already on its way (unless a change
    // was left unfinished: the next start finishes it), then lets go of the lock.
    ~TModTransaction();
    TModTransaction(const TModTransaction &) = delete;
    TModTransaction &operator=(const TModTransaction &) = delete;

    const QStringList &Activated() const { return FLists.Activated; }
    const QStringList &Available() const { return FLists.Available; }
    // The available mod a command names, found without regard to case; empty when none.
    QString FindAvailable(const QString &name) const;

    // Enables the available mod modName (its exact folder name; taken by value, as callers may
    // pass an entry of the list it changes). False when it is no longer
    // available or the user declined the conflict warning. Raises QvoraError when it is refused
    // or fails (nothing of it is left behind then).
    bool Enable(QString modName, bool suppressWarning);
    // Enables each name a command gives that is available, in order, ShowError telling of
    // each one that fails. The number enabled.
    int EnableNamed(const QStringList &names, bool suppressWarning);
    // Disables the activated mod modName. False when it is not activated, cannot be disabled
    // yet, or the user kept it.
    bool Disable(const QString &modName);
    // Disables the named activated mods, later-activated first, ShowError telling of each one
    // whose install log is refused (it stays activated). The number disabled.
    int DisableNamed(const QStringList &names);
    // Disables every activated mod after the first keep ones, later-activated first, as
    // DisableNamed goes past a refused one. These runs stop between mods once the progress
    // says the command is interrupted (cancelled, or the program asked to end).
    int DisableFrom(int keep);
    // Puts what the command wrote on the disk, then writes the record and removes the
    // command's journal. Raises QvoraError when either fails (the commit list and the journal
    // then keep the commits for the next start).
    void Finish();

private:
    void Reread();
    bool IsAvailable(const QString &modName) const;
    void TakeAvailable(const QString &modName);
    void AddAvailable(const QString &modName);
    // The activated list changes: at, or at its end.
    void TakeActivated(qsizetype at);
    void AppendActivated(const QString &modName);
    // Disables the activated list's entry at.
    bool DisableAt(qsizetype at);
    // DisableAt, after checking the mod's install log: a refused log is told to ShowError and the
    // mod kept (raised as before when ShowError is empty).
    bool DisableGoingOn(qsizetype at);
    // The command's journal, begun at its first change.
    TJournalWriter &Journal();
    // Syncs, writes the record, removes the commit list and the journal.
    void Commit();

    TModFolders FFolders;
    TEngineProgress &FProgress;
    TModQuestions FAsk;
    TModLists FLists;
    QHash<QString, QStringList> FAvailableKeys; // case-folded name -> available names, in list order
    QHash<QString, QStringList> FActivatedKeys; // case-folded name -> activated names
    TLogIndexCache FLogIndexes;
    // Logged activated mods whose logs FLogIndexes may not hold yet, in activation order: every
    // one at the first enable, then those enabled since the last scan. None until listed; a
    // disable drops its log from the cache and this list, to be made afresh at the next enable.
    // So each enable looks at what changed, not at every activated mod again.
    std::optional<QStringList> FLoggedToIndex;
    TGameIndex FIndex;
    std::unique_ptr<TLockedRecord> FRecord;
    std::unique_ptr<TJournalWriter> FJournal;
};
