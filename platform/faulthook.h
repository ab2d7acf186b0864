#pragma once
// A test seam in front of every file operation that changes the disk (copy, move, delete,
// folder creation and removal, attribute change, file writes). Tests set two environment
// variables for the process they start:
//   QVORA_FAULT_AT=k      the k-th such operation (counted from 1) is the faulty one;
//   QVORA_FAULT=kill      the process ends with SIGKILL just before that operation;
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

} // namespace faulthook
