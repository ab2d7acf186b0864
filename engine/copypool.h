#pragma once
// Copies of a mod's files made on a few worker threads while the caller goes on deciding and
// logging the next steps in their strict order. Each copy gets a ticket in submission order;
// the caller asks for the outcome of the oldest one it has not logged yet.
#include "platform/fileops.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class TCopyPool {
public:
    // One worker per core, at most 8; QVORA_COPY_WORKERS overrides that (tests compare a
    // single worker with several). With one worker the copies run on the calling thread.
    static int DefaultWorkers();

    explicit TCopyPool(int workers = DefaultWorkers());
    // Copies that have started are finished, the others dropped: nothing is left running.
    ~TCopyPool();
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
    struct TJob {
        QString From;
        QString To;
        bool Replace = false;
        bool Done = false;
        fileops::Status Result;
    };
    static fileops::Status Copy(const TJob &job);
    void Work();

    std::mutex FLock;
    std::condition_variable FWork;  // a job was queued, or the pool is closing
    std::condition_variable FDone;  // a job finished
    std::deque<TJob> FJobs;         // tickets FCollected.. in order
    long FNextToStart = 0;          // ticket of the first job no worker has taken
    long FSubmitted = 0;
    long FCollected = 0;
    bool FClosing = false;
    std::vector<std::thread> FWorkers;
};
