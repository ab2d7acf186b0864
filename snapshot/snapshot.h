#pragma once
// The snapshot of the game folder: which entries it records, and writing it. No widgets here;
// the main window runs WriteSnapshot on a worker thread (TBackgroundJob).
#include "engine/folders.h"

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

// ListFileTree of the game folder, files and folders in one list, sorted as the snapshot's
// lines are (locale-aware, letter case ignored).
QStringList ListGameEntries(const QString &gameFolder);

// Callbacks of a long job, run on the job's own thread.
struct TJobProgress {
    std::function<void(qsizetype total)> Listed; // the number of entries, once they are listed
    std::function<void(qsizetype done)> Done;    // entries finished so far
};

struct TSnapshotReport {
    qsizetype Entries = 0;   // listed entries, recorded or not
    QStringList Unreadable;  // one sentence per file that could not be read; left out
};

// Writes the snapshot: one line per recorded entry in sorted order ("path<TAB>digest" for a
// file, the bare path for a folder or an entry that is no longer a file), CR LF after each.
// It goes to a temporary file beside the old snapshot, which is replaced only when the new
// one is complete: cancelling (TJobCancelled) or a failure (QvoraError naming the file)
// leaves the old snapshot as it was. Files are digested on the worker pool.
TSnapshotReport WriteSnapshot(const TModFolders &folders, const std::atomic<bool> &cancel,
                              const TJobProgress &progress, int workers = 0);
