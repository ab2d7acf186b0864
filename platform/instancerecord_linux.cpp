#include "platform/instancerecord.h"

#include "base/error.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int RecordSize = 8;
// Opening races with an exiting last instance removing the name; a few rounds settle it.
constexpr int OpenAttempts = 8;
constexpr int LockPollMs = 20;
// The socket's file name ("q" + 16 hex digits + ".sock") and what the local server needs
// beside it while it binds (a temporary folder of 6 characters holding "s").
constexpr qsizetype SocketNameSize = 22;
constexpr qsizetype BindRoom = 9;

QString hashHex(const QByteArray &bytes)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16));
}

QString systemError(int error)
{
    return qt_error_string(error);
}

[[noreturn]] void raiseRecordError(const QString &path, const QString &what, int error)
{
    throw QvoraError(QStringLiteral("Unable to %1 the instance record \"%2\": %3")
                         .arg(what, path, systemError(error)));
}

// A socket path of that folder fits sockaddr_un (Qt's local server keeps one byte more free
// than the final NUL: a 107-byte path is refused).
bool fitsSocket(const QString &folder)
{
    const qsizetype size = folder.toUtf8().size() + 1 + qMax(SocketNameSize, BindRoom);
    return size < qsizetype(sizeof(sockaddr_un::sun_path)) - 1;
}

// A folder (not a link) of this user's that nobody else may enter or write.
bool isPrivateFolder(const struct stat &info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

bool usableRuntimeVariable(const QString &folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !fitsSocket(folder))
        return false;
    struct stat info {};
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && isPrivateFolder(info);
}

// "qvora-<uid>" in base, created private when missing, refused when someone else made it.
QString ownTemporaryFolder(const QString &base)
{
    const QString folder = QDir(base).filePath(QStringLiteral("qvora-%1").arg(::getuid()));
    const QByteArray encoded = QFile::encodeName(folder);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        throw QvoraError(QStringLiteral("Unable to create the private folder \"%1\" for the instance "
                                        "record: %2")
                             .arg(folder, systemError(error)));
    }
    struct stat info {};
    if (::lstat(encoded.constData(), &info) != 0) {
        const int error = errno;
        throw QvoraError(QStringLiteral("Unable to examine the private folder \"%1\" for the instance "
                                        "record: %2")
                             .arg(folder, systemError(error)));
    }
    if (!isPrivateFolder(info))
        throw QvoraError(QStringLiteral("The folder \"%1\" must be a folder of your own that only you can "
                                        "open (mode 0700), not a link; another user may have "
                                        "created it. Remove it, or set XDG_RUNTIME_DIR to such a folder.")
                             .arg(folder));
    return folder;
}

// Same file at the path as the descriptor: false when the name was removed or replaced.
bool sameFile(int fd, const QByteArray &path)
{
    struct stat own {}, named {};
    return ::fstat(fd, &own) == 0 && ::lstat(path.constData(), &named) == 0
        && own.st_dev == named.st_dev && own.st_ino == named.st_ino;
}

// The exclusive lock within InstanceRecord::LockTimeoutMs; errno tells why not.
bool lockWithin(int fd)
{
    QDeadlineTimer deadline(InstanceRecord::LockTimeoutMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return false;
        if (deadline.hasExpired()) {
            errno = ETIMEDOUT;
            return false;
        }
        QThread::msleep(LockPollMs);
    }
}

} // namespace

namespace instancerecord {

QString blockName(const QString &exePath, const QString &gameFolder)
{
    const QString exe = QDir::cleanPath(exePath);
    const QString game = QDir::cleanPath(gameFolder);
    const QString suffix = QStringLiteral(".%1.%2").arg(::getuid()).arg(
        hashHex(exe.toUtf8() + '\0' + game.toUtf8()));
    QString readable = QString(exe + game).remove(QLatin1Char('/'));
    // The limit counts bytes; cut whole characters (never half a surrogate pair).
    const qsizetype room = NAME_MAX - suffix.toUtf8().size();
    while (readable.toUtf8().size() > room) {
        readable.chop(1);
        if (!readable.isEmpty() && readable.back().isHighSurrogate())
            readable.chop(1);
    }
    return readable + suffix;
}

QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (usableRuntimeVariable(runtime))
        return QDir::cleanPath(runtime);
    const QString temp = QDir::tempPath();
    return ownTemporaryFolder(fitsSocket(QDir(temp).filePath(QStringLiteral("qvora-%1").arg(::getuid())))
                                  ? temp
                                  : QStringLiteral("/tmp"));
}

QString recordPath(const QString &blockName)
{
    return runtimeFolder() + QStringLiteral("/q%1.rec").arg(hashHex(blockName.toUtf8()));
}

QString socketPath(const QString &blockName)
{
    return runtimeFolder() + QStringLiteral("/q%1.sock").arg(hashHex(blockName.toUtf8()));
}

bool processAlive(qint64 pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

qint64 currentProcessId()
{
    return ::getpid();
}

bool exists(const QString &blockName)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(recordPath(blockName)).constData(), &info) == 0 || errno != ENOENT;
}

} // namespace instancerecord

InstanceRecord::InstanceRecord(const QString &blockName) : FPath(instancerecord::recordPath(blockName))
{
    const QByteArray path = QFile::encodeName(FPath);
    for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int error = errno;
            raiseRecordError(FPath, QStringLiteral("open"), error);
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            const int error = errno;
            ::close(fd);
            raiseRecordError(FPath, QStringLiteral("examine"), error);
        }
        // The folder is private; a file that is not ours all the same is never trusted.
        if (!S_ISREG(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
            ::close(fd);
            throw QvoraError(QStringLiteral("The instance record \"%1\" is not a file of your own that "
                                            "only you can read and write (mode 0600); remove it.")
                                 .arg(FPath));
        }
        if (!lockWithin(fd)) {
            const int error = errno;
            ::close(fd);
            if (error == ETIMEDOUT)
                throw QvoraError(QStringLiteral("The instance record \"%1\" stayed locked by another start "
                                                "of QVORA for %2 seconds; that process seems to hang.")
                                     .arg(FPath)
                                     .arg(LockTimeoutMs / 1000));
            raiseRecordError(FPath, QStringLiteral("lock"), error);
        }
        // A last instance that was exiting may have removed the name while we waited: that
        // record is dead, open the name afresh.
        if (!sameFile(fd, path)) {
            ::close(fd);
            continue;
        }
        // A creator that has not sized the record yet leaves it empty; size it here so that
        // nobody maps beyond its end.
        if (::fstat(fd, &info) != 0 || (info.st_size < RecordSize && ::ftruncate(fd, RecordSize) != 0)) {
            const int error = errno;
            ::close(fd);
            raiseRecordError(FPath, QStringLiteral("size"), error);
        }
        void *view = ::mmap(nullptr, RecordSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (view == MAP_FAILED) {
            const int error = errno;
            ::close(fd);
            raiseRecordError(FPath, QStringLiteral("map"), error);
        }
        FHandle = fd;
        FView = static_cast<uchar *>(view);
        return;
    }
    raiseRecordError(FPath, QStringLiteral("open"), EAGAIN);
}

InstanceRecord::~InstanceRecord()
{
    ::munmap(FView, RecordSize);
    // Closing the descriptor releases the lock.
    ::close(FHandle);
}

quint32 InstanceRecord::id() const
{
    return qFromLittleEndian<quint32>(FView);
}

qint32 InstanceRecord::count() const
{
    return qFromLittleEndian<qint32>(FView + 4);
}

void InstanceRecord::setId(quint32 id)
{
    qToLittleEndian<quint32>(id, FView);
}

void InstanceRecord::setCount(qint32 count)
{
    qToLittleEndian<qint32>(count, FView + 4);
}

void InstanceRecord::unlink()
{
    if (::unlink(QFile::encodeName(FPath).constData()) == 0)
        return;
    const int error = errno;
    if (error != ENOENT)
        raiseRecordError(FPath, QStringLiteral("remove"), error);
}
