#include "engine/copypool.h"

#include <QtGlobal>

#include <algorithm>

int TCopyPool::DefaultWorkers()
{
    bool ok = false;
    const int wanted = qEnvironmentVariableIntValue("QVORA_COPY_WORKERS", &ok);
    if (ok && wanted > 0)
        return std::min(wanted, 64);
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

TCopyPool::TCopyPool(int workers)
{
    if (workers <= 1)
        return;
    FWorkers.reserve(size_t(workers));
    for (int i = 0; i < workers; ++i)
        FWorkers.emplace_back([this] { Work(); });
}

TCopyPool::~TCopyPool()
{
    {
        const std::lock_guard guard(FLock);
        FClosing = true;
    }
    FWork.notify_all();
    for (std::thread &worker : FWorkers)
        worker.join();
}

fileops::Status TCopyPool::Copy(const TJob &job)
{
    return job.Replace ? fileops::copyFileReplace(job.From, job.To) : fileops::copyFileNew(job.From, job.To);
}

long TCopyPool::Submit(const QString &from, const QString &to, bool replace)
{
    TJob job{from, to, replace, false, {}};
    if (FWorkers.empty()) {
        job.Result = Copy(job);
        job.Done = true;
    }
    long ticket;
    {
        const std::lock_guard guard(FLock);
        FJobs.push_back(std::move(job));
        ticket = FSubmitted++;
        if (FWorkers.empty())
            FNextToStart = FSubmitted;
    }
    FWork.notify_one();
    return ticket;
}

fileops::Status TCopyPool::Wait(long ticket)
{
    Q_ASSERT(ticket == FCollected);
    std::unique_lock guard(FLock);
    FDone.wait(guard, [this] { return FJobs.front().Done; });
    const fileops::Status result = FJobs.front().Result;
    FJobs.pop_front();
    ++FCollected;
    return result;
}

void TCopyPool::Work()
{
    std::unique_lock guard(FLock);
    for (;;) {
        FWork.wait(guard, [this] { return FClosing || FNextToStart < FSubmitted; });
        if (FClosing)
            return;
        // The deque holds the tickets from FCollected on; it only grows at its back while a
        // worker holds a reference, and its front is popped only once that job is done.
        TJob &job = FJobs[size_t(FNextToStart - FCollected)];
        ++FNextToStart;
        guard.unlock();
        const fileops::Status result = Copy(job);
        guard.lock();
        job.Result = result;
        job.Done = true;
        FDone.notify_all();
    }
}
