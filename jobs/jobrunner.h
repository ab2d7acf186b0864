#pragma once
// Every long operation of the program (enable, disable, profile load, imports, delete,
// snapshot) is a job. One runner carries jobs out one at a time, in the order they were
// submitted, on its own worker thread; the thread that owns the runner (the window's) hears
// of them through queued signals and runs each job's end there. Nothing runs inside another
// job, and the window never waits in a nested event loop.
#include "base/error.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TJobRunner;

// What a running job sees of its runner: its progress, the questions it asks, cancellation.
// Used only on the worker thread, during the job.
class TJobContext {
public:
    // Reported to the runner's thread; done and total count whatever the job counts (files,
    // bytes). A total of 0 means the amount is not known yet.
    void Progress(qint64 done, qint64 total) const;
    void Status(const QString &text) const;
    // Runs question on the runner's thread (where windows and message boxes live) and waits
    // for its answer: the one seam through which a job talks to the user.
    int Ask(const std::function<int()> &question) const;
    // True once the job has been asked to stop (Cancel, or the runner ending).
    bool Cancelled() const { return FCancel.load(); }
    const std::atomic<bool> &CancelFlag() const { return FCancel; }

private:
    friend class TJobRunner;
    TJobContext(TJobRunner &runner, std::atomic<bool> &cancel) : FRunner(runner), FCancel(cancel) {}
    TJobRunner &FRunner;
    std::atomic<bool> &FCancel;
};

// How a job ended, given to its end on the runner's thread.
struct TJobOutcome {
    enum TKind { Completed, Cancelled, Failed };
    TKind Kind = Completed;
    QString Error; // what failed, when Failed
};

class TJobRunner : public QObject {
    Q_OBJECT
public:
    // The work runs on the worker thread. It raises TJobCancelled when it stops on cancel and
    // QvoraError (or another std::exception) when it fails; either ends the job, not the runner.
    using TWork = std::function<void(const TJobContext &)>;
    // Runs on the runner's thread once the work has ended, before the next job starts.
    using TDone = std::function<void(const TJobOutcome &)>;

    explicit TJobRunner(QObject *parent = nullptr);
    // Drops the jobs still queued, cancels the running one and waits for it.
    ~TJobRunner() override;

    // Queues a job behind the others and returns its number. Called on the runner's thread.
    quint64 Submit(TWork work, TDone done = {});
    // A job runs or waits.
    bool Busy() const { return FRunning || !FQueue.empty(); }
    // Cancels the job numbered job: asks it to stop when it runs, ends it unrun when it waits
    // (its end hears that it was cancelled); nothing when it has ended.
    void Cancel(quint64 job);
    // Asks the running job to stop and ends the queued ones unrun: each one's end hears that
    // it was cancelled, in order.
    void CancelAll();

signals:
    // A job starts or the last one has ended.
    void BusyChanged(bool busy);
    void Progress(qint64 done, qint64 total);
    void Status(const QString &text);
    void JobStarted();
    void JobEnded();

private:
    friend class TJobContext;
    struct TJob {
        quint64 Number = 0;
        TWork Work;
        TDone Done;
    };
    void StartNext();
    void PostReport();
    void DeliverSoon();
    void DeliverReport();
    void WorkerLoop();
    void Finish(const TJobOutcome &outcome);

    std::deque<TJob> FQueue;  // waiting, on the runner's thread only
    TDone FRunningDone;       // the running job's end
    quint64 FRunningNumber = 0;
    quint64 FLastNumber = 0;
    bool FBusy = false;
    bool FRunning = false;

    // Handed to the worker thread: one job at a time.
    std::mutex FMutex;
    std::condition_variable FWake;
    TWork FNextWork;
    bool FHasWork = false;
    bool FQuit = false;
    std::atomic<bool> FCancel{false};
    std::atomic<bool> FQuitting{false};

    // The latest progress and status of the running job, not yet delivered.
    struct TReport {
        qint64 Done = 0;
        qint64 Total = 0;
        bool Counted = false;
        QString Text;
        bool Told = false;
    };
    std::mutex FReportMutex;
    TReport FReport;
    std::atomic<bool> FReportPosted{false};
    // Reports reach the runner's thread at most once per interval: a job that reports for each
    // of thousands of mods would otherwise wake that thread thousands of times, each a repaint,
    // taking a core from the job on a small machine.
    static constexpr qint64 ReportInterval = 20; // ms
    QElapsedTimer FLastDelivery; // on the runner's thread only
    std::thread FWorker;
};
