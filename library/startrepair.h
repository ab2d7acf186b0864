#pragma once
// What the program puts right at start, before the lists are read: an enable or disable that
// a crash, a kill or a power cut interrupted, and the staging folders of interrupted imports.
#include "engine/folders.h"

#include <QString>

class TWriterLock;

// Does nothing when another program holds the writer lock (its journal and staging folders
// are live). Returns one sentence for the user saying what was repaired or why the repair
// failed; empty when there was nothing to do.
QString RepairAtStart(TWriterLock &lock, const TModFolders &folders);
