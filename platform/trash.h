#pragma once
// The desktop's trash (on Linux the freedesktop.org trash), where a deletion that can be
// undone puts files and folders.
#include <QString>

namespace trash {

// Moves a file or folder into the trash of its file system: the user's home trash
// ($XDG_DATA_HOME/Trash) on the home's file system, else $topdir/.Trash/$uid or
// $topdir/.Trash-$uid at the top of the file system it lies on. Returns empty text on success;
// on failure (no trash can be used for this file system, for example) nothing has moved and
// the text says why, in whole sentences.
QString moveToTrash(const QString &path);

} // namespace trash
