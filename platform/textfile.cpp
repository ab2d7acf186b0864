/*
 * Reads and writes text files on top of fileops. Reading opens a regular file, picks the encoding
 * from a BOM or from UTF-8 validity, and cuts the text at any line end. Whole-content writes go
 * through Replacement, which SaveFile and replaceContent share: open a temporary beside the target
 * (or, when allowed, the target itself), buffer the writes, then commit by rename or by
 * overwriting in place. LineWriter instead hands each batch of CR LF lines to the file at once.
 */
#include "platform/textfile.h"

#include "base/error.h"
#include "platform/fileops.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>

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

// With a UTF-8 BOM, markLength 3 skips EF BB BF and decodes the rest.
QString withoutMark(const QByteArray &bytes, qsizetype markLength, QStringDecoder::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes).sliced(markLength));
}

} // namespace

// The BOM tests come before the validity test. Empty input has no BOM, is valid UTF-8, and gives
// an empty string.
QString decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return withoutMark(bytes, 3, QStringDecoder::Utf8);
    if (bytes.startsWith("\xFF\xFE"))
        return withoutMark(bytes, 2, QStringDecoder::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return withoutMark(bytes, 2, QStringDecoder::Utf16BE);

    // A single invalid sequence anywhere sends the whole file to Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decodeWindows1252(bytes);
}

// "a\r\nb\rc\n" gives a, b, c; "a\n\nb" gives a, empty, b; empty text gives no lines.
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
        // CR followed by LF is one line end, not two.
        if (c == u'\r' && i + 1 < length && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < length)
        lines.append(text.mid(start));
    return lines;
}

// Every line, the last included, ends in CR LF, so splitLines gives back the same lines: ["a", ""]
// becomes "a\r\n\r\n" and splits back into "a" and "".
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
    // readAll does not throw, so a read that stopped partway shows only in error().
    if (file.error() != QFileDevice::NoError)
        throw QvoraError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    return bytes;
}

QStringList readLines(const QString &path, fileops::Links links)
{
    return splitLines(decode(readBytes(path, links)));
}

namespace {

[[noreturn]] void cannotWrite(const QString &path, const fileops::Status &status)
{
    throw QvoraError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, status.Reason()));
}

// A replacement under way: SaveFile's state, also used for one write of a whole content.
struct Replacement {
    QString Path;
    fileops::FileWriter File;
    // Set when the folder refused the temporary file: everything is kept until commit and
    // written into the file itself.
    bool InPlace = false;
    QByteArray Pending;
    bool Committed = false;

    // Falls back to the file itself only when the temporary was refused with EACCES or EPERM and
    // how allows it; if that open also fails, the first error is returned.
    fileops::Status Open(Replace how)
    {
        const fileops::Status beside = File.openBeside(Path);
        if (beside || how != Replace::AtomicallyOrInPlace || (beside.Error != EACCES && beside.Error != EPERM))
            return beside;
        if (!File.open(Path, fileops::FileWriter::Existing))
            return beside;
        InPlace = true;
        return {};
    }

    // Ten writes of 10 KiB: the first six stay buffered (60 KiB), and the seventh makes 70 KiB,
    // which is at least 65536, so it goes out in one write. In place, nothing reaches the file
    // before Commit.
    fileops::Status Write(const QByteArray &bytes)
    {
        Pending += bytes;
        // Written in pieces of a useful size rather than a system call per line.
        if (InPlace || Pending.size() < (64 << 10))
            return {};
        const fileops::Status status = File.write(Pending);
        Pending.clear();
        return status;
    }

    fileops::Status Commit(Durability durability)
    {
        // Reserving first makes a full disk fail before anything is overwritten; the resize cuts
        // off any old content longer than the new. Close always runs, and an earlier failure is
        // reported before close's.
        if (InPlace) {
            fileops::Status status = File.reserve(Pending.size());
            if (status)
                status = File.writeAt(0, Pending.constData(), Pending.size());
            if (status)
                status = File.resize(Pending.size());
            if (status && durability == Durability::Synced)
                status = File.sync();
            const fileops::Status closed = File.close();
            return status ? closed : status;
        }
        // The buffered remainder is written, and on failure the temporary is discarded so the old
        // file stays; otherwise replace puts it in place.
        if (!Pending.isEmpty()) {
            if (const fileops::Status status = File.write(Pending); !status) {
                File.discard();
                return status;
            }
        }
        return File.replace(Path, durability);
    }
};

} // namespace

struct SaveFile::Impl : Replacement {};

SaveFile::SaveFile(const QString &path, Replace how) : d(std::make_unique<Impl>())
{
    d->Path = path;
    if (const fileops::Status status = d->Open(how); !status)
        cannotWrite(path, status);
}

SaveFile::~SaveFile() = default;

void SaveFile::write(const QByteArray &bytes)
{
    if (d->Committed)
        cannotWrite(d->Path, {EBADF});
    // After a failed write the temporary is discarded and the object counts as committed, so later
    // calls raise EBADF without touching the file.
    if (const fileops::Status status = d->Write(bytes); !status) {
        d->File.discard();
        d->Committed = true;
        cannotWrite(d->Path, status);
    }
}

void SaveFile::commit(Durability durability)
{
    if (d->Committed)
        cannotWrite(d->Path, {EBADF});
    // Marked before the attempt, so a failed commit cannot be tried again.
    d->Committed = true;
    if (const fileops::Status status = d->Commit(durability); !status)
        cannotWrite(d->Path, status);
}

QString SaveFile::path() const
{
    return d->Path;
}

// The same steps as SaveFile, with the outcome returned instead of raised; a failed open or write
// discards the temporary.
fileops::Status replaceContent(const QString &path, const QByteArray &bytes, Replace how, Durability durability)
{
    Replacement file;
    file.Path = path;
    fileops::Status status = file.Open(how);
    if (status)
        status = file.Write(bytes);
    if (status)
        return file.Commit(durability);
    file.File.discard();
    return status;
}

void writeLines(const QString &path, const QStringList &lines, Replace how, Durability durability)
{
    if (const fileops::Status status = replaceContent(path, encodeLines(lines), how, durability); !status)
        cannotWrite(path, status);
}

struct LineWriter::Impl {
    QString Path;
    fileops::FileWriter File;
};

LineWriter::LineWriter(const QString &path, Mode mode) : d(std::make_unique<Impl>())
{
    d->Path = path;
    const auto how = mode == Truncate ? fileops::FileWriter::Truncate : fileops::FileWriter::Append;
    if (const fileops::Status opened = d->File.open(path, how); !opened)
        throw QvoraError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, opened.Reason()));
}

LineWriter::~LineWriter() = default;

void LineWriter::append(const QString &line)
{
    append(QStringList{line});
}

void LineWriter::append(const QStringList &lines)
{
    if (!d->File.isOpen())
        throw QvoraError(QStringLiteral("Cannot write file \"%1\". It has been closed.").arg(d->Path));
    // Encoded straight into one buffer: no string per line on the way. Each line on its own (a
    // lone surrogate, which no name read from the disk holds, becomes U+FFFD).
    qsizetype most = 0;
    // Each UTF-16 unit needs at most 3 UTF-8 bytes (a surrogate pair is 2 units and 4 bytes), plus
    // 2 for CR LF, so the buffer never overflows: "é" reserves 5 bytes and uses 4. The truncate
    // then drops the unused part.
    for (const QString &line : lines)
        most += 3 * line.size() + 2;
    QByteArray bytes(most, Qt::Uninitialized);
    char *end = bytes.data();
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    for (const QString &line : lines) {
        end = encoder.appendToBuffer(end, line);
        *end++ = '\r';
        *end++ = '\n';
    }
    bytes.truncate(end - bytes.data());
    if (const fileops::Status status = d->File.write(bytes); !status)
        cannotWrite(d->Path, status);
}

void LineWriter::sync()
{
    if (!d->File.isOpen())
        throw QvoraError(QStringLiteral("Cannot write file \"%1\". It has been closed.").arg(d->Path));
    if (const fileops::Status status = d->File.sync(); !status)
        cannotWrite(d->Path, status);
}

// Closing an already closed writer does nothing. A sync failure is reported ahead of a close
// failure, and close is still attempted.
void LineWriter::close(Durability durability)
{
    if (!d->File.isOpen())
        return;
    fileops::Status status;
    if (durability == Durability::Synced)
        status = d->File.sync();
    const fileops::Status closed = d->File.close();
    if (!status || !closed)
        cannotWrite(d->Path, status ? closed : status);
}

QString LineWriter::path() const
{
    return d->Path;
}

} // namespace textfile
