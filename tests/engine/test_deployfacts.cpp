// Install-time facts: a disable keeps what a game update (or a tool, or the user) changed since
// the enable and puts the original it would have restored in the originals folder; the
// deployment check lists what differs; the conflict scan tells byte-identical overlaps; logs
// without facts (earlier versions) behave as before; files whose time alone differs (a copied
// game folder) are what was installed when their bytes are the mod folder's.
#include "base/error.h"
#include "engine/deploycheck.h"
#include "engine/modengine.h"
#include "platform/textfile.h"
#include "support/testfiles.h"
#include "support/tree.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

// The game of the update case: ModA replaces Data/x.dat and adds Data/new.dat.
class TGame {
public:
    TGame()
    {
        const QString base = FDir.path() + u'/';
        Folders = TModFolders::ForGame(base + QStringLiteral("game/"), QStringLiteral("MODS"));
        QDir().mkpath(Folders.Backup);
        QDir().mkpath(Folders.Logs);
        WriteBytes(Folders.Game + "Data/x.dat", "v1");
        WriteBytes(Folders.Game + "Data/keep.dat", "game keep");
        WriteBytes(Folders.Game + "old.dll", "game dll");
        WriteBytes(Folders.ModFolder("ModA") + "Data/x.dat", "A x");
        WriteBytes(Folders.ModFolder("ModA") + "Data/new.dat", "A new");
        WriteBytes(Folders.ModFolder("ModA") + "old.dll-REMOVE", "");
    }
    void Enable(const QString &mod) { InstallModFiles(Folders, Folders.ModFolder(mod), mod, Progress); }
    TUninstallResult Disable(const QString &mod) { return UninstallModFiles(Folders, mod, Progress); }
    QString Game(const QString &relative) const { return Folders.Game + relative; }
    QString Backup(const QString &relative) const { return Folders.Backup + relative; }
    TDeployReport Check(const QStringList &mods = {"ModA"}) const { return CheckDeployment(Folders, mods); }

    TModFolders Folders;
    TEngineProgress Progress;

private:
    QTemporaryDir FDir;
};

// What a copy without time stamps (cp -r, a move to another disk) does to the files below
// folder: their bytes stay, their modification time becomes another. Entries below skip
// (relative, ending in "/") stay as they are.
void Retime(const QString &folder, const QString &skip = QString())
{
    const QDateTime copied(QDate(2021, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!skip.isEmpty() && path.mid(folder.size()).startsWith(skip))
            continue;
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadWrite), qPrintable(path));
        QVERIFY2(file.setFileTime(copied, QFileDevice::FileModificationTime), qPrintable(path));
    }
}

// The game's and the mod's files as the work names them: "copy game" and "copy mod" retime
// them, "same size" rewrites the game's x.dat with other bytes of its size.
void DoCopyWork(const TModFolders &folders, const QString &work)
{
    if (work.contains("copy game"))
        Retime(folders.Game, "MODS/");
    if (work.contains("copy mod"))
        Retime(folders.ModFolder("ModA"));
    if (work.contains("same size"))
        WriteBytes(folders.Game + "Data/x.dat", "A y");
}

QStringList Kinds(const TDeployReport &report)
{
    static const char *names[] = {"changed", "missing", "backup missing", "mod edited", "unreadable"};
    QStringList kinds;
    for (const TDeployFinding &finding : report.Findings)
        kinds << QString("%1 %2").arg(names[finding.Kind], QFileInfo(finding.Path).fileName());
    return kinds;
}

} // namespace

class TestDeployFacts : public QObject {
    Q_OBJECT
private slots:
    void factsBesideTheLog();
    void disableAfterGameUpdate();
    void disableAfterHandWork_data();
    void disableAfterHandWork();
    void interruptedDisableKeepsToo_data();
    void interruptedDisableKeepsToo();
    void check_data();
    void check();
    void refusedFactsTouchNothing_data();
    void refusedFactsTouchNothing();
    void identicalOverlaps_data();
    void identicalOverlaps();
};

// One fact a logged file or removal, beside a log whose format stays as it was.
void TestDeployFacts::factsBesideTheLog()
{
    TGame game;
    game.Enable("ModA");
    QStringList log = textfile::readLines(game.Folders.InstallLog("ModA"));
    log.sort();
    QCOMPARE(log, QStringList({"Data\\new.dat", "Data\\x.dat", "REMFILE|\\old.dll"}));
    QStringList facts = textfile::readLines(game.Folders.InstallFacts("ModA"));
    QCOMPARE(facts.takeFirst(), QString("QVORA install facts 1"));
    facts.sort();
    QCOMPARE(facts.size(), 3);
    QVERIFY2(facts.at(0).startsWith("FILE|3|") && facts.at(0).endsWith("|1|Data\\x.dat"), qPrintable(facts.at(0)));
    QVERIFY2(facts.at(1).startsWith("FILE|5|") && facts.at(1).endsWith("|0|Data\\new.dat"), qPrintable(facts.at(1)));
    QCOMPARE(facts.at(2), QString("GONE|REMFILE|\\old.dll"));
    QCOMPARE(game.Check().Problems(), 0);
    game.Disable("ModA");
    QVERIFY(!QFile::exists(game.Folders.InstallFacts("ModA")));
    QCOMPARE(ReadBytes(game.Game("Data/x.dat")), QByteArray("v1"));
}

// The game rewrites the file the mod replaced and the one it added, and brings back the one it
// removed: the disable keeps all three and puts each original in the originals folder.
void TestDeployFacts::disableAfterGameUpdate()
{
    TGame game;
    game.Enable("ModA");
    WriteBytes(game.Game("Data/x.dat"), "x v2 from the update");
    WriteBytes(game.Game("Data/new.dat"), "new v2 from the update");
    WriteBytes(game.Game("old.dll"), "dll v2 from the update");
    const TTree updated = TreeOf(game.Folders.Game, "MODS/");

    const TUninstallResult result = game.Disable("ModA");
    QCOMPARE(TreeOf(game.Folders.Game, "MODS/"), updated);
    const QString originals = game.Folders.Originals("ModA");
    QCOMPARE(TreeOf(game.Folders.Backup), TTree({{"!ORIGINALS/", "<folder>"}, {"!ORIGINALS/ModA/", "<folder>"},
                                                  {"!ORIGINALS/ModA/Data/", "<folder>"},
                                                  {"!ORIGINALS/ModA/Data/x.dat", "v1"},
                                                  {"!ORIGINALS/ModA/old.dll", "game dll"}}));
    QMap<QString, QString> kept;
    for (const TKeptFile &file : result.Kept)
        kept.insert(file.GamePath, file.Original);
    QCOMPARE(kept, (QMap<QString, QString>{{game.Game("Data/new.dat"), QString()},
                                           {game.Game("Data/x.dat"), originals + "Data/x.dat"},
                                           {game.Game("old.dll"), originals + "old.dll"}}));
    const QString told = DescribeKeptFiles("ModA", result.Kept);
    QVERIFY2(told.contains(game.Game("Data/x.dat")) && told.contains(originals + "Data/x.dat")
                 && told.contains("the mod had added it"),
             qPrintable(told));
    QVERIFY(!QFile::exists(game.Folders.InstallLog("ModA")) && !QFile::exists(game.Folders.InstallFacts("ModA")));

    // A second round after the next update keeps the first original and names the new one apart.
    game.Enable("ModA");
    WriteBytes(game.Game("Data/x.dat"), "x v3");
    const TUninstallResult again = game.Disable("ModA");
    QCOMPARE(ReadBytes(originals + "Data/x.dat"), QByteArray("v1"));
    QCOMPARE(ReadBytes(originals + "Data/x.dat (2)"), QByteArray("x v2 from the update"));
    QCOMPARE(again.Kept.size(), 1);
    QCOMPARE(again.Kept.first().Original, originals + "Data/x.dat (2)");
}

// What the user did by hand before the disable, and what the disable gives back: a missing file
// is not a changed one, and a log without facts is undone as before.
void TestDeployFacts::disableAfterHandWork_data()
{
    QTest::addColumn<QString>("work");
    QTest::addColumn<QByteArray>("xAfter");
    QTest::addColumn<int>("kept");
    QTest::newRow("nothing") << "" << QByteArray("v1") << 0;
    QTest::newRow("installed file deleted") << "delete x" << QByteArray("v1") << 0;
    // Its original cannot come back: the mod's copy is kept rather than leaving nothing there.
    QTest::newRow("backup deleted") << "delete backup" << QByteArray("A x") << 1;
    QTest::newRow("facts of an earlier version's log") << "no facts, update" << QByteArray("v1") << 0;
    QTest::newRow("updated") << "update" << QByteArray("v2, longer") << 1;
    QTest::newRow("game folder copied without time stamps") << "copy game, copy mod" << QByteArray("v1") << 0;
    QTest::newRow("rewritten with other bytes of its size") << "same size" << QByteArray("A y") << 1;
    QTest::newRow("copied, then rewritten with other bytes of its size")
        << "copy game, copy mod, same size" << QByteArray("A y") << 1;
}

void TestDeployFacts::disableAfterHandWork()
{
    QFETCH(QString, work);
    QFETCH(QByteArray, xAfter);
    QFETCH(int, kept);
    TGame game;
    WriteBytes(game.Folders.ModFolder("ModA") + "Data/new.dat-REMOVE", ""); // only x.dat and old.dll
    QFile::remove(game.Folders.ModFolder("ModA") + "Data/new.dat");
    game.Enable("ModA");
    if (work.contains("delete x"))
        QVERIFY(QFile::remove(game.Game("Data/x.dat")));
    if (work.contains("delete backup"))
        QVERIFY(QFile::remove(game.Backup("Data/x.dat.ModA")));
    if (work.contains("no facts"))
        QVERIFY(QFile::remove(game.Folders.InstallFacts("ModA")));
    if (work.contains("update"))
        WriteBytes(game.Game("Data/x.dat"), "v2, longer");
    DoCopyWork(game.Folders, work);
    const TUninstallResult result = game.Disable("ModA");
    QCOMPARE(ReadBytes(game.Game("Data/x.dat")), xAfter);
    QCOMPARE(ReadBytes(game.Game("old.dll")), QByteArray("game dll"));
    QCOMPARE(int(result.Kept.size()), kept);
    QVERIFY(!QFile::exists(game.Folders.InstallLog("ModA")));
}

// A disable killed at the x.dat line after a game update: the next start finishes it with the
// same decisions, whether the kill came before that line's move or after it.
void TestDeployFacts::interruptedDisableKeepsToo_data()
{
    QTest::addColumn<bool>("moved");
    QTest::newRow("killed before the move of x.dat") << false;
    QTest::newRow("killed after the move of x.dat") << true;
}

void TestDeployFacts::interruptedDisableKeepsToo()
{
    QFETCH(bool, moved);
    TGame game;
    QVERIFY(QFile::remove(game.Folders.ModFolder("ModA") + "old.dll-REMOVE"));
    game.Enable("ModA");
    WriteBytes(game.Folders.ActivationRecord(), "[MODS]\r\nModA=1\r\n");
    WriteBytes(game.Game("Data/x.dat"), "x v2 from the update");
    WriteBytes(game.Game("Data/new.dat"), "new v2 from the update");
    // The journal holds a step for each line up to the x.dat line, which was running; a line
    // before it (new.dat, kept) was complete.
    const QStringList log = textfile::readLines(game.Folders.InstallLog("ModA"));
    const qsizetype xLine = log.indexOf("Data\\x.dat");
    QVERIFY(xLine >= 0);
    QByteArray steps;
    for (qsizetype i = 0; i < xLine; ++i)
        steps += "U\t" + QByteArray::number(i) + "\t00\tData/new.dat\t\r\n";
    steps += "U\t" + QByteArray::number(xLine) + "\t01\tData/x.dat\tData/x.dat.ModA\r\n";
    const QString originals = game.Folders.Originals("ModA");
    if (moved) {
        WriteBytes(originals + "Data/x.dat", ReadBytes(game.Backup("Data/x.dat.ModA")));
        QVERIFY(QFile::remove(game.Backup("Data/x.dat.ModA")));
    }
    WriteBytes(game.Folders.Journal(), "QVORA journal 1\r\nDISABLE\tModA\r\n" + steps);

    const QString said = RecoverInterrupted(game.Folders);
    QVERIFY2(said.contains("kept 2 file(s)") && said.contains(originals + "Data/x.dat"), qPrintable(said));
    QCOMPARE(ReadBytes(game.Game("Data/x.dat")), QByteArray("x v2 from the update"));
    QCOMPARE(ReadBytes(game.Game("Data/new.dat")), QByteArray("new v2 from the update"));
    QCOMPARE(TreeOf(game.Folders.Backup), TTree({{"!ORIGINALS/", "<folder>"}, {"!ORIGINALS/ModA/", "<folder>"},
                                                  {"!ORIGINALS/ModA/Data/", "<folder>"},
                                                  {"!ORIGINALS/ModA/Data/x.dat", "v1"}}));
    QVERIFY(!QFile::exists(game.Folders.Journal()) && !QFile::exists(game.Folders.InstallFacts("ModA")));
}

// The check on a clean game folder and after each kind of change; read-only throughout.
void TestDeployFacts::check_data()
{
    QTest::addColumn<QString>("work");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("clean") << "" << QStringList();
    QTest::newRow("game update") << "update" << QStringList{"changed new.dat", "changed x.dat"};
    QTest::newRow("removed file back") << "dll back" << QStringList{"changed old.dll"};
    QTest::newRow("file deleted by hand") << "delete x" << QStringList{"missing x.dat"};
    QTest::newRow("backup deleted by hand") << "delete backup" << QStringList{"backup missing x.dat.ModA"};
    QTest::newRow("mod folder edited") << "edit mod" << QStringList{"mod edited new.dat"};
    QTest::newRow("covered by a later mod") << "ModB" << QStringList();
    // ModB is not checked, but the game file is its own: ModA's is not compared with it.
    QTest::newRow("covered by a later mod whose facts are refused") << "ModB, refused facts" << QStringList();
    QTest::newRow("log without facts") << "no facts, update, delete x" << QStringList();
    QTest::newRow("game folder copied without time stamps") << "copy game, copy mod" << QStringList();
    QTest::newRow("mod folder copied without time stamps") << "copy mod" << QStringList();
    QTest::newRow("rewritten with other bytes of its size") << "same size" << QStringList{"changed x.dat"};
    QTest::newRow("game copied, then rewritten with other bytes of its size")
        << "copy game, same size" << QStringList{"changed x.dat"};
    QTest::newRow("mod file rewritten with other bytes of its size")
        << "edit mod, its size" << QStringList{"mod edited new.dat"};
}

void TestDeployFacts::check()
{
    QFETCH(QString, work);
    QFETCH(QStringList, found);
    TGame game;
    game.Enable("ModA");
    QStringList mods{"ModA"};
    if (work.startsWith("ModB")) {
        WriteBytes(game.Folders.ModFolder("ModB") + "Data/x.dat", "B x, other");
        game.Enable("ModB");
        mods << "ModB";
    }
    const bool refused = work.contains("refused facts");
    if (refused)
        WriteBytes(game.Folders.InstallFacts("ModB"), "QVORA install facts 1\r\nSIZE|1|\\Data\\x.dat\r\n");
    if (work.contains("no facts"))
        QVERIFY(QFile::remove(game.Folders.InstallFacts("ModA")));
    if (work.contains("update")) {
        WriteBytes(game.Game("Data/x.dat"), "x v2 from the update");
        WriteBytes(game.Game("Data/new.dat"), "new v2 from the update");
    }
    if (work.contains("dll back"))
        WriteBytes(game.Game("old.dll"), "dll v2");
    if (work.contains("delete x"))
        QVERIFY(QFile::remove(game.Game("Data/x.dat")));
    if (work.contains("delete backup"))
        QVERIFY(QFile::remove(game.Backup("Data/x.dat.ModA")));
    if (work.contains("edit mod"))
        WriteBytes(game.Folders.ModFolder("ModA") + "Data/new.dat", work.contains("its size") ? "A NEW" : "A new, edited");
    DoCopyWork(game.Folders, work);
    const TTree before = TreeOf(game.Folders.Game);
    const TDeployReport report = game.Check(mods);
    QCOMPARE(TreeOf(game.Folders.Game), before);
    QCOMPARE(Kinds(report), found);
    QCOMPARE(report.Errors.size(), refused ? 1 : 0);
    QVERIFY(!refused || report.Errors.first().contains(game.Folders.InstallFacts("ModB")));
    QCOMPARE(report.Problems(), int(found.size() + report.Errors.size()));
    QCOMPARE(report.ModsWithoutFacts, work.contains("no facts") ? QStringList{"ModA"} : QStringList());
    const QString text = DescribeDeployReport(report);
    QVERIFY2(text.endsWith(QString("%1 problem(s).").arg(report.Problems())), qPrintable(text));
}

// A facts file this program never wrote stops the disable before anything changes.
void TestDeployFacts::refusedFactsTouchNothing_data()
{
    QTest::addColumn<QByteArray>("facts");
    QTest::newRow("no header") << QByteArray("FILE|1|1|0|\\Data\\x.dat\r\n");
    QTest::newRow("path outside") << QByteArray("QVORA install facts 1\r\nFILE|1|1|0|\\..\\..\\etc\\passwd\r\n");
    QTest::newRow("in the mods folder") << QByteArray("QVORA install facts 1\r\nGONE|REMFILE|\\MODS\\QVORA.ini\r\n");
    QTest::newRow("not a number") << QByteArray("QVORA install facts 1\r\nFILE|x|1|0|\\Data\\x.dat\r\n");
    QTest::newRow("unknown kind") << QByteArray("QVORA install facts 1\r\nSIZE|1|\\Data\\x.dat\r\n");
}

void TestDeployFacts::refusedFactsTouchNothing()
{
    QFETCH(QByteArray, facts);
    TGame game;
    game.Enable("ModA");
    WriteBytes(game.Folders.InstallFacts("ModA"), facts);
    const TTree before = TreeOf(game.Folders.Game);
    const std::optional<QString> error = ErrorOf([&] { game.Disable("ModA"); });
    QVERIFY(error);
    QVERIFY2(error->contains(game.Folders.InstallFacts("ModA")), qPrintable(*error));
    QCOMPARE(TreeOf(game.Folders.Game), before);
    QCOMPARE(game.Check().Errors.size(), 1);
}

// Overlapping files whose bytes are what the game holds now are told apart from the others.
void TestDeployFacts::identicalOverlaps_data()
{
    QTest::addColumn<QByteArray>("bBytes");
    QTest::addColumn<bool>("onlyIdentical");
    QTest::newRow("same bytes") << QByteArray("A x") << true;
    QTest::newRow("same size, other bytes") << QByteArray("B x") << false;
    QTest::newRow("other size") << QByteArray("B x, longer") << false;
}

void TestDeployFacts::identicalOverlaps()
{
    QFETCH(QByteArray, bBytes);
    QFETCH(bool, onlyIdentical);
    TGame game;
    game.Enable("ModA");
    WriteBytes(game.Folders.ModFolder("ModB") + "DATA/X.DAT", bBytes);
    WriteBytes(game.Folders.ModFolder("ModB") + "Data/b.dat", "B only");
    const TConflictScan scan = ScanModConflicts(game.Folders, game.Folders.ModFolder("ModB"), {"ModA"});
    QCOMPARE(scan.ConflictingMods, QStringList{"ModA"});
    QCOMPARE(scan.OnlyIdentical, onlyIdentical);
    QCOMPARE(scan.IdenticalFiles, onlyIdentical ? QStringList{"DATA/X.DAT"} : QStringList());
    QCOMPARE(scan.Report.contains("byte-identical"), onlyIdentical);
    QVERIFY(scan.Report.contains("\"X.DAT\" has already been altered by the \"ModA\" mod"));
}

QTEST_GUILESS_MAIN(TestDeployFacts)
#include "test_deployfacts.moc"
