/*
 * Drives the snapshot and compare windows on a TGameFixture game folder whose dialogs are
 * scripted. A snapshot starts from the main form's task and runs as a job that AwaitJobs waits
 * for, writing the snapshot file in the mods folder. Its questions, progress, cancelling and
 * reports on unreadable files and folders are checked through the dialogs it shows. TfrmCompare
 * then opens on a changed game and fills its list in the background while Close stays disabled.
 * The tests check its rows, summary, header-click sorting, saving and modal opening from the tasks
 * menu, and bound the memory used when the snapshot holds an overlong line.
 */
#include "support/fixture.h"
#include "snapshot/gametree.h"
#include "platform/textfile.h"
#include "snapshot/compare.h"
#include "snapshot/snapshot.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

// The exact text of a successful snapshot; reports on unreadable entries follow after it in the
// same message.
const QString GeneratedText =
    "A snapshot of all game files has been generated. Use the \"Compare game files to snapshot\" task "
    "at a later date to determine any changes.";

// The rows as the list shows them, "Name<TAB>Detail".
QStringList ShownRows(const TfrmCompare &window)
{
    QStringList rows;
    for (int i = 0; i < window.lvCompare->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = window.lvCompare->topLevelItem(i);
        // Column 0 holds the name and column 1 the detail.
        rows.append(item->text(0) + "\t" + item->text(1));
    }
    return rows;
}

// The most memory the process has held since the last ResetPeakMemory (VmHWM), in KiB; -1
// where the system does not tell.
long PeakMemoryKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The value is the first word after the key, with the unit behind it dropped: "VmHWM:    1234
    // kB" gives 1234.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}
bool ResetPeakMemory()
{
    QFile clear("/proc/self/clear_refs");
    // True only if the file opens and the single byte is written in full; otherwise the caller
    // skips the memory test.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void ClickHeader(TfrmCompare &window, int column)
{
    QHeaderView *header = window.lvCompare->header();
    // Clicks five pixels into the section, halfway down the header, so the click falls on that
    // column and not on its edge.
    const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class TestCompareWindow : public QObject {
    Q_OBJECT

private slots:
    void snapshotWithoutQuestionWhenNone();
    void replaceQuestion_data();
    void replaceQuestion();
    void progressWhileRunningAndEscCancels();
    void unreadableFileNamedOnce();
    void unreadableFilesAndFolderCounted();
    void longSnapshotLineIsNotLoaded();
    void compareShowsFourResults();
    void sortingClicksPersist();
    void saveWritesHeadingAndRows();
    void tasksMenuOpensCompareModally();

private:
    // A game with a.txt, b.txt, c.txt and Data/d.dat, a snapshot of it, then: a.txt changed,
    // b.txt removed, n.txt new.
    void PrepareChangedGame(TGameFixture &fixture);
};

void TestCompareWindow::snapshotWithoutQuestionWhenNone()
{
    TGameFixture fixture;
    WriteBytes(fixture.game + "readme.txt", "hello");
    TfrmMainForm *form = fixture.Open();
    const QString summary = form->StatusText();
    // With no snapshot file yet there is no question, only the single message that it was
    // generated.
    form->pumSnapshotClick();
    AwaitJobs(fixture.form.get());
    QCOMPARE(fixture.dialogs.shown.size(), 1);
    QCOMPARE(fixture.dialogs.shown.first().text, GeneratedText);
    QCOMPARE(fixture.dialogs.shown.first().title, QString("Generate snapshot"));
    QCOMPARE(fixture.dialogs.shown.first().buttons, TDialogs::btOk);
    QCOMPARE(fixture.dialogs.shown.first().icon, TDialogs::icNone);
    // The snapshot holds the game folder as its first line, then each file's full path, a tab and
    // its digest.
    QCOMPARE(ReadBytes(fixture.mods + "QVORA file snapshot.txt"),
             textfile::encodeLines({fixture.game, fixture.game + "readme.txt\t5d41402abc4b2a76b9719d911017c592"}));
    QVERIFY(!form->pbProgress->isVisible());
    // After the job the status bar shows its earlier text again and the Cancel button is gone.
    QCOMPARE(form->StatusText(), summary);
    QVERIFY(!form->sbStatus->findChild<QPushButton *>("cmdCancelSnapshot"));
}

void TestCompareWindow::replaceQuestion_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("No keeps the old snapshot") << false;
    QTest::newRow("Yes replaces it") << true;
}

void TestCompareWindow::replaceQuestion()
{
    QFETCH(bool, yes);
    TGameFixture fixture;
    WriteBytes(fixture.game + "readme.txt", "hello");
    WriteBytes(fixture.mods + "QVORA file snapshot.txt", "old\r\n");
    TfrmMainForm *form = fixture.Open();
    // One scripted answer for the replace question; with Yes the job runs and a second message
    // follows.
    fixture.dialogs.answers = {yes ? TDialogs::anYes : TDialogs::anNo};
    form->pumSnapshotClick();
    AwaitJobs(fixture.form.get());
    const auto &question = fixture.dialogs.shown.first();
    QCOMPARE(question.text, QString("A snapshot already exists. Are you sure you want to replace it?"));
    QCOMPARE(question.title, QString("Generate snapshot"));
    QCOMPARE(question.buttons, TDialogs::btYesNo);
    QCOMPARE(question.icon, TDialogs::icNone);
    QCOMPARE(fixture.dialogs.shown.size(), yes ? 2 : 1);
    // Replacement shows in the file now starting with the game folder, which the old content did
    // not.
    QCOMPARE(ReadBytes(fixture.mods + "QVORA file snapshot.txt").startsWith(fixture.game.toUtf8()), yes);
}

void TestCompareWindow::progressWhileRunningAndEscCancels()
{
    TGameFixture fixture;
    // 48 MB, so digesting lasts long enough for the progress bar and Cancel to be checked while
    // the job runs.
    WriteBytes(fixture.game + "big.bin", QByteArray(48 * 1024 * 1024, 'x'));
    WriteBytes(fixture.mods + "QVORA file snapshot.txt", "old\r\n");
    TfrmMainForm *form = fixture.Open();
    fixture.dialogs.answers = {TDialogs::anYes};
    // The window answers while the files are digested: Esc there cancels the job.
    form->pumSnapshotClick();
    QVERIFY(form->pbProgress->isVisible());
    QCOMPARE(form->StatusText(), QString("Generating snapshot of game files..."));
    QVERIFY(form->sbStatus->findChild<QPushButton *>("cmdCancelSnapshot")->isVisible());
    QVERIFY(!form->pumSnapshot->isEnabled());
    // Esc is sent to the main form's list, not to the Cancel button.
    QTest::keyClick(form->lvAvail, Qt::Key_Escape);
    AwaitJobs(form);
    QCOMPARE(fixture.dialogs.shown.last().text,
             QString("The snapshot was cancelled; the previous snapshot, if any, is kept."));
    QCOMPARE(ReadBytes(fixture.mods + "QVORA file snapshot.txt"), QByteArray("old\r\n"));
    // No temporary file is left beside it (the writer lock file is the program's own).
    QCOMPARE(QDir(fixture.mods).entryList(QDir::Files), (QStringList{"QVORA file snapshot.txt", "QVORA.lock"}));
    QVERIFY(!form->pbProgress->isVisible());
    QVERIFY(form->pumSnapshot->isEnabled());
}

void TestCompareWindow::unreadableFileNamedOnce()
{
    TGameFixture fixture;
    WriteBytes(fixture.game + "a.txt", "hello");
    const QString locked = fixture.game + "locked.dat";
    if (const QString reason = MakeUnreadable(locked); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    TfrmMainForm *form = fixture.Open();
    form->pumSnapshotClick();
    AwaitJobs(fixture.form.get());
    const auto &message = fixture.dialogs.shown.last();
    QVERIFY2(message.text.startsWith(GeneratedText), qPrintable(message.text));
    QVERIFY2(message.text.contains("\n\n1 file could not be read; the snapshot records it as unreadable:\nCannot open file \"" +
                                   locked + "\"."),
             qPrintable(message.text));
    // The path appears once in the whole message.
    QCOMPARE(message.text.count(locked), 1);
    QCOMPARE(message.icon, TDialogs::icWarning);
    // The file's line carries a marker in place of a digest.
    QVERIFY(ReadBytes(fixture.mods + "QVORA file snapshot.txt").contains("locked.dat\t*unreadable\r\n"));
}

void TestCompareWindow::unreadableFilesAndFolderCounted()
{
    TGameFixture fixture;
    WriteBytes(fixture.game + "a.txt", "hello");
    const QString folder = fixture.game + "Locked";
    for (const char *name : {"one.dat", "two.dat"})
        if (const QString reason = MakeUnreadable(fixture.game + name); !reason.isEmpty())
            QSKIP(qPrintable(reason));
    if (const QString reason = MakeUnlistable(folder); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    TfrmMainForm *form = fixture.Open();
    form->pumSnapshotClick();
    AwaitJobs(fixture.form.get());
    // Restored before any check, so a failing check still lets the temporary folder be removed.
    MakeListableAgain(folder);
    const QString text = fixture.dialogs.shown.last().text;
    QVERIFY2(text.contains("\n\n2 files could not be read; the snapshot records them as unreadable:\n"), qPrintable(text));
    QVERIFY2(text.contains("\n\n1 folder could not be listed; the snapshot records it as unreadable, with nothing "
                           "under it:\nCannot list folder \"" + folder + "/\". "),
             qPrintable(text));
    // The report ends with the folder's reason and a full stop.
    QVERIFY(text.endsWith(u'.'));
    QCOMPARE(text.count(fixture.game + "one.dat"), 1);
    QCOMPARE(text.count(fixture.game + "two.dat"), 1);
}

void TestCompareWindow::longSnapshotLineIsNotLoaded()
{
    // The snapshot file is read as a stream: a line of 100 MB is reported, never loaded.
    TGameFixture fixture;
    WriteBytes(fixture.game + "a.txt", "hello");
    const QString g = fixture.game;
    // A valid start: the game folder and a.txt with its digest, so the overlong line is the third.
    QByteArray content = (g + "\r\n" + g + "a.txt\t5d41402abc4b2a76b9719d911017c592\r\n").toUtf8();
    {
        QFile file(fixture.mods + "QVORA file snapshot.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(content) == content.size());
        // Each 1 MiB block starts with the game path and "b", padded with b; 100 blocks with no
        // line end between them form one line of about 100 MiB.
        const QByteArray block = (g + "b").toUtf8().leftJustified(1024 * 1024, 'b');
        for (int i = 0; i < 100; ++i)
            QVERIFY(file.write(block) == block.size());
        QVERIFY(file.write("\r\n") == 2);
    }
    TfrmMainForm *form = fixture.Open();
    // Peak memory is reset after the form opens, so only the comparison's growth is measured.
    if (!ResetPeakMemory() || PeakMemoryKiB() < 0)
        QSKIP("the system does not tell the process's peak memory");
    const long before = PeakMemoryKiB();
    TfrmCompare window(fixture.dialogs, form->Session(), form);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.cmdClose->isEnabled(), 60000);
    const long grown = PeakMemoryKiB() - before;
    qInfo("peak memory grew by %ld KiB", grown);
    // Less than 40 MiB of growth shows the 100 MiB line was never held whole.
    QVERIFY2(grown < 40 * 1024, qPrintable(QString::number(grown)));
    QVERIFY(fixture.dialogs.shown.isEmpty());
    // The line is cut to its first 200 characters, the game path is dropped and "..." added: with
    // a 40-character game path the row shows 160 b's.
    const QString start = "b" + QString(199 - g.size(), 'b') + "...";
    QCOMPARE(ShownRows(window), (QStringList{"a.txt\tSAME", start + "\tUNREADABLE"}));
    QCOMPARE(window.lvCompare->topLevelItem(1)->toolTip(0),
             QString("Line 3 of the snapshot file is longer than 65536 bytes; it was not read."));
    QCOMPARE(window.lblSummary->text(), QString("SAME: 1  DIFFERENT: 0  NEW: 0  REMOVED: 0  UNREADABLE: 1"));
}

void TestCompareWindow::PrepareChangedGame(TGameFixture &fixture)
{
    // Each file's content is its own name; Data/e.dat is written too, so the rows include it.
    for (const char *name : {"a.txt", "b.txt", "c.txt", "Data/d.dat", "Data/e.dat"})
        WriteBytes(fixture.game + name, name);
    fixture.Open()->pumSnapshotClick();
    AwaitJobs(fixture.form.get());
    WriteBytes(fixture.game + "a.txt", "changed");
    QVERIFY(QFile::remove(fixture.game + "b.txt"));
    WriteBytes(fixture.game + "n.txt", "new");
}

void TestCompareWindow::compareShowsFourResults()
{
    TGameFixture fixture;
    PrepareChangedGame(fixture);
    TfrmCompare window(fixture.dialogs, fixture.form->Session(), fixture.form.get());
    // Close stays disabled from construction until the background comparison fills the list.
    QVERIFY(!window.cmdClose->isEnabled());
    window.show();
    QTRY_VERIFY(window.cmdClose->isEnabled());
    QVERIFY(window.cmdSave->isEnabled());
    QVERIFY(!window.pbProgress->isVisible());
    // Rows come sorted by name ascending, and the Data/ folder has a row of its own.
    QCOMPARE(ShownRows(window), (QStringList{"a.txt\tDIFFERENT", "b.txt\tREMOVED", "c.txt\tSAME", "Data/\tSAME",
                                             "Data/d.dat\tSAME", "Data/e.dat\tSAME", "n.txt\tNEW"}));
    QCOMPARE(window.lblSummary->text(), QString("SAME: 4  DIFFERENT: 1  NEW: 1  REMOVED: 1"));
    QCOMPARE(window.lblPath->text(), fixture.game);
    QVERIFY2(window.lblCompareDetails->text().startsWith("Comparing files as at "),
             qPrintable(window.lblCompareDetails->text()));
    QCOMPARE(window.windowTitle(), QString("Compare"));
    QCOMPARE(window.size(), QSize(645, 392));

    // When QVORA_COMPARE_SCREENSHOT names a file, the filled window is saved there as an image.
    const QString shot = qEnvironmentVariable("QVORA_COMPARE_SCREENSHOT");
    if (!shot.isEmpty())
        QVERIFY(window.grab().save(shot));
}

void TestCompareWindow::sortingClicksPersist()
{
    TGameFixture fixture;
    PrepareChangedGame(fixture);
    TfrmCompare window(fixture.dialogs, fixture.form->Session(), fixture.form.get());
    window.show();
    QTRY_VERIFY(window.cmdClose->isEnabled());
    const QStringList byName{"a.txt\tDIFFERENT", "b.txt\tREMOVED", "c.txt\tSAME", "Data/\tSAME",
                             "Data/d.dat\tSAME", "Data/e.dat\tSAME", "n.txt\tNEW"};
    QStringList byNameDescending = byName;
    std::reverse(byNameDescending.begin(), byNameDescending.end());
    QCOMPARE(ShownRows(window), byName);

    // A click on the sorted column flips its order; a click on another column sorts that one
    // ascending.
    ClickHeader(window, 0);
    QCOMPARE(ShownRows(window), byNameDescending);
    QCOMPARE(window.Descending, true);
    ClickHeader(window, 0);
    QCOMPARE(ShownRows(window), byName);
    ClickHeader(window, 1);
    QCOMPARE(window.SortedColumn, 1);
    QCOMPARE(window.Descending, false);
    QStringList details;
    for (const QString &row : ShownRows(window))
        details.append(row.section('\t', 1));
    // Details sort as text, so NEW comes before REMOVED and SAME.
    QCOMPARE(details, (QStringList{"DIFFERENT", "NEW", "REMOVED", "SAME", "SAME", "SAME", "SAME"}));

    // Closing drops the rows and disables the buttons; the next comparison keeps the order.
    window.cmdClose->click();
    QCOMPARE(window.lvCompare->topLevelItemCount(), 0);
    QVERIFY(!window.cmdClose->isEnabled());
    QVERIFY(!window.cmdSave->isEnabled());
    window.show();
    QTRY_VERIFY(window.cmdClose->isEnabled());
    // Reopening keeps the detail sort: DIFFERENT then NEW lead, not the name order.
    QCOMPARE(ShownRows(window).first(), QString("a.txt\tDIFFERENT"));
    QCOMPARE(ShownRows(window).at(1), QString("n.txt\tNEW"));
}

void TestCompareWindow::saveWritesHeadingAndRows()
{
    TGameFixture fixture;
    PrepareChangedGame(fixture);
    TfrmCompare window(fixture.dialogs, fixture.form->Session(), fixture.form.get());
    window.show();
    QTRY_VERIFY(window.cmdClose->isEnabled());
    ClickHeader(window, 0);
    const QString target = fixture.dir.path() + "/list.txt";
    fixture.dialogs.fileToSave = target;
    window.cmdSave->click();
    // The saved file starts with the details line, the game folder and a blank line, then the rows
    // in their shown order.
    QStringList expected{window.lblCompareDetails->text(), fixture.game, QString()};
    expected.append(ShownRows(window));
    QCOMPARE(ReadBytes(target), textfile::encodeLines(expected));
    // Descending by name puts n.txt first, so the saved order follows the view.
    QCOMPARE(expected.at(3), QString("n.txt\tNEW"));
}

void TestCompareWindow::tasksMenuOpensCompareModally()
{
    TGameFixture fixture;
    PrepareChangedGame(fixture);
    TfrmMainForm *form = fixture.form.get();
    form->UpdateTasksMenu();
    QVERIFY(form->pumCompare->isEnabled());
    QStringList rows;
    // The callback gets the modal window, waits for its list, takes the rows and clicks Close, so
    // trigger can return.
    TModalAnswer answer([&](QWidget *modal) {
        auto *window = qobject_cast<TfrmCompare *>(modal);
        QVERIFY(window);
        QVERIFY(QTest::qWaitFor([&] { return window->cmdClose->isEnabled(); }));
        rows = ShownRows(*window);
        window->cmdClose->click();
    });
    form->pumCompare->trigger();
    QCOMPARE(answer.count, 1);
    QCOMPARE(rows.size(), 7);
    QVERIFY(frmCompare);
    // The global frmCompare outlives the modal run, with its rows dropped by Close.
    QCOMPARE(frmCompare->lvCompare->topLevelItemCount(), 0);
}

QTEST_MAIN(TestCompareWindow)
#include "test_compare_window.moc"
