#pragma once
// Watches one folder and reports each change, one by one and in order, on the thread that owns
// the watcher. A worker thread waits for the system's change records and hands them over
// through queued calls; nothing else passes between the two threads except the stop request.
#include "platform/dirwatch.h"
#include "base/error.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <functional>
#include <initializer_list>
#include <memory>

// A set of enumeration values, one bit per value in declaration order.
template <typename E, int Count>
class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> values)
    {
        for (E value : values)
            FBits |= bit(value);
    }
    static constexpr TEnumSet fromBits(quint32 bits)
    {
        TEnumSet set;
        set.FBits = bits & AllBits;
        return set;
    }
    static constexpr TEnumSet full() { return fromBits(AllBits); }

    constexpr quint32 bits() const { return FBits; }
    constexpr bool contains(E value) const { return FBits & bit(value); }
    constexpr TEnumSet with(E value) const { return fromBits(FBits | bit(value)); }
    constexpr TEnumSet without(E value) const { return fromBits(FBits & ~bit(value)); }
    constexpr bool operator==(const TEnumSet &) const = default;

private:
    static constexpr quint32 AllBits = (1u << Count) - 1;
    static constexpr quint32 bit(E value) { return 1u << int(value); }
    quint32 FBits = 0;
};

enum TWatchOption {
    woFileName,
    woDirName,
    woAttributes,
    woSize,
    woLastWrite,
    woLastAccess,
    woCreation,
    woSecurity,
};
using TWatchOptions = TEnumSet<TWatchOption, 8>;

enum TWatchAction {
    waAdded,
    waRemoved,
    waModified,
    waRenamedOld,
    waRenamedNew,
};
using TWatchActions = TEnumSet<TWatchAction, 5>;

class TDirectoryWatch;
class TDirWatchThread;

// FileName is relative to the watched folder; inside a sub-folder it starts with that
// sub-folder's relative path ("sub/name").
using TFileChangeNotifyEvent =
    std::function<void(TDirectoryWatch *Sender, TWatchAction Action, const QString &FileName)>;
using TNotifyEvent = std::function<void(TDirectoryWatch *Sender)>;
// Receives the error of a failed worker instead of it being raised to the event loop.
using TWatchErrorEvent = std::function<void(TDirectoryWatch *Sender, const QvoraError &Error)>;

class TDirectoryWatch : public QObject {
    Q_OBJECT
public:
    explicit TDirectoryWatch(QObject *parent = nullptr);
    ~TDirectoryWatch() override;

    // Raises QvoraError when Directory is empty or cannot be watched; does nothing if running.
    void Start();
    // Does nothing if stopped. Waits up to 3 s for the worker; one that is slower is left to
    // end (and free itself) on its own. The changes made before the call are delivered before
    // it returns (through OnNotify, filtered by the WatchActions of that moment); none after.
    // A restart by a property write does the same.
    void Stop();
    bool Running() const { return FWatchThread != nullptr; }

    // Each write that changes a value restarts a running watcher and fires OnChange.
    QString Directory() const { return FDirectory; }
    void setDirectory(const QString &Value);
    bool WatchSubTree() const { return FWatchSubTree; }
    void setWatchSubTree(bool Value);
    TWatchOptions WatchOptions() const { return FWatchOptions; }
    void setWatchOptions(TWatchOptions Value);
    TWatchActions WatchActions() const { return FWatchActions; }
    void setWatchActions(TWatchActions Value);
    // The entries (relative to the folder, matched exactly) whose changes alone are reported;
    // empty reports every change. The worker drops the others, so a busy folder does not flood
    // the owner's thread; a record of dropped changes (an empty name) always passes.
    QStringList WatchNames() const { return FWatchNames; }
    void setWatchNames(const QStringList &Value);

    void setOnNotify(TFileChangeNotifyEvent Value) { FOnNotify = std::move(Value); }
    void setOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    void setOnError(TWatchErrorEvent Value) { FOnError = std::move(Value); }

protected:
    virtual void SignalChange();
    // Action is the record's action code (1..5); other codes are dropped.
    virtual void SignalNotify(int Action, const QString &FileName);

private:
    void Restart();
    void WatchNotify(int Action, const QString &FileName);
    // The error of a worker that has been stopped or replaced since it posted it is dropped.
    void WatchError(quint64 Worker, int Code, const QString &Text);

    TWatchOptions FWatchOptions = TWatchOptions::full();
    TWatchActions FWatchActions = TWatchActions::full();
    bool FWatchSubTree = true;
    QStringList FWatchNames;
    TDirWatchThread *FWatchThread = nullptr;
    quint64 FWorkerSerial = 0;
    QString FDirectory;
    std::shared_ptr<dirwatch::AbortSignal> FAbortEvent;
    TNotifyEvent FOnChange;
    TFileChangeNotifyEvent FOnNotify;
    TWatchErrorEvent FOnError;
};

class TDirWatchThread : public QThread {
    Q_OBJECT
public:
    // Opens the watch at once, so that a folder that cannot be watched raises QvoraError here;
    // the thread runs once start() is called.
    TDirWatchThread(const QString &Directory, std::shared_ptr<dirwatch::AbortSignal> AbortEvent,
                    quint32 TypeFilter, bool aWatchSubTree, const QStringList &Names);

    // Called by an owner that stopped waiting for this thread: it deletes itself once ended.
    void Abandon() { FAbandoned = true; }

signals:
    void ChangeRecord(int Action, const QString &FileName);
    void ErrorRecord(int Code, const QString &Text);

protected:
    void run() override;

private:
    bool FWatchSubTree;
    QSet<QString> FNames; // empty: every name
    std::shared_ptr<dirwatch::AbortSignal> FAbortEvent;
    // The notification handle, which is also what the thread waits on for changes.
    std::unique_ptr<dirwatch::Watch> FDirHandle;
    QString FDirectory;
    quint32 FFilter;
    bool FAbandoned = false; // touched on the owner's thread only
};
