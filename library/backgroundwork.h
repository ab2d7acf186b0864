#pragma once
// Long file work (copying a mod folder, unpacking an archive) on a worker thread while the
// calling thread (a job's, never the window's) reports its progress and passes Cancel on.
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>

// What the worker thread and the waiting thread share.
class TWorkState {
public:
    std::atomic<qint64> Done{0};
    std::atomic<qint64> Total{0};
    std::atomic<bool> Cancelled{false};
    QString Error; // written by the worker, read once it has ended

    void SetText(const QString &text);
    QString Text();

private:
    QMutex FMutex;
    QString FText;
};

// Runs job on a worker thread. Meanwhile, every 40 ms, the calling thread calls progress with
// the state's text and the percentage done; progress returning false sets Cancelled, which
// the job is expected to check. Once the
// job has ended, progress is asked once more, so that a Cancel pressed while the job was
// finishing counts and the caller can still leave out the step that would make the work
// visible. An error the job raises ends up in the state's Error like one it sets there; the
// caller decides what it means (clean-up comes first). Returns the job's result; never raises.
bool RunWithProgress(TWorkState &state, const std::function<bool(const QString &, int)> &progress,
                     const std::function<bool()> &job);
