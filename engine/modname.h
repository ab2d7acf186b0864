#pragma once
// The one rule for names that the stores must carry back unchanged. Linux allows characters in
// file and folder names that give the install log, the activation record and profiles their
// structure (CR and LF end a line, "|" separates a log line's prefix, ":" and "<" are how "="
// and "[" are stored, a double quote ends an overwriter-list entry); Windows refuses them, and
// a game folder is often shared with Windows tools.
#include <QString>

// The nine characters a name may not hold: " * / : < > ? \ |
bool IsForbiddenNameChar(QChar c);

// Why a file or folder name (one component) cannot be stored, or empty when it can: empty
// name, "." or "..", a control character (CR, LF, NUL, tab, ...) or a forbidden character.
// Names holding "|" can never begin with an install-log prefix.
QString NameProblem(const QString &name);

// NameProblem, and also no blanks at either end: INI keys lose them, so the activation record
// would give back another name.
QString ModNameProblem(const QString &name);
inline bool IsRecordableModName(const QString &name)
{
    return ModNameProblem(name).isEmpty();
}

// True when text holds a control character (a log or profile line read back from a file).
bool HasControlChar(const QString &text);

// Relative folders (stored form, with their trailing "\") are limited to this many characters.
constexpr int MaxRelativeFolder = 255;
