// The backup store's names through the real executable: two mods whose backup names would
// meet, links in the store, the game's own folder named like the store's originals, a game
// file that became a folder. Whatever is refused, nothing of the game is lost, and nothing
// outside the game folder is touched.
#include "support/qvoraprocess.h"
#include "support/testfiles.h"
#include "support/tree.h"

#include "platform/ini.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct TGame {
    QTemporaryDir dir;
    QString game, mods, backup, outside;
    TGame()
    {
        game = dir.path() + "/game/";
        mods = game + "MODS/";
        backup = mods + "!BACKUP/";
        outside = dir.path() + "/outside/";
        WriteBytes(game + "QVORA.ini", "[MODS FOLDER]\r\nName=MODS\r\n");
        PutTree(outside, {{"empty/", ""}, {"keep.txt", "not the game's"}});
    }
    QStringList Activated() const { return IniFile(mods + "QVORA.ini").readKeys("MODS"); }
    // The game's files, the settings file aside (the program keeps its own settings there).
    TTree Game() const
    {
        TTree tree = TreeOf(game, "MODS/");
        tree.remove("QVORA.ini");
        return tree;
    }
    TTree Backup() const { return TreeOf(backup); }
    TTree Outside() const { return TreeOf(outside); }
};

// What qvora printed on standard output and, when asked, on standard error.
QByteArray Run(const QString &cwd, const QStringList &args, QByteArray *errors = nullptr)
{
    const TQvoraRun run = RunQvora(cwd, args);
    if (errors)
        *errors = run.Err;
    return run.TimedOut ? QByteArray("<timeout>") : run.Out;
}

void MakeLink(const QString &target, const QString &link)
{
    QVERIFY(QDir().mkpath(QFileInfo(link).path()));
    QVERIFY(QFile::link(target, link));
}

} // namespace

class TestBackupNames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void backupNamesThatWouldMeet_data();
    void backupNamesThatWouldMeet();
    void backupNameOfAStoreFolder_data();
    void backupNameOfAStoreFolder();
    void backedUpLinkIsNeverWalked();
    void linkOnTheEnablesWay();
    void linkOnTheDisablesWay();
    void gamesOwnOriginalsFolder();
    void folderWhereTheOriginalGoesBack();
};

void TestBackupNames::initTestCase()
{
    QVERIFY2(QFileInfo(QvoraExe()).isExecutable(), "QVORA_EXE must name the built qvora");
}

void TestBackupNames::backupNamesThatWouldMeet_data()
{
    QTest::addColumn<TTree>("game");
    QTest::addColumn<QString>("first");
    QTest::addColumn<TTree>("firstMod");
    QTest::addColumn<QString>("second");
    QTest::addColumn<TTree>("secondMod");
    // The game paths the refusal names, as the mods spell them.
    QTest::addColumn<QStringList>("named");
    const TTree both{{"Data/a", "original a"}, {"Data/a.B", "original a.B"}};
    const TTree fileA{{"Data/a", "a of B.C"}};
    const TTree fileAB{{"Data/a.B", "a.B of C"}};
    const TTree removeA{{"Data/a-REMOVE", ""}};
    const TTree removeAB{{"Data/a.B-REMOVE", ""}};
    const QStringList paths{"Data/a", "Data/a.B"};
    // "a" by "B.C" and "a.B" by "C" are both backed up as "a.B.C".
    QTest::newRow("files, the longer mod name first") << both << "B.C" << fileA << "C" << fileAB << paths;
    QTest::newRow("files, the shorter mod name first") << both << "C" << fileAB << "B.C" << fileA << paths;
    QTest::newRow("removals, the longer mod name first") << both << "B.C" << removeA << "C" << removeAB << paths;
    QTest::newRow("removals, the shorter mod name first") << both << "C" << removeAB << "B.C" << removeA << paths;
    QTest::newRow("a removal and a file") << both << "C" << removeAB << "B.C" << fileA << paths;
    // "B.C" backed up nothing, but its disable would take "C"'s backup for its own.
    QTest::newRow("the first mod added its file")
        << TTree{{"Data/a.B", "original a.B"}} << "B.C" << fileA << "C" << fileAB << paths;
    QTest::newRow("letter case") << both << "b.c" << TTree{{"data/A", "A of b.c"}} << "C"
                                 << TTree{{"DATA/a.b", "a.b of C"}} << QStringList{"data/A", "DATA/a.b"};
}

void TestBackupNames::backupNamesThatWouldMeet()
{
    QFETCH(TTree, game);
    QFETCH(QString, first);
    QFETCH(TTree, firstMod);
    QFETCH(QString, second);
    QFETCH(TTree, secondMod);
    QFETCH(QStringList, named);
    TGame g;
    PutTree(g.game, game);
    PutTree(g.mods + first + "/", firstMod);
    PutTree(g.mods + second + "/", secondMod);
    const TTree start = g.Game();

    QCOMPARE(Run(g.game, {"/e", first, "/x"}), QByteArray("1\n"));
    QByteArray errors;
    QCOMPARE(Run(g.game, {"/e", second, "/x"}, &errors), QByteArray("0\n"));
    QVERIFY2(errors.contains("cannot be enabled: the backup of"), errors.constData());
    for (const QString &path : named)
        QVERIFY2(errors.contains((g.game + path).toUtf8()), errors.constData());
    QCOMPARE(g.Activated(), QStringList{first});

    QCOMPARE(Run(g.game, {"/d", first, "/x"}), QByteArray("1\n"));
    QCOMPARE(g.Game(), start);
    QCOMPARE(g.Backup(), TTree());
    // Alone, the other mod comes and goes as any other.
    QCOMPARE(Run(g.game, {"/e", second, "/x"}), QByteArray("1\n"));
    QCOMPARE(Run(g.game, {"/d", second, "/x"}), QByteArray("1\n"));
    QCOMPARE(g.Game(), start);
    QCOMPARE(g.Backup(), TTree());
}

void TestBackupNames::backupNameOfAStoreFolder_data()
{
    QTest::addColumn<TTree>("game");
    QTest::addColumn<QStringList>("enabled"); // in order, each enabled, later disabled in that order
    QTest::addColumn<QString>("refused");     // then this one is refused, or none
    // "M" backs "Data/x" up as "Data/x.M", the name of the store's folder for the game's folder
    // "Data/x.M", which "N" writes into.
    QTest::newRow("the folder first")
        << TTree{{"Data/x", "original x"}, {"Data/x.M/y", "original y"}} << QStringList{"N"} << "M";
    // "M" backed nothing up, but its disable took the folder for its backup and left its file.
    QTest::newRow("the file first")
        << TTree{{"Data/x.M/y", "original y"}} << QStringList{"M", "N"} << QString();
}

void TestBackupNames::backupNameOfAStoreFolder()
{
    QFETCH(TTree, game);
    QFETCH(QStringList, enabled);
    QFETCH(QString, refused);
    TGame g;
    PutTree(g.game, game);
    PutTree(g.mods, {{"M/Data/x", "x of M"}, {"N/Data/x.M/y", "y of N"}});
    const TTree start = g.Game();

    for (const QString &mod : enabled)
        QCOMPARE(Run(g.game, {"/e", mod, "/x"}), QByteArray("1\n"));
    if (!refused.isEmpty()) {
        QByteArray errors;
        QCOMPARE(Run(g.game, {"/e", refused, "/x"}, &errors), QByteArray("0\n"));
        QVERIFY2(errors.contains("which is a folder of the backup store"), errors.constData());
    }
    QCOMPARE(g.Activated(), enabled);
    // First enabled first: "M" is disabled while the store's folder stands.
    for (const QString &mod : enabled)
        QCOMPARE(Run(g.game, {"/d", mod, "/x"}), QByteArray("1\n"));
    QCOMPARE(g.Game(), start);
    QCOMPARE(g.Backup(), TTree());
}

// A game's link replaced by a mod's file is backed up as the link itself; the store's pruning
// never walks into what it leads to.
void TestBackupNames::backedUpLinkIsNeverWalked()
{
    TGame g;
    PutTree(g.game, {{"Data/x.dat", "x"}});
    MakeLink(g.outside, g.game + "Data/lnk");
    PutTree(g.mods, {{"M6/Data/lnk", "a file of M6"}, {"M7/Data/y.dat", "y of M7"}});
    const TTree start = g.Game();
    const TTree outside = g.Outside();

    QCOMPARE(Run(g.game, {"/e", "M6", "/x"}), QByteArray("1\n"));
    QVERIFY(QFileInfo(g.backup + "Data/lnk.M6").isSymLink());
    QCOMPARE(Run(g.game, {"/e", "M7", "/x"}), QByteArray("1\n"));
    QCOMPARE(Run(g.game, {"/d", "M7", "/x"}), QByteArray("1\n"));
    QCOMPARE(g.Outside(), outside);
    QCOMPARE(Run(g.game, {"/d", "M6", "/x"}), QByteArray("1\n"));
    QCOMPARE(g.Game(), start);
    QCOMPARE(g.Outside(), outside);
    QCOMPARE(g.Backup(), TTree());
}

// A link planted where the enable keeps its backups: refused, nothing goes through it.
void TestBackupNames::linkOnTheEnablesWay()
{
    TGame g;
    PutTree(g.game, {{"Data/x.dat", "original"}});
    PutTree(g.mods, {{"M/Data/x.dat", "x of M"}});
    MakeLink(g.outside, g.backup + "Data");
    const TTree start = g.Game();
    const TTree outside = g.Outside();

    QByteArray errors;
    QCOMPARE(Run(g.game, {"/e", "M", "/x"}, &errors), QByteArray("0\n"));
    QVERIFY2(errors.contains((g.backup + "Data\" in the backup store is a symbolic link").toUtf8()), errors.constData());
    QCOMPARE(g.Game(), start);
    QCOMPARE(g.Outside(), outside);
    QCOMPARE(g.Activated(), QStringList());
}

// A link planted as the mod's originals folder: the disable that keeps a changed file stops
// before moving its original there, and finishes once the link is gone.
void TestBackupNames::linkOnTheDisablesWay()
{
    TGame g;
    PutTree(g.game, {{"Data/x.dat", "original"}});
    PutTree(g.mods, {{"M1/Data/x.dat", "x of M1"}});
    QCOMPARE(Run(g.game, {"/e", "M1", "/x"}), QByteArray("1\n"));
    WriteBytes(g.game + "Data/x.dat", "changed by a game update");
    const QString link = g.backup + "!ORIGINALS/M1";
    MakeLink(g.outside, link);
    const TTree outside = g.Outside();

    QByteArray errors;
    QCOMPARE(Run(g.game, {"/d", "M1", "/x"}, &errors), QByteArray("-1\n"));
    QVERIFY2(errors.contains(("\"" + link + "\" in the backup store is a symbolic link").toUtf8()), errors.constData());
    QCOMPARE(g.Outside(), outside);
    QCOMPARE(ReadBytes(g.backup + "Data/x.dat.M1"), QByteArray("original"));

    QVERIFY(QFile::remove(link));
    // The start finishes the disable it had left, so the command finds nothing more to do.
    QCOMPARE(Run(g.game, {"/d", "M1", "/x"}), QByteArray("0\n"));
    QCOMPARE(g.Activated(), QStringList());
    QCOMPARE(ReadBytes(g.game + "Data/x.dat"), QByteArray("changed by a game update"));
    QCOMPARE(ReadBytes(g.backup + "!ORIGINALS/M1/Data/x.dat"), QByteArray("original"));
    QCOMPARE(g.Outside(), outside);
}

// The game's own top folder "!ORIGINALS": its backups would lie among the originals a disable
// kept. Here "B" kept the original of "Data/x.M" as "!ORIGINALS/B/Data/x.M", the very name of
// the backup "M" needs for the game's "!ORIGINALS/B/Data/x".
void TestBackupNames::gamesOwnOriginalsFolder()
{
    TGame g;
    PutTree(g.game, {{"Data/x.M", "original x.M"}, {"!ORIGINALS/B/Data/x", "the game's own"}});
    PutTree(g.mods, {{"B/Data/x.M", "x.M of B"}, {"M/!ORIGINALS/B/Data/x", "x of M"}});
    QCOMPARE(Run(g.game, {"/e", "B", "/x"}), QByteArray("1\n"));
    WriteBytes(g.game + "Data/x.M", "changed by a game update");
    QCOMPARE(Run(g.game, {"/d", "B", "/x"}), QByteArray("1\n"));
    QCOMPARE(ReadBytes(g.backup + "!ORIGINALS/B/Data/x.M"), QByteArray("original x.M"));
    const TTree before = g.Game();
    const TTree store = g.Backup();

    QByteArray errors;
    QCOMPARE(Run(g.game, {"/e", "M", "/x"}, &errors), QByteArray("0\n"));
    QVERIFY2(errors.contains("\"!ORIGINALS/\"") && errors.contains("originals"), errors.constData());
    QCOMPARE(g.Game(), before);
    QCOMPARE(g.Backup(), store);
}

// A game file that became a folder after the enable: the disable says what to do, and it
// finishes once the folder is moved away.
void TestBackupNames::folderWhereTheOriginalGoesBack()
{
    TGame g;
    PutTree(g.game, {{"Data/x.dat", "original"}});
    PutTree(g.mods, {{"M/Data/x.dat", "x of M"}});
    QCOMPARE(Run(g.game, {"/e", "M", "/x"}), QByteArray("1\n"));
    QVERIFY(QFile::remove(g.game + "Data/x.dat"));
    PutTree(g.game, {{"Data/x.dat/inside.txt", "the user's"}});

    // The same answer from the disable and from the recovery at the next start.
    for (int run = 0; run < 2; ++run) {
        QByteArray errors;
        QCOMPARE(Run(g.game, {"/d", "M", "/x"}, &errors), QByteArray("-1\n"));
        QVERIFY2(errors.contains(("\"" + g.game + "Data/x.dat\" is a folder now").toUtf8()), errors.constData());
        QVERIFY2(errors.contains("Move that folder out of the way"), errors.constData());
        QVERIFY2(!errors.contains("from where it stopped"), errors.constData());
    }
    QVERIFY(QDir().rename(g.game + "Data/x.dat", g.game + "Data/moved"));
    QCOMPARE(Run(g.game, {"/d", "M", "/x"}), QByteArray("0\n"));
    QCOMPARE(g.Activated(), QStringList());
    QCOMPARE(g.Game(), (TTree{{"Data/", "<folder>"},
                              {"Data/moved/", "<folder>"},
                              {"Data/moved/inside.txt", "the user's"},
                              {"Data/x.dat", "original"}}));
    QCOMPARE(g.Backup(), TTree());
}

QTEST_GUILESS_MAIN(TestBackupNames)
#include "test_e2e_backupnames.moc"
