/*
 * Tests writing a snapshot and the parts it uses. These parts are the rule for which entries are
 * left out, the sorted line format, and records for files that could not be read and folders that
 * could not be listed. The tests also cover the percent-encoding of awkward names, reading
 * snapshot files back, and the per-path states of the digest pool. One test requires WriteSnapshot
 * to produce the same bytes for any worker count as a one-file-at-a-time reference. Another
 * requires that cancelling leaves the old snapshot and the mods folder untouched.
 */
#include "snapshot/gametree.h"
#include "base/error.h"
#include "platform/filenames.h"
#include "platform/textfile.h"
#include "snapshot/digestpool.h"
#include "snapshot/md5_2.h"
#include "snapshot/snapshot.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

namespace {

TSnapshotReport Snapshot(const TModFolders &folders, int workers = 0)
{
    const std::atomic<bool> cancel{false};
    // The worker count is passed on exactly as given.
    return WriteSnapshot(folders, cancel, {}, workers);
}

// The snapshot as one thread would write it: one file after the other.
QByteArray OneAtATime(const TModFolders &folders)
{
    QStringList lines;
    // Entries are taken in the order ListGameEntries gives them, and left-out entries are skipped.
    // A folder, whose name ends with "/", or a file that fails to open is written as its bare
    // path. Every other file is written as its path, a TAB and its hex digest.
    for (const QString &entry : ListGameEntries(folders.Game).Entries) {
        if (IsLeftOutOfSnapshot(entry, folders.Mods))
            continue;
        QFile file(entry);
        if (entry.endsWith(u'/') || !file.open(QIODevice::ReadOnly)) {
            lines.append(entry);
            continue;
        }
        TDigest digest{};
        StreamDigest(&file, {}, digest);
        lines.append(entry + u'\t' + DigestToHex(digest));
    }
    return textfile::encodeLines(lines);
}

} // namespace

class TestSnapshot : public QObject {
    Q_OBJECT

private slots:
    void exclusionRule_data();
    void exclusionRule();
    void writesSortedLines();
    void sameAsOneAtATime();
    void cancelKeepsOldSnapshot();
    void unreadableFileIsReportedAndRecorded();
    void unlistedFolderIsReportedAndRecorded();
    void awkwardNamesAreStoredWhole_data();
    void awkwardNamesAreStoredWhole();
    void streamedLines_data();
    void streamedLines();
    void poolStates();
};

void TestSnapshot::exclusionRule_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("leftOut");
    // The rows show the rule. Anything under the mods folder is left out, with its name matched in
    // any case. So is any file whose own name starts with "QVORA" in any case, at any depth.
    // Folders with such names are kept, and so are the files inside them unless their own names
    // also start with QVORA. "MODSX", "QVOR" and "xQVORA" do not match.
    QTest::newRow("game folder") << "/g/" << false;
    QTest::newRow("mods folder") << "/g/MODS/" << true;
    QTest::newRow("mods folder, other case") << "/g/mods/" << true;
    QTest::newRow("mod file, mixed case") << "/g/Mods/Some Mod/data/x.dat" << true;
    QTest::newRow("backup store") << "/g/MODS/!BACKUP/" << true;
    QTest::newRow("backup file") << "/g/MODS/!BACKUP/data/x.dat.Some Mod" << true;
    QTest::newRow("install logs") << "/g/MODS/!INSTLOGS/" << true;
    QTest::newRow("install log") << "/g/MODS/!INSTLOGS/Some Mod install.log" << true;
    QTest::newRow("snapshot file") << "/g/MODS/QVORA file snapshot.txt" << true;
    QTest::newRow("longer folder name") << "/g/MODSX/file.txt" << false;
    QTest::newRow("shorter name") << "/g/MOD" << false;
    QTest::newRow("settings file") << "/g/QVORA.ini" << true;
    QTest::newRow("language file deep, small letters") << "/g/data/deep/qvora.lng" << true;
    QTest::newRow("prefix, mixed case") << "/g/data/QvOrA-anything.dat" << true;
    QTest::newRow("folder named QVORA") << "/g/QVORA/" << false;
    QTest::newRow("folder starting QVORA") << "/g/QVORA tools/" << false;
    QTest::newRow("file in QVORA folder") << "/g/QVORA/readme.txt" << false;
    QTest::newRow("QVORA file in QVORA folder") << "/g/QVORA/QVORA.ini" << true;
    QTest::newRow("four letters") << "/g/data/QVOR" << false;
    QTest::newRow("not at the start") << "/g/data/xQVORA.txt" << false;
}

void TestSnapshot::exclusionRule()
{
    QFETCH(QString, entry);
    QFETCH(bool, leftOut);
    QCOMPARE(IsLeftOutOfSnapshot(entry, "/g/MODS/"), leftOut);
}

void TestSnapshot::writesSortedLines()
{
    TGameTree tree;
    tree.Write("readme.txt", "hello");
    tree.Write("Data/b.dat", "bb");
    tree.Write("Data/a.dat", "");
    tree.Write("Data/Sub/c.dat", "content of a");
    tree.Write("Data/qvora.lng", "left out");
    tree.Write("QVORA.ini", "left out");
    tree.Write("QVORA stuff/keep.txt", "hello");
    tree.Write("MODS/Mod1/data/x.txt", "mod");
    tree.Write("MODS/!BACKUP/data/y.dat.Mod1", "backup");
    tree.Write("MODS/!INSTLOGS/Mod1 install.log", "log");
    tree.Write("MODS/QVORA.ini", "[MODS]");
    const std::atomic<bool> cancel{false};
    qsizetype listed = 0;
    qsizetype done = 0;
    const TSnapshotReport report = WriteSnapshot(
        tree.folders, cancel, {[&](qsizetype total) { listed = total; }, [&](qsizetype n) { done = n; }});
    QVERIFY(report.Unreadable.isEmpty());
    // Every listed entry counts, also those left out, so the bar ends at its maximum.
    QCOMPARE(listed, report.Entries);
    QCOMPARE(done, report.Entries);

    const QString g = tree.Game();
    // Lines are sorted without regard to case: "Data/Sub/" follows "Data/b.dat", and "QVORA
    // stuff/" comes before "readme.txt". Folder lines carry no digest.
    const QByteArray expected = textfile::encodeLines({
        g,
        g + "Data/",
        g + "Data/a.dat\td41d8cd98f00b204e9800998ecf8427e",
        g + "Data/b.dat\t21ad0bd836b90d08f4cf640b4c298e7c",
        g + "Data/Sub/",
        g + "Data/Sub/c.dat\t3939143418786c525351edbd330b7769",
        g + "QVORA stuff/",
        g + "QVORA stuff/keep.txt\t5d41402abc4b2a76b9719d911017c592",
        g + "readme.txt\t5d41402abc4b2a76b9719d911017c592",
    });
    QCOMPARE(ReadBytes(SnapshotPath(tree.folders)), expected);
    // Entries counts the left-out entries as well, so it is larger than the nine lines written.
    QVERIFY(report.Entries > 9);
}

void TestSnapshot::sameAsOneAtATime()
{
    TGameTree tree;
    // The fixed seed makes the tree the same on every run.
    QRandomGenerator random(7);
    QByteArray block(700 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char(random.generate());
    for (int i = 0; i < 120; ++i) {
        // Every tenth file is nearly 700 KiB long and spans many 65,535-byte blocks. The rest are
        // under 70,000 bytes. The files are spread over folders F0 to F4, each with sub0 to sub2
        // inside.
        const qsizetype size = i % 10 == 0 ? block.size() - i : random.bounded(70000);
        tree.Write(QString("F%1/sub%2/file%3.bin").arg(i % 5).arg(i % 3).arg(i), block.left(size));
    }
    const QByteArray reference = OneAtATime(tree.folders);
    // The file must be byte-identical for 1, 2 and 5 workers, so the order in which digests are
    // written does not depend on the threads.
    for (int workers : {1, 2, 5}) {
        Snapshot(tree.folders, workers);
        QCOMPARE(ReadBytes(SnapshotPath(tree.folders)), reference);
    }
}

void TestSnapshot::cancelKeepsOldSnapshot()
{
    TGameTree tree;
    // The file is 32 MiB, so digesting it takes many blocks and the Done callback fires while it
    // is still under way.
    tree.Write("big.bin", QByteArray(32 * 1024 * 1024, 'x'));
    tree.Write("small.txt", "hello");
    const QString path = SnapshotPath(tree.folders);
    WriteBytes(path, "old snapshot\r\n");
    // The list of files in the mods folder before the run. Afterwards it must be unchanged, so a
    // cancelled run leaves no extra file there.
    const QStringList before = QDir(tree.folders.Mods).entryList(QDir::Files);

    // Cancelled as soon as the entries are listed, and while the big file is digested.
    for (bool duringDigest : {false, true}) {
        std::atomic<bool> cancel{false};
        TJobProgress progress;
        if (duringDigest)
            progress.Done = [&](qsizetype) { cancel = true; };
        else
            progress.Listed = [&](qsizetype) { cancel = true; };
        bool cancelled = false;
        try {
            // A single worker is used, so the cancel set in Done falls while the big file is still
            // being digested.
            WriteSnapshot(tree.folders, cancel, progress, 1);
        } catch (const TJobCancelled &) {
            cancelled = true;
        }
        QVERIFY(cancelled);
        QCOMPARE(ReadBytes(path), QByteArray("old snapshot\r\n"));
        QCOMPARE(QDir(tree.folders.Mods).entryList(QDir::Files), before);
    }
}

void TestSnapshot::unreadableFileIsReportedAndRecorded()
{
    TGameTree tree;
    tree.Write("a.txt", "hello");
    const QString locked = tree.Game("locked.dat");
    if (const QString reason = MakeUnreadable(locked); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    // z.txt is written after the lock so that the sorted file has a readable line on each side of
    // the locked one.
    tree.Write("z.txt", "bb");
    const TSnapshotReport report = Snapshot(tree.folders);
    QCOMPARE(report.Unreadable.size(), 1);
    QVERIFY2(report.Unreadable.first().startsWith("Cannot open file \"" + locked + "\"."),
             qPrintable(report.Unreadable.first()));
    QVERIFY(report.Unlisted.isEmpty());
    // Recorded as unreadable, so that a later compare does not take it for a new file.
    const QString g = tree.Game();
    QCOMPARE(ReadBytes(SnapshotPath(tree.folders)),
             textfile::encodeLines({g, g + "a.txt\t5d41402abc4b2a76b9719d911017c592", locked + "\t*unreadable",
                                    g + "z.txt\t21ad0bd836b90d08f4cf640b4c298e7c"}));
}

void TestSnapshot::unlistedFolderIsReportedAndRecorded()
{
    TGameTree tree;
    tree.Write("a.txt", "hello");
    const QString locked = tree.Game("Locked");
    if (const QString reason = MakeUnlistable(locked); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    const TSnapshotReport report = Snapshot(tree.folders);
    // The snapshot is read and listing is restored before any check, so a failing QCOMPARE cannot
    // leave a folder that cannot be deleted.
    const QByteArray written = ReadBytes(SnapshotPath(tree.folders));
    MakeListableAgain(locked);
    QCOMPARE(report.Unlisted.size(), 1);
    QVERIFY2(report.Unlisted.first().startsWith("Cannot list folder \"" + locked + "/\". "),
             qPrintable(report.Unlisted.first()));
    QVERIFY(report.Unlisted.first().endsWith("."));
    QVERIFY(report.Unreadable.isEmpty());
    const QString g = tree.Game();
    // The unlisted folder is recorded as its path with "/", a TAB and "*unlisted", with no lines
    // below it.
    QCOMPARE(written, textfile::encodeLines({g, g + "a.txt\t5d41402abc4b2a76b9719d911017c592",
                                             locked + "/\t*unlisted"}));
}

void TestSnapshot::awkwardNamesAreStoredWhole_data()
{
    QTest::addColumn<QByteArray>("name");   // the bytes of a file name in the game folder
    QTest::addColumn<QString>("stored");    // its line after the game folder's path, digest aside
    // Bytes that are not valid UTF-8, TAB, LF and CR become "%" followed by two capital hex
    // digits. Valid UTF-8 is kept. A "%" itself becomes %25, so "100%41" is not read back with
    // "%41" decoded as a byte.
    QTest::newRow("not UTF-8") << QByteArray("caf\xE9.txt") << "caf%E9.txt";
    QTest::newRow("TAB") << QByteArray("a\tb.txt") << "a%09b.txt";
    QTest::newRow("line feed") << QByteArray("a\nb.txt") << "a%0Ab.txt";
    QTest::newRow("carriage return") << QByteArray("a\rb.txt") << "a%0Db.txt";
    QTest::newRow("percent beside a byte") << QByteArray("100%41 \xFF.txt") << "100%2541 %FF.txt";
    QTest::newRow("valid UTF-8 kept as it is") << QByteArray("\xC3\xA9t\xC3\xA9\t.txt") << "\u00e9t\u00e9%09.txt";
    QTest::newRow("UTF-8 cut short") << QByteArray("x\xC3.txt") << "x%C3.txt";
}

void TestSnapshot::awkwardNamesAreStoredWhole()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, stored);
    TGameTree tree;
    const QByteArray game = QFile::encodeName(tree.Game());
    WriteRawFile(game + name, "hello");
    tree.Write("plain.txt", "hello");
    QVERIFY(Snapshot(tree.folders).Unreadable.isEmpty());
    const QString g = tree.Game();
    const QString digest = "5d41402abc4b2a76b9719d911017c592";
    // The "%" in front of the game folder path marks the one line whose name is percent-encoded.
    // Plain lines have no such mark.
    QStringList expected{g, "%" + g + stored + "\t" + digest, g + "plain.txt\t" + digest};
    const QStringList lines = textfile::readLines(SnapshotPath(tree.folders));
    QCOMPARE(lines.size(), 3);
    // The sorted order puts the awkward name before or after plain.txt.
    const QStringList otherOrder{expected.at(0), expected.at(2), expected.at(1)};
    QVERIFY2(lines == expected || lines == otherOrder, qPrintable(lines.join(" | ")));
    // Read back, the line names the very same bytes.
    const TSnapshotLine line = ParseSnapshotLine("%" + g + stored + "\t" + digest);
    // Parsing decodes the line back to a path whose local byte form is exactly the bytes written
    // to disk.
    QCOMPARE(filenames::encode(line.Path), game + name);
    QCOMPARE(line.Detail, digest);
}

void TestSnapshot::streamedLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<qsizetype>>("tooLong");
    // A line of exactly MaxSnapshotLineBytes bytes is kept, and one byte more makes it too long.
    const QByteArray longLine(MaxSnapshotLineBytes + 1, 'x');
    const QByteArray limit(MaxSnapshotLineBytes, 'y');
    QTest::newRow("CR LF, LF and CR") << QByteArray("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"}
                                       << QList<qsizetype>{};
    QTest::newRow("empty line kept, last line end starts none")
        << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"} << QList<qsizetype>{};
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF\xC3\xA9\r\n") << QStringList{"\u00e9"}
                                << QList<qsizetype>{};
    // The content is UTF-16 little-endian with a byte-order mark. The explicit length of 10 keeps
    // the zero bytes, which a C string would end at.
    QTest::newRow("UTF-16 mark") << QByteArray("\xFF\xFE" "a\0\r\0\n\0\xE9\0", 10) << QStringList{"a", "\u00e9"}
                                 << QList<qsizetype>{};
    // There is no mark and the bytes are not valid UTF-8, so the line is read as Windows-1252.
    QTest::newRow("Windows-1252 line") << QByteArray("caf\xE9\r\nok") << QStringList{"caf\u00e9", "ok"}
                                       << QList<qsizetype>{};
    QTest::newRow("line at the bound") << limit + "\r\nz" << QStringList{QString(limit), "z"} << QList<qsizetype>{};
    QTest::newRow("line over the bound")
        << "a\r\n" + longLine + "\r\nz\r\n" + longLine << QStringList{"a", "z"} << QList<qsizetype>{2, 4};
}

void TestSnapshot::streamedLines()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, lines);
    QFETCH(QList<qsizetype>, tooLong);
    QTemporaryDir dir;
    WriteBytes(dir.filePath("snapshot.txt"), content);
    const TSnapshotLines read = ReadSnapshotLines(dir.filePath("snapshot.txt"));
    QCOMPARE(read.Lines, lines);
    QList<qsizetype> numbers;
    for (const TLongLine &line : read.TooLong) {
        numbers.append(line.Number);
        QCOMPARE(line.Start, QString(200, 'x'));
    }
    QCOMPARE(numbers, tooLong);
}

void TestSnapshot::poolStates()
{
    TGameTree tree;
    tree.Write("file.txt", "hello");
    QDir().mkpath(tree.Game("folder"));
    // A named pipe is no regular file: opening it would wait for a writer forever.
    QCOMPARE(QProcess::execute("mkfifo", {tree.Game("pipe")}), 0);
    const QStringList paths{tree.Game("file.txt"), tree.Game("gone.txt"), tree.Game("folder"), tree.Game("pipe")};
    const std::atomic<bool> cancel{false};
    QList<TFileDigest::TState> states;
    // Two workers are used. The callback must receive index i in path order, whichever worker
    // finishes first. The third callback is not used here.
    TDigestPool(cancel, 2).Run(
        paths, [&](qsizetype i, const TFileDigest &d) {
            QCOMPARE(i, states.size());
            states.append(d.State);
            if (d.State == TFileDigest::fdDigested)
                QCOMPARE(DigestToHex(d.Digest), QString("5d41402abc4b2a76b9719d911017c592"));
        },
        [](qsizetype) {});
    // Only the regular file is digested. The missing file, the folder and the pipe each report
    // fdNotAFile, and the pipe is never opened.
    QCOMPARE(states, (QList<TFileDigest::TState>{TFileDigest::fdDigested, TFileDigest::fdNotAFile,
                                                 TFileDigest::fdNotAFile, TFileDigest::fdNotAFile}));
}

QTEST_GUILESS_MAIN(TestSnapshot)
#include "test_snapshot.moc"
