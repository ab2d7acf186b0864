// The real executable after a game update: "/d" keeps what the update wrote and says so on
// standard error, "/c" lists what differs and counts it in the result line, and byte-identical
// overlaps pass without the warning only when the game folder's settings say so. An overlap
// through the game's own folder link is one; a game folder copied without its time stamps is
// still as installed.
#include "support/qvoraprocess.h"
#include "support/testfiles.h"
#include "support/tree.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A game whose Data/x.dat ModA replaces and whose Data/new.dat ModA adds.
struct TGame {
    QTemporaryDir Dir;
    QString Game = Dir.path() + "/";
    QString Mods = Game + "MODS/";
    explicit TGame(const QByteArray &settings = {})
    {
        WriteBytes(Game + "QVORA.ini", "[MODS FOLDER]\r\nName=MODS\r\n" + settings);
        WriteBytes(Game + "Data/x.dat", "v1");
        WriteBytes(Mods + "ModA/Data/x.dat", "A x");
        WriteBytes(Mods + "ModA/Data/new.dat", "A new");
    }
    TQvoraRun Run(const QStringList &args) const { return RunQvora(Game, args); }
};

// The files of a game folder that the mods change: the mods folder and the settings file aside.
TTree GameFiles(const QString &game)
{
    TTree tree = TreeOf(game, "MODS/");
    tree.remove("QVORA.ini");
    return tree;
}

} // namespace

class TestE2eDeploy : public QObject {
    Q_OBJECT
private slots:
    void gameUpdateThenCheckAndDisable();
    void identicalOverlaps_data();
    void identicalOverlaps();
    void overlapThroughGameLink();
    void gameFolderCopiedWithoutTimes_data();
    void gameFolderCopiedWithoutTimes();
};

void TestE2eDeploy::gameUpdateThenCheckAndDisable()
{
    TGame g;
    QCOMPARE(g.Run({"/e", "ModA", "/x"}).Out, QByteArray("1\n"));
    const TQvoraRun clean = g.Run({"/c", "/x"});
    QCOMPARE(clean.Out, QByteArray("0\n"));
    QVERIFY2(clean.Err.contains("0 problem(s)"), clean.Err.constData());

    // The game update rewrites both files.
    WriteBytes(g.Game + "Data/x.dat", "x v2 from the update");
    WriteBytes(g.Game + "Data/new.dat", "new v2 from the update");
    const TQvoraRun check = g.Run({"/c", "/x"});
    QCOMPARE(check.Out, QByteArray("2\n"));
    QVERIFY2(check.Err.contains("Changed since \"ModA\" was enabled: \"" + (g.Game + "Data/x.dat").toUtf8()),
             check.Err.constData());

    const TQvoraRun disable = g.Run({"/d", "ModA", "/x"});
    QCOMPARE(disable.Out, QByteArray("1\n"));
    QCOMPARE(ReadBytes(g.Game + "Data/x.dat"), QByteArray("x v2 from the update"));
    QCOMPARE(ReadBytes(g.Game + "Data/new.dat"), QByteArray("new v2 from the update"));
    const QString original = g.Mods + "!BACKUP/!ORIGINALS/ModA/Data/x.dat";
    QCOMPARE(ReadBytes(original), QByteArray("v1"));
    QVERIFY2(disable.Err.contains("kept 2 file(s)") && disable.Err.contains(original.toUtf8()),
             disable.Err.constData());
    QCOMPARE(g.Run({"/c", "/x"}).Out, QByteArray("0\n"));
}

void TestE2eDeploy::identicalOverlaps_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("bBytes");
    QTest::addColumn<QByteArray>("enabled");
    QTest::newRow("identical, setting missing") << QByteArray() << QByteArray("A x") << QByteArray("0\n");
    QTest::newRow("identical, setting off")
        << QByteArray("[CONFLICT WARNING]\r\nSkipIdenticalFiles=0\r\n") << QByteArray("A x") << QByteArray("0\n");
    QTest::newRow("identical, setting on")
        << QByteArray("[CONFLICT WARNING]\r\nSkipIdenticalFiles=1\r\n") << QByteArray("A x") << QByteArray("1\n");
    QTest::newRow("different, setting on")
        << QByteArray("[CONFLICT WARNING]\r\nSkipIdenticalFiles=1\r\n") << QByteArray("B x") << QByteArray("0\n");
}

void TestE2eDeploy::identicalOverlaps()
{
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, bBytes);
    QFETCH(QByteArray, enabled);
    TGame g(settings);
    WriteBytes(g.Mods + "ModB/Data/x.dat", bBytes);
    QCOMPARE(g.Run({"/e", "ModA", "/x"}).Out, QByteArray("1\n"));
    const TQvoraRun b = g.Run({"/e", "ModB", "/x"});
    QCOMPARE(b.Out, enabled);
    if (enabled == "0\n")
        QVERIFY2(b.Err.contains("already been altered by the \"ModA\" mod"), b.Err.constData());
    // The record still says who overwrote whom: ModA cannot go before ModB.
    if (enabled == "1\n") {
        QCOMPARE(g.Run({"/d", "ModA", "/x"}).Out, QByteArray("0\n"));
        QCOMPARE(g.Run({"/d", "ModB", "ModA", "/x"}).Out, QByteArray("2\n"));
        QCOMPARE(ReadBytes(g.Game + "Data/x.dat"), QByteArray("v1"));
    }
}

// Alias is the game's own link to its Data folder: ModB's Alias/x.dat is ModA's Data/x.dat.
// Enabling ModB warns (and is refused without an answer); a profile enables it all the same
// and records that it overwrote ModA, which then waits for ModB; the game comes back whole.
void TestE2eDeploy::overlapThroughGameLink()
{
    TGame g;
    QVERIFY(QFile::link("Data", g.Game + "Alias"));
    WriteBytes(g.Mods + "ModB/Alias/x.dat", "B x");
    const TTree before = GameFiles(g.Game);
    QCOMPARE(g.Run({"/e", "ModA", "/x"}).Out, QByteArray("1\n"));
    const TQvoraRun warned = g.Run({"/e", "ModB", "/x"});
    QCOMPARE(warned.Out, QByteArray("0\n"));
    QVERIFY2(warned.Err.contains("\"x.dat\" has already been altered by the \"ModA\" mod"), warned.Err.constData());

    QTemporaryDir profiles;
    const QString profile = profiles.path() + "/both.qvp";
    WriteBytes(profile, "ModA\r\nModB\r\n");
    QCOMPARE(g.Run({"/l", profile, "/x"}).Out, QByteArray("2\n"));
    QCOMPARE(ReadBytes(g.Game + "Data/x.dat"), QByteArray("B x"));
    const QByteArray record = ReadBytes(g.Mods + "QVORA.ini");
    QVERIFY2(record.contains("[DEPENDANCIES]\r\nModA=\"ModB\""), record.constData());
    QCOMPARE(g.Run({"/d", "ModA", "/x"}).Out, QByteArray("0\n"));
    QCOMPARE(g.Run({"/d", "ModB", "ModA", "/x"}).Out, QByteArray("2\n"));
    QCOMPARE(GameFiles(g.Game), before);
    QCOMPARE(TreeOf(g.Mods + "!BACKUP/"), TTree());
}

// The game folder, mods folder included, copied after an enable by "cp -r": every file's time
// is the copy's. The check finds nothing and the disable gives the originals back, unless a
// file was really changed since (other bytes of the same size): that one is kept.
void TestE2eDeploy::gameFolderCopiedWithoutTimes_data()
{
    QTest::addColumn<bool>("rewritten");
    QTest::newRow("copied") << false;
    QTest::newRow("copied, then x.dat rewritten with other bytes of its size") << true;
}

void TestE2eDeploy::gameFolderCopiedWithoutTimes()
{
    QFETCH(bool, rewritten);
    TGame g;
    const TTree before = GameFiles(g.Game);
    QCOMPARE(g.Run({"/e", "ModA", "/x"}).Out, QByteArray("1\n"));
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.path() + "/game/";
    QCOMPARE(QProcess::execute("cp", {"-r", g.Game, copy}), 0);
    if (rewritten)
        WriteBytes(copy + "Data/x.dat", "A y");

    // A rewritten game file leaves nothing to tell its mod file by but the time the copy gave
    // it: that one is counted as edited too.
    const TQvoraRun check = RunQvora(copy, {"/c", "/x"});
    QCOMPARE(check.Out, rewritten ? QByteArray("2\n") : QByteArray("0\n"));
    if (rewritten)
        QVERIFY2(check.Err.contains("Changed since \"ModA\" was enabled: \"" + (copy + "Data/x.dat").toUtf8()),
                 check.Err.constData());
    const TQvoraRun disable = RunQvora(copy, {"/d", "ModA", "/x"});
    QCOMPARE(disable.Out, QByteArray("1\n"));
    if (rewritten) {
        QVERIFY2(disable.Err.contains("kept 1 file(s)"), disable.Err.constData());
        QCOMPARE(ReadBytes(copy + "Data/x.dat"), QByteArray("A y"));
        QCOMPARE(ReadBytes(copy + "MODS/!BACKUP/!ORIGINALS/ModA/Data/x.dat"), QByteArray("v1"));
    } else {
        QVERIFY2(!disable.Err.contains("kept"), disable.Err.constData());
        QCOMPARE(GameFiles(copy), before);
        QCOMPARE(TreeOf(copy + "MODS/!BACKUP/"), TTree());
    }
    QCOMPARE(TreeOf(copy + "MODS/!INSTLOGS/"), TTree());
}

QTEST_GUILESS_MAIN(TestE2eDeploy)
#include "test_e2e_deploy.moc"
