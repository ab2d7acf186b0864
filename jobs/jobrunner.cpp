#include "jobs/jobrunner.h"

#include "base/error.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>

namespace {

// A question on its way to the runner's thread and its answer on the way back.
struct TAnswer {
    std::mutex Mutex;
    std::condition_variable Given;
    bool Answered = false;
    int Value = 0;
    std::exception_ptr Error;
};

} // namespace

// Reports are coalesced: the runner's thread is told once and then takes the latest one, so a
// job that reports per file costs the window one update per turn of its event loop, and at
// most one per ReportInterval.
void TJobContext::Progress(qint64 done, qint64 total) const
{
    {
        const std::lock_guard lock(FRunner.FReportMutex);
        FRunner.FReport.Done = done;
        FRunner.FReport.Total = total;
        FRunner.FReport.Counted = true;
    }
    FRunner.PostReport();
}

void TJobContext::Status(const QString &text) const
{
    {
        const std::lock_guard lock(FRunner.FReportMutex);
        FRunner.FReport.Text = text;
        FRunner.FReport.Told = true;
    }
    FRunner.PostReport();
}

int TJobContext::Ask(const std::function<int()> &question) const
{
    auto answer = std::make_shared<TAnswer>();
    QMetaObject::invokeMethod(
        &FRunner,
        [runner = &FRunner, answer, question] {
            // What the job said before asking is shown before the question.
            runner->DeliverReport();
            int value = 0;
            std::exception_ptr error;
            try {
                value = question();
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard lock(answer->Mutex);
            answer->Value = value;
            answer->Error = error;
            answer->Answered = true;
            answer->Given.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(answer->Mutex);
    // A runner that is being destroyed answers nothing more: its job stops instead of waiting
    // for a window that is gone.
    while (!answer->Given.wait_for(lock, std::chrono::milliseconds(200), [&] { return answer->Answered; }))
        if (FRunner.FQuitting.load())
            throw TJobCancelled();
    if (answer->Error)
        std::rethrow_exception(answer->Error);
    return answer->Value;
}

TJobRunner::TJobRunner(QObject *parent) : QObject(parent), FWorker([this] { WorkerLoop(); }) {}

TJobRunner::~TJobRunner()
{
    FQueue.clear();
    {
        const std::lock_guard lock(FMutex);
        FQuit = true;
        FQuitting = true;
        FCancel = true;
    }
    FWake.notify_all();
    FWorker.join();
}

void TJobRunner::PostReport()
{
    if (FReportPosted.exchange(true))
        return;
    QMetaObject::invokeMethod(this, [this] { DeliverSoon(); }, Qt::QueuedConnection);
}

// Until the report is delivered, later ones only update it: nothing more is posted.
void TJobRunner::DeliverSoon()
{
    const qint64 since = FLastDelivery.isValid() ? FLastDelivery.elapsed() : ReportInterval;
    if (since >= ReportInterval)
        DeliverReport();
    else
        QTimer::singleShot(int(ReportInterval - since), this, [this] { DeliverReport(); });
}

void TJobRunner::DeliverReport()
{
    FLastDelivery.start();
    TReport report;
    {
        const std::lock_guard lock(FReportMutex);
        report = std::move(FReport);
        FReport = {};
        FReportPosted = false;
    }
    if (report.Told)
        emit Status(report.Text);
    if (report.Counted)
        emit Progress(report.Done, report.Total);
}

quint64 TJobRunner::Submit(TWork work, TDone done)
{
    const quint64 number = ++FLastNumber;
    FQueue.push_back({number, std::move(work), std::move(done)});
    if (!FBusy) {
        FBusy = true;
        emit BusyChanged(true);
    }
    if (!FRunning)
        StartNext();
    return number;
}

void TJobRunner::Cancel(quint64 job)
{
    if (FRunning && FRunningNumber == job) {
        FCancel = true;
        return;
    }
    const auto waiting = std::find_if(FQueue.begin(), FQueue.end(), [job](const TJob &each) { return each.Number == job; });
    if (waiting == FQueue.end())
        return;
    const TDone done = std::move(waiting->Done);
    FQueue.erase(waiting);
    if (done)
        done({TJobOutcome::Cancelled, {}});
    if (!FRunning && FQueue.empty() && FBusy) {
        FBusy = false;
        emit BusyChanged(false);
    }
}

void TJobRunner::CancelAll()
{
    if (FRunning)
        FCancel = true;
    std::deque<TJob> dropped;
    dropped.swap(FQueue);
    for (TJob &job : dropped)
        if (job.Done)
            job.Done({TJobOutcome::Cancelled, {}});
    if (!FRunning && FQueue.empty() && FBusy) {
        FBusy = false;
        emit BusyChanged(false);
    }
}

void TJobRunner::StartNext()
{
    TJob job = std::move(FQueue.front());
    FQueue.pop_front();
    FRunning = true;
    FRunningNumber = job.Number;
    FRunningDone = std::move(job.Done);
    FCancel = false;
    emit JobStarted();
    {
        const std::lock_guard lock(FMutex);
        FNextWork = std::move(job.Work);
        FHasWork = true;
    }
    FWake.notify_all();
}

void TJobRunner::WorkerLoop()
{
    for (;;) {
        TWork work;
        {
            std::unique_lock lock(FMutex);
            FWake.wait(lock, [this] { return FHasWork || FQuit; });
            if (FQuit)
                return;
            work = std::move(FNextWork);
            FHasWork = false;
        }
        TJobOutcome outcome;
        try {
            const TJobContext context(*this, FCancel);
            work(context);
        } catch (const TJobCancelled &) {
            outcome.Kind = TJobOutcome::Cancelled;
        } catch (const QvoraError &e) {
            outcome = {TJobOutcome::Failed, e.message()};
        } catch (const std::exception &e) {
            outcome = {TJobOutcome::Failed, QString::fromLocal8Bit(e.what())};
        }
        // The work's captures end here, on the worker, before its end runs on the runner's thread.
        work = nullptr;
        QMetaObject::invokeMethod(this, [this, outcome] { Finish(outcome); }, Qt::QueuedConnection);
    }
}

void TJobRunner::Finish(const TJobOutcome &outcome)
{
    DeliverReport();
    TDone done = std::move(FRunningDone);
    FRunningDone = nullptr;
    FRunning = false;
    if (done)
        done(outcome);
    emit JobEnded();
    if (!FQueue.empty() && !FRunning) {
        StartNext();
        return;
    }
    if (!FRunning && FBusy) {
        FBusy = false;
        emit BusyChanged(false);
    }
}
