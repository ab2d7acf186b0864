#include "engine/modname.h"

#include <algorithm>

bool IsForbiddenNameChar(QChar c)
{
    return QStringLiteral("\"*/:<>?\\|").contains(c);
}

bool IsRecordableModName(const QString &name)
{
    if (name.isEmpty() || name.trimmed() != name)
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return IsForbiddenNameChar(c) || c.category() == QChar::Other_Control;
    });
}
