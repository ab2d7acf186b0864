/*
 * Tests the mod engine's enable (InstallModFiles), disable (UninstallModFiles), pre-install check
 * (CheckModTree) and conflict scan (ScanModConflicts), each in a temporary game folder laid out by
 * TGame. A typical test enables a mod and compares the install log byte for byte, the game tree
 * outside MODS/ and the backup store. It then disables the mod and expects the game tree to be as
 * it was. Failure tests catch the thrown message with ErrorOf, check that it names the offending
 * path, and check that nothing changed. naiveScan restates the conflict scan by rereading every
 * log, and scanMatchesPlainReading compares it with ScanModConflicts on random mods.
 */
#include "base/error.h"
#include "engine/allfilesiterator.h"
#include "engine/modcheck.h"
#include "engine/modengine.h"
#include "platform/collate.h"
#include "platform/textfile.h"
#include "support/permissions.h"
#include "support/testfiles.h"
#include "support/tree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <functional>
#include <optional>

namespace {

// Records the last maximum passed to Begin and counts each call. Tests use it to check that Steps
// matches the work done and that End balances Begin.
class TRecordingProgress : public TEngineProgress {
public:
    void Begin(int maximum) override
    {
        Maximum = maximum;
        ++Begins;
    }
    void Step() override { ++Steps; }
    void End() override { ++Ends; }
    int Maximum = -1;
    int Begins = 0;
    int Steps = 0;
    int Ends = 0;
};

// A game folder with its mods folder, backup store and install-log folder.
class TGame {
public:
    // Unlike ForGame, this constructor sets the folders by hand: the store and logs live under
    // game/MODS/. GameTree, which leaves out MODS/, therefore never shows backups, logs or mods.
    TGame()
    {
        Base = FDir.path() + u'/';
        Folders.Game = Base + QStringLiteral("game/");
        Folders.Mods = Folders.Game + QStringLiteral("MODS/");
        Folders.Backup = Folders.Mods + QStringLiteral("!BACKUP/");
        Folders.Logs = Folders.Mods + QStringLiteral("!INSTLOGS/");
        QDir().mkpath(Folders.Backup);
        QDir().mkpath(Folders.Logs);
    }
    // Files given as relative path -> bytes; a path ending in "/" makes a folder.
    void Put(const QString &base, const TTree &files) { PutTree(base, files); }
    // This call passes the mod's folder path, so the engine lists the mod itself. Progress is
    // shared across calls, so tests reset it between an enable and a disable.
    void Install(const QString &modName)
    {
        InstallModFiles(Folders, Folders.ModFolder(modName), modName, Progress);
    }
    void Uninstall(const QString &modName) { UninstallModFiles(Folders, modName, Progress); }
    QByteArray Log(const QString &modName) const { return ReadBytes(Folders.InstallLog(modName)); }
    TTree GameTree() const { return TreeOf(Folders.Game, QStringLiteral("MODS/")); }
    TTree BackupTree() const { return TreeOf(Folders.Backup); }

    QString Base;
    TModFolders Folders;
    TRecordingProgress Progress;

private:
    QTemporaryDir FDir;
};

// The conflict scan as plainly stated: every log read afresh for every folder and every file.
TConflictScan naiveScan(const TModFolders &folders, const QString &modFolder,
                        const QStringList &loggedMods)
{
    // The scan builds the whole report in one pass. Folder lines for a folder come before its file
    // lines, and folders go in the order ListFolderTree gives.
    TConflictScan scan;
    // Each mod is added once, compared without case, however many lines it matches.
    const auto addMod = [&](const QString &modName) {
        for (const QString &known : scan.ConflictingMods) {
            if (known.compare(modName, Qt::CaseInsensitive) == 0)
                return;
        }
        scan.ConflictingMods.append(modName);
    };
    QStringList folderList;
    ListFolderTree(modFolder, folderList);
    for (const QString &folder : folderList) {
        // Turns a listed folder into the log's form, relative to the mod and separated by
        // backslashes. For example, mod/data/maps/ becomes "data\maps\", and the mod's root
        // becomes "\".
        QString relative = folder.mid(folderList.first().size()).replace(u'/', u'\\');
        if (relative.isEmpty())
            relative = QStringLiteral("\\");
        if (relative.startsWith(QStringLiteral("documentation\\"), Qt::CaseInsensitive))
            continue;
        for (const QString &modName : loggedMods) {
            for (const QString &line : textfile::readLines(folders.InstallLog(modName))) {
                // The prefix is matched in exact case, so a "newfldr|" line never counts as a
                // folder. The path after it is compared without case.
                if (line.startsWith(QStringLiteral("NEWFLDR|"))
                    && line.mid(8).compare(relative, Qt::CaseInsensitive) == 0) {
                    // The folder is named without its trailing backslash, as in "data\maps".
                    scan.Report += QStringLiteral("Folder \"%1\" has already been added by the \"%2\" mod.\r\n")
                                       .arg(relative.chopped(1), modName);
                    addMod(modName);
                    // A log that names the folder twice still gives one report line for that mod.
                    break;
                }
            }
        }
        QStringList files;
        ListFiles(folder + QStringLiteral("*.*"), files);
        for (const QString &file : files) {
            QString compared = file.mid(folder.size());
            // A marker is compared as the file it removes. For example, "old.dll -remove" becomes
            // "old.dll" once 7 characters are chopped and the result is trimmed.
            if (compared.endsWith(QStringLiteral("-REMOVE"), Qt::CaseInsensitive))
                compared = compared.chopped(7).trimmed();
            for (const QString &modName : loggedMods) {
                for (const QString &line : textfile::readLines(folders.InstallLog(modName))) {
                    if (line.startsWith(QStringLiteral("NEWFLDR|")))
                        continue;
                    // A removal counts as altering the file, so a logged removal clashes with a
                    // new install of that path. A line with a lower-case "newfldr|" falls through
                    // to here and matches no path, because the mod's names hold no "|".
                    const QString path = line.startsWith(QStringLiteral("REMFILE|")) ? line.mid(8) : line;
                    // For a file at the root, "\" + "old.dll" gives "\old.dll", the form the logs
                    // use.
                    if (path.compare(relative + compared, Qt::CaseInsensitive) == 0) {
                        scan.Report += QStringLiteral("\"%1\" has already been altered by the \"%2\" mod.\r\n")
                                           .arg(compared, modName);
                        addMod(modName);
                        break;
                    }
                }
            }
        }
    }
    // The report keeps scan order, but the list of mods is sorted without case.
    collate::sortNoCase(scan.ConflictingMods);
    return scan;
}

} // namespace

class TestModEngine : public QObject {
    Q_OBJECT

private slots:
    void workedExampleRoundTrip();
    void twoModsOverOneFile();
    void removalMarkers_data();
    void removalMarkers();
    void documentationAndHiddenEntries();
    void countBelowDocumentationPath();
    void existingBackupStays();
    void noBackupMeansNoOverwrite_data();
    void noBackupMeansNoOverwrite();
    void sameGameFileTwice();
    void logNamingOneFileTwice();
    void refusedMods_data();
    void refusedMods();
    void refusalCountsTheRest();
    void gameLinks();
    void gameFolderNotListable();
    void namesFromTheRecordNeverLeadOut();
    void readOnlyInstalledFileDeleted();
    void userFileKeepsCreatedFolder();
    void installsIntoDifferentlyCasedFolders();
    void restoreFailureKeepsBackup();
    void emptyOrVanishedMod_data();
    void emptyOrVanishedMod();
    void unsafeLogLineRefused_data();
    void unsafeLogLineRefused();
    void logCannotBeCreated();
    void logNotARegularFile();
    void scanReport();
    void scanCacheWithinOneCommand();
    void scanThroughGameLinks_data();
    void scanThroughGameLinks();
    void parallelCopiesKeepStepOrder();
    void parallelCopyFailurePutsBack();
    void scanMatchesPlainReading_data();
    void scanMatchesPlainReading();
};

// HiRes removes old.dll, adds readme.txt at the top, and adds data/maps/level1.dat under the
// existing data/ folder. The log puts the removal first, then the top files, then each created
// folder before its files.
void TestModEngine::workedExampleRoundTrip()
{
    TGame game;
    game.Put(game.Folders.Game, {{"old.dll", "game dll"}, {"data/keep.txt", "keep"}});
    game.Put(game.Folders.ModFolder("HiRes"),
             {{"readme.txt", "readme"}, {"old.dll-REMOVE", ""}, {"data/maps/level1.dat", "level"}});
    const auto before = game.GameTree();

    game.Install("HiRes");
    QCOMPARE(game.Log("HiRes"),
             QByteArray("REMFILE|\\old.dll\r\n\\readme.txt\r\nNEWFLDR|data\\maps\\\r\ndata\\maps\\level1.dat\r\n"));
    QCOMPARE(game.GameTree(), (QMap<QString, QByteArray>{{"data/", "<folder>"},
                                                          {"data/keep.txt", "keep"},
                                                          {"data/maps/", "<folder>"},
                                                          {"data/maps/level1.dat", "level"},
                                                          {"readme.txt", "readme"}}));
    // The store mirrors the mod's folders even where nothing was backed up in them. data/ exists
    // in the game but still appears here.
    QCOMPARE(game.BackupTree(), (QMap<QString, QByteArray>{{"data/", "<folder>"},
                                                            {"data/maps/", "<folder>"},
                                                            {"old.dll.HiRes", "game dll"}}));
    // The enable counts three mod entries: the marker, readme.txt and level1.dat.
    QCOMPARE(game.Progress.Maximum, 3);
    QCOMPARE(game.Progress.Steps, 3);
    QCOMPARE(game.Progress.Ends, 1);

    game.Progress = TRecordingProgress();
    game.Uninstall("HiRes");
    QCOMPARE(game.GameTree(), before);
    QVERIFY(game.BackupTree().isEmpty());
    // The emptied store keeps its own folder.
    QVERIFY(QDir(game.Folders.Backup).exists());
    QVERIFY(!QFile::exists(game.Folders.InstallLog("HiRes")));
    // The disable takes one step per log line, and the log above has four lines.
    QCOMPARE(game.Progress.Maximum, 4);
    QCOMPARE(game.Progress.Steps, 4);
    QCOMPARE(game.Progress.Ends, 1);
}

// Installing B over A keeps a chain of backups. x.dat.B holds A's version, and n.dat, created by
// A, is backed up as A's file. Disabling in reverse order unwinds the chain.
void TestModEngine::twoModsOverOneFile()
{
    TGame game;
    game.Put(game.Folders.Game, {{"x.dat", "game x"}, {"data/y.dat", "game y"}, {"data/z/", ""}});
    // The read-only flag travels into the backup and back again, shown as "<read-only>" in the
    // tree.
    SetReadOnly(game.Folders.Game + "x.dat");
    game.Put(game.Folders.ModFolder("A"), {{"x.dat", "A x"}, {"data/y.dat", "A y"}, {"data/new/n.dat", "A n"}});
    game.Put(game.Folders.ModFolder("B"), {{"x.dat", "B x"}, {"data/new/n.dat", "B n"}, {"b.dat", "B b"}});
    const auto before = game.GameTree();

    game.Install("A");
    game.Install("B");
    QCOMPARE(ReadBytes(game.Folders.Game + "x.dat"), QByteArray("B x"));
    QCOMPARE(game.BackupTree(), (QMap<QString, QByteArray>{{"data/", "<folder>"},
                                                            {"data/new/", "<folder>"},
                                                            {"data/new/n.dat.B", "A n"},
                                                            {"data/y.dat.A", "game y"},
                                                            {"x.dat.A", "game x <read-only>"},
                                                            {"x.dat.B", "A x"}}));

    game.Uninstall("B");
    QCOMPARE(ReadBytes(game.Folders.Game + "x.dat"), QByteArray("A x"));
    QCOMPARE(ReadBytes(game.Folders.Game + "data/new/n.dat"), QByteArray("A n"));
    QVERIFY(!QFile::exists(game.Folders.Game + "b.dat"));
    game.Uninstall("A");
    QCOMPARE(game.GameTree(), before);
    QVERIFY(game.BackupTree().isEmpty());
}

// The suffix is matched without case and a blank before it is trimmed. The log keeps the marker's
// spelling of the target, OLD.DLL, though the game file is old.dll. A marker whose target is
// absent writes no line and makes no backup.
void TestModEngine::removalMarkers_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QByteArray>("log");
    QTest::newRow("lower-case suffix") << "old.dll-remove" << QByteArray("REMFILE|\\old.dll\r\n");
    QTest::newRow("blank before suffix") << "old.dll -REMOVE" << QByteArray("REMFILE|\\old.dll\r\n");
    QTest::newRow("target in other case") << "OLD.DLL-Remove" << QByteArray("REMFILE|\\OLD.DLL\r\n");
    QTest::newRow("missing target") << "absent.dll-REMOVE" << QByteArray();
}

void TestModEngine::removalMarkers()
{
    QFETCH(QString, marker);
    QFETCH(QByteArray, log);
    TGame game;
    game.Put(game.Folders.Game, {{"old.dll", "game dll"}});
    game.Put(game.Folders.ModFolder("M"), {{marker, "marker"}});
    const auto before = game.GameTree();

    game.Install("M");
    QCOMPARE(game.Log("M"), log);
    // old.dll is the game's only file, so a removal leaves the tree empty.
    const bool removes = !log.isEmpty();
    QCOMPARE(game.GameTree().isEmpty(), removes);
    const QMap<QString, QByteArray> backups =
        removes ? QMap<QString, QByteArray>{{"old.dll.M", "game dll"}} : QMap<QString, QByteArray>();
    QCOMPARE(game.BackupTree(), backups);
    game.Uninstall("M");
    QCOMPARE(game.GameTree(), before);
    QVERIFY(game.BackupTree().isEmpty());
}

void TestModEngine::documentationAndHiddenEntries()
{
    TGame game;
    game.Put(game.Folders.ModFolder("M"), {{"Documentation/readme.txt", "doc"},
                                           {"data/documentation/info.txt", "info"},
                                           {"data/b.txt", "b"},
                                           {"a.txt", "a"},
                                           {".hiddenfile", "h"},
                                           {".hiddenfolder/x.txt", "x"},
                                           {"data/.cfg/y.txt", "y"}});
    game.Install("M");
    // Hidden files are installed, but the dot-folders .hiddenfolder and data/.cfg are skipped with
    // all they hold. Only the top-level Documentation folder is left out of the install.
    QCOMPARE(game.Log("M"), QByteArray("\\.hiddenfile\r\n\\a.txt\r\nNEWFLDR|data\\\r\ndata\\b.txt\r\n"
                                       "NEWFLDR|data\\documentation\\\r\ndata\\documentation\\info.txt\r\n"));
    QCOMPARE(game.GameTree(), (QMap<QString, QByteArray>{{".hiddenfile", "h"},
                                                          {"a.txt", "a"},
                                                          {"data/", "<folder>"},
                                                          {"data/b.txt", "b"},
                                                          {"data/documentation/", "<folder>"},
                                                          {"data/documentation/info.txt", "info"}}));
    // Documentation folders at any depth are left out of the count, but the deeper one is
    // installed and stepped.
    QCOMPARE(game.Progress.Maximum, 3);
    // The count of 3 is a.txt, .hiddenfile and data/b.txt. Four steps are taken because
    // data/documentation/info.txt is copied as well.
    QCOMPARE(game.Progress.Steps, 4);
    game.Uninstall("M");
    QVERIFY(game.GameTree().isEmpty());
}

// The mod folder itself lies below a folder named Documentation. Only documentation folders inside
// the mod are left out, so a.txt, sub/b.txt and sub/c.txt give 3.
void TestModEngine::countBelowDocumentationPath()
{
    TGame game;
    const QString modFolder = game.Base + "Documentation/Mod/";
    game.Put(modFolder, {{"a.txt", ""}, {"documentation/d.txt", ""}, {"sub/Documentation/e.txt", ""},
                         {"sub/b.txt", ""}, {"sub/c.txt", ""}});
    QStringList folderList;
    ListFolderTree(modFolder, folderList);
    QCOMPARE(CountModFiles(folderList), 3);
}

// A backup already held under the mod's name is not replaced. The game's current x.dat is
// overwritten without a new backup, and the disable brings back the older copy.
void TestModEngine::existingBackupStays()
{
    TGame game;
    game.Put(game.Folders.Game, {{"x.dat", "game"}});
    game.Put(game.Folders.Backup, {{"x.dat.M", "older"}});
    game.Put(game.Folders.ModFolder("M"), {{"x.dat", "mod"}});
    game.Install("M");
    QCOMPARE(game.Log("M"), QByteArray("\\x.dat\r\n"));
    QCOMPARE(ReadBytes(game.Folders.Game + "x.dat"), QByteArray("mod"));
    QCOMPARE(game.BackupTree(), (QMap<QString, QByteArray>{{"x.dat.M", "older"}}));
    game.Uninstall("M");
    QCOMPARE(ReadBytes(game.Folders.Game + "x.dat"), QByteArray("older"));
}

void TestModEngine::noBackupMeansNoOverwrite_data()
{
    QTest::addColumn<QString>("modFile");
    QTest::newRow("file") << "data/x.dat";
    QTest::newRow("removal marker") << "data/x.dat-REMOVE";
}

void TestModEngine::noBackupMeansNoOverwrite()
{
    QFETCH(QString, modFile);
    TGame game;
    // The file at Backup/data keeps the backup of data/x.dat from being made.
    game.Put(game.Folders.Game, {{"data/x.dat", "game"}});
    // A file where the backup folder should go: no backup can be made.
    game.Put(game.Folders.Backup, {{"data", "blocker"}});
    game.Put(game.Folders.ModFolder("M"), {{modFile, "mod"}, {"ok.txt", "ok"}});
    const auto before = game.GameTree();

    // The enable fails as a whole, says why, and puts back what it had done.
    const auto error = ErrorOf([&] { game.Install("M"); });
    QVERIFY(error);
    QVERIFY2(error->contains(game.Folders.Backup + "data/"), qPrintable(*error));
    QCOMPARE(game.GameTree(), before);
    // The blocker is not the engine's to remove, so it stays.
    QCOMPARE(game.BackupTree(), (QMap<QString, QByteArray>{{"data", "blocker"}}));
    QVERIFY(!QFileInfo::exists(game.Folders.InstallLog("M")));
    QVERIFY(!QFileInfo::exists(game.Folders.Journal()));
}

// The marker names a file the mod itself installs, so no REMFILE line is written and x.dll is
// backed up once. a.txt and A.txt are one game file, so either spelling may win.
void TestModEngine::sameGameFileTwice()
{
    TGame game;
    game.Put(game.Folders.Game, {{"x.dll", "game"}});
    // The marker names a file the mod itself installs; two files are one file without case.
    game.Put(game.Folders.ModFolder("M"), {{"x.dll", "mod"}, {"x.dll-REMOVE", ""}, {"a.txt", "1"}, {"A.txt", "2"}});
    const auto before = game.GameTree();

    game.Install("M");
    const QByteArray log = game.Log("M");
    QVERIFY2(log == "\\a.txt\r\n\\x.dll\r\n" || log == "\\A.txt\r\n\\x.dll\r\n", log.constData());
    QCOMPARE(ReadBytes(game.Folders.Game + "x.dll"), QByteArray("mod"));
    // Two files remain: x.dll and one of the two spellings of a.txt.
    QCOMPARE(game.GameTree().size(), 2);
    game.Uninstall("M");
    QCOMPARE(game.GameTree(), before);
    QVERIFY(game.BackupTree().isEmpty());
}

void TestModEngine::logNamingOneFileTwice()
{
    // A log that names one game file twice, as an installed file and then as removed: the game
    // file put back by the first line must survive the second.
    TGame game;
    // The log is written by hand, so the game holds the mod's x.dll and the store the game's, with
    // no enable run first.
    game.Put(game.Folders.Game, {{"x.dll", "mod"}});
    game.Put(game.Folders.Backup, {{"x.dll.M", "game"}});
    WriteBytes(game.Folders.InstallLog("M"), "\\x.dll\r\nREMFILE|\\X.DLL\r\n");
    game.Uninstall("M");
    QCOMPARE(game.GameTree(), (QMap<QString, QByteArray>{{"x.dll", "game"}}));
}

void TestModEngine::refusedMods_data()
{
    QTest::addColumn<QString>("modName");
    // Each row gives the mod's name, its files, the names of mods already active, and the text the
    // refusal must contain.
    QTest::addColumn<QStringList>("files");   // relative paths in the mod; "|fifo" makes a FIFO
    QTest::addColumn<QStringList>("activated");
    QTest::addColumn<QString>("offending");  // named in the message
    // Three parts of 100 plus three slashes make a relative folder of 303 bytes.
    const QString longPart(100, u'l');
    // A mod that would write into the mods folder is refused at the first folder, "MODS/", before
    // its log file inside.
    QTest::newRow("install log in the mods folder") << "Evil" << QStringList{"MODS/!INSTLOGS/Evil install.log", "ok.txt"} << QStringList() << "MODS/";
    QTest::newRow("mods folder at another case") << "Evil" << QStringList{"mods/x.txt"} << QStringList() << "mods/";
    QTest::newRow("settings file") << "Evil" << QStringList{"qvora.INI"} << QStringList() << "qvora.INI";
    QTest::newRow("marker for the settings file") << "Evil" << QStringList{"QVORA.ini-REMOVE"} << QStringList() << "QVORA.ini-REMOVE";
    QTest::newRow("marker for the mods folder") << "Evil" << QStringList{"MODS -remove"} << QStringList() << "MODS -remove";
    QTest::newRow("log prefix folder") << "M" << QStringList{"REMFILE|Data/level1.dat"} << QStringList() << "REMFILE|Data/";
    QTest::newRow("CR in a name") << "M" << QStringList{"a\rb.txt"} << QStringList() << "a\rb.txt";
    QTest::newRow("LF in a name") << "M" << QStringList{"readme\nGame.exe"} << QStringList() << "readme\nGame.exe";
    QTest::newRow("bar") << "M" << QStringList{"data/a|b.txt"} << QStringList() << "data/a|b.txt";
    QTest::newRow("colon") << "M" << QStringList{"a:b.txt"} << QStringList() << "a:b.txt";
    // A backslash, which the log uses between folders, is refused in any name.
    QTest::newRow("backslash") << "M" << QStringList{"data\\x.dat", "we\\ird/x.dat"} << QStringList() << "data\\x.dat";
    QTest::newRow("relative folder over 255") << "M" << QStringList{longPart + "/" + longPart + "/" + longPart + "/x.txt"} << QStringList() << longPart + "/" + longPart + "/" + longPart + "/";
    QTest::newRow("FIFO") << "M" << QStringList{"data/pipe|fifo"} << QStringList() << "data/pipe";
    QTest::newRow("leading blank") << " M" << QStringList{"x.txt"} << QStringList() << " M";
    QTest::newRow("trailing blank") << "M " << QStringList{"x.txt"} << QStringList() << "M ";
    QTest::newRow("colon in the mod name") << "b:ad" << QStringList{"x.txt"} << QStringList() << "b:ad";
    // "moda" differs from the active "ModA" only in case, and the message names the active mod.
    QTest::newRow("case twin") << "moda" << QStringList{"x.txt"} << QStringList{"Other", "ModA"} << "ModA";
}

void TestModEngine::refusedMods()
{
    QFETCH(QString, modName);
    QFETCH(QStringList, files);
    QFETCH(QStringList, activated);
    QFETCH(QString, offending);
    TGame game;
    game.Put(game.Folders.Game, {{"data/level1.dat", "game"}, {"QVORA.ini", "[MODS FOLDER]\r\nName=MODS\r\n"}});
    game.Put(game.Folders.Mods, {{"QVORA.ini", "[MODS]\r\n"}});
    // An empty log makes "Other" a logged mod.
    WriteBytes(game.Folders.InstallLog("Other"), "");
    const QString modFolder = game.Folders.ModFolder(modName);
    for (const QString &file : files) {
        if (file.endsWith("|fifo")) {
            QVERIFY(QDir().mkpath(QFileInfo(modFolder + file).path()));
            // chopped(5) drops "|fifo", leaving a FIFO named data/pipe.
            QCOMPARE(::mkfifo(QFile::encodeName(modFolder + file.chopped(5)).constData(), 0600), 0);
        } else {
            WriteBytes(modFolder + file, "mod");
        }
    }
    // The whole game tree, MODS/ included, is recorded, so the check is shown to write nothing at
    // all, not even a log.
    const auto before = TreeOf(game.Folders.Game);

    const auto error = ErrorOf([&] { CheckModTree(game.Folders, modName, activated); });
    QVERIFY(error);
    QVERIFY2(error->contains(offending), qPrintable(*error));
    QCOMPARE(TreeOf(game.Folders.Game), before);
}

void TestModEngine::refusalCountsTheRest()
{
    TGame game;
    // Three names are bad: two colons and a bar. The message names the first and counts the other
    // 2.
    game.Put(game.Folders.ModFolder("M"), {{"a:1.txt", ""}, {"a:2.txt", ""}, {"d/b|3.txt", ""}, {"ok.txt", ""}});
    const auto error = ErrorOf([&] { CheckModTree(game.Folders, "M", {}); });
    QVERIFY(error);
    QVERIFY2(error->contains("2 more"), qPrintable(*error));
    // Without a case twin among the active mods, "ModA" is accepted.
    QVERIFY(!ErrorOf([&] { CheckModTree(game.Folders, "ModA", {"Other"}); }));
}

void TestModEngine::gameLinks()
{
    TGame game;
    QVERIFY(QDir().mkpath(game.Base + "outside"));
    game.Put(game.Folders.Game, {{"data/real.dat", "game"}, {"inner/", ""}});
    // The links are out, leading outside the game; in, pointing to inner; store, pointing to the
    // mods folder; data/linked.dat, a link to a folder standing where a file goes; and a dangling
    // link.
    QVERIFY(QFile::link(game.Base + "outside", game.Folders.Game + "out"));
    QVERIFY(QFile::link(game.Folders.Game + "inner", game.Folders.Game + "in"));
    QVERIFY(QFile::link(game.Folders.Mods, game.Folders.Game + "store"));
    QVERIFY(QFile::link(game.Folders.Game + "data", game.Folders.Game + "data/linked.dat"));
    QVERIFY(QFile::link(game.Base + "nowhere", game.Folders.Game + "data/dangling.dat"));

    // Writing through a link out of the game folder, or into the mods folder, is refused.
    game.Put(game.Folders.ModFolder("Out"), {{"out/x.txt", "mod"}});
    game.Put(game.Folders.ModFolder("Store"), {{"store/x.txt", "mod"}});
    QVERIFY(ErrorOf([&] { CheckModTree(game.Folders, "Out", {}); }));
    QVERIFY(ErrorOf([&] { CheckModTree(game.Folders, "Store", {}); }));
    // The refused mods wrote nothing through the link leading out.
    QVERIFY(QDir(game.Base + "outside").isEmpty());

    // One game file written twice, through its folder and through a link to it, is refused.
    game.Put(game.Folders.ModFolder("Twice"), {{"inner/t.txt", "one"}, {"in/T.txt", "two"}});
    // inner/t.txt and in/T.txt reach one game file, through the link and without case.
    const std::optional<QString> twice = ErrorOf([&] { CheckModTree(game.Folders, "Twice", {}); });
    QVERIFY(twice);
    QVERIFY2(twice->contains("in/T.txt") && twice->contains("inner/t.txt"), qPrintable(*twice));

    // A link that stays inside is written through; links standing where the mod puts files are
    // backed up as links and come back as links.
    game.Put(game.Folders.ModFolder("M"), {{"in/x.txt", "mod"}, {"data/linked.dat", "mod"}, {"data/dangling.dat", "mod"}});
    QVERIFY(!ErrorOf([&] { CheckModTree(game.Folders, "M", {}); }));
    game.Install("M");
    QCOMPARE(ReadBytes(game.Folders.Game + "inner/x.txt"), QByteArray("mod"));
    QCOMPARE(ReadBytes(game.Folders.Game + "data/linked.dat"), QByteArray("mod"));
    // The dangling link points outside the game and is replaced by a plain file, not written
    // through.
    QVERIFY(!QFileInfo(game.Folders.Game + "data/dangling.dat").isSymLink());
    game.Uninstall("M");
    // The disable brings back both links with their original targets.
    QCOMPARE(QFileInfo(game.Folders.Game + "data/linked.dat").symLinkTarget(), game.Folders.Game + "data");
    QCOMPARE(QFileInfo(game.Folders.Game + "data/dangling.dat").symLinkTarget(), game.Base + "nowhere");
    QVERIFY(!QFileInfo::exists(game.Folders.Game + "inner/x.txt"));
    QVERIFY(game.BackupTree().isEmpty());
}

// A game folder that may be searched but not listed: what stands in it is still found by its
// exact name. A link there leading out is refused, and a folder already there is not logged as
// made by the mod (the disable would remove it).
void TestModEngine::gameFolderNotListable()
{
    TGame game;
    QVERIFY(QDir().mkpath(game.Base + "outside"));
    const QString locked = game.Folders.Game + "locked";
    game.Put(game.Folders.Game, {{"locked/kept/", ""}});
    QVERIFY(QFile::link(game.Base + "outside", locked + "/out"));
    game.Put(game.Folders.ModFolder("Out"), {{"locked/out/x.txt", "mod"}});
    game.Put(game.Folders.ModFolder("In"), {{"locked/kept/x.txt", "mod"}});
    const TPermissionsEnforced enforced;
    // Write and search without read: names can be reached but the folder cannot be listed.
    QVERIFY(QFile::setPermissions(locked, QFile::WriteOwner | QFile::ExeOwner));
    // Read permission is given back on the way out, so the temporary folder can be removed.
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    // The test is skipped where the permissions do not hold for this user.
    if (TPermissionsEnforced::OpensFor(locked, O_RDONLY | O_DIRECTORY))
        QSKIP("Permissions do not stop this user from reading folders.");

    QVERIFY(ErrorOf([&] { CheckModTree(game.Folders, "Out", {}); }));
    QVERIFY(!ErrorOf([&] { CheckModTree(game.Folders, "In", {}); }));
    game.Install("In");
    // No NEWFLDR line is written for locked or kept, both of which already existed, so the disable
    // leaves them.
    QCOMPARE(game.Log("In"), QByteArray("locked\\kept\\x.txt\r\n"));
    game.Uninstall("In");
    QVERIFY(QFileInfo(locked + "/kept").isDir());
    QVERIFY(!QFileInfo::exists(locked + "/kept/x.txt"));
    QVERIFY(QDir(game.Base + "outside").isEmpty());
}

void TestModEngine::namesFromTheRecordNeverLeadOut()
{
    TGame game;
    WriteBytes(game.Base + "other/victim install.log", "\\keep.dat\r\n");
    game.Put(game.Folders.Game, {{"keep.dat", "game"}});
    // The mod's name holds parent steps. LoggedMods drops it, and the disable refuses it, so
    // neither keep.dat nor the log beyond the logs folder is touched.
    const QString name = "../../other/victim";
    QCOMPARE(LoggedMods(game.Folders, {name}), QStringList());
    QVERIFY(ErrorOf([&] { game.Uninstall(name); }));
    QCOMPARE(ReadBytes(game.Folders.Game + "keep.dat"), QByteArray("game"));
    QVERIFY(QFileInfo::exists(game.Base + "other/victim install.log"));
}

void TestModEngine::readOnlyInstalledFileDeleted()
{
    TGame game;
    game.Put(game.Folders.ModFolder("M"), {{"data/r.txt", "read-only"}});
    // The source file is made read-only to check that the flag survives the copy and does not
    // block the deletion.
    SetReadOnly(game.Folders.ModFolder("M") + "data/r.txt");
    game.Install("M");
    QVERIFY(IsReadOnly(game.Folders.Game + "data/r.txt"));
    game.Uninstall("M");
    QVERIFY(game.GameTree().isEmpty());
}

void TestModEngine::userFileKeepsCreatedFolder()
{
    TGame game;
    game.Put(game.Folders.ModFolder("M"), {{"newdir/sub/m.txt", "m"}, {"newdir/n.txt", "n"}});
    game.Install("M");
    // The files of a created folder are logged before its subfolder's NEWFLDR line.
    QCOMPARE(game.Log("M"), QByteArray("NEWFLDR|newdir\\\r\nnewdir\\n.txt\r\nNEWFLDR|newdir\\sub\\\r\n"
                                       "newdir\\sub\\m.txt\r\n"));
    WriteBytes(game.Folders.Game + "newdir/user.txt", "mine");
    game.Uninstall("M");
    // The user's file keeps newdir, while the empty newdir/sub goes.
    QCOMPARE(game.GameTree(), (QMap<QString, QByteArray>{{"newdir/", "<folder>"}, {"newdir/user.txt", "mine"}}));
}

void TestModEngine::installsIntoDifferentlyCasedFolders()
{
    TGame game;
    // The game spells the folders Data/Maps, and the store already holds a DATA folder.
    game.Put(game.Folders.Game, {{"Data/Maps/Level1.dat", "game"}});
    game.Put(game.Folders.Backup, {{"DATA/keep.B", "other mod"}});
    game.Put(game.Folders.ModFolder("M"), {{"data/maps/level1.dat", "mod"}, {"data/maps/new.dat", "new"}});
    const auto before = game.GameTree();

    game.Install("M");
    // The log keeps the mod's spelling, but the files land in the game's existing Data/Maps.
    QCOMPARE(game.Log("M"), QByteArray("data\\maps\\level1.dat\r\ndata\\maps\\new.dat\r\n"));
    QCOMPARE(game.GameTree(), (QMap<QString, QByteArray>{{"Data/", "<folder>"},
                                                          {"Data/Maps/", "<folder>"},
                                                          {"Data/Maps/Level1.dat", "mod"},
                                                          {"Data/Maps/new.dat", "new"}}));
    // The backup reuses the store's DATA and adds maps in the mod's spelling, with the file in the
    // game's spelling Level1.dat.
    QCOMPARE(game.BackupTree(), (QMap<QString, QByteArray>{{"DATA/", "<folder>"},
                                                            {"DATA/keep.B", "other mod"},
                                                            {"DATA/maps/", "<folder>"},
                                                            {"DATA/maps/Level1.dat.M", "game"}}));
    game.Uninstall("M");
    QCOMPARE(game.GameTree(), before);
    // The disable removes the maps folder it made in the store but keeps DATA, which holds another
    // mod's backup.
    QCOMPARE(game.BackupTree(), (QMap<QString, QByteArray>{{"DATA/", "<folder>"}, {"DATA/keep.B", "other mod"}}));
}

void TestModEngine::restoreFailureKeepsBackup()
{
    TGame game;
    game.Put(game.Folders.Game, {{"x.dat", "game"}, {"y.dat", "game y"}});
    game.Put(game.Folders.ModFolder("M"), {{"x.dat", "mod"}, {"y.dat", "mod y"}});
    game.Install("M");
    // Something now stands in the way that deleting a file cannot remove.
    QVERIFY(QFile::remove(game.Folders.Game + "x.dat"));
    game.Put(game.Folders.Game, {{"x.dat/inside", "user"}});

    // The disable stops there and says why; nothing is lost, the log and journal stay.
    const auto error = ErrorOf([&] { game.Uninstall("M"); });
    QVERIFY(error);
    QVERIFY2(error->contains(game.Folders.Backup + "x.dat.M") && error->contains(game.Folders.Game + "x.dat"),
             qPrintable(*error));
    // y.dat.M is still held: the disable stopped at x.dat without going on to restore y.dat.
    QCOMPARE(game.BackupTree(), (QMap<QString, QByteArray>{{"x.dat.M", "game"}, {"y.dat.M", "game y"}}));
    QCOMPARE(ReadBytes(game.Folders.Game + "x.dat/inside"), QByteArray("user"));
    QVERIFY(QFileInfo::exists(game.Folders.InstallLog("M")));
    QVERIFY(QFileInfo::exists(game.Folders.Journal()));

    // Once the way is clear, disabling again finishes from where it stopped.
    QVERIFY(QDir(game.Folders.Game + "x.dat").removeRecursively());
    // The journal left by the failed run lets this run finish the remaining steps.
    game.Uninstall("M");
    QCOMPARE(game.GameTree(), (QMap<QString, QByteArray>{{"x.dat", "game"}, {"y.dat", "game y"}}));
    QVERIFY(game.BackupTree().isEmpty());
    QVERIFY(!QFileInfo::exists(game.Folders.Journal()));
    QVERIFY(!QFileInfo::exists(game.Folders.InstallLog("M")));
}

void TestModEngine::emptyOrVanishedMod_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("empty mod") << true;
    QTest::newRow("vanished mod") << false;
}

void TestModEngine::emptyOrVanishedMod()
{
    QFETCH(bool, folderExists);
    TGame game;
    game.Put(game.Folders.Game, {{"x.dat", "game"}});
    if (folderExists)
        QVERIFY(QDir().mkpath(game.Folders.ModFolder("M")));
    // A mod with no files, or no folder at all, still gets an empty log, which the disable then
    // removes.
    game.Install("M");
    QVERIFY(QFile::exists(game.Folders.InstallLog("M")));
    QCOMPARE(game.Log("M"), QByteArray());
    game.Uninstall("M");
    QVERIFY(!QFile::exists(game.Folders.InstallLog("M")));
    QCOMPARE(game.GameTree(), (QMap<QString, QByteArray>{{"x.dat", "game"}}));
}

void TestModEngine::unsafeLogLineRefused_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("parent folder") << "..\\outside.txt";
    QTest::newRow("parent below a folder") << "data\\..\\..\\outside.txt";
    QTest::newRow("removal line") << "REMFILE|..\\outside.txt";
    QTest::newRow("folder line") << "NEWFLDR|..\\";
    QTest::newRow("drive letter") << "C:\\outside.txt";
    QTest::newRow("absolute path") << "%BASE%outside.txt";
    // The NUL sits between ".." and "x".
    QTest::newRow("NUL cutting a path short") << QStringLiteral("..") + QChar(0) + QStringLiteral("x");
    QTest::newRow("tab") << "data\\a\tb.txt";
    // The line names another mod's backup, reached through the store path.
    QTest::newRow("another mod's backup") << "MODS\\!BACKUP\\inside.txt.B";
    QTest::newRow("the record, another case") << "REMFILE|mods\\QVORA.ini";
    QTest::newRow("another mod's folder") << "\\Mods\\B\\x.dat";
    QTest::newRow("the settings file") << "\\QVORA.ini";
    // A leading ".\" must not hide the mods folder.
    QTest::newRow("the mods folder behind a dot") << ".\\MODS\\!BACKUP\\inside.txt.B";
}

void TestModEngine::unsafeLogLineRefused()
{
    QFETCH(QString, line);
    TGame game;
    line.replace(QStringLiteral("%BASE%"), game.Base);
    WriteBytes(game.Base + "outside.txt", "outside");
    game.Put(game.Folders.Game, {{"inside.txt", "mod"}});
    game.Put(game.Folders.Backup, {{"inside.txt.M", "game"}, {"outside.txt.M", "backup"}, {"inside.txt.B", "B's"}});
    game.Put(game.Folders.Mods, {{"QVORA.ini", "[MODS]\r\nM=1\r\nB=2\r\n"}, {"B/x.dat", "B"}});
    game.Put(game.Folders.Game, {{"QVORA.ini", "[MODS FOLDER]\r\nName=MODS\r\n"}});
    // The first line is a valid one. The whole disable must be refused before that line's file is
    // put back.
    const QByteArray log = "\\inside.txt\r\n" + line.toUtf8() + "\r\n";
    WriteBytes(game.Folders.InstallLog("M"), log);
    const auto gameBefore = game.GameTree();
    const auto backupBefore = game.BackupTree();
    const auto modsBefore = TreeOf(game.Folders.Mods);

    const auto error = ErrorOf([&] { game.Uninstall("M"); });
    QVERIFY(error);
    QVERIFY2(error->contains(game.Folders.InstallLog("M")) && error->contains(line), qPrintable(*error));
    QCOMPARE(game.GameTree(), gameBefore);
    QCOMPARE(game.BackupTree(), backupBefore);
    // The settings file and B's folder under MODS are unchanged.
    QCOMPARE(TreeOf(game.Folders.Mods), modsBefore);
    QCOMPARE(game.Log("M"), log);
    QCOMPARE(ReadBytes(game.Base + "outside.txt"), QByteArray("outside"));
    // A mod with no log is also an error, with a message that is not empty.
    QVERIFY(!ErrorOf([&] { game.Uninstall("Missing"); })->isEmpty());
}

void TestModEngine::logCannotBeCreated()
{
    TGame game;
    game.Put(game.Folders.Game, {{"x.dat", "game"}});
    game.Put(game.Folders.ModFolder("M"), {{"x.dat", "mod"}, {"new/n.dat", "n"}});
    QVERIFY(QDir(game.Folders.Logs).removeRecursively());
    const auto before = game.GameTree();

    // The journal, the first file written there, names the missing folder.
    const auto error = ErrorOf([&] { game.Install("M"); });
    QVERIFY(error);
    QVERIFY2(error->contains(game.Folders.Logs), qPrintable(*error));
    QCOMPARE(game.GameTree(), before);
    QVERIFY(game.BackupTree().isEmpty());
    // Even when the enable fails, End matches Begin.
    QCOMPARE(game.Progress.Ends, game.Progress.Begins);
}

void TestModEngine::logNotARegularFile()
{
    if (!QFileInfo(QStringLiteral("/dev/full")).exists())
        QSKIP("no /dev/full to stand in for the log");
    TGame game;
    game.Put(game.Folders.Game, {{"x.dat", "game"}});
    game.Put(game.Folders.ModFolder("M"), {{"x.dat", "mod"}, {"new/n.dat", "n"}});
    // A device (or FIFO) where the log belongs is refused at once, before the first change.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), game.Folders.InstallLog("M")));
    const auto before = game.GameTree();

    const auto error = ErrorOf([&] { game.Install("M"); });
    QVERIFY(error);
    QVERIFY2(error->contains(game.Folders.InstallLog("M")) && error->contains("not a regular file"), qPrintable(*error));
    QCOMPARE(game.GameTree(), before);
    QVERIFY(game.BackupTree().isEmpty());
    // The refusal leaves the link itself in place.
    QCOMPARE(QFileInfo(game.Folders.InstallLog("M")).symLinkTarget(), QStringLiteral("/dev/full"));
    QCOMPARE(game.Progress.Ends, 1);
}

void TestModEngine::scanReport()
{
    TGame game;
    // A's log uses upper case for x.dat. b's log has a lower-case "newfldr|" line, which never
    // counts as a folder.
    WriteBytes(game.Folders.InstallLog("A"), "NEWFLDR|data\\maps\\\r\nDATA\\X.DAT\r\ndata\\y.dat\r\ndata\\maps\\m.dat\r\n");
    WriteBytes(game.Folders.InstallLog("C"), "REMFILE|\\old.dll\r\ndata\\y.dat\r\n");
    WriteBytes(game.Folders.InstallLog("b"), "\\other.txt\r\nnewfldr|data\\maps\\\r\n");
    game.Put(game.Folders.ModFolder("B"), {{"old.dll-REMOVE", ""}, {"data/x.dat", "x"}, {"data/y.dat", "y"},
                                           {"data/maps/z.dat", "z"}, {"documentation/data/x.dat", "doc"}});
    // LoggedMods keeps the given order and drops "Unlogged", which has no log.
    const QStringList logged = LoggedMods(game.Folders, {"C", "Unlogged", "A", "b"});
    QCOMPARE(logged, QStringList({"C", "A", "b"}));

    const TConflictScan scan = ScanModConflicts(game.Folders, game.Folders.ModFolder("B"), logged);
    // Report lines follow the mod's folders: the root, then data, then data\maps. Within a file,
    // mods go in logged order, so y.dat lists C before A. documentation/data/x.dat is never
    // reported.
    QCOMPARE(scan.Report, QStringLiteral("\"old.dll\" has already been altered by the \"C\" mod.\r\n"
                                         "\"x.dat\" has already been altered by the \"A\" mod.\r\n"
                                         "\"y.dat\" has already been altered by the \"C\" mod.\r\n"
                                         "\"y.dat\" has already been altered by the \"A\" mod.\r\n"
                                         "Folder \"data\\maps\" has already been added by the \"A\" mod.\r\n"));
    // The mods are sorted, whatever order they were reported in.
    QCOMPARE(scan.ConflictingMods, QStringList({"A", "C"}));
    // b's only overlap is its lower-case folder line, so scanning against b alone finds nothing.
    QCOMPARE(ScanModConflicts(game.Folders, game.Folders.ModFolder("B"), {"b"}).Report, QString());
}

void TestModEngine::scanMatchesPlainReading_data()
{
    // Fixed seeds make each row repeat the same trees and logs.
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 6; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TestModEngine::scanMatchesPlainReading()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    const auto pick = [&](const QStringList &from) { return from.at(random.bounded(int(from.size()))); };
    // Each character is upper-cased with a chance of one in four.
    const auto mixCase = [&](QString text) {
        for (QChar &c : text)
            c = random.bounded(4) == 0 ? c.toUpper() : c;
        return text;
    };
    const QStringList folderNames{"data", "Data", "maps", "sub", "documentation", ".hidden"};
    const QStringList fileNames{"x.dat", "X.dat", "y.txt", "old.dll-remove", "z.bin", "old.dll", "a b"};

    TGame game;
    const QString modFolder = game.Folders.ModFolder("New");
    // The root "\" is always a possible folder line.
    QStringList relativeFolders{"\\"};
    QStringList relativeFiles;
    for (int i = 0; i < 40; ++i) {
        QString folder;
        // Folders are 0 to 3 levels deep, so names repeat and case variants such as data and Data
        // merge on disk.
        for (int depth = random.bounded(4); depth > 0; --depth)
            folder += pick(folderNames) + u'\\';
        const QString file = pick(fileNames);
        WriteBytes(modFolder + QString(folder).replace(u'\\', u'/') + file, "x");
        relativeFolders.append(folder.isEmpty() ? QStringLiteral("\\") : folder);
        // Markers enter as their target's path: "old.dll-remove" loses its 7-character suffix, so
        // log lines can hit markers too.
        relativeFiles.append((folder.isEmpty() ? QStringLiteral("\\") : folder)
                             + (file.endsWith("-remove") ? file.chopped(7) : file));
    }
    QStringList logged;
    for (const QString &modName : QStringList{"Zeta", "alpha", "Beta", "gamma"}) {
        QStringList lines;
        for (int i = 0; i < 30; ++i) {
            // Cases 0 and 1 write folder and removal lines in mixed case. Case 2 writes a
            // lower-case prefix that never matches. Case 3 writes paths under "other\", which the
            // mod never holds. Cases 4 and 5 write plain file lines.
            switch (random.bounded(6)) {
            case 0:
                lines.append("NEWFLDR|" + mixCase(pick(relativeFolders)));
                break;
            case 1:
                lines.append("REMFILE|" + mixCase(pick(relativeFiles)));
                break;
            case 2:
                lines.append("newfldr|" + pick(relativeFolders));
                break;
            case 3:
                lines.append("other\\" + pick(fileNames));
                break;
            default:
                lines.append(mixCase(pick(relativeFiles)));
            }
        }
        textfile::writeLines(game.Folders.InstallLog(modName), lines);
        logged.append(modName);
    }

    const TConflictScan expected = naiveScan(game.Folders, modFolder, logged);
    // The expected report must be non-empty, so the comparison below is not between two empty
    // scans.
    QVERIFY(!expected.Report.isEmpty());
    const TConflictScan scan = ScanModConflicts(game.Folders, modFolder, logged);
    QCOMPARE(scan.Report, expected.Report);
    QCOMPARE(scan.ConflictingMods, expected.ConflictingMods);
}

namespace {

// A mod of a few hundred files over existing game files, a kept backup, removal markers,
// created folders, a documentation folder and a read-only file.
void PutBusyGame(TGame &game)
{
    // f10 and f11 are replaced by the mod and old.dll is removed by its marker. data/sub0/f3.dat
    // is only there to make sub0 already exist, since f3 goes to sub3. That leaves sub1 to sub6 to
    // be created.
    TTree gameFiles{{"data/f10.dat", "game 10"}, {"data/f11.dat", "game 11"}, {"data/old.dll", "old"},
                    {"data/sub0/f3.dat", "game 3"}};
    TTree modFiles{{"data/old.dll-remove", ""}, {"Documentation/readme.txt", "doc"}, {"top.txt", "top"}};
    for (int i = 0; i < 400; ++i)
        modFiles.insert(QStringLiteral("data/sub%1/f%2.dat").arg(i % 7).arg(i), QByteArray::number(i).repeated(i % 50 + 1));
    for (int i = 0; i < 40; ++i)
        modFiles.insert(QStringLiteral("data/f%1.dat").arg(i), "mod " + QByteArray::number(i));
    game.Put(game.Folders.Game, gameFiles);
    // The held backup for f11 means f11 is overwritten without a new backup.
    game.Put(game.Folders.Backup, {{"data/f11.dat.Busy", "kept backup"}});
    game.Put(game.Folders.ModFolder("Busy"), modFiles);
    // f2.dat falls in sub2, since 2 % 7 is 2.
    SetReadOnly(game.Folders.ModFolder("Busy") + "data/sub2/f2.dat");
}

} // namespace

void TestModEngine::scanCacheWithinOneCommand()
{
    // Scans sharing a cache report what fresh scans report, a log read before being forgotten
    // (its mod disabled and enabled again) included.
    TGame game;
    WriteBytes(game.Folders.InstallLog("A"), "data\\x.dat\r\n");
    WriteBytes(game.Folders.InstallLog("C"), "data\\y.dat\r\ndata\\x.dat\r\n");
    game.Put(game.Folders.ModFolder("B"), {{"data/x.dat", "x"}, {"data/y.dat", "y"}, {"data/z.dat", "z"}});
    // The mod is listed once, and every scan below works from that listing.
    const TFolderTree tree = ReadFolderTree(game.Folders.ModFolder("B"));
    const auto fresh = [&](const QStringList &logged) { return ScanModConflicts(game.Folders, tree, logged).Report; };
    TLogIndexCache cache;
    QCOMPARE(ScanModConflicts(game.Folders, tree, {"A"}, &cache).Report, fresh({"A"}));
    QCOMPARE(ScanModConflicts(game.Folders, tree, {"A", "C"}, &cache).Report, fresh({"A", "C"}));
    // After Drop, the cache must read A's log afresh, so the rewritten lines with z.dat are seen.
    cache.Drop("A");
    WriteBytes(game.Folders.InstallLog("A"), "data\\z.dat\r\ndata\\x.dat\r\n");
    const QString report = ScanModConflicts(game.Folders, tree, {"C", "A"}, &cache).Report;
    QCOMPARE(report, fresh({"C", "A"}));
    QVERIFY(report.contains("z.dat"));
    // A path that several logs hold is reported in the order of the logged mods.
    const qsizetype byC = report.indexOf("\"x.dat\" has already been altered by the \"C\"");
    // With the mods given as C then A, x.dat reported by C comes first.
    QVERIFY2(byC >= 0 && byC < report.indexOf("\"x.dat\" has already been altered by the \"A\""), qPrintable(report));
}

// A game path is one path however it is reached: through the game's own links to folders
// inside it, in any letter case, by the mod or by a log. A link leading out of the game folder
// is never followed.
void TestModEngine::scanThroughGameLinks_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("modFile");
    QTest::addColumn<QString>("report");
    QTest::newRow("mod through a link, log through the folder")
        << QByteArray("Data\\x.dat") << "Alias/x.dat" << "\"x.dat\" has already been altered by the \"A\" mod.";
    QTest::newRow("log through a link, mod through the folder in other letters")
        << QByteArray("alias\\X.dat") << "DATA/x.DAT" << "\"x.DAT\" has already been altered by the \"A\" mod.";
    QTest::newRow("link to a folder below")
        << QByteArray("Data\\Sub\\y.dat") << "Deep/y.dat" << "\"y.dat\" has already been altered by the \"A\" mod.";
    QTest::newRow("link below a link")
        << QByteArray("Data\\Sub\\y.dat") << "Alias/Inner/y.dat" << "\"y.dat\" has already been altered by the \"A\" mod.";
    QTest::newRow("removal through a link")
        << QByteArray("REMFILE|Alias\\x.dat") << "Data/x.dat" << "\"x.dat\" has already been altered by the \"A\" mod.";
    QTest::newRow("folder made, reached through a link")
        << QByteArray("NEWFLDR|Data\\New\\") << "Alias/New/z.dat" << "Folder \"Alias\\New\" has already been added by the \"A\" mod.";
    QTest::newRow("link leading out, met as spelled")
        << QByteArray("Out\\x.dat") << "OUT/x.dat" << "\"x.dat\" has already been altered by the \"A\" mod.";
    QTest::newRow("other file through a link") << QByteArray("Data\\x.dat") << "Alias/y.dat" << "";
}

void TestModEngine::scanThroughGameLinks()
{
    QFETCH(QByteArray, log);
    QFETCH(QString, modFile);
    QFETCH(QString, report);
    TGame game;
    game.Put(game.Folders.Game, {{"Data/x.dat", "game"}, {"Data/Sub/", ""}});
    game.Put(game.Base, {{"outside/x.dat", "else"}});
    // Alias and Deep are relative links inside the game, and Data/Inner points to Sub beside it.
    // Only Out leads outside.
    QVERIFY(QFile::link("Data", game.Folders.Game + "Alias"));
    QVERIFY(QFile::link("Data/Sub", game.Folders.Game + "Deep"));
    QVERIFY(QFile::link("Sub", game.Folders.Game + "Data/Inner"));
    QVERIFY(QFile::link(game.Base + "outside", game.Folders.Game + "Out"));
    WriteBytes(game.Folders.InstallLog("A"), log + "\r\n");
    game.Put(game.Folders.ModFolder("B"), {{modFile, "mod"}});
    const TConflictScan scan = ScanModConflicts(game.Folders, game.Folders.ModFolder("B"), {"A"});
    // Each report line ends with CRLF.
    QCOMPARE(scan.Report, report.isEmpty() ? QString() : report + "\r\n");
    QCOMPARE(scan.ConflictingMods, report.isEmpty() ? QStringList() : QStringList{"A"});
}

void TestModEngine::parallelCopiesKeepStepOrder()
{
    // The same enable with one worker and with several leaves the same log, byte for byte, and
    // the same game folder and backup store; so does the disable after it.
    QList<QByteArray> logs;
    QList<TTree> trees;
    // The same run is made with one worker and with four.
    for (const QByteArray workers : {"1", "4"}) {
        qputenv("QVORA_COPY_WORKERS", workers);
        TGame game;
        PutBusyGame(game);
        game.Install("Busy");
        logs << game.Log("Busy");
        // Each pass adds four trees: game and store after the enable, then game and store after
        // the disable. Indices 0 to 3 are from one worker and 4 to 7 from four.
        trees << game.GameTree() << game.BackupTree();
        QCOMPARE(game.Progress.Steps, 442); // every file outside the documentation folder
        game.Uninstall("Busy");
        trees << game.GameTree() << game.BackupTree();
        // f10 was replaced with a new backup, and old.dll was removed; both come back.
        QCOMPARE(game.GameTree().value("data/f10.dat"), QByteArray("game 10"));
        QCOMPARE(game.GameTree().value("data/old.dll"), QByteArray("old"));
    }
    qunsetenv("QVORA_COPY_WORKERS");
    QCOMPARE(logs.at(1), logs.at(0));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(trees.at(4 + i), trees.at(i));
    QVERIFY(logs.at(0).contains("REMFILE|data\\old.dll\r\n"));
    // One line per step (files and the marker's removal) and per created folder (sub1 to sub6).
    QCOMPARE(logs.at(0).count("\r\n"), 442 + 6);
}

void TestModEngine::parallelCopyFailurePutsBack()
{
    // A copy that fails on a worker while others are under way: the whole enable is put back.
    qputenv("QVORA_COPY_WORKERS", "4");
    TGame game;
    PutBusyGame(game);
    // A dangling link among the mod's files makes that one copy fail. The enable runs on the
    // folder, with no CheckModTree first.
    QVERIFY(QFile::link(game.Base + "nowhere", game.Folders.ModFolder("Busy") + "data/sub3/f300.dat"));
    // Without the kept backup: a game file replaced under it has nothing to come back from.
    QVERIFY(QDir(game.Folders.Backup + "data").removeRecursively());
    const TTree gameBefore = game.GameTree();
    const TTree backupBefore = game.BackupTree();
    const auto error = ErrorOf([&] { game.Install("Busy"); });
    // The variable is unset before the checks, which return early on failure, so it never reaches
    // later tests.
    qunsetenv("QVORA_COPY_WORKERS");
    QVERIFY(error);
    QVERIFY2(error->contains("f300.dat"), qPrintable(*error));
    QCOMPARE(game.GameTree(), gameBefore);
    QCOMPARE(game.BackupTree(), backupBefore);
    // No log or journal is left behind by the enable that was put back.
    QVERIFY(!QFileInfo::exists(game.Folders.InstallLog("Busy")));
    QVERIFY(!QFileInfo::exists(game.Folders.Journal()));
}

QTEST_GUILESS_MAIN(TestModEngine)
#include "test_modengine.moc"
