#pragma once
// What a mod may be and where it may write, checked before anything is touched. Mods come
// from strangers: on Linux nothing else stops a mod from writing into the mods folder, over
// the settings file, through a link out of the game folder, or from holding names that the
// install log cannot carry back.
#include "engine/allfilesiterator.h"
#include "engine/folders.h"

#include <QString>
#include <QStringList>

// Raises QvoraError naming the first offending path (and how many more there are) when the
// mod cannot be enabled safely:
// - its name breaks the strict name rule (PortableModNameProblem), or equals an activated
//   mod's name without regard to case;
// - a file or folder of its tree (outside the top documentation folder; hidden folders are
//   never installed) breaks the strict name rule (PortableNameProblem), has a relative folder
//   longer than the stores allow, is a symbolic link (to a file or a folder, dangling or not), is
//   neither a regular file nor a folder (FIFO, socket, device), or is a file whose backup name
//   "<file>.<mod>" would be too long for a file name;
// - two of its entries would write one game path: names that differ only in letter case, or
//   a removal marker beside the file it removes (folders of one name merge);
// - it would install into the mods folder (at any letter case) or over the game folder's
//   "QVORA.ini", or holds a removal marker for either; or into a top folder named like the
//   backup store's folder of originals (TModFolders::OriginalsFolderName);
// - a folder it installs into leads out of the game folder through a symbolic link.
// Returns the mod folder's tree as read and checked: checking each folder overlaps reading the
// next ones, and what is installed is what was checked.
TFolderTree CheckModTree(const TModFolders &folders, const QString &modName, const QStringList &activated);
