// The real qvora executable on a game folder that lives on a small file system filled to its
// last few kilobytes, for an enable and for a disable: the activation record is never emptied
// or shortened, no game file is lost, a failure is reported with the system's reason on
// standard error, and once there is room again the next command works.
#include "support/smalldisk.h"
#include "support/qvoraprocess.h"
#include "support/testfiles.h"
#include "support/tree.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace {

class TGame {
public:
    explicit TGame(const QString &folder) : Game(folder), Mods(folder + "MODS/")
    {
        WriteBytes(Game + "QVORA.ini", "[MODS FOLDER]\r\nName=MODS\r\n");
        WriteBytes(Game + "Data/x.dat", "game x");
        WriteBytes(Game + "readme.txt", "game readme");
        WriteBytes(Game + "old.dll", "game dll");
        // Another mod is active throughout: its line must survive every failure.
        WriteBytes(Mods + "Base/Data/base.dat", "base");
        // The mod switched: files to copy, a game file to replace and one to remove.
        WriteBytes(Mods + "Big/Data/x.dat", QByteArray(6000, 'b'));
        WriteBytes(Mods + "Big/Data/new/a.dat", QByteArray(9000, 'a'));
        WriteBytes(Mods + "Big/readme.txt-REMOVE", "");
        // Made only of a removal marker: its enable writes nothing but the stores.
        WriteBytes(Mods + "Marker/old.dll-REMOVE", "");
    }

    // Standard output without its line end.
    TQvoraRun Run(const QStringList &args) const
    {
        TQvoraRun run = RunQvora(Game, args);
        run.Out = run.Out.trimmed();
        return run;
    }

    QByteArray Record() const { return ReadBytes(Mods + "QVORA.ini", "<missing>"); }
    // The game's own files, mods folder and settings left out.
    TTree GameFiles() const
    {
        TTree tree = TreeOf(Game, "MODS/");
        tree.remove("QVORA.ini");
        return tree;
    }

    const QString Game, Mods;
};

// The record's mods, in its order, from its [MODS] section.
QStringList ActiveMods(const QByteArray &record)
{
    QStringList mods;
    bool inMods = false;
    for (const QByteArray &line : record.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('['))
            inMods = trimmed.compare("[MODS]", Qt::CaseInsensitive) == 0;
        else if (inMods && trimmed.contains('='))
            mods << QString::fromUtf8(trimmed.left(trimmed.indexOf('=')));
    }
    return mods;
}

} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT
private slots:
    void nothingLostWhenTheDiskFills_data();
    void nothingLostWhenTheDiskFills();
};

void TestFullDisk::nothingLostWhenTheDiskFills_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("mod");
    QTest::addColumn<int>("freeKiB");
    for (const int free : {0, 4, 8, 12}) {
        for (const QString mod : {"Big", "Marker"}) {
            QTest::addRow("enable %s, %d KiB free", qPrintable(mod), free) << "/e" << mod << free;
            QTest::addRow("disable %s, %d KiB free", qPrintable(mod), free) << "/d" << mod << free;
        }
    }
}

void TestFullDisk::nothingLostWhenTheDiskFills()
{
    QFETCH(QString, command);
    QFETCH(QString, mod);
    QFETCH(int, freeKiB);
    TSmallDisk disk;
    if (!disk.Mounted())
        QSKIP(TSmallDisk::SkipReason());
    const TGame game(disk.Path() + "game/");
    const TTree original = game.GameFiles();
    QCOMPARE(game.Run({"/e", "Base", "/x"}).Out, QByteArray("1"));
    const TTree filesBaseOnly = game.GameFiles();
    const bool disabling = command == "/d";
    if (disabling)
        QCOMPARE(game.Run({"/e", mod, "/x"}).Out, QByteArray("1"));
    const QByteArray recordBefore = game.Record();
    const TTree filesBefore = game.GameFiles();
    const QStringList activeBefore = ActiveMods(recordBefore);
    QCOMPARE(activeBefore, disabling ? QStringList({"Base", mod}) : QStringList{"Base"});

    QVERIFY(disk.LeaveFree(freeKiB));
    const TQvoraRun run = game.Run({command, mod, "/x"});
    QVERIFY2(run.Finished, run.Err.constData());
    const QByteArray record = game.Record();
    const QStringList active = ActiveMods(record);
    const QStringList activeAfter = disabling ? QStringList{"Base"} : QStringList({"Base", mod});
    if (run.Out == "1") {
        // Room enough after all: the command did its whole work.
        QCOMPARE(active, activeAfter);
    } else {
        QVERIFY2(run.Err.contains("No space left on device"), run.Err.constData());
        // The record is the one from before, byte for byte. A failed enable has put back
        // every game file; a disable that stopped may have put originals back already (the
        // next start finishes it) but has lost none.
        QCOMPARE(record, recordBefore);
        const TTree files = game.GameFiles();
        if (disabling)
            QVERIFY2(files == filesBefore || files == filesBaseOnly, run.Err.constData());
        else
            QCOMPARE(files, filesBefore);
    }

    // With room again the command works, or was done already (by the command itself or by
    // the start's repair of a stopped disable), and everything comes back.
    disk.Release();
    const TQvoraRun again = game.Run({command, mod, "/x"});
    QVERIFY2(again.Finished, again.Err.constData());
    QVERIFY2(again.Out == "1" || (again.Out == "0" && (run.Out == "1" || disabling)),
             (again.Out + " " + again.Err).constData());
    QCOMPARE(ActiveMods(game.Record()), activeAfter);
    const TQvoraRun all = game.Run({"/da", "/x"});
    QVERIFY2(all.Err.isEmpty(), all.Err.constData());
    QVERIFY(ActiveMods(game.Record()).isEmpty());
    QCOMPARE(game.GameFiles(), original);
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "test_fulldisk.moc"
