/*
 * Reads and changes the owner write bit through stat and chmod, and treats a leading dot in the
 * last path component as hidden. Every mode change first passes the fault seam, which counts it
 * and may fail it.
 */
#include "platform/fileattr.h"

#include "platform/faulthook.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>

namespace fileattr {

namespace {

bool modeOf(const QString &path, mode_t &mode)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    mode = st.st_mode;
    return true;
}

bool changeMode(const QString &path, mode_t mode)
{
    if (const int injected = faulthook::beforeChange(faulthook::Other)) {
        errno = injected;
        return false;
    }
    // Masking with 07777 keeps only the permission and special bits and drops the file type bits
    // that st_mode carries.
    return ::chmod(QFile::encodeName(path).constData(), mode & 07777) == 0;
}

} // namespace

bool isHiddenName(const QString &name)
{
    return name.startsWith(u'.');
}

bool isHidden(const QString &path)
{
    QStringView view(path);
    while (view.endsWith(u'/'))
        view.chop(1);
    // Trailing slashes are stripped first, so "a/.b/" is hidden, while "/" strips to nothing and
    // is not.
    return isHiddenName(view.sliced(view.lastIndexOf(u'/') + 1).toString());
}

bool isReadOnly(const QString &path)
{
    mode_t mode;
    return modeOf(path, mode) && !(mode & S_IWUSR);
}

bool clearReadOnly(const QString &path)
{
    mode_t mode;
    if (!modeOf(path, mode))
        return false;
    // A file that is already writable is left alone, so it makes no counted operation.
    return (mode & S_IWUSR) || changeMode(path, mode | S_IWUSR);
}

bool setReadOnly(const QString &path)
{
    mode_t mode;
    return modeOf(path, mode) && changeMode(path, mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
}

bool setHidden(const QString &path)
{
    (void)path;
    return true;
}

} // namespace fileattr
