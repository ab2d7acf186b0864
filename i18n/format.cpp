/*
 * Walks the format once, copying ordinary characters and replacing each recognised placeholder
 * with its argument. "%s" uses the argument's string form and "%d" its integer form. An explicit
 * index also moves the running position, so the next bare placeholder takes the argument after the
 * indexed one.
 */
#include "i18n/format.h"

QString FormatMessage(const QString &format, const QVariantList &args)
{
    QString out;
    out.reserve(format.size() + 32);
    int next = 0;
    const int n = format.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != u'%' || i + 1 >= n) {
            out += c;
            continue;
        }
        if (format.at(i + 1) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // Optional "index:" then the conversion letter.
        int j = i + 1;
        int index = -1;
        int k = j;
        while (k < n && format.at(k).isDigit())
            ++k;
        // Digits count as an index only when a colon follows. In "%5d" the scan stops at 'd', so
        // the conversion letter is '5', which is not recognised; the percent sign is copied and
        // "%5d" comes out unchanged.
        if (k > j && k < n && format.at(k) == u':') {
            index = format.mid(j, k - j).toInt();
            j = k + 1;
        }
        if (j >= n) {
            out += format.mid(i);
            break;
        }
        const QChar conv = format.at(j).toLower();
        if (conv != u's' && conv != u'd') {
            out += c;
            continue;
        }
        const int argIndex = index >= 0 ? index : next;
        // With two arguments, "%2:s" is copied as it stands and the running position is left
        // alone.
        if (argIndex < 0 || argIndex >= args.size()) {
            out += format.mid(i, j - i + 1);
            i = j;
            continue;
        }
        const QVariant &arg = args.at(argIndex);
        out += conv == u'd' ? QString::number(arg.toLongLong()) : arg.toString();
        // For "%1:s %s" with three arguments this fills in the second argument, then the third.
        next = argIndex + 1;
        i = j;
    }
    return out;
}
