/*
 * Maps raw file-name bytes to QString and back without loss. decode keeps valid UTF-8 as text and
 * turns every other byte into a lone surrogate, encode writes those surrogates back as their
 * bytes, and display renders both kinds for a one-line message. decode relies on sequenceLength to
 * find where valid UTF-8 stops, and encode and display both ask escapedByte which characters stand
 * for bytes.
 */
#include "platform/filenames.h"

#include <QUtf8StringView>

namespace filenames {

namespace {

bool continuation(char byte)
{
    return (uchar(byte) & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at bytes[i], or 0 when none starts there (a stray
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
qsizetype sequenceLength(const QByteArray &bytes, qsizetype i)
{
    const uchar lead = uchar(bytes.at(i));
    const qsizetype left = bytes.size() - i;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && continuation(bytes.at(i + 1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !continuation(bytes.at(i + 1)) || !continuation(bytes.at(i + 2)))
            return 0;
        const uchar second = uchar(bytes.at(i + 1));
        // After E0 the second byte must be at least A0, which rules out overlong forms; after ED
        // it must be at most 9F, which rules out the surrogate range.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !continuation(bytes.at(i + 1)) || !continuation(bytes.at(i + 2)) ||
            !continuation(bytes.at(i + 3)))
            return 0;
        const uchar second = uchar(bytes.at(i + 1));
        // A second byte below 90 after F0 would be overlong, and one above 8F after F4 would go
        // past U+10FFFF.
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
            return 0;
        return 4;
    }
    // The leads C0, C1 and F5 to FF, and stray continuation bytes, never start a sequence.
    return 0;
}

} // namespace

QString decode(const QByteArray &bytes)
{
    if (QUtf8StringView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    QString name;
    name.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype length = sequenceLength(bytes, i);
        if (length > 0) {
            name += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        } else {
            // Only bytes of 0x80 and above get here, since ASCII always has length 1, so the
            // result lies in U+DC80 to U+DCFF: the bytes a, 0xFF, b become a, U+DCFF, b.
            name += QChar(char16_t(0xDC00 + uchar(bytes.at(i))));
            ++i;
        }
    }
    return name;
}

int escapedByte(const QString &name, qsizetype i)
{
    const char16_t c = name.at(i).unicode();
    // The low half of a valid surrogate pair may fall in the same range.
    if (c < 0xDC80 || c > 0xDCFF || (i > 0 && name.at(i - 1).isHighSurrogate()))
        return -1;
    return c - 0xDC00;
}

QByteArray encode(const QString &name)
{
    QByteArray bytes;
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const int byte = escapedByte(name, i);
        if (byte < 0)
            continue;
        bytes += QStringView(name).sliced(start, i - start).toUtf8();
        bytes += char(byte);
        start = i + 1;
    }
    // When no escape is found the name is plain text and is encoded in one pass.
    if (start == 0)
        return name.toUtf8();
    return bytes + QStringView(name).sliced(start).toUtf8();
}

QString display(const QString &name)
{
    QString shown;
    shown.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const int byte = escapedByte(name, i);
        if (c == u'\t')
            shown += QStringLiteral("\\t");
        else if (c == u'\r')
            shown += QStringLiteral("\\r");
        else if (c == u'\n')
            shown += QStringLiteral("\\n");
        else if (byte >= 0 || c < 0x20 || c == 0x7F)
            shown += QStringLiteral("\\x") + QString::number(byte >= 0 ? byte : int(c), 16).toUpper().rightJustified(2, u'0');
        else
            shown += name.at(i);
    }
    return shown;
}

} // namespace filenames
