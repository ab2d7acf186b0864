// The version strings: the table compiled into the program, "(unknown)" for empty values,
// empty text for missing keys and for files without version information.
#include "update/getfileverinfo.h"
#include "support/testfiles.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

class TestGetFileVerInfo : public QObject {
    Q_OBJECT
private slots:
    void ownExecutableKeys_data();
    void ownExecutableKeys();
    void ownStringsAppendInKeyOrder();
    void otherFilesHaveNoVersionInformation_data();
    void otherFilesHaveNoVersionInformation();
    void queryTable_data();
    void queryTable();
};

void TestGetFileVerInfo::ownExecutableKeys_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QTest::newRow("0") << 0 << "CompanyName" << "Vostrel";
    QTest::newRow("1") << 1 << "FileDescription" << "Modvane mod manager";
    QTest::newRow("2") << 2 << "FileVersion" << "2.6.0.157";
    QTest::newRow("3") << 3 << "InternalName" << "qvora";
    QTest::newRow("4") << 4 << "LegalCopyright" << "Copyright \u00A9 Vostrel and the QVORA developers";
    QTest::newRow("5") << 5 << "LegalTradeMarks"
                       << "Free software, without any warranty: back up your game folder "
                          "before you change it.";
    QTest::newRow("6") << 6 << "OriginalFilename" << "qvora";
    QTest::newRow("7") << 7 << "ProductName" << "Modvane";
    QTest::newRow("8") << 8 << "ProductVersion" << "2.6.0";
    QTest::newRow("9") << 9 << "Comments"
                       << "Keeps every game file that a mod replaces.";
    QTest::newRow("10") << 10 << "Release" << "28";
}

void TestGetFileVerInfo::ownExecutableKeys()
{
    QFETCH(int, index);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(QString(VersionKeyNames[index]), key);
    QCOMPARE(GetVersionString(QCoreApplication::applicationFilePath(), index), expected);
    QCOMPARE(OwnVersionTable().value(key), expected);
    // The same file reached through another spelling of its path.
    const QString dotted = QCoreApplication::applicationDirPath() + "/./" +
                           QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QCOMPARE(GetVersionString(dotted, index), expected);
}

void TestGetFileVerInfo::ownStringsAppendInKeyOrder()
{
    QStringList list{"kept"};
    GetVersionStrings(QCoreApplication::applicationFilePath(), list);
    QCOMPARE(list.size(), 1 + vkCount);
    QCOMPARE(list.first(), QString("kept"));
    for (int i = 0; i < vkCount; ++i)
        QCOMPARE(list.at(1 + i), GetVersionString(QCoreApplication::applicationFilePath(), i));
}

void TestGetFileVerInfo::otherFilesHaveNoVersionInformation_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("another file") << "other";
    QTest::newRow("missing file") << "missing";
    QTest::newRow("empty path") << "";
}

void TestGetFileVerInfo::otherFilesHaveNoVersionInformation()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QString path;
    if (name == "other") {
        path = dir.filePath("other");
        WriteBytes(path, "not a program");
    } else if (name == "missing") {
        path = dir.filePath("missing");
    }
    for (int i = 0; i < vkCount; ++i)
        QCOMPARE(GetVersionString(path, i), QString());
    QStringList list;
    GetVersionStrings(path, list);
    QCOMPARE(list, QStringList(vkCount, "(unknown)"));
}

void TestGetFileVerInfo::queryTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    QTest::newRow("value") << int(vkProductName) << "Product";
    QTest::newRow("empty value") << int(vkLegalTradeMarks) << "(unknown)";
    QTest::newRow("missing key") << int(vkComments) << "";
    QTest::newRow("index below range") << -1 << "";
    QTest::newRow("index above range") << int(vkCount) << "";
}

void TestGetFileVerInfo::queryTable()
{
    QFETCH(int, index);
    QFETCH(QString, expected);
    const TVersionTable table{{"ProductName", "Product"}, {"LegalTradeMarks", ""}};
    QCOMPARE(QueryVersionString(table, index), expected);
}

QTEST_GUILESS_MAIN(TestGetFileVerInfo)
#include "test_getfileverinfo.moc"
