/*
 * Serves version information from a table built into the program rather than from a file's
 * resources. OwnVersionTable builds the table once, pairing each key name with its value by
 * position; VersionTableOf hands it out only for the running program's own file. Both getters read
 * it through QueryVersionString, which turns an empty value into "(unknown)".
 */
#include "update/getfileverinfo.h"
#include "base/version.h"

#include <QCoreApplication>
#include <QFileInfo>

// The build's version settings arrive here and nowhere else.

const char *const VersionKeyNames[vkCount] = {
    "CompanyName",      "FileDescription",  "FileVersion", "InternalName",
    "LegalCopyright",   "LegalTradeMarks",  "OriginalFilename", "ProductName",
    "ProductVersion",   "Comments",         "Release",
};

const TVersionTable &OwnVersionTable()
{
    static const TVersionTable table = [] {
        // These values follow the order of VersionKeyNames, since the loop below pairs the two
        // arrays by index.
        const QString values[vkCount] = {
            QStringLiteral("Vostrel"),
            QStringLiteral("Modvane mod manager"),
            QStringLiteral(QVORA_FILE_VERSION),
            QStringLiteral("qvora"),
            QStringLiteral("Copyright \u00A9 Vostrel and the QVORA developers"),
            QStringLiteral("Free software, without any warranty: back up your game folder "
                           "before you change it."),
            QStringLiteral("qvora"),
            QStringLiteral("Modvane"),
            QStringLiteral(QVORA_PRODUCT_VERSION),
            QStringLiteral("Keeps every game file that a mod replaces."),
            QStringLiteral(QVORA_RELEASE),
        };
        TVersionTable t;
        for (int i = 0; i < vkCount; ++i)
            t.insert(QLatin1String(VersionKeyNames[i]), values[i]);
        return t;
    }();
    return table;
}

QString QueryVersionString(const TVersionTable &Table, int Index)
{
    // An out-of-range index or an absent key gives empty text, while a key with an empty value
    // gives "(unknown)".
    if (Index < 0 || Index >= vkCount)
        return {};
    const auto it = Table.constFind(QLatin1String(VersionKeyNames[Index]));
    if (it == Table.constEnd())
        return {};
    return it->isEmpty() ? QStringLiteral("(unknown)") : *it;
}

// The version information of a file: only the running program has one.
static const TVersionTable *VersionTableOf(const QString &FileName)
{
    // Canonical paths resolve links and relative parts; a file that does not exist has an empty
    // one and gets no table.
    const QString file = QFileInfo(FileName).canonicalFilePath();
    if (file.isEmpty() || file != QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
        return nullptr;
    return &OwnVersionTable();
}

QString GetVersionString(const QString &FileName, int Index)
{
    const TVersionTable *table = VersionTableOf(FileName);
    return table ? QueryVersionString(*table, Index) : QString();
}

void GetVersionStrings(const QString &FileName, QStringList &List)
{
    const TVersionTable *table = VersionTableOf(FileName);
    for (int i = 0; i < vkCount; ++i) {
        const QString value = table ? QueryVersionString(*table, i) : QString();
        // Appends one entry per key in index order without clearing List, so the caller passes an
        // empty list for the indexes to line up.
        List.append(value.isEmpty() ? QStringLiteral("(unknown)") : value);
    }
}
