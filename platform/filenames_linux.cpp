/*
 * Lists folders and examines paths through POSIX calls, turning failures into fileops::Status
 * reasons. readFolder keeps the entries of one listing, stat-ing only those that may be folders.
 * folderId and regularFileSize each stat a path. openForReading hands a checked,
 * non-blocking-opened descriptor to a QFile.
 */
#include "platform/filenames.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filenames {

bool readFolder(const QString &folder, QList<Entry> &entries, QString &reason)
{
    entries.clear();
    DIR *dir = ::opendir(encode(folder).constData());
    if (!dir) {
        reason = fileops::Status{errno}.Reason();
        return false;
    }
    const int fd = ::dirfd(dir);
    // readdir returns null both at the end and on error, so only a zeroed errno tells the two
    // apart.
    errno = 0;
    while (const struct dirent *e = ::readdir(dir)) {
        const char *name = e->d_name;
        if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))) {
            Entry entry;
            entry.Name = decode(QByteArray(name));
            // A link or an unknown type may still reach a folder; fstatat with flags 0 follows
            // links, and a dangling link fails it and stays a non-folder.
            if (e->d_type == DT_DIR || e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                struct stat st;
                if (::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode)) {
                    entry.IsFolder = true;
                    entry.Id = {quint64(st.st_dev), quint64(st.st_ino)};
                }
            }
            entries.append(std::move(entry));
        }
        errno = 0;
    }
    // Saved before closedir, which may overwrite errno.
    const int error = errno;
    ::closedir(dir);
    if (error) {
        reason = fileops::Status{error}.Reason();
        return false;
    }
    return true;
}

bool folderId(const QString &path, fileops::FileId &id)
{
    struct stat st;
    if (::stat(encode(path).constData(), &st) != 0)
        return false;
    id = {quint64(st.st_dev), quint64(st.st_ino)};
    return true;
}

qint64 regularFileSize(const QString &path)
{
    struct stat st;
    if (::stat(encode(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return qint64(st.st_size);
}

fileops::Status openForReading(QFile &file, const QString &path)
{
    // O_NONBLOCK keeps a FIFO with no writer from hanging the open; it is cleared once the file is
    // known to be regular.
    const int fd = ::open(encode(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {errno};
    struct stat st;
    const int error = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : fileops::Status::NotRegular;
    if (error) {
        ::close(fd);
        return {error};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // With AutoCloseHandle the QFile owns the descriptor once open succeeds; on failure it is
    // closed here instead.
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {EIO};
    }
    return {};
}

} // namespace filenames
