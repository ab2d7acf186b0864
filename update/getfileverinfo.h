#pragma once
// String values of an executable's version information. This program carries its own table,
// compiled in from the build's version settings; other files have none here.
#include <QHash>
#include <QString>
#include <QStringList>

// Key indexes of the version strings.
enum TVersionKey {
    vkCompanyName,
    vkFileDescription,
    vkFileVersion,
    vkInternalName,
    vkLegalCopyright,
    vkLegalTradeMarks,
    vkOriginalFilename,
    vkProductName,
    vkProductVersion,
    vkComments,
    vkRelease,
    vkCount
};

// The key names, by index ("CompanyName" ... "Release").
extern const char *const VersionKeyNames[vkCount];

// One file's version strings by key name; a key absent from the table is a missing key.
using TVersionTable = QHash<QString, QString>;

// The table compiled into this program.
const TVersionTable &OwnVersionTable();

// The value of key Index in Table: empty text when the key is missing (or Index is out of
// range), "(unknown)" when it is present but empty.
QString QueryVersionString(const TVersionTable &Table, int Index);

// The value of key Index for the executable FileName; empty text when the file carries no
// version information (every file but the running program) or lacks the key.
QString GetVersionString(const QString &FileName, int Index);
// Appends the values of all keys in index order; a missing or empty value as "(unknown)".
void GetVersionStrings(const QString &FileName, QStringList &List);
