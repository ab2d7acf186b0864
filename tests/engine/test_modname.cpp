// The name rule: what readers of stored names accept, what new names must pass, the one set of
// blanks, and the cleaner that makes a mod name of any text.
#include "engine/modname.h"

#include <QTest>

// Qt Test pairs each private slot ending in _data with the slot of the same name before it: the
// data slot adds columns and rows, and the test slot runs once per row and reads that row with
// QFETCH.
class TestModName : public QObject {
    Q_OBJECT
private slots:
    void readersAndNewNames_data();
    void readersAndNewNames();
    void componentsMayBeginWithABlank();
    void newModNameLength();
    void utf8Bytes_data();
    void utf8Bytes();
    void oneSetOfBlanks();
    void cleanModName_data();
    void cleanModName();
    void cleanedNamesPassTheStrictRule();
};

// Each row gives a name, whether the reader of stored names accepts it, and whether the rule for
// new names accepts it. The rows show that the stored rule refuses blanks at either end and
// endings such as "a. ", but accepts a trailing dot alone and device names. The strict rule also
// refuses trailing dots and device names.
void TestModName::readersAndNewNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("stored");  // RecordableModNameProblem accepts it
    QTest::addColumn<bool>("strict");  // PortableModNameProblem accepts it
    QTest::newRow("plain") << "My Mod (v2)" << true << true;
    QTest::newRow("trailing dot") << "x.dat." << true << false;
    QTest::newRow("three dots") << "..." << true << false;
    // Refused by both rules because of the blank at the start, even though "..." alone is
    // readable.
    QTest::newRow("blank and two dots") << " .." << false << false;
    QTest::newRow("dot then blank") << "a. " << false << false;
    // Device names are refused by the strict rule whatever their case and whatever follows the
    // first dot. "lpt9.tar.gz" is refused on its part before the first dot, and "aux .txt" shows
    // that a blank before the dot does not hide the device.
    QTest::newRow("device") << "NUL" << true << false;
    QTest::newRow("device, lower case, extension") << "nul.txt" << true << false;
    QTest::newRow("device, mixed case, extension") << "Com1.dat" << true << false;
    QTest::newRow("device, two extensions") << "lpt9.tar.gz" << true << false;
    QTest::newRow("device, blank before the dot") << "aux .txt" << true << false;
    QTest::newRow("device, superscript digit") << "COM\u00B9" << true << false;
    // Only the exact device stems count: a longer word, COM10, COM0 and a trailing underscore all
    // pass. COM with a superscript one (row above) does not pass.
    QTest::newRow("no device: longer") << "console.txt" << true << true;
    QTest::newRow("no device: COM10") << "COM10" << true << true;
    QTest::newRow("no device: COM0") << "COM0" << true << true;
    QTest::newRow("no device: prefix") << "nul_" << true << true;
    // Blanks from beyond ASCII count as blanks at the ends, but a no-break space inside a name is
    // accepted by both rules (row below).
    QTest::newRow("no-break space at the start") << "\u00A0Mod" << false << false;
    QTest::newRow("ideographic space at the end") << "Mod\u3000" << false << false;
    QTest::newRow("C1 control") << "Mod\u0085x" << false << false;
    QTest::newRow("no-break space inside") << "My\u00A0Mod" << true << true;
    QTest::newRow("leading dot") << ".Mod" << true << true;
}

void TestModName::readersAndNewNames()
{
    QFETCH(QString, name);
    QFETCH(bool, stored);
    QFETCH(bool, strict);
    // An empty problem string means the name is accepted. A non-empty string is the message
    // describing why it is refused.
    QCOMPARE(RecordableModNameProblem(name).isEmpty(), stored);
    QCOMPARE(PortableModNameProblem(name).isEmpty(), strict);
    // Every new name can be read back.
    QVERIFY(!strict || stored);
}

// PortableNameProblem checks one path component, so a leading blank is allowed there, as in a
// removal marker like " a.dat-REMOVE". A trailing blank is still refused, and a mod name may not
// start with a blank at all.
void TestModName::componentsMayBeginWithABlank()
{
    QVERIFY(PortableNameProblem(QStringLiteral(" a.dat-REMOVE")).isEmpty());
    QVERIFY(!PortableNameProblem(QStringLiteral("a.dat ")).isEmpty());
    QVERIFY(!PortableModNameProblem(QStringLiteral(" Mod")).isEmpty());
}

// 243 comes from 255 minus the 12 bytes of " install.log": one blank, seven letters, a dot and
// three letters.
void TestModName::newModNameLength()
{
    // "<mod> install.log" must fit in 255 bytes: 243 bytes of name at most.
    QCOMPARE(MaxModNameBytes(), 243);
    QVERIFY(PortableModNameProblem(QString(243, u'm')).isEmpty());
    // The strict rule's message names the byte limit. The stored rule has no such limit, so 244
    // bytes still reads back.
    QVERIFY(PortableModNameProblem(QString(244, u'm')).contains("243 bytes"));
    QVERIFY(RecordableModNameProblem(QString(244, u'm')).isEmpty());
    // Bytes, not characters: "é" takes two.
    QVERIFY(PortableModNameProblem(QString(121, u'\u00E9') + u'm').isEmpty());
    QVERIFY(!PortableModNameProblem(QString(122, u'\u00E9')).isEmpty());
    // FitsNameLength allows a whole 255-byte component, but 128 "é" is 256 bytes.
    QVERIFY(FitsNameLength(QString(255, u'f')));
    QVERIFY(!FitsNameLength(QString(128, u'\u00E9')));
}

void TestModName::utf8Bytes_data()
{
    QTest::addColumn<QString>("text");
    // Utf8Bytes must agree with QString::toUtf8 for every row, including an empty string.
    QTest::newRow("empty") << QString();
    QTest::newRow("ASCII") << "file.dat";
    QTest::newRow("two and three bytes") << QStringLiteral("\u00E9t\u00E9 \u6F22\u5B57");
    // A valid pair counts once as a four-byte character. The lone and doubled surrogates below
    // must be counted exactly as toUtf8 counts them.
    QTest::newRow("surrogate pair") << QStringLiteral("a\U0001F600b");
    QTest::newRow("lone high surrogate at the end") << QStringLiteral("ab") + QChar(0xD83D);
    QTest::newRow("lone low surrogate") << QChar(0xDE00) + QStringLiteral("ab");
    QTest::newRow("two high surrogates") << QString(QChar(0xD83D)) + QChar(0xD83D) + QChar(0xDE00);
}

void TestModName::utf8Bytes()
{
    QFETCH(QString, text);
    QCOMPARE(Utf8Bytes(text), text.toUtf8().size());
}

// IsBlank, TrimBlanks and the stored rule must agree on one set: ASCII space, tab and newline,
// no-break, ideographic and em spaces, and C0 and C1 controls.
void TestModName::oneSetOfBlanks()
{
    for (const QChar blank : {u' ', u'\t', u'\n', u'\u00A0', u'\u3000', u'\u2003', u'\u0001', u'\u0085', u'\u009F'}) {
        QVERIFY(IsBlank(blank));
        QCOMPARE(TrimBlanks(blank + QStringLiteral("Mod") + blank), QStringLiteral("Mod"));
        QVERIFY(!RecordableModNameProblem(blank + QStringLiteral("Mod")).isEmpty());
        QVERIFY(!RecordableModNameProblem(QStringLiteral("Mod") + blank).isEmpty());
    }
    // Zero-width space and soft hyphen are not blanks, so neither trimming nor the blank check
    // touches them.
    for (const QChar kept : {u'_', u'.', u'\u200B', u'\u00AD'})
        QVERIFY(!IsBlank(kept));
}

void TestModName::cleanModName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "My Mod" << "My Mod";
    // Forbidden characters and controls inside the text each become "_", one for one.
    QTest::newRow("forbidden characters") << "a:b*c?" << "a_b_c_";
    QTest::newRow("C0 and C1 controls") << "a\u0001b\u0085c\u009F" << "a_b_c_";
    // Blanks at the ends are removed, not replaced, unlike blanks inside the text.
    QTest::newRow("no-break space at the start") << "\u00A0Mod" << "Mod";
    QTest::newRow("ideographic space at both ends") << "\u3000Mod\u3000" << "Mod";
    // Dots and blanks are stripped from the end repeatedly until neither is left, so "Mod. . ."
    // becomes "Mod", and "..." becomes empty.
    QTest::newRow("trailing dots and blanks") << "Mod. . ." << "Mod";
    QTest::newRow("only dots") << "..." << "";
    QTest::newRow("only blanks") << "\u00A0 \u3000" << "";
    // A device name gets a leading "_". The test applies after trimming: "CON. " trims to "CON",
    // then becomes "_CON".
    QTest::newRow("device") << "nul" << "_nul";
    QTest::newRow("device with extension") << "Com1.dat" << "_Com1.dat";
    QTest::newRow("device after trimming") << "CON. " << "_CON";
    // Names are cut to the 243-byte limit.
    QTest::newRow("cut to the limit") << QString(300, u'x') << QString(243, u'x');
    // 242 "x" plus " y" is 244 bytes; the cut to 243 leaves a trailing blank, which is trimmed
    // again, giving 242 bytes.
    QTest::newRow("cut leaves a blank at the end") << QString(242, u'x') + " y" << QString(242, u'x');
    // 122 "é" is 244 bytes; 121 of them is 242 bytes, because the cut never keeps half of a
    // character.
    QTest::newRow("cut never splits a character") << QString(122, u'\u00E9') << QString(121, u'\u00E9');
    // One "x" plus 61 four-byte pairs is 245 bytes. 60 pairs give 241 bytes, the most whole pairs
    // that fit in 243.
    QTest::newRow("cut never splits a pair") << u'x' + QString::fromUcs4(U"\U0001F600").repeated(61)
                                             << u'x' + QString::fromUcs4(U"\U0001F600").repeated(60);
}

void TestModName::cleanModName()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QCOMPARE(CleanModName(text), name);
}

// Every sequence of one to four of the nine pieces is built: 9 + 81 + 729 + 6561 = 7380 texts.
// Each is cleaned with no reserve and with a reserve of 6.
void TestModName::cleanedNamesPassTheStrictRule()
{
    // Built from the pieces that trouble names, in every order up to four pieces, with and
    // without room kept for a suffix.
    const QStringList pieces = {QStringLiteral("nul"), QStringLiteral("."), QStringLiteral(" "),
                                QStringLiteral("\u00A0"), QStringLiteral("\u0085"), QStringLiteral(":"),
                                QStringLiteral("com3"), QString(120, u'\u00E9'), QStringLiteral("Mod")};
    QStringList texts;
    // Starting from one empty string makes the first pass yield the single pieces. The empty
    // string itself is never added to texts.
    QStringList level = {QString()};
    for (int length = 0; length < 4; ++length) {
        QStringList longer;
        for (const QString &text : std::as_const(level))
            for (const QString &piece : pieces)
                longer << text + piece;
        texts << longer;
        level = longer;
    }
    for (const QString &text : std::as_const(texts))
        for (const int reserve : {0, 6}) {
            // The second argument keeps room at the end, so the name plus that many characters
            // must still pass the strict rule.
            const QString name = CleanModName(text, reserve);
            // An empty result means no name could be made from the text, so the strict rule is not
            // asked about it.
            if (name.isEmpty())
                continue;
            QVERIFY2(PortableModNameProblem(name).isEmpty(), qPrintable(text));
            // The reserve is filled with ")" so that the name and its suffix are checked together,
            // including against the length limit.
            QVERIFY2(PortableModNameProblem(name + QString(reserve, u')')).isEmpty(), qPrintable(text));
        }
}

// QTEST_GUILESS_MAIN runs the tests with a core application only, since no widgets are needed.
QTEST_GUILESS_MAIN(TestModName)
#include "test_modname.moc"
