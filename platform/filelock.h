#pragma once
// An advisory lock on a file (flock on Linux), held by one process at a time whatever
// executable it runs. The lock file is created when missing and never deleted: deleting it
// would let two processes hold locks on two different files of the same name.
#include <QString>

class FileLock {
public:
    explicit FileLock(const QString &path);
    ~FileLock(); // releases the lock
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    // Tries for up to waitMs milliseconds. False when another process holds it then; raises
    // QvoraError naming the file when it cannot be opened at all.
    bool tryLock(int waitMs);
    void unlock();
    bool isLocked() const { return FFd >= 0; }

private:
    QString FPath;
    int FFd = -1;
};
