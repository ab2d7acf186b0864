#pragma once
// The power-cut fault of the test seam (faulthook.h): which files hold data that no sync has
// put on the disk yet, and what is left of them when the power goes.
namespace powercut {

// The file open at fd is written from now on; what it holds now counts as on the disk.
void opened(int fd);
// Everything the file at fd holds is on the disk.
void synced(int fd);
// Everything every file holds is on the disk.
void syncedAll();
// Takes from the files below the working folder what was written since their last sync, as
// QVORA_POWERCUT_FILES and QVORA_POWERCUT_FILL say.
void dropUnsynced();

} // namespace powercut
