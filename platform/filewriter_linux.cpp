#include "platform/filewriter.h"

#include "platform/faulthook.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include "platform/paths.h"

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace fileops {

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

Status lastError()
{
    return {errno ? errno : EIO};
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// A descriptor opened with O_NONBLOCK on a regular file, made plain again; -1 (errno set)
// when it is anything else.
int keepRegular(int fd)
{
    struct stat st;
    const bool examined = ::fstat(fd, &st) == 0;
    if (!examined || !S_ISREG(st.st_mode)) {
        const int error = examined ? 0 : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Creates a new file under a free name beside target ("<name>.qvora-save-<random>"); its
// descriptor and name, or -1 with errno set.
int createBeside(const QString &target, QString &name)
{
    // The target's name in front keeps the file recognisable; cut so that the name stays
    // within the file system's limit whatever the target's length.
    const qsizetype slash = target.lastIndexOf(u'/');
    const QString prefix = target.left(slash + 1) + target.mid(slash + 1).left(64) + QStringLiteral(".qvora-save-");
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + QString::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Renames from over to (a link standing at to is replaced, never followed); on failure from
// is removed.
Status putInPlace(const QString &from, const QString &to)
{
    if (::rename(encoded(from).constData(), encoded(to).constData()) == 0)
        return {};
    const Status status = lastError();
    ::unlink(encoded(from).constData());
    return status;
}

// Puts the open file on the disk together with every change made before it on its file
// system. On ext4 and xfs an fsync commits the file system's journal, which carries the earlier
// renames and removals along. On btrfs an fsync writes this file alone through its log tree,
// and a power cut could keep a commit point while losing the moves it commits: the whole file
// system is synced there.
bool syncWithEarlierChanges(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) == 0 && fs.f_type == BTRFS_SUPER_MAGIC) {
        if (::syncfs(fd) != 0)
            return false;
        faulthook::syncedAll();
        return true;
    }
    if (::fsync(fd) != 0)
        return false;
    faulthook::synced(fd);
    return true;
}

} // namespace

FileWriter::~FileWriter()
{
    if (FTemporary)
        discard();
    else if (FFd >= 0)
        ::close(FFd);
}

Status FileWriter::open(const QString &path, Mode mode)
{
    if (const int injected = faulthook::beforeChange(faulthook::NeedsSpace))
        return {injected};
    const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
                      | (mode == Truncate ? O_CREAT | O_TRUNC : mode == Append ? O_CREAT | O_APPEND : 0);
    const int fd = ::open(encoded(path).constData(), flags, 0666);
    // O_NOFOLLOW refuses a link as "too many levels of links", a FIFO without a reader as "no
    // such device": say what they are.
    if (fd < 0)
        return errno == ELOOP || errno == ENXIO ? Status{Status::NotRegular} : lastError();
    FFd = keepRegular(fd);
    if (FFd < 0)
        return errno ? lastError() : Status{Status::NotRegular};
    faulthook::openedForWriting(FFd);
    // Where a failed write has to be taken back to, kept here rather than asked for each time.
    FEnd = mode == Append ? ::lseek(FFd, 0, SEEK_END) : 0;
    FPath = path;
    return {};
}

Status FileWriter::openBeside(const QString &target)
{
    if (const int injected = faulthook::beforeChange(faulthook::NeedsSpace))
        return {injected};
    const QByteArray name = encoded(target);
    struct stat existing;
    const bool replacing = ::lstat(name.constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    // A file without a name until it is complete: a kill while it is written leaves nothing
    // behind. File systems without unnamed files get a named one.
    int fd = ::open(encoded(folderOf(target)).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        FPath = target;
        FUnnamed = true;
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        fd = createBeside(target, FPath);
    }
    if (fd < 0)
        return lastError();
    faulthook::openedForWriting(fd);
    FFd = fd;
    FEnd = 0;
    FTemporary = true;
    if (replacing && ::fchmod(fd, existing.st_mode & 07777) != 0) {
        const Status status = lastError();
        discard();
        return status;
    }
    return {};
}

Status FileWriter::write(const char *data, qint64 size)
{
    if (const int injected = faulthook::beforeChange(faulthook::NeedsSpace))
        return {injected};
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::write(FFd, data + done, size_t(size - done));
        if (n >= 0) {
            done += n;
            continue;
        }
        if (errno == EINTR)
            continue;
        const Status status = lastError();
        // All or nothing: what part of the bytes got in is taken out again, so that a file
        // written line by line never ends in half a line.
        if (done > 0 && FEnd >= 0 && ::ftruncate(FFd, off_t(FEnd)) == 0)
            ::lseek(FFd, off_t(FEnd), SEEK_SET);
        return status;
    }
    if (FEnd >= 0)
        FEnd += size;
    return {};
}

Status FileWriter::writeAt(qint64 offset, const char *data, qint64 size)
{
    if (const int injected = faulthook::beforeChange(faulthook::NeedsSpace))
        return {injected};
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::pwrite(FFd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        done += n;
    }
    return {};
}

Status FileWriter::reserve(qint64 size)
{
    if (size <= 0 || ::fallocate(FFd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) == 0)
        return {};
    if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)
        return {};
    return lastError();
}

Status FileWriter::resize(qint64 size)
{
    if (const int injected = faulthook::beforeChange(faulthook::Other))
        return {injected};
    return ::ftruncate(FFd, off_t(size)) == 0 ? Status{} : lastError();
}

Status FileWriter::setModified(qint64 secondsSinceEpoch)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(secondsSinceEpoch), 0}};
    return ::futimens(FFd, times) == 0 ? Status{} : lastError();
}

Status FileWriter::sync()
{
    if (::fdatasync(FFd) != 0)
        return lastError();
    faulthook::synced(FFd);
    return {};
}

Status FileWriter::close()
{
    const int fd = FFd;
    FFd = -1;
    // A network file system may report a failed write only here.
    return fd < 0 || ::close(fd) == 0 ? Status{} : lastError();
}

void FileWriter::discard()
{
    const int error = errno;
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    if (FTemporary && !FUnnamed)
        ::unlink(encoded(FPath).constData());
    FTemporary = false;
    FUnnamed = false;
    errno = error;
}

Status FileWriter::replace(const QString &target, Durability durability)
{
    Status status;
    if (durability == Durability::Synced && !syncWithEarlierChanges(FFd))
        status = lastError();
    if (status && !FUnnamed)
        status = close();
    if (status) {
        if (const int injected = faulthook::beforeChange(faulthook::Other))
            status = {injected};
        else
            status = FUnnamed ? linkInPlace(target) : putInPlace(FPath, target);
    }
    if (!status) {
        discard();
        return status;
    }
    if (FUnnamed)
        ::close(FFd);
    FFd = -1;
    FTemporary = false;
    FUnnamed = false;
    FPath = target;
    return durability == Durability::Synced ? syncFolder(folderOf(target)) : Status{};
}

Status FileWriter::linkInPlace(const QString &target)
{
    // A target that is not there yet gets the file's first name at once; otherwise a name
    // beside it, renamed over it.
    if (linkTo(encoded(target)) == 0)
        return {};
    if (errno != EEXIST)
        return lastError();
    const qsizetype slash = target.lastIndexOf(u'/');
    const QString prefix = target.left(slash + 1) + target.mid(slash + 1).left(64) + QStringLiteral(".qvora-save-");
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString temporary = prefix + QString::number(QRandomGenerator::global()->generate(), 36);
        if (linkTo(encoded(temporary)) == 0) {
            // The rename is an operation of its own for the test seam: a crash between the
            // two leaves the new file under its temporary name.
            if (const int injected = faulthook::beforeChange(faulthook::Other)) {
                ::unlink(encoded(temporary).constData());
                return {injected};
            }
            return putInPlace(temporary, target);
        }
        if (errno != EEXIST)
            return lastError();
    }
    return {EEXIST};
}

int FileWriter::linkTo(const QByteArray &name) const
{
    // Naming a descriptor takes a capability; its entry in /proc does not.
    if (::linkat(FFd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0)
        return 0;
    if (errno != EPERM && errno != ENOENT)
        return -1;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(FFd);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW);
}

Status removeInterruptedSaves(const QString &folder, QString *failedPath)
{
    static const QString Marker = QStringLiteral(".qvora-save-");
    QStringList names;
    if (!readNames(folder, names))
        return {};
    Status first;
    for (const QString &name : std::as_const(names)) {
        const qsizetype at = name.lastIndexOf(Marker);
        if (at <= 0 || at + Marker.size() == name.size())
            continue;
        const QStringView random = QStringView(name).mid(at + Marker.size());
        if (!std::all_of(random.begin(), random.end(), [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'z'); }))
            continue;
        const QString path = paths::withTrailingSlash(folder) + name;
        if (!isRegularFile(path))
            continue;
        if (const Status removed = deleteFile(path); !removed && first) {
            first = removed;
            if (failedPath)
                *failedPath = path;
        }
    }
    return first;
}

Status syncFolder(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    // A file system that cannot sync a folder (EINVAL) keeps no state that would need it.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const Status status = synced ? Status{} : lastError();
    ::close(fd);
    return status;
}

Status syncFileSystem(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    const Status status = ::syncfs(fd) == 0 ? Status{} : lastError();
    ::close(fd);
    if (status)
        faulthook::syncedAll();
    return status;
}

} // namespace fileops
