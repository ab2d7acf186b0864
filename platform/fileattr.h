#pragma once
// Hidden and read-only attributes. Hidden = name starting with "."; read-only = no owner write.
#include <QString>

namespace fileattr {

bool isHiddenName(const QString &name);
bool isHidden(const QString &path);
bool isReadOnly(const QString &path);
// Adds owner write permission, other bits kept. True when the file is writable afterwards.
bool clearReadOnly(const QString &path);
bool setReadOnly(const QString &path);
// No hidden attribute exists apart from the name here: a no-op that reports success.
bool setHidden(const QString &path);

} // namespace fileattr
