#include "engine/modname.h"

#include <algorithm>

namespace {

bool IsControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

} // namespace

bool IsForbiddenNameChar(QChar c)
{
    return QStringLiteral("\"*/:<>?\\|").contains(c);
}

bool HasControlChar(const QString &text)
{
    return std::any_of(text.begin(), text.end(), IsControl);
}

QString NameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("the name is empty");
    if (name == u"." || name == u"..")
        return QStringLiteral("the name is \"%1\"").arg(name);
    if (HasControlChar(name))
        return QStringLiteral("the name holds a control character (a line break, tab or NUL)");
    if (std::any_of(name.begin(), name.end(), IsForbiddenNameChar))
        return QStringLiteral("the name holds one of the characters \" * / : < > ? \\ |");
    return {};
}

QString ModNameProblem(const QString &name)
{
    const QString problem = NameProblem(name);
    if (!problem.isEmpty())
        return problem;
    if (name.trimmed() != name)
        return QStringLiteral("the name has blanks at either end");
    return {};
}
