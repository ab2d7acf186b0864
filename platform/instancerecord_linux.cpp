#include "platform/instancerecord.h"

#include "base/error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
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

QString hashHex(const QByteArray &bytes)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16));
}

QByteArray shmName(const QString &blockName)
{
    return '/' + blockName.toUtf8();
}

QString systemError(int error)
{
    return qt_error_string(error);
}

[[noreturn]] void raiseRecordError(const QString &blockName, const QString &what, int error)
{
    throw QvoraError(QStringLiteral("Unable to %1 the instance record \"%2\": %3")
                         .arg(what, blockName, systemError(error)));
}

bool sameObject(int fd, const QByteArray &name)
{
    const int check = ::shm_open(name.constData(), O_RDONLY, 0);
    if (check < 0)
        return false;
    struct stat own {}, named {};
    const bool same = ::fstat(fd, &own) == 0 && ::fstat(check, &named) == 0
        && own.st_dev == named.st_dev && own.st_ino == named.st_ino;
    ::close(check);
    return same;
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

QString socketPath(const QString &blockName)
{
    const QString file = QStringLiteral("qvora-%1.sock").arg(hashHex(blockName.toUtf8()));
    // Leave room for the temporary name the local server binds before moving the socket
    // into place.
    const qsizetype limit = qsizetype(sizeof(sockaddr_un::sun_path)) - 16;
    const QStringList folders{qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath(),
                              QStringLiteral("/tmp")};
    for (const QString &folder : folders) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        const QString path = QDir(folder).filePath(file);
        if (path.toUtf8().size() <= limit)
            return path;
    }
    return QStringLiteral("/tmp/") + file;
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
    const int fd = ::shm_open(shmName(blockName).constData(), O_RDONLY, 0);
    if (fd < 0)
        return errno != ENOENT;
    ::close(fd);
    return true;
}

} // namespace instancerecord

InstanceRecord::InstanceRecord(const QString &blockName) : FName(blockName)
{
    const QByteArray name = shmName(blockName);
    for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
        const int fd = ::shm_open(name.constData(), O_RDWR | O_CREAT, 0600);
        if (fd < 0) {
            const int error = errno;
            raiseRecordError(FName, QStringLiteral("open"), error);
        }
        int rc;
        do
            rc = ::flock(fd, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const int error = errno;
            ::close(fd);
            raiseRecordError(FName, QStringLiteral("lock"), error);
        }
        // A last instance that was exiting may have removed the name while we waited: that
        // block is dead, open the name afresh.
        if (!sameObject(fd, name)) {
            ::close(fd);
            continue;
        }
        struct stat info {};
        // A creator that has not sized the block yet leaves it empty; size it here so that
        // nobody maps beyond its end.
        if (::fstat(fd, &info) != 0 || (info.st_size < RecordSize && ::ftruncate(fd, RecordSize) != 0)) {
            const int error = errno;
            ::close(fd);
            raiseRecordError(FName, QStringLiteral("size"), error);
        }
        void *view = ::mmap(nullptr, RecordSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (view == MAP_FAILED) {
            const int error = errno;
            ::close(fd);
            raiseRecordError(FName, QStringLiteral("map"), error);
        }
        FHandle = fd;
        FView = static_cast<uchar *>(view);
        return;
    }
    raiseRecordError(FName, QStringLiteral("open"), EAGAIN);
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
    if (::shm_unlink(shmName(FName).constData()) == 0)
        return;
    const int error = errno;
    if (error != ENOENT)
        raiseRecordError(FName, QStringLiteral("remove"), error);
}
