#pragma once
// The journal of a command that enables or disables mods: a small text file in the install-log
// folder that says which operation runs on which mod and, before each file operation, what
// that operation is about to do. It exists only while the command runs; after a crash or a
// power cut it tells the next start what to roll back (an enable) or to finish (a disable),
// and which operations of the command were finished. The install log keeps its own
// format; the journal adds what the log cannot say (whether a game file stood there, whether
// its backup was made, where both are).
#include "engine/folders.h"
#include "platform/textfile.h"

#include <QStringList>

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

// One enable or disable of a command's journal.
struct TJournal {
    TJournalKind Kind = jkEnable;
    QString ModName;
    // An enable: the activated mods whose files it overwrites, as its commit records them.
    QStringList Overwritten;
    QList<TJournalStep> Steps;
    // An enable that failed and was put back whole while its command went on.
    bool Undone = false;
};

// A command's journal holds one part for each enable or disable it began, in order. A part
// is begun only once the one before it is finished (committed, or put back: Undone), so only
// the last one can have been under way. No part at all: the journal was cut before it named
// an operation, and nothing was changed after it.
//
// Parses a journal's bytes. A last line without its line end was cut off by the interruption
// and is left out, and so are zeros at the end (written, never put on the disk). Raises
// QvoraError saying what is wrong with the file named path when the content is not a journal
// of this program, names a mod no folder could have, holds a path that leaves its base
// folder, or a line number out of range.
QList<TJournal> ParseJournal(const QByteArray &bytes, const QString &path);
// Reads the file without following a link; anything but a regular file is refused.
QList<TJournal> ReadJournal(const QString &path);

// Checks a parsed journal against this game folder before anything is repaired, raising
// QvoraError (naming the file at path) when a step could not have been written by this
// program for these folders: a game path in the mods folder or on the settings file, a backup
// that is not this mod's backup of that game path, an enable step whose path is not its
// install-log line's, or a disable step that does not match the install-log line it numbers
// (logLines: the mod's install log, empty when it is gone) or comes out of order. The mod must
// exist here: its folder, its install log or its name in the activation record (activated).
void CheckJournal(const TJournal &journal, const TModFolders &folders, const QStringList &logLines,
                  const QStringList &activated, const QString &path);

// Writes a command's journal: created whole with its header, then each enable or disable
// begun in it, with its steps. Lines are handed to the system as they are added; Announce
// puts them on the disk, and must come before the first change they announce is made, so
// that a power cut never keeps a change without the line that announced it.
class TJournalWriter {
public:
    // A new journal at path, holding the header only (a journal without an operation names
    // nothing to repair).
    explicit TJournalWriter(const QString &path);
    // Goes on with the journal of an interrupted operation, appending to it.
    TJournalWriter(const QString &path, TJournalKind kind);
    ~TJournalWriter();
    TJournalWriter(const TJournalWriter &) = delete;
    TJournalWriter &operator=(const TJournalWriter &) = delete;
    // Begins the journal's part for an enable or disable of modName.
    void Begin(TJournalKind kind, const QString &modName);
    // The begun enable overwrites these activated mods' files (before its first step).
    void Overwrites(const QStringList &mods);
    void Add(const TJournalStep &step);
    // Several steps in one write. Once a write has failed, every later one raises: a part
    // whose last lines are missing must stay the journal's last.
    void Add(const QList<TJournalStep> &steps);
    // The begun part is finished: committed, the command goes on. Until then no other part
    // can begin, so that one left unfinished by a failure stays the journal's last.
    void Finished();
    // The begun enable was put back whole; the command goes on.
    void Undone();
    // Puts every line added so far on the disk, when any is not there yet.
    void Announce();
    // The parts begun by this writer.
    int Parts() const;
    // A part is begun and neither finished nor undone.
    bool Open() const;
    void Close();

private:
    QString LineOf(const TJournalStep &step) const;
    void Append(const QStringList &lines);

    struct Impl;
    std::unique_ptr<Impl> d;
    TJournalKind FKind = jkEnable;
};
