/*
 * Tests TDirectoryWatch, which watches a folder on a worker and reports changes through three
 * callbacks: notify (an action and a name relative to the folder), change (a setting or the
 * running state changed) and error. Each test gets a new temporary folder holding "watched" and
 * "outside" side by side, and a new watcher whose callbacks append to FRecords or count FChanges.
 * Tests drive the file system through perform's small command language. Before comparing, they
 * call settle, which waits for a marker entry so that everything made earlier has arrived. The
 * last test uses dirwatch::Watch directly to fill the system's event queue.
 */
#include "watch/directorywatch.h"

#include "support/permissions.h"

#include <QtTest>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

namespace {

// The notify callback indexes this list by the TWatchAction value, so its order has to follow the
// order of that enumeration.
const QStringList ActionNames = {"Added", "Removed", "Modified", "RenamedOld", "RenamedNew"};
// Only names of files and folders are watched, so attribute and access reports cannot add records
// to tests that expect adds, removes and renames.
const TWatchOptions NameOptions = {woFileName, woDirName};

// The text of the QvoraError that body raises, or an empty text when it raises none.
QString errorOf(const std::function<void()> &body)
{
    // Only QvoraError is caught; any other exception leaves errorOf and fails the test.
    try {
        body();
    } catch (const QvoraError &error) {
        return error.message();
    }
    return QString();
}

} // namespace

class TestDirectoryWatch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startErrors_data();
    void startErrors();
    void restartOntoMissingFolderStops();
    void sameDirectoryChangesNothing_data();
    void sameDirectoryChangesNothing();
    void changeSignals_data();
    void changeSignals();
    void startAndStopFireOnlyOnStateChange();
    void records_data();
    void records();
    void deletedFolderEndsWatch();
    void unreadableFoldersAreLeftOut();
    void movedFolderEndsWatch_data();
    void movedFolderEndsWatch();
    void changesSurviveStopAndRestart_data();
    void changesSurviveStopAndRestart();
    void stopIsPromptAndFinal();
    void overflowReportsUnknownChange();

private:
    // root and outside are siblings in the temporary folder, so a move between them leaves or
    // enters the watched tree.
    QString root() const { return FTemp->path() + "/watched"; }
    QString outside() const { return FTemp->path() + "/outside"; }
    QString pathOf(const QString &name) const;
    // Runs file operations written as "mkdir a", "mkpath a/b/c", "mkdir-locked a" (a folder
    // nobody may read), "write a", "append a", "read a", "chmod a", "mv a b", "rm a",
    // "rmdir a" or "wait <record>"; "@out/" names a path in the folder beside root, "@tmp/"
    // one in the temporary folder that holds both.
    bool perform(const QStringList &operations);
    bool waitFor(const QString &record);
    // Makes a marker entry in folder (root when empty, else a name for perform ending in "/")
    // and waits for it: every change made before it has been delivered.
    QStringList settle(const QString &folder = QString());

    std::unique_ptr<QTemporaryDir> FTemp;
    std::unique_ptr<TDirectoryWatch> FWatch;
    QStringList FRecords; // deliveries and errors, in arrival order
    // Counts OnChange calls; tests set it back to 0 after their setup so that only the step under
    // test is counted.
    int FChanges = 0;
};

void TestDirectoryWatch::init()
{
    FTemp = std::make_unique<QTemporaryDir>();
    QVERIFY(FTemp->isValid());
    QVERIFY(QDir().mkdir(root()));
    QVERIFY(QDir().mkdir(outside()));
    FRecords.clear();
    FChanges = 0;
    // Callbacks are attached before any Start, so nothing the watcher reports can be lost.
    FWatch = std::make_unique<TDirectoryWatch>();
    FWatch->setOnNotify([this](TDirectoryWatch *Sender, TWatchAction Action, const QString &FileName) {
        QCOMPARE(Sender, FWatch.get());
        FRecords << ActionNames[Action] + ' ' + FileName;
    });
    FWatch->setOnChange([this](TDirectoryWatch *) { ++FChanges; });
    FWatch->setOnError([this](TDirectoryWatch *, const QvoraError &Error) {
        FRecords << "Error: " + Error.message();
    });
}

void TestDirectoryWatch::cleanup()
{
    // The watcher is destroyed first, so it is no longer watching when the temporary folder is
    // deleted.
    FWatch.reset();
    FTemp.reset();
}

// mid(4) keeps the slash, so "@out/a.txt" becomes outside() + "/a.txt"; names without a prefix are
// joined below root.
QString TestDirectoryWatch::pathOf(const QString &name) const
{
    if (name.startsWith("@out/"))
        return outside() + name.mid(4);
    if (name.startsWith("@tmp/"))
        return FTemp->path() + name.mid(4);
    return root() + '/' + name;
}

bool TestDirectoryWatch::perform(const QStringList &operations)
{
    // Stops at the first operation that fails or has an unknown command (done stays false),
    // logging it and returning false.
    for (const QString &operation : operations) {
        const QString command = operation.section(' ', 0, 0);
        // argument keeps every word after the command, so "wait Added new" waits for the record
        // "Added new"; path uses only the second word.
        const QString argument = operation.section(' ', 1);
        const QString path = pathOf(operation.section(' ', 1, 1));
        bool done = false;
        if (command == "mkdir") {
            done = QDir().mkdir(path);
        } else if (command == "mkpath") {
            done = QDir().mkpath(path);
        } else if (command == "mkdir-locked") {
            // Mode 0 leaves the folder with no permission bits at all, which the test for
            // unreadable folders needs.
            done = ::mkdir(QFile::encodeName(path).constData(), 0) == 0;
        } else if (command == "read") {
            QFile file(path);
            // Succeeds only when the file holds the "data" written by write or append.
            done = file.open(QIODevice::ReadOnly) && file.read(4) == "data";
        } else if (command == "write" || command == "append") {
            QFile file(path);
            done = file.open(command == "write" ? QIODevice::WriteOnly : QIODevice::Append)
                && file.write("data") == 4;
        } else if (command == "chmod") {
            // Makes the entry read-only for its owner, which is an attribute change.
            done = QFile::setPermissions(path, QFile::ReadOwner);
        } else if (command == "mv") {
            // The target is the third word, and the call also moves folders.
            done = std::rename(QFile::encodeName(path).constData(),
                               QFile::encodeName(pathOf(operation.section(' ', 2, 2))).constData())
                == 0;
        } else if (command == "rm") {
            done = QFile::remove(path);
        } else if (command == "rmdir") {
            // Deletes the folder together with everything inside it.
            done = QDir(path).removeRecursively();
        } else if (command == "wait") {
            done = waitFor(argument);
        }
        if (!done) {
            qWarning() << "failed:" << operation;
            return false;
        }
    }
    return true;
}

bool TestDirectoryWatch::waitFor(const QString &record)
{
    // Processes events while polling, so queued callbacks can add records; returns false after
    // 5000 ms.
    return QTest::qWaitFor([&] { return FRecords.contains(record); }, 5000);
}

// The marker is a folder when folder names are watched and a file otherwise, so it is reported
// under the current options. It returns the records before the marker, or a single text that makes
// the comparison fail.
QStringList TestDirectoryWatch::settle(const QString &folder)
{
    const bool asFolder = FWatch->WatchOptions().contains(woDirName);
    if (!perform({(asFolder ? "mkdir " : "write ") + folder + "zz-marker"})
        || !waitFor("Added zz-marker"))
        return {"marker not delivered"};
    return FRecords.mid(0, FRecords.indexOf("Added zz-marker"));
}

void TestDirectoryWatch::startErrors_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("expected");

    // Blank-only input gives the same text as empty input, so the directory is trimmed before this
    // check.
    QTest::newRow("empty") << "" << "Please specify a directory to watch";
    QTest::newRow("blanks only") << "   " << "Please specify a directory to watch";
    const QString cannotOpen = "Error trying to create file handle for \"%path%\". Error code: ";
    QTest::newRow("missing folder") << "missing" << cannotOpen + QString::number(ENOENT);
    QTest::newRow("file, not a folder") << "file.txt" << cannotOpen + QString::number(ENOTDIR);
}

void TestDirectoryWatch::startErrors()
{
    QFETCH(QString, directory);
    QFETCH(QString, expected);
    QVERIFY(perform({"write file.txt"}));
    // Names in the table are relative to the watched folder; the texts carry the full path.
    const QString full = directory.trimmed().isEmpty() ? directory : pathOf(directory);
    FWatch->setDirectory(full);
    FChanges = 0;

    // A failed Start throws, leaves the watcher stopped and makes no change call.
    QCOMPARE(errorOf([&] { FWatch->Start(); }), expected.replace("%path%", full));
    QVERIFY(!FWatch->Running());
    QCOMPARE(FChanges, 0);
}

// Setting a directory on a running watcher restarts it. When the new folder cannot be opened, the
// call throws, Directory still holds the new path, the watcher ends stopped and one change call is
// made.
void TestDirectoryWatch::restartOntoMissingFolderStops()
{
    FWatch->setDirectory(root());
    FWatch->Start();
    FChanges = 0;

    const QString missing = pathOf("missing");
    QCOMPARE(errorOf([&] { FWatch->setDirectory(missing); }),
             QString("Error trying to create file handle for \"%1\". Error code: %2")
                 .arg(missing).arg(ENOENT));
    QVERIFY(!FWatch->Running());
    QCOMPARE(FWatch->Directory(), missing);
    QCOMPARE(FChanges, 1);
}

void TestDirectoryWatch::sameDirectoryChangesNothing_data()
{
    QTest::addColumn<std::function<QString(const QString &)>>("rewrite");
    QTest::newRow("other case") << std::function([](const QString &path) { return path.toUpper(); });
    QTest::newRow("blanks around")
        << std::function([](const QString &path) { return "  " + path + " "; });
    QTest::newRow("tab and other case")
        << std::function([](const QString &path) { return "\t" + path.toLower(); });
}

// A path equal to the current one after trimming blanks, compared without regard to case, neither
// restarts the watcher nor replaces the stored text.
void TestDirectoryWatch::sameDirectoryChangesNothing()
{
    QFETCH(std::function<QString(const QString &)>, rewrite);
    FWatch->setDirectory(root());
    FWatch->Start();
    FChanges = 0;

    FWatch->setDirectory(rewrite(root()));
    QCOMPARE(FChanges, 0);
    QCOMPARE(FWatch->Directory(), root());
    QVERIFY(FWatch->Running());
}

void TestDirectoryWatch::changeSignals_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("expected");

    // While running, each changed setting gives three change calls; while stopped, it gives one.
    // The "same" rows set full options and sub-tree on, expect no call, and so show that these are
    // the starting values.
    for (const QString property : {"options", "sub-tree", "actions", "directory"}) {
        QTest::addRow("%s while running", qPrintable(property)) << property << true << 3;
        QTest::addRow("%s while stopped", qPrintable(property)) << property << false << 1;
    }
    QTest::newRow("same options while running") << "same options" << true << 0;
    QTest::newRow("same sub-tree while stopped") << "same sub-tree" << false << 0;
}

void TestDirectoryWatch::changeSignals()
{
    QFETCH(QString, property);
    QFETCH(bool, running);
    QFETCH(int, expected);
    FWatch->setDirectory(root());
    if (running)
        FWatch->Start();
    FChanges = 0;

    if (property == "options")
        FWatch->setWatchOptions({woFileName});
    else if (property == "sub-tree")
        FWatch->setWatchSubTree(false);
    else if (property == "actions")
        FWatch->setWatchActions({waAdded});
    else if (property == "directory")
        FWatch->setDirectory(outside());
    else if (property == "same options")
        FWatch->setWatchOptions(TWatchOptions::full());
    else if (property == "same sub-tree")
        FWatch->setWatchSubTree(true);

    QCOMPARE(FChanges, expected);
    // Changing a setting leaves the watcher in the running state it had before.
    QCOMPARE(FWatch->Running(), running);
}

// Start and Stop make a change call only when the running state actually changes; repeating either
// does nothing.
void TestDirectoryWatch::startAndStopFireOnlyOnStateChange()
{
    FWatch->setDirectory(root());
    FChanges = 0;
    FWatch->Stop();
    QCOMPARE(FChanges, 0);
    FWatch->Start();
    QCOMPARE(FChanges, 1);
    FWatch->Start();
    QCOMPARE(FChanges, 1);
    FWatch->Stop();
    QCOMPARE(FChanges, 2);
    FWatch->Stop();
    QCOMPARE(FChanges, 2);
}

void TestDirectoryWatch::records_data()
{
    QTest::addColumn<bool>("subTree");
    QTest::addColumn<quint32>("options");
    QTest::addColumn<quint32>("actions");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QStringList>("expected");

    // Options and actions are carried as raw bits in quint32 columns and rebuilt with fromBits in
    // records.
    const quint32 names = NameOptions.bits();
    const quint32 all = TWatchActions::full().bits();
    auto row = [&](const char *name, bool subTree, const QStringList &before,
                   const QStringList &operations, const QStringList &expected) {
        QTest::newRow(name) << subTree << names << all << before << operations << expected;
    };
    row("file created", false, {}, {"write a.txt"}, {"Added a.txt"});
    row("folder created", false, {}, {"mkdir d"}, {"Added d"});
    row("file deleted", false, {"write a.txt"}, {"rm a.txt"}, {"Removed a.txt"});
    row("folder deleted", false, {"mkdir d"}, {"rmdir d"}, {"Removed d"});
    row("file renamed", false, {"write old.txt"}, {"mv old.txt new.txt"},
        {"RenamedOld old.txt", "RenamedNew new.txt"});
    row("folder renamed", false, {"mkdir old"}, {"mv old new"}, {"RenamedOld old", "RenamedNew new"});
    // Moves across the edge of the watched tree are reported as a removal or an addition, not as a
    // rename.
    row("moved out of the tree", false, {"write a.txt"}, {"mv a.txt @out/a.txt"}, {"Removed a.txt"});
    row("moved in from outside", false, {"write @out/b.txt"}, {"mv @out/b.txt b.txt"}, {"Added b.txt"});
    // With sub-tree off, nothing inside sub is reported, not even a rename.
    row("sub-tree off leaves sub-folders out", false, {"mkdir sub", "write sub/old.txt"},
        {"write sub/f.txt", "mv sub/old.txt sub/new.txt"}, {});
    row("sub-tree on reports inside sub-folders", true, {"mkdir sub", "mkdir sub/deep"},
        {"write sub/deep/f.txt", "mv sub/deep/f.txt sub/f.txt"},
        {"Added sub/deep/f.txt", "RenamedOld sub/deep/f.txt", "RenamedNew sub/f.txt"});
    // The wait makes the file only after the new folder has been reported.
    row("sub-tree on follows a folder created later", true, {},
        {"mkdir sub", "wait Added sub", "write sub/f.txt"}, {"Added sub", "Added sub/f.txt"});
    // Without a wait, sub/deep may exist before the watcher follows sub, yet it is still reported.
    row("sub-tree on reports what a new folder already holds", true, {},
        {"mkdir sub", "mkdir sub/deep"}, {"Added sub", "Added sub/deep"});
    row("sub-tree on follows a renamed folder", true, {"mkdir sub"},
        {"mv sub sub2", "write sub2/f.txt"}, {"RenamedOld sub", "RenamedNew sub2", "Added sub2/f.txt"});
    row("sub-tree on follows a folder moved in", true, {"mkdir @out/d"},
        {"mv @out/d d", "wait Added d", "write d/f.txt"}, {"Added d", "Added d/f.txt"});
    // After the folder leaves the tree, a write inside it is not reported.
    row("sub-tree on forgets a folder moved out", true, {"mkdir d"},
        {"mv d @out/d", "write @out/d/f.txt"}, {"Removed d"});

    QTest::newRow("files left out of the options")
        << false << TWatchOptions{woDirName}.bits() << all << QStringList{}
        << QStringList{"write a.txt", "mkdir d"} << QStringList{"Added d"};
    QTest::newRow("folders left out of the options")
        << false << TWatchOptions{woFileName}.bits() << all << QStringList{}
        << QStringList{"mkdir d", "write a.txt"} << QStringList{"Added a.txt"};
    QTest::newRow("attribute change") << false << NameOptions.with(woAttributes).bits() << all
                                      << QStringList{"write a.txt"} << QStringList{"chmod a.txt"}
                                      << QStringList{"Modified a.txt"};
    QTest::newRow("modification delivered") << false << TWatchOptions::full().bits() << all
                                            << QStringList{"write a.txt"}
                                            << QStringList{"append a.txt"}
                                            << QStringList{"Modified a.txt"};
    // Reading a folder is an access, which the default options watch: the watcher's own reads
    // of the folders it follows are no changes.
    const quint32 allOptions = TWatchOptions::full().bits();
    QTest::newRow("nothing reported after start")
        << true << allOptions << all << QStringList{"mkdir sub", "mkdir sub/deep", "write sub/deep/a.txt"}
        << QStringList{} << QStringList{};
    // Making the whole chain at once gives one Added for each folder and no Modified for its
    // parents.
    QTest::newRow("a folder tree made at once is only added")
        << true << allOptions << all << QStringList{"mkdir sub"} << QStringList{"mkpath n1/n2/n3"}
        << QStringList{"Added n1", "Added n1/n2", "Added n1/n2/n3"};
    // Reading a file is reported as Modified, even though the test process itself does the read.
    QTest::newRow("another program's read is reported")
        << true << allOptions << all << QStringList{"mkdir sub", "write sub/a.txt"}
        << QStringList{"mkdir new", "wait Added new", "read sub/a.txt"}
        << QStringList{"Added new", "Modified sub/a.txt"};
    // Modification is watched but not among the actions, so the append is dropped: actions filter
    // what is delivered.
    QTest::newRow("modification watched but left out of the actions")
        << false << TWatchOptions::full().bits() << TWatchActions::full().without(waModified).bits()
        << QStringList{"write a.txt"} << QStringList{"append a.txt", "rm a.txt"}
        << QStringList{"Removed a.txt"};
}

void TestDirectoryWatch::records()
{
    QFETCH(bool, subTree);
    QFETCH(quint32, options);
    QFETCH(quint32, actions);
    QFETCH(QStringList, before);
    QFETCH(QStringList, operations);
    QFETCH(QStringList, expected);
    // The entries in before exist before Start, so they are never reported.
    QVERIFY(perform(before));
    FWatch->setDirectory(root());
    FWatch->setWatchSubTree(subTree);
    FWatch->setWatchOptions(TWatchOptions::fromBits(options));
    FWatch->setWatchActions(TWatchActions::fromBits(actions));
    FWatch->Start();

    QVERIFY(perform(operations));
    QCOMPARE(settle(), expected);
}

void TestDirectoryWatch::deletedFolderEndsWatch()
{
    QVERIFY(perform({"write a.txt"}));
    FWatch->setDirectory(root());
    FWatch->setWatchOptions(NameOptions);
    FWatch->Start();
    FChanges = 0;
    // std::clock measures this process's CPU time, so the check below allows 100 ms of it
    // (CLOCKS_PER_SEC / 10).
    const std::clock_t cpuBefore = std::clock();

    QVERIFY(QDir(root()).removeRecursively());
    const QString error = QString("Error: Error \"The watched folder %1 no longer exists\" in watch "
                                  "thread. Error code: %2").arg(root()).arg(ENOENT);
    QVERIFY(waitFor(error));
    // The contents are reported as removed before the error, and the watch then ends with one
    // change call.
    QCOMPARE(FRecords, QStringList({"Removed a.txt", error}));
    QVERIFY(!FWatch->Running());
    QCOMPARE(FChanges, 1);
    // The worker has ended rather than retrying its watch: the process stays idle.
    QTest::qWait(200);
    QVERIFY2(std::clock() - cpuBefore < CLOCKS_PER_SEC / 10,
             qPrintable(QString("CPU time used: %1 ms")
                            .arg((std::clock() - cpuBefore) * 1000 / CLOCKS_PER_SEC)));
}

void TestDirectoryWatch::unreadableFoldersAreLeftOut()
{
    const TPermissionsEnforced enforced;
    QVERIFY(perform({"mkdir sub", "mkdir-locked locked"}));
    // Gives the owner full rights again on both locked folders, so the temporary folder can be
    // deleted afterwards.
    const auto unlock = qScopeGuard([&] {
        for (const QString name : {"locked", "later"})
            QFile::setPermissions(pathOf(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (TPermissionsEnforced::OpensFor(pathOf("locked"), O_RDONLY | O_DIRECTORY))
        QSKIP("Permissions do not stop this user from reading folders.");
    FWatch->setDirectory(root());
    FWatch->setWatchOptions(NameOptions);
    FWatch->Start();
    QVERIFY(FWatch->Running());

    // One made while running is left out as well, and the rest is still watched.
    QVERIFY(perform({"mkdir-locked later", "write sub/a.txt", "mkdir sub/deep", "write sub/deep/b.txt"}));
    // A locked folder made while running is reported as added, but nothing inside it is; the other
    // folders are still followed.
    QCOMPARE(settle(), QStringList({"Added later", "Added sub/a.txt", "Added sub/deep",
                                    "Added sub/deep/b.txt"}));
    QVERIFY(FWatch->Running());
}

void TestDirectoryWatch::movedFolderEndsWatch_data()
{
    QTest::addColumn<QString>("watched"); // names for perform
    QTest::addColumn<QString>("moved");
    QTest::addColumn<QString>("movedTo");
    QTest::addColumn<QString>("decoy");

    // decoy is the old path of the watched folder. Each row renames either the folder itself or a
    // folder above it.
    QTest::newRow("the folder renamed") << "@out/w" << "@out/w" << "@out/w2" << "@out/w";
    QTest::newRow("a folder above it renamed") << "@out/a/w" << "@out/a" << "@out/a2" << "@out/a/w";
}

void TestDirectoryWatch::movedFolderEndsWatch()
{
    QFETCH(QString, watched);
    QFETCH(QString, moved);
    QFETCH(QString, movedTo);
    QFETCH(QString, decoy);
    QVERIFY(perform({"mkpath " + watched}));
    FWatch->setDirectory(pathOf(watched));
    FWatch->setWatchOptions(NameOptions);
    FWatch->Start();
    FChanges = 0;

    // A folder of the same names takes the old place: nothing of it may be reported.
    const QString real = QString(watched).replace(moved, movedTo);
    QVERIFY(perform({"mv " + moved + " " + movedTo, "mkpath " + decoy + "/d",
                     "write " + decoy + "/d/decoy.txt", "mkdir " + real + "/d",
                     "write " + decoy + "/d/late-decoy.txt"}));
    const QString error = QString("Error: Error \"The watched folder %1 was moved or renamed\" in "
                                  "watch thread. Error code: %2").arg(pathOf(watched)).arg(ENOENT);
    // The error names the path the watch started with.
    QVERIFY(waitFor(error));
    // The extra 100 ms leaves time for any late decoy record to arrive before the check.
    QTest::qWait(100);
    QCOMPARE(FRecords.filter("decoy"), QStringList());
    QCOMPARE(FRecords.last(), error);
    QVERIFY(!FWatch->Running());
    QCOMPARE(FChanges, 1);
}

void TestDirectoryWatch::changesSurviveStopAndRestart_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("readFor"); // ms the worker has to read the changes before the ending

    for (const QString ending : {"stop", "actions", "options", "sub-tree"}) {
        QTest::addRow("%s at once", qPrintable(ending)) << ending << 0;
        QTest::addRow("%s after 300 ms", qPrintable(ending)) << ending << 300;
    }
}

// QThread::msleep does not run the event loop, so records can only arrive while Stop or a setter
// runs. A setter restarts the watch and must first deliver the 200 additions read so far.
void TestDirectoryWatch::changesSurviveStopAndRestart()
{
    QFETCH(QString, ending);
    QFETCH(int, readFor);
    FWatch->setDirectory(root());
    FWatch->setWatchSubTree(false);
    FWatch->setWatchOptions(NameOptions);
    FWatch->Start();

    // No event is handled from here on: what is delivered comes from the ending itself.
    QStringList created, removed;
    for (int i = 0; i < 200; ++i) {
        // Zero-padded to three digits: i = 7 gives "f007", so the names sort in creation order.
        const QString name = QString("f%1").arg(i, 3, 10, QChar('0'));
        QVERIFY(perform({"write " + name}));
        created << "Added " + name;
        if (i < 50)
            removed << "Removed " + name;
    }
    QThread::msleep(readFor);
    if (ending == "stop")
        FWatch->Stop();
    else if (ending == "actions")
        FWatch->setWatchActions(TWatchActions::full().without(waModified));
    else if (ending == "options")
        FWatch->setWatchOptions(NameOptions.with(woAttributes));
    else if (ending == "sub-tree")
        FWatch->setWatchSubTree(true);
    QCOMPARE(FRecords, created);
    QCOMPARE(FWatch->Running(), ending != "stop");

    // The restarted watcher passes its changes on when stopped in its turn.
    if (ending == "stop")
        return;
    FRecords.clear();
    // The first 50 files are removed under the restarted watch, and the final Stop must deliver
    // exactly their removals.
    for (int i = 0; i < 50; ++i)
        QVERIFY(perform({"rm " + removed.at(i).section(' ', 1)}));
    QThread::msleep(readFor);
    FWatch->Stop();
    QCOMPARE(FRecords, removed);
}

void TestDirectoryWatch::stopIsPromptAndFinal()
{
    QVERIFY(perform({"mkdir sub", "mkdir sub/deep", "write sub/deep/a.txt"}));
    FWatch->setDirectory(root());
    FWatch->Start();
    QVERIFY(perform({"write b.txt"}));
    QElapsedTimer timer;
    timer.start();
    FWatch->Stop();
    // Stop has to return within a second even while following nested sub-folders.
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString("Stop took %1 ms").arg(timer.elapsed())));
    QVERIFY(!FWatch->Running());

    // Nothing reaches the owner after Stop has returned: what the worker had read was
    // delivered by Stop itself.
    QVERIFY(FRecords.contains("Added b.txt"));
    FRecords.clear();
    QVERIFY(perform({"write c.txt", "rm sub/deep/a.txt"}));
    QTest::qWait(200);
    QCOMPARE(FRecords, QStringList());
}

void TestDirectoryWatch::overflowReportsUnknownChange()
{
    int code = -1;
    // The failure code is written to code, which is 0 on success; the watch covers only file names
    // and leaves out sub-folders.
    const auto watch = dirwatch::Watch::open(root(), dirwatch::FilterFileName, false, code);
    QVERIFY(watch);
    QCOMPARE(code, 0);
    QVERIFY(perform({"write a"}));
    // Each rename queues two events; nothing reads them until the system's queue is full.
    const QByteArray a = QFile::encodeName(pathOf("a")), b = QFile::encodeName(pathOf("b"));
    // The renames alternate a to b and b to a; with an even count, the file ends under its first
    // name.
    for (int i = 0; i < 10000; ++i)
        QCOMPARE(std::rename(i % 2 ? b.constData() : a.constData(), i % 2 ? a.constData() : b.constData()), 0);

    std::vector<dirwatch::Change> changes;
    dirwatch::Failure failure;
    size_t count = 0;
    // Reads until a call appends nothing new, so the whole queue has been drained.
    do {
        count = changes.size();
        QVERIFY(watch->read(changes, failure));
    } while (changes.size() > count);
    // A full queue is reported once, as Modified with an empty name, and it comes after every
    // change read before it.
    QCOMPARE(changes.back(), (dirwatch::Change{dirwatch::ActionModified, QString()}));
    QCOMPARE(std::count(changes.begin(), changes.end(), changes.back()), 1);
}

QTEST_GUILESS_MAIN(TestDirectoryWatch)
#include "test_directorywatch.moc"
