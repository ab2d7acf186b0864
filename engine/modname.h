#pragma once
// The one rule for names that the stores must carry back unchanged. Linux allows characters in
// file and folder names that give the install log, the activation record and profiles their
// structure (CR and LF end a line, "|" separates a log line's prefix, ":" and "<" are how "="
// and "[" are stored, a double quote ends an overwriter-list entry); Windows refuses them, and
// a game folder is often shared with Windows tools.
//
// Two strengths: names read back from stored files (activation record, install logs, journal,
// profiles) are held to what is unsafe to act on, so that a mod enabled under an older, looser
// rule can still be disabled; names that are new (a mod's tree before it is enabled, a mod
// folder created, renamed or imported) are held to the strict rule, which also keeps out
// what Windows cannot hold. The names say which: "Storable" (any file or folder name the
// install log carries), "RecordableMod" (a mod name the activation record carries),
// "Portable" (a new name that every platform can hold), "PortableMod" (a new mod name: all
// of these at once, and short enough for its install log's name).
#include <QString>

// The one set of blanks, wherever names are trimmed or checked for blanks at their ends:
// white space of any kind (including the no-break and the ideographic space) and control
// characters.
bool IsBlank(QChar c);
// The text without blanks at either end.
QString TrimBlanks(const QString &text);

// The nine characters a name may not hold: " * / : < > ? \ |
bool IsForbiddenNameChar(QChar c);

// The most bytes (UTF-8) a file or folder name may have.
constexpr int MaxNameBytes = 255;
// The bytes the text takes in UTF-8, as QString::toUtf8 writes it.
qsizetype Utf8Bytes(QStringView text);
// True when the name fits in MaxNameBytes.
bool FitsNameLength(const QString &name);
// The most bytes a new mod name may have: its install log "<mod> install.log" must fit.
int MaxModNameBytes();

// --- For names read back from stored files ---

// Why a file or folder name (one component) cannot be stored, or empty when it can: empty
// name, "." or "..", a control character (CR, LF, NUL, tab, ...) or a forbidden character.
// Names holding "|" can never begin with an install-log prefix.
QString StorableNameProblem(const QString &name);

// StorableNameProblem, and also no blanks at either end: INI keys lose them, so the activation
// record would give back another name.
QString RecordableModNameProblem(const QString &name);
inline bool IsRecordableModName(const QString &name)
{
    return RecordableModNameProblem(name).isEmpty();
}

// True when text holds a control character (a log or profile line read back from a file).
bool HasControlChar(const QString &text);

// --- For new names ---

// StorableNameProblem, and also what Windows cannot hold: a dot or blank at the end (Windows
// drops it, so "a." and "a" would be one file there, and "..." would become the parent folder),
// or a device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, any letter case, any extension).
QString PortableNameProblem(const QString &name);
// RecordableModNameProblem and PortableNameProblem, and also a name longer than MaxModNameBytes.
QString PortableModNameProblem(const QString &name);

// A new mod name made from any text: each character a name may not hold (control characters,
// forbidden characters) replaced by "_", blanks at either end and dots at the end removed, a
// device name given a leading "_" ("nul.txt" becomes "_nul.txt"), cut to leave room for
// reserveBytes more bytes (of a suffix such as " (2)" the caller adds). The result is empty,
// or passes PortableModNameProblem with room for the suffix.
QString CleanModName(const QString &text, int reserveBytes = 0);

// Relative folders (stored form, with their trailing "\") are limited to this many characters.
constexpr int MaxRelativeFolder = 255;
