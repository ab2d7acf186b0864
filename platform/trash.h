#pragma once
// The desktop's trash (on Linux the freedesktop.org trash), where a deletion that can be
// undone puts files and folders.
#include <QString>

namespace trash {

// The folder that receives trashed entries of the user's home trash.
QString homeTrashFiles();
// Moves a file or folder into the trash. Returns empty text on success; on failure (no trash
// can be used for this file system, for example) nothing has moved and the text says why.
QString moveToTrash(const QString &path);

} // namespace trash
