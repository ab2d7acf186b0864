/*
 * Keeps, for each file known by its device and inode, the size that counts as on the disk, and on
 * a simulated power cut cuts off or zero-fills whatever lies past it. opened records the size at
 * open, synced and syncedAll forget files, and dropUnsynced walks the working folder and then
 * syncs. Every call goes through one mutex-guarded map, so calls from several threads are
 * serialized; dropUnsynced holds the lock for its whole walk, so the map cannot change under it.
 */
#include "platform/powercut.h"

#include <QByteArray>
#include <QtGlobal>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace powercut {

namespace {

using Key = std::pair<dev_t, ino_t>;

struct State {
    std::mutex Lock;
    // Each file written since its last sync, and how many of its bytes are on the disk.
    std::map<Key, off_t> OnDisk;
};

// A function-local static, built on first use; C++ makes that first construction thread-safe.
State &state()
{
    static State theState;
    return theState;
}

enum class FileKind { Journal, Commits, Log, Facts, Other };

// Only the last path component counts: "a/QVORA.journal" gives Journal, "x install.log" gives Log
// (the space is required), "b.facts" gives Facts.
FileKind kindOf(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    const QByteArray name(slash ? slash + 1 : path);
    if (name == "QVORA.journal")
        return FileKind::Journal;
    if (name == "QVORA.commits")
        return FileKind::Commits;
    if (name.endsWith(" install.log"))
        return FileKind::Log;
    if (name.endsWith(".facts"))
        return FileKind::Facts;
    return FileKind::Other;
}

// Unset, empty or "all" selects every kind; otherwise one exact name selects one kind, for example
// "copy" only Other. The variable is read again for each file the walk visits.
bool chosen(FileKind kind)
{
    const QByteArray files = qgetenv("QVORA_POWERCUT_FILES").toLower();
    if (files.isEmpty() || files == "all")
        return true;
    switch (kind) {
    case FileKind::Journal:
        return files == "journal";
    case FileKind::Commits:
        return files == "commits";
    case FileKind::Log:
        return files == "log";
    case FileKind::Facts:
        return files == "facts";
    case FileKind::Other:
        return files == "copy";
    }
    return false;
}

// Always returns 0, so nftw goes on past every file it skips or fails to open.
int dropFrom(const char *path, const struct stat *st, int type, struct FTW *)
{
    if (type != FTW_F || !S_ISREG(st->st_mode) || !chosen(kindOf(path)))
        return 0;
    // A file missing from the map was synced or never opened for writing; one no longer than its
    // recorded size has nothing unsynced.
    const auto found = state().OnDisk.find({st->st_dev, st->st_ino});
    if (found == state().OnDisk.end() || st->st_size <= found->second)
        return 0;
    const off_t kept = found->second;
    const int fd = ::open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // Zero fill keeps the size: with 100 bytes kept and a size of 10000, writes of 4096, 4096 and
    // 1708 bytes cover bytes 100 to 10000.
    if (qgetenv("QVORA_POWERCUT_FILL").toLower() == "zero") {
        // The size reached the disk, the data did not.
        static const char zeros[4096] = {};
        for (off_t at = kept; at < st->st_size;) {
            const ssize_t n = ::pwrite(fd, zeros, size_t(qMin<off_t>(sizeof zeros, st->st_size - at)), at);
            if (n <= 0)
                break;
            at += n;
        }
    } else if (::ftruncate(fd, kept) != 0) {
        ::perror(path);
    }
    ::close(fd);
    return 0;
}

} // namespace

void opened(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return;
    std::lock_guard<std::mutex> guard(state().Lock);
    // A file already written on keeps what was on the disk before; a new file that reuses the
    // number of a removed one starts from its own size.
    const auto [entry, added] = state().OnDisk.insert({{st.st_dev, st.st_ino}, st.st_size});
    if (!added)
        entry->second = qMin(entry->second, st.st_size);
}

void synced(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return;
    std::lock_guard<std::mutex> guard(state().Lock);
    state().OnDisk.erase({st.st_dev, st.st_ino});
}

void syncedAll()
{
    std::lock_guard<std::mutex> guard(state().Lock);
    state().OnDisk.clear();
}

void dropUnsynced()
{
    std::lock_guard<std::mutex> guard(state().Lock);
    ::nftw(".", dropFrom, 64, FTW_PHYS);
    ::sync();
}

} // namespace powercut
