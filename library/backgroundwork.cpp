/*
 * Runs a job on a QThread while the calling thread waits on it in steps of up to 40 ms, reporting
 * the shared state's text and percentage after each timed-out step and once at the end. A false
 * answer from progress sets Cancelled, and an exception from the job becomes the state's Error.
 */
#include "library/backgroundwork.h"

#include "base/error.h"

#include <QDeadlineTimer>
#include <QThread>

#include <memory>

void TWorkState::SetText(const QString &text)
{
    const QMutexLocker lock(&FMutex);
    FText = text;
}

QString TWorkState::Text()
{
    const QMutexLocker lock(&FMutex);
    return FText;
}

bool RunWithProgress(TWorkState &state, const std::function<bool(const QString &, int)> &progress,
                     const std::function<bool()> &job)
{
    bool ok = false;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            ok = job();
        } catch (const QvoraError &e) {
            state.Error = e.message();
        } catch (const std::exception &e) {
            state.Error = QString::fromLocal8Bit(e.what());
        }
    }));
    thread->start();
    // Waiting in short steps keeps the progress moving and lets Cancel be pressed.
    const auto report = [&] {
        const qint64 total = state.Total;
        // A Total of zero or less gives 0%; Done 3 of Total 8 gives 300 / 8 = 37.
        const int percent = total > 0 ? int(state.Done * 100 / total) : 0;
        if (!progress(state.Text(), percent))
            state.Cancelled = true;
    };
    while (!thread->wait(QDeadlineTimer(40)))
        report();
    report();
    return ok;
}
