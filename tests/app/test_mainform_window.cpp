// The main window's lists, buttons, keys and layout on real mods folders.
#include "support/fixture.h"

#include "base/version.h"
#include "engine/activationrecord.h"
#include "watch/directorywatch.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>

class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void hiddenReservedAndFilesAreNeverListed();
    void activatedListFollowsKeyOrder_data();
    void activatedListFollowsKeyOrder();
    void keyFormsShowFolderNames();
    void zeroValuedKeyIsAvailableOnly();
    void overwrittenModIsGreyUntilItsListEmpties();
    void buttonsFollowSelection();
    void newModFolderTakesSmallestFreeNumber();
    void watcherSkipsRefreshForSelectedNewFolder();
    void modsFolderGoneAndBack();
    void changeSkippedDuringEditIsMadeUp();
    void dragOntoSameListIsRefused();
    void resizeSharesWidthAndStatusPanel();
    void summaryLine();
    void listsFollowOtherPrograms();
    void keysAndLinks();
};

void TestMainForm::hiddenReservedAndFilesAreNeverListed()
{
    TGameFixture fx;
    fx.AddMod("A");
    fx.AddMod("!backup");
    fx.AddMod(".B");
    WriteBytes(fx.mods + "C.txt", "x");
    WriteBytes(fx.mods + "QVORA.ini", "[MODS]\r\nA=1\r\n");
    TfrmMainForm *f = fx.Open();
    QCOMPARE(TGameFixture::Captions(f->lvAvail), QStringList());
    QCOMPARE(TGameFixture::Captions(f->lvActiv), QStringList{"A"});
}

void TestMainForm::activatedListFollowsKeyOrder_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("values in order") << QByteArray("[MODS]\r\nZ=1\r\nA=2\r\n");
    QTest::newRow("values swapped") << QByteArray("[MODS]\r\nZ=2\r\nA=1\r\n");
    // The INI rule, as enable and disable read it: a key counts once, with its first value.
    QTest::newRow("duplicated keys by their first line")
        << QByteArray("[MODS]\r\nZ=1\r\nA=1\r\nA=0\r\nz=0\r\nA=3\r\n");
}

void TestMainForm::activatedListFollowsKeyOrder()
{
    QFETCH(QByteArray, record);
    TGameFixture fx;
    fx.AddMod("A");
    fx.AddMod("Z");
    fx.AddMod("m");
    WriteBytes(fx.mods + "QVORA.ini", record);
    TfrmMainForm *f = fx.Open();
    QCOMPARE(TGameFixture::Captions(f->lvActiv), (QStringList{"Z", "A"}));
    QCOMPARE(TGameFixture::Captions(f->lvAvail), QStringList{"m"});
}

void TestMainForm::keyFormsShowFolderNames()
{
    TGameFixture fx;
    fx.AddMod("x=y");
    fx.AddMod("[test]");
    fx.AddMod("plain");
    WriteBytes(fx.mods + "QVORA.ini", "[MODS]\r\nx:y=1\r\n<test]=2\r\n");
    TfrmMainForm *f = fx.Open();
    QCOMPARE(TGameFixture::Captions(f->lvActiv), (QStringList{"x=y", "[test]"}));
    QCOMPARE(TGameFixture::Captions(f->lvAvail), QStringList{"plain"});
}

// A key of value 0 names a mod that is not activated: it is available only.
void TestMainForm::zeroValuedKeyIsAvailableOnly()
{
    TGameFixture fx;
    fx.AddMod("A");
    fx.AddMod("B");
    WriteBytes(fx.mods + "QVORA.ini", "[MODS]\r\nA=0\r\nB=1\r\n");
    TfrmMainForm *f = fx.Open();
    QCOMPARE(TGameFixture::Captions(f->lvAvail), QStringList{"A"});
    QCOMPARE(TGameFixture::Captions(f->lvActiv), QStringList{"B"});
}

void TestMainForm::overwrittenModIsGreyUntilItsListEmpties()
{
    TGameFixture fx;
    fx.AddMod("A");
    fx.AddMod("B");
    WriteBytes(fx.mods + "QVORA.ini",
              "[MODS]\r\nA=1\r\nB=2\r\n[DEPENDANCIES]\r\nA=\"B\"\r\n");
    TfrmMainForm *f = fx.Open();
    const QPalette palette = f->lvActiv->palette();
    const QColor grey = palette.color(QPalette::Disabled, QPalette::Text);
    const QColor normal = palette.color(QPalette::Active, QPalette::Text);
    QVERIFY(grey != normal);
    QCOMPARE(f->lvActivCustomDrawItem("A", palette), grey);
    QCOMPARE(f->lvActivCustomDrawItem("B", palette), normal);
    // Written as another program would: the window reads the record again when it sees that.
    TActivationRecord(fx.mods).RemoveFromOverwriters("B");
    QTRY_COMPARE(f->lvActivCustomDrawItem("A", palette), normal);
}

void TestMainForm::buttonsFollowSelection()
{
    TGameFixture fx;
    fx.AddMod("A");
    fx.AddMod("B");
    WriteBytes(fx.mods + "QVORA.ini", "[MODS]\r\nB=1\r\n");
    TfrmMainForm *f = fx.Open();
    QVERIFY(!f->cmdEnable->isEnabled());
    QVERIFY(!f->cmdDisable->isEnabled());
    QVERIFY(f->cmdDisableAll->isEnabled());
    f->lvAvail->item(0)->setSelected(true);
    QVERIFY(f->cmdEnable->isEnabled());
    f->lvActiv->item(0)->setSelected(true);
    QVERIFY(f->cmdDisable->isEnabled());
    f->lvAvail->clearSelection();
    QVERIFY(!f->cmdEnable->isEnabled());
}

void TestMainForm::newModFolderTakesSmallestFreeNumber()
{
    TGameFixture fx;
    fx.AddMod("My New Mod Folder (1)");
    fx.AddMod("My New Mod Folder (2)");
    fx.AddMod("Other");
    TfrmMainForm *f = fx.Open();
    f->lvAvail->item(0)->setSelected(true);
    QTest::keyClick(f->lvAvail, Qt::Key_F7);
    QVERIFY(QFileInfo(fx.mods + "My New Mod Folder (3)").isDir());
    const QList<QListWidgetItem *> selected = f->lvAvail->selectedItems();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first()->text(), QString("My New Mod Folder (3)"));
    QVERIFY(f->lvAvail->IsEditing());

    // Finishing the edit renames the folder.
    auto *editor = f->lvAvail->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText("Renamed");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(QFileInfo(fx.mods + "Renamed").isDir());
    QVERIFY(!QFileInfo::exists(fx.mods + "My New Mod Folder (3)"));
    QVERIFY(TGameFixture::IndexOf(f->lvAvail, "Renamed") >= 0);

    // A name that differs from another mod's only in letter case is refused like a taken one;
    // a mod may change the case of its own name.
    QListWidgetItem *other = f->lvAvail->item(TGameFixture::IndexOf(f->lvAvail, "Other"));
    other->setText("RENAMED");
    QCOMPARE(other->text(), QString("Other"));
    QVERIFY(QFileInfo(fx.mods + "Other").isDir());
    QVERIFY(!QFileInfo::exists(fx.mods + "RENAMED"));
    other->setText("OTHER");
    // The rename is a job: the lists may be read afresh (the watcher) before it ends.
    QTRY_VERIFY(QFileInfo(fx.mods + "OTHER").isDir());
    AwaitJobs(f);
    QVERIFY(TGameFixture::IndexOf(f->lvAvail, "OTHER") >= 0);
}

void TestMainForm::watcherSkipsRefreshForSelectedNewFolder()
{
    TGameFixture fx;
    fx.AddMod("A");
    TfrmMainForm *f = fx.Open();
    f->NewModFolder();
    // A refresh now would end the edit and lose the selection.
    f->WatcherNotify(nullptr, TWatchAction::waAdded, "My New Mod Folder (1)");
    QVERIFY(f->lvAvail->IsEditing());
    QCOMPARE(f->lvAvail->selectedItems().first()->text(), QString("My New Mod Folder (1)"));

    // Another folder's notification refreshes, once the edit is over.
    QTest::keyClick(f->lvAvail->findChild<QLineEdit *>(), Qt::Key_Escape);
    QTRY_VERIFY(!f->lvAvail->IsEditing());
    fx.AddMod("Later");
    f->WatcherNotify(nullptr, TWatchAction::waModified, "Later");
    QCOMPARE(TGameFixture::IndexOf(f->lvAvail, "Later"), -1);
    f->WatcherNotify(nullptr, TWatchAction::waAdded, "Later");
    QVERIFY(TGameFixture::IndexOf(f->lvAvail, "Later") >= 0);
}

void TestMainForm::changeSkippedDuringEditIsMadeUp()
{
    TGameFixture fx;
    fx.AddMod("A");
    TfrmMainForm *f = fx.Open();
    // Only the notification below may tell the window about the new folder.
    f->FDirectoryWatch->Stop();
    f->lvAvail->item(0)->setSelected(true);
    f->pumRenameClick();
    QVERIFY(f->lvAvail->IsEditing());
    fx.AddMod("Later");
    f->WatcherNotify(nullptr, TWatchAction::waAdded, "Later");
    QVERIFY(f->lvAvail->IsEditing());
    QCOMPARE(TGameFixture::Captions(f->lvAvail), QStringList{"A"});

    QTest::keyClick(f->lvAvail->findChild<QLineEdit *>(), Qt::Key_Escape);
    QTRY_COMPARE(TGameFixture::Captions(f->lvAvail), (QStringList{"A", "Later"}));
}

void TestMainForm::dragOntoSameListIsRefused()
{
    TGameFixture fx;
    fx.AddMod("A");
    fx.AddMod("B");
    WriteBytes(fx.mods + "QVORA.ini", "[MODS]\r\nB=1\r\n");
    TfrmMainForm *f = fx.Open();
    f->lvActiv->item(0)->setSelected(true);
    QVERIFY(!f->lvActivDragOver(f->lvActiv));
    QVERIFY(f->lvAvailDragOver(f->lvActiv));
    // From the available list only with a selection.
    QVERIFY(!f->lvActivDragOver(f->lvAvail));
    f->lvAvail->item(0)->setSelected(true);
    QVERIFY(f->lvActivDragOver(f->lvAvail));
    QVERIFY(!f->lvAvailDragOver(f->lvAvail));
}

void TestMainForm::resizeSharesWidthAndStatusPanel()
{
    TGameFixture fx;
    TfrmMainForm *f = fx.Open();
    f->resize(800, 600);
    QCOMPARE(f->sbPanel0->width() > 0 ? f->sbPanel0->minimumWidth() : -1, 600);
    QCOMPARE(f->cmdEnable->x(), (800 - 86) / 2);
    QCOMPARE(f->lvAvail->width(), f->cmdEnable->x() - 14);
    QCOMPARE(f->lvActiv->x(), f->cmdEnable->x() + f->cmdEnable->width() + 6);
    QCOMPARE(f->lvActiv->width(), f->lvAvail->width());
    QCOMPARE(f->Label2->x(), f->lvActiv->x());
    QCOMPARE(f->lvAvail->height(), 600 - 96 - 26);
}

void TestMainForm::summaryLine()
{
    TGameFixture fx;
    fx.AddMod("A");
    fx.AddMod("B");
    fx.AddMod("C");
    WriteBytes(fx.mods + "QVORA.ini", "[MODS]\r\nC=1\r\n");
    TfrmMainForm *f = fx.Open();
    QCOMPARE(f->StatusText(), QString("3 mod mevcut (1 aktif)"));
}

void TestMainForm::listsFollowOtherPrograms()
{
    TGameFixture fx;
    fx.AddMod("A");
    TfrmMainForm *f = fx.Open();
    QVERIFY(f->FDirectoryWatch && f->FDirectoryWatch->Running());
    QCOMPARE(QProcess::execute("mkdir", {fx.mods + "FromOutside"}), 0);
    QTRY_VERIFY(TGameFixture::IndexOf(f->lvAvail, "FromOutside") >= 0);
    QCOMPARE(QProcess::execute("mv", {fx.mods + "A", fx.mods + "B"}), 0);
    QTRY_VERIFY(TGameFixture::IndexOf(f->lvAvail, "B") >= 0);
    QCOMPARE(TGameFixture::IndexOf(f->lvAvail, "A"), -1);
    QCOMPARE(QProcess::execute("rmdir", {fx.mods + "B"}), 0);
    QTRY_COMPARE(TGameFixture::IndexOf(f->lvAvail, "B"), -1);

    // Files written in the mods folder (the activation record is replaced through a
    // temporary file) leave the lists and their selection alone.
    f->lvAvail->item(0)->setSelected(true);
    WriteBytes(fx.mods + "QVORA.ini.tmp", "[MODS]\r\n");
    QCOMPARE(QProcess::execute("mv", {fx.mods + "QVORA.ini.tmp", fx.mods + "QVORA.ini"}), 0);
    // Proving that nothing arrives needs a bounded wait.
    QTest::qWait(300);
    QCOMPARE(f->lvAvail->selectedItems().size(), 1);
    f->close();
    QVERIFY(!f->FDirectoryWatch->Running());
    QVERIFY(!f->FRecordWatch->Running());
}

void TestMainForm::keysAndLinks()
{
    TGameFixture fx;
    TfrmMainForm *f = fx.Open();
    QTest::keyClick(f->lvAvail, Qt::Key_F1);
    QCOMPARE(fx.dialogs.openedUrls, QStringList{QVORA_USER_GUIDE_URL});
    fx.AddMod("Fresh");
    QTest::keyClick(f->lvActiv, Qt::Key_F5);
    QCOMPARE(TGameFixture::Captions(f->lvAvail), QStringList{"Fresh"});

    // The tasks menu: compare needs a snapshot, export needs an activated mod.
    f->UpdateTasksMenu();
    QVERIFY(!f->pumCompare->isEnabled());
    QVERIFY(!f->pumExport->isEnabled());
    WriteBytes(fx.mods + "QVORA file snapshot.txt", "");
    WriteBytes(fx.mods + "QVORA.ini", "[MODS]\r\nFresh=1\r\n");
    f->RefreshLists();
    f->UpdateTasksMenu();
    QVERIFY(f->pumCompare->isEnabled());
    QVERIFY(f->pumExport->isEnabled());

    // The disable-all button asks first; No changes nothing.
    fx.dialogs.answers << TDialogs::anNo;
    f->cmdDisableAll->click();
    QCOMPARE(fx.dialogs.shown.size(), 1);
    QCOMPARE(fx.dialogs.shown.first().text,
             QString("Are you sure you wish to disable *all* activated mods?"));
    QCOMPARE(fx.dialogs.shown.first().title, QString("Disable all mods"));
    QCOMPARE(f->lvActiv->count(), 1);
}

// The mods folder deleted under the window: one message, empty lists; made again, the lists
// follow it and the next command makes the stores again, as a start would.
void TestMainForm::modsFolderGoneAndBack()
{
    TGameFixture fx;
    fx.AddMod("A", {"a.txt"});
    TfrmMainForm *f = fx.Open();
    QCOMPARE(TGameFixture::Captions(f->lvAvail), QStringList{"A"});
    QVERIFY(QDir(fx.mods).removeRecursively());
    QTRY_COMPARE(fx.dialogs.shown.size(), 1);
    QVERIFY2(fx.dialogs.shown.first().text.startsWith("The mods folder \"" + fx.mods.chopped(1) + "\" is gone"),
             qPrintable(fx.dialogs.shown.first().text));
    QCOMPARE(f->lvAvail->count(), 0);

    fx.AddMod("B", {"b.txt"});
    QTRY_COMPARE(TGameFixture::Captions(f->lvAvail), QStringList{"B"});
    std::optional<int> result;
    QString messages;
    f->Session().RunForwarded({"/e", "B"}, [&](int value, const QString &said) {
        result = value;
        messages = said;
    });
    AwaitJobs(f);
    QCOMPARE(result, std::optional<int>(1));
    QCOMPARE(messages, QString());
    QCOMPARE(ReadBytes(fx.game + "b.txt"), QByteArray("content of B/b.txt"));
    QVERIFY(QFileInfo(fx.mods + "!INSTLOGS/B install.log").isFile());
    QCOMPARE(TGameFixture::Captions(f->lvActiv), QStringList{"B"});
    // The folder's own watch is back: a new mod appears without a refresh asked for.
    fx.AddMod("C");
    QTRY_COMPARE(TGameFixture::Captions(f->lvAvail), QStringList{"C"});
    QCOMPARE(fx.dialogs.shown.size(), 1);
    QVERIFY(fx.dialogs.errors.isEmpty());
}

QTEST_MAIN(TestMainForm)
#include "test_mainform_window.moc"
