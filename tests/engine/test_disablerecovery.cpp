// The repair of a disable cut off while it deleted the mod's files several at once: every step
// after the last one that put a backup back may be unfinished and is finished from the disk,
// while the steps before it, complete, are never done again (a file put back stays).
#include "engine/modengine.h"
#include "support/testfiles.h"
#include "support/tree.h"

#include <QTemporaryDir>
#include <QTest>

class TestDisableRecovery : public QObject {
    Q_OBJECT
private slots:
    void finishesFromTheLastBackup_data();
    void finishesFromTheLastBackup();
};

void TestDisableRecovery::finishesFromTheLastBackup_data()
{
    QTest::addColumn<QByteArray>("log");     // mod D's install log
    QTest::addColumn<QByteArray>("steps");   // the journal's steps
    QTest::addColumn<TTree>("gameBefore");   // besides keep.dat, the game's own
    QTest::addColumn<TTree>("backupBefore");
    QTest::addColumn<TTree>("gameAfter");    // besides keep.dat
    QTest::newRow("deletes under way together after a backup put back")
        << QByteArray("\\x.dat\r\n\\a.dat\r\n\\b.dat\r\n\\c.dat\r\n")
        << QByteArray("U\t0\t01\tx.dat\tx.dat.D\r\nU\t1\t00\ta.dat\t\r\nU\t2\t00\tb.dat\t\r\nU\t3\t00\tc.dat\t\r\n")
        << TTree{{"x.dat", "original x"}, {"b.dat", "D's b"}, {"c.dat", "D's c"}} << TTree{}
        << TTree{{"x.dat", "original x"}};
    QTest::newRow("every step a delete, the first ones done")
        << QByteArray("\\a.dat\r\n\\b.dat\r\n\\c.dat\r\n")
        << QByteArray("U\t0\t00\ta.dat\t\r\nU\t1\t00\tb.dat\t\r\nU\t2\t00\tc.dat\t\r\n")
        << TTree{{"c.dat", "D's c"}} << TTree{} << TTree{};
    QTest::newRow("a backup put back last, where an earlier line had deleted")
        << QByteArray("\\p.dat\r\n\\p.dat\r\n")
        << QByteArray("U\t0\t00\tp.dat\t\r\nU\t1\t01\tp.dat\tp.dat.D\r\n")
        << TTree{{"p.dat", "original p"}} << TTree{} << TTree{{"p.dat", "original p"}};
    QTest::newRow("a backup last, still waiting to go back")
        << QByteArray("\\a.dat\r\n\\x.dat\r\n")
        << QByteArray("U\t0\t00\ta.dat\t\r\nU\t1\t01\tx.dat\tx.dat.D\r\n")
        << TTree{{"x.dat", "D's x"}} << TTree{{"x.dat.D", "original x"}} << TTree{{"x.dat", "original x"}};
}

void TestDisableRecovery::finishesFromTheLastBackup()
{
    QFETCH(QByteArray, log);
    QFETCH(QByteArray, steps);
    QFETCH(TTree, gameBefore);
    QFETCH(TTree, backupBefore);
    QFETCH(TTree, gameAfter);
    QTemporaryDir dir;
    const TModFolders folders = TModFolders::ForGame(dir.path() + "/game", "MODS");
    PutTree(folders.Game, {{"QVORA.ini", "[MODS FOLDER]\r\nName=MODS\r\n"}, {"keep.dat", "the game's own"}});
    PutTree(folders.Game, gameBefore);
    PutTree(folders.Mods, {{"QVORA.ini", "[MODS]\r\nD=1\r\n"}, {"D/x.dat", "D's x"}});
    PutTree(folders.Backup, backupBefore);
    QVERIFY(QDir().mkpath(folders.Backup));
    PutTree(folders.Logs, {{"D install.log", log}});
    WriteBytes(folders.Journal(), "QVORA journal 1\r\nDISABLE\tD\r\n" + steps);

    const QString said = RecoverInterrupted(folders);
    QVERIFY2(said.contains("had been interrupted"), qPrintable(said));
    gameAfter.insert("QVORA.ini", "[MODS FOLDER]\r\nName=MODS\r\n");
    gameAfter.insert("keep.dat", "the game's own");
    QCOMPARE(TreeOf(folders.Game, "MODS/"), gameAfter);
    QCOMPARE(TreeOf(folders.Backup), TTree());
    QVERIFY(!QFile::exists(folders.Journal()));
    QVERIFY(!QFile::exists(folders.InstallLog("D")));
    QVERIFY(!ReadBytes(folders.Mods + "QVORA.ini").contains("D="));
}

QTEST_GUILESS_MAIN(TestDisableRecovery)
#include "test_disablerecovery.moc"
