// The rules of mod folders: names, activated mods, documentation files, word wrap and the
// tool tip of a mod.
#include "engine/folders.h"
#include "library/modfolders.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestModFolders : public QObject {
    Q_OBJECT
private slots:
    void trimBlanks();
    void nameProblems_data();
    void nameProblems();
    void freeModName_data();
    void freeModName();
    void freeModNameGivesUp();
    void activatedMods();
    void newFolderName_data();
    void newFolderName();
    void wrapText_data();
    void wrapText();
    void toolTip_data();
    void toolTip();
    void toolTipOfUnreadableFile();
    void documentationFiles();
};

void TestModFolders::trimBlanks()
{
    QCOMPARE(TrimBlanks(QString(" \t\x01 My Mod \r\n")), QString("My Mod"));
    QCOMPARE(TrimBlanks("   "), QString());
}

void TestModFolders::nameProblems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem");
    QTest::newRow("plain") << "My Mod (v2)" << "";
    QTest::newRow("empty") << "" << "The name of a mod cannot be empty.";
    QTest::newRow("dot") << ".hidden"
                         << "\".hidden\" begins with a dot, which would hide the mod; choose a name "
                            "without a leading dot.";
    QTest::newRow("backup store") << "!backup"
                                  << "\"!backup\" is the name of a folder in which QVORA keeps its own "
                                     "records; choose another name.";
    QTest::newRow("install logs") << "!INSTLOGS"
                                  << "\"!INSTLOGS\" is the name of a folder in which QVORA keeps its own "
                                     "records; choose another name.";
    QTest::newRow("leaves the folder") << "../x"
                                       << "\"../x\" cannot be the name of a mod: the name holds one of the "
                                          "characters \" * / : < > ? \\ |.";
    QTest::newRow("parent") << ".." << "\"..\" cannot be the name of a mod: the name is \"..\".";
    QTest::newRow("colon") << "a:b"
                           << "\"a:b\" cannot be the name of a mod: the name holds one of the characters "
                              "\" * / : < > ? \\ |.";
    for (const char *file : {"QVORA.ini", "qvora.LOCK", "QVORA File Snapshot.txt"})
        QTest::newRow(file) << file
                            << QString("\"%1\" is the name of a file that QVORA keeps in the mods folder; choose "
                                       "another name.").arg(file);
    QTest::newRow("trailing dot") << "Mod."
                                  << "\"Mod.\" cannot be the name of a mod: the name ends with a dot or a blank, "
                                     "which Windows drops.";
    QTest::newRow("device") << "Nul.txt"
                            << "\"Nul.txt\" cannot be the name of a mod: the name is reserved for a device on "
                               "Windows (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with or without an "
                               "extension).";
    QTest::newRow("too long for its install log")
        << QString(244, u'm')
        << "\"" + QString(244, u'm') + "\" cannot be the name of a mod: the name takes more than 243 bytes "
                                       "(UTF-8), so its install log's name would be longer than the 255 bytes a "
                                       "file name may have.";
    QTest::newRow("longest") << QString(243, u'm') << "";
}

void TestModFolders::nameProblems()
{
    QFETCH(QString, name);
    QFETCH(QString, problem);
    QCOMPARE(ModFolderNameProblem(name), problem);
}

void TestModFolders::newFolderName_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::newRow("first free") << "New (%d)" << QStringList{"New (1)", "New (2)"} << "New (3)" << false;
    QTest::newRow("none yet") << "New (%d)" << QStringList() << "New (1)" << false;
    QTest::newRow("leaves the mods folder") << "../../escape (%d)" << QStringList() << "" << true;
    QTest::newRow("hidden") << ".New %d" << QStringList() << "" << true;
    QTest::newRow("reserved") << "!BACKUP" << QStringList() << "" << true;
    QTest::newRow("no number, free") << "Fresh" << QStringList() << "Fresh" << false;
    QTest::newRow("no number, taken") << "Fresh" << QStringList{"Fresh"} << "" << false;
}

// The name F7 creates: never outside the mods folder, never an endless search.
void TestModFolders::newFolderName()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString mods = dir.path() + "/";
    for (const QString &folder : existing)
        QVERIFY(QDir().mkpath(mods + folder));
    QString problem;
    QCOMPARE(NewModFolderName(mods, pattern, problem), name);
    QCOMPARE(!problem.isEmpty(), refused);
}

void TestModFolders::freeModName_data()
{
    QTest::addColumn<QStringList>("existing"); // entries of the mods folder
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("name");
    QTest::newRow("free") << QStringList() << "Cool Mod" << "Cool Mod";
    QTest::newRow("taken in another case") << QStringList{"cool mod/"} << "Cool Mod" << "Cool Mod (2)";
    QTest::newRow("taken by a file") << QStringList{"Cool Mod"} << "Cool Mod" << "Cool Mod (2)";
    QTest::newRow("first free number") << QStringList{"A/", "A (2)/", "a (3)/"} << "A" << "A (4)";
    QTest::newRow("activated") << QStringList() << "Active" << "Active (2)";
    QTest::newRow("logged") << QStringList() << "Logged" << "Logged (2)";
    QTest::newRow("settings file's name") << QStringList() << "QVORA.ini" << "QVORA.ini (2)";
    QTest::newRow("stand-in") << QStringList{"Imported mod/"} << "" << "Imported mod (2)";
    QTest::newRow("numbered names are clean") << QStringList() << "\u00A0a:b" << "a_b (2)";
    QTest::newRow("the number's room comes off the name")
        << QStringList{QString(243, u'x') + u'/'} << QString(243, u'x') << QString(239, u'x') + " (2)";
}

void TestModFolders::freeModName()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, wanted);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const TModFolders folders = TModFolders::ForGame(dir.path(), "MODS");
    WriteBytes(folders.Mods + "QVORA.ini", "[MODS]\r\nActive=1\r\n");
    WriteBytes(folders.Logs + "Logged install.log", "");
    for (const QString &entry : existing) {
        if (entry.endsWith(u'/'))
            QVERIFY(QDir().mkpath(folders.Mods + entry));
        else
            WriteBytes(folders.Mods + entry, "");
    }
    QCOMPARE(FreeModName(folders, wanted), name);
}

// A name no number can make acceptable ends the search with a reason, never an endless loop.
void TestModFolders::freeModNameGivesUp()
{
    QTemporaryDir dir;
    const TModFolders folders = TModFolders::ForGame(dir.path(), "MODS");
    QVERIFY(QDir().mkpath(folders.Mods));
    for (const QString &wanted : {QString(".hidden"), QString("...")}) {
        const auto error = ErrorOf([&] { FreeModName(folders, wanted); });
        QVERIFY(error);
        QVERIFY2(error->contains("No free name was found for the mod \"" + wanted + "\""), qPrintable(*error));
    }
}

void TestModFolders::activatedMods()
{
    QTemporaryDir dir;
    const TModFolders folders = TModFolders::ForGame(dir.path(), "MODS");
    WriteBytes(folders.Mods + "QVORA.ini", "[MODS]\r\nRecorded=0\r\n");
    WriteBytes(folders.Logs + "logged install.log", "");
    QVERIFY(IsActivatedMod(folders, "recorded"));
    QVERIFY(IsActivatedMod(folders, "Logged"));
    QVERIFY(!IsActivatedMod(folders, "Other"));
}

void TestModFolders::wrapText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("wrapped");
    QTest::newRow("short") << "one two" << 80 << "one two";
    QTest::newRow("at the last blank") << "aaa bbb ccc" << 8 << "aaa bbb \r\nccc";
    QTest::newRow("hyphen") << "well-known words" << 6 << "well-\r\nknown \r\nwords";
    QTest::newRow("long word stays whole") << "abcdefghij kl" << 4 << "abcdefghij \r\nkl";
    QTest::newRow("quotes are not broken") << "say \"a b c d\" now" << 6 << "say \r\n\"a b c d\" \r\nnow";
    QTest::newRow("single quotes") << "x 'p q r' y" << 4 << "x \r\n'p q r' \r\ny";
    QTest::newRow("existing line ends") << "aa bb\r\ncc dd ee" << 6 << "aa bb\r\ncc dd \r\nee";
}

void TestModFolders::wrapText()
{
    QFETCH(QString, text);
    QFETCH(int, columns);
    QFETCH(QString, wrapped);
    QCOMPARE(WrapText(text, columns), wrapped);
}

void TestModFolders::toolTip_data()
{
    QTest::addColumn<QByteArray>("ownFile");  // "*.qvora" in the mod folder ("" for none)
    QTest::addColumn<QByteArray>("docFile");  // "*.qvora" in its documentation folder
    QTest::addColumn<QString>("tip");
    QTest::newRow("none") << QByteArray() << QByteArray() << "";
    QTest::newRow("one short line") << QByteArray("Better trees.\r\n") << QByteArray() << "Better trees.";
    QTest::newRow("documentation folder wins")
        << QByteArray("own") << QByteArray("from the documentation folder") << "from the documentation folder";
    QTest::newRow("two lines, quotes kept")
        << QByteArray("Adds \"Old Town\" and 'the docks'.\nVersion 2") << QByteArray()
        << "Adds \"Old Town\" and 'the docks'.\r\nVersion 2";
    QTest::newRow("Windows-1252") << QByteArray("Caf\xe9 mod") << QByteArray() << QString::fromUtf8("Café mod");
    const QByteArray words = QByteArray("word ").repeated(100);
    // 100 words of five characters wrap at 80: lines of 16 words; the cut keeps 254 characters
    // at most, ending at a blank.
    QString wrapped;
    for (int i = 0; i < 100; ++i)
        wrapped += QString("word ") + (i % 16 == 15 ? "\r\n" : "");
    const qsizetype blank = wrapped.lastIndexOf(u' ', 253);
    QTest::newRow("long text cut at a blank") << words << QByteArray() << wrapped.left(blank).trimmed() + "...";
    QTest::newRow("no blank: cut at 254") << QByteArray(600, 'x') << QByteArray() << QString(254, u'x') + "...";
    QTest::newRow("exactly 255") << QByteArray(255, 'y') << QByteArray() << QString(255, u'y');
}

void TestModFolders::toolTip()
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
    QVERIFY(ModToolTip(mod).size() <= 257);
}

void TestModFolders::toolTipOfUnreadableFile()
{
    // A FIFO is not a file that can be read without waiting: no tip, no hang.
    QTemporaryDir dir;
    const QString mod = dir.path() + "/Mod";
    QVERIFY(QDir().mkpath(mod));
    QCOMPARE(::mkfifo(QFile::encodeName(mod + "/pipe.qvora").constData(), 0600), 0);
    QCOMPARE(ModToolTip(mod), QString());
    // A link is not the mod's own text: whatever it leads to is never shown.
    WriteBytes(dir.path() + "/secret.txt", "secret");
    WriteBytes(mod + "/own.qvora", "own");
    QVERIFY(QDir().mkpath(mod + "/documentation"));
    QVERIFY(QFile::link(dir.path() + "/secret.txt", mod + "/documentation/linked.qvora"));
    QCOMPARE(ModToolTip(mod), QString("own"));
}

void TestModFolders::documentationFiles()
{
    QTemporaryDir dir;
    const QString mod = dir.path() + "/Mod";
    WriteBytes(mod + "/documentation/readme.txt", "r");
    WriteBytes(mod + "/documentation/.hidden.pdf", "h");
    QVERIFY(QDir().mkpath(mod + "/documentation/images"));
    QStringList files = DocumentationFiles(mod);
    files.sort();
    QCOMPARE(files, (QStringList{".hidden.pdf", "readme.txt"}));
    QCOMPARE(DocumentationFiles(dir.path() + "/NoSuchMod"), QStringList());
}

QTEST_GUILESS_MAIN(TestModFolders)
#include "test_modfolders.moc"
