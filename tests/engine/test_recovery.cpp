// The start-up repair of an interrupted enable or disable, fed the journals a crash leaves and
// journals nobody should trust: cut short, pointing into the stores, naming no mod, numbering
// lines the log does not have, or reached through a link.
#include "base/error.h"
#include "engine/modengine.h"
#include "support/testfiles.h"
#include "support/tree.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A game with mod M enabled over x.dat, mod B enabled over g.dat, mod C available.
class TGame {
public:
    TGame()
    {
        Base = FDir.path() + u'/';
        Folders = TModFolders::ForGame(Base + "game", "MODS");
        PutTree(Base, {{"outside.dat", "outside"}});
        PutTree(Folders.Game, {{"QVORA.ini", "[MODS FOLDER]\r\nName=MODS\r\n"},
                               {"keep.dat", "the game's own"},
                               {"x.dat", "M's x"},
                               {"g.dat", "B's g"}});
        PutTree(Folders.Mods, {{"QVORA.ini", "[MODS]\r\nM=1\r\nB=2\r\n"},
                               {"M/x.dat", "M's x"},
                               {"M/keep.dat", "M's keep"},
                               {"B/g.dat", "B's g"},
                               {"C/keep.dat", "C's keep"},
                               {"C/a.dat", "same bytes"}});
        PutTree(Folders.Backup, {{"x.dat.M", "original x"}, {"g.dat.B", "original g"}});
        PutTree(Folders.Logs, {{"M install.log", "\\x.dat\r\n"}, {"B install.log", "\\g.dat\r\n"}});
    }
    void Journal(const QByteArray &bytes) { WriteBytes(Folders.Journal(), bytes); }
    TTree Everything() const { return TreeOf(Base); }

    QString Base;
    TModFolders Folders;

private:
    QTemporaryDir FDir;
};

QByteArray Journal(const QByteArray &operation, const QByteArray &steps)
{
    return "QVORA journal 1\r\n" + operation + "\r\n" + steps;
}

} // namespace

class TestRecovery : public QObject {
    Q_OBJECT
private slots:
    void untrustedJournalRefused_data();
    void untrustedJournalRefused();
    void journalThroughALink();
    void cutShortJournal_data();
    void cutShortJournal();
    void rollBackAfterItsOwnInterruption();
    void rollBackKeepsWhatIsNotTheModsCopy();
    void rollBackRemovesACopyCutShort();
    void rollBackFindsBackupsItsJournalLost_data();
    void rollBackFindsBackupsItsJournalLost();
};

void TestRecovery::untrustedJournalRefused_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a game path into the stores")
        << Journal("ENABLE\tC", "W\t\\MODS\\!BACKUP\\g.dat.B\t00\tMODS/!BACKUP/g.dat.B\t\r\n") << "mods folder";
    QTest::newRow("the record, another case")
        << Journal("ENABLE\tC", "W\t\\mods\\QVORA.ini\t00\tmods/QVORA.ini\t\r\n") << "mods folder";
    QTest::newRow("the settings file") << Journal("ENABLE\tC", "W\t\\QVORA.ini\t00\tQVORA.ini\t\r\n") << "settings file";
    QTest::newRow("another mod's backup")
        << Journal("ENABLE\tC", "W\t\\g.dat\t11\tg.dat\tg.dat.B\r\n") << "not the backup";
    QTest::newRow("a path that is not its log line")
        << Journal("ENABLE\tC", "W\t\\a.dat\t00\tkeep.dat\t\r\n") << "install-log line";
    QTest::newRow("a mod that does not exist")
        << Journal("ENABLE\tNobody", "W\t\\keep.dat\t00\tkeep.dat\t\r\n") << "no folder";
    QTest::newRow("a line number out of range")
        << Journal("DISABLE\tM", "U\t2147483647\t01\tx.dat\tx.dat.M\r\n") << "line number";
    QTest::newRow("a line the log does not have")
        << Journal("DISABLE\tM", "U\t5\t01\tx.dat\tx.dat.M\r\n") << "does not have";
    QTest::newRow("a disable step off its log line")
        << Journal("DISABLE\tM", "U\t0\t00\tkeep.dat\t\r\n") << "install-log line";
    QTest::newRow("steps out of order")
        << Journal("DISABLE\tM", "U\t0\t01\tx.dat\tx.dat.M\r\nU\t0\t01\tx.dat\tx.dat.M\r\n") << "out of order";
    QTest::newRow("a path leaving the game")
        << Journal("ENABLE\tC", "W\t..\\outside.dat\t00\t../outside.dat\t\r\n") << "outside its folder";
}

void TestRecovery::untrustedJournalRefused()
{
    QFETCH(QByteArray, journal);
    QFETCH(QString, reason);
    TGame game;
    game.Journal(journal);
    const TTree before = game.Everything();

    const auto error = ErrorOf([&] { RecoverInterrupted(game.Folders); });
    QVERIFY(error);
    QVERIFY2(error->contains(game.Folders.Journal()) && error->contains(reason), qPrintable(*error));
    QCOMPARE(game.Everything(), before);
}

void TestRecovery::journalThroughALink()
{
    TGame game;
    // A journal that would be sound where it stands, but is a link to a file elsewhere.
    WriteBytes(game.Base + "planted.journal", Journal("DISABLE\tM", "U\t0\t01\tx.dat\tx.dat.M\r\n"));
    QVERIFY(QFile::link(game.Base + "planted.journal", game.Folders.Journal()));
    const TTree before = game.Everything();

    const auto error = ErrorOf([&] { RecoverInterrupted(game.Folders); });
    QVERIFY(error);
    QVERIFY2(error->contains(game.Folders.Journal()) && error->contains("not a regular file"), qPrintable(*error));
    QCOMPARE(game.Everything(), before);
}

void TestRecovery::cutShortJournal_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("half its header") << QByteArray("QVORA jou");
    QTest::newRow("its header alone") << QByteArray("QVORA journal 1\r\n");
    QTest::newRow("its operation cut") << QByteArray("QVORA journal 1\r\nENABLE\tC");
    // Written while the mod was still being checked.
    QTest::newRow("an enable without steps") << QByteArray("QVORA journal 1\r\nENABLE\tC\r\n");
}

void TestRecovery::cutShortJournal()
{
    QFETCH(QByteArray, journal);
    TGame game;
    game.Journal(journal);
    TTree expected = game.Everything();
    expected.remove("game/MODS/!INSTLOGS/QVORA.journal");

    // Nothing was announced, so nothing was done: the journal goes, and the user is told.
    const QString said = RecoverInterrupted(game.Folders);
    QVERIFY2(said.contains("interrupted before it changed anything"), qPrintable(said));
    QCOMPARE(game.Everything(), expected);
    QVERIFY(RecoverInterrupted(game.Folders).isEmpty());
}

void TestRecovery::rollBackAfterItsOwnInterruption()
{
    TGame game;
    // C's removal marker " a.dat-REMOVE" moved the original into the backup store, then C's
    // a.dat (the original's very bytes) was copied in; the enable was cut off before its
    // record, and the roll-back that followed had put the original back when it was killed.
    PutTree(game.Folders.Game, {{"a.dat", "same bytes"}});
    game.Journal(Journal("ENABLE\tC", "W\tREMFILE|\\a.dat\t11\ta.dat\ta.dat.C\r\nW\t\\a.dat\t00\ta.dat\t\r\n"));

    RecoverInterrupted(game.Folders);
    QCOMPARE(ReadBytes(game.Folders.Game + "a.dat"), QByteArray("same bytes"));
    QVERIFY(!QFile::exists(game.Folders.Journal()));
}

void TestRecovery::rollBackKeepsWhatIsNotTheModsCopy()
{
    TGame game;
    // The journal says C's keep.dat went where nothing stood; what stands there is not C's.
    game.Journal(Journal("ENABLE\tC", "W\t\\keep.dat\t00\tkeep.dat\t\r\n"));

    RecoverInterrupted(game.Folders);
    QCOMPARE(ReadBytes(game.Folders.Game + "keep.dat"), QByteArray("the game's own"));
    QVERIFY(!QFile::exists(game.Folders.Journal()));
}

void TestRecovery::rollBackRemovesACopyCutShort()
{
    TGame game;
    // C's a.dat was being written where nothing stood, and C's keep.dat had replaced the
    // game's own, which waits in the backup store; the copy of a.dat was cut short.
    PutTree(game.Folders.Game, {{"a.dat", "same"}});
    QVERIFY(QFile::rename(game.Folders.Game + "keep.dat", game.Folders.Backup + "keep.dat.C"));
    PutTree(game.Folders.Game, {{"keep.dat", "C's keep"}});
    game.Journal(Journal("ENABLE\tC", "W\t\\keep.dat\t11\tkeep.dat\tkeep.dat.C\r\nW\t\\a.dat\t00\ta.dat\t\r\n"));

    RecoverInterrupted(game.Folders);
    QVERIFY(!QFile::exists(game.Folders.Game + "a.dat"));
    QCOMPARE(ReadBytes(game.Folders.Game + "keep.dat"), QByteArray("the game's own"));
    QVERIFY(TreeOf(game.Folders.Backup).keys() == (QStringList{"g.dat.B", "x.dat.M"}));
}

// A power cut kept C's moves but not the journal steps that announced them: the journal names
// the enable and nothing more. Its backups are found by their names all the same.
void TestRecovery::rollBackFindsBackupsItsJournalLost_data()
{
    QTest::addColumn<QByteArray>("standing"); // what stands at keep.dat; empty: nothing
    QTest::addColumn<QByteArray>("after");    // keep.dat after the repair
    QTest::addColumn<bool>("backupStays");
    QTest::newRow("C's copy over the original") << QByteArray("C's keep") << QByteArray("the game's own") << false;
    QTest::newRow("C's copy, zeros where its data never reached the disk")
        << QByteArray("C'\0\0\0\0\0\0", 8) << QByteArray("the game's own") << false;
    QTest::newRow("nothing: the copy was never made") << QByteArray() << QByteArray("the game's own") << false;
    QTest::newRow("another file, not C's") << QByteArray("edited") << QByteArray("edited") << true;
}

void TestRecovery::rollBackFindsBackupsItsJournalLost()
{
    QFETCH(QByteArray, standing);
    QFETCH(QByteArray, after);
    QFETCH(bool, backupStays);
    TGame game;
    QVERIFY(QFile::rename(game.Folders.Game + "keep.dat", game.Folders.Backup + "keep.dat.C"));
    if (!standing.isEmpty())
        PutTree(game.Folders.Game, {{"keep.dat", standing}});
    game.Journal(Journal("ENABLE\tC", ""));

    RecoverInterrupted(game.Folders);
    QCOMPARE(ReadBytes(game.Folders.Game + "keep.dat"), after);
    QCOMPARE(QFile::exists(game.Folders.Backup + "keep.dat.C"), backupStays);
    QVERIFY(QFile::exists(game.Folders.Backup + "x.dat.M") && QFile::exists(game.Folders.Backup + "g.dat.B"));
    QVERIFY(!QFile::exists(game.Folders.Journal()));
}

QTEST_GUILESS_MAIN(TestRecovery)
#include "test_recovery.moc"
