/*
 * Builds the folder set from a game folder and a mods folder name, names the commit list from a
 * mods folder alone, judges game paths read from stored files, and recognizes the store names.
 * Both stores sit inside the mods folder, and the mods folder inside the game folder;
 * StoredGamePathProblem relies on that to get the mods folder's name.
 */
#include "engine/folders.h"

#include "engine/modname.h"
#include "platform/collate.h"
#include "platform/paths.h"

#include <QStringList>

TModFolders TModFolders::ForGame(const QString &gameFolder, const QString &modsFolderName)
{
    TModFolders folders;
    folders.Game = paths::withTrailingSlash(gameFolder);
    folders.Mods = paths::withTrailingSlash(folders.Game + modsFolderName);
    folders.Backup = folders.Mods + QStringLiteral("!BACKUP/");
    folders.Logs = folders.Mods + QStringLiteral("!INSTLOGS/");
    return folders;
}

QString TModFolders::CommitListOf(const QString &modsFolder)
{
    return paths::withTrailingSlash(modsFolder) + QStringLiteral("!INSTLOGS/QVORA.commits");
}

QString TModFolders::StoredGamePathProblem(const QString &relative) const
{
    if (HasControlChar(relative))
        return QStringLiteral("it holds a control character");
    if (!paths::staysInside(relative))
        return QStringLiteral("it leads outside the game folder");
    // "a//b" and "./a" name a/b and a for the system.
    QStringList parts = QString(relative).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    // Mods is Game plus the name plus "/": Game "C:/G/" and Mods "C:/G/MODS/" give "MODS".
    const QString modsName = Mods.mid(Game.size()).chopped(1);
    // Only the first step is compared, without regard to case: "mods/x" and "MODS/y" are both
    // refused.
    if (!parts.isEmpty() && parts.first().compare(modsName, Qt::CaseInsensitive) == 0)
        return QStringLiteral("it lies in the mods folder");
    // Only at the top: "sub/QVORA.ini" passes.
    if (parts.size() == 1 && parts.first().compare(QStringLiteral("QVORA.ini"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("it is the settings file");
    return {};
}

bool IsStoreFolderName(const QString &name)
{
    return collate::equalNoCase(name, QStringLiteral("!BACKUP")) || collate::equalNoCase(name, QStringLiteral("!INSTLOGS"));
}
