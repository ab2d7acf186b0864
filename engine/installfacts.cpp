/*
 * Writes and reads the install facts file. It holds a header line, then one FILE| line per
 * installed file (the copy's size, its modified time in nanoseconds, whether a game file stood
 * there, and the log line) and one GONE| line per removal. ReadInstallFacts refuses the whole file
 * on any line it could not have written, checking each game path as the install log's are checked.
 * It keeps each fact under the log line's case-folded path. Compare judges by stat facts alone;
 * CompareBytes reads bytes only for a regular file whose size matches but whose time differs.
 */
#include "engine/installfacts.h"

#include "base/error.h"
#include "engine/installlog.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "platform/fileops.h"
#include "platform/textfile.h"

#include <QFile>

#include <charconv>

namespace {

const QString Header = QStringLiteral("QVORA install facts 1");
const QString InstalledPrefix = QStringLiteral("FILE|");
const QString RemovedPrefix = QStringLiteral("GONE|");

// Lines differing only in the letter case of the path share a key, so Add replaces the earlier
// fact.
QString Key(const QString &logLine)
{
    return LogLineRelativePath(logLine).toCaseFolded();
}

[[noreturn]] void Refuse(const QString &path, const QString &line, const QString &why)
{
    throw QvoraError(FormatMessage(
        LookupMessage(QStringLiteral("The install facts file \"%0:s\" holds the line \"%1:s\", which "
                                     "this program never writes: %2:s. Nothing has been changed."),
                      QStringLiteral("strUnsafeFactsLine")),
        {path, line, why}));
}

// One line after the header; the log line it names is checked like the install log's own.
void ParseFact(const TModFolders &folders, const QString &path, const QString &line, TInstallFacts &facts)
{
    TInstalledFact fact;
    QString logLine;
    if (line.startsWith(RemovedPrefix)) {
        // A removal: a game file stood there, and nothing should stand there now.
        fact.Absent = fact.GameExisted = true;
        logLine = line.mid(RemovedPrefix.size());
        if (ParseLogLine(logLine).Kind != lkRemoval)
            Refuse(path, line, QStringLiteral("it names no removal"));
    } else if (line.startsWith(InstalledPrefix)) {
        const QStringList parts = line.mid(InstalledPrefix.size()).split(u'|');
        bool sizeOk = false;
        bool timeOk = false;
        // Size, time and flag come first, then the log line. A log line holding "|" is split too
        // and joined again below: "FILE|10|5|1|a|b" gives the log line "a|b".
        if (parts.size() < 4 || (parts.at(2) != u"0" && parts.at(2) != u"1"))
            Refuse(path, line, QStringLiteral("it is not of the form FILE|size|time|0 or 1|path"));
        fact.Size = parts.at(0).toLongLong(&sizeOk);
        fact.ModifiedNs = parts.at(1).toLongLong(&timeOk);
        fact.GameExisted = parts.at(2) == u"1";
        logLine = parts.mid(3).join(u'|');
        // A number like "12x" fails toLongLong; a negative size is refused, a negative time is
        // not.
        if (!sizeOk || !timeOk || fact.Size < 0 || ParseLogLine(logLine).Kind != lkFile)
            Refuse(path, line, QStringLiteral("it is not of the form FILE|size|time|0 or 1|path"));
    } else {
        Refuse(path, line, QStringLiteral("it begins with neither FILE| nor GONE|"));
    }
    // Checked after either form, so a well-formed line naming a path outside the game folder still
    // refuses the file.
    if (const QString problem = folders.StoredGamePathProblem(ParseLogLine(logLine).Path); !problem.isEmpty())
        Refuse(path, line, problem);
    facts.Add(logLine, fact);
}

} // namespace

const TInstalledFact *TInstallFacts::Find(const QString &logLine) const
{
    const auto it = FFacts.constFind(Key(logLine));
    // A pointer into the table, valid until the next Add.
    return it == FFacts.cend() ? nullptr : &*it;
}

TFactState TInstallFacts::Compare(const QString &logLine, const filestat::Facts &now) const
{
    const TInstalledFact *fact = Find(logLine);
    if (!fact)
        return fsUnknown;
    if (fact->Absent)
        return now.Type == filestat::Facts::Missing ? fsSame : fsChanged;
    if (now.Type == filestat::Facts::Missing)
        return fsMissing;
    // Both size and time must match to the nanosecond: recorded 100 bytes at time T, found 100
    // bytes at T+1, gives fsChanged.
    return now.Type == filestat::Facts::Regular && now.Size == fact->Size && now.ModifiedNs == fact->ModifiedNs
               ? fsSame
               : fsChanged;
}

TFactState TInstallFacts::CompareBytes(const QString &logLine, const filestat::Facts &now, const QString &path,
                                      const std::function<QString()> &modFile, bool *sameBytes) const
{
    if (sameBytes)
        *sameBytes = false;
    const TFactState state = Compare(logLine, now);
    if (state != fsChanged)
        return state;
    // Not null: fsChanged comes only from a stored fact.
    const TInstalledFact *fact = Find(logLine);
    if (fact->Absent || now.Type != filestat::Facts::Regular || now.Size != fact->Size || !SameFileBytes(path, modFile()))
        return state;
    if (sameBytes)
        *sameBytes = true;
    return fsSame;
}

void TInstallFacts::Add(const QString &logLine, const TInstalledFact &fact)
{
    FFacts.insert(Key(logLine), fact);
}

bool SameFileBytes(const QString &path, const QString &other)
{
    const filestat::Facts one = filestat::of(path);
    const filestat::Facts two = filestat::of(other);
    // With the sizes equal, a copy or part of the other is all of it.
    return one.Type == filestat::Facts::Regular && two.Type == filestat::Facts::Regular && one.Size == two.Size
           && fileops::isCopyOrPartOf(path, other);
}

QString FactsHeader()
{
    return Header;
}

QString InstalledFactLine(const QString &logLine, const filestat::Facts &copy, bool gameExisted)
{
    // Built in place: one line per file of a big mod.
    QString line;
    // A qint64 takes at most 20 characters with its sign; 4 covers the flag and three separators.
    line.reserve(InstalledPrefix.size() + 2 * 20 + 4 + logLine.size()); // two numbers, separators
    char digits[24];
    const auto appendNumber = [&](qint64 number) {
        // to_chars writes no terminator; its returned ptr ends the view, so 1234 appends exactly
        // "1234".
        line.append(QLatin1StringView(digits, std::to_chars(digits, digits + sizeof digits, number).ptr));
    };
    line.append(InstalledPrefix);
    appendNumber(copy.Size);
    line.append(u'|');
    appendNumber(copy.ModifiedNs);
    line.append(u'|');
    // The result reads like "FILE|1234|5678|1|" followed by the log line.
    line.append(gameExisted ? u'1' : u'0').append(u'|').append(logLine);
    return line;
}

QString RemovedFactLine(const QString &logLine)
{
    return RemovedPrefix + logLine;
}

TInstallFacts ReadInstallFacts(const TModFolders &folders, const QString &modName)
{
    TInstallFacts facts;
    const QString path = folders.InstallFacts(modName);
    // No file: the facts come back before Present is set, so a caller can tell this from a file
    // holding only the header.
    if (!fileops::entryExists(path))
        return facts;
    QFile file(path);
    if (const fileops::Status opened = fileops::openRegularFile(file, false); !opened)
        throw QvoraError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, opened.Reason()));
    // Checked before reading, so an oversized file is never loaded.
    if (file.size() > MaxFactsBytes)
        throw QvoraError(FormatMessage(
            LookupMessage(QStringLiteral("The install facts file \"%0:s\" is larger than this program "
                                         "ever writes one. Nothing has been changed."),
                          QStringLiteral("strFactsTooLarge")),
            {path}));
    // As much as the file held when its size was checked: a buffer of the largest size
    // allowed would cost far more than most of these small files.
    const QByteArray bytes = file.read(file.size());
    if (file.error() != QFileDevice::NoError)
        throw QvoraError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    const QStringList lines = textfile::splitLines(textfile::decode(bytes));
    // An empty file is refused like one with a wrong header.
    if (lines.isEmpty() || lines.first() != Header)
        Refuse(path, lines.value(0), QStringLiteral("it is not the header \"%1\"").arg(Header));
    // Any bad line throws, so a partly read set of facts never reaches the caller.
    for (qsizetype i = 1; i < lines.size(); ++i)
        ParseFact(folders, path, lines.at(i), facts);
    facts.Present = true;
    return facts;
}
