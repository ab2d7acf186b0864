// The game folder's settings file: names, defaults, what a window's state writes.
#include "app/settings.h"
#include "support/testfiles.h"

#include <QTemporaryDir>
#include <QTest>

// Checks TGameSettings against the QVORA.ini file in a new temporary game folder for each test.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void modsFolderName();
    void windowPlace_data();
    void windowPlace();
    void normalWindowStoresItsPlace();
    void maximizedWindowKeepsLastPlace();
    void programPath();
    void skipIdenticalOverlaps_data();
    void skipIdenticalOverlaps();

private:
    std::unique_ptr<QTemporaryDir> FDir;
    QString FGame;
};

// A new folder for each slot means no test sees another test's settings file.
void TestSettings::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // The trailing slash lets file names be appended directly.
    FGame = FDir->path() + "/";
}

void TestSettings::modsFolderName()
{
    TGameSettings settings(FGame);
    // The settings file sits directly in the game folder.
    QCOMPARE(settings.Path(), FGame + "QVORA.ini");
    QCOMPARE(settings.ModsFolderName(), QString());
    // Reading the name with no file present gives an empty string and creates no file.
    QVERIFY(!QFile::exists(settings.Path()));
    settings.SetModsFolderName("My Mods");
    QCOMPARE(ReadBytes(FGame + "QVORA.ini"), QByteArray("[MODS FOLDER]\r\nName=My Mods\r\n"));
    // Section and key names match regardless of case, and surrounding double quotes are taken off
    // the value.
    WriteBytes(FGame + "QVORA.ini", "[mods folder]\r\nNAME=\"Quoted\"\r\n");
    QCOMPARE(TGameSettings(FGame).ModsFolderName(), QString("Quoted"));
}

void TestSettings::windowPlace_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QList<int>>("place"); // left, top, width, height; -1: none
    QTest::newRow("no file") << QByteArray() << false << QList<int>{-1, -1, -1, -1};
    QTest::newRow("all keys")
        << QByteArray("[FORM SIZE]\r\nMain WindowState=0\r\nMain Height=500\r\nMain Left=10\r\n"
                      "Main Top=20\r\nMain Width=700\r\n")
        << false << QList<int>{10, 20, 700, 500};
    // Integers are read strictly: "12abc" and "0x1F" give no value, while WindowState=1 still
    // reads as maximized.
    QTest::newRow("maximized, values not integers")
        << QByteArray("[FORM SIZE]\r\nMain WindowState=1\r\nMain Left=12abc\r\nMain Top=0x1F\r\n")
        << true << QList<int>{-1, -1, -1, -1};
    // Quotes around a number are taken off before parsing, so "640" reads as 640.
    QTest::newRow("state not an integer reads as normal")
        << QByteArray("[FORM SIZE]\r\nMain WindowState=yes\r\nMain Width=\"640\"\r\n") << false
        << QList<int>{-1, -1, 640, -1};
}

void TestSettings::windowPlace()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, maximized);
    QFETCH(QList<int>, place);
    if (!file.isEmpty())
        WriteBytes(FGame + "QVORA.ini", file);
    const TGameSettings::TWindowPlace read = TGameSettings(FGame).MainWindowPlace();
    QCOMPARE(read.Maximized, maximized);
    // Maps a missing value to -1 so that a place can be compared with the row's list.
    const auto orNone = [](const std::optional<int> &value) { return value.value_or(-1); };
    QCOMPARE((QList<int>{orNone(read.Left), orNone(read.Top), orNone(read.Width), orNone(read.Height)}),
             place);
}

void TestSettings::normalWindowStoresItsPlace()
{
    WriteBytes(FGame + "QVORA.ini", "[MODS FOLDER]\r\nName=MODS\r\n");
    // A true first argument stores the normal state, WindowState=0. The new section goes after the
    // existing one, with its keys in alphabetical order.
    TGameSettings(FGame).SetMainWindowPlace(true, QRect(10, 20, 700, 500));
    QCOMPARE(ReadBytes(FGame + "QVORA.ini"),
             QByteArray("[MODS FOLDER]\r\nName=MODS\r\n[FORM SIZE]\r\nMain WindowState=0\r\n"
                        "Main Height=500\r\nMain Left=10\r\nMain Top=20\r\nMain Width=700\r\n"));
}

void TestSettings::maximizedWindowKeepsLastPlace()
{
    TGameSettings settings(FGame);
    // The false call marks the window maximized but keeps the place from the first call, so Left
    // still reads 10 and Width 700.
    settings.SetMainWindowPlace(true, QRect(10, 20, 700, 500));
    settings.SetMainWindowPlace(false, QRect(0, 0, 1920, 1080));
    const TGameSettings::TWindowPlace read = settings.MainWindowPlace();
    QVERIFY(read.Maximized);
    QCOMPARE(read.Left, 10);
    QCOMPARE(read.Width, 700);
}

void TestSettings::programPath()
{
    TGameSettings(FGame).SetProgramPath("/opt/qvora/qvora");
    // The path is stored as written, under its own section.
    QCOMPARE(ReadBytes(FGame + "QVORA.ini"), QByteArray("[QVORA DETAILS]\r\nFullPath=/opt/qvora/qvora\r\n"));
}

// Off unless the key says otherwise.
void TestSettings::skipIdenticalOverlaps_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("skip");
    // Without a file, with 0, or with a value that is not a number, the setting reads as off; only
    // 1 turns it on.
    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("off") << QByteArray("[CONFLICT WARNING]\r\nSkipIdenticalFiles=0\r\n") << false;
    QTest::newRow("on") << QByteArray("[CONFLICT WARNING]\r\nSkipIdenticalFiles=1\r\n") << true;
    QTest::newRow("not a number") << QByteArray("[CONFLICT WARNING]\r\nSkipIdenticalFiles=yes\r\n") << false;
}

void TestSettings::skipIdenticalOverlaps()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, skip);
    if (!ini.isEmpty())
        WriteBytes(FGame + "QVORA.ini", ini);
    QCOMPARE(TGameSettings(FGame).SkipIdenticalOverlaps(), skip);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
