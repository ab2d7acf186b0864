#pragma once
// Change notification for one folder, optionally with its whole sub-tree, read by a worker
// thread that blocks until changes arrive or another thread asks it to stop.
#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

namespace dirwatch {

// Kinds of change to watch. The values are the change-notification flags of the Windows API,
// so that a filter built from them passes through unchanged there.
enum Filter : quint32 {
    FilterFileName = 0x001,
    FilterDirName = 0x002,
    FilterAttributes = 0x004,
    FilterSize = 0x008,
    FilterLastWrite = 0x010,
    FilterLastAccess = 0x020,
    FilterCreation = 0x040,
    FilterSecurity = 0x100,
};

// Action code of a change record. A rename inside the watched tree gives RenamedOld with the
// old name immediately followed by RenamedNew with the new one; an entry moved out of the tree
// is Removed, one moved in is Added.
enum Action : int {
    ActionAdded = 1,
    ActionRemoved = 2,
    ActionModified = 3,
    ActionRenamedOld = 4,
    ActionRenamedNew = 5,
};

struct Change {
    int action;
    // Relative to the watched folder, "/" between folders. Empty when the system dropped
    // changes because its queue overflowed (action Modified): anything may have changed.
    QString name;

    bool operator==(const Change &) const = default;
};

// Why a watch ended: the system error code and a sentence naming the folder.
struct Failure {
    int code = 0;
    QString text;
};

// A stop request that any thread may raise and the worker waits on beside the changes.
class AbortSignal {
public:
    AbortSignal(); // raises QvoraError when the system has no handle to spare
    ~AbortSignal();
    AbortSignal(const AbortSignal &) = delete;
    AbortSignal &operator=(const AbortSignal &) = delete;

    void signal();

private:
    friend class Watch;
    int FHandle;
};

class Watch {
public:
    // Starts watching directory for the kinds in filter (Filter bits). Null, with the system
    // error code in errorCode, when the folder cannot be watched (missing, not a folder, no
    // permission, out of watches). Sub-folders this process may not read are left out with
    // everything below them. The watch ends when the folder is deleted, renamed or moved (a
    // move of a folder above it ends it once a new sub-folder is to be watched).
    static std::unique_ptr<Watch> open(const QString &directory, quint32 filter, bool subTree,
                                       int &errorCode);
    ~Watch();
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

    enum class Wake { Changes, Aborted, Failed };
    // Blocks until changes wait to be read or abort is raised; an abort wins over changes.
    Wake wait(const AbortSignal &abort, Failure &failure);

    // Appends the records of the waiting changes. False when the watch has ended (the folder
    // was deleted or unmounted, or the system failed): failure says why, and the records
    // read before that point are kept.
    bool read(std::vector<Change> &changes, Failure &failure);
    // As read, for every change queued at the time of the call, without waiting: the last
    // read of a worker asked to stop, so that no change made before is lost.
    bool readQueued(std::vector<Change> &changes, Failure &failure);

private:
    struct Impl;
    explicit Watch(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace dirwatch
