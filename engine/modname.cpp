/*
 * Checks and repairs file, folder and mod names against the rules set out in the header. Small
 * character tests (blank, control, forbidden) feed the problem functions. Each problem function
 * returns the first problem it finds as a message, or an empty string when there is none. Each
 * stricter check runs the looser one first, so StorableNameProblem has already refused an empty
 * name before anything reads its last character. Byte counts follow UTF-8, and MaxModNameBytes
 * ties a mod name's limit to the length of its install log's name. CleanModName uses the same
 * tests to turn any text into a name the strict check accepts.
 */
#include "engine/modname.h"

#include "engine/folders.h"

#include <QStringList>

#include <algorithm>

namespace {

bool IsControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

// Characters Windows drops at the end of a name.
bool IsDroppedAtEnd(QChar c)
{
    return c == u'.' || IsBlank(c);
}

// The part of the name Windows takes for a device name: up to the first dot, blanks at its
// end dropped.
QStringView DeviceBase(QStringView name)
{
    // With no dot, indexOf gives -1 and left returns the whole name; "COM1 .txt" gives "COM1 ",
    // which the loop below trims to "COM1".
    QStringView base = name.left(name.indexOf(u'.'));
    while (!base.isEmpty() && IsBlank(base.back()))
        base.chop(1);
    return base;
}

bool IsDeviceName(const QString &name)
{
    const QStringView base = DeviceBase(name);
    // Three characters can only be one of the four plain devices, and four only a numbered port,
    // so any other length is never a device.
    if (base.size() == 3) {
        for (const char *device : {"CON", "PRN", "AUX", "NUL"})
            if (base.compare(QLatin1StringView(device), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    if (base.size() != 4)
        return false;
    const QStringView port = base.left(3);
    if (port.compare(u"COM", Qt::CaseInsensitive) != 0 && port.compare(u"LPT", Qt::CaseInsensitive) != 0)
        return false;
    // Windows also reserves the superscript digits 1 to 3.
    const QChar digit = base.at(3);
    // A zero digit is not reserved: "COM0" and "LPT0" pass.
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
}

QString WithoutDroppedEnds(QString name)
{
    // Leading blanks go first; then trailing dots and blanks are dropped together, so "a . ."
    // becomes "a".
    name = TrimBlanks(name);
    while (!name.isEmpty() && IsDroppedAtEnd(name.back()))
        name.chop(1);
    return name;
}

// The longest beginning of name that takes at most maxBytes in UTF-8, never splitting a
// character made of two UTF-16 units.
QString CutToBytes(const QString &name, int maxBytes)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < name.size()) {
        const char16_t unit = name.at(i).unicode();
        const bool pair = QChar::isHighSurrogate(unit) && i + 1 < name.size() && name.at(i + 1).isLowSurrogate();
        // One byte below 0x80, two below 0x800, four for a surrogate pair, three otherwise; "aé"
        // with maxBytes 2 stops after "a", since "é" would bring the total to 3.
        const int size = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += pair ? 2 : 1;
    }
    return name.left(i);
}

} // namespace

bool IsBlank(QChar c)
{
    return c.isSpace() || IsControl(c);
}

QString TrimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && IsBlank(text.at(start)))
        ++start;
    while (end > start && IsBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool IsForbiddenNameChar(QChar c)
{
    return QStringLiteral("\"*/:<>?\\|").contains(c);
}

qsizetype Utf8Bytes(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Example: "a€" followed by an emoji stored as a surrogate pair counts 1 + 3 + 4 = 8
        // bytes.
        if (c.unicode() < 0x80) {
            bytes += 1;
        } else if (c.unicode() < 0x800) {
            bytes += 2;
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else if (c.isSurrogate()) {
            bytes += 1; // a lone surrogate: Qt writes "?" in its place
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

bool FitsNameLength(const QString &name)
{
    return Utf8Bytes(name) <= MaxNameBytes;
}

int MaxModNameBytes()
{
    // With no folders set, InstallLog gives the log's bare file name.
    return MaxNameBytes - int(TModFolders().InstallLog(QString()).toUtf8().size());
}

bool HasControlChar(const QString &text)
{
    return std::any_of(text.begin(), text.end(), IsControl);
}

QString StorableNameProblem(const QString &name)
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

QString RecordableModNameProblem(const QString &name)
{
    const QString problem = StorableNameProblem(name);
    if (!problem.isEmpty())
        return problem;
    // Comparing with the trimmed copy catches a blank of any kind at either end, including a
    // no-break space.
    if (TrimBlanks(name) != name)
        return QStringLiteral("the name has blanks at either end");
    return {};
}

QString PortableNameProblem(const QString &name)
{
    const QString problem = StorableNameProblem(name);
    if (!problem.isEmpty())
        return problem;
    // The name is not empty here, because StorableNameProblem returned for the empty name, so
    // back() is valid.
    if (IsDroppedAtEnd(name.back()))
        return QStringLiteral("the name ends with a dot or a blank, which Windows drops");
    if (IsDeviceName(name))
        return QStringLiteral("the name is reserved for a device on Windows (CON, PRN, AUX, NUL, COM1 to "
                              "COM9, LPT1 to LPT9, with or without an extension)");
    return {};
}

QString PortableModNameProblem(const QString &name)
{
    QString problem = RecordableModNameProblem(name);
    if (problem.isEmpty())
        problem = PortableNameProblem(name);
    // Length is checked last, so a name that is also badly formed reports that problem rather than
    // its size.
    if (problem.isEmpty() && name.toUtf8().size() > MaxModNameBytes())
        problem = QStringLiteral("the name takes more than %1 bytes (UTF-8), so its install log's name would "
                                 "be longer than the %2 bytes a file name may have")
                      .arg(MaxModNameBytes())
                      .arg(MaxNameBytes);
    return problem;
}

QString CleanModName(const QString &text, int reserveBytes)
{
    QString name = text;
    // Characters are replaced before trimming, so a control character at either end becomes "_"
    // instead of being trimmed away as a blank.
    for (QChar &c : name)
        if (IsForbiddenNameChar(c) || IsControl(c))
            c = u'_';
    // A reserve larger than the limit leaves 0 bytes, and the result is then empty.
    const int maxBytes = std::max(0, MaxModNameBytes() - reserveBytes);
    // Each round only shortens the name, except the one "_" put before a device name, which
    // no later cut or trim removes: the rounds end.
    for (QString before; before != name;) {
        before = name;
        name = WithoutDroppedEnds(name);
        if (IsDeviceName(name))
            name.prepend(u'_');
        // Cutting can expose a dot or blank at the new end: "ab.c" cut to 3 bytes is "ab.", so
        // another round runs and drops the dot, leaving "ab". Rounds stop once one changes
        // nothing.
        name = CutToBytes(name, maxBytes);
    }
    return name;
}
