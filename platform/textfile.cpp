#include "platform/textfile.h"

#include "base/error.h"
#include "platform/faulthook.h"
#include "platform/fileops.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace textfile {

namespace {

QString decodeWindows1252(const QByteArray &bytes)
{
    // Files written by the Windows program are in its ANSI code page. encodingForName does not
    // know this name, the decoder's constructor does (through ICU).
    QStringDecoder decoder("windows-1252");
    if (!decoder.isValid()) {
        // Without ICU: Latin-1 differs from Windows-1252 only in 0x80-0x9F.
        return QString::fromLatin1(bytes);
    }
    return decoder.decode(bytes);
}

QString withoutMark(const QByteArray &bytes, qsizetype markLength, QStringDecoder::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes).sliced(markLength));
}

} // namespace

QString decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return withoutMark(bytes, 3, QStringDecoder::Utf8);
    if (bytes.startsWith("\xFF\xFE"))
        return withoutMark(bytes, 2, QStringDecoder::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return withoutMark(bytes, 2, QStringDecoder::Utf16BE);

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decodeWindows1252(bytes);
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    const qsizetype length = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < length && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < length)
        lines.append(text.mid(start));
    return lines;
}

QByteArray encodeLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

QByteArray readBytes(const QString &path, fileops::Links links)
{
    QFile file(path);
    if (const fileops::Status opened = fileops::openRegularFile(file, false, false, links); !opened)
        throw QvoraError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, opened.Reason()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw QvoraError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    return bytes;
}

QStringList readLines(const QString &path, fileops::Links links)
{
    return splitLines(decode(readBytes(path, links)));
}

void writeLines(const QString &path, const QStringList &lines, Replace how)
{
    if (const int injected = faulthook::beforeChange(faulthook::NeedsSpace))
        throw QvoraError(QStringLiteral("Cannot write file \"%1\". %2")
                             .arg(path, fileops::Status{injected}.Reason()));
    // QSaveFile writes a temporary file beside the target and renames it over the target on
    // commit, so readers never see a half-written file.
    QSaveFile file(path);
    // The fallback opens the file itself, truncated, when creating the temporary file is
    // refused for want of permission; commit then flushes and closes it.
    file.setDirectWriteFallback(how == Replace::AtomicallyOrInPlace);
    const QByteArray bytes = encodeLines(lines);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw QvoraError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
}

struct LineWriter::Impl {
    QString path;
    QFile file;
};

LineWriter::LineWriter(const QString &path, Mode mode) : d(std::make_unique<Impl>())
{
    d->path = path;
    d->file.setFileName(path);
    if (const fileops::Status opened = fileops::openRegularFile(d->file, true, mode == Truncate); !opened)
        throw QvoraError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, opened.Reason()));
}

LineWriter::~LineWriter() = default;

void LineWriter::append(const QString &line)
{
    append(QStringList{line});
}

void LineWriter::append(const QStringList &lines)
{
    if (!d->file.isOpen())
        throw QvoraError(QStringLiteral("Cannot write file \"%1\". It has been closed.").arg(d->path));
    if (const int injected = faulthook::beforeChange(faulthook::NeedsSpace))
        throw QvoraError(QStringLiteral("Cannot write file \"%1\". %2")
                             .arg(d->path, fileops::Status{injected}.Reason()));
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    if (d->file.write(bytes) != bytes.size() || !d->file.flush())
        throw QvoraError(QStringLiteral("Cannot write file \"%1\". %2").arg(d->path, d->file.errorString()));
}

void LineWriter::close()
{
    if (!d->file.isOpen())
        return;
    // QFile::close clears the error state when flushing and closing succeed.
    d->file.close();
    if (d->file.error() != QFileDevice::NoError)
        throw QvoraError(QStringLiteral("Cannot write file \"%1\". %2").arg(d->path, d->file.errorString()));
}

QString LineWriter::path() const
{
    return d->path;
}

} // namespace textfile
