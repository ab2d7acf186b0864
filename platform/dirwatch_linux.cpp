#include "platform/dirwatch.h"

#include "base/error.h"

#include <QFile>
#include <QSet>
#include <cerrno>
#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace dirwatch {

namespace {

constexpr uint32_t NameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// How long to wait for the second half of a rename when a read ended between the two halves.
constexpr int RenameTailMs = 10;

uint32_t maskFor(quint32 filter, bool subTree)
{
    // Deletion of the folder itself is always wanted: it ends the watch.
    uint32_t mask = IN_DELETE_SELF | IN_EXCL_UNLINK;
    // Following sub-folders needs their creation, removal and renames whatever is reported.
    if ((filter & (FilterFileName | FilterDirName)) || subTree)
        mask |= NameEvents;
    if (filter & FilterCreation)
        mask |= IN_CREATE;
    if (filter & (FilterAttributes | FilterSecurity))
        mask |= IN_ATTRIB;
    if (filter & (FilterSize | FilterLastWrite))
        mask |= IN_MODIFY;
    if (filter & FilterLastAccess)
        mask |= IN_ACCESS;
    return mask;
}

bool isGone(int code)
{
    return code == ENOENT || code == ENOTDIR;
}

// A folder this process may not read: it is left out of the watch with everything below it.
bool isUnreadable(int code)
{
    return code == EACCES || code == EPERM;
}

} // namespace

AbortSignal::AbortSignal()
    : FHandle(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (FHandle < 0)
        throw QvoraError(QStringLiteral("Unable to create the stop signal of the folder watcher: %1")
                             .arg(qt_error_string(errno)));
}

AbortSignal::~AbortSignal()
{
    ::close(FHandle);
}

void AbortSignal::signal()
{
    const quint64 one = 1;
    // The only other failure is a counter already at its maximum, which is raised anyway.
    while (::write(FHandle, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

struct Watch::Impl {
    int fd = -1;
    int rootWd = -1;
    QString directory; // ends with "/"
    // The watched folder's identity: sub-folders are found through its path, which after a
    // rename of a folder above it may lead to another folder.
    dev_t rootDevice = 0;
    ino_t rootInode = 0;
    quint32 filter = 0;
    bool subTree = false;
    uint32_t mask = 0;
    // Watched folder of each watch, relative to the root: "" for the root, else ending in "/".
    std::unordered_map<int, QString> folders;
    alignas(inotify_event) char buffer[16384];

    // First half of a rename, waiting for its second half by cookie.
    struct PendingMove {
        qsizetype index; // of its record, -1 when none was recorded
        QString name;
        bool isDir;
    };
    std::unordered_map<uint32_t, PendingMove> pending;

    // Entries found by the scan of a new folder. One created after the folder's watch was in
    // place also has its own creation event queued, which must not report or scan it a second
    // time; such an event was queued before the scan ended, so the names are kept only until
    // the bytes queued at that point have been read.
    QSet<QString> scanned;
    // Folders the scans read: reading a folder is an access, which its parent's watch reports.
    // Those accesses are the watcher's own, not changes; they too are queued by the end of the
    // scan.
    QSet<QString> ownReads;
    qsizetype scannedBytesLeft = 0;
    // Bytes of the buffer after the event being translated.
    qsizetype bytesAfterEvent = 0;

    ~Impl()
    {
        if (fd >= 0)
            ::close(fd);
    }

    // The folder as the user named it, for messages.
    QString shownName() const { return directory.size() > 1 ? directory.chopped(1) : directory; }

    bool reportsNames(bool isDir) const
    {
        return filter & (isDir ? FilterDirName : FilterFileName);
    }

    // Watches the folder relative (ending in "/") and everything below it. When added is
    // given, the entries found inside are recorded as added: they may have appeared before
    // the watch was in place. Returns 0 or the system error code.
    int watchTree(const QString &relative, std::vector<Change> *added)
    {
        const QByteArray path = QFile::encodeName(directory + relative);
        const int wd = inotify_add_watch(fd, path.constData(), mask | IN_ONLYDIR | IN_DONT_FOLLOW);
        // A folder that went away again has its removal reported by its parent.
        if (wd < 0)
            return isGone(errno) || isUnreadable(errno) ? 0 : errno;
        folders[wd] = relative;
        return watchChildren(relative, added);
    }

    int watchChildren(const QString &relative, std::vector<Change> *added)
    {
        const QByteArray path = QFile::encodeName(directory + relative);
        DIR *dir = opendir(path.constData());
        if (!dir)
            return isGone(errno) || isUnreadable(errno) ? 0 : errno;
        if (!relative.isEmpty())
            ownReads.insert(relative.chopped(1));
        int result = 0;
        while (const dirent *entry = readdir(dir)) {
            const QByteArray raw(entry->d_name);
            if (raw == "." || raw == "..")
                continue;
            bool isDir = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat info;
                isDir = lstat((path + raw).constData(), &info) == 0 && S_ISDIR(info.st_mode);
            }
            const QString name = relative + QFile::decodeName(raw);
            if (added) {
                scanned.insert(name);
                if (reportsNames(isDir) || (filter & FilterCreation))
                    added->push_back({ActionAdded, name});
            }
            if (isDir && (result = watchTree(name + QLatin1Char('/'), added)) != 0)
                break;
        }
        closedir(dir);
        return result;
    }

    // A folder renamed inside the tree: its watches and those below it follow the new name.
    bool renameTree(const QString &from, const QString &to, Failure &failure)
    {
        bool watched = false;
        for (auto &[wd, folder] : folders) {
            if (folder.startsWith(from)) {
                folder.replace(0, from.size(), to);
                watched = watched || folder == to;
            }
        }
        // Renamed before its watch could be added: watch it under its new name.
        return watched || watchOrFail(to, nullptr, failure);
    }

    void forgetTree(const QString &relative)
    {
        for (auto it = folders.begin(); it != folders.end();) {
            if (it->second.startsWith(relative)) {
                inotify_rm_watch(fd, it->first);
                it = folders.erase(it);
            } else {
                ++it;
            }
        }
    }

    // The second half of a rename follows the first at once, so a change inside a folder
    // whose move is still unpaired means the folder has left the tree: stop following it.
    bool insideUnpairedMove(const QString &folder)
    {
        for (const auto &[cookie, move] : pending) {
            const QString moved = move.name + QLatin1Char('/');
            if (move.isDir && folder.startsWith(moved)) {
                forgetTree(moved);
                return true;
            }
        }
        return false;
    }

    bool watchOrFail(const QString &relative, std::vector<Change> *added, Failure &failure)
    {
        if (!rootStillAtItsPath(failure))
            return false;
        const int code = watchTree(relative, added);
        markScanEnd();
        if (code == 0)
            return true;
        failure = {code, QStringLiteral("Unable to watch the folder %1: %2")
                             .arg((directory + relative).chopped(1), qt_error_string(code))};
        return false;
    }

    // Translates the events in buffer[0, size). False when the watch has ended.
    bool translate(qsizetype size, std::vector<Change> &changes, Failure &failure)
    {
        for (qsizetype offset = 0; offset < size;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            const qsizetype eventSize = qsizetype(sizeof(inotify_event)) + event->len;
            offset += eventSize;
            bytesAfterEvent = size - offset;
            countScannedBytes(eventSize);
            if (!translateEvent(*event, changes, failure))
                return false;
        }
        return true;
    }

    bool rootStillAtItsPath(Failure &failure) const
    {
        struct stat info;
        if (::stat(QFile::encodeName(directory).constData(), &info) == 0 && info.st_dev == rootDevice
            && info.st_ino == rootInode)
            return true;
        failure = movedAway();
        return false;
    }

    Failure movedAway() const
    {
        return {ENOENT, QStringLiteral("The watched folder %1 was moved or renamed").arg(shownName())};
    }

    // Every event the scans caused has been queued once they end.
    void markScanEnd()
    {
        if (!scanned.isEmpty() || !ownReads.isEmpty())
            scannedBytesLeft = bytesAfterEvent + queuedBytes();
    }

    // The names of a scan are kept until the bytes queued when it ended have been read.
    void countScannedBytes(qsizetype eventSize)
    {
        if (scanned.isEmpty() && ownReads.isEmpty())
            return;
        if (scannedBytesLeft <= 0) {
            scanned.clear();
            ownReads.clear();
        } else {
            scannedBytesLeft -= eventSize;
        }
    }

    // One event. False when the watch has ended.
    bool translateEvent(const inotify_event &event, std::vector<Change> &changes, Failure &failure)
    {
        if (event.mask & IN_Q_OVERFLOW) {
            changes.push_back({ActionModified, QString()});
            return true;
        }
        const auto folder = folders.find(event.wd);
        if (folder == folders.end())
            return true; // a watch already given up
        if (event.wd == rootWd && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT))) {
            if (event.mask & IN_MOVE_SELF)
                failure = movedAway();
            else if (event.mask & IN_UNMOUNT)
                failure = {ENODEV, QStringLiteral("The file system of the watched folder %1 "
                                                  "was unmounted").arg(shownName())};
            else
                failure = {ENOENT, QStringLiteral("The watched folder %1 no longer exists")
                                       .arg(shownName())};
            return false;
        }
        if (event.mask & IN_IGNORED) {
            folders.erase(folder);
            return true;
        }
        if (insideUnpairedMove(folder->second))
            return true;
        // Changes of a folder itself are reported by its parent, with its name.
        if (event.len == 0 || event.name[0] == '\0')
            return true;
        const QString name = folder->second + QFile::decodeName(event.name);
        const bool isDir = event.mask & IN_ISDIR;
        if ((event.mask & IN_ACCESS) && ownReads.contains(name))
            return true;
        if (scanned.remove(name) && (event.mask & IN_CREATE))
            return true;
        if (event.mask & IN_CREATE)
            return created(name, isDir, changes, failure);
        if (event.mask & IN_DELETE) {
            if (reportsNames(isDir))
                changes.push_back({ActionRemoved, name});
        } else if (event.mask & IN_MOVED_FROM) {
            movedFrom(name, isDir, event.cookie, changes);
        } else if (event.mask & IN_MOVED_TO) {
            return movedTo(name, isDir, event.cookie, changes, failure);
        } else if (event.mask & (IN_ATTRIB | IN_MODIFY | IN_ACCESS)) {
            changes.push_back({ActionModified, name});
        }
        return true;
    }

    bool created(const QString &name, bool isDir, std::vector<Change> &changes, Failure &failure)
    {
        if (reportsNames(isDir) || (filter & FilterCreation))
            changes.push_back({ActionAdded, name});
        return !(isDir && subTree) || watchOrFail(name + QLatin1Char('/'), &changes, failure);
    }

    // Removed unless the second half of a rename follows.
    void movedFrom(const QString &name, bool isDir, uint32_t cookie, std::vector<Change> &changes)
    {
        qsizetype index = -1;
        if (reportsNames(isDir)) {
            index = qsizetype(changes.size());
            changes.push_back({ActionRemoved, name});
        }
        pending[cookie] = {index, name, isDir};
    }

    bool movedTo(const QString &name, bool isDir, uint32_t cookie, std::vector<Change> &changes,
                 Failure &failure)
    {
        const auto from = pending.find(cookie);
        if (from == pending.end()) {
            if (reportsNames(isDir))
                changes.push_back({ActionAdded, name});
            return !(isDir && subTree) || watchOrFail(name + QLatin1Char('/'), nullptr, failure);
        }
        const PendingMove move = from->second;
        pending.erase(from);
        if (move.index >= 0) {
            changes[move.index].action = ActionRenamedOld;
            changes.push_back({ActionRenamedNew, name});
        }
        return !(isDir && subTree)
            || renameTree(move.name + QLatin1Char('/'), name + QLatin1Char('/'), failure);
    }

    qsizetype queuedBytes() const
    {
        int queued = 0;
        return ioctl(fd, FIONREAD, &queued) == 0 ? queued : 0;
    }

    // Reads and translates what is waiting, with the second half of a rename that the read
    // cut off. Returns the bytes read (0 when nothing waited), -1 when the watch has ended.
    qsizetype readOnce(std::vector<Change> &changes, Failure &failure)
    {
        pending.clear();
        qsizetype size = readEvents(failure);
        if (size < 0 || !translate(size, changes, failure))
            return -1;
        // A read may end between the two halves of a rename; the second follows at once.
        if (!pending.empty()) {
            pollfd handle = {fd, POLLIN, 0};
            if (poll(&handle, 1, RenameTailMs) > 0) {
                const qsizetype tail = readEvents(failure);
                if (tail < 0 || !translate(tail, changes, failure))
                    return -1;
                size += tail;
            }
        }
        // What is still unpaired left the watched tree.
        for (const auto &[cookie, move] : pending) {
            if (move.isDir && subTree)
                forgetTree(move.name + QLatin1Char('/'));
        }
        pending.clear();
        return size;
    }

    // Reads what is waiting: 0 bytes when nothing is, -1 on failure.
    qsizetype readEvents(Failure &failure)
    {
        for (;;) {
            const ssize_t size = ::read(fd, buffer, sizeof buffer);
            if (size >= 0)
                return size;
            if (errno == EAGAIN)
                return 0;
            if (errno != EINTR) {
                const int code = errno;
                failure = {code, QStringLiteral("Unable to read the changes in the watched folder "
                                                "%1: %2").arg(shownName(), qt_error_string(code))};
                return -1;
            }
        }
    }
};

Watch::Watch(std::unique_ptr<Impl> impl)
    : d(std::move(impl))
{
}

Watch::~Watch() = default;

std::unique_ptr<Watch> Watch::open(const QString &directory, quint32 filter, bool subTree,
                                   int &errorCode)
{
    auto impl = std::make_unique<Impl>();
    impl->directory = directory.endsWith(QLatin1Char('/')) ? directory : directory + QLatin1Char('/');
    impl->filter = filter;
    impl->subTree = subTree;
    impl->mask = maskFor(filter, subTree);
    impl->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (impl->fd < 0) {
        errorCode = errno;
        return nullptr;
    }
    // The folder itself may be a link to a folder; links below it are not followed. A move of
    // the folder ends the watch as its deletion does: its path leads elsewhere from then on.
    const QByteArray path = QFile::encodeName(directory);
    impl->rootWd = inotify_add_watch(impl->fd, path.constData(), impl->mask | IN_MOVE_SELF | IN_ONLYDIR);
    struct stat info;
    if (impl->rootWd < 0 || ::stat(path.constData(), &info) != 0) {
        errorCode = errno;
        return nullptr;
    }
    impl->rootDevice = info.st_dev;
    impl->rootInode = info.st_ino;
    impl->folders[impl->rootWd] = QString();
    if (subTree) {
        const int code = impl->watchChildren(QString(), nullptr);
        if (code != 0) {
            errorCode = code;
            return nullptr;
        }
        impl->markScanEnd();
    }
    errorCode = 0;
    return std::unique_ptr<Watch>(new Watch(std::move(impl)));
}

Watch::Wake Watch::wait(const AbortSignal &abort, Failure &failure)
{
    pollfd handles[2] = {{abort.FHandle, POLLIN, 0}, {d->fd, POLLIN, 0}};
    for (;;) {
        if (poll(handles, 2, -1) >= 0)
            break;
        if (errno != EINTR) {
            const int code = errno;
            failure = {code, QStringLiteral("Unable to wait for changes in the watched folder %1: %2")
                                 .arg(d->shownName(), qt_error_string(code))};
            return Wake::Failed;
        }
    }
    if (handles[0].revents != 0)
        return Wake::Aborted;
    if (handles[1].revents & POLLIN)
        return Wake::Changes;
    failure = {EIO, QStringLiteral("The change notification of the watched folder %1 failed")
                        .arg(d->shownName())};
    return Wake::Failed;
}

bool Watch::read(std::vector<Change> &changes, Failure &failure)
{
    return d->readOnce(changes, failure) >= 0;
}

bool Watch::readQueued(std::vector<Change> &changes, Failure &failure)
{
    // Only what is queued now: a folder that keeps changing must not keep the caller reading.
    for (qsizetype left = d->queuedBytes(); left > 0;) {
        const qsizetype size = d->readOnce(changes, failure);
        if (size < 0)
            return false;
        if (size == 0)
            break;
        left -= size;
    }
    return true;
}

} // namespace dirwatch
