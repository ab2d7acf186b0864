#include "platform/fileops.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileops {

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QByteArray tempTemplateBeside(const QString &target)
{
    const qsizetype slash = target.lastIndexOf(u'/');
    return encoded(target.left(slash + 1)) + ".qvora-copy-XXXXXX";
}

// Copies size bytes from in to out: the in-kernel copy first, then sendfile, then plain reads
// and writes, each taking over where the previous one stopped when the file system refuses it.
// A file that shrinks meanwhile ends the copy early; one that grows is copied as it was.
bool copyData(int in, int out, off_t size)
{
    off_t left = size;
    bool kernelCopy = true;
    while (kernelCopy && left > 0) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        if (n > 0) {
            left -= n;
            continue;
        }
        if (n == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP
            && errno != EBADF && errno != EPERM)
            return false;
        kernelCopy = false;
    }
    bool useSendfile = true;
    while (useSendfile && left > 0) {
        const ssize_t n = ::sendfile(out, in, nullptr, size_t(left));
        if (n > 0) {
            left -= n;
            continue;
        }
        if (n == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        useSendfile = false;
    }
    char buffer[1 << 16];
    while (left > 0) {
        const ssize_t n = ::read(in, buffer, size_t(std::min<off_t>(left, sizeof buffer)));
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += w;
        }
        left -= n;
    }
    return true;
}

bool writeCopy(int in, int out, const struct stat &st)
{
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return copyData(in, out, st.st_size) && ::fchmod(out, st.st_mode & 07777) == 0
           && ::futimens(out, times) == 0;
}

// Writes a complete copy of the open regular file in (described by st) to a temporary name
// in the target's folder; returns that name, or an empty array on failure (nothing left).
QByteArray copyToTemp(int in, const struct stat &st, const QString &target)
{
    QByteArray temp = tempTemplateBeside(target);
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0)
        return {};
    bool ok = writeCopy(in, out, st);
    if (::close(out) != 0)
        ok = false;
    if (!ok) {
        ::unlink(temp.constData());
        return {};
    }
    return temp;
}

// Renames without ever replacing the target. Returns 0 or the errno of the failure; EXDEV
// tells the caller that the two paths are on different file systems.
int renameNoReplace(const char *from, const char *to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
        return error;
    // The file system has no no-replace rename: a hard link cannot replace either.
    if (::link(from, to) == 0) {
        if (::unlink(from) == 0)
            return 0;
        error = errno;
        ::unlink(to);
        return error;
    }
    error = errno;
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS)
        return error;
    // No hard links either: claim the name exclusively, then rename over our own claim.
    const int claim = ::open(to, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (claim < 0)
        return errno;
    ::close(claim);
    if (::rename(from, to) == 0)
        return 0;
    error = errno;
    ::unlink(to);
    return error;
}

// A complete copy of the regular file from, in a temporary file beside to; its path, or
// empty when the copy failed (nothing is left behind then).
QByteArray copyFileToTemp(const QString &from, const QString &to)
{
    const int in = ::open(encoded(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return {};
    struct stat st;
    QByteArray temp;
    if (::fstat(in, &st) == 0 && S_ISREG(st.st_mode))
        temp = copyToTemp(in, st, to);
    ::close(in);
    return temp;
}

bool moveAcrossFileSystems(const QString &from, const QString &to)
{
    const QByteArray source = encoded(from);
    const QByteArray temp = copyFileToTemp(from, to);
    if (temp.isEmpty())
        return false;
    const QByteArray target = encoded(to);
    if (renameNoReplace(temp.constData(), target.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    // The copy is complete and in place; only now may the source go. If it cannot, the copy
    // goes instead, so that a failed move leaves things as they were.
    if (::unlink(source.constData()) != 0) {
        ::unlink(target.constData());
        return false;
    }
    return true;
}

} // namespace

bool readFolder(const QString &folder, QList<FolderEntry> &entries)
{
    entries.clear();
    DIR *dir = ::opendir(encoded(folder).constData());
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    while (const struct dirent *e = ::readdir(dir)) {
        const char *name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        FolderEntry entry;
        entry.Name = QFile::decodeName(name);
        if (e->d_type != DT_REG) {
            struct stat st;
            if (::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode)) {
                entry.IsFolder = true;
                entry.Id = {quint64(st.st_dev), quint64(st.st_ino)};
            } else if (e->d_type == DT_DIR) {
                entry.IsFolder = true;
            }
        }
        entries.append(std::move(entry));
    }
    ::closedir(dir);
    return true;
}

bool folderId(const QString &path, FileId &id)
{
    struct stat st;
    if (::stat(encoded(path).constData(), &st) != 0)
        return false;
    id = {quint64(st.st_dev), quint64(st.st_ino)};
    return true;
}

bool entryExists(const QString &path)
{
    struct stat st;
    return ::lstat(encoded(path).constData(), &st) == 0;
}

bool fileExists(const QString &path)
{
    struct stat st;
    return ::stat(encoded(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool folderExists(const QString &path)
{
    struct stat st;
    return ::stat(encoded(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makePath(const QString &path)
{
    return QDir().mkpath(path);
}

bool moveFileNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = encoded(from);
    struct stat st;
    if (::lstat(source.constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    const int error = renameNoReplace(source.constData(), encoded(to).constData());
    if (error == EXDEV)
        return moveAcrossFileSystems(from, to);
    return error == 0;
}

bool copyFileReplace(const QString &from, const QString &to)
{
    // A target that does not exist yet is written in place: there is no file to tear, and a
    // failed copy removes what it wrote. That spares a rename per file.
    const QByteArray target = encoded(to);
    const int in = ::open(encoded(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out >= 0) {
        bool ok = writeCopy(in, out, st);
        if (::close(out) != 0)
            ok = false;
        ::close(in);
        if (!ok)
            ::unlink(target.constData());
        return ok;
    }
    const int openError = errno;
    QByteArray temp;
    if (openError == EEXIST)
        temp = copyToTemp(in, st, to);
    ::close(in);
    if (temp.isEmpty())
        return false;
    if (::rename(temp.constData(), target.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

bool deleteFile(const QString &path)
{
    return ::unlink(encoded(path).constData()) == 0;
}

bool removeEmptyFolder(const QString &path)
{
    return ::rmdir(encoded(path).constData()) == 0;
}

} // namespace fileops
