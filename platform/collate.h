#pragma once
// The two locale-aware comparisons used wherever lists are ordered or names matched.
#include <QString>
#include <QStringList>

namespace collate {

// Locale-aware without regard to case; ties broken case-sensitively so orders are stable.
int compareNoCase(const QString &a, const QString &b);
// The order of the available list (locale-aware, default strength).
int compareListOrder(const QString &a, const QString &b);
// Plain equality without regard to case (names, keys, paths).
bool equalNoCase(const QString &a, const QString &b);
void sortNoCase(QStringList &list);
void sortListOrder(QStringList &list);

} // namespace collate
