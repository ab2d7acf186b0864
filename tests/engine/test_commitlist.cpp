// The commit list an interrupted command leaves, folded into the activation record by the next
// start: the record after folding is the one the command made, however often the fold runs
// and whether or not the command had written it already; a list the disk does not bear out,
// or larger than any command writes, is refused with nothing changed.
#include "engine/activationrecord.h"
#include "engine/commitlist.h"
#include "engine/folders.h"
#include "engine/installfacts.h"
#include "engine/installlog.h"
#include "platform/inidocument.h"
#include "support/testfiles.h"
#include "support/tree.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray Header("QVORA commits 1\r\n");

// A game whose mods A to G have folders: A adds Data/a.dat, B and C both replace the game's
// Data/x.dat, D creates Data/Maps, F adds a file there, G adds Data/g.dat and holds an empty
// Data/Maps, E has never been enabled. The installed mods have their install log and facts.
class TGame {
public:
    TGame(const QByteArray &record, const QStringList &installed)
    {
        Base = FDir.path() + u'/';
        Folders = TModFolders::ForGame(Base + "game", "MODS");
        const QHash<QString, QStringList> logs{{"A", {"Data\\a.dat"}},
                                               {"B", {"Data\\x.dat"}},
                                               {"C", {"Data\\x.dat"}},
                                               {"D", {FolderLine("Data\\Maps\\"), "Data\\Maps\\d.dat"}},
                                               {"E", {"Data\\e.dat"}},
                                               {"F", {"Data\\Maps\\f.dat"}},
                                               {"G", {"Data\\g.dat"}}};
        PutTree(Folders.Game, {{"QVORA.ini", "[MODS FOLDER]\r\nName=MODS\r\n"}, {"Data/x.dat", "game x"}});
        for (auto mod = logs.cbegin(); mod != logs.cend(); ++mod) {
            const QString file = mod.value().last();
            PutTree(Folders.ModFolder(mod.key()), {{QString(file).replace(u'\\', u'/'), mod.key().toUtf8()}});
            if (installed.contains(mod.key())) {
                WriteBytes(Folders.InstallLog(mod.key()), (mod.value().join("\r\n") + "\r\n").toUtf8());
                WriteBytes(Folders.InstallFacts(mod.key()), (FactsHeader() + "\r\n").toUtf8());
            }
        }
        PutTree(Folders.ModFolder("G"), {{"Data/Maps/", {}}});
        WriteBytes(Folders.ActivationRecord(), record);
    }
    TTree Everything() const { return TreeOf(Base); }
    QStringList Overwriters() const
    {
        const QByteArray bytes = ReadBytes(Folders.ActivationRecord());
        const IniDocument doc("record", QString::fromUtf8(bytes).split("\r\n"));
        QStringList lists;
        for (const QPair<QString, QString> &entry : doc.entries("DEPENDANCIES"))
            lists << entry.first + u'=' + entry.second;
        return lists;
    }

    QString Base;
    TModFolders Folders;

private:
    QTemporaryDir FDir;
};

QByteArray Lines(const QStringList &lines)
{
    return Header + lines.join("\r\n").toUtf8() + "\r\n";
}

QByteArray NamesOnALine(const QByteArray &first, const QByteArray &name, int count)
{
    QByteArray line = Header + first;
    line.reserve(line.size() + count * (name.size() + 1) + 2);
    for (int i = 0; i < count; ++i)
        line += '\t' + name;
    return line + "\r\n";
}

const QByteArray BeforeTheLoad("[MODS]\r\nB=1\r\nA=2\r\n");
const QByteArray ABC("[MODS]\r\nA=1\r\nB=2\r\nC=3\r\n[DEPENDANCIES]\r\nB=\"C\"\r\n");

} // namespace

class TestCommitList : public QObject {
    Q_OBJECT
private slots:
    void foldIsExactAndIdempotent_data();
    void foldIsExactAndIdempotent();
    void refusedListChangesNothing_data();
    void refusedListChangesNothing();
};

void TestCommitList::foldIsExactAndIdempotent_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QByteArray>("commits");
    QTest::addColumn<QString>("underway"); // the mod of the journal left beside the list
    QTest::addColumn<QStringList>("activated");
    QTest::addColumn<QStringList>("overwriters");

    const QStringList reorder{"DISABLE\tA", "DISABLE\tB", "ENABLE\tA", "ENABLE\tB", "ENABLE\tC\tB"};
    QTest::newRow("a load that reorders") << BeforeTheLoad << QStringList{"A", "B", "C"} << Lines(reorder) << QString()
                                          << QStringList{"A", "B", "C"} << QStringList{"B=C"};
    QTest::newRow("a mod disabled and enabled twice")
        << BeforeTheLoad << QStringList{"A", "B", "C"} << Lines(QStringList(reorder) << "DISABLE\tA" << "ENABLE\tA")
        << QString() << QStringList{"B", "C", "A"} << QStringList{"B=C"};
    QTest::newRow("a load that keeps the first mod")
        << QByteArray("[MODS]\r\nB=1\r\nC=2\r\nA=3\r\n[DEPENDANCIES]\r\nB=\"C\"\r\n") << QStringList{"A", "B", "C"}
        << Lines({"DISABLE\tA", "DISABLE\tC", "ENABLE\tA", "ENABLE\tC\tB"}) << QString()
        << QStringList{"B", "A", "C"} << QStringList{"B=C"};
    QTest::newRow("all disabled") << ABC << QStringList() << Lines({"DISABLE\tC", "DISABLE\tB", "DISABLE\tA"})
                                  << QString() << QStringList() << QStringList();
    QTest::newRow("the overwriter disabled") << ABC << QStringList{"A", "B"} << Lines({"DISABLE\tC"}) << QString()
                                             << QStringList{"A", "B"} << QStringList{"B="};
    QTest::newRow("an enable into a folder an earlier mod created")
        << QByteArray("[MODS]\r\nD=1\r\n") << QStringList{"D", "F"} << Lines({"ENABLE\tF\tD"}) << QString()
        << QStringList{"D", "F"} << QStringList{"D=F"};
    QTest::newRow("an enable holding an empty folder an earlier mod created")
        << QByteArray("[MODS]\r\nD=1\r\n") << QStringList{"D", "G"} << Lines({"ENABLE\tG\tD"}) << QString()
        << QStringList{"D", "G"} << QStringList{"D=G"};
    // B's enable had written its log when the load was killed: its journal puts it back.
    QTest::newRow("an enable under way")
        << BeforeTheLoad << QStringList{"A", "B"} << Lines({"DISABLE\tA", "DISABLE\tB", "ENABLE\tA"}) << "B"
        << QStringList{"A"} << QStringList();
    // The disable of B had written its line, not yet deleted its log.
    QTest::newRow("a disable under way")
        << ABC << QStringList{"A", "B"} << Lines({"DISABLE\tC", "DISABLE\tB"}) << "B" << QStringList{"A"}
        << QStringList();
}

// Folded into the record the command started from, the list gives what readers saw while it
// ran; folded again, as after a start killed before it deleted the list, it changes nothing.
void TestCommitList::foldIsExactAndIdempotent()
{
    QFETCH(QByteArray, record);
    QFETCH(QStringList, installed);
    QFETCH(QByteArray, commits);
    QFETCH(QString, underway);
    QFETCH(QStringList, activated);
    QFETCH(QStringList, overwriters);

    TGame game(record, installed);
    WriteBytes(game.Folders.CommitList(), commits);
    TActivationRecord reader(game.Folders.Mods);
    QCOMPARE(reader.ActivatedInOrder(), activated);
    QVERIFY(reader.FoldCommitList(game.Folders, underway));
    QVERIFY(!QFileInfo::exists(game.Folders.CommitList()));
    QCOMPARE(reader.ActivatedInOrder(), activated);
    QCOMPARE(game.Overwriters(), overwriters);
    const QByteArray folded = ReadBytes(game.Folders.ActivationRecord());
    for (int again = 0; again < 2; ++again) {
        WriteBytes(game.Folders.CommitList(), commits);
        QCOMPARE(reader.ActivatedInOrder(), activated);
        QVERIFY(reader.FoldCommitList(game.Folders, underway));
        QCOMPARE(ReadBytes(game.Folders.ActivationRecord()), folded);
    }
}

void TestCommitList::refusedListChangesNothing_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QByteArray>("commits");
    QTest::addColumn<QString>("reason");

    const QStringList all{"A", "B", "C", "D"};
    QTest::newRow("an enable of a mod with no folder") << all << Lines({"ENABLE\tGhost"}) << "has no folder";
    QTest::newRow("an enable of a mod never enabled") << all << Lines({"ENABLE\tE"}) << "an enable writes is not there";
    QTest::newRow("an overwrite the logs do not show")
        << all << Lines({"ENABLE\tD\tA"}) << "install logs name no common game path";
    QTest::newRow("an overwrite of a mod not activated")
        << all << Lines({"ENABLE\tD\tE"}) << "which is not activated before it";
    QTest::newRow("an overwrite of a mod enabled later")
        << all << Lines({"DISABLE\tA", "ENABLE\tD\tA", "ENABLE\tA"}) << "which is not activated before it";
    QTest::newRow("a disable of an overwritten mod")
        << QStringList{"A", "C", "D"} << Lines({"DISABLE\tB"}) << "while \"C\", which overwrote it, stays activated";
    QTest::newRow("a disable of a mod whose files are in place") << all << Lines({"DISABLE\tC"}) << "still stands";
    QTest::newRow("a name twice on a line") << all << Lines({"ENABLE\tD\tA\ta"}) << "names the mod \"a\" twice";
    QTest::newRow("a line naming one mod 200,000 times")
        << all << NamesOnALine("ENABLE\tD", "A", 200000) << "more than the mods folder holds";
    QTest::newRow("a name longer than a mod's")
        << all << Lines({"ENABLE\t" + QString(300, u'x')}) << "longer than a mod's name can be";
    QTest::newRow("a list larger than any command writes")
        << all << Header + "ENABLE\t" + QByteArray(MaxCommitListBytes, 'x') + "\r\n"
        << "larger than any command writes";
}

// Each line is checked against the install logs, the record and the mod folders before
// anything is folded in: a list that fails is refused naming the list, and stays for the user.
void TestCommitList::refusedListChangesNothing()
{
    QFETCH(QStringList, installed);
    QFETCH(QByteArray, commits);
    QFETCH(QString, reason);

    TGame game(ABC, installed);
    WriteBytes(game.Folders.CommitList(), commits);
    const TTree before = game.Everything();
    const std::optional<QString> error =
        ErrorOf([&] { TActivationRecord(game.Folders.Mods).FoldCommitList(game.Folders, {}); });
    QVERIFY(error);
    QVERIFY2(error->contains(game.Folders.CommitList()) && error->contains(reason), qPrintable(*error));
    QCOMPARE(game.Everything(), before);
}

QTEST_GUILESS_MAIN(TestCommitList)
#include "test_commitlist.moc"
