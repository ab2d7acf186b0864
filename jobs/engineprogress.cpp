/*
 * Passes the engine's progress calls on to the job context. Counts are clamped and throttled, a
 * notice runs as a question on the runner's thread and waits for it to finish, and an interruption
 * is either the job's cancellation or the optional ending check.
 */
#include "jobs/engineprogress.h"

TJobEngineProgress::TJobEngineProgress(const TJobContext &context, std::function<void(const QString &)> notice,
                                       std::function<bool()> ending)
    : FContext(context), FNotice(std::move(notice)), FEnding(std::move(ending))
{
}

void TJobEngineProgress::Begin(int maximum)
{
    FMaximum = std::max(maximum, 0);
    FDone = 0;
    FReported.start();
    FContext.Progress(0, FMaximum);
}

void TJobEngineProgress::Step()
{
    ++FDone;
    // Steps that come within ReportMs of the last report are only counted; Begin and End always
    // report.
    if (FReported.elapsed() < ReportMs)
        return;
    FReported.restart();
    // Capped, so twelve steps after Begin(10) still report 10 of 10.
    FContext.Progress(std::min(FDone, FMaximum), FMaximum);
}

void TJobEngineProgress::End()
{
    FContext.Progress(FMaximum, FMaximum);
}

bool TJobEngineProgress::Interrupted()
{
    return FContext.Cancelled() || (FEnding && FEnding());
}

void TJobEngineProgress::Notice(const QString &text)
{
    if (FNotice)
        FContext.Ask([&] {
            FNotice(text);
            return 0;
        });
}

void TJobEngineProgress::Status(const QString &text)
{
    FContext.Status(text);
}
