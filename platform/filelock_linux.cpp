/*
 * Takes an exclusive flock on a file opened anew for each attempt, and keeps that descriptor as
 * the held lock until unlock or destruction closes it.
 */
#include "platform/filelock.h"

#include "base/error.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

FileLock::FileLock(const QString &path) : FPath(path) {}

FileLock::~FileLock()
{
    unlock();
}

bool FileLock::tryLock(int waitMs)
{
    if (FFd >= 0)
        return true;
    // O_NONBLOCK keeps the open from hanging on a FIFO, and O_NOFOLLOW refuses a symbolic link as
    // the last component.
    const int fd = ::open(QFile::encodeName(FPath).constData(),
                          O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        throw QvoraError(QStringLiteral("Cannot open the lock file \"%1\". %2")
                             .arg(FPath, QString::fromLocal8Bit(std::strerror(errno))));
    // Only a regular file of its own: a FIFO or device planted there is never locked through.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw QvoraError(QStringLiteral("Cannot use the lock file \"%1\". It is not a regular file; remove it "
                                        "and try again.")
                             .arg(FPath));
    }
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            FFd = fd;
            return true;
        }
        // Any other flock error gives up at once without raising. A busy lock is retried every 50
        // ms until the deadline, so a waitMs of 0 makes one attempt.
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
            ::close(fd);
            return false;
        }
        QThread::msleep(50);
    }
}

void FileLock::unlock()
{
    if (FFd < 0)
        return;
    ::close(FFd); // closing the only descriptor releases the lock
    // Resetting the descriptor makes a second unlock, including the one in the destructor, do
    // nothing.
    FFd = -1;
}
