/*
 * Computes the MD5 digest of a whole stream and formats a digest as text. StreamDigest rewinds the
 * stream and feeds it to QCryptographicHash one fixed-size block at a time, reporting progress
 * after each block. It stores the 16 bytes in the caller's TDigest only once every block has been
 * read. DigestToHex then turns that array into lower-case hexadecimal.
 */
#include "snapshot/md5_2.h"

#include "base/error.h"

#include <QCryptographicHash>
#include <QFileDevice>
#include <QIODevice>

#include <algorithm>
#include <memory>

namespace {

QString StreamName(QIODevice *stream)
{
    if (const auto *file = qobject_cast<QFileDevice *>(stream))
        return file->fileName();
    return QStringLiteral("(stream)");
}

} // namespace

void StreamDigest(QIODevice *Stream, const TDigestProgressProc &Progress, TDigest &Result)
{
    if (!Stream)
        return;
    // QCryptographicHash measured as fast as OpenSSL's EVP here, without another library.
    QCryptographicHash md5(QCryptographicHash::Md5);
    const qint64 size = Stream->size();
    // The first read asks for at most one block. An empty stream gives length 0, so the loop never
    // runs and Result gets the digest of empty input.
    qint64 length = std::min(size, DigestBlockSize);
    if (!Stream->seek(0))
        throw QvoraError(QStringLiteral("Cannot read file \"%1\". %2").arg(StreamName(Stream), Stream->errorString()));
    // One buffer per call: memory does not grow with the file.
    const auto buffer = std::make_unique<char[]>(DigestBlockSize);
    qint64 position = 0;
    qint64 block = 0;
    while (position < size) {
        const qint64 got = Stream->read(buffer.get(), length);
        // A short read, or -1 for an error, stops with QvoraError before Result is written, so
        // Result keeps whatever it held.
        if (got != length)
            throw QvoraError(QStringLiteral("Cannot read file \"%1\": it became shorter while it was read (stream read error).")
                                 .arg(StreamName(Stream)));
        md5.addData(QByteArrayView(buffer.get(), length));
        position += length;
        // For example, with size 65,536 the first pass reads 65,535 bytes and the second reads 1.
        // After that, position equals size, length is 0 and the loop ends.
        length = std::min(size - position, DigestBlockSize);
        ++block;
        if (Progress)
            Progress(block, position, size);
    }
    const QByteArray digest = md5.result();
    // The MD5 result is 16 bytes, exactly TDigest's size.
    std::copy(digest.cbegin(), digest.cend(), Result.begin());
}

QString DigestToHex(const TDigest &Digest)
{
    static constexpr char Hex[] = "0123456789abcdef";
    QString text(32, Qt::Uninitialized);
    for (int i = 0; i < 16; ++i) {
        // Each byte gives two characters, high nibble first: 0xA7 gives "a" then "7".
        text[2 * i] = QLatin1Char(Hex[Digest[i] >> 4]);
        text[2 * i + 1] = QLatin1Char(Hex[Digest[i] & 0x0F]);
    }
    return text;
}
