#include "platform/trash.h"

#include "platform/fileops.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The freedesktop.org trash, written here rather than by QFile::moveToTrash, which stores the
// original path without percent-encoding it: a "%41" in a mod's name came back as "A", and a
// line break split the info file's line.
namespace trash {

namespace {

QString homeTrash()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
}

QString sentence(const QString &text, int error)
{
    return text + ' ' + fileops::Status{error}.Reason() + '.';
}

// The device of the path, or of its nearest existing parent when it does not exist yet.
bool deviceOf(QByteArray path, dev_t &device)
{
    struct stat st;
    while (::stat(path.constData(), &st) != 0) {
        const qsizetype slash = path.lastIndexOf('/');
        if (slash < 0)
            return false;
        path = slash == 0 ? QByteArray("/") : path.left(slash);
    }
    device = st.st_dev;
    return true;
}

// The top folder of the file system that holds folder (a canonical path): the last parent
// on the same device.
QByteArray mountTop(const QByteArray &folder, dev_t device)
{
    QByteArray top = folder;
    while (top != "/") {
        const qsizetype slash = top.lastIndexOf('/');
        const QByteArray parent = slash <= 0 ? QByteArray("/") : top.left(slash);
        struct stat st;
        if (::stat(parent.constData(), &st) != 0 || st.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

// A folder of the user's alone: made with mode 0700 when missing; an existing one must be a
// real folder (not a link) owned by the user.
int ownFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) == 0)
        return 0;
    if (errno != EEXIST)
        return errno;
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() ? 0 : EPERM;
}

// $topdir/.Trash/$uid when the administrator provided $topdir/.Trash (a real folder with the
// sticky bit), else $topdir/.Trash-$uid. Empty with error set when neither can be used.
QByteArray topTrash(const QByteArray &top, int &error)
{
    const QByteArray base = top == "/" ? QByteArray() : top;
    const QByteArray uid = QByteArray::number(::getuid());
    struct stat st;
    const QByteArray shared = base + "/.Trash";
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
        ownFolder(shared + '/' + uid) == 0)
        return shared + '/' + uid;
    error = ownFolder(base + "/.Trash-" + uid);
    return error ? QByteArray() : base + "/.Trash-" + uid;
}

} // namespace

QString moveToTrash(const QString &path)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString parent = info.dir().canonicalPath();
    if (parent.isEmpty())
        return QString("\"%1\" cannot be found.").arg(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    const QByteArray source = QFile::encodeName(parent == "/" ? QString() : parent) + '/' + name;
    struct stat st;
    if (::lstat(source.constData(), &st) != 0)
        return sentence(QString("\"%1\" cannot be examined.").arg(path), errno);

    // The home trash for the user's own file system; another file system has its own trash at
    // its top, so that nothing is copied across file systems.
    const QString home = homeTrash();
    const QByteArray homeBytes = QFile::encodeName(home);
    dev_t homeDevice = 0;
    QByteArray trash;
    QByteArray top;
    if (deviceOf(homeBytes, homeDevice) && homeDevice == st.st_dev) {
        const bool created = !QFileInfo::exists(home);
        if (const fileops::Status status = fileops::makePath(home); !status)
            return sentence(QString("The trash folder \"%1\" cannot be created.").arg(home), status.Error);
        // Only the user may read the trash.
        if (created)
            ::chmod(homeBytes.constData(), 0700);
        trash = homeBytes;
    } else {
        top = mountTop(QFile::encodeName(parent), st.st_dev);
        int error = 0;
        trash = topTrash(top, error);
        if (trash.isEmpty())
            return sentence(QString("No trash folder can be used on the file system of \"%1\" (at \"%2\").")
                                .arg(path, QFile::decodeName(top)),
                            error);
    }
    for (const char *sub : {"/files", "/info"}) {
        if (const int error = ownFolder(trash + sub))
            return sentence(QString("The trash folder \"%1\" cannot be created.").arg(QFile::decodeName(trash + sub)),
                            error);
    }

    // The original path, percent-encoded: absolute in the home trash, relative to the top of
    // the file system in a trash there.
    QByteArray original = source;
    if (!top.isEmpty())
        original = top == "/" ? source.mid(1) : source.mid(top.size() + 1);
    const QByteArray content = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(original, "/") +
                               "\nDeletionDate=" +
                               QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss").toLatin1() + "\n";

    // The info file is created first and exclusively: it claims the name against any other
    // program trashing an entry of the same name at the same time.
    constexpr int MaxTries = 10000;
    for (int n = 1; n <= MaxTries; ++n) {
        const QByteArray entryName = n == 1 ? name : name + '.' + QByteArray::number(n);
        const QByteArray infoPath = trash + "/info/" + entryName + ".trashinfo";
        const QByteArray target = trash + "/files/" + entryName;
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return sentence(QString("The trash information \"%1\" cannot be written.").arg(QFile::decodeName(infoPath)),
                            errno);
        }
        struct stat taken;
        if (::lstat(target.constData(), &taken) == 0) {
            ::close(fd);
            ::unlink(infoPath.constData());
            continue;
        }
        int error = 0;
        for (qsizetype written = 0; written < content.size() && !error;) {
            const ssize_t got = ::write(fd, content.constData() + written, size_t(content.size() - written));
            if (got > 0)
                written += got;
            else if (got < 0 && errno != EINTR)
                error = errno;
        }
        if (::close(fd) != 0 && !error)
            error = errno;
        if (error) {
            ::unlink(infoPath.constData());
            return sentence(QString("The trash information \"%1\" cannot be written.").arg(QFile::decodeName(infoPath)),
                            error);
        }
        if (::rename(source.constData(), target.constData()) != 0) {
            const int error = errno;
            ::unlink(infoPath.constData());
            return sentence(QString("\"%1\" cannot be moved into the trash folder \"%2\".")
                                .arg(path, QFile::decodeName(trash + "/files")),
                            error);
        }
        return {};
    }
    return QString("The trash folder \"%1\" holds too many entries named \"%2\".")
        .arg(QFile::decodeName(trash + "/files"), info.fileName());
}

} // namespace trash
