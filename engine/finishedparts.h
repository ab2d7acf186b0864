#pragma once
// The parts of an interrupted command's journal that were finished before the interruption:
// the commits they made, and what a power cut may have taken from a finished enable.
#include "engine/commitlist.h"
#include "engine/folders.h"
#include "engine/journal.h"

#include <QList>

// The commit each part made, in order: an enable's (with the mods it overwrote) or a
// disable's; none for an enable that was put back.
QList<TCommit> CommitsOf(const QList<TJournal> &parts);

// Makes again what a power cut may have taken from the finished enables of a command
// (finished: the parts of the journal whose every step was made), whose files had not all
// reached the disk: a copy cut short or filled with zeros, in the game or in the backup store
// where a later part moved it, is copied again from the mod folder, and each install log and
// its facts are written again from the journal's steps where they differ. A file that is
// neither the mod's copy nor a part of it is left as it is. Raises QvoraError naming the file
// when a repair fails.
// With copies false only the logs and facts are made again: what stands in the game may still
// be an unfinished part's, a zero-filled file looks like a part of any file, and the copies
// wait until that part is settled.
void RepairFinishedEnables(const TModFolders &folders, const QList<TJournal> &finished, bool copies);

// Writes the commit list again when a power cut took lines of finished parts from it (a list
// that is gone was folded into the record already, and stays gone):
// finished holds their commits (CommitsOf), and the list's next line after them stays when it
// is the commit of lastPart, which was made before the interruption.
void RestoreCommitList(const TModFolders &folders, QList<TCommit> finished, const TJournal &lastPart);

// True when the commit list's line after the first `after` ones is the commit of part.
bool ListHoldsCommitOf(const TModFolders &folders, qsizetype after, const TJournal &part);
