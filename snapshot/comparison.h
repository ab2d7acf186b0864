#pragma once
// The comparison of the game folder with a snapshot's lines. No widgets here: the compare
// window runs it on a worker thread and shows the rows.
#include "engine/folders.h"
#include "snapshot/snapshot.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>

enum class TCompareResult { crSame, crDifferent, crNew, crRemoved, crUnreadable };

struct TCompareRow {
    QString Name;          // relative to the game folder, as filenames::display shows it; a
                           // folder's ends in "/"
    TCompareResult Result;
    QString Error;         // crUnreadable: why it could not be read or compared
};

struct TComparison {
    // Present entries from the last to the first, then the unmatched snapshot lines in
    // file order, then the lines too long to be read.
    QList<TCompareRow> Rows;
    std::array<int, 5> Counts{}; // indexed by TCompareResult
};

// Matches each present entry (the snapshot exclusion rule applied) with the last remaining
// snapshot line whose path (the text before its first TAB, or the whole line) equals it,
// letter case ignored; a matched file is digested and compared with the line's digest, also
// ignoring case. Only present entries are ever opened: a line naming a path outside the game
// folder ("..", another absolute path) matches nothing and becomes a removed row.
// Unreadable, not same or new: a file or folder that the snapshot could not read or list, one
// that cannot be read or listed now (and the snapshot's lines under such a folder), and a line
// too long to be read. Raises TJobCancelled when cancel is set.
TComparison CompareToSnapshot(const TModFolders &folders, const TSnapshotLines &snapshot,
                              const std::atomic<bool> &cancel, const TJobProgress &progress,
                              int workers = 0);
