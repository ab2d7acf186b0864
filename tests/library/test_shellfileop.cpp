// ShellFileOperation on real folders: the trash, permanent deletion, copy and move (also
// across file systems), name clashes, Cancel, failures and renames.
#include "library/shellfileop.h"
#include "platform/fileops.h"
#include "support/testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

// Answers every question from a script and records what was asked.
class TScriptedUi : public TShellUi {
public:
    // Confirm and AskReplace add each question text to questions, and Error adds each message to
    // errors, so a test can compare the exact wording the user would see.
    QStringList questions, errors;
    QList<bool> confirms;         // taken in order; an empty queue answers No
    QList<TReplace> replaces;     // taken in order; an empty queue answers Cancel
    // Counts every Progress call, including the one that answers Cancel;
    // longCopyKeepsTheThreadResponsive reads it to tell whether the copy got as far as the
    // scripted Cancel.
    int progressCalls = 0;
    int cancelAt = 0;             // the Progress call (from 1) that answers Cancel
    // Counts EndProgress calls; cancelReturnsFalse expects exactly one, so the progress window is
    // closed once even when the operation stops on Cancel.
    int ends = 0;

    // Answers Yes only while a scripted true is first in the queue; a false or an empty queue
    // answers No, so a test that scripts nothing declines every confirmation.
    bool Confirm(const QString &, const QString &text) override
    {
        questions << text;
        return !confirms.isEmpty() && confirms.takeFirst();
    }
    // Each name clash takes one scripted answer; with none left it answers rpCancel, so an
    // unexpected clash in a test that scripts nothing stops the operation and shows up in
    // questions.
    TReplace AskReplace(const QString &, const QString &text) override
    {
        questions << text;
        return replaces.isEmpty() ? rpCancel : replaces.takeFirst();
    }
    // The pre-increment numbers the first call 1; with cancelAt left at 0 no call matches and
    // every call answers true, while cancelAt 3 makes the third call answer false.
    bool Progress(const QString &, const QString &, int) override { return ++progressCalls != cancelAt; }
    void EndProgress() override { ++ends; }
    void Error(const QString &, const QString &text) override { errors << text; }
};

// A folder tree as "relative path=content" lines, folders as "relative path/".
QStringList Tree(const QString &root)
{
    QStringList out;
    QList<fileops::FolderEntry> entries;
    // A std::function lets the lambda call itself; rel carries a trailing slash, so "data/" plus
    // the entry "a.txt" gives "data/a.txt" by plain concatenation.
    std::function<void(const QString &)> walk = [&](const QString &rel) {
        QList<fileops::FolderEntry> list;
        // The result of readFolder is ignored: for a missing root it leaves the list empty, so
        // Tree of a removed folder is an empty list.
        fileops::readFolder(root + "/" + rel, list);
        for (const fileops::FolderEntry &e : list) {
            const QString path = rel + e.Name;
            // readFolder reports a link to a folder as a folder, so such a link is walked like a
            // real folder.
            if (e.IsFolder) {
                out << path + "/";
                walk(path + "/");
            } else {
                // File content is read through the path, so a link to a file shows its target's
                // bytes.
                out << path + "=" + QString::fromUtf8(ReadBytes(root + "/" + path));
            }
        }
    };
    walk(QString());
    // Sorting makes the result independent of readFolder's order, and it is what ModTree's sorted
    // literal is compared against.
    out.sort();
    return out;
}

// Builds the layout ModTree describes: a file one folder deep, a file at the top and an empty
// folder, so every operation is checked on nesting and on a folder that holds no files.
void MakeMod(const QString &folder)
{
    WriteBytes(folder + "/data/a.txt", "alpha");
    WriteBytes(folder + "/b.txt", "beta");
    // QVERIFY leaves only MakeMod on failure; the failure is still recorded against the calling
    // test.
    QVERIFY(QDir().mkpath(folder + "/empty"));
}

// Already in the sorted order Tree returns: "b.txt=beta" < "data/" < "data/a.txt=alpha" <
// "empty/".
const QStringList ModTree{"b.txt=beta", "data/", "data/a.txt=alpha", "empty/"};

// A folder on another file system than the temporary folder, when the machine has one.
QString OtherFileSystem(const QString &near)
{
    fileops::FileId here, shm;
    // Returns "/dev/shm" only when both device ids can be read and they differ; otherwise it
    // returns an empty string, which callers treat as the cue to QSKIP.
    if (fileops::folderId(near, here) && fileops::folderId("/dev/shm", shm) && here.Device != shm.Device)
        return "/dev/shm";
    return {};
}

} // namespace

// Each slot runs between init and cleanup, so every case starts with its own temporary tree, home
// folder and current folder.
class TestShellFileOp : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void deleteGoesToTheTrash_data();
    void deleteGoesToTheTrash();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void permanentDeleteRemovesEverything();
    void permanentDeleteWhenNoTrash();
    void copyAndMove_data();
    void copyAndMove();
    void nameClashAsks_data();
    void nameClashAsks();
    void cancelReturnsFalse_data();
    void cancelReturnsFalse();
    void longCopyKeepsTheThreadResponsive();
    void failureNamesTheFile();
    void rename();

private:
    // Held by pointer so init can make a fresh folder for each slot and cleanup can delete it at a
    // chosen point.
    std::unique_ptr<QTemporaryDir> FDir;
    QString FRoot;
    // Restored in cleanup so the process does not stay inside a deleted folder.
    QString FOldCwd;
};

void TestShellFileOp::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    FRoot = FDir->path();
    // The user's folders live in the test's own folder: the trash is looked for there.
    qputenv("HOME", QFile::encodeName(FRoot + "/home"));
    // The trash is looked for under XDG_DATA_HOME/Trash, so files and info land inside the test
    // folder; the share folder itself is not created here, which lets deleteGoesToTheTrash try
    // both with and without it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(FRoot + "/home/.local/share"));
    QVERIFY(QDir().mkpath(FRoot + "/home"));
    QVERIFY(QDir().mkpath(FRoot + "/cwd"));
    FOldCwd = QDir::currentPath();
    // Moving the current folder into the tree lets deleteGoesToTheTrash check that nothing is
    // written relative to it.
    QDir::setCurrent(FRoot + "/cwd");
}

void TestShellFileOp::cleanup()
{
    // The current folder goes back first, because resetting FDir removes the folder that is still
    // current.
    QDir::setCurrent(FOldCwd);
    FDir.reset();
}

void TestShellFileOp::deleteGoesToTheTrash_data()
{
    QTest::addColumn<bool>("dataFolderExists");
    QTest::newRow("data folder present") << true;
    QTest::newRow("data folder missing") << false;
}

void TestShellFileOp::deleteGoesToTheTrash()
{
    QFETCH(bool, dataFolderExists);
    const QString share = FRoot + "/home/.local/share";
    // In the "missing" row the operation has to create share and the Trash folders itself, since
    // the same paths are checked below.
    if (dataFolderExists)
        QVERIFY(QDir().mkpath(share));
    MakeMod(FRoot + "/mods/Mod A");
    TScriptedUi ui;
    // One Yes for the single question; a second question would get No and the delete would return
    // false.
    ui.confirms << true;
    QVERIFY(ShellFileOperation(ui, foDelete, fofAllowUndo, {FRoot + "/mods/Mod A"}, QString()));
    QCOMPARE(ui.questions, QStringList{"Move \"Mod A\" to the trash?"});
    QVERIFY(!QFileInfo::exists(FRoot + "/mods/Mod A"));
    // The item keeps its name under Trash/files and gets a matching Trash/info/<name>.trashinfo,
    // the freedesktop.org trash layout.
    QCOMPARE(Tree(share + "/Trash/files/Mod A"), ModTree);
    QVERIFY(QFileInfo(share + "/Trash/info/Mod A.trashinfo").isFile());
    // Nothing went to the current folder.
    QCOMPARE(QDir(FRoot + "/cwd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QVERIFY(ui.errors.isEmpty());
}

void TestShellFileOp::deleteAsksFirst_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("question");
    // A single item is named in quotes and several are counted: count 2 gives "Move 2 items to the
    // trash?".
    QTest::newRow("trash, one") << int(fofAllowUndo) << 1 << "Move \"M1\" to the trash?";
    QTest::newRow("trash, two") << int(fofAllowUndo) << 2 << "Move 2 items to the trash?";
    QTest::newRow("permanent, one") << 0 << 1 << "Permanently delete \"M1\"?";
    QTest::newRow("permanent, three") << 0 << 3 << "Permanently delete 3 items?";
}

void TestShellFileOp::deleteAsksFirst()
{
    QFETCH(int, flags);
    QFETCH(int, count);
    QFETCH(QString, question);
    QStringList sources;
    for (int i = 1; i <= count; ++i) {
        MakeMod(FRoot + QString("/mods/M%1").arg(i));
        sources << FRoot + QString("/mods/M%1").arg(i);
    }
    // No leaves everything in place.
    TScriptedUi no;
    // An empty confirms queue answers No, so the call returns false and every tree must stay
    // exactly as built.
    QVERIFY(!ShellFileOperation(no, foDelete, quint16(flags), sources, QString()));
    QCOMPARE(no.questions, QStringList{question});
    for (const QString &source : sources)
        QCOMPARE(Tree(source), ModTree);

    TScriptedUi yes;
    yes.confirms << true;
    QVERIFY(ShellFileOperation(yes, foDelete, quint16(flags), sources, QString()));
    for (const QString &source : sources)
        QVERIFY(!QFileInfo::exists(source));
    const QString trash = FRoot + "/home/.local/share/Trash/files/";
    // Only fofAllowUndo sends items to the trash; in the "permanent" rows flags is 0 and nothing
    // named M1 appears under Trash/files.
    QCOMPARE(QFileInfo::exists(trash + "M1"), flags == fofAllowUndo);
}

// A permanent delete unlinks whatever a mod holds, and never what its links lead to.
void TestShellFileOp::permanentDeleteRemovesEverything()
{
    MakeMod(FRoot + "/mods/M");
    WriteBytes(FRoot + "/outside/keys/id", "key");
    WriteBytes(FRoot + "/outside/secret.txt", "secret");
    // Together with the three links below, the FIFO covers every kind of entry besides plain files
    // and folders.
    QCOMPARE(::mkfifo(QFile::encodeName(FRoot + "/mods/M/data/pipe").constData(), 0600), 0);
    QVERIFY(QFile::link(FRoot + "/outside/secret.txt", FRoot + "/mods/M/data/secret.txt"));
    // Stolen links to a folder outside the mod; following it while deleting would remove
    // outside/keys/id, which is read back below.
    QVERIFY(QFile::link(FRoot + "/outside/keys", FRoot + "/mods/M/Stolen"));
    QVERIFY(QFile::link(FRoot + "/outside/nowhere", FRoot + "/mods/M/gone"));
    TScriptedUi ui;
    ui.confirms << true;
    // Flags 0 selects permanent deletion, which asks one question.
    QVERIFY(ShellFileOperation(ui, foDelete, 0, {FRoot + "/mods/M"}, QString()));
    QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(u'\n')));
    QVERIFY(!QFileInfo::exists(FRoot + "/mods/M"));
    QCOMPARE(ReadBytes(FRoot + "/outside/keys/id"), QByteArray("key"));
    QCOMPARE(ReadBytes(FRoot + "/outside/secret.txt"), QByteArray("secret"));
}

void TestShellFileOp::permanentDeleteWhenNoTrash()
{
    // A data folder that cannot exist (its parent is a file): no trash can be used.
    WriteBytes(FRoot + "/blocker", "x");
    // The data folder would have to be created under a plain file, which fails, so the trash
    // cannot be set up.
    qputenv("XDG_DATA_HOME", QFile::encodeName(FRoot + "/blocker/share"));
    MakeMod(FRoot + "/mods/M");
    TScriptedUi declined;
    // The first Yes answers the trash question; the second answer is No to the offer of a
    // permanent delete, so the call returns false and the mod stays.
    declined.confirms << true << false;
    QVERIFY(!ShellFileOperation(declined, foDelete, fofAllowUndo, {FRoot + "/mods/M"}, QString()));
    QCOMPARE(declined.questions.size(), 2);
    QVERIFY2(declined.questions.at(1).startsWith("\"" + FRoot + "/mods/M\" cannot be moved to the trash."),
             qPrintable(declined.questions.at(1)));
    QVERIFY(declined.questions.at(1).endsWith("Delete it permanently?"));
    QCOMPARE(Tree(FRoot + "/mods/M"), ModTree);

    TScriptedUi accepted;
    // Two Yes answers: one to the trash question, one to the permanent delete offered in its
    // place.
    accepted.confirms << true << true;
    QVERIFY(ShellFileOperation(accepted, foDelete, fofAllowUndo, {FRoot + "/mods/M"}, QString()));
    QVERIFY(!QFileInfo::exists(FRoot + "/mods/M"));
}

void TestShellFileOp::copyAndMove_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<bool>("acrossFileSystems");
    QTest::newRow("copy") << int(foCopy) << false;
    QTest::newRow("move") << int(foMove) << false;
    QTest::newRow("copy across file systems") << int(foCopy) << true;
    QTest::newRow("move across file systems") << int(foMove) << true;
}

void TestShellFileOp::copyAndMove()
{
    QFETCH(int, op);
    QFETCH(bool, acrossFileSystems);
    QString sourceBase = FRoot + "/outside";
    // Lives to the end of the test, so the source folder on the other file system stays until then
    // and is removed when the test returns.
    std::unique_ptr<QTemporaryDir> other;
    if (acrossFileSystems) {
        const QString place = OtherFileSystem(FRoot);
        if (place.isEmpty())
            QSKIP("No second file system (/dev/shm) on this machine");
        // QTemporaryDir fills the XXXXXX part with random characters, so runs do not clash under
        // /dev/shm.
        other = std::make_unique<QTemporaryDir>(place + "/qvora-test-XXXXXX");
        sourceBase = other->path();
    }
    MakeMod(sourceBase + "/One");
    MakeMod(sourceBase + "/Two");
    // The link text is relative, so it resolves inside whichever folder holds the link.
    QVERIFY(QFile::link("data/a.txt", sourceBase + "/One/link"));
    QVERIFY(QDir().mkpath(FRoot + "/mods"));
    TScriptedUi ui;
    QVERIFY(ShellFileOperation(ui, TFileOp(op), fofAllowUndo, {sourceBase + "/One", sourceBase + "/Two"},
                               FRoot + "/mods"));
    QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join("\n")));
    // No confirms are scripted, so any question would appear here; copy and move without a clash
    // ask nothing.
    QVERIFY(ui.questions.isEmpty());
    QCOMPARE(Tree(FRoot + "/mods/Two"), ModTree);
    // A link keeps its own target text.
    QCOMPARE(QFile::symLinkTarget(FRoot + "/mods/One/link"), FRoot + "/mods/One/data/a.txt");
    QCOMPARE(QFileInfo::exists(sourceBase + "/One"), op == foCopy);
    QCOMPARE(QFileInfo::exists(sourceBase + "/Two"), op == foCopy);
}

void TestShellFileOp::nameClashAsks_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("target");
    // What the target folder holds when the operation stops without merging.
    const QStringList untouched{"b.txt=old", "own.txt=mine"};
    // The source's entries added, b.txt replaced by the source's copy, and own.txt kept, because
    // the folders are merged rather than the target replaced.
    const QStringList merged{"b.txt=beta", "data/", "data/a.txt=alpha", "empty/", "own.txt=mine"};
    QTest::newRow("copy, replace") << int(foCopy) << int(TShellUi::rpReplace) << true << merged;
    QTest::newRow("move, replace") << int(foMove) << int(TShellUi::rpReplace) << true << merged;
    // Skipping the only item leaves nothing done, so the call returns false.
    QTest::newRow("copy, skip") << int(foCopy) << int(TShellUi::rpSkip) << false << untouched;
    QTest::newRow("move, cancel") << int(foMove) << int(TShellUi::rpCancel) << false << untouched;
}

void TestShellFileOp::nameClashAsks()
{
    QFETCH(int, op);
    QFETCH(int, answer);
    QFETCH(bool, result);
    QFETCH(QStringList, target);
    MakeMod(FRoot + "/outside/Mod");
    // The target already holds a folder Mod whose b.txt clashes with the source's.
    WriteBytes(FRoot + "/mods/Mod/b.txt", "old");
    WriteBytes(FRoot + "/mods/Mod/own.txt", "mine");
    TScriptedUi ui;
    // Exactly one scripted answer, for the single clash expected.
    ui.replaces << TShellUi::TReplace(answer);
    QCOMPARE(ShellFileOperation(ui, TFileOp(op), fofAllowUndo, {FRoot + "/outside/Mod"}, FRoot + "/mods"),
             result);
    QCOMPARE(ui.questions, QStringList{"The folder \"" + FRoot + "/mods\" already holds a folder named "
                                       "\"Mod\". Merge the two, replacing the files of the same names?"});
    QCOMPARE(Tree(FRoot + "/mods/Mod"), target);
    // A source is removed only by a move that was done.
    QCOMPARE(QFileInfo::exists(FRoot + "/outside/Mod"), !(op == foMove && result));
}

void TestShellFileOp::cancelReturnsFalse_data()
{
    QTest::addColumn<int>("op");
    QTest::newRow("copy") << int(foCopy);
    // Only this row takes its source from another file system; the op == foMove branch below does
    // the switch.
    QTest::newRow("move across file systems") << int(foMove);
    QTest::newRow("permanent delete") << int(foDelete);
}

void TestShellFileOp::cancelReturnsFalse()
{
    QFETCH(int, op);
    QString sourceBase = FRoot + "/outside";
    std::unique_ptr<QTemporaryDir> other;
    if (op == foMove) {
        const QString place = OtherFileSystem(FRoot);
        if (place.isEmpty())
            QSKIP("No second file system (/dev/shm) on this machine");
        other = std::make_unique<QTemporaryDir>(place + "/qvora-test-XXXXXX");
        sourceBase = other->path();
    }
    MakeMod(sourceBase + "/Mod");
    QVERIFY(QDir().mkpath(FRoot + "/mods"));
    TScriptedUi ui;
    // Consumed only by the delete row; copy and move ask nothing.
    ui.confirms << true;
    ui.cancelAt = 1; // Cancel as soon as the progress window could be pressed
    // Flags 0, so the delete row deletes permanently instead of using the trash.
    QVERIFY(!ShellFileOperation(ui, TFileOp(op), 0, {sourceBase + "/Mod"}, FRoot + "/mods"));
    // The progress window is closed exactly once, even though the operation stopped at Cancel.
    QCOMPARE(ui.ends, 1);
    QVERIFY(ui.errors.isEmpty());
    // Nothing half done: the source is whole and no part of a copy is left.
    QCOMPARE(Tree(sourceBase + "/Mod"), ModTree);
    QVERIFY(!QFileInfo::exists(FRoot + "/mods/Mod"));
}

void TestShellFileOp::longCopyKeepsTheThreadResponsive()
{
    // A copy of a few hundred megabytes: the calling thread's timers keep running, and a
    // Cancel in the middle stops the copy and removes what was copied.
    const QByteArray block(8 << 20, 'x');
    QVERIFY(QDir().mkpath(FRoot + "/outside/Big"));
    for (int f = 0; f < 4; ++f) {
        QFile file(FRoot + QString("/outside/Big/part%1.bin").arg(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 12; ++i)
            QCOMPARE(file.write(block), block.size());
    }
    QVERIFY(QDir().mkpath(FRoot + "/mods"));
    QElapsedTimer clock;
    qint64 last = 0, longestGap = 0;
    // Fires every 10 ms only while the calling thread handles events, so the longest gap between
    // timeouts measures how long the copy blocked that thread.
    QTimer ticker;
    ticker.setInterval(10);
    connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    clock.start();
    ticker.start();
    TScriptedUi ui;
    // Cancel on the third Progress call, after copying has started.
    ui.cancelAt = 3;
    const bool done = ShellFileOperation(ui, foCopy, fofAllowUndo, {FRoot + "/outside/Big"}, FRoot + "/mods");
    ticker.stop();
    qInfo("copy ran %lld ms, %d progress calls, longest pause of the calling thread %lld ms",
          clock.elapsed(), ui.progressCalls, longestGap);
    // On a fast disk the copy can finish in fewer than three calls, and then there was no Cancel
    // to check.
    if (ui.progressCalls < 3)
        QSKIP("The copy ended before Cancel could be pressed");
    QVERIFY(!done);
    QVERIFY(!QFileInfo::exists(FRoot + "/mods/Big"));
    // The four source files are still there: a cancelled copy removes only what it wrote.
    QCOMPARE(QDir(FRoot + "/outside/Big").entryList(QDir::Files).size(), 4);
    // A gap of 250 ms or more means the copy held the calling thread that long.
    QVERIFY2(longestGap < 250, qPrintable(QString::number(longestGap)));
}

void TestShellFileOp::failureNamesTheFile()
{
    MakeMod(FRoot + "/outside/Mod");
    const QString fifo = FRoot + "/outside/Mod/data/pipe";
    // A FIFO inside the mod is not a regular file, so the copy must fail on it.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(QDir().mkpath(FRoot + "/mods"));
    TScriptedUi ui;
    // The error names the full path of the FIFO, and the half-made copy is removed.
    QVERIFY(!ShellFileOperation(ui, foCopy, fofAllowUndo, {FRoot + "/outside/Mod"}, FRoot + "/mods"));
    QCOMPARE(ui.errors, QStringList{"\"" + fifo + "\" is not a regular file (it is a FIFO, socket or device)."});
    QVERIFY(!QFileInfo::exists(FRoot + "/mods/Mod"));

    TScriptedUi missing;
    // A source that does not exist is reported by its full path.
    QVERIFY(!ShellFileOperation(missing, foMove, fofAllowUndo, {FRoot + "/outside/Gone"}, FRoot + "/mods"));
    QCOMPARE(missing.errors, QStringList{"Cannot find \"" + FRoot + "/outside/Gone\"."});
}

void TestShellFileOp::rename()
{
    MakeMod(FRoot + "/mods/Mod");
    MakeMod(FRoot + "/mods/Other");
    TScriptedUi ui;
    // Letter case alone.
    QVERIFY(ShellFileOperation(ui, foRename, fofAllowUndo, {FRoot + "/mods/Mod"}, FRoot + "/mods/MOD"));
    QCOMPARE(Tree(FRoot + "/mods/MOD"), ModTree);
    QVERIFY(!QFileInfo::exists(FRoot + "/mods/Mod"));
    // Never onto another entry.
    QVERIFY(!ShellFileOperation(ui, foRename, fofAllowUndo, {FRoot + "/mods/MOD"}, FRoot + "/mods/Other"));
    // The message shows the source's full path but only the new name, followed by the system's
    // reason.
    QCOMPARE(ui.errors, QStringList{"Cannot rename \"" + FRoot + "/mods/MOD\" to \"Other\". File exists."});
    QCOMPARE(Tree(FRoot + "/mods/MOD"), ModTree);
    QCOMPARE(Tree(FRoot + "/mods/Other"), ModTree);
}

QTEST_GUILESS_MAIN(TestShellFileOp)
#include "test_shellfileop.moc"
