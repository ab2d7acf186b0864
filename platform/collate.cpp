#include "platform/collate.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace collate {

namespace {

// Under the C and POSIX locales (containers, minimal systems, cron) a collator compares code
// points: "ZZZ" before "apple", "_x" and "Éclair" after "zebra". A byte-order collator is
// detected by its answer for "a" and "B", and replaced by one for English, whose collation is
// the root collation without tailoring; should that one be byte order too (no collation
// library), names are compared case-folded.
bool isByteOrder(const QCollator &collator)
{
    return collator.compare(QStringLiteral("a"), QStringLiteral("B")) > 0;
}

// QCollator is reentrant, not thread-safe, and costly to set up: one pair per thread.
struct Collators {
    QCollator noCase;
    QCollator listOrder;
    bool folded = false;
    Collators()
    {
        noCase.setCaseSensitivity(Qt::CaseInsensitive);
        listOrder.setCaseSensitivity(Qt::CaseSensitive);
        if (!isByteOrder(listOrder))
            return;
        const QLocale root(QLocale::English, QLocale::AnyTerritory);
        noCase.setLocale(root);
        listOrder.setLocale(root);
        folded = isByteOrder(listOrder);
    }
};

Collators &collators()
{
    thread_local Collators instance;
    return instance;
}

// Letters without their accents and case first ("Éclair" beside "eclair"), then with accents.
QString baseLetters(const QString &text)
{
    QString out;
    for (const QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out.toCaseFolded();
}

int foldedOrder(const QString &a, const QString &b)
{
    if (const int r = QString::compare(baseLetters(a), baseLetters(b), Qt::CaseSensitive))
        return r;
    return QString::compare(a.toCaseFolded(), b.toCaseFolded(), Qt::CaseSensitive);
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
    if (c.folded)
        return compareListOrder(a, b);
    if (const int r = c.noCase.compare(a, b))
        return r;
    if (const int r = c.listOrder.compare(a, b))
        return r;
    return codePointOrder(a, b);
}

int compareListOrder(const QString &a, const QString &b)
{
    Collators &c = collators();
    if (c.folded) {
        if (const int r = foldedOrder(a, b))
            return r;
    } else if (const int r = c.listOrder.compare(a, b)) {
        return r;
    }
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
