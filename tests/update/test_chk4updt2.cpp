// The update check's pieces without a server: release numbers, addresses, the version file.
#include "base/error.h"
#include "base/version.h"
#include "platform/ini.h"
#include "update/chk4updt2.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Tests of the update check's pure parts, with no network: parsing, address building, server
// lookup from the environment and settings files, and reading a downloaded version file from a
// temporary folder.
class TestChk4Updt2 : public QObject {
    Q_OBJECT
private slots:
    void parseRelease_data();
    void parseRelease();
    void versionFileAddress_data();
    void versionFileAddress();
    void webAddresses_data();
    void webAddresses();
    void serverAddress_data();
    void serverAddress();
    void readVersionFile_data();
    void readVersionFile();
};

void TestChk4Updt2::parseRelease_data()
{
    QTest::addColumn<QString>("text");
    // No valid row expects -1000, so the marker cannot be mistaken for a real result.
    QTest::addColumn<int>("expected"); // -1000: not a number
    QTest::newRow("decimal") << "29" << 29;
    QTest::newRow("blanks around") << "  28 " << 28;
    // The prefix may be 0x or 0X, and the digits may be capital or small letters; 0x1D and 0X1d
    // both give 29.
    QTest::newRow("hexadecimal") << "0x1D" << 29;
    QTest::newRow("hexadecimal, capital X, small digits") << "0X1d" << 29;
    QTest::newRow("negative") << "-3" << -3;
    QTest::newRow("empty") << "" << -1000;
    QTest::newRow("words") << "twenty-nine" << -1000;
    QTest::newRow("trailing letters") << "29a" << -1000;
    QTest::newRow("prefix alone") << "0x" << -1000;
    // A sign is accepted only for decimal text; "-3" gives -3, but a minus after the hexadecimal
    // prefix is refused.
    QTest::newRow("signed after prefix") << "0x-1" << -1000;
    QTest::newRow("bad hexadecimal digit") << "0x1G" << -1000;
    // 99999999999 is larger than 2147483647, so the text yields no value instead of a wrapped
    // number.
    QTest::newRow("beyond int") << "99999999999" << -1000;
}

void TestChk4Updt2::parseRelease()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    const std::optional<int> value = ParseRelease(text);
    if (expected == -1000)
        QVERIFY(!value);
    else
        QCOMPARE(value, std::optional<int>(expected));
}

void TestChk4Updt2::versionFileAddress_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");
    // Exactly one slash comes between the base and "products/versions.ini", whether or not the
    // base ends with one.
    QTest::newRow("no trailing slash") << "https://host/qvora" << "https://host/qvora/products/versions.ini";
    QTest::newRow("trailing slash") << "https://host/qvora/" << "https://host/qvora/products/versions.ini";
    QTest::newRow("host only") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080/products/versions.ini";
}

void TestChk4Updt2::versionFileAddress()
{
    QFETCH(QString, base);
    QFETCH(QString, expected);
    QCOMPARE(VersionFileAddress(base), expected);
}

void TestChk4Updt2::webAddresses_data()
{
    QTest::addColumn<QString>("address");
    // WebAddress keeps only http and https addresses that name a host. Every other scheme, a plain
    // path, a Windows path and the empty string come back empty.
    QTest::addColumn<QString>("web"); // empty: refused
    QTest::newRow("https") << "https://vostrel.example/dl/qvora.tar.gz" << "https://vostrel.example/dl/qvora.tar.gz";
    // The scheme and host are returned in small letters; the path keeps its case.
    QTest::newRow("http, capitals") << "HTTP://Vostrel.example/x" << "http://vostrel.example/x";
    QTest::newRow("blank in the file name")
        << "http://host/dl/QVORA 2.7.tar.gz" << "http://host/dl/QVORA%202.7.tar.gz";
    QTest::newRow("percent sign and letters beyond ASCII")
        << "https://host/dl/100% Fix été.zip" << "https://host/dl/100%25%20Fix%20%C3%A9t%C3%A9.zip";
    // An existing %20 is left as it is, so the text is not encoded a second time.
    QTest::newRow("already encoded") << "https://host/dl/a%20b.zip" << "https://host/dl/a%20b.zip";
    QTest::newRow("file") << "file:///etc/passwd" << "";
    QTest::newRow("file with a blank") << "file:///etc/pass wd" << "";
    QTest::newRow("samba share") << "smb://server/share/x" << "";
    QTest::newRow("local program") << "/usr/bin/xterm" << "";
    QTest::newRow("relative name") << "setup.exe" << "";
    QTest::newRow("windows path") << "C:\\Windows\\notepad.exe" << "";
    // A correct scheme with an empty host is still refused.
    QTest::newRow("no host") << "http:///x" << "";
    QTest::newRow("javascript") << "javascript:alert(1)" << "";
    QTest::newRow("ftp") << "ftp://vostrel.example/x" << "";
    QTest::newRow("empty") << "" << "";
}

void TestChk4Updt2::webAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, web);
    QCOMPARE(WebAddress(address), web);
}

void TestChk4Updt2::serverAddress_data()
{
    // The user's settings file sits under XDG_CONFIG_HOME, as UserConfigPath shows below.
    QTest::addColumn<QByteArray>("userConfig"); // the user's own qvora/qvora.ini; empty: none
    QTest::addColumn<QString>("environment");   // QVORA_UPDATE_SERVER; empty: unset
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing configured") << QByteArray() << "" << QVORA_UPDATE_URL;
    QTest::newRow("no key") << QByteArray("[MODS FOLDER]\r\nName=MODS\r\n") << "" << QVORA_UPDATE_URL;
    QTest::newRow("empty key") << QByteArray("[UPDATE CHECK]\r\nServer=\r\n") << "" << QVORA_UPDATE_URL;
    QTest::newRow("own server") << QByteArray("[update check]\r\nserver = http://127.0.0.1:8080/q\r\n") << ""
                                << "http://127.0.0.1:8080/q";
    // The environment value is trimmed of surrounding blanks and wins over the settings file.
    // Section and key match in any case, and a missing or empty key falls back to
    // QVORA_UPDATE_URL.
    QTest::newRow("environment") << QByteArray() << " http://127.0.0.1:9/e " << "http://127.0.0.1:9/e";
    QTest::newRow("environment before the file")
        << QByteArray("[UPDATE CHECK]\r\nServer=http://127.0.0.1:8080/q\r\n") << "http://127.0.0.1:9/e"
        << "http://127.0.0.1:9/e";
}

void TestChk4Updt2::serverAddress()
{
    QFETCH(QByteArray, userConfig);
    QFETCH(QString, environment);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // The environment is shared by the whole process, so the old values are kept and restored for
    // the tests that follow.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldServer = qgetenv("QVORA_UPDATE_SERVER");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
    if (environment.isEmpty())
        qunsetenv("QVORA_UPDATE_SERVER");
    else
        qputenv("QVORA_UPDATE_SERVER", environment.toUtf8());
    // The user's file is <XDG_CONFIG_HOME>/qvora/qvora.ini.
    QCOMPARE(UserConfigPath(), dir.filePath("config/qvora/qvora.ini"));
    if (!userConfig.isEmpty())
        WriteBytes(UserConfigPath(), userConfig);
    // The game folder (here the current folder) is no place for it: its settings file travels
    // with shared game folders.
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // This file names a server that no row expects, so every row also proves the game folder's
    // settings are ignored.
    WriteBytes(dir.filePath("QVORA.ini"), "[UPDATE CHECK]\r\nServer=http://shared.example/\r\n");
    const QString address = UpdateServerAddress();
    // The folder and environment are restored before the comparison, because a failing QCOMPARE
    // returns at once and would leave them changed.
    QDir::setCurrent(oldCwd);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("QVORA_UPDATE_SERVER", oldServer);
    // If the variable was absent at the start, it is unset again instead of being left set to an
    // empty value.
    if (oldServer.isNull())
        qunsetenv("QVORA_UPDATE_SERVER");
    QCOMPARE(address, expected);
    QVERIFY(QString(QVORA_UPDATE_URL).startsWith("https://"));
}

void TestChk4Updt2::readVersionFile_data()
{
    QTest::addColumn<QByteArray>("content");
    // Rows with 0 are readable files that lack the program's section or a numeric release. Rows
    // with -1 must raise the error instead.
    QTest::addColumn<int>("release"); // -1: not a version file
    QTest::addColumn<QString>("location");
    // Only the [qvora] section counts; the 99 in [other] is ignored. 0x1D gives 29, and the quotes
    // around Location are removed.
    QTest::newRow("full entry") << QByteArray("[other]\r\nRelease=99\r\n[qvora]\r\nRelease=0x1D\r\nVersion=2.7\r\n"
                                              "DisplayText=New!\r\nLocation=\"https://h/dl/\"\r\nFileName=q.tgz\r\n")
                                << 29 << "https://h/dl/";
    QTest::newRow("names in other case") << QByteArray("[QVORA]\r\nRELEASE=30\r\nlocation=x\r\n") << 30 << "x";
    // A section called "qvora.exe" is not "qvora": the name must match exactly, apart from case.
    QTest::newRow("missing section") << QByteArray("[qvora.exe]\r\nRelease=31\r\n") << 0 << "";
    QTest::newRow("release not a number") << QByteArray("[qvora]\r\nRelease=soon\r\n") << 0 << "";
    // The length is given explicitly because the bytes contain zeros, where a QByteArray built
    // from a bare char pointer would stop.
    QTest::newRow("UTF-16 with BOM") << QByteArray("\xFF\xFE[\0q\0v\0o\0r\0a\0]\0\r\0\n\0R\0e\0l\0e\0a\0s\0e\0=\0""5\0", 38)
                                     << 5 << "";
    QTest::newRow("web page") << QByteArray("<html><body>Not here</body></html>\r\n") << -1 << "";
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR[x]\0", 22) << -1 << "";
    QTest::newRow("empty") << QByteArray() << -1 << "";
}

void TestChk4Updt2::readVersionFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, release);
    QFETCH(QString, location);
    QTemporaryDir dir;
    const QString path = dir.filePath("answer.ini");
    WriteBytes(path, content);
    if (release < 0) {
        // ErrorOf runs the call and returns the message it raised. The message names the address
        // given as the third argument, not the local file's path.
        QCOMPARE(ErrorOf([&] { ReadVersionFile(path, "qvora", "https://h/products/versions.ini"); }),
                 std::optional<QString>("The file at https://h/products/versions.ini is not a version file."));
        return;
    }
    const TVersionEntry entry = ReadVersionFile(path, "qvora", "https://h/products/versions.ini");
    QCOMPARE(entry.Release, release);
    QCOMPARE(entry.Location, location);
    // The remaining fields are filled only in the "full entry" row, so they are checked only
    // there.
    if (QTest::currentDataTag() == QByteArray("full entry")) {
        QCOMPARE(entry.DisplayText, QString("New!"));
        QCOMPARE(entry.Version, QString("2.7"));
        QCOMPARE(entry.FileName, QString("q.tgz"));
    }
}

QTEST_GUILESS_MAIN(TestChk4Updt2)
#include "test_chk4updt2.moc"
