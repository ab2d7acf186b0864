#pragma once
// The snapshot of the game folder: which entries it records, its line format, writing it and
// reading it back. No widgets here; the main window runs WriteSnapshot as a job on its runner.
#include "engine/folders.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// "QVORA file snapshot.txt" in the mods folder.
QString SnapshotPath(const TModFolders &folders);

// True when the entry is not recorded: it lies in the mods folder (the mods folder path is a
// prefix, letter case ignored), or its file name (after the last "/") begins with "QVORA" in
// any case. A folder entry ends in "/", so only the first test can leave a folder out.
bool IsLeftOutOfSnapshot(const QString &entry, const QString &modsFolder);

// The game folder's files and folders in one list, sorted as the snapshot's lines are
// (locale-aware, letter case ignored). Names are kept whole whatever bytes they hold
// (platform/filenames.h). Hidden folders are neither listed nor entered, and a folder reached
// a second time through a link is left out.
struct TGameEntries {
    QStringList Entries;
    QHash<QString, QString> Unlisted; // folders that could not be listed -> the system's reason
};
TGameEntries ListGameEntries(const QString &gameFolder);

// A snapshot line: "path", "path<TAB>digest", or a mark in place of the digest. A path that a
// line cannot hold as it is (a TAB, a line break or another control character, a byte that is
// not UTF-8) is stored as "%" and the path with those and "%" percent-encoded; paths are
// absolute, so a line of an older snapshot never begins with "%".
extern const QString UnreadableMark; // a file that could not be read
extern const QString UnlistedMark;   // a folder that could not be listed
QString SnapshotLine(const QString &path, const QString &detail = QString());
struct TSnapshotLine {
    QString Path;
    QString Detail; // after the first TAB
    bool HasTab = false;
};
TSnapshotLine ParseSnapshotLine(const QString &line);

// Callbacks of a long job, run on the job's own thread.
struct TJobProgress {
    std::function<void(qsizetype total)> Listed; // the number of entries, once they are listed
    std::function<void(qsizetype done)> Done;    // entries finished so far
};

struct TSnapshotReport {
    qsizetype Entries = 0;   // listed entries, recorded or not
    QStringList Unreadable;  // one sentence per file that could not be read; recorded as such
    QStringList Unlisted;    // one sentence per folder that could not be listed; recorded as such
};

// Writes the snapshot: one line per recorded entry in sorted order, CR LF after each. It goes
// to a temporary file beside the old snapshot, which is replaced only when the new one is
// complete: cancelling (TJobCancelled) or a failure (QvoraError naming the file) leaves the
// old snapshot as it was. Files are digested on the worker pool.
TSnapshotReport WriteSnapshot(const TModFolders &folders, const std::atomic<bool> &cancel,
                              const TJobProgress &progress, int workers = 0);

// The snapshot file read back as a stream, a line at a time: a line longer than
// MaxSnapshotLineBytes is not loaded but noted with its number and its first characters.
// Lines may end in CR LF, LF or CR; a byte-order mark selects UTF-8 or UTF-16, else each line
// is UTF-8 when valid and Windows-1252 otherwise.
constexpr qsizetype MaxSnapshotLineBytes = 64 * 1024;
struct TLongLine {
    qsizetype Number = 0; // from 1
    QString Start;
};
struct TSnapshotLines {
    QStringList Lines;
    QList<TLongLine> TooLong;
};
// Raises QvoraError naming the file when it cannot be read.
TSnapshotLines ReadSnapshotLines(const QString &path);
