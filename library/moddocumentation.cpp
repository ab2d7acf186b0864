#include "library/moddocumentation.h"

#include "engine/modname.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QFile>

namespace {

constexpr int MaxTip = 255;
// A tip needs at most a few hundred characters: reading more of a large file would only
// make the pointer wait.
constexpr qint64 TipReadLimit = 64 * 1024;

QString FirstQvoraFile(const QString &folder)
{
    QList<fileops::FolderEntry> entries;
    if (!fileops::readFolder(folder, entries))
        return {};
    for (const fileops::FolderEntry &entry : entries) {
        if (!entry.IsFolder && !entry.IsOther && !entry.IsLink && entry.Name.endsWith(".qvora", Qt::CaseInsensitive))
            return paths::withTrailingSlash(folder) + entry.Name;
    }
    return {};
}

// The first part of the file as text; false when it cannot be read.
bool ReadBeginning(const QString &path, QString &text)
{
    QFile file(path);
    if (!fileops::openRegularFile(file, false))
        return false;
    QByteArray bytes = file.read(TipReadLimit + 1);
    if (file.error() != QFileDevice::NoError)
        return false;
    if (bytes.size() > TipReadLimit) {
        // Cut at a line end (or at least at a plain ASCII byte) so that a UTF-8 sequence is
        // never split and the text keeps decoding as UTF-8.
        qsizetype cut = bytes.lastIndexOf('\n');
        if (cut < 0)
            for (cut = TipReadLimit - 1; cut > 0 && static_cast<unsigned char>(bytes.at(cut)) >= 0x80; --cut) {}
        bytes.truncate(cut);
    }
    text = textfile::decode(bytes);
    return true;
}

} // namespace

QString DocumentationFolder(const QString &modFolder)
{
    return paths::withTrailingSlash(paths::resolveNoCase(paths::withTrailingSlash(modFolder), "documentation"));
}

QStringList DocumentationFiles(const QString &modFolder)
{
    QStringList names;
    QList<fileops::FolderEntry> entries;
    if (!fileops::readFolder(DocumentationFolder(modFolder), entries))
        return names;
    for (const fileops::FolderEntry &entry : entries)
        if (!entry.IsFolder)
            names << entry.Name;
    return names;
}

QString WrapText(const QString &text, int maxColumns)
{
    QString out;
    out.reserve(text.size() + text.size() / maxColumns * 2 + 2);
    qsizetype lineStart = 0;  // where the current line begins in text
    qsizetype breakAfter = -1; // the last blank, hyphen or tab of the line outside quotes
    qsizetype copied = 0;     // text before this index is in out
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool quoted = !quote.isNull();
        if (!quoted && (c == u'\r' || c == u'\n')) {
            lineStart = i + 1;
            breakAfter = -1;
            continue;
        }
        if (i - lineStart + 1 > maxColumns && breakAfter >= lineStart) {
            out += QStringView(text).mid(copied, breakAfter + 1 - copied);
            out += QStringLiteral("\r\n");
            copied = lineStart = breakAfter + 1;
            breakAfter = -1;
        }
        if (quoted) {
            if (c == quote)
                quote = QChar();
        } else if (c == u' ' || c == u'-' || c == u'\t') {
            breakAfter = i;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        }
    }
    out += QStringView(text).mid(copied);
    return out;
}

QString ModToolTip(const QString &modFolder)
{
    QString path = FirstQvoraFile(DocumentationFolder(modFolder));
    if (path.isEmpty())
        path = FirstQvoraFile(modFolder);
    QString text;
    // An unreadable file (locked, removed meanwhile, not a regular file) only means no tip:
    // the pointer resting on an item must never raise a message.
    if (path.isEmpty() || !ReadBeginning(path, text))
        return {};
    QString tip;
    for (const QString &line : textfile::splitLines(text)) {
        tip += WrapText(line + QStringLiteral("\r\n"));
        if (tip.size() > MaxTip)
            break;
    }
    tip.chop(2);
    if (tip.size() <= MaxTip)
        return tip;
    const qsizetype blank = tip.lastIndexOf(u' ', MaxTip - 2);
    // Without a blank in reach the text is cut at the 254th character.
    return TrimBlanks(tip.left(blank >= 0 ? blank + 1 : MaxTip - 1)) + QStringLiteral("...");
}
