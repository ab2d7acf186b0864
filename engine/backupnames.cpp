#include "engine/backupnames.h"

#include "engine/installlog.h"
#include "engine/modfiles.h"
#include "engine/modname.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "platform/fileops.h"

#include <QHash>

namespace {

// True when longer ends in "." and shorter, letter case aside: only then can a backup name of
// the one mod be a backup name of the other.
bool EndsInDotted(const QString &longer, const QString &shorter)
{
    const qsizetype dot = longer.size() - shorter.size() - 1;
    return dot > 0 && longer.at(dot) == u'.' && longer.endsWith(shorter, Qt::CaseInsensitive);
}

// A backup's place in the store, letter case aside: the game path (relative, "/" form) and
// the mod name. The store resolves both without regard to case.
QString BackupKey(const QString &relative, const QString &modName)
{
    return BackupFileName(relative, modName).toCaseFolded();
}

// Who uses a backup name already: the mod and its game path.
struct TOwner {
    QString Mod;
    QString Relative;
};

} // namespace

void CheckBackupNames(const TModFolders &folders, const TFolderTree &modTree, const QString &modName,
                      const QStringList &activated)
{
    QHash<QString, TOwner> taken;
    for (const QString &other : activated) {
        if (!EndsInDotted(other, modName) && !EndsInDotted(modName, other))
            continue;
        if (!IsRecordableModName(other) || !fileops::isRegularFile(folders.InstallLog(other)))
            continue;
        for (const QString &line : ReadCheckedLog(folders, other)) {
            if (ParseLogLine(line).Kind == lkFolder)
                continue;
            const QString relative = LogLineRelativePath(line);
            taken.insert(BackupKey(relative, other), {other, relative});
        }
    }
    if (taken.isEmpty() || modTree.Folders.isEmpty())
        return;
    const QString &modRoot = modTree.Folders.first();
    for (qsizetype folder = 0; folder < modTree.Folders.size(); ++folder) {
        // What the enable installs: nothing of the documentation folder.
        if (IsDocumentationFolder(RelativeFolder(modRoot, modTree.Folders.at(folder))))
            continue;
        const QString below = modTree.Folders.at(folder).mid(modRoot.size());
        for (const fileops::FolderEntry &entry : modTree.Files.at(folder)) {
            const QString name = IsRemovalMarker(entry.Name) ? RemovalTarget(entry.Name) : entry.Name;
            if (name.isEmpty())
                continue;
            const QString relative = below + name;
            const auto owner = taken.constFind(BackupKey(relative, modName));
            if (owner == taken.cend())
                continue;
            throw QvoraError(FormatMessage(
                LookupMessage(QStringLiteral("The mod \"%0:s\" cannot be enabled: the backup of \"%1:s\" "
                                             "would be \"%2:s\", the name the activated mod \"%3:s\" uses "
                                             "for the backup of \"%4:s\". Give one of the two mod folders "
                                             "another name first; nothing has been changed."),
                              QStringLiteral("strBackupNameTaken")),
                {modName, folders.Game + relative, folders.Backup + BackupFileName(relative, modName), owner->Mod,
                 folders.Game + owner->Relative}));
        }
    }
}

void CheckNoFolderAtBackup(const QString &backupPath, const QString &gamePath)
{
    if (fileops::nonFolderExists(backupPath) || !fileops::entryExists(backupPath))
        return;
    throw QvoraError(FormatMessage(
        LookupMessage(QStringLiteral("The backup of \"%0:s\" would be \"%1:s\", which is a folder of the backup "
                                     "store (it holds the backups of the game folder of that name). Give the "
                                     "mod folder another name, then try again."),
                      QStringLiteral("strBackupNameFolder")),
        {gamePath, backupPath}));
}

void CheckStorePath(const TModFolders &folders, const QString &path)
{
    Q_ASSERT(path.startsWith(folders.Backup));
    // Each folder below the store; the last part too when the path names a folder.
    qsizetype end = path.indexOf(u'/', folders.Backup.size());
    for (; end >= 0; end = path.indexOf(u'/', end + 1)) {
        const QString part = path.left(end);
        if (fileops::isLink(part))
            throw TInTheWayError(FormatMessage(
                LookupMessage(QStringLiteral("\"%0:s\" in the backup store is a symbolic link, which this "
                                             "program never makes there and never goes through. Move it "
                                             "out of the backup store, then try again."),
                              QStringLiteral("strStoreLink")),
                {part}));
    }
}
