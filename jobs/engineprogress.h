#pragma once
// The engine's progress interface as a job reports it: counts and status lines go to the
// runner's thread as signals, a few times a second; a recovery's notice is shown there; the
// engine stops early when the job is cancelled or the program is asked to end.
#include "engine/modengine.h"
#include "jobs/jobrunner.h"

#include <QElapsedTimer>

#include <functional>

class TJobEngineProgress : public TEngineProgress {
public:
    // notice: shown on the runner's thread; ending: true once the program is asked to end.
    TJobEngineProgress(const TJobContext &context, std::function<void(const QString &)> notice,
                       std::function<bool()> ending = {});
    void Begin(int maximum) override;
    void Step() override;
    void End() override;
    bool Interrupted() override;
    void Notice(const QString &text) override;
    void Status(const QString &text) override;

private:
    static constexpr qint64 ReportMs = 40;
    const TJobContext &FContext;
    std::function<void(const QString &)> FNotice;
    std::function<bool()> FEnding;
    qint64 FMaximum = 0;
    qint64 FDone = 0;
    QElapsedTimer FReported;
};
