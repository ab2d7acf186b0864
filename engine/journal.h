#pragma once
// The journal of a running enable or disable: a small text file in the install-log folder that
// says which operation runs on which mod and, before each file operation, what that operation
// is about to do. It exists only while the operation runs; after a crash it tells the next
// start what to roll back (an enable) or to finish (a disable). The install log keeps its own
// format; the journal adds what the log cannot say (whether a game file stood there, whether
// its backup was made, where both are).
#include "engine/folders.h"
#include "platform/textfile.h"

#include <QStringList>

#include <QList>
#include <QString>
#include <exception>
#include <memory>
#include <thread>

// jkCutShort: the journal ends before it names its operation (a crash or a full disk right
// at its creation); no step was announced, so nothing was changed after it.
enum TJournalKind { jkEnable, jkDisable, jkCutShort };

struct TJournalStep {
    // An enable step: the install-log line it produces; a disable step: the log line's index.
    QString LogLine;
    int Index = -1;
    bool GameExisted = false; // enable: a game entry stood at GamePath before the step
    bool BackupMade = false;  // enable: the step moves that entry to BackupPath;
                              // disable: a backup stood at BackupPath before the step
    QString GamePath;         // relative to the game folder, "/" form
    QString BackupPath;       // relative to the backup store, "/" form; may be empty
};

struct TJournal {
    TJournalKind Kind = jkEnable;
    QString ModName;
    QList<TJournalStep> Steps;
};

// Parses a journal's bytes. A last line without its line end was cut off by the interruption
// and is left out; without a complete header and operation line the journal is jkCutShort.
// Raises QvoraError saying what is wrong with the file named path when the content is not a
// journal of this program, names a mod no folder could have, holds a path that leaves its
// base folder, or a line number out of range.
TJournal ParseJournal(const QByteArray &bytes, const QString &path);
// Reads the file without following a link; anything but a regular file is refused.
TJournal ReadJournal(const QString &path);

// Checks a parsed journal against this game folder before anything is repaired, raising
// QvoraError (naming the file at path) when a step could not have been written by this
// program for these folders: a game path in the mods folder or on the settings file, a backup
// that is not this mod's backup of that game path, an enable step whose path is not its
// install-log line's, or a disable step that does not match the install-log line it numbers
// (logLines: the mod's install log, empty when it is gone) or comes out of order. The mod must
// exist here: its folder, its install log or its name in the activation record (activated).
void CheckJournal(const TJournal &journal, const TModFolders &folders, const QStringList &logLines,
                  const QStringList &activated, const QString &path);

// Writes the journal: created whole with its header, then one flushed line per step.
class TJournalWriter {
public:
    // Synced: the start is on the disk before the first change it announces (Cached: a later
    // change of a command that syncs the file system before its commit).
    TJournalWriter(const QString &path, TJournalKind kind, const QString &modName,
                   textfile::Durability durability = textfile::Durability::Synced);
    // Goes on with the journal of an interrupted operation, appending to it.
    TJournalWriter(const QString &path, TJournalKind kind);
    ~TJournalWriter();
    TJournalWriter(const TJournalWriter &) = delete;
    TJournalWriter &operator=(const TJournalWriter &) = delete;
    void Add(const TJournalStep &step);
    // Several steps in one write, announced together before the first of them is made.
    void Add(const QList<TJournalStep> &steps);
    void Close();

private:
    QString LineOf(const TJournalStep &step) const;

    struct Impl;
    std::unique_ptr<Impl> d;
    TJournalKind FKind;
};

// The start of an operation's journal, written and synced on a thread of its own while the
// caller reads and checks what the operation is to do: on a slow or busy disk that sync is the
// longest wait before the first change. Take waits for it and hands the journal over. A
// journal never taken goes again when this is left: the operation was refused before its
// first change. Should removing it fail, the next start finds a journal without steps and
// removes it, saying that nothing had been changed.
class TJournalStart {
public:
    TJournalStart(const QString &path, TJournalKind kind, const QString &modName);
    ~TJournalStart();
    TJournalStart(const TJournalStart &) = delete;
    TJournalStart &operator=(const TJournalStart &) = delete;
    // Waits for the start to be on the disk; raises what its writing raised.
    std::unique_ptr<TJournalWriter> Take();

private:
    QString FPath;
    std::unique_ptr<TJournalWriter> FWriter;
    std::exception_ptr FError;
    std::thread FThread; // last: started once the rest is in place
};
