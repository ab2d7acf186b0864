#pragma once
// The journal of a running enable or disable: a small text file in the install-log folder that
// says which operation runs on which mod and, before each file operation, what that operation
// is about to do. It exists only while the operation runs; after a crash it tells the next
// start what to roll back (an enable) or to finish (a disable). The install log keeps its own
// format; the journal adds what the log cannot say (whether a game file stood there, whether
// its backup was made, where both are).
#include "engine/folders.h"

#include <QList>
#include <QString>
#include <memory>

enum TJournalKind { jkEnable, jkDisable };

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
// and is left out. Raises QvoraError saying what is wrong with the file named path when the
// content is not a journal of this program, names a mod no folder could have, or holds a path
// that leaves its base folder.
TJournal ParseJournal(const QByteArray &bytes, const QString &path);
TJournal ReadJournal(const QString &path);

// Writes the journal: created whole with its header, then one flushed line per step.
class TJournalWriter {
public:
    TJournalWriter(const QString &path, TJournalKind kind, const QString &modName);
    // Goes on with the journal of an interrupted operation, appending to it.
    TJournalWriter(const QString &path, TJournalKind kind);
    ~TJournalWriter();
    TJournalWriter(const TJournalWriter &) = delete;
    TJournalWriter &operator=(const TJournalWriter &) = delete;
    void Add(const TJournalStep &step);
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    TJournalKind FKind;
};
