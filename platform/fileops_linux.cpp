#include "platform/fileops.h"

#include "platform/faulthook.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <memory>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
// With a progress callback the copy goes in steps of a few megabytes, each one reported.
bool copyData(int in, int out, off_t size, const CopyProgress &progress)
{
    constexpr off_t step = off_t(8) << 20;
    const auto chunk = [&](off_t left) { return size_t(progress ? std::min(left, step) : left); };
    const auto reported = [&](ssize_t n) {
        if (!progress || progress(n))
            return true;
        errno = ECANCELED;
        return false;
    };
    off_t left = size;
    bool kernelCopy = true;
    while (kernelCopy && left > 0) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, chunk(left), 0);
        if (n > 0) {
            left -= n;
            if (!reported(n))
                return false;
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
        const ssize_t n = ::sendfile(out, in, nullptr, chunk(left));
        if (n > 0) {
            left -= n;
            if (!reported(n))
                return false;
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
        if (!reported(n))
            return false;
    }
    return true;
}

// The process's file mode creation mask, or -1 when the system does not say. Read once: the
// program never changes it.
int creationMask()
{
    static const int mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const int value = line.mid(6).trimmed().toInt(&ok, 8);
            return ok ? value : -1;
        }
        return -1;
    }();
    return mask;
}

// A file created with the source's permission bits needs no change of mode when the creation
// mask took none of them away.
mode_t creationMode(const struct stat &st)
{
    return st.st_mode & 0777;
}

bool keepsMode(const struct stat &st)
{
    const int mask = creationMask();
    return mask >= 0 && (creationMode(st) & ~mode_t(mask)) == (st.st_mode & 07777);
}

// newlyCreated: out was created by this copy with creationMode(st).
bool writeCopy(int in, int out, const struct stat &st, const CopyProgress &progress = {},
               bool newlyCreated = false)
{
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return copyData(in, out, st.st_size, progress)
           && ((newlyCreated && keepsMode(st)) || ::fchmod(out, st.st_mode & 07777) == 0)
           && ::futimens(out, times) == 0;
}

// Writes a complete copy of the open regular file in (described by st) to a temporary name
// in the target's folder; returns that name, or an empty array on failure (nothing left,
// errno set).
QByteArray copyToTemp(int in, const struct stat &st, const QString &target)
{
    QByteArray temp = tempTemplateBeside(target);
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0)
        return {};
    faulthook::openedForWriting(out);
    bool ok = writeCopy(in, out, st);
    if (::close(out) != 0)
        ok = false;
    if (!ok) {
        const int error = errno;
        ::unlink(temp.constData());
        errno = error;
        return {};
    }
    return temp;
}

Status fromErrno()
{
    return {errno ? errno : EIO};
}

// Opens a regular file for reading without blocking on a FIFO and without following a link
// (one swapped in for a checked file would hand over whatever it points to); -1 and the
// reason otherwise.
int openRegularForRead(const QByteArray &path, struct stat &st, Status &status, int folder = AT_FDCWD)
{
    const int fd = ::openat(folder, path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        status = errno == ELOOP ? Status{Status::Link} : fromErrno();
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        status = {S_ISREG(st.st_mode) ? errno : Status::NotRegular};
        ::close(fd);
        return -1;
    }
    return fd;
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
QByteArray copyFileToTemp(const QString &from, const QString &to, Status &status)
{
    struct stat st;
    const int in = openRegularForRead(encoded(from), st, status);
    if (in < 0)
        return {};
    const QByteArray temp = copyToTemp(in, st, to);
    if (temp.isEmpty())
        status = fromErrno();
    ::close(in);
    return temp;
}

// The text a link holds (its target as written, relative or not).
Status readLinkText(const QByteArray &link, QByteArray &text)
{
    text.resize(4096);
    const ssize_t n = ::readlink(link.constData(), text.data(), size_t(text.size()));
    if (n < 0)
        return fromErrno();
    if (n >= text.size())
        return {ENAMETOOLONG};
    text.truncate(n);
    return {};
}

// A link moved to another file system: the same link text at a temporary name beside the
// target, renamed into place; never the file it points to.
QByteArray linkToTemp(const QByteArray &source, const QString &to, Status &status)
{
    QByteArray text;
    if (status = readLinkText(source, text); !status)
        return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray temp = tempTemplateBeside(to);
        temp.replace("XXXXXX", QByteArray::number(quint32(::getpid()) ^ quint32(attempt * 7919), 36));
        if (::symlink(text.constData(), temp.constData()) == 0)
            return temp;
        if (errno != EEXIST)
            break;
    }
    status = fromErrno();
    return {};
}

// The copy's owner made the source's again, where the system lets us. A set-user or set-group
// bit means something only with its owner: without the owner such a file is refused.
Status keepOwner(const QByteArray &copy, const struct stat &st)
{
    struct stat now;
    if (::lstat(copy.constData(), &now) != 0)
        return fromErrno();
    if (now.st_uid == st.st_uid && now.st_gid == st.st_gid)
        return {};
    if (::lchown(copy.constData(), st.st_uid, st.st_gid) == 0) {
        // chown clears the set-id bits: put the mode back as it was.
        if (!S_ISLNK(st.st_mode) && ::chmod(copy.constData(), st.st_mode & 07777) != 0)
            return fromErrno();
        return {};
    }
    return (st.st_mode & (S_ISUID | S_ISGID)) ? Status{Status::OwnerNotKept} : Status{};
}

Status moveAcrossFileSystems(const QString &from, const QString &to)
{
    const QByteArray source = encoded(from);
    struct stat st;
    if (::lstat(source.constData(), &st) != 0)
        return fromErrno();
    // Its other names would keep the old content while this one moved: refused, not split.
    if (!S_ISLNK(st.st_mode) && st.st_nlink > 1)
        return {Status::HardLinked};
    Status status;
    const QByteArray temp = S_ISLNK(st.st_mode) ? linkToTemp(source, to, status) : copyFileToTemp(from, to, status);
    if (temp.isEmpty())
        return status;
    if (const Status owner = keepOwner(temp, st); !owner) {
        ::unlink(temp.constData());
        return owner;
    }
    const QByteArray target = encoded(to);
    if (const int error = renameNoReplace(temp.constData(), target.constData())) {
        ::unlink(temp.constData());
        return {error};
    }
    // The copy is complete and in place; only now may the source go. If it cannot, the copy
    // goes instead, so that a failed move leaves things as they were.
    if (::unlink(source.constData()) != 0) {
        const Status status = fromErrno();
        ::unlink(target.constData());
        return status;
    }
    return {};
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
            entry.IsLink = e->d_type == DT_LNK
                           || (e->d_type == DT_UNKNOWN && ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0
                               && S_ISLNK(st.st_mode));
            if (::fstatat(fd, name, &st, 0) == 0) {
                entry.IsFolder = S_ISDIR(st.st_mode);
                entry.IsOther = !entry.IsFolder && !S_ISREG(st.st_mode);
                if (entry.IsFolder)
                    entry.Id = {quint64(st.st_dev), quint64(st.st_ino)};
            } else {
                entry.IsFolder = e->d_type == DT_DIR;
                entry.IsOther = !entry.IsFolder;
            }
        }
        entries.append(std::move(entry));
    }
    ::closedir(dir);
    return true;
}

bool readNames(const QString &folder, QStringList &names)
{
    names.clear();
    DIR *dir = ::opendir(encoded(folder).constData());
    if (!dir)
        return false;
    while (const struct dirent *e = ::readdir(dir)) {
        const char *name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        names.append(QFile::decodeName(name));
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

// Whether the path exists and its mode passes test; links followed or taken as themselves.
bool modeIs(const QString &path, bool followLinks, bool (*test)(mode_t))
{
    struct stat st;
    const QByteArray name = encoded(path);
    return (followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) == 0 && test(st.st_mode);
}

bool entryExists(const QString &path)
{
    return modeIs(path, false, [](mode_t) { return true; });
}

bool fileExists(const QString &path)
{
    return modeIs(path, true, [](mode_t mode) { return !S_ISDIR(mode); });
}

bool folderExists(const QString &path)
{
    return modeIs(path, true, [](mode_t mode) { return S_ISDIR(mode); });
}

bool nonFolderExists(const QString &path)
{
    return modeIs(path, false, [](mode_t mode) { return !S_ISDIR(mode); });
}

bool isLink(const QString &path)
{
    return modeIs(path, false, [](mode_t mode) { return S_ISLNK(mode); });
}

bool isRegularFile(const QString &path)
{
    return modeIs(path, false, [](mode_t mode) { return S_ISREG(mode); });
}

QString Status::Reason() const
{
    if (Error == NotRegular)
        return QStringLiteral("It is not a regular file (it is a link, FIFO, socket or device)");
    if (Error == Link)
        return QStringLiteral("It is a symbolic link, which is never followed here");
    if (Error == HardLinked)
        return QStringLiteral("It has other hard links, which a move to another file system would split");
    if (Error == OwnerNotKept)
        return QStringLiteral("Its set-user or set-group bit needs its owner, which a move to another file "
                              "system cannot keep without administrator rights");
    return Error ? QString::fromLocal8Bit(std::strerror(Error)) : QString();
}

Status makePath(const QString &path)
{
    if (const int injected = faulthook::beforeChange(faulthook::NeedsSpace))
        return {injected};
    // Most often only the last level is missing: one call then. Otherwise created one level
    // at a time so that the reason of a failure is known.
    const QByteArray full = encoded(path);
    if (::mkdir(full.constData(), 0777) == 0)
        return {};
    // A level that could not be made (a read-only folder, say) is why the path is missing.
    int refused = 0;
    if (errno == ENOENT) {
        for (qsizetype i = 1; i <= full.size(); ++i) {
            if (i < full.size() && full.at(i) != '/')
                continue;
            const QByteArray part = full.left(i);
            if (::mkdir(part.constData(), 0777) == 0)
                continue;
            if (errno != EEXIST) {
                refused = refused ? refused : errno;
                continue;
            }
            struct stat st;
            if (::stat(part.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                return {ENOTDIR};
        }
    } else if (errno != EEXIST) {
        return fromErrno();
    }
    struct stat st;
    if (::stat(full.constData(), &st) != 0)
        return refused ? Status{refused} : fromErrno();
    return S_ISDIR(st.st_mode) ? Status{} : Status{ENOTDIR};
}

Status moveFileNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = encoded(from);
    struct stat st;
    if (::lstat(source.constData(), &st) != 0)
        return fromErrno();
    if (S_ISDIR(st.st_mode))
        return {EISDIR};
    if (const int injected = faulthook::beforeChange(faulthook::Other))
        return {injected};
    const int error = renameNoReplace(source.constData(), encoded(to).constData());
    if (error == EXDEV)
        return moveAcrossFileSystems(from, to);
    return {error};
}

QString copyTempName(const QString &to)
{
    // A fixed name per target (a leftover of an interrupted copy is found and replaced), short
    // enough for any file system whatever the length of the target's name.
    const qsizetype slash = to.lastIndexOf(u'/');
    const QByteArray hash = QCryptographicHash::hash(to.mid(slash + 1).toUtf8(), QCryptographicHash::Md5);
    return to.left(slash + 1) + QStringLiteral(".qvora-part-") + QString::fromLatin1(hash.toHex().left(16));
}

Status renameNoReplace(const QString &from, const QString &to)
{
    if (const int injected = faulthook::beforeChange(faulthook::Other))
        return {injected};
    return {renameNoReplace(encoded(from).constData(), encoded(to).constData())};
}

Status copyLink(const QString &from, const QString &to)
{
    QByteArray target;
    if (const Status read = readLinkText(encoded(from), target); !read)
        return read;
    if (const int injected = faulthook::beforeChange(faulthook::Other))
        return {injected};
    const QByteArray link = encoded(to);
    if (::unlink(link.constData()) != 0 && errno != ENOENT)
        return fromErrno();
    return ::symlink(target.constData(), link.constData()) == 0 ? Status{} : fromErrno();
}

namespace {

// A file named relative to an open folder, or to the working folder (a full path) when the
// folder is AT_FDCWD.
struct At {
    int Folder;
    QByteArray Name;
};

// Writes a complete copy of the regular file from to target, opened with openFlags (O_CREAT
// and O_WRONLY added); on failure what was written is removed again. copy, when given, gets
// the written file's facts.
Status writeCopyTo(const At &from, const At &target, int openFlags, const CopyProgress &progress,
                   filestat::Facts *copy = nullptr)
{
    struct stat st;
    Status status;
    const int in = openRegularForRead(from.Name, st, status, from.Folder);
    if (in < 0)
        return status;
    if (const int injected = faulthook::beforeChange(faulthook::NeedsSpace)) {
        ::close(in);
        return {injected};
    }
    // A new file gets the source's permissions at once; one that may have stood there is
    // opened private and given them once complete.
    const bool created = (openFlags & O_EXCL) != 0;
    const int out = ::openat(target.Folder, target.Name.constData(), O_WRONLY | O_CREAT | openFlags | O_CLOEXEC,
                             created ? creationMode(st) : mode_t(0600));
    if (out < 0) {
        status = fromErrno();
        ::close(in);
        return status;
    }
    faulthook::openedForWriting(out);
    bool ok = writeCopy(in, out, st, progress, created);
    int error = ok ? 0 : errno;
    if (ok && copy) {
        struct stat written;
        if (::fstat(out, &written) == 0) {
            *copy = filestat::of(written);
        } else {
            copy->Type = filestat::Facts::Unreadable;
            copy->Error = errno;
        }
    }
    if (::close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    ::close(in);
    if (!ok) {
        ::unlinkat(target.Folder, target.Name.constData(), 0);
        return {error ? error : EIO};
    }
    return {};
}

// to names the target in its folder (a name alone) or on its own (a full path).
Status replaceByCopy(const At &from, const At &to, const CopyProgress &progress, filestat::Facts *copy)
{
    const At temp{to.Folder, encoded(copyTempName(QFile::decodeName(to.Name)))};
    const Status written = writeCopyTo(from, temp, O_TRUNC | O_NOFOLLOW, progress, copy);
    if (!written)
        return written;
    // rename replaces the target entry itself: a link standing there is never followed.
    if (::renameat(temp.Folder, temp.Name.constData(), to.Folder, to.Name.constData()) != 0) {
        const Status status = fromErrno();
        ::unlinkat(temp.Folder, temp.Name.constData(), 0);
        return status;
    }
    return {};
}

} // namespace

Status copyFileReplace(const QString &from, const QString &to, filestat::Facts *copy)
{
    return replaceByCopy({AT_FDCWD, encoded(from)}, {AT_FDCWD, encoded(to)}, CopyProgress(), copy);
}

Status copyFileReplace(const QString &from, const QString &to, const CopyProgress &progress)
{
    return replaceByCopy({AT_FDCWD, encoded(from)}, {AT_FDCWD, encoded(to)}, progress, nullptr);
}

Status copyFileNew(const QString &from, const QString &to, filestat::Facts *copy)
{
    return writeCopyTo({AT_FDCWD, encoded(from)}, {AT_FDCWD, encoded(to)}, O_EXCL, CopyProgress(), copy);
}

OpenFolder::OpenFolder(const QString &path)
    : FFd(::open(encoded(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
{
    if (FFd < 0)
        FStatus = fromErrno();
}

OpenFolder::~OpenFolder()
{
    if (FFd >= 0)
        ::close(FFd);
}

namespace {

// Why a copy between the two folders cannot be made: the first one that could not be opened.
Status unopened(const OpenFolder &from, const OpenFolder &to)
{
    return from.status() ? to.status() : from.status();
}

} // namespace

Status copyFileNew(const OpenFolder &fromFolder, const QString &fromName, const OpenFolder &toFolder,
                   const QString &toName, filestat::Facts *copy)
{
    if (const Status failed = unopened(fromFolder, toFolder); !failed)
        return failed;
    return writeCopyTo({fromFolder.FFd, encoded(fromName)}, {toFolder.FFd, encoded(toName)}, O_EXCL,
                       CopyProgress(), copy);
}

Status copyFileReplace(const OpenFolder &fromFolder, const QString &fromName, const OpenFolder &toFolder,
                       const QString &toName, filestat::Facts *copy)
{
    if (const Status failed = unopened(fromFolder, toFolder); !failed)
        return failed;
    return replaceByCopy({fromFolder.FFd, encoded(fromName)}, {toFolder.FFd, encoded(toName)}, CopyProgress(),
                         copy);
}

Status deleteFile(const QString &path)
{
    if (const int injected = faulthook::beforeChange(faulthook::Other))
        return {injected};
    return ::unlink(encoded(path).constData()) == 0 ? Status{} : fromErrno();
}

Status removeEmptyFolder(const QString &path)
{
    if (const int injected = faulthook::beforeChange(faulthook::Other))
        return {injected};
    return ::rmdir(encoded(path).constData()) == 0 ? Status{} : fromErrno();
}

Status openRegularFile(QFile &file, bool forWriting, bool truncate, Links links)
{
    const QByteArray path = encoded(file.fileName());
    if (forWriting) {
        if (const int injected = faulthook::beforeChange(faulthook::NeedsSpace))
            return {injected};
    }
    const int flags = (forWriting ? O_WRONLY | O_CREAT | (truncate ? O_TRUNC : 0) : O_RDONLY)
                      | (links == Links::Refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(path.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == ELOOP && links == Links::Refuse ? Status{Status::NotRegular} : fromErrno();
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {Status::NotRegular};
    }
    // Regular files ignore O_NONBLOCK; clearing it keeps later reads and writes plain.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const QIODevice::OpenMode mode = forWriting ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::ReadOnly;
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {EIO};
    }
    return {};
}

namespace {

// How candidate stands to source: their very bytes, or the first part of source's with the rest
// possibly zeros, or neither. Neither path is followed through a link.
enum class CopyMatch { None, Part, Whole };

CopyMatch matchCopy(const QString &candidate, const QString &source)
{
    struct stat candidateStat;
    struct stat sourceStat;
    const int a = ::open(encoded(candidate).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (a < 0)
        return CopyMatch::None;
    const int b = ::open(encoded(source).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    bool same = b >= 0 && ::fstat(a, &candidateStat) == 0 && ::fstat(b, &sourceStat) == 0
                && S_ISREG(candidateStat.st_mode) && S_ISREG(sourceStat.st_mode)
                && candidateStat.st_size <= sourceStat.st_size;
    static constexpr size_t Chunk = 64 * 1024;
    std::unique_ptr<char[]> left(new char[Chunk]);
    std::unique_ptr<char[]> right(new char[Chunk]);
    // From the first byte that differs on, only zeros: what was written but never reached the
    // disk before a power cut.
    bool zeros = false;
    for (off_t done = 0; same && done < candidateStat.st_size;) {
        const size_t want = size_t(std::min<off_t>(off_t(Chunk), candidateStat.st_size - done));
        const ssize_t n = ::pread(a, left.get(), want, done);
        same = n > 0 && (zeros || ::pread(b, right.get(), size_t(n), done) == n);
        for (ssize_t i = 0; same && i < n; ++i) {
            zeros = zeros || left[size_t(i)] != right[size_t(i)];
            same = !zeros || left[size_t(i)] == 0;
        }
        done += n > 0 ? n : 0;
    }
    ::close(a);
    if (b >= 0)
        ::close(b);
    if (!same)
        return CopyMatch::None;
    return !zeros && candidateStat.st_size == sourceStat.st_size ? CopyMatch::Whole : CopyMatch::Part;
}

} // namespace

bool isCopyOrPartOf(const QString &candidate, const QString &source)
{
    return matchCopy(candidate, source) != CopyMatch::None;
}

bool sameContent(const QString &a, const QString &b)
{
    return matchCopy(a, b) == CopyMatch::Whole;
}

} // namespace fileops
