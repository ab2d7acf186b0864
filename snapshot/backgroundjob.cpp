/*
 * Start runs the work on a new std::thread with the shared cancel flag and a progress pair that
 * emits Listed and Progress, and turns whatever the work throws into an outcome that Finished
 * carries. Cancel only sets that flag. Wait joins, and the destructor calls both.
 */
#include "snapshot/backgroundjob.h"

#include "base/error.h"
#include "snapshot/digestpool.h"

TBackgroundJob::TBackgroundJob(TWork work, QObject *parent) : QObject(parent), FWork(std::move(work)) {}

TBackgroundJob::~TBackgroundJob()
{
    Cancel();
    Wait();
}

void TBackgroundJob::Start()
{
    FThread = std::thread([this] {
        int outcome = joCompleted;
        QString error;
        const TJobProgress progress{[this](qsizetype total) { emit Listed(total); },
                                    [this](qsizetype done) { emit Progress(done); }};
        try {
            FWork(FCancel, progress);
        } catch (const TJobCancelled &) {
            outcome = joCancelled;
        } catch (const QvoraError &e) {
            outcome = joFailed;
            error = e.message();
        } catch (const std::exception &e) {
            outcome = joFailed;
            error = QString::fromLocal8Bit(e.what());
        }
        // FEnded is set before Finished is emitted, so Running reads false once a receiver handles
        // Finished.
        FEnded = true;
        emit Finished(outcome, error);
    });
}

void TBackgroundJob::Cancel()
{
    FCancel = true;
}

void TBackgroundJob::Wait()
{
    if (FThread.joinable())
        FThread.join();
}
