#include "engine/folders.h"

#include "platform/paths.h"

TModFolders TModFolders::ForGame(const QString &gameFolder, const QString &modsFolderName)
{
    TModFolders folders;
    folders.Game = paths::withTrailingSlash(gameFolder);
    folders.Mods = paths::withTrailingSlash(folders.Game + modsFolderName);
    folders.Backup = folders.Mods + QStringLiteral("!BACKUP/");
    folders.Logs = folders.Mods + QStringLiteral("!INSTLOGS/");
    return folders;
}
