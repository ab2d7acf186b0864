// The worker pool: every ticket's task done when its wait returns, tasks started in the order
// they were queued, what a task raises reaching the one who waits, and a pool left with work
// still queued finishing what it started and nothing else.
#include "base/error.h"
#include "base/workerpool.h"

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Opened once; whoever waits before that is held.
class TGate {
public:
    void Open()
    {
        {
            const std::lock_guard guard(FLock);
            FOpen = true;
        }
        FOpened.notify_all();
    }
    void Pass()
    {
        std::unique_lock lock(FLock);
        FOpened.wait(lock, [this] { return FOpen; });
    }

private:
    std::mutex FLock;
    std::condition_variable FOpened;
    bool FOpen = false;
};

} // namespace

class TestWorkerPool : public QObject {
    Q_OBJECT
private slots:
    void ticketsInOrder_data();
    void ticketsInOrder();
    void oneWorkerStartsTasksInQueueOrder();
    void raisedReachesTheWaiter_data();
    void raisedReachesTheWaiter();
    void waitForGivesUpWhileTheTaskRuns();
    void leavingFinishesStartedWorkOnly();
    void waitingTwiceIsRefused();
};

void TestWorkerPool::ticketsInOrder_data()
{
    QTest::addColumn<int>("workers");
    QTest::newRow("on the calling thread") << 0;
    QTest::newRow("one worker") << 1;
    QTest::newRow("three workers") << 3;
}

void TestWorkerPool::ticketsInOrder()
{
    // Waited in order, each ticket's own task has run; waited out of order as well.
    QFETCH(int, workers);
    constexpr int Count = 200;
    std::vector<int> results(Count, -1);
    TWorkerPool pool(workers);
    QCOMPARE(pool.Workers(), workers);
    for (int i = 0; i < Count; ++i)
        QCOMPARE(pool.Submit([&results, i] { results[size_t(i)] = i * i; }), long(i));
    for (int i = 0; i < Count / 2; ++i) {
        pool.Wait(i);
        QCOMPARE(results[size_t(i)], i * i);
    }
    for (int i = Count - 1; i >= Count / 2; --i) {
        pool.Wait(i);
        QCOMPARE(results[size_t(i)], i * i);
    }
}

void TestWorkerPool::oneWorkerStartsTasksInQueueOrder()
{
    std::vector<int> started;
    TWorkerPool pool(1);
    long last = -1;
    for (int i = 0; i < 50; ++i)
        last = pool.Submit([&started, i] { started.push_back(i); });
    for (long ticket = 0; ticket <= last; ++ticket)
        pool.Wait(ticket);
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i)
        expected[size_t(i)] = i;
    QCOMPARE(started, expected);
}

void TestWorkerPool::raisedReachesTheWaiter_data()
{
    QTest::addColumn<int>("workers");
    QTest::newRow("on the calling thread") << 0;
    QTest::newRow("two workers") << 2;
}

void TestWorkerPool::raisedReachesTheWaiter()
{
    // The failing task's waiter gets its error, unchanged; the tasks around it are not touched.
    QFETCH(int, workers);
    std::atomic<int> ran{0};
    TWorkerPool pool(workers);
    const long before = pool.Submit([&] { ++ran; });
    const long failing = pool.Submit([] { throw QvoraError(QStringLiteral("Cannot copy \"a\" to \"b\".")); });
    const long cancelled = pool.Submit([] { throw TJobCancelled(); });
    const long after = pool.Submit([&] { ++ran; });
    pool.Wait(before);
    try {
        pool.Wait(failing);
        QFAIL("the task's error did not reach its waiter");
    } catch (const QvoraError &error) {
        QCOMPARE(error.message(), QStringLiteral("Cannot copy \"a\" to \"b\"."));
    }
    QVERIFY_THROWS_EXCEPTION(TJobCancelled, pool.Wait(cancelled));
    pool.Wait(after);
    QCOMPARE(ran.load(), 2);
}

void TestWorkerPool::waitForGivesUpWhileTheTaskRuns()
{
    TGate gate;
    bool done = false;
    TWorkerPool pool(1);
    const long ticket = pool.Submit([&] {
        gate.Pass();
        done = true;
    });
    QVERIFY(!pool.WaitFor(ticket, std::chrono::milliseconds(1)));
    gate.Open();
    QVERIFY(pool.WaitFor(ticket, std::chrono::hours(1)));
    QVERIFY(done);
}

void TestWorkerPool::leavingFinishesStartedWorkOnly()
{
    // One worker held in its first task while many wait behind it; the pool is left meanwhile.
    // Once it is gone the first task has finished, the tasks that ran are the first ones in
    // queue order and each ran whole, and every task's captured state has been let go.
    constexpr int Queued = 1000;
    TGate running;
    TGate release;
    bool firstFinished = false;
    std::vector<std::atomic<int>> state(Queued); // 1 started, 2 finished
    const auto captured = std::make_shared<int>(0);
    auto pool = std::make_unique<TWorkerPool>(1);
    pool->Submit([&] {
        running.Open();
        release.Pass();
        firstFinished = true;
    });
    for (int i = 0; i < Queued; ++i) {
        pool->Submit([&state, i, captured] {
            state[size_t(i)] = 1;
            state[size_t(i)] = 2;
        });
    }
    running.Pass();
    std::thread leaving([&] { pool.reset(); });
    release.Open();
    leaving.join();
    QVERIFY(firstFinished);
    int ran = 0;
    while (ran < Queued && state[size_t(ran)] == 2)
        ++ran;
    for (int i = ran; i < Queued; ++i)
        QCOMPARE(state[size_t(i)].load(), 0);
    QCOMPARE(captured.use_count(), 1L);
}

void TestWorkerPool::waitingTwiceIsRefused()
{
    TWorkerPool pool(0);
    const long ticket = pool.Submit([] {});
    pool.Wait(ticket);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, pool.Wait(ticket));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, pool.Wait(ticket + 1));
}

QTEST_GUILESS_MAIN(TestWorkerPool)
#include "test_workerpool.moc"
