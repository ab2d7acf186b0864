/*
 * Tests for comparing a game folder against its snapshot. Most tests build a folder with
 * TGameTree, write a snapshot with WriteSnapshot, change either the folder or the snapshot's
 * lines, and then check what CompareToSnapshot returns. Some tests skip the snapshot file and pass
 * hand-made lines straight to CompareToSnapshot. Rows are reduced to sorted "name=RESULT" strings,
 * so only their order is checked separately, in countsEqualRows. The cancel flag is never set and
 * no progress callbacks are passed.
 */
#include "snapshot/gametree.h"
#include "platform/textfile.h"
#include "snapshot/comparison.h"
#include "snapshot/snapshot.h"

#include <QProcess>
#include <QTest>

namespace {

// Gives the word each result has in the expected tables. "?" covers an int value outside the five
// named ones.
const char *ResultName(TCompareResult result)
{
    switch (result) {
    case TCompareResult::crSame: return "SAME";
    case TCompareResult::crDifferent: return "DIFFERENT";
    case TCompareResult::crNew: return "NEW";
    case TCompareResult::crRemoved: return "REMOVED";
    case TCompareResult::crUnreadable: return "UNREADABLE";
    }
    return "?";
}

// "name=RESULT" per row, sorted, so that a table can state them.
QStringList Rows(const TComparison &comparison)
{
    QStringList rows;
    for (const TCompareRow &row : comparison.Rows)
        rows.append(row.Name + "=" + ResultName(row.Result));
    // Sorting makes the tables independent of the order in which CompareToSnapshot emits rows.
    rows.sort();
    return rows;
}

// Reads the snapshot file at SnapshotPath for these folders, then compares. Each call reads the
// file again, so an edit made to it on disk is seen.
TComparison Compare(const TModFolders &folders)
{
    const std::atomic<bool> cancel{false};
    return CompareToSnapshot(folders, ReadSnapshotLines(SnapshotPath(folders)), cancel, {});
}

// The report WriteSnapshot returns is dropped, because these tests only need the file it writes.
void TakeSnapshot(const TModFolders &folders)
{
    const std::atomic<bool> cancel{false};
    WriteSnapshot(folders, cancel, {});
}

} // namespace

class TestComparison : public QObject {
    Q_OBJECT

private slots:
    void results_data();
    void results();
    void countsEqualRows();
    void movedGameFolder();
    void linesOutsideTheGameFolderAreNeverOpened();
    void unreadableFile();
    void awkwardNamesCompareSame();
    void unreadableWhenTheSnapshotWasTaken();
    void folderUnlistedNow();
};

// Each row names a change that results() applies after the snapshot, together with the expected
// rows. No table has a row for the game folder itself, for anything under MODS or for the QVORA
// files.
void TestComparison::results_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("rows");
    const QStringList unchanged{"Data/=SAME", "Data/b.dat=SAME", "Data/c.dat=SAME", "a.txt=SAME"};
    QTest::newRow("unchanged") << "none" << unchanged;
    QTest::newRow("content changed") << "change b"
                                     << QStringList{"Data/=SAME", "Data/b.dat=DIFFERENT", "Data/c.dat=SAME", "a.txt=SAME"};
    QTest::newRow("new and removed in one folder")
        << "replace c by d" << QStringList{"Data/=SAME", "Data/b.dat=SAME", "Data/c.dat=REMOVED", "Data/d.dat=NEW", "a.txt=SAME"};
    // Row names take today's spelling, for example "DATA/B.DAT". They still compare SAME, so names
    // are matched without regard to letter case.
    QTest::newRow("renamed in letter case only")
        << "rename case" << QStringList{"DATA/=SAME", "DATA/B.DAT=SAME", "DATA/c.dat=SAME", "a.txt=SAME"};
    // The snapshot's digests are rewritten in capitals, and everything still compares SAME, so
    // digests are compared without regard to case.
    QTest::newRow("digests in capitals") << "upper digests" << unchanged;
    QTest::newRow("file replaced by a folder")
        << "file to folder" << QStringList{"Data/=SAME", "Data/b.dat=SAME", "Data/c.dat=SAME", "a.txt/=NEW", "a.txt=REMOVED"};
    // Files under MODS and QVORA-named files are added and removed. No row appears, because they
    // are left out both of the snapshot and of the compare.
    QTest::newRow("mods folder and QVORA files, both ways") << "mods and qvora" << unchanged;
    QTest::newRow("new folder with a file")
        << "new folder" << (QStringList(unchanged) << "New/=NEW" << "New/x.dat=NEW");
}

void TestComparison::results()
{
    QFETCH(QString, change);
    QFETCH(QStringList, rows);
    TGameTree tree;
    tree.Write("a.txt", "hello");
    tree.Write("Data/b.dat", "bb");
    tree.Write("Data/c.dat", "");
    // QVORA.ini and the MODS file are here so that the "mods and qvora" case has something to
    // remove.
    tree.Write("QVORA.ini", "settings");
    tree.Write("MODS/Mod1/a.txt", "mod");
    TakeSnapshot(tree.folders);
    // The path is kept because the "upper digests" case rewrites the file in place.
    const QString snapshot = SnapshotPath(tree.folders);

    if (change == "change b") {
        tree.Write("Data/b.dat", "BB");
    } else if (change == "replace c by d") {
        QVERIFY(QFile::remove(tree.Game("Data/c.dat")));
        tree.Write("Data/d.dat", "");
    } else if (change == "rename case") {
        // The file is renamed first, while its folder still has its old name. The folder is
        // renamed after that.
        QVERIFY(QFile::rename(tree.Game("Data/b.dat"), tree.Game("Data/B.DAT")));
        QVERIFY(QDir().rename(tree.Game("Data"), tree.Game("DATA")));
    } else if (change == "upper digests") {
        QStringList lines = textfile::readLines(snapshot);
        for (QString &line : lines) {
            // Only the text after the first TAB is upper-cased, so paths keep their case. Folder
            // lines have no TAB and stay as they are.
            const qsizetype tab = line.indexOf(u'\t');
            if (tab >= 0)
                line = line.left(tab + 1) + line.mid(tab + 1).toUpper();
        }
        // This checks that a capitalised digest really landed in the file, so the case does not
        // pass without any change being made.
        QVERIFY(lines.join("").contains("D41D8CD98F00B204E9800998ECF8427E"));
        textfile::writeLines(snapshot, lines);
    } else if (change == "file to folder") {
        QVERIFY(QFile::remove(tree.Game("a.txt")));
        // A folder now stands where the file a.txt was.
        QVERIFY(QDir().mkpath(tree.Game("a.txt")));
    } else if (change == "mods and qvora") {
        tree.Write("MODS/Mod2/new.txt", "mod");
        QVERIFY(QFile::remove(tree.Game("MODS/Mod1/a.txt")));
        tree.Write("Data/qvora.lng", "language");
        QVERIFY(QFile::remove(tree.Game("QVORA.ini")));
    } else if (change == "new folder") {
        tree.Write("New/x.dat", "x");
    }
    // The table rows are not always written in order (see "new folder"), so they are sorted like
    // Rows() output.
    rows.sort();
    QCOMPARE(Rows(Compare(tree.folders)), rows);
}

void TestComparison::countsEqualRows()
{
    TGameTree tree;
    tree.Write("a.txt", "hello");
    tree.Write("b.txt", "bb");
    tree.Write("c.txt", "");
    TakeSnapshot(tree.folders);
    tree.Write("a.txt", "changed");
    QVERIFY(QFile::remove(tree.Game("b.txt")));
    tree.Write("d.txt", "new");
    const TComparison comparison = Compare(tree.folders);
    // Counts is indexed by the int value of TCompareResult. Here c.txt is same, a.txt is
    // different, d.txt is new and b.txt is removed, with nothing unreadable and no count for the
    // game folder.
    QCOMPARE(comparison.Counts, (std::array<int, 5>{1, 1, 1, 1, 0}));
    // Present entries from the last to the first, then the lines left over in file order.
    QStringList names;
    for (const TCompareRow &row : comparison.Rows)
        names.append(row.Name);
    // d.txt, c.txt and a.txt are present entries, given in reverse of their sorted order. b.txt
    // exists only in the snapshot, so it comes last.
    QCOMPARE(names, (QStringList{"d.txt", "c.txt", "a.txt", "b.txt"}));
}

void TestComparison::movedGameFolder()
{
    // The game folder gets its own name inside the temporary folder so that it can be renamed as a
    // whole.
    TGameTree tree("game");
    tree.Write("a.txt", "hello");
    tree.Write("Data/b.dat", "bb");
    TakeSnapshot(tree.folders);
    const QString moved = tree.dir.path() + "/moved game/";
    QVERIFY(QDir().rename(tree.Game(), moved));
    // The folders are rebuilt for the moved location. The snapshot file moved with the game
    // folder, so Compare still finds it.
    const TModFolders folders = TModFolders::ForGame(moved, "MODS");
    // Removed rows are cut by the length of the present game folder path.
    const qsizetype cut = moved.size();
    const QString old = tree.Game();
    QStringList expected{"Data/=NEW", "Data/b.dat=NEW", "a.txt=NEW"};
    // The old game folder line itself also yields a removed row. The new side has no row for the
    // game folder, which gives four removed rows and three new ones.
    for (const QString &path : {old, old + "a.txt", old + "Data/", old + "Data/b.dat"})
        expected.append(path.mid(cut) + "=REMOVED");
    expected.sort();
    QCOMPARE(Rows(Compare(folders)), expected);
}

void TestComparison::linesOutsideTheGameFolderAreNeverOpened()
{
    TGameTree tree;
    tree.Write("a.txt", "hello");
    TakeSnapshot(tree.folders);
    // A named pipe outside the game folder: opening it for reading would wait forever.
    const QString pipe = tree.dir.path() + "/outside pipe";
    // This needs the mkfifo program, and a non-zero exit fails the test.
    QCOMPARE(QProcess::execute("mkfifo", {pipe}), 0);
    // The "../" writes a real file next to the game folder, not inside it.
    tree.Write("../outside.txt", "hello");
    const QString g = tree.Game();
    QStringList lines = textfile::readLines(SnapshotPath(tree.folders));
    // Five lines are added: a file reached through "../", the pipe through "../" without a digest,
    // the pipe by its absolute path, a path in Windows form and an empty line. All five must end
    // up as REMOVED rows without being opened.
    lines << g + "../outside.txt\t5d41402abc4b2a76b9719d911017c592"
          << g + "../outside pipe"
          << pipe + "\td41d8cd98f00b204e9800998ecf8427e"
          << "C:\\Games\\x.dat\td41d8cd98f00b204e9800998ecf8427e"
          << "";
    const std::atomic<bool> cancel{false};
    // The braces build the snapshot lines with an empty list of too-long lines.
    const TComparison comparison = CompareToSnapshot(tree.folders, {lines, {}}, cancel, {});
    QStringList removed;
    for (const TCompareRow &row : comparison.Rows)
        if (row.Result == TCompareResult::crRemoved)
            removed.append(row.Name);
    QCOMPARE(removed.size(), 5);
    QVERIFY(removed.contains("../outside.txt"));
    QVERIFY(removed.contains("../outside pipe"));
    // Only a.txt compares same. The game folder's own line does not add to the same count.
    QCOMPARE(comparison.Counts[int(TCompareResult::crSame)], 1);
    QCOMPARE(comparison.Counts[int(TCompareResult::crNew)], 0);
}

void TestComparison::unreadableFile()
{
    TGameTree tree;
    tree.Write("a.txt", "hello");
    const QString locked = tree.Game("locked.dat");
    // MakeUnreadable returns a non-empty reason when this system cannot deny reading, and the test
    // is then skipped.
    if (const QString reason = MakeUnreadable(locked); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    // The TAB is inside the argument to Game(), so the second line is the path, a TAB and the
    // digest. No snapshot file is written in this test.
    QStringList lines = {tree.Game(), tree.Game("a.txt\t5d41402abc4b2a76b9719d911017c592"),
                         locked + "\td41d8cd98f00b204e9800998ecf8427e"};
    const std::atomic<bool> cancel{false};
    const TComparison comparison = CompareToSnapshot(tree.folders, {lines, {}}, cancel, {});
    QCOMPARE(Rows(comparison), (QStringList{"a.txt=SAME", "locked.dat=UNREADABLE"}));
    for (const TCompareRow &row : comparison.Rows)
        if (row.Result == TCompareResult::crUnreadable)
            QVERIFY2(row.Error.startsWith("Cannot open file \"" + locked + "\"."), qPrintable(row.Error));
}

void TestComparison::awkwardNamesCompareSame()
{
    // Names a line could not hold as they are, and bytes that are not UTF-8, in a file name
    // and in a folder's name: an unchanged game folder compares all same, and a change inside
    // the folder is seen.
    TGameTree tree;
    // The byte form of the path lets names with bytes that are not UTF-8 be added to it.
    const QByteArray g = QFile::encodeName(tree.Game());
    WriteRawFile(g + "caf\xE9.txt", "1");
    MakeRawFolder(g + "dir\xE9");
    WriteRawFile(g + "dir\xE9/inside.txt", "2");
    WriteRawFile(g + "tab\there.txt", "3");
    WriteRawFile(g + "line\nbreak.txt", "4");
    WriteRawFile(g + "carriage\rreturn.txt", "5");
    WriteRawFile(g + "100%41 Fix.txt", "6");
    WriteRawFile(g + "%25.txt", "7");
    TakeSnapshot(tree.folders);
    // Row names show a byte that is not UTF-8 as \xE9, and CR, LF and TAB as \r, \n and \t.
    // Percent signs stay as they are. The list is in sorted order.
    const QStringList unchanged{"%25.txt=SAME", "100%41 Fix.txt=SAME", "caf\\xE9.txt=SAME",
                                "carriage\\rreturn.txt=SAME", "dir\\xE9/=SAME", "dir\\xE9/inside.txt=SAME",
                                "line\\nbreak.txt=SAME", "tab\\there.txt=SAME"};
    TComparison comparison = Compare(tree.folders);
    QCOMPARE(Rows(comparison), unchanged);
    QCOMPARE(comparison.Counts[int(TCompareResult::crSame)], unchanged.size());

    WriteRawFile(g + "dir\xE9/inside.txt", "changed");
    WriteRawFile(g + "tab\there.txt", "changed");
    comparison = Compare(tree.folders);
    QStringList changed = unchanged;
    // Indices 5 and 7 are the places of these two names in the sorted unchanged list.
    changed.replace(5, "dir\\xE9/inside.txt=DIFFERENT");
    changed.replace(7, "tab\\there.txt=DIFFERENT");
    QCOMPARE(Rows(comparison), changed);
}

void TestComparison::unreadableWhenTheSnapshotWasTaken()
{
    // What the snapshot could not read or list is neither new nor same later, even once it can
    // be read.
    TGameTree tree;
    tree.Write("a.txt", "hello");
    const QString lockedFile = tree.Game("locked.dat");
    const QString lockedFolder = tree.Game("Locked");
    if (const QString reason = MakeUnreadable(lockedFile); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    if (const QString reason = MakeUnlistable(lockedFolder); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    TakeSnapshot(tree.folders);
    // The lock is lifted, then the file and folder are deleted and written again as readable.
    // Neither was listed or read when the snapshot was taken.
    MakeListableAgain(lockedFolder);
    QFile::remove(lockedFile);
    QDir(lockedFolder).removeRecursively();
    QFile::remove(lockedFolder);
    tree.Write("locked.dat", "now readable");
    tree.Write("Locked/inside.txt", "now listed");

    const TComparison comparison = Compare(tree.folders);
    // inside.txt is NEW, because the snapshot could hold no entries below a folder it could not
    // list.
    QCOMPARE(Rows(comparison), (QStringList{"Locked/=UNREADABLE", "Locked/inside.txt=NEW", "a.txt=SAME",
                                            "locked.dat=UNREADABLE"}));
    for (const TCompareRow &row : comparison.Rows) {
        if (row.Name == "Locked/")
            QCOMPARE(row.Error, QString("The folder could not be listed when the snapshot was taken."));
        if (row.Name == "locked.dat")
            QCOMPARE(row.Error, QString("The file could not be read when the snapshot was taken."));
    }
}

void TestComparison::folderUnlistedNow()
{
    // A folder that cannot be listed at the compare: it and the snapshot's entries in it are
    // unreadable, not removed.
    TGameTree tree;
    tree.Write("a.txt", "hello");
    tree.Write("Later/x.txt", "x");
    tree.Write("Later/Deeper/y.txt", "y");
    TakeSnapshot(tree.folders);
    const QString later = tree.Game("Later");
    QDir(later).removeRecursively();
    if (const QString reason = MakeUnlistable(later); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    const TComparison comparison = Compare(tree.folders);
    // Listing is restored right after the compare, before any QCOMPARE can return early, so the
    // temporary folder can still be deleted.
    MakeListableAgain(later);
    // Later/Deeper/ and y.txt now exist only in the snapshot. Because their holding folder cannot
    // be listed, they count as unreadable rather than removed.
    QCOMPARE(Rows(comparison), (QStringList{"Later/=UNREADABLE", "Later/Deeper/=UNREADABLE",
                                            "Later/Deeper/y.txt=UNREADABLE", "Later/x.txt=UNREADABLE",
                                            "a.txt=SAME"}));
    for (const TCompareRow &row : comparison.Rows) {
        if (row.Name == "Later/")
            QVERIFY2(row.Error.startsWith("Cannot list folder \"" + later + "/\". "), qPrintable(row.Error));
        else if (row.Name.startsWith("Later/"))
            QCOMPARE(row.Error, "The folder \"" + later + "/\" that holds it cannot be listed.");
    }
    QCOMPARE(comparison.Counts[int(TCompareResult::crRemoved)], 0);
}

QTEST_GUILESS_MAIN(TestComparison)
#include "test_comparison.moc"
