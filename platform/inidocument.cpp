/*
 * Keeps an INI file as a list of parsed lines, each holding its original text with its kind, name
 * and value, so that unchanged lines come back byte for byte through lines(). A section is a Range
 * from its first matching header up to the next header. An empty section name stands for the lines
 * before the first header, with header -1. Reads go through find and findKey. Writes build a
 * checked key line with keyLine and insert, replace or remove whole lines, so that IniFile can
 * compare lines() before and after an edit.
 */
#include "platform/inidocument.h"

#include "base/error.h"

#include <QHash>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Only blanks and tabs: other white space is part of a name or value.
QStringView trimBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.sliced(start, end - start);
}

bool sameName(QStringView a, QStringView b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

QString unquote(const QString &raw)
{
    // "\"a b\"" and "'x'" lose their quotes; a lone "\"" or a mismatched "\"a'" stays as it is.
    if (raw.size() >= 2 && (raw.front() == u'"' || raw.front() == u'\'') && raw.back() == raw.front())
        return raw.mid(1, raw.size() - 2);
    return raw;
}

// Reading trims the value; quoting keeps blanks at its ends.
QString encodeValue(const QString &value)
{
    // " x" is written as "\" x\"", which trims to the same text and which unquote turns back into
    // " x".
    if (!value.isEmpty() && (isBlank(value.front()) || isBlank(value.back())))
        return u'"' + value + u'"';
    return value;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

IniDocument::IniDocument(const QString &path, const QStringList &lines) : FPath(path)
{
    FLines.reserve(lines.size());
    for (const QString &text : lines)
        FLines.append(parse(text));
}

QStringList IniDocument::lines() const
{
    QStringList result;
    result.reserve(FLines.size());
    for (const Line &line : FLines)
        result.append(line.text);
    return result;
}

IniDocument::Line IniDocument::parse(const QString &text)
{
    Line line;
    line.text = text;
    const QStringView trimmed = trimBlanks(text);
    // A line that is empty or only blanks gets no name or value and keeps the kind a Line starts
    // with.
    if (trimmed.isEmpty())
        return line;
    // Text after the "]" is ignored; a "[" line without "]" is read as a key if it has "=", else
    // as Other.
    const qsizetype close = trimmed.front() == u'[' ? trimmed.indexOf(u']') : -1;
    if (close > 0) {
        line.kind = Kind::Header;
        line.name = trimBlanks(trimmed.sliced(1, close - 1)).toString();
    } else if (const qsizetype equals = trimmed.indexOf(u'='); equals >= 0) {
        line.kind = Kind::Key;
        // "a = b = c" gives name "a" and value "b = c": only the first "=" splits.
        line.name = trimBlanks(trimmed.first(equals)).toString();
        line.value = trimBlanks(trimmed.sliced(equals + 1)).toString();
    } else {
        line.kind = Kind::Other;
    }
    return line;
}

std::optional<IniDocument::Range> IniDocument::find(const QString &section) const
{
    const QStringView target = trimBlanks(section);
    qsizetype header = -1;
    if (!target.isEmpty()) {
        // Only the first matching header counts; a later header with the same name starts a
        // separate section that find does not return.
        for (qsizetype i = 0; i < FLines.size() && header < 0; ++i) {
            if (FLines.at(i).kind == Kind::Header && sameName(FLines.at(i).name, target))
                header = i;
        }
        if (header < 0)
            return std::nullopt;
    }
    qsizetype end = header + 1;
    while (end < FLines.size() && FLines.at(end).kind != Kind::Header)
        ++end;
    return Range{header, end};
}

qsizetype IniDocument::findKey(const Range &range, const QString &key) const
{
    const QStringView target = trimBlanks(key);
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        if (FLines.at(i).kind == Kind::Key && sameName(FLines.at(i).name, target))
            return i;
    }
    return -1;
}

bool IniDocument::hasSection(const QString &section) const
{
    const std::optional<Range> range = find(section);
    if (!range)
        return false;
    if (range->header >= 0)
        return true;
    // Before the first header a section exists only when it holds a key, so comments alone there
    // do not count.
    for (qsizetype i = 0; i < range->end; ++i) {
        if (FLines.at(i).kind == Kind::Key)
            return true;
    }
    return false;
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const std::optional<Range> range = find(section);
    if (!range)
        return std::nullopt;
    const qsizetype index = findKey(*range, key);
    if (index < 0)
        return std::nullopt;
    return unquote(FLines.at(index).value);
}

QStringList IniDocument::keys(const QString &section) const
{
    QStringList result;
    const std::optional<Range> range = find(section);
    if (!range)
        return result;
    for (qsizetype i = range->header + 1; i < range->end; ++i) {
        if (FLines.at(i).kind == Kind::Key)
            result.append(FLines.at(i).name);
    }
    return result;
}

QList<QPair<QString, QString>> IniDocument::entries(const QString &section) const
{
    QList<QPair<QString, QString>> result;
    const std::optional<Range> range = find(section);
    if (!range)
        return result;
    for (qsizetype i = range->header + 1; i < range->end; ++i) {
        const Line &line = FLines.at(i);
        if (line.kind == Kind::Key)
            result.append({line.name, unquote(line.value)});
    }
    return result;
}

QString IniDocument::keyLine(const QString &section, const QString &key, const QString &value) const
{
    // Without these checks a name or value could inject further lines, or a key be stored
    // that reads back as a header or as another key.
    const QString sectionName = trimBlanks(section).toString();
    if (hasLineBreak(sectionName) || sectionName.contains(u']')) {
        throw QvoraError(QStringLiteral("Cannot write to \"%1\": the section name \"%2\" cannot hold a "
                                        "line break or \"]\".").arg(FPath, sectionName));
    }
    const QString keyName = trimBlanks(key).toString();
    const QString text = keyName + u'=' + encodeValue(value);
    // A key name "[x]" gives the text "[x]=1", which parses as a header, so it is refused here.
    if (keyName.isEmpty() || hasLineBreak(keyName) || keyName.contains(u'=')
        || parse(text).kind != Kind::Key) {
        throw QvoraError(QStringLiteral("Cannot write to \"%1\": the key name \"%2\" must not be empty, "
                                        "hold a line break or \"=\", or look like a section header.")
                             .arg(FPath, keyName));
    }
    if (hasLineBreak(value)) {
        throw QvoraError(QStringLiteral("Cannot write to \"%1\": the value of the key \"%2\" cannot hold a "
                                        "line break.").arg(FPath, keyName));
    }
    return text;
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    // keyLine throws before anything changes, so a rejected write leaves the document as it was.
    const Line line = parse(keyLine(section, key, value));
    const std::optional<Range> range = find(section);
    if (!range) {
        // A missing section is appended at the end with its trimmed name as header, directly
        // followed by the key.
        FLines.append(parse(u'[' + trimBlanks(section).toString() + u']'));
        FLines.append(line);
        return;
    }
    const qsizetype index = findKey(*range, key);
    if (index >= 0) {
        // The name keeps the spelling it has in the file.
        if (FLines.at(index).value != line.value)
            FLines[index] = parse(FLines.at(index).name + u'=' + line.value);
        return;
    }
    // After the section's last line that is not blank, so that blank lines separating it from
    // the next section stay where they are.
    qsizetype insertAt = range->header + 1;
    for (qsizetype i = range->end - 1; i > range->header; --i) {
        if (FLines.at(i).kind != Kind::Blank) {
            insertAt = i + 1;
            break;
        }
    }
    FLines.insert(insertAt, line);
}

void IniDocument::removeKey(const QString &section, const QString &key)
{
    const std::optional<Range> range = find(section);
    if (!range)
        return;
    const qsizetype index = findKey(*range, key);
    if (index >= 0)
        FLines.removeAt(index);
}

void IniDocument::removeSection(const QString &section)
{
    if (!hasSection(section))
        return;
    const Range range = *find(section);
    const qsizetype first = range.header < 0 ? 0 : range.header;
    FLines.remove(first, range.end - first);
}

void IniDocument::replaceSection(const QString &section, const QList<QPair<QString, QString>> &pairs)
{
    // Only the first occurrence of the section is removed.
    removeSection(section);
    if (find(section)) {
        // A later duplicate of the section (or the keys before the first header) now takes
        // the writes.
        for (const QPair<QString, QString> &pair : pairs)
            setValue(section, pair.first, pair.second);
        return;
    }
    // The section is new at the end: write it in one pass, a repeated key replacing the value
    // of its first line as setValue would.
    if (pairs.isEmpty())
        return;
    FLines.append(parse(u'[' + trimBlanks(section).toString() + u']'));
    QHash<QString, qsizetype> lineOfKey;
    for (const QPair<QString, QString> &pair : pairs) {
        // keyLine can throw here after the header is appended; update then writes nothing, since
        // it replaces the file only after the edit returns.
        const Line line = parse(keyLine(section, pair.first, pair.second));
        // Names are matched case-folded: pairs ("Key", "1") and ("KEY", "2") give the single line
        // "Key=2".
        const QString folded = line.name.toCaseFolded();
        const auto existing = lineOfKey.constFind(folded);
        if (existing == lineOfKey.constEnd()) {
            lineOfKey.insert(folded, FLines.size());
            FLines.append(line);
        } else if (FLines.at(*existing).value != line.value) {
            FLines[*existing] = parse(FLines.at(*existing).name + u'=' + line.value);
        }
    }
}
