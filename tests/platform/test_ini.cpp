/*
 * Tests IniFile against a table. Each row of rules_data gives the file's starting bytes, one
 * operation with its section, key and value, the text that operation or a follow-up read must
 * give, and the bytes the file must hold afterwards. rules writes those bytes into a fresh
 * temporary folder, dispatches on the operation name, then compares the returned text and the
 * file. The other tests check the messages raised through ErrorOf for writes under a missing or
 * non-folder parent, for names and values that would break the file's line structure, and for
 * reads of a folder; they also check that each call rereads the file and leaves no extra files
 * behind.
 */
#include "base/error.h"
#include "platform/ini.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

namespace {

// Markers in the table: a file that does not exist, and a file the operation must not touch.
const QByteArray NoFile("<no file>");
// Neither marker is valid content. NoFile in "before" means no file is written, and in "after"
// that none may exist. Unchanged in "after" means the file must still hold the "before" bytes.
const QByteArray Unchanged("<unchanged>");

// "k=v|k2=v2" <-> pairs; the table keeps whole sections on one line.
QList<QPair<QString, QString>> toPairs(const QString &text)
{
    QList<QPair<QString, QString>> pairs;
    // Empty text must give no pairs; splitting it would give one empty item and so one pair of
    // empty names.
    if (text.isEmpty())
        return pairs;
    for (const QString &item : text.split(u'|')) {
        // Splits at the first =, so "c=x=y" gives key "c" and value "x=y". Blanks stay: " a =1"
        // gives the key " a ", which replaceSection must trim itself.
        const qsizetype equals = item.indexOf(u'=');
        pairs.append({item.left(equals), item.mid(equals + 1)});
    }
    return pairs;
}

// Joins pairs back into the "k=v|k2=v2" form so that readSection results compare with one table
// string.
QString fromPairs(const QList<QPair<QString, QString>> &pairs)
{
    QStringList items;
    for (const auto &pair : pairs)
        items.append(pair.first + u'=' + pair.second);
    return items.join(u'|');
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

class TestIni : public QObject {
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void writeFailure_data();
    void writeFailure();
    void refusedNames_data();
    void refusedNames();
    void unreadableFileRaises();
    void readsAfreshAndLeavesNoTemporaryFiles();
};

void TestIni::rules_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    // The default for reads, the value for writes, "k=v|k2=v2" for replace.
    QTest::addColumn<QString>("value");
    // Reads: what they return. Writes: what reads back afterwards (write, writeInt, delete:
    // the key with default "<def>"; erase: whether the section exists; replace: its keys).
    QTest::addColumn<QString>("result");
    QTest::addColumn<QByteArray>("after");

    // One section holding every quoting case, one key per case; each quotes row reads just one key
    // from it.
    const QByteArray quoted("[S]\r\ndq=\"double\"\r\nsq='single'\r\nlead=\"abc\r\ntrail=abc\"\r\ninner=a\"b\"c\r\n"
                            "wrap=\"a\"b\"\r\nsp=\"  padded  \"\r\nmix=\"abc'\r\nout = \"x\"  \r\nq1=\"\r\nq2=\"\"\r\n");
    const QString digits = QString::fromLatin1("0123456789").repeated(300);
    // Three thousand digits followed by a Z make the value 3001 characters long, so a cut at 2047
    // drops the Z and the rows can see the cut.
    const QByteArray longValue = "[S]\r\nk=" + digits.toLatin1() + "Z\r\nafter=ok\r\n";
    // [C]x has text after its bracket and [D has no closing bracket at all, so d is read as a key
    // of C.
    const QByteArray headers("  [A]  \r\na=1\r\n[B] ; c\r\nb=1\r\n[C]x\r\nc=1\r\n[D\r\nd=1\r\n");
    // S occurs twice with T between the two, for the rows on duplicate sections.
    const QByteArray duplicates("[S]\r\na=1\r\n[T]\r\nt=1\r\n[S]\r\na=2\r\nb=2\r\n");
    const QByteArray three("[A]\r\na=1\r\n[B]\r\nb=1\r\n[C]\r\nc=1\r\n");

    // Reading: names without regard to case, blanks trimmed, headers.
    QTest::newRow("read: names in other case") << QByteArray("[Mods]\r\nKey=v\r\n") << "read" << "MODS" << "key" << "<def>" << "v" << Unchanged;
    // The key asked for has blanks of its own, so requested names are trimmed just like the names
    // in the file.
    QTest::newRow("read: blanks around key and =") << QByteArray("[S]\r\n  key  =  value\r\n\tk2\t=\tv2\r\n") << "read" << "S" << "  key  " << "<def>" << "value" << Unchanged;
    QTest::newRow("read: blanks listed trimmed") << QByteArray("[S]\r\n  key  =  value\r\n\tk2\t=\tv2\r\n") << "keys" << "S" << "" << "" << "key|k2" << Unchanged;
    QTest::newRow("read: blanks inside brackets") << QByteArray("[ MODS ]\r\nk=v\r\n") << "read" << "mods" << "k" << "<def>" << "v" << Unchanged;
    // Values lose trailing blanks and tabs before they are returned.
    QTest::newRow("read: trailing blanks and tab") << QByteArray("[S]\r\nk=value   \r\nt=v\t\r\n") << "section" << "S" << "" << "" << "k=value|t=v" << Unchanged;
    QTest::newRow("read: text after ] ignored") << headers << "read" << "B" << "b" << "<def>" << "1" << Unchanged;
    QTest::newRow("read: [ without ] is no header") << headers << "read" << "D" << "d" << "<def>" << "<def>" << Unchanged;
    QTest::newRow("read: keys after [D belong to C") << headers << "keys" << "C" << "" << "" << "c|d" << Unchanged;
    QTest::newRow("read: missing key gives default") << QByteArray("[S]\r\nk=v\r\n") << "read" << "S" << "other" << "<def>" << "<def>" << Unchanged;
    QTest::newRow("read: missing section gives default") << QByteArray("[S]\r\nk=v\r\n") << "read" << "T" << "k" << "<def>" << "<def>" << Unchanged;
    QTest::newRow("read: = inside the value") << QByteArray("[S]\r\na:b=1\r\n<k>=2\r\nc=x=y\r\n") << "section" << "S" << "" << "" << "a:b=1|<k>=2|c=x=y" << Unchanged;
    // Lines above the first header belong to the section named by the empty string.
    QTest::newRow("read: keys before any header are section \"\"") << QByteArray("orphan=1\r\n[S]\r\nk=v\r\n") << "read" << "" << "orphan" << "<def>" << "1" << Unchanged;
    QTest::newRow("read: ...and not in the next section") << QByteArray("orphan=1\r\n[S]\r\nk=v\r\n") << "read" << "S" << "orphan" << "<def>" << "<def>" << Unchanged;

    // Quotes: one matching pair of " or ' is removed, nothing else.
    QTest::newRow("quotes: double") << quoted << "read" << "S" << "dq" << "<def>" << "double" << Unchanged;
    QTest::newRow("quotes: single") << quoted << "read" << "S" << "sq" << "<def>" << "single" << Unchanged;
    QTest::newRow("quotes: unmatched leading kept") << quoted << "read" << "S" << "lead" << "<def>" << "\"abc" << Unchanged;
    QTest::newRow("quotes: unmatched trailing kept") << quoted << "read" << "S" << "trail" << "<def>" << "abc\"" << Unchanged;
    QTest::newRow("quotes: inner kept") << quoted << "read" << "S" << "inner" << "<def>" << "a\"b\"c" << Unchanged;
    QTest::newRow("quotes: outer pair only") << quoted << "read" << "S" << "wrap" << "<def>" << "a\"b" << Unchanged;
    QTest::newRow("quotes: blanks inside kept") << quoted << "read" << "S" << "sp" << "<def>" << "  padded  " << Unchanged;
    QTest::newRow("quotes: mismatched pair kept") << quoted << "read" << "S" << "mix" << "<def>" << "\"abc'" << Unchanged;
    QTest::newRow("quotes: blanks outside trimmed first") << quoted << "read" << "S" << "out" << "<def>" << "x" << Unchanged;
    QTest::newRow("quotes: lone quote kept") << quoted << "read" << "S" << "q1" << "<def>" << "\"" << Unchanged;
    QTest::newRow("quotes: empty pair reads empty") << quoted << "read" << "S" << "q2" << "<def>" << "" << Unchanged;

    // Length: 2047 characters are read; the line after is still found.
    QTest::newRow("length: value cut at 2047") << longValue << "read" << "S" << "k" << "<def>" << digits.left(2047) << Unchanged;
    QTest::newRow("length: section values cut too") << longValue << "section" << "S" << "" << "" << "k=" + digits.left(2047) + "|after=ok" << Unchanged;
    // The long line is consumed to its end, so the line after it is still read as its own key.
    QTest::newRow("length: line after a long one") << longValue << "read" << "S" << "after" << "<def>" << "ok" << Unchanged;

    // Duplicates: the first section and the first key are the ones seen.
    QTest::newRow("duplicates: second section invisible") << duplicates << "read" << "S" << "b" << "<def>" << "<def>" << Unchanged;
    QTest::newRow("duplicates: first section's keys") << duplicates << "keys" << "S" << "" << "" << "a" << Unchanged;
    // The lookup ignores case, so k, K and k are one key and only the first value counts, while
    // readKeys on the next row lists all three as written.
    QTest::newRow("duplicates: first key wins") << QByteArray("[S]\r\nk=1\r\nK=2\r\nk=3\r\n") << "read" << "S" << "k" << "<def>" << "1" << Unchanged;
    QTest::newRow("duplicates: every key listed in file order") << QByteArray("[S]\r\nk=1\r\nK=2\r\nk=3\r\n") << "keys" << "S" << "" << "" << "k|K|k" << Unchanged;

    // Lines without "=" are not keys; ";" and "#" have no special meaning.
    QTest::newRow("no =: not read by name") << QByteArray("[S]\r\nnoequals\r\nk=v\r\n") << "read" << "S" << "noequals" << "<def>" << "<def>" << Unchanged;
    QTest::newRow("no =: not listed") << QByteArray("[S]\r\nnoequals\r\nk=v\r\n  spaced line  \r\n") << "keys" << "S" << "" << "" << "k" << Unchanged;
    QTest::newRow("semicolon: read by name") << QByteArray("; top\r\n[S]\r\n;c=x\r\n  ;ind=y\r\n#h=z\r\nk=v\r\n") << "read" << "S" << ";c" << "<def>" << "x" << Unchanged;
    // The indented ;ind is listed trimmed, and "; top" above the header has no = and is skipped.
    QTest::newRow("semicolon: listed like any key") << QByteArray("; top\r\n[S]\r\n;c=x\r\n  ;ind=y\r\n#h=z\r\nk=v\r\n") << "keys" << "S" << "" << "" << ";c|;ind|#h|k" << Unchanged;

    // Line ends and encodings.
    QTest::newRow("text: lf line ends") << QByteArray("[S]\nk=v\nk2=v2\n") << "section" << "S" << "" << "" << "k=v|k2=v2" << Unchanged;
    QTest::newRow("text: cr line ends") << QByteArray("[S]\rk=v\rk2=v2\r") << "section" << "S" << "" << "" << "k=v|k2=v2" << Unchanged;
    QTest::newRow("text: utf-8 mark") << QByteArray("\xEF\xBB\xBF[S]\r\nu=\xC3\xA9\xE2\x82\xAC\r\n") << "read" << "s" << "u" << "<def>" << "\u00E9\u20AC" << Unchanged;
    // The length is given explicitly because the bytes contain zeros, which would otherwise end
    // the literal early.
    QTest::newRow("text: utf-16le mark") << QByteArray("\xFF\xFE[\x00S\x00]\x00\r\x00\n\x00u\x00=\x00\xE9\x00\xAC \r\x00\n\x00", 24) << "read" << "S" << "u" << "<def>" << "\u00E9\u20AC" << Unchanged;
    QTest::newRow("text: utf-8 without mark") << QByteArray("[S]\r\nu=\xC3\xA9\xE2\x82\xAC\r\n") << "read" << "S" << "u" << "<def>" << "\u00E9\u20AC" << Unchanged;
    // Bytes that are not valid UTF-8 are read as windows-1252 and give the same text as the UTF-8
    // rows.
    QTest::newRow("text: windows-1252 without mark") << QByteArray("[S]\r\nu=\xE9\x80\r\n") << "read" << "S" << "u" << "<def>" << "\u00E9\u20AC" << Unchanged;

    // Missing file, sections.
    QTest::newRow("missing file: default") << NoFile << "read" << "S" << "k" << "<def>" << "<def>" << NoFile;
    QTest::newRow("missing file: no keys") << NoFile << "keys" << "S" << "" << "" << "" << NoFile;
    QTest::newRow("missing file: no section") << NoFile << "exists" << "S" << "" << "" << "false" << NoFile;
    QTest::newRow("missing file: integer default") << NoFile << "readInt" << "S" << "k" << "5" << "5" << NoFile;
    // SEC matches [Sec] even though that section has no keys; the next row shows that a mere
    // prefix does not match.
    QTest::newRow("exists: empty section") << QByteArray("[Sec]\r\n[T]\r\nt=1\r\n") << "exists" << "SEC" << "" << "" << "true" << Unchanged;
    QTest::newRow("exists: absent") << QByteArray("[Sec]\r\n") << "exists" << "Se" << "" << "" << "false" << Unchanged;
    QTest::newRow("section: quotes removed, no = skipped") << QByteArray("[S]\r\nq=\"x\"\r\nnoeq\r\nb = 2 \r\n") << "section" << "S" << "" << "" << "q=x|b=2" << Unchanged;

    // Integers: decimal with an optional sign; anything else reads as the default.
    const QByteArray numbers("[N]\r\nplain=12\r\nneg=  -7 \r\nplus=+5\r\nquoted=\"42\"\r\nzeros=007\r\n"
                             "junk=12abc\r\nempty=\r\nhex=0x10\r\nbig=99999999999\r\ninner=1 2\r\nsign=-\r\n");
    // Every int row uses 3 as the default, so any value that fails to parse shows up as 3.
    QTest::newRow("int: plain") << numbers << "readInt" << "N" << "plain" << "3" << "12" << Unchanged;
    QTest::newRow("int: negative, blanks trimmed") << numbers << "readInt" << "N" << "neg" << "3" << "-7" << Unchanged;
    QTest::newRow("int: plus sign") << numbers << "readInt" << "N" << "plus" << "3" << "5" << Unchanged;
    QTest::newRow("int: quotes removed") << numbers << "readInt" << "N" << "quoted" << "3" << "42" << Unchanged;
    // 007 reads as 7, so leading zeros do not make the number octal.
    QTest::newRow("int: leading zeros") << numbers << "readInt" << "N" << "zeros" << "3" << "7" << Unchanged;
    QTest::newRow("int: trailing letters") << numbers << "readInt" << "N" << "junk" << "3" << "3" << Unchanged;
    QTest::newRow("int: empty") << numbers << "readInt" << "N" << "empty" << "3" << "3" << Unchanged;
    QTest::newRow("int: hex") << numbers << "readInt" << "N" << "hex" << "3" << "3" << Unchanged;
    QTest::newRow("int: out of range") << numbers << "readInt" << "N" << "big" << "3" << "3" << Unchanged;
    // Blanks are trimmed only at the ends, so a blank between digits makes the value invalid.
    QTest::newRow("int: blank inside") << numbers << "readInt" << "N" << "inner" << "3" << "3" << Unchanged;
    QTest::newRow("int: sign alone") << numbers << "readInt" << "N" << "sign" << "3" << "3" << Unchanged;

    // Writing a key: in place, at the end of its section, or in a new section at the end.
    QTest::newRow("write: in place, file's spelling kept") << QByteArray("[Sec]\r\nKey=old\r\nOther=1\r\n") << "write" << "SEC" << "KEY" << "new" << "new" << QByteArray("[Sec]\r\nKey=new\r\nOther=1\r\n");
    // Only the written line is rebuilt, as key=value without blanks; the comment, the other key's
    // blanks and the blank line stay byte for byte.
    QTest::newRow("write: only the touched line changes") << QByteArray("; c\r\n[S]\r\n  k = old  \r\nz = 1\r\n\r\n[T]\r\n") << "write" << "S" << "k" << "new" << "new" << QByteArray("; c\r\n[S]\r\nk=new\r\nz = 1\r\n\r\n[T]\r\n");
    // The stored value reads back as v after trimming, so writing v changes nothing and the bytes
    // stay as they were.
    QTest::newRow("write: same value leaves the file alone") << QByteArray("[S]\r\nk = v\r\n") << "write" << "S" << "k" << "v" << "v" << Unchanged;
    QTest::newRow("write: new key before blank line and next section") << QByteArray("[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n") << "write" << "A" << "new" << "x" << "x" << QByteArray("[A]\r\na=1\r\nnew=x\r\n\r\n[B]\r\nb=1\r\n");
    // The comment counts as part of A, so the new key goes after it but before the blank line that
    // precedes [B].
    QTest::newRow("write: new key after a closing comment") << QByteArray("[A]\r\na=1\r\n; comment\r\n\r\n[B]\r\nb=1\r\n") << "write" << "A" << "n" << "x" << "x" << QByteArray("[A]\r\na=1\r\n; comment\r\nn=x\r\n\r\n[B]\r\nb=1\r\n");
    QTest::newRow("write: new key under an empty header") << QByteArray("[S]\r\n\r\n[T]\r\nt=1\r\n") << "write" << "S" << "b" << "2" << "2" << QByteArray("[S]\r\nb=2\r\n\r\n[T]\r\nt=1\r\n");
    QTest::newRow("write: new section at the end") << QByteArray("[A]\r\na=1\r\n") << "write" << "New" << "k" << "v" << "v" << QByteArray("[A]\r\na=1\r\n[New]\r\nk=v\r\n");
    // A last line without a line end gets CRLF before the new section is added.
    QTest::newRow("write: no final line end") << QByteArray("[A]\r\na=1") << "write" << "New" << "k" << "v" << "v" << QByteArray("[A]\r\na=1\r\n[New]\r\nk=v\r\n");
    QTest::newRow("write: trailing blank lines kept") << QByteArray("[A]\r\na=1\r\n\r\n") << "write" << "New" << "k" << "v" << "v" << QByteArray("[A]\r\na=1\r\n\r\n[New]\r\nk=v\r\n");
    QTest::newRow("write: empty file") << QByteArray("") << "write" << "S" << "k" << "v" << "v" << QByteArray("[S]\r\nk=v\r\n");
    QTest::newRow("write: missing file created") << NoFile << "write" << "S" << "k" << "v" << "v" << QByteArray("[S]\r\nk=v\r\n");
    QTest::newRow("write: names trimmed") << QByteArray("[S]\r\n") << "write" << " T " << "  sp  " << "1" << "1" << QByteArray("[S]\r\n[T]\r\nsp=1\r\n");
    // A value with blanks at its ends is written in quotes, because reading would otherwise trim
    // them.
    QTest::newRow("write: blanks at value ends kept by quotes") << QByteArray("[S]\r\n") << "write" << "S" << "k" << "  v  " << "  v  " << QByteArray("[S]\r\nk=\"  v  \"\r\n");
    // A value that already has quotes is written as given, so reading it back strips them and
    // gives quoted.
    QTest::newRow("write: quoted value stored as given") << QByteArray("[S]\r\n") << "write" << "S" << "q" << "\"quoted\"" << "quoted" << QByteArray("[S]\r\nq=\"quoted\"\r\n");
    QTest::newRow("write: empty value") << QByteArray("[S]\r\nk=v\r\n") << "write" << "S" << "k" << "" << "" << QByteArray("[S]\r\nk=\r\n");
    QTest::newRow("write: first duplicate section") << QByteArray("[S]\r\na=1\r\n[T]\r\nt=1\r\n[S]\r\nb=2\r\n") << "write" << "S" << "b" << "X" << "X" << QByteArray("[S]\r\na=1\r\nb=X\r\n[T]\r\nt=1\r\n[S]\r\nb=2\r\n");
    QTest::newRow("write: first duplicate key") << QByteArray("[S]\r\nk=1\r\nk=2\r\n") << "write" << "S" << "k" << "X" << "X" << QByteArray("[S]\r\nk=X\r\nk=2\r\n");
    // The empty section name writes among the lines above the first header, not under a new []
    // header.
    QTest::newRow("write: section \"\" before the first header") << QByteArray("orphan=1\r\n[S]\r\nk=v\r\n") << "write" << "" << "o2" << "3" << "3" << QByteArray("orphan=1\r\no2=3\r\n[S]\r\nk=v\r\n");
    // The line noeq has no =, so it is not the key NOEQ, and that key is added at the end of S.
    QTest::newRow("write: line without = is not the key") << QByteArray("[S]\r\nnoeq\r\nk=v\r\n") << "write" << "S" << "NOEQ" << "x" << "x" << QByteArray("[S]\r\nnoeq\r\nk=v\r\nNOEQ=x\r\n");
    QTest::newRow("write: semicolon key in place") << QByteArray("[S]\r\n;c=x\r\nk=v\r\n") << "write" << "S" << ";c" << "y" << "y" << QByteArray("[S]\r\n;c=y\r\nk=v\r\n");
    // A write saves the whole file with CRLF line ends, in UTF-8 without a mark, as the next rows
    // also show for other encodings.
    QTest::newRow("write: lf file rewritten with crlf") << QByteArray("[S]\nk=v\n") << "write" << "S" << "k2" << "v2" << "v2" << QByteArray("[S]\r\nk=v\r\nk2=v2\r\n");
    QTest::newRow("write: utf-8 mark dropped") << QByteArray("\xEF\xBB\xBF[S]\r\nk=v\r\n") << "write" << "S" << "u" << "\u00E9\u20AC" << "\u00E9\u20AC" << QByteArray("[S]\r\nk=v\r\nu=\xC3\xA9\xE2\x82\xAC\r\n");
    QTest::newRow("write: utf-16 file becomes utf-8") << QByteArray("\xFF\xFE[\x00S\x00]\x00\r\x00\n\x00", 12) << "write" << "S" << "n" << "\u00E9" << "\u00E9" << QByteArray("[S]\r\nn=\xC3\xA9\r\n");
    // The untouched windows-1252 line is re-encoded as UTF-8 too.
    QTest::newRow("write: windows-1252 file becomes utf-8") << QByteArray("[S]\r\nu=\xE9\r\n") << "write" << "S" << "k" << "v" << "v" << QByteArray("[S]\r\nu=\xC3\xA9\r\nk=v\r\n");
    QTest::newRow("writeInt: decimal") << QByteArray("[S]\r\n") << "writeInt" << "S" << "n" << "-5" << "-5" << QByteArray("[S]\r\nn=-5\r\n");

    // Deleting keys and erasing sections.
    QTest::newRow("delete: key in other case") << QByteArray("[S]\r\na=1\r\nb=2\r\nc=3\r\n") << "delete" << "S" << "B" << "" << "<def>" << QByteArray("[S]\r\na=1\r\nc=3\r\n");
    QTest::newRow("delete: missing key") << QByteArray("[S]\r\na=1\r\n") << "delete" << "S" << "missing" << "" << "<def>" << Unchanged;
    QTest::newRow("delete: missing section") << QByteArray("[S]\r\na=1\r\n") << "delete" << "nosec" << "a" << "" << "<def>" << Unchanged;
    QTest::newRow("delete: missing file stays missing") << NoFile << "delete" << "S" << "a" << "" << "<def>" << NoFile;
    QTest::newRow("delete: last key keeps header and blank") << QByteArray("[S]\r\na=1\r\n\r\n[T]\r\nt=1\r\n") << "delete" << "S" << "a" << "" << "<def>" << QByteArray("[S]\r\n\r\n[T]\r\nt=1\r\n");
    // Only the first k goes, so the second one becomes visible and the read gives 2 rather than
    // the default.
    QTest::newRow("delete: first duplicate key") << QByteArray("[S]\r\nk=1\r\nk=2\r\n") << "delete" << "S" << "k" << "" << "2" << QByteArray("[S]\r\nk=2\r\n");
    // The section goes together with its blank line, which counts as part of B up to the next
    // header.
    QTest::newRow("erase: middle section with its lines") << QByteArray("[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n\r\n[C]\r\nc=1\r\n") << "erase" << "b" << "" << "" << "false" << QByteArray("[A]\r\na=1\r\n\r\n[C]\r\nc=1\r\n");
    // "; before B" sits above the header, so it belongs to A and stays, while "; in B" and the
    // blank line after it go with B.
    QTest::newRow("erase: comment before the header stays") << QByteArray("; top\r\n[A]\r\na=1\r\n; before B\r\n[B]\r\nb=1\r\n; in B\r\n\r\n[C]\r\nc=1\r\n") << "erase" << "B" << "" << "" << "false" << QByteArray("; top\r\n[A]\r\na=1\r\n; before B\r\n[C]\r\nc=1\r\n");
    QTest::newRow("erase: first section") << three << "erase" << "A" << "" << "" << "false" << QByteArray("[B]\r\nb=1\r\n[C]\r\nc=1\r\n");
    QTest::newRow("erase: last section") << three << "erase" << "C" << "" << "" << "false" << QByteArray("[A]\r\na=1\r\n[B]\r\nb=1\r\n");
    QTest::newRow("erase: missing section") << three << "erase" << "Z" << "" << "" << "false" << Unchanged;
    // The file is left empty, not deleted: "after" is an empty byte array, not NoFile.
    QTest::newRow("erase: only section leaves an empty file") << QByteArray("[B]\r\nb=1\r\n") << "erase" << "B" << "" << "" << "false" << QByteArray("");
    // The result is true because the later [S] still exists after the first one is erased.
    QTest::newRow("erase: first duplicate only") << QByteArray("[S]\r\na=1\r\n[T]\r\nt=1\r\n[S]\r\nb=2\r\n") << "erase" << "S" << "" << "" << "true" << QByteArray("[T]\r\nt=1\r\n[S]\r\nb=2\r\n");

    // Replacing a section: erased, then written anew at the end in the given order.
    QTest::newRow("replace: moved to the end in order") << QByteArray("[A]\r\na=1\r\n[MODS]\r\nOld=1\r\nz=2\r\n[C]\r\nc=1\r\n") << "replace" << "mods" << "" << "Z=1|A=2" << "Z|A" << QByteArray("[A]\r\na=1\r\n[C]\r\nc=1\r\n[mods]\r\nZ=1\r\nA=2\r\n");
    QTest::newRow("replace: missing file") << NoFile << "replace" << "MODS" << "" << "B=1|A=2" << "B|A" << QByteArray("[MODS]\r\nB=1\r\nA=2\r\n");
    // With no pairs the section is only erased, and no empty header is written.
    QTest::newRow("replace: nothing erases") << QByteArray("[MODS]\r\nA=1\r\n[X]\r\n") << "replace" << "MODS" << "" << "" << "" << QByteArray("[X]\r\n");
    // Erasing removes the first [S]; writing then finds the later [S], replaces b there and adds c
    // after it, so the keys read b|c.
    QTest::newRow("replace: same as erase and writes with duplicates") << QByteArray("[S]\r\na=1\r\n[T]\r\nt=1\r\n[S]\r\nb=2\r\n") << "replace" << "S" << "" << "c=3|b=4" << "b|c" << QByteArray("[T]\r\nt=1\r\n[S]\r\nb=4\r\nc=3\r\n");
    // a and A are one key, so A=3 sets the value in a's place and keeps the spelling a.
    QTest::newRow("replace: repeated key keeps its first place") << NoFile << "replace" << "S" << "" << "a=1|b=2|A=3" << "a|b" << QByteArray("[S]\r\na=3\r\nb=2\r\n");
    QTest::newRow("replace: names trimmed") << NoFile << "replace" << " S " << "" << " a =1" << "a" << QByteArray("[S]\r\na=1\r\n");
    QTest::newRow("replace: keys not given are gone") << QByteArray("[S]\r\nb=2\r\na=1\r\n") << "replace" << "S" << "" << "b=2|c=3" << "b|c" << QByteArray("[S]\r\nb=2\r\nc=3\r\n");
}

void TestIni::rules()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, operation);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, result);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QVORA.ini"));
    // For NoFile rows no file is written, so the operation starts without one.
    if (before != NoFile)
        WriteBytes(path, before);
    IniFile ini(path);

    QString got;
    if (operation == u"read") {
        // For reads, the value column is the default returned when nothing is found.
        got = ini.readString(section, key, value);
    } else if (operation == u"readInt") {
        // The table holds numbers as text: value is turned into the default, and the result is
        // turned back into text.
        got = QString::number(ini.readInt(section, key, value.toInt()));
    } else if (operation == u"keys") {
        got = ini.readKeys(section).join(u'|');
    } else if (operation == u"section") {
        got = fromPairs(ini.readSection(section));
    } else if (operation == u"exists") {
        got = boolText(ini.sectionExists(section));
    } else if (operation == u"write") {
        ini.writeString(section, key, value);
        // Reading back with "<def>" makes a write that did not land show up as that default rather
        // than as an empty string.
        got = ini.readString(section, key, QStringLiteral("<def>"));
    } else if (operation == u"writeInt") {
        ini.writeInt(section, key, value.toInt());
        // The default 0 differs from the written -5, so a lost write would show.
        got = QString::number(ini.readInt(section, key, 0));
    } else if (operation == u"delete") {
        ini.deleteKey(section, key);
        got = ini.readString(section, key, QStringLiteral("<def>"));
    } else if (operation == u"erase") {
        ini.eraseSection(section);
        got = boolText(ini.sectionExists(section));
    } else if (operation == u"replace") {
        ini.replaceSection(section, toPairs(value));
        // A replace is judged by the keys it leaves, in file order.
        got = ini.readKeys(section).join(u'|');
    } else {
        // A misspelled operation in the table fails the row instead of passing silently.
        QFAIL(qPrintable(QStringLiteral("unknown operation ") + operation));
    }

    QCOMPARE(got, result);
    // ReadBytes gets NoFile as its second argument so that an absent file compares with the
    // table's NoFile marker.
    QCOMPARE(ReadBytes(path, NoFile), after == Unchanged ? before : after);
}

void TestIni::writeFailure_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing parent folder") << QStringLiteral("no such folder/QVORA.ini")
                                           << QStringLiteral("No such file or directory");
    QTest::newRow("parent is a file") << QStringLiteral("plain file/QVORA.ini") << QStringLiteral("Not a directory");
}

void TestIni::writeFailure()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // Made so that in the second row the parent, plain file, is a file and not a folder.
    WriteBytes(dir.filePath(QStringLiteral("plain file")), QByteArray("x"));
    // A relative path is reported in full.
    const QString previous = QDir::currentPath();
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    QVERIFY(QDir::setCurrent(dir.path()));
    IniFile ini(relativePath);
    // The expected message names the path resolved against that folder, not the relative one
    // given, followed by the row's reason.
    const QString expected = QStringLiteral("Unable to write to ") + dir.filePath(relativePath) + ". " + reason;

    // Each of the three writing calls must raise the same message.
    const QList<std::function<void()>> writes{
        [&] { ini.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")); },
        [&] { ini.writeInt(QStringLiteral("S"), QStringLiteral("k"), 1); },
        [&] { ini.replaceSection(QStringLiteral("S"), {{QStringLiteral("k"), QStringLiteral("v")}}); },
    };
    for (const auto &write : writes) {
        const std::optional<QString> error = ErrorOf(write);
        QVERIFY(error);
        QCOMPARE(*error, expected);
    }
    // Nothing to change means nothing to write, so no failure either.
    QVERIFY(!ErrorOf([&] { ini.eraseSection(QStringLiteral("S")); }));
    QVERIFY(!ErrorOf([&] { ini.deleteKey(QStringLiteral("S"), QStringLiteral("k")); }));
    // No file, temporary or otherwise, was left beside plain file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"plain file"});
}

void TestIni::refusedNames_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Written as is, each row would put a line break, a header or a second = into the file; this
    // value, for example, would add a key b=c.
    QTest::newRow("line break in value") << "S" << "k" << "a\r\nb=c";
    QTest::newRow("line break in key") << "S" << "k\nx" << "v";
    QTest::newRow("line break in section") << "S\n[T" << "k" << "v";
    QTest::newRow("] in section") << "a]b" << "k" << "v";
    QTest::newRow("= in key") << "S" << "x=y" << "v";
    QTest::newRow("key like a header") << "S" << "[x]" << "v";
    // Written as one line, [x=y] would read as a header.
    QTest::newRow("key and value like a header") << "S" << "[x" << "y]";
    // A key made only of blanks trims to nothing.
    QTest::newRow("empty key") << "S" << "  " << "v";
}

void TestIni::refusedNames()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QVORA.ini"));
    const QByteArray before("[S]\r\nk=old\r\n");
    WriteBytes(path, before);
    IniFile ini(path);
    const std::optional<QString> error = ErrorOf([&] { ini.writeString(section, key, value); });
    QVERIFY(error);
    // The message must begin with the quoted path; when it does not, the full message is printed.
    QVERIFY2(error->startsWith(QStringLiteral("Cannot write to \"%1\": ").arg(path)), qPrintable(*error));
    // A refused write leaves the file's bytes unchanged.
    QCOMPARE(ReadBytes(path, NoFile), before);
}

void TestIni::unreadableFileRaises()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QVORA.ini"));
    // A folder stands where the file should be, so opening it for reading must fail and raise.
    QVERIFY(QDir().mkdir(path));
    IniFile ini(path);
    const std::optional<QString> error = ErrorOf([&] { ini.readString(QStringLiteral("S"), QStringLiteral("k"), {}); });
    QVERIFY(error);
    QVERIFY2(error->startsWith(QStringLiteral("Cannot open file \"%1\".").arg(path)), qPrintable(*error));
}

void TestIni::readsAfreshAndLeavesNoTemporaryFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QVORA.ini"));
    IniFile ini(path);
    ini.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("1"));
    QCOMPARE(ini.readInt(QStringLiteral("S"), QStringLiteral("k"), 0), 1);
    // The file is changed behind IniFile's back, and the next read must see 2, so no content is
    // kept between calls.
    WriteBytes(path, QByteArray("[S]\r\nk=2\r\n"));
    QCOMPARE(ini.readInt(QStringLiteral("S"), QStringLiteral("k"), 0), 2);
    // replaceSection adds T, then erasing S leaves only T.
    ini.replaceSection(QStringLiteral("T"), {{QStringLiteral("a"), QStringLiteral("b")}});
    ini.eraseSection(QStringLiteral("S"));
    QCOMPARE(ReadBytes(path, NoFile), QByteArray("[T]\r\na=b\r\n"));
    // Only QVORA.ini remains, so the writes left no temporary files.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"QVORA.ini"});
}

QTEST_GUILESS_MAIN(TestIni)
#include "test_ini.moc"
