/*
 * Checks the language-file reader. OpenLanguageFile decodes files written to a temporary folder in
 * several encodings. TLanguageFile::Parse turns text into ordered sections of key/value entries,
 * and ReadString reads them without regard to case. LookupMessage reads the Messages section of
 * the shared LanguageFile and turns each "*|*" marker into CR LF. Every lookup passes Default, so
 * a missing entry shows as "<built-in>" rather than as an empty string, which is itself a valid
 * value.
 */
#include "i18n/format.h"
#include "i18n/xl8.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fallback passed to every lookup; it is non-empty, so a test can tell "no entry" apart from an
// entry whose value is empty.
const QString Default = QStringLiteral("<built-in>");

// Gives the text in a named Qt encoding with no byte order mark; callers prepend any mark
// themselves.
QByteArray encoded(const char *encoding, const QString &text)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

} // namespace

class TestXl8 : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void decodesEncodings_data();
    void decodesEncodings();
    void readsEntries_data();
    void readsEntries();
    void keepsFileOrder();
    void unavailableFile_data();
    void unavailableFile();
    void unreadableFile();

    void lookupMessage_data();
    void lookupMessage();
    void lookupWithoutLanguageFile();
    void summaryOnTwoLinesIsFormatted();

private:
    // One temporary folder for the whole test object, so files written under the same name by
    // different rows or tests replace each other there.
    QTemporaryDir FDir;
};

// Runs after each test function: lookupMessage and summaryOnTwoLinesIsFormatted set the global
// LanguageFile, and lookupWithoutLanguageFile needs it empty again.
void TestXl8::cleanup()
{
    LanguageFile.reset();
}

void TestXl8::decodesEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // The value holds letters outside ASCII and the euro sign, so reading the bytes with the wrong
    // encoding changes the value compared in decodesEncodings.
    const QString text = QStringLiteral("; Deutsch\r\n[frmAbout]\r\nfrmAbout.Caption=Über Café €\r\n");
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QTest::newRow("UTF-8 without BOM") << text.toUtf8();
    // No mark and bytes that are not valid UTF-8; the reader must still give "Über Café €" from
    // them.
    QTest::newRow("Windows-1252 without BOM") << encoded("windows-1252", text);
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE") + encoded("UTF-16LE", text);
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF") + encoded("UTF-16BE", text);
    // The mark must not stick to the first line, which here is the section header.
    QTest::newRow("UTF-8 BOM before header")
        << QByteArray("\xEF\xBB\xBF") + text.mid(text.indexOf(u'[')).toUtf8();
}

void TestXl8::decodesEncodings()
{
    QFETCH(QByteArray, bytes);
    const QString path = FDir.filePath(QStringLiteral("QVORA.lng"));
    QFile out(path);
    // Truncate matters because every row writes to the same name, and a shorter row must not keep
    // the tail of a longer one.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(bytes), bytes.size());
    out.close();

    // The returned pointer is null when the file cannot be used, as unavailableFile and
    // unreadableFile check, so QVERIFY guards the call below.
    const auto file = OpenLanguageFile(path);
    QVERIFY(file);
    QCOMPARE(file->ReadString(QStringLiteral("frmAbout"), QStringLiteral("frmAbout.Caption"), Default),
             QStringLiteral("Über Café €"));
}

void TestXl8::readsEntries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "[S]\nK=value" << "S" << "K" << "value";
    // Blanks and tabs around key and value and the CR before LF are dropped, but blanks inside the
    // value stay: " two words \t " reads as "two words".
    QTest::newRow("blanks and tabs around key, = and value")
        << "[S]\n \t K \t=\t  two words \t \r\n" << "S" << "K" << "two words";
    // Characters below a blank and DEL at the ends of a line are stripped like blanks, so "\x01K"
    // is key "K" and "v\x1f\x7f" is value "v".
    QTest::newRow("control characters at line ends")
        << QStringLiteral("[S]\n\x01K=v\x1f\x7f") << "S" << "K" << "v";
    QTest::newRow("blanks inside the brackets") << "[  S  ]\nK=v" << "S" << "K" << "v";
    QTest::newRow("indented header") << "\t [S] \nK=v" << "S" << "K" << "v";
    // Section and key names match in any case; the value keeps its own case and loses only its
    // outer blanks.
    QTest::newRow("other case in section and key")
        << "[FRMABOUT]\n  FRMABOUT.cmdok.caption = Schließen " << "frmAbout"
        << "frmAbout.cmdOK.Caption" << "Schließen";
    QTest::newRow("second = stays in the value") << "[S]\nK = a=b" << "S" << "K" << "a=b";
    // With "K=a=b" the key is "K" and the value "a=b", so no key "K=a" exists.
    QTest::newRow("key ends at the first =") << "[S]\nK=a=b" << "S" << "K=a" << Default;
    QTest::newRow("comment") << "[S]\n;K=hidden" << "S" << "K" << Default;
    QTest::newRow("indented comment") << "[S]\n  ;K=hidden\nK2=v" << "S" << "K" << Default;
    QTest::newRow("comment does not hide later entries") << "[S]\n;K=hidden\nK=shown" << "S" << "K"
                                                         << "shown";
    QTest::newRow("line without =") << "[S]\nK" << "S" << "K" << Default;
    // Entries before the first header belong to no section and cannot be read.
    QTest::newRow("before the first section") << "K=early\n[S]\nX=1" << "S" << "K" << Default;
    QTest::newRow("duplicate key, last read") << "[S]\nK=first\nK=second" << "S" << "K"
                                              << "second";
    // When a section name repeats, in any case, lookups go to the last section of that name only;
    // the next row shows the earlier section's keys are then not found at all.
    QTest::newRow("duplicate section, last consulted")
        << "[Messages]\nK=first\n[Other]\nK=other\n[messages]\nK=second" << "Messages" << "K"
        << "second";
    QTest::newRow("duplicate section hides keys of the first")
        << "[Messages]\nOnlyFirst=x\n[Messages]\nK=y" << "Messages" << "OnlyFirst" << Default;
    // "K=" gives the empty string, not Default.
    QTest::newRow("empty value is a value") << "[S]\nK=" << "S" << "K" << "";
    QTest::newRow("quotes are kept") << "[S]\nK=\"quoted\"" << "S" << "K" << "\"quoted\"";
    // A lone CR ends a line as well.
    QTest::newRow("CR line ends") << "[A]\rK=a\r[S]\rK=s\r" << "S" << "K" << "s";
    QTest::newRow("CR LF line ends") << "[A]\r\nK=a\r\n[S]\r\nK=s\r\n" << "S" << "K" << "s";
    QTest::newRow("missing section") << "[A]\nK=a" << "S" << "K" << Default;
    QTest::newRow("missing key") << "[S]\nK=a" << "S" << "L" << Default;
    // "[T" has no closing bracket, so it is no header; "K=b" stays in section S and, as the later
    // duplicate, wins.
    QTest::newRow("unclosed header is no section")
        << "[S]\nK=a\n[T\nK=b" << "S" << "K" << "b";
}

void TestXl8::readsEntries()
{
    QFETCH(QString, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // Parse works on text alone, so these rows check parsing apart from file decoding.
    QCOMPARE(TLanguageFile::Parse(text).ReadString(section, key, Default), expected);
}

void TestXl8::keepsFileOrder()
{
    // Parse keeps sections in file order, a repeated name as a separate section and an empty one
    // like [A] as well; entries are (key, value) pairs in file order with duplicates kept.
    const TLanguageFile file =
        TLanguageFile::Parse(QStringLiteral("[B]\nz=1\na=2\nz=3\n[A]\n[B]\nk=4"));
    QStringList seen;
    for (const TLanguageSection &section : file.Sections) {
        seen << QLatin1Char('[') + section.Name + QLatin1Char(']');
        for (const auto &entry : section.Entries)
            seen << entry.first + QLatin1Char('=') + entry.second;
    }
    QCOMPARE(seen, QStringList({"[B]", "z=1", "a=2", "z=3", "[A]", "[B]", "k=4"}));
}

void TestXl8::unavailableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no file") << "missing.lng";
    QTest::newRow("a folder") << "folder.lng";
}

void TestXl8::unavailableFile()
{
    QFETCH(QString, name);
    // The folder is made for every row, so opening it must give null just as the missing file
    // does.
    QVERIFY(QDir(FDir.path()).mkpath(QStringLiteral("folder.lng")));
    QCOMPARE(OpenLanguageFile(FDir.filePath(name)), nullptr);
}

void TestXl8::unreadableFile()
{
    const QString path = FDir.filePath(QStringLiteral("locked.lng"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("[frmAbout]\nfrmAbout.Caption=x\n");
    out.close();
    // An empty permission set removes read rights, but some users can still read; the probe
    // detects that and skips.
    QVERIFY(out.setPermissions(QFileDevice::Permissions()));
    QFile probe(path);
    if (probe.open(QIODevice::ReadOnly))
        QSKIP("Permissions do not stop this user from reading files.");
    // OpenLanguageFile must log a warning naming the file; ignoreMessage also fails the test if
    // that warning never comes.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("Cannot read the language file .*locked\\.lng")));
    QCOMPARE(OpenLanguageFile(path), nullptr);
}

void TestXl8::lookupMessage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no marker") << "[Messages]\nstrIsSame=GLEICH" << "strIsSame" << "GLEICH";
    QTest::newRow("A marker B") << "[Messages]\nk=A*|*B" << "k" << "A\r\nB";
    QTest::newRow("empty middle segment") << "[Messages]\nk=A*|**|*B" << "k" << "A\r\n\r\nB";
    // Markers at the very start give a single CR LF, while between texts each marker gives one, as
    // the row above shows.
    QTest::newRow("leading markers give one line break") << "[Messages]\nk=*|**|*A" << "k"
                                                         << "\r\nA";
    QTest::newRow("single leading marker") << "[Messages]\nk=*|*A" << "k" << "\r\nA";
    QTest::newRow("trailing marker") << "[Messages]\nk=A*|*" << "k" << "A\r\n";
    QTest::newRow("three lines") << "[Messages]\nk=A*|*B*|*C" << "k" << "A\r\nB\r\nC";
    QTest::newRow("only a marker") << "[Messages]\nk=*|*" << "k" << "\r\n";
    QTest::newRow("missing key") << "[Messages]\nother=x" << "k" << Default;
    QTest::newRow("empty value") << "[Messages]\nk=" << "k" << "";
    // Only the Messages section is consulted.
    QTest::newRow("other section is not read") << "[frmAbout]\nk=x" << "k" << Default;
    QTest::newRow("key in other case") << "[MESSAGES]\nSTRISNEW=NEU" << "strIsNew" << "NEU";
    QTest::newRow("second Messages section wins")
        << "[Messages]\nk=first\n[Messages]\nk=second" << "k" << "second";
}

void TestXl8::lookupMessage()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // The parsed file becomes the global one that LookupMessage reads; cleanup clears it
    // afterwards.
    LanguageFile = std::make_shared<TLanguageFile>(TLanguageFile::Parse(text));
    QCOMPARE(LookupMessage(Default, key), expected);
}

void TestXl8::lookupWithoutLanguageFile()
{
    const QString builtIn = QStringLiteral("Are you sure you wish to disable *all* activated mods?");
    // With no language file the built-in text comes back unchanged; asterisks that do not form
    // "*|*" are kept.
    QCOMPARE(LookupMessage(builtIn, QStringLiteral("strDisableAllMods")), builtIn);
}

void TestXl8::summaryOnTwoLinesIsFormatted()
{
    const QString path = FDir.filePath(QStringLiteral("summary.lng"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Blanks around "=" and the CR LF line ends exercise the same trimming as readsEntries,
    // through a real file.
    out.write("[Messages]\r\nstrModSummary = %0:d Mods vorhanden*|*%1:d aktiv\r\n");
    out.close();
    LanguageFile = OpenLanguageFile(path);
    QVERIFY(LanguageFile);

    // The built-in text differs from the file's, so the result shows the file answered.
    const QString text =
        LookupMessage(QStringLiteral("%0:d mod mevcut (%1:d aktif)"), QStringLiteral("strModSummary"));
    QCOMPARE(text, QStringLiteral("%0:d Mods vorhanden\r\n%1:d aktiv"));
    // FormatMessage fills "%0:d" and "%1:d" from the list by index, giving 12 and 3.
    QCOMPARE(FormatMessage(text, {12, 3}), QStringLiteral("12 Mods vorhanden\r\n3 aktiv"));
}

QTEST_GUILESS_MAIN(TestXl8)
#include "test_xl8.moc"
