/*
 * Parses the language file into sections of key and value pairs in file order, keeping duplicates,
 * and answers lookups by scanning from the end so that later definitions win. OpenLanguageFile
 * reads and decodes a file, giving null when it is absent or cannot be read. LookupMessage reads
 * section "Messages" of the global file and turns markers into line breaks.
 */
#include "i18n/xl8.h"

#include "platform/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

std::shared_ptr<TLanguageFile> LanguageFile;

namespace {

const QString LineBreakMarker = QStringLiteral("*|*");

bool isTrimmed(QChar c)
{
    // Control characters such as NUL are not whitespace to isSpace, so they are caught by their
    // category.
    return c.isSpace() || c.category() == QChar::Other_Control;
}

// Translators' files carry stray tabs, blanks and control characters at both ends.
QString trimText(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin).toString();
}

// The built-in texts stay; the warning still tells why the translation is missing.
void warnUnreadable(const QFile &file)
{
    qWarning("Cannot read the language file \"%s\". %s", qPrintable(file.fileName()),
             qPrintable(file.errorString()));
}

} // namespace

TLanguageFile TLanguageFile::Parse(const QString &text)
{
    TLanguageFile file;
    TLanguageSection *current = nullptr;
    for (const QString &rawLine : textfile::splitLines(text)) {
        const QString line = trimText(rawLine);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // "[]" starts a section with an empty name. Lines that come before any section header are
        // dropped.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            file.Sections.append({trimText(QStringView(line).sliced(1, line.size() - 2)), {}});
            // The pointer is taken again after every append to Sections, so it never refers to an
            // entry that has moved.
            current = &file.Sections.last();
            continue;
        }
        if (!current)
            continue;
        // Only the first '=' splits the line, so "a=b=c" gives key "a" and value "b=c". A line
        // without '=' is ignored.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        current->Entries.append({trimText(QStringView(line).first(eq)),
                                 trimText(QStringView(line).sliced(eq + 1))});
    }
    return file;
}

QString TLanguageFile::ReadString(const QString &section, const QString &key,
                                  const QString &def) const
{
    const QString wantedSection = section.toUpper();
    for (auto s = Sections.crbegin(); s != Sections.crend(); ++s) {
        if (s->Name.toUpper() != wantedSection)
            continue;
        // Only the last section of that name counts, even when it lacks the key.
        const QString wantedKey = key.toUpper();
        // Keys compare without regard to case, and within a section the last of several equal keys
        // wins.
        for (auto e = s->Entries.crbegin(); e != s->Entries.crend(); ++e) {
            if (e->first.toUpper() == wantedKey)
                return e->second;
        }
        return def;
    }
    return def;
}

std::shared_ptr<TLanguageFile> OpenLanguageFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        warnUnreadable(file);
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    // A read error after a successful open also keeps the built-in texts, instead of parsing bytes
    // that may be partial.
    if (file.error() != QFileDevice::NoError) {
        warnUnreadable(file);
        return nullptr;
    }
    return std::make_shared<TLanguageFile>(TLanguageFile::Parse(textfile::decode(bytes)));
}

QString LookupMessage(const QString &def, const QString &key)
{
    if (!LanguageFile)
        return def;
    const QString value = LanguageFile->ReadString(QStringLiteral("Messages"), key, def);
    if (!value.contains(LineBreakMarker))
        return value;
    // Empty segments are not joined while the result is still empty, so any number of
    // leading markers gives exactly one leading line break.
    QString result;
    QStringView rest(value);
    qsizetype pos;
    // Each segment before a marker is appended, with a break before it once the result has text.
    // "a*|**|*b" gives "a\r\n\r\nb", and "a*|*b*|*c" gives "a\r\nb\r\nc".
    while ((pos = rest.indexOf(LineBreakMarker)) >= 0) {
        const QStringView segment = rest.first(pos);
        if (!result.isEmpty())
            result += u"\r\n";
        result += segment;
        rest = rest.sliced(pos + LineBreakMarker.size());
    }
    // The text after the last marker always follows a break, so "a*|*" ends in "\r\n".
    result += u"\r\n";
    result += rest;
    return result;
}
