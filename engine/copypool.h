#pragma once
// Copies of a mod's files made on the worker pool while the caller goes on deciding and
// logging the next steps in their strict order. Copies are queued in batches (the files of
// one folder, say), each made one after another by one worker: a handful of hand-overs per
// folder instead of one per file, and two workers rarely write into one folder at once. Each
// batch gets a ticket in submission order; the caller asks for the outcome of the oldest one
// it has not logged yet.
#include "base/workerpool.h"
#include "platform/fileops.h"
#include "platform/filestat.h"

#include <QList>
#include <QString>

#include <atomic>
#include <deque>

class TCopyPool {
public:
    // One worker per core, at most 8; QVORA_COPY_WORKERS overrides that (tests compare a
    // single worker with several). With one worker the copies run on the calling thread.
    static int DefaultWorkers();
    // For an enable of that many files: a mod of a few files is copied on the calling thread,
    // as starting and ending the workers would take longer than its copies (a profile of
    // thousands of one-file mods started two threads per mod).
    static int WorkersFor(qsizetype files);

    explicit TCopyPool(int workers = DefaultWorkers());
    // Batches under way stop after the copy each is making: a roll-back waits for one file
    // per worker, not for the rest of a folder.
    ~TCopyPool();
    TCopyPool(const TCopyPool &) = delete;
    TCopyPool &operator=(const TCopyPool &) = delete;

    int Workers() const { return FPool.Workers(); }

    // One copy, from a file of the batch's source folder to a name in its target folder:
    // written in place where nothing stands (fileops::copyFileNew), or under a temporary name
    // and renamed over what stands there when Replace is true.
    struct TCopy {
        QString FromName;
        QString ToName;
        bool Replace = false;
    };
    // The outcome of one copy, and what it left at its target when it succeeded.
    struct TCopied {
        fileops::Status Status;
        filestat::Facts Copy;
    };

    // Queues copies from one folder to another, to be made in their order, and returns the
    // batch's ticket. Both folders are opened once for the batch. A copy that fails ends its
    // batch: the copies after it are not made.
    long Submit(const QString &fromFolder, const QString &toFolder, QList<TCopy> copies);
    // Waits until the batch with that ticket is done and returns the outcomes of the copies
    // made, in order; fewer than were queued when the last one failed. Tickets are asked for
    // in order, each once.
    QList<TCopied> Wait(long ticket);

private:
    // The outcomes of the batches not collected yet, oldest first; a worker writes its own
    // element, which stays in place while the deque grows at its back.
    std::deque<QList<TCopied>> FResults;
    long FCollected = 0;
    std::atomic<bool> FStopping = false;
    // Declared last: it is left first, finishing the copies it started while their outcomes
    // still have somewhere to go.
    TWorkerPool FPool;
};
