#include "base/workerpool.h"

#include <algorithm>
#include <stdexcept>
#include <string>

int TWorkerPool::CoreCount()
{
    // Asked once: the system reads a file to answer, and a profile's run asks once per mod.
    static const int cores = int(std::max(std::thread::hardware_concurrency(), 1u));
    return cores;
}

TWorkerPool::TWorkerPool(int workers)
{
    FWorkers.reserve(size_t(std::max(workers, 0)));
    for (int i = 0; i < workers; ++i)
        FWorkers.emplace_back([this] { Work(); });
}

TWorkerPool::~TWorkerPool()
{
    {
        const std::lock_guard guard(FLock);
        FClosing = true;
    }
    FQueued.notify_all();
    for (std::thread &worker : FWorkers)
        worker.join();
}

long TWorkerPool::Submit(TTask task)
{
    TSlot slot;
    if (FWorkers.empty()) {
        try {
            task();
        } catch (...) {
            slot.Raised = std::current_exception();
        }
        slot.Done = true;
    } else {
        slot.Task = std::move(task);
    }
    long ticket;
    {
        const std::lock_guard guard(FLock);
        FSlots.push_back(std::move(slot));
        ticket = FSubmitted++;
        if (FWorkers.empty())
            FNextToStart = FSubmitted;
    }
    FQueued.notify_one();
    return ticket;
}

TWorkerPool::TSlot &TWorkerPool::SlotOf(long ticket)
{
    if (ticket < FFirst || ticket >= FSubmitted || FSlots[size_t(ticket - FFirst)].Collected)
        throw std::logic_error("The worker pool has no task with ticket " + std::to_string(ticket)
                               + " left to wait for.");
    return FSlots[size_t(ticket - FFirst)];
}

void TWorkerPool::Wait(long ticket)
{
    std::unique_lock lock(FLock);
    TSlot &slot = SlotOf(ticket);
    FFinished.wait(lock, [&] { return slot.Done; });
    Collect(ticket, lock);
}

bool TWorkerPool::WaitFor(long ticket, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(FLock);
    TSlot &slot = SlotOf(ticket);
    if (!FFinished.wait_for(lock, timeout, [&] { return slot.Done; }))
        return false;
    Collect(ticket, lock);
    return true;
}

// Marks the ticket collected, frees the slots before it that are collected too, and raises
// what the task raised once the lock is given up.
void TWorkerPool::Collect(long ticket, std::unique_lock<std::mutex> &lock)
{
    TSlot &slot = FSlots[size_t(ticket - FFirst)];
    slot.Collected = true;
    const std::exception_ptr raised = std::move(slot.Raised);
    while (!FSlots.empty() && FSlots.front().Collected) {
        FSlots.pop_front();
        ++FFirst;
    }
    lock.unlock();
    if (raised)
        std::rethrow_exception(raised);
}

void TWorkerPool::Work()
{
    std::unique_lock lock(FLock);
    for (;;) {
        FQueued.wait(lock, [this] { return FClosing || FNextToStart < FSubmitted; });
        if (FClosing)
            return;
        // The slot stays where it is while this worker runs it: the deque grows only at its
        // back, and its front is freed only once collected, which needs the task done.
        TSlot &slot = FSlots[size_t(FNextToStart - FFirst)];
        ++FNextToStart;
        std::exception_ptr raised;
        {
            const TTask task = std::move(slot.Task);
            lock.unlock();
            try {
                task();
            } catch (...) {
                raised = std::current_exception();
            }
        }
        lock.lock();
        slot.Raised = std::move(raised);
        slot.Done = true;
        FFinished.notify_all();
    }
}
