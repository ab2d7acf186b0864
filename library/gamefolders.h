#pragma once
// Where a game folder cannot be, and the game folders the user chose lately. Started from the
// desktop's menu, the working folder is the home folder: taking it for a game folder would
// fill it with a mods folder and settings.
#include <QString>
#include <QStringList>

// The user's standard folders from xdg-user-dirs' "user-dirs.dirs" in configHome (desktop,
// documents, downloads, music, pictures, videos, templates, public), "$HOME" replaced by
// home; without a trailing "/". Lines that are not such settings are ignored; a missing file
// gives none.
QStringList UserDirsFolders(const QString &home, const QString &configHome);

// The user's configuration folder: $XDG_CONFIG_HOME, by default ~/.config.
QString UserConfigFolder();

// The mods folder that folder is or lies in, links resolved, or empty when none: a folder
// that holds both "!BACKUP" and "!INSTLOGS", or one that the "QVORA.ini" beside it names as
// its mods folder ("MODS FOLDER"/"Name"). Taken for a game folder, it would get a mods folder
// of its own inside the mods of another game.
QString ModsFolderAround(const QString &folder);

// True for a folder that is never a game folder: the file system's root, the home folder and
// the user's standard folders (from user-dirs.dirs and Qt's own list), compared after links
// are resolved, and a folder in a mods folder (ModsFolderAround).
bool IsOutsideGameFolder(const QString &folder);

// The sentence that says why a command line is refused in such a folder.
QString OutsideGameFolderRule(const QString &folder);

// The file of recently used game folders: <config>/qvora/recent-games, one path a line.
QString RecentGamesPath();
// The recently used game folders that still exist and may be game folders, the latest first,
// at most 10.
QStringList ReadRecentGames();
// Puts folder first in the list of recent game folders. Raises QvoraError naming the file
// when it cannot be written.
void RememberGame(const QString &folder);
