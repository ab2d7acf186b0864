/*
 * Runs a folder watcher whose worker thread blocks on the platform watch handle and posts each
 * change and error back to the owning object through queued calls. Start builds the filter from
 * the option set, then creates and starts a worker with a fresh abort signal and serial number.
 * Stop raises the abort signal, waits a bounded time, then flushes the posted calls before it
 * deletes or abandons the worker. Setters restart a running watcher so new settings take effect,
 * and error records carry the serial so one from a replaced worker is ignored.
 */
#include "watch/directorywatch.h"

#include <QCoreApplication>

#include <utility>

namespace {

// Bounds how long Stop blocks the owner's thread before it leaves a slow worker to free itself.
constexpr unsigned long StopTimeoutMs = 3000;

quint32 BuildFilter(TWatchOptions Options)
{
    // Indexed by TWatchOption value, so the order must match that enum's declaration: woSize (3)
    // selects FilterSize.
    static constexpr quint32 Flags[] = {
        dirwatch::FilterFileName, dirwatch::FilterDirName,    dirwatch::FilterAttributes,
        dirwatch::FilterSize,     dirwatch::FilterLastWrite,  dirwatch::FilterLastAccess,
        dirwatch::FilterCreation, dirwatch::FilterSecurity,
    };
    quint32 filter = 0;
    for (int option = woFileName; option <= woSecurity; ++option) {
        if (Options.contains(TWatchOption(option)))
            filter |= Flags[option];
    }
    return filter;
}

} // namespace

TDirectoryWatch::TDirectoryWatch(QObject *parent)
    : QObject(parent)
{
}

TDirectoryWatch::~TDirectoryWatch()
{
    // Whoever wanted the records is going away with the watcher: they are dropped.
    FOnNotify = nullptr;
    // Only the notify handler is cleared, so Stop still fires OnChange if one is set.
    Stop();
}

void TDirectoryWatch::Start()
{
    if (FDirectory.isEmpty())
        throw QvoraError(QStringLiteral("Please specify a directory to watch"));
    if (Running())
        return;
    // A new abort signal per worker, shared with it, so a signal raised for an abandoned worker
    // cannot stop its successor.
    auto abort = std::make_shared<dirwatch::AbortSignal>();
    auto *worker = new TDirWatchThread(FDirectory, abort, BuildFilter(FWatchOptions), FWatchSubTree, FWatchNames);
    // The serial is captured only in the error connection, so WatchError can tell the current
    // worker's errors from a replaced one's.
    const quint64 serial = ++FWorkerSerial;
    connect(worker, &TDirWatchThread::ChangeRecord, this, &TDirectoryWatch::WatchNotify,
            Qt::QueuedConnection);
    connect(worker, &TDirWatchThread::ErrorRecord, this,
            [this, serial](int Code, const QString &Text) { WatchError(serial, Code, Text); },
            Qt::QueuedConnection);
    // The members are set only after the worker was built; if its constructor throws, Running
    // stays false and the serial is unchanged.
    FAbortEvent = std::move(abort);
    FWatchThread = worker;
    worker->start();
    SignalChange();
}

void TDirectoryWatch::Stop()
{
    if (!Running())
        return;
    // Raised first, so the worker's wait wakes as Aborted and reads the changes still queued
    // before it ends.
    FAbortEvent->signal();
    FAbortEvent.reset();
    TDirWatchThread *worker = std::exchange(FWatchThread, nullptr);
    const bool ended = worker->wait(StopTimeoutMs);
    worker->disconnect(this);
    // Every record the worker posted is delivered now, in order, so that a change made while
    // the watcher was running is never lost and none arrives after Stop has returned.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // A worker that ended in time is deleted here; otherwise Abandon makes its finished handler
    // delete it.
    if (ended)
        delete worker;
    else
        worker->Abandon();
    SignalChange();
}

void TDirectoryWatch::setDirectory(const QString &Value)
{
    // Trimmed and compared without case, so " C:\Data" and "c:\data" name the same folder and
    // cause no restart.
    const QString directory = Value.trimmed();
    if (directory.compare(FDirectory, Qt::CaseInsensitive) == 0)
        return;
    FDirectory = directory;
    Restart();
    SignalChange();
}

void TDirectoryWatch::setWatchSubTree(bool Value)
{
    if (Value == FWatchSubTree)
        return;
    FWatchSubTree = Value;
    Restart();
    SignalChange();
}

void TDirectoryWatch::setWatchOptions(TWatchOptions Value)
{
    if (Value == FWatchOptions)
        return;
    FWatchOptions = Value;
    Restart();
    SignalChange();
}

void TDirectoryWatch::setWatchActions(TWatchActions Value)
{
    if (Value == FWatchActions)
        return;
    FWatchActions = Value;
    Restart();
    SignalChange();
}

void TDirectoryWatch::setWatchNames(const QStringList &Value)
{
    if (Value == FWatchNames)
        return;
    FWatchNames = Value;
    Restart();
    SignalChange();
}

void TDirectoryWatch::SignalChange()
{
    if (FOnChange)
        FOnChange(this);
}

void TDirectoryWatch::SignalNotify(int Action, const QString &FileName)
{
    // Codes 1..5 map to TWatchAction 0..4: code 3 becomes waModified.
    if (!FOnNotify || Action < 1 || Action > 5)
        return;
    const auto action = TWatchAction(Action - 1);
    if (FWatchActions.contains(action))
        FOnNotify(this, action, FileName);
}

void TDirectoryWatch::Restart()
{
    // A stopped watcher only keeps the new settings for its next Start.
    if (!Running())
        return;
    Stop();
    Start();
}

void TDirectoryWatch::WatchNotify(int Action, const QString &FileName)
{
    SignalNotify(Action, FileName);
}

void TDirectoryWatch::WatchError(quint64 Worker, int Code, const QString &Text)
{
    // Running is already false for errors flushed during Stop, so they are dropped as well as
    // those from replaced workers.
    if (Worker != FWorkerSerial || !Running())
        return;
    Stop();
    const QvoraError error(QStringLiteral("Error \"%1\" in watch thread. Error code: %2")
                               .arg(Text, QString::number(Code)));
    // With no OnError handler the error is thrown out of the queued call into the event loop.
    if (!FOnError)
        throw error;
    FOnError(this, error);
}

TDirWatchThread::TDirWatchThread(const QString &Directory,
                                 std::shared_ptr<dirwatch::AbortSignal> AbortEvent,
                                 quint32 TypeFilter, bool aWatchSubTree, const QStringList &Names)
    : FWatchSubTree(aWatchSubTree)
    , FNames(Names.begin(), Names.end())
    , FAbortEvent(std::move(AbortEvent))
    , FDirectory(Directory)
    , FFilter(TypeFilter)
{
    // Receives the system error code when open fails.
    int code = 0;
    FDirHandle = dirwatch::Watch::open(FDirectory, FFilter, FWatchSubTree, code);
    if (!FDirHandle)
        throw QvoraError(QStringLiteral("Error trying to create file handle for \"%1\". Error code: %2")
                             .arg(FDirectory, QString::number(code)));
    // Queued to this object's thread, so the deletion happens after the thread has ended.
    connect(this, &QThread::finished, this, [this] {
        // A worker that ended in time is deleted by Stop, so only an abandoned one frees itself;
        // wait ensures run has fully returned first.
        if (!FAbandoned)
            return;
        wait();
        delete this;
    });
}

void TDirWatchThread::run()
{
    std::vector<dirwatch::Change> changes;
    dirwatch::Failure failure;
    try {
        for (;;) {
            // Blocks until changes arrive, the abort signal is raised or the handle fails.
            const auto wake = FDirHandle->wait(*FAbortEvent, failure);
            if (wake == dirwatch::Watch::Wake::Failed) {
                emit ErrorRecord(failure.code, failure.text);
                break;
            }
            const bool aborted = wake == dirwatch::Watch::Wake::Aborted;
            changes.clear();
            // Changes made before the stop are passed on too: the owner delivers them.
            const bool alive = aborted ? FDirHandle->readQueued(changes, failure)
                                       : FDirHandle->read(changes, failure);
            // An empty filter passes every record, and an empty name (dropped changes) passes any
            // filter.
            for (const dirwatch::Change &change : changes)
                if (FNames.isEmpty() || change.name.isEmpty() || FNames.contains(change.name))
                    emit ChangeRecord(change.action, change.name);
            // The owner stops on an error, so there is nothing to go on with.
            if (!alive) {
                emit ErrorRecord(failure.code, failure.text);
                break;
            }
            if (aborted)
                break;
        }
    } catch (const std::exception &error) {
        // Read before the message text is built, since that work could change errno.
        const int code = errno;
        emit ErrorRecord(code, QString::fromUtf8(error.what()));
    }
    // Give the descriptors back now rather than when this object is finally deleted.
    FDirHandle.reset();
    FAbortEvent.reset();
}
