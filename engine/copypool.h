#pragma once
// Copies of a mod's files made on the worker pool while the caller goes on deciding and
// logging the next steps in their strict order. Each copy gets a ticket in submission order;
// the caller asks for the outcome of the oldest one it has not logged yet.
#include "base/workerpool.h"
#include "platform/fileops.h"

#include <QString>

#include <deque>

class TCopyPool {
public:
    // One worker per core, at most 8; QVORA_COPY_WORKERS overrides that (tests compare a
    // single worker with several). With one worker the copies run on the calling thread.
    static int DefaultWorkers();

    explicit TCopyPool(int workers = DefaultWorkers());
    TCopyPool(const TCopyPool &) = delete;
    TCopyPool &operator=(const TCopyPool &) = delete;

    // Queues a copy of from to to: written in place where nothing stands (fileops::copyFileNew),
    // or under a temporary name and renamed over what stands there when replace is true.
    // Returns its ticket.
    long Submit(const QString &from, const QString &to, bool replace);
    // Waits until the copy with that ticket is done and returns its outcome. Tickets are asked
    // for in order, each once.
    fileops::Status Wait(long ticket);

private:
    // The outcomes of the copies not collected yet, oldest first; a worker writes its own
    // element, which stays in place while the deque grows at its back.
    std::deque<fileops::Status> FResults;
    long FCollected = 0;
    // Declared last: it is left first, finishing the copies it started while their outcomes
    // still have somewhere to go.
    TWorkerPool FPool;
};
