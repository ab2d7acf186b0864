#pragma once
// A test seam in front of every file operation that changes the disk (copy, move, delete,
// folder creation and removal, attribute change, file writes). Tests set two environment
// variables for the process they start:
//   QVORA_FAULT_AT=k      the k-th such operation (counted from 1) is the faulty one;
//   QVORA_FAULT=kill      the process ends with SIGKILL just before that operation;
//   QVORA_FAULT=powercut  the same, after the files lose what a power cut may take from them:
//                         whatever was written to a file since its last sync (fsync of the
//                         file or a sync of its file system) is cut off the file again, or
//                         with QVORA_POWERCUT_FILL=zero left in place as zeros. Names, renames
//                         and removals all stay, as a file system that keeps them in order
//                         does. QVORA_POWERCUT_FILES=journal|commits|log|facts|copy limits the
//                         loss to that kind of file (default: every file). A k past the last
//                         operation cuts the power as the program ends;
//   QVORA_FAULT=enospc    that operation and every later one that needs space (copies,
//                         writes, new folders) fail with ENOSPC, as on a full disk;
//   QVORA_FAULT=eio       that operation alone fails with EIO;
//   QVORA_FAULT=count     nothing fails; at exit one line on standard error gives the number
//                         of operations ("<n> file operations").
// Without them the seam only counts, which costs one increment per operation.
#include <QString>

namespace faulthook {

enum Kind { NeedsSpace, Other };

// Called just before an operation; returns 0 to go on or the errno the operation must fail
// with. May not return at all (kill).
int beforeChange(Kind kind);
// Operations counted so far in this process.
long changesCounted();

// What a power cut would take: the writers tell the seam when a file is opened for writing
// (what it holds then counts as on the disk), when one file is synced and when a whole file
// system is. Nothing is kept unless the power-cut fault is set.
void openedForWriting(int fd);
void synced(int fd);
void syncedAll();

} // namespace faulthook
