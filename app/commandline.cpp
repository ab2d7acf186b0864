/*
 * Turns an argument list into a TCommandLine. The lower-cased first argument picks the command,
 * and a profile path or a run of names may follow it. Every argument except the profile path is
 * then scanned for /h targets and /x.
 */
#include "app/commandline.h"

namespace {

// "/h" values: decimal, or hexadecimal after "$" or "0x"; leading blanks allowed.
bool ParseTarget(const QString &text, int &value)
{
    // Only the first 255 characters count: a longer value is parsed from that prefix.
    QString t = text.left(255);
    while (!t.isEmpty() && t.at(0).isSpace())
        t.remove(0, 1);
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith("0x", Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return false;
    bool ok = false;
    const qlonglong magnitude = t.toLongLong(&ok, base);
    if (!ok)
        return false;
    const qlonglong signedValue = negative ? -magnitude : magnitude;
    // Hexadecimal values may spell a 32-bit pattern such as $FFFFFFFF.
    if (base == 16 && !negative && magnitude <= 0xFFFFFFFFLL) {
        value = static_cast<qint32>(static_cast<quint32>(magnitude));
        return true;
    }
    if (signedValue < INT32_MIN || signedValue > INT32_MAX)
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

bool IsCloseSwitch(const QString &arg)
{
    return arg.compare(QLatin1String("/x"), Qt::CaseInsensitive) == 0;
}

} // namespace

TCommandLine ParseCommandLine(const QStringList &args)
{
    TCommandLine line;
    if (args.isEmpty())
        return line;
    line.Empty = false;
    line.Command = args.first().toLower();

    // Everything but a profile's file name may hold the switches.
    QStringList switches = args;
    if (line.Command == "/l" || line.Command == "/s") {
        // A second argument that is the close switch stays among the switches, so "/l /x" names no
        // file and still closes afterwards.
        if (args.size() > 1 && !IsCloseSwitch(args.at(1))) {
            line.ProfilePath = args.at(1);
            switches.removeAt(1);
        }
    } else if (line.Command == "/e" || line.Command == "/d") {
        for (const QString &arg : args.mid(1)) {
            if (arg.startsWith(u'/'))
                break;
            line.Names.append(arg);
        }
    }

    // Each /h switch is parsed in order, so the last valid one wins. The first invalid one stops
    // the scan and sets TargetError.
    for (const QString &arg : switches) {
        if (!arg.startsWith(QLatin1String("/h"), Qt::CaseInsensitive))
            continue;
        if (!ParseTarget(arg.mid(2), line.Target)) {
            line.TargetError =
                QString("\"%1\" is not a valid integer value for the /h switch.").arg(arg.mid(2));
            break;
        }
    }
    // The search runs over the joined text, so "/x" inside any other argument also counts; only
    // the removed profile path is left out.
    line.CloseAfterwards = switches.join(QString()).contains(QLatin1String("/x"), Qt::CaseInsensitive);
    return line;
}

bool NeedsNoWindow(const TCommandLine &line)
{
    return !line.Empty && line.CloseAfterwards;
}
