#pragma once
// MD5 digests of whole streams (RFC 1321) and their text form.
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>

class QIODevice;

using TDigest = std::array<quint8, 16>;

// Called after each block: the block's number (from 1), the stream position after it and the
// stream size. It cannot stop the digest by its result; it may raise an exception, which
// leaves StreamDigest with nothing stored.
using TDigestProgressProc = std::function<void(qint64 BlockCount, qint64 Position, qint64 Size)>;

// Block length of StreamDigest: a file of 65,536 bytes is read as 65,535 bytes and 1 byte.
constexpr qint64 DigestBlockSize = 65535;

// Fills Result with the digest of the stream's whole content, read from position 0 whatever
// the position was. Without a stream it returns and leaves Result untouched. A read that
// returns fewer bytes than asked (the file shrank meanwhile) raises QvoraError naming the file.
void StreamDigest(QIODevice *Stream, const TDigestProgressProc &Progress, TDigest &Result);

// 32 lower-case hexadecimal characters, high nibble first.
QString DigestToHex(const TDigest &Digest);
