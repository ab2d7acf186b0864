// The job runner: one job at a time in the order submitted, each end on the runner's thread
// before the next job starts, questions answered there, failures and cancellation reported.
#include "jobs/jobrunner.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <optional>

namespace {

void AwaitIdle(const TJobRunner &runner)
{
    while (runner.Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

class TestJobRunner : public QObject {
    Q_OBJECT
private slots:
    void jobsRunOneAtATimeInOrder();
    void questionsAreAnsweredOnTheRunnersThread();
    void outcomes_data();
    void outcomes();
    void cancellingAWaitingJobEndsItUnrun();
    void cancelAllEndsEveryJob();
    void reportsAreCoalescedAndComeBeforeTheEnd();
};

// Each job's end runs before the next job starts, and two jobs never overlap, whatever the
// submitting order of ends and works.
void TestJobRunner::jobsRunOneAtATimeInOrder()
{
    TJobRunner runner;
    QSignalSpy busy(&runner, &TJobRunner::BusyChanged);
    QStringList events;
    std::atomic<int> running{0};
    bool overlapped = false;
    QThread *const window = QThread::currentThread();
    bool workOffWindow = true;
    for (int i = 0; i < 5; ++i)
        runner.Submit(
            [&, i](const TJobContext &) {
                overlapped = overlapped || running.fetch_add(1) != 0;
                workOffWindow = workOffWindow && QThread::currentThread() != window;
                QThread::msleep(i == 0 ? 20 : 0);
                running.fetch_sub(1);
            },
            [&, i](const TJobOutcome &) {
                events << QString("end %1").arg(i);
                // A job submitted from an end waits behind the ones already queued.
                if (i == 1)
                    runner.Submit([](const TJobContext &) {}, [&](const TJobOutcome &) { events << "end late"; });
            });
    QVERIFY(runner.Busy());
    AwaitIdle(runner);
    QCOMPARE(events, (QStringList{"end 0", "end 1", "end 2", "end 3", "end 4", "end late"}));
    QVERIFY(!overlapped);
    QVERIFY(workOffWindow);
    QCOMPARE(busy.size(), 2);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QCOMPARE(busy.at(1).at(0).toBool(), false);
}

void TestJobRunner::questionsAreAnsweredOnTheRunnersThread()
{
    TJobRunner runner;
    QThread *const window = QThread::currentThread();
    QList<int> answers;
    bool askedOnWindow = true;
    runner.Submit([&](const TJobContext &context) {
        for (int i = 0; i < 100; ++i)
            answers << context.Ask([&, i] {
                askedOnWindow = askedOnWindow && QThread::currentThread() == window;
                return i * i;
            });
    });
    AwaitIdle(runner);
    QCOMPARE(answers.size(), 100);
    QCOMPARE(answers.at(9), 81);
    QVERIFY(askedOnWindow);
}

void TestJobRunner::outcomes_data()
{
    QTest::addColumn<int>("raise");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("completed") << 0 << int(TJobOutcome::Completed) << QString();
    QTest::newRow("program error") << 1 << int(TJobOutcome::Failed) << QString("Cannot open file \"x\".");
    QTest::newRow("library error") << 2 << int(TJobOutcome::Failed) << QString("std failure");
    QTest::newRow("cancelled") << 3 << int(TJobOutcome::Cancelled) << QString();
    QTest::newRow("question that fails") << 4 << int(TJobOutcome::Failed) << QString("asked and failed");
}

void TestJobRunner::outcomes()
{
    QFETCH(int, raise);
    QFETCH(int, kind);
    QFETCH(QString, error);
    TJobRunner runner;
    std::optional<TJobOutcome> outcome;
    runner.Submit(
        [raise](const TJobContext &context) {
            switch (raise) {
            case 1: throw QvoraError("Cannot open file \"x\".");
            case 2: throw std::runtime_error("std failure");
            case 3: throw TJobCancelled();
            case 4: context.Ask([]() -> int { throw QvoraError("asked and failed"); });
            default: break;
            }
        },
        [&](const TJobOutcome &ended) { outcome = ended; });
    // The runner goes on after a failure.
    bool next = false;
    runner.Submit([](const TJobContext &) {}, [&](const TJobOutcome &ended) { next = ended.Kind == TJobOutcome::Completed; });
    AwaitIdle(runner);
    QVERIFY(outcome);
    QCOMPARE(int(outcome->Kind), kind);
    QCOMPARE(outcome->Error, error);
    QVERIFY(next);
}

void TestJobRunner::cancellingAWaitingJobEndsItUnrun()
{
    TJobRunner runner;
    QStringList events;
    bool secondRan = false;
    const quint64 first = runner.Submit(
        [&](const TJobContext &context) {
            while (!context.Cancelled())
                QThread::msleep(1);
        },
        [&](const TJobOutcome &ended) { events << QString("first %1").arg(ended.Kind); });
    const quint64 second = runner.Submit([&](const TJobContext &) { secondRan = true; },
                                         [&](const TJobOutcome &ended) { events << QString("second %1").arg(ended.Kind); });
    QVERIFY(first != second);
    runner.Cancel(second);
    QCOMPARE(events, QStringList{QString("second %1").arg(TJobOutcome::Cancelled)});
    // The running job sees its flag; a job that returns normally after it still completed.
    runner.Cancel(first);
    AwaitIdle(runner);
    QCOMPARE(events.size(), 2);
    QCOMPARE(events.at(1), QString("first %1").arg(TJobOutcome::Completed));
    QVERIFY(!secondRan);
}

void TestJobRunner::cancelAllEndsEveryJob()
{
    TJobRunner runner;
    QList<int> kinds;
    runner.Submit(
        [](const TJobContext &context) {
            while (!context.Cancelled())
                QThread::msleep(1);
            throw TJobCancelled();
        },
        [&](const TJobOutcome &ended) { kinds << ended.Kind; });
    for (int i = 0; i < 3; ++i)
        runner.Submit([](const TJobContext &) { QFAIL("a cancelled job ran"); },
                      [&](const TJobOutcome &ended) { kinds << ended.Kind; });
    runner.CancelAll();
    // The waiting ones end at once, in order; the running one when it stops.
    QCOMPARE(kinds, (QList<int>{TJobOutcome::Cancelled, TJobOutcome::Cancelled, TJobOutcome::Cancelled}));
    AwaitIdle(runner);
    QCOMPARE(kinds.size(), 4);
    QCOMPARE(kinds.last(), int(TJobOutcome::Cancelled));
}

// A job that reports for each of many files costs the runner's thread a few deliveries, and
// the last report reaches it before the job's end.
void TestJobRunner::reportsAreCoalescedAndComeBeforeTheEnd()
{
    TJobRunner runner;
    QSignalSpy progress(&runner, &TJobRunner::Progress);
    QSignalSpy status(&runner, &TJobRunner::Status);
    qint64 lastDoneAtEnd = -1;
    QString lastStatusAtEnd;
    const int files = 100000;
    std::atomic<bool> reported{false};
    runner.Submit(
        [&reported](const TJobContext &context) {
            for (int i = 1; i <= files; ++i) {
                context.Status(QString("file %1").arg(i));
                context.Progress(i, files);
            }
            reported = true;
        },
        [&](const TJobOutcome &) {
            lastDoneAtEnd = progress.isEmpty() ? -1 : progress.last().at(0).toLongLong();
            lastStatusAtEnd = status.isEmpty() ? QString() : status.last().at(0).toString();
        });
    // This thread handles no event while the job reports: everything it said is delivered once.
    while (!reported)
        QThread::msleep(1);
    AwaitIdle(runner);
    QCOMPARE(lastDoneAtEnd, qint64(files));
    QCOMPARE(lastStatusAtEnd, QString("file %1").arg(files));
    QCOMPARE(progress.size(), 1);
    QCOMPARE(status.size(), 1);
}

QTEST_GUILESS_MAIN(TestJobRunner)
#include "test_jobrunner.moc"
