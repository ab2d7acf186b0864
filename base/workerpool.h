#pragma once
// A fixed set of worker threads that run tasks in the order they were queued. Each task gets
// a ticket; the one who queued it waits on the ticket and gets back what the task raised. Used
// wherever many independent file operations (copies, digests, look-ups) should keep every
// core busy while the calling thread goes on with the work that must stay in order.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TWorkerPool {
public:
    using TTask = std::function<void()>;

    // One worker per core.
    static int CoreCount();

    // workers <= 0: no threads; each task runs on the calling thread inside Submit, which
    // keeps the order of work exactly that of the calls (tests compare the two).
    explicit TWorkerPool(int workers = CoreCount());
    // Tasks that no worker has started are dropped; those under way are waited for, so
    // nothing of this pool runs once it is gone.
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool &) = delete;
    TWorkerPool &operator=(const TWorkerPool &) = delete;

    int Workers() const { return int(FWorkers.size()); }

    // Queues the task behind every earlier one and returns its ticket: 0, 1, 2... What the
    // task raises is kept for Wait.
    long Submit(TTask task);
    // Waits until the task with that ticket has run, then raises what it raised. Each ticket
    // is waited for at most once, in any order; waiting in ticket order is what the pool is
    // built for.
    void Wait(long ticket);
    // As Wait, but gives up after timeout and returns false; the ticket may then be waited
    // for again.
    bool WaitFor(long ticket, std::chrono::milliseconds timeout);

private:
    struct TSlot {
        TTask Task;
        std::exception_ptr Raised;
        bool Done = false;
        bool Collected = false;
    };
    TSlot &SlotOf(long ticket);
    void Collect(long ticket, std::unique_lock<std::mutex> &lock);
    void Work();

    std::mutex FLock;
    std::condition_variable FQueued;   // a task was queued, or the pool is closing
    std::condition_variable FFinished; // a task has run
    std::deque<TSlot> FSlots;          // tickets FFirst.. in order; references stay valid
    long FFirst = 0;                   // oldest ticket not yet collected
    long FNextToStart = 0;             // oldest ticket no worker has taken
    long FSubmitted = 0;
    bool FClosing = false;
    std::vector<std::thread> FWorkers;
};
