#pragma once
// Which folder names can be mods. Linux allows characters in folder names that the activation
// record's key form and the overwriter lists cannot carry back (":" and "<" are how "=" and
// "[" are stored, a double quote ends a list entry) and INI keys lose outer blanks.
#include <QString>

// The nine characters a folder name may not hold: " * / : < > ? \ |
bool IsForbiddenNameChar(QChar c);
// True when the name survives the activation record and the install logs unchanged.
bool IsRecordableModName(const QString &name);
