// A mod's documentation: its files, word wrap and the tool tip.
#include "library/moddocumentation.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestModDocumentation : public QObject {
    Q_OBJECT
private slots:
    void wrapText_data();
    void wrapText();
    void toolTip_data();
    void toolTip();
    void toolTipOfUnreadableFile();
    void documentationFiles();
};

void TestModDocumentation::wrapText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("wrapped");
    // Text shorter than the column count comes back unchanged.
    QTest::newRow("short") << "one two" << 80 << "one two";
    // A break keeps the blank at the end of the line and adds CRLF: "aaa bbb " fills exactly 8
    // columns.
    QTest::newRow("at the last blank") << "aaa bbb ccc" << 8 << "aaa bbb \r\nccc";
    // A hyphen also allows a break; the hyphen stays on the first line.
    QTest::newRow("hyphen") << "well-known words" << 6 << "well-\r\nknown \r\nwords";
    // A word longer than the column count is neither split nor dropped; it takes a line of its
    // own.
    QTest::newRow("long word stays whole") << "abcdefghij kl" << 4 << "abcdefghij \r\nkl";
    // A quoted run counts as one word, so it moves whole to the next line even though it has
    // blanks inside.
    QTest::newRow("quotes are not broken") << "say \"a b c d\" now" << 6 << "say \r\n\"a b c d\" \r\nnow";
    QTest::newRow("single quotes") << "x 'p q r' y" << 4 << "x \r\n'p q r' \r\ny";
    // An existing CRLF starts the count again: "aa bb" stays, and the next line breaks after "cc
    // dd ".
    QTest::newRow("existing line ends") << "aa bb\r\ncc dd ee" << 6 << "aa bb\r\ncc dd \r\nee";
}

void TestModDocumentation::wrapText()
{
    QFETCH(QString, text);
    QFETCH(int, columns);
    QFETCH(QString, wrapped);
    QCOMPARE(WrapText(text, columns), wrapped);
}

void TestModDocumentation::toolTip_data()
{
    QTest::addColumn<QByteArray>("ownFile");  // "*.qvora" in the mod folder ("" for none)
    QTest::addColumn<QByteArray>("docFile");  // "*.qvora" in its documentation folder
    QTest::addColumn<QString>("tip");
    // With no files, the tip is empty.
    QTest::newRow("none") << QByteArray() << QByteArray() << "";
    // The trailing CRLF is trimmed from the tip.
    QTest::newRow("one short line") << QByteArray("Better trees.\r\n") << QByteArray() << "Better trees.";
    // When both files exist, the one in the documentation folder is used and the mod's own file is
    // ignored.
    QTest::newRow("documentation folder wins")
        << QByteArray("own") << QByteArray("from the documentation folder") << "from the documentation folder";
    // A bare LF becomes CRLF, and both kinds of quotes are kept.
    QTest::newRow("two lines, quotes kept")
        << QByteArray("Adds \"Old Town\" and 'the docks'.\nVersion 2") << QByteArray()
        << "Adds \"Old Town\" and 'the docks'.\r\nVersion 2";
    // A byte that is not valid UTF-8 is read as Windows-1252, as the row's name says.
    QTest::newRow("Windows-1252") << QByteArray("Caf\xe9 mod") << QByteArray() << QString::fromUtf8("Café mod");
    const QByteArray words = QByteArray("word ").repeated(100);
    // 100 words of five characters wrap at 80: lines of 16 words; the cut keeps 254 characters
    // at most, ending at a blank.
    QString wrapped;
    // Builds the wrapped form the tip should have: 16 words of "word " fill 80 columns, so a CRLF
    // follows every 16th word.
    for (int i = 0; i < 100; ++i)
        wrapped += QString("word ") + (i % 16 == 15 ? "\r\n" : "");
    // The last blank at index 253 or before marks the cut, so the kept text has at most 254
    // characters; trimmed, it gets "..." appended.
    const qsizetype blank = wrapped.lastIndexOf(u' ', 253);
    QTest::newRow("long text cut at a blank") << words << QByteArray() << wrapped.left(blank).trimmed() + "...";
    // With no blank, the text is cut hard after 254 characters, which gives 257 with the "...".
    QTest::newRow("no blank: cut at 254") << QByteArray(600, 'x') << QByteArray() << QString(254, u'x') + "...";
    // 255 characters are shown whole, with no cut.
    QTest::newRow("exactly 255") << QByteArray(255, 'y') << QByteArray() << QString(255, u'y');
}

void TestModDocumentation::toolTip()
{
    QFETCH(QByteArray, ownFile);
    QFETCH(QByteArray, docFile);
    QFETCH(QString, tip);
    QTemporaryDir dir;
    const QString mod = dir.path() + "/Mod";
    QVERIFY(QDir().mkpath(mod));
    if (!ownFile.isEmpty())
        WriteBytes(mod + "/readme.qvora", ownFile);
    if (!docFile.isEmpty())
        WriteBytes(mod + "/Documentation/about.QVORA", docFile);
    QCOMPARE(ModToolTip(mod), tip);
    // 257 is the longest a tip can be: 254 characters plus "...".
    QVERIFY(ModToolTip(mod).size() <= 257);
}

void TestModDocumentation::toolTipOfUnreadableFile()
{
    // A FIFO is not a file that can be read without waiting: no tip, no hang.
    QTemporaryDir dir;
    const QString mod = dir.path() + "/Mod";
    QVERIFY(QDir().mkpath(mod));
    // A named pipe with a matching extension; opening it for reading would block until a writer
    // appears.
    QCOMPARE(::mkfifo(QFile::encodeName(mod + "/pipe.qvora").constData(), 0600), 0);
    QCOMPARE(ModToolTip(mod), QString());
    // A link is not the mod's own text: whatever it leads to is never shown.
    WriteBytes(dir.path() + "/secret.txt", "secret");
    WriteBytes(mod + "/own.qvora", "own");
    QVERIFY(QDir().mkpath(mod + "/documentation"));
    // A linked file in the documentation folder would normally win over the mod's own file, so the
    // expected "own" shows that the link is skipped.
    QVERIFY(QFile::link(dir.path() + "/secret.txt", mod + "/documentation/linked.qvora"));
    QCOMPARE(ModToolTip(mod), QString("own"));
}

void TestModDocumentation::documentationFiles()
{
    QTemporaryDir dir;
    const QString mod = dir.path() + "/Mod";
    // The hidden file is listed and the subfolder is not; names are relative to the documentation
    // folder.
    WriteBytes(mod + "/documentation/readme.txt", "r");
    WriteBytes(mod + "/documentation/.hidden.pdf", "h");
    QVERIFY(QDir().mkpath(mod + "/documentation/images"));
    QStringList files = DocumentationFiles(mod);
    // Sorted before comparing, because the order of a folder listing is not fixed.
    files.sort();
    QCOMPARE(files, (QStringList{".hidden.pdf", "readme.txt"}));
    // A mod that does not exist gives an empty list, not an error.
    QCOMPARE(DocumentationFiles(dir.path() + "/NoSuchMod"), QStringList());
}

QTEST_GUILESS_MAIN(TestModDocumentation)
#include "test_moddocumentation.moc"
