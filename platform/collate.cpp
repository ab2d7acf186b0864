#include "platform/collate.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace collate {

namespace {

// QCollator is reentrant, not thread-safe, and costly to set up: one pair per thread.
struct Collators {
    QCollator noCase;
    QCollator listOrder;
    Collators()
    {
        noCase.setCaseSensitivity(Qt::CaseInsensitive);
        listOrder.setCaseSensitivity(Qt::CaseSensitive);
    }
};

Collators &collators()
{
    thread_local Collators instance;
    return instance;
}

// Different texts that a collator calls equal still need a fixed order.
int codePointOrder(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseSensitive);
}

} // namespace

int compareNoCase(const QString &a, const QString &b)
{
    Collators &c = collators();
    if (const int r = c.noCase.compare(a, b))
        return r;
    if (const int r = c.listOrder.compare(a, b))
        return r;
    return codePointOrder(a, b);
}

int compareListOrder(const QString &a, const QString &b)
{
    if (const int r = collators().listOrder.compare(a, b))
        return r;
    return codePointOrder(a, b);
}

bool equalNoCase(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

void sortNoCase(QStringList &list)
{
    std::sort(list.begin(), list.end(),
              [](const QString &a, const QString &b) { return compareNoCase(a, b) < 0; });
}

void sortListOrder(QStringList &list)
{
    std::sort(list.begin(), list.end(),
              [](const QString &a, const QString &b) { return compareListOrder(a, b) < 0; });
}

} // namespace collate
