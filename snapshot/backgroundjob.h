#pragma once
// Runs one long job (snapshot, comparison) on its own thread, so the window stays responsive.
// Its progress and its end reach the window as queued signals, in order, on the window's thread.
#include "snapshot/snapshot.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

class TBackgroundJob : public QObject {
    Q_OBJECT
public:
    enum TOutcome { joCompleted, joCancelled, joFailed };
    // The work runs on the job's thread; it raises TJobCancelled when it stops on cancel, and
    // QvoraError (or another std::exception) when it fails.
    using TWork = std::function<void(const std::atomic<bool> &cancel, const TJobProgress &progress)>;

    explicit TBackgroundJob(TWork work, QObject *parent = nullptr);
    // Cancels a job still running and waits for its thread.
    ~TBackgroundJob() override;

    void Start();
    // Asks the job to stop; Finished follows with joCancelled unless it had already ended.
    void Cancel();
    // Waits for the job's thread; after Finished has arrived it returns at once.
    void Wait();
    bool Running() const { return FThread.joinable() && !FEnded; }

signals:
    void Listed(qint64 total);
    void Progress(qint64 done);
    void Finished(int outcome, const QString &error);

private:
    TWork FWork;
    std::atomic<bool> FCancel{false};
    std::atomic<bool> FEnded{false};
    std::thread FThread;
};
