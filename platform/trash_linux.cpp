#include "platform/trash.h"

#include "platform/fileops.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace trash {

namespace {

QString homeTrash()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
}

} // namespace

QString homeTrashFiles() { return homeTrash() + "/files"; }

QString moveToTrash(const QString &path)
{
    // Without the user's data folder Qt takes the current folder for the trash and drops the
    // entry there: the home trash is made complete first (only the user may read it).
    const QString home = homeTrash();
    const bool created = !QFileInfo::exists(home);
    for (const QString &folder : {home + "/files", home + "/info"}) {
        if (const fileops::Status status = fileops::makePath(folder); !status)
            return QString("The trash folder \"%1\" cannot be created. %2.").arg(folder, status.Reason());
    }
    if (created)
        QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile entry(path);
    if (entry.moveToTrash())
        return {};
    return entry.errorString().isEmpty() ? QString("No trash can be used for this file system.")
                                         : entry.errorString();
}

} // namespace trash
