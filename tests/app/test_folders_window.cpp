// The main window's actions on mod folders: rename, delete, import, drop, the pop-up menus
// with documentation entries, pointer and tool tips.
#include "support/fixture.h"

#include "app/dialogs.h"
#include "base/version.h"
#include "library/modfolders.h"
#include "platform/filelock.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDropEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QToolTip>
#include <QUrl>

#include <future>

namespace {

// The user's folders inside the test's own folder, so that the trash is looked for there.
class TUserFolders {
public:
    // Points HOME and XDG_DATA_HOME into the test's folder for the object's lifetime, after saving
    // the old values. With dataFolder false only "home" is made, so the ".local/share" folder that
    // the trash lives under does not exist yet and the code under test must cope with that.
    explicit TUserFolders(const QString &root, bool dataFolder = true)
        : FHome(qgetenv("HOME")), FData(qgetenv("XDG_DATA_HOME"))
    {
        // The variables are set before the window opens and stay set until the object is destroyed
        // at the end of the test.
        qputenv("HOME", QFile::encodeName(root + "home"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + "home/.local/share"));
        QDir().mkpath(root + (dataFolder ? "home/.local/share" : "home"));
        // Trash is the "files" folder of the freedesktop trash under the new data folder; it is
        // set whether or not it exists yet, so tests can read deleted mods from it afterwards.
        Trash = root + "home/.local/share/Trash/files/";
    }
    // Puts back the values saved by the constructor, so that later tests in the same run see the
    // user's own folders again.
    ~TUserFolders()
    {
        qputenv("HOME", FHome);
        qputenv("XDG_DATA_HOME", FData);
    }
    // Absolute path, ending in "/", where a trashed mod folder is expected to appear under its own
    // name.
    QString Trash;

private:
    // HOME and XDG_DATA_HOME as they were before the constructor changed them.
    QByteArray FHome, FData;
};

// Returns null when no item has that caption, so callers can also use it to test that an item is
// absent.
QListWidgetItem *Item(QListWidget *list, const QString &caption)
{
    const int i = TGameFixture::IndexOf(list, caption);
    return i < 0 ? nullptr : list->item(i);
}

// Every caption must be in the list: Item's null result is dereferenced here without a check.
void Select(QListWidget *list, const QStringList &captions)
{
    list->clearSelection();
    for (const QString &caption : captions)
        Item(list, caption)->setSelected(true);
}

// Collects the texts of the dialogs shown, in the order they were shown, so a whole sequence can
// be compared with one QStringList.
QStringList Texts(const QList<TScriptedDialogs::Shown> &shown)
{
    QStringList out;
    for (const TScriptedDialogs::Shown &s : shown)
        out << s.text;
    return out;
}

// Separators become "-", so the available list's menu reads {"Explore", "-", "Delete", "Rename",
// "-", ...} and can be compared as a list.
QStringList ActionTexts(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << (a->isSeparator() ? QString("-") : a->text());
    return out;
}

// A right-click on the item (or at a point) of the list.
void RightClick(QListWidget *list, const QPoint &pos,
                QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse)
{
    // The event carries both the position inside the viewport and the same point on the screen, as
    // a real click does.
    QContextMenuEvent event(reason, pos, list->viewport()->mapToGlobal(pos));
    // A mouse right-click goes to the viewport, where the items are drawn and hit; a keyboard
    // request goes to the list widget itself, as a menu key would.
    QApplication::sendEvent(reason == QContextMenuEvent::Mouse ? list->viewport() : static_cast<QWidget *>(list),
                            &event);
}

// visualItemRect is in viewport coordinates, which is what RightClick and the tool-tip events sent
// to the viewport expect.
QPoint CentreOf(QListWidget *list, const QString &caption)
{
    return list->visualItemRect(Item(list, caption)).center();
}

// Takes the addresses the desktop would be asked to open.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Registers this object for each scheme, so QDesktopServices::openUrl hands those addresses to
    // the slot "open" instead of the desktop.
    explicit TUrlCatcher(const QStringList &schemes) : FSchemes(schemes)
    {
        for (const QString &scheme : FSchemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // Unregisters every scheme, so no later openUrl call reaches this object after it is gone.
    ~TUrlCatcher() override
    {
        for (const QString &scheme : FSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // The addresses received, in the order openUrl was called.
    QList<QUrl> Urls;

public slots:
    // Found by its name: the string "open" given to setUrlHandler must match this slot's name.
    void open(const QUrl &url) { Urls << url; }

private:
    // The schemes to unregister on destruction.
    QStringList FSchemes;
};

} // namespace

// Each test builds its own game folder through TGameFixture and opens a fresh main window on it.
class TestFoldersWindow : public QObject {
    Q_OBJECT
private slots:
    void renameRefusesWithAReason_data();
    void renameRefusesWithAReason();
    void renameByKeys();
    void deleteGoesToTheTrash_data();
    void deleteGoesToTheTrash();
    void shiftDeleteIsPermanent();
    void activatedModsAreNotTouched();
    void deleteOfAModActivatedMeanwhileIsRefused();
    void renameWaitsForTheWriterLock();
    void importMovesOrCopies_data();
    void importMovesOrCopies();
    void importRefusals_data();
    void importRefusals();
    void dropOfFoldersAndAFile_data();
    void dropOfFoldersAndAFile();
    void rightClickSelectsOnlyThatItem();
    void popupMenusWithDocumentation();
    void activatedMenuAfterAnUndocumentedMod();
    void exploreOpensTheNamedFolder();
    void toolTipAndPointer();
};

// Each row edits the caption of "Mod" and expects exactly this one message, compared as a whole
// string, so any change of wording must be made here too.
void TestFoldersWindow::renameRefusesWithAReason_data()
{
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty after trimming") << "   " << "The name of a mod cannot be empty.";
    QTest::newRow("leading dot") << ".Mod"
                                 << "\".Mod\" begins with a dot, which would hide the mod; choose a name "
                                    "without a leading dot.";
    QTest::newRow("pasted colon") << "a:b"
                                  << "\"a:b\" cannot be the name of a mod: the name holds one of the "
                                     "characters \" * / : < > ? \\ |.";
    QTest::newRow("leaving the mods folder") << "../Up"
                                             << "\"../Up\" cannot be the name of a mod: the name holds one "
                                                "of the characters \" * / : < > ? \\ |.";
    QTest::newRow("backup store") << "!Backup"
                                  << "\"!Backup\" is the name of a folder in which QVORA keeps its own "
                                     "records; choose another name.";
    // A folder named "Other" exists, so "other" is refused even where the file system tells the
    // two spellings apart.
    QTest::newRow("case twin") << "other"
                               << "The mods folder already holds \"Other\" (letter case aside); choose "
                                  "another name.";
    // "Active" is named only in the activation record written by the test; no such folder is
    // added, so the refusal rests on the record alone.
    QTest::newRow("an activated mod's name") << "Active"
                                             << "The mod \"Active\" is activated. Deactivate it first: its "
                                                "install log and backups belong to its folder's name.";
    QTest::newRow("the snapshot's name") << "QVORA file SNAPSHOT.txt"
                                         << "\"QVORA file SNAPSHOT.txt\" is the name of a file that QVORA keeps "
                                            "in the mods folder; choose another name.";
    QTest::newRow("trailing dot") << "Mod v2."
                                  << "\"Mod v2.\" cannot be the name of a mod: the name ends with a dot or a "
                                     "blank, which Windows drops.";
    QTest::newRow("device name with an extension") << "LPT1.mod"
                                                   << "\"LPT1.mod\" cannot be the name of a mod: the name is "
                                                      "reserved for a device on Windows (CON, PRN, AUX, NUL, COM1 "
                                                      "to COM9, LPT1 to LPT9, with or without an extension).";
    // Each "é" takes 2 bytes in UTF-8, so 122 of them take 244 bytes, one more than the 243 the
    // message allows.
    QTest::newRow("too long for its install log")
        << QString(122, u'\u00E9')
        << "\"" + QString(122, u'\u00E9') + "\" cannot be the name of a mod: the name takes more than 243 "
                                             "bytes (UTF-8), so its install log's name would be longer than "
                                             "the 255 bytes a file name may have.";
    // A no-break space and an ideographic space, both trimmed like ordinary blanks, leave an empty
    // name.
    QTest::newRow("no-break spaces trimmed to nothing") << "\u00A0\u3000" << "The name of a mod cannot be empty.";
}

void TestFoldersWindow::renameRefusesWithAReason()
{
    QFETCH(QString, edited);
    QFETCH(QString, message);
    TGameFixture fx;
    fx.AddMod("Mod");
    fx.AddMod("Other");
    // Marks "Active" as activated in the mods folder's record before the window reads it.
    WriteBytes(fx.mods + "QVORA.ini", "[MODS]\r\nActive=1\r\n");
    TfrmMainForm *f = fx.Open();
    QListWidgetItem *item = Item(f->lvAvail, "Mod");
    // Setting the item's text is how an inline edit commits; the refused name must put the caption
    // back at once.
    item->setText(edited);
    QCOMPARE(item->text(), QString("Mod"));
    QVERIFY(QFileInfo(fx.mods + "Mod").isDir());
    // The message may come after the edit returns, so it is waited for rather than checked at
    // once.
    QTRY_COMPARE(Texts(fx.dialogs.shown), QStringList{message});
}

void TestFoldersWindow::renameByKeys()
{
    TGameFixture fx;
    fx.AddMod("Mod");
    fx.AddMod("Zed");
    TfrmMainForm *f = fx.Open();
    f->lvAvail->setFocus();
    // F2 without a selection does nothing.
    f->lvAvail->clearSelection();
    // With the list focused but nothing selected, F2 must not start an editor.
    QTest::keyClick(f->lvAvail, Qt::Key_F2);
    QVERIFY(!f->lvAvail->IsEditing());

    // F2 edits the selected item; refused characters are dropped as they are typed.
    Select(f->lvAvail, {"Mod"});
    QTest::keyClick(f->lvAvail, Qt::Key_F2);
    QVERIFY(f->lvAvail->IsEditing());
    // The inline editor is a QLineEdit child of the viewport while the edit lasts.
    auto *editor = f->lvAvail->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->clear();
    // Typed "My:Mod?<2>|*" keeps only "MyMod2": each of : ? < > | * is dropped as it arrives.
    QTest::keyClicks(editor, "My:Mod?<2>|*");
    QCOMPARE(editor->text(), QString("MyMod2"));
    // Del while editing goes to the editor and deletes no mod.
    QTest::keyClick(editor, Qt::Key_Delete);
    QVERIFY(QFileInfo(fx.mods + "Zed").isDir());
    // Return commits the edit; the folder is renamed later, hence the waiting check that follows.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(QFileInfo(fx.mods + "MyMod2").isDir());
    QVERIFY(Item(f->lvAvail, "MyMod2"));

    // Letter case alone: the folder takes the new spelling.
    Select(f->lvAvail, {"MyMod2"});
    // The menu's Rename opens the same inline editor that F2 does.
    f->pumRename->trigger();
    editor = f->lvAvail->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    // Leading and trailing blanks are trimmed, leaving "MYMOD2", which differs from the old name
    // only in letter case.
    editor->setText("  MYMOD2 ");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(QFileInfo(fx.mods + "MYMOD2").isDir());
    // The old spelling must be gone, not kept beside the new one.
    QVERIFY(!QDir(fx.mods).entryList().contains("MyMod2"));
    QVERIFY(Item(f->lvAvail, "MYMOD2"));
    // A rename that succeeds shows no message at all.
    QVERIFY(fx.dialogs.shown.isEmpty());
}

void TestFoldersWindow::deleteGoesToTheTrash_data()
{
    QTest::addColumn<bool>("dataFolder");
    QTest::newRow("data folder present") << true;
    QTest::newRow("data folder missing") << false;
}

// Run once with the trash's parent folder present and once without it.
void TestFoldersWindow::deleteGoesToTheTrash()
{
    QFETCH(bool, dataFolder);
    TGameFixture fx;
    const TUserFolders user(fx.game, dataFolder);
    fx.AddMod("A", {"a.txt"});
    fx.AddMod("B", {"b.txt"});
    fx.AddMod("C");
    TfrmMainForm *f = fx.Open();
    // Two items selected, so the question counts them instead of naming them.
    Select(f->lvAvail, {"A", "B"});
    f->lvAvail->setFocus();

    // No changes nothing.
    QTest::keyClick(f->lvAvail, Qt::Key_Delete);
    AwaitJobs(f);
    // With no answer queued, the first Delete only asks; the list and folders are left as they
    // were.
    QCOMPARE(Texts(fx.dialogs.shown), QStringList{"Move 2 items to the trash?"});
    QCOMPARE(f->lvAvail->count(), 3);
    QVERIFY(QFileInfo(fx.mods + "A").isDir());

    // Queues a Yes for the next question, so the second Delete goes through.
    fx.dialogs.answers << TDialogs::anYes;
    QTest::keyClick(f->lvAvail, Qt::Key_Delete);
    AwaitJobs(f);
    QCOMPARE(TGameFixture::Captions(f->lvAvail), QStringList{"C"});
    QVERIFY(!QFileInfo::exists(fx.mods + "A"));
    QCOMPARE(ReadBytes(user.Trash + "A/a.txt"), QByteArray("content of A/a.txt"));
    QCOMPARE(ReadBytes(user.Trash + "B/b.txt"), QByteArray("content of B/b.txt"));
    // The current folder (the game folder) received nothing.
    QVERIFY(!QFileInfo::exists(fx.game + "files"));
    // "files" and "info" are the trash's own subfolder names; finding them in the game folder
    // would mean a trash was made relative to it.
    QVERIFY(!QFileInfo::exists(fx.game + "info"));
}

void TestFoldersWindow::shiftDeleteIsPermanent()
{
    TGameFixture fx;
    const TUserFolders user(fx.game);
    fx.AddMod("A", {"a.txt"});
    fx.AddMod("B");
    TfrmMainForm *f = fx.Open();
    Select(f->lvAvail, {"A"});
    f->lvAvail->setFocus();
    fx.dialogs.answers << TDialogs::anYes;
    // Shift with Delete asks a different question and skips the trash.
    QTest::keyClick(f->lvAvail, Qt::Key_Delete, Qt::ShiftModifier);
    AwaitJobs(f);
    // One item selected, so the question names it instead of counting.
    QCOMPARE(Texts(fx.dialogs.shown), QStringList{"Permanently delete \"A\"?"});
    QVERIFY(!QFileInfo::exists(fx.mods + "A"));
    QVERIFY(!QFileInfo::exists(user.Trash + "A"));
    QCOMPARE(TGameFixture::Captions(f->lvAvail), QStringList{"B"});
}

void TestFoldersWindow::activatedModsAreNotTouched()
{
    // A mod with an install log is activated, even when the record misses it and the
    // available list shows it.
    TGameFixture fx;
    const TUserFolders user(fx.game);
    fx.AddMod("A");
    // An empty file named "A install.log" in "!INSTLOGS" is enough to make "A" count as activated.
    WriteBytes(fx.mods + "!INSTLOGS/A install.log", "");
    TfrmMainForm *f = fx.Open();
    const QString refusal = "The mod \"A\" is activated. Deactivate it first: its install log and "
                            "backups belong to its folder's name.";
    Select(f->lvAvail, {"A"});
    f->lvAvail->setFocus();
    QTest::keyClick(f->lvAvail, Qt::Key_Delete);
    AwaitJobs(f);
    QCOMPARE(Texts(fx.dialogs.shown), QStringList{refusal});
    QVERIFY(QFileInfo(fx.mods + "A").isDir());

    // Cleared so that the rename's refusal is checked on its own.
    fx.dialogs.shown.clear();
    // A rename of the activated mod is refused with the same message and the caption reverts.
    Item(f->lvAvail, "A")->setText("B");
    QCOMPARE(Item(f->lvAvail, "A")->text(), QString("A"));
    QVERIFY(QFileInfo(fx.mods + "A").isDir());
    QTRY_COMPARE(Texts(fx.dialogs.shown), QStringList{refusal});
}

// The delete is checked again when its job runs: a mod that a job queued before it activated
// is kept, named in a message; the other selected mod goes.
void TestFoldersWindow::deleteOfAModActivatedMeanwhileIsRefused()
{
    TGameFixture fx;
    const TUserFolders user(fx.game);
    fx.AddMod("Zeta", {"z.txt"});
    fx.AddMod("Other", {"o.txt"});
    TfrmMainForm *f = fx.Open();
    // The first job waits on this promise, holding back every job queued after it until the test
    // releases it.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    f->Jobs().Submit([released](const TJobContext &) { released.wait(); });
    // The enable is queued behind the blocking job, so when Delete is pressed "Zeta" is not yet
    // activated and the check at the key press lets it through.
    f->EnableMods({"Zeta"}, true);
    Select(f->lvAvail, {"Zeta", "Other"});
    f->lvAvail->setFocus();
    fx.dialogs.answers << TDialogs::anYes;
    QTest::keyClick(f->lvAvail, Qt::Key_Delete, Qt::ShiftModifier);
    // Released only after the delete is queued, so the enable runs first and the delete job must
    // find "Zeta" activated when it runs.
    release.set_value();
    AwaitJobs(f);
    QVERIFY(QFileInfo(fx.mods + "Zeta").isDir());
    // The mod's file in the game folder shows the enable did run before the delete.
    QCOMPARE(ReadBytes(fx.game + "z.txt"), QByteArray("content of Zeta/z.txt"));
    QVERIFY(!QFileInfo::exists(fx.mods + "Other"));
    QVERIFY2(Texts(fx.dialogs.shown).contains("The mod \"Zeta\" is activated. Deactivate it first: its install log "
                                              "and backups belong to its folder's name."),
             qPrintable(Texts(fx.dialogs.shown).join(" | ")));
    QCOMPARE(TGameFixture::Captions(f->lvActiv), QStringList{"Zeta"});
}

// A rename changes the mods folder like any job: while another program holds the writer lock
// it is refused with that reason, and the mod keeps its name.
void TestFoldersWindow::renameWaitsForTheWriterLock()
{
    TGameFixture fx;
    fx.AddMod("Mod");
    TfrmMainForm *f = fx.Open();
    // Holding the lock file from the test stands in for another program changing the mods folder.
    FileLock other(fx.mods + "QVORA.lock");
    // A timeout of 0 takes the lock at once or fails; the test cannot go on without it.
    QVERIFY(other.tryLock(0));
    Item(f->lvAvail, "Mod")->setText("Renamed");
    AwaitJobs(f);
    QVERIFY(QFileInfo(fx.mods + "Mod").isDir());
    QVERIFY(!QFileInfo::exists(fx.mods + "Renamed"));
    QCOMPARE(TGameFixture::Captions(f->lvAvail), QStringList{"Mod"});
    // The refusal is reported through the error list, not through the shown dialogs.
    QCOMPARE(fx.dialogs.errors.size(), 1);
    QVERIFY2(fx.dialogs.errors.first().startsWith("Another program is changing the mods"),
             qPrintable(fx.dialogs.errors.first()));
}

void TestFoldersWindow::importMovesOrCopies_data()
{
    QTest::addColumn<bool>("ctrl");
    QTest::newRow("move") << false;
    QTest::newRow("copy with Ctrl") << true;
}

void TestFoldersWindow::importMovesOrCopies()
{
    QFETCH(bool, ctrl);
    TGameFixture fx;
    // Beside the game folder: a folder of the game folder is never moved out of it.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.path() + "/";
    WriteBytes(outside + "outside/New Mod/data/x.dat", "x");
    TfrmMainForm *f = fx.Open();

    // Cancelled picker: nothing happens.
    f->pumImportMod->trigger();
    AwaitJobs(f);
    // The picker's prompt is recorded even when nothing is picked.
    QCOMPARE(fx.dialogs.pickPrompts, QStringList{"Please locate mod to import"});
    QVERIFY(!QFileInfo::exists(fx.mods + "New Mod"));

    fx.dialogs.folderToPick = outside + "outside/New Mod";
    // The key press reaches the window before the import is triggered, so the import sees Ctrl
    // held and copies.
    if (ctrl)
        QTest::keyPress(f->windowHandle(), Qt::Key_Control, Qt::ControlModifier);
    f->pumImportMod->trigger();
    AwaitJobs(f);
    // Released with no modifier left, as a keyboard reports it: later imports see no Ctrl.
    if (ctrl)
        QTest::keyRelease(f->windowHandle(), Qt::Key_Control, Qt::NoModifier);
    QCOMPARE(ReadBytes(fx.mods + "New Mod/data/x.dat"), QByteArray("x"));
    // The source folder remains only when it was copied.
    QCOMPARE(QFileInfo::exists(outside + "outside/New Mod"), ctrl);
    QVERIFY(fx.dialogs.shown.isEmpty());
    // The list follows through the directory watcher.
    QTRY_VERIFY(Item(f->lvAvail, "New Mod"));

    // Importing it again asks before replacing; Cancel leaves everything.
    WriteBytes(outside + "outside2/New Mod/data/x.dat", "second");
    fx.dialogs.folderToPick = outside + "outside2/New Mod";
    f->pumImportMod->trigger();
    AwaitJobs(f);
    QCOMPARE(fx.dialogs.shown.size(), 1);
    // Replacing an existing mod offers Yes, No and Cancel; with no answer queued nothing is
    // replaced.
    QCOMPARE(fx.dialogs.shown.first().buttons, TDialogs::btYesNoCancel);
    QCOMPARE(ReadBytes(fx.mods + "New Mod/data/x.dat"), QByteArray("x"));

    // Cancel in the progress window: the copy is not made.
    fx.dialogs.shown.clear();
    fx.dialogs.answers << TDialogs::anYes;
    // Set to the next progress report, so the copy is cancelled at its first progress call even
    // though the replace was confirmed with Yes.
    fx.dialogs.cancelAtProgress = fx.dialogs.progressCalls + 1;
    QTest::keyPress(f->windowHandle(), Qt::Key_Control, Qt::ControlModifier);
    f->pumImportMod->trigger();
    AwaitJobs(f);
    QTest::keyRelease(f->windowHandle(), Qt::Key_Control, Qt::NoModifier);
    QCOMPARE(ReadBytes(fx.mods + "New Mod/data/x.dat"), QByteArray("x"));
    // Neither the mod already in place nor the source folder changes when the copy is cancelled.
    QCOMPARE(ReadBytes(outside + "outside2/New Mod/data/x.dat"), QByteArray("second"));
}

void TestFoldersWindow::importRefusals_data()
{
    // "%1" in a message stands for the game folder's path ending in "/", or for the cleaned path
    // when the pick is the game folder itself; "%2" for the cleaned path.
    QTest::addColumn<QString>("picked"); // relative to the game folder
    QTest::addColumn<QString>("message");
    QTest::newRow("backup store's name") << "outside/!BACKUP"
                                         << "\"!BACKUP\" is the name of a folder in which QVORA keeps its "
                                            "own records; choose another name.";
    QTest::newRow("install logs' name") << "outside/!instlogs"
                                        << "\"!instlogs\" is the name of a folder in which QVORA keeps its "
                                           "own records; choose another name.";
    QTest::newRow("a mod of the mods folder") << "MODS/Mine" << "\"%1MODS/Mine\" is in the mods folder already.";
    QTest::newRow("the backup store itself") << "MODS/!BACKUP" << "\"%1MODS/!BACKUP\" is in the mods folder already.";
    // An empty pick is the game folder itself, which holds the mods folder.
    QTest::newRow("the game folder") << "" << "\"%1\" holds the mods folder itself.";
    QTest::newRow("a folder of the game folder, moved")
        << "Data" << "\"%1Data\" is a folder of the game folder \"%2\": moving it into the mods folder would take "
                     "it away from the game. Copy it instead (hold Ctrl), or move it out of the game folder first.";
    // A folder named like an activated mod is refused even from outside, because the name belongs
    // to the mod's install log and backups.
    QTest::newRow("an activated mod's name") << "outside/Active"
                                             << "The mod \"Active\" is activated. Deactivate it first: its "
                                                "install log and backups belong to its folder's name.";
    QTest::newRow("the activation record's name") << "outside/qvora.INI"
                                                  << "\"qvora.INI\" is the name of a file that QVORA keeps in the "
                                                     "mods folder; choose another name.";
    QTest::newRow("a device name") << "outside/nul"
                                   << "\"nul\" cannot be the name of a mod: the name is reserved for a device on "
                                      "Windows (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with or without "
                                      "an extension).";
    QTest::newRow("a link to a folder") << "outside/Linked"
                                        << "\"%1outside/Linked\" is a symbolic link: importing it would bring in "
                                           "the link, not the folder it leads to, and a move would take the link "
                                           "away from where you made it. Import that folder instead.";
}

void TestFoldersWindow::importRefusals()
{
    QFETCH(QString, picked);
    QFETCH(QString, message);
    TGameFixture fx;
    fx.AddMod("Mine", {"m.txt"});
    fx.AddMod("Active");
    // "Active" is activated through the record, as the row of that name needs.
    WriteBytes(fx.mods + "QVORA.ini", "[MODS]\r\nActive=1\r\n");
    // One folder outside the mods folder for each name that must be refused, plus "Real", the
    // target of the link.
    for (const QString &name : QStringList{"!BACKUP", "!instlogs", "Active", "qvora.INI", "nul", "Real"})
        WriteBytes(fx.game + "outside/" + name + "/f.txt", "f");
    // The link points at an absolute path, so it would still lead to "Real" wherever it were
    // moved.
    QVERIFY(QFile::link(fx.game + "outside/Real", fx.game + "outside/Linked"));
    WriteBytes(fx.game + "Data/d.dat", "d");
    TfrmMainForm *f = fx.Open();
    const QStringList before = QDir(fx.mods).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // cleanPath drops the trailing "/" of the game folder when the pick is empty.
    fx.dialogs.folderToPick = QDir::cleanPath(fx.game + picked);
    // Called directly, with no Ctrl held, so each pick is handled as a move.
    f->pumImportModClick();
    AwaitJobs(f);
    if (message.contains("%1"))
        message = message.arg(picked.isEmpty() ? QDir::cleanPath(fx.game) : fx.game);
    if (message.contains("%2"))
        message = message.arg(QDir::cleanPath(fx.game));
    // Every refusal is one message with the same closing sentence appended on its own line.
    QCOMPARE(Texts(fx.dialogs.shown), QStringList{message + "\nNothing has been imported."});
    // Nothing moved: the picked folder is where it was and the mods folder holds what it held.
    QVERIFY(QFileInfo(fx.dialogs.folderToPick).isDir());
    // The link itself must still be there, not its target moved or copied in its place.
    QVERIFY(QFileInfo(fx.game + "outside/Linked").isSymLink());
    QCOMPARE(QDir(fx.mods).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(ReadBytes(fx.mods + "Mine/m.txt"), QByteArray("content of Mine/m.txt"));
}

void TestFoldersWindow::dropOfFoldersAndAFile_data()
{
    QTest::addColumn<bool>("ctrl");
    // A move is told only when the file manager allows it and Ctrl is not held.
    QTest::addColumn<int>("possible"); // the actions the file manager allows
    QTest::addColumn<bool>("moved");
    const int both = Qt::CopyAction | Qt::MoveAction;
    QTest::newRow("move") << false << both << true;
    QTest::newRow("copy with Ctrl") << true << both << false;
    QTest::newRow("the file manager allows a copy only") << false << int(Qt::CopyAction) << false;
}

void TestFoldersWindow::dropOfFoldersAndAFile()
{
    QFETCH(bool, ctrl);
    QFETCH(int, possible);
    QFETCH(bool, moved);
    TGameFixture fx;
    // Beside the game folder: a folder of the game folder is never moved out of it.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.path() + "/";
    WriteBytes(outside + "outside/One/1.txt", "1");
    WriteBytes(outside + "outside/Two/2.txt", "2");
    WriteBytes(outside + "outside/loose.txt", "loose");
    fx.AddMod("Inside", {"i.txt"});
    TfrmMainForm *f = fx.Open();
    QMimeData mime;
    // Two folders to import, a loose file that is not a mod, and a folder already inside the mods
    // folder.
    mime.setUrls({QUrl::fromLocalFile(outside + "outside/One"), QUrl::fromLocalFile(outside + "outside/Two"),
                  QUrl::fromLocalFile(outside + "outside/loose.txt"), QUrl::fromLocalFile(fx.mods + "Inside")});
    const Qt::KeyboardModifiers modifiers = ctrl ? Qt::ControlModifier : Qt::NoModifier;
    const QPoint pos(10, 10);
    // The file manager is told what happens, while the drag hovers and at the drop.
    const Qt::DropAction told = moved ? Qt::MoveAction : Qt::CopyAction;
    // The drag enter must be accepted and report the action to come; otherwise a real drag would
    // never be dropped here.
    QDragEnterEvent enter(pos, Qt::DropActions(possible), &mime, Qt::LeftButton, modifiers);
    QApplication::sendEvent(f->lvAvail->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), told);
    QDropEvent drop(pos, Qt::DropActions(possible), &mime, Qt::LeftButton, modifiers);
    QApplication::sendEvent(f->lvAvail->viewport(), &drop);
    AwaitJobs(f);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), told);
    // Waited for, since the import runs in a job after the drop.
    QTRY_COMPARE(ReadBytes(fx.mods + "Two/2.txt"), QByteArray("2"));
    QCOMPARE(ReadBytes(fx.mods + "One/1.txt"), QByteArray("1"));
    QCOMPARE(QFileInfo::exists(outside + "outside/One"), !moved);
    QCOMPARE(QFileInfo::exists(outside + "outside/Two"), !moved);
    // The loose file is neither imported nor touched.
    QVERIFY(!QFileInfo::exists(fx.mods + "loose.txt"));
    QCOMPARE(ReadBytes(outside + "outside/loose.txt"), QByteArray("loose"));
    QCOMPARE(ReadBytes(fx.mods + "Inside/i.txt"), QByteArray("content of Inside/i.txt"));
    // The folder from inside the mods folder is left where it is, and the user is told.
    QCOMPARE(Texts(fx.dialogs.shown),
             QStringList{"\"" + fx.mods + "Inside\" is in the mods folder already; it was left where it is."});
    // Told as information, not as a warning or an error, since the other folders were imported.
    QCOMPARE(fx.dialogs.shown.first().icon, TDialogs::icInformation);
    QTRY_VERIFY(Item(f->lvAvail, "One") && Item(f->lvAvail, "Two"));
}

void TestFoldersWindow::rightClickSelectsOnlyThatItem()
{
    TGameFixture fx;
    const TUserFolders user(fx.game);
    fx.AddMod("A");
    fx.AddMod("B");
    fx.AddMod("C");
    TfrmMainForm *f = fx.Open();
    Select(f->lvAvail, {"A", "B", "C"});

    // From the keyboard, or away from the items: no menu, the selection stays.
    RightClick(f->lvAvail, CentreOf(f->lvAvail, "C"), QContextMenuEvent::Keyboard);
    RightClick(f->lvAvail, QPoint(10, f->lvAvail->viewport()->height() - 5));
    QVERIFY(!f->puAvail->isVisible());
    QCOMPARE(f->lvAvail->selectedItems().size(), 3);

    // A mouse right-click on an item narrows the selection to that item before the menu shows.
    RightClick(f->lvAvail, CentreOf(f->lvAvail, "C"));
    QTRY_VERIFY(f->puAvail->isVisible());
    QCOMPARE(f->lvAvail->selectedItems().size(), 1);
    QCOMPARE(f->lvAvail->selectedItems().first()->text(), QString("C"));
    f->puAvail->hide();
    fx.dialogs.answers << TDialogs::anYes;
    f->pumDelete->trigger();
    AwaitJobs(f);
    // The delete now acts on the single item, so the question names "C".
    QCOMPARE(Texts(fx.dialogs.shown), QStringList{"Move \"C\" to the trash?"});
    QCOMPARE(TGameFixture::Captions(f->lvAvail), (QStringList{"A", "B"}));
    QVERIFY(QFileInfo(user.Trash + "C").isDir());
}

void TestFoldersWindow::popupMenusWithDocumentation()
{
    TGameFixture fx;
    fx.AddMod("Documented", {"documentation/readme.txt", "documentation/Guide & Notes.html"});
    fx.AddMod("Plain");
    fx.AddMod("Active", {"documentation/changes.txt"});
    WriteBytes(fx.mods + "QVORA.ini", "[MODS]\r\nActive=1\r\n");
    TfrmMainForm *f = fx.Open();
    // The five entries every available-list menu starts with; documentation entries follow them.
    const QStringList fixed{"Explore", "-", "Delete", "Rename", "-"};

    RightClick(f->lvAvail, CentreOf(f->lvAvail, "Documented"));
    QTRY_VERIFY(f->puAvail->isVisible());
    // The documentation entries are sorted before comparing, so their order in the menu does not
    // matter here.
    QStringList entries = ActionTexts(f->puAvail).mid(5);
    entries.sort();
    QCOMPARE(ActionTexts(f->puAvail).mid(0, 5), fixed);
    // A QAction treats "&" as a mnemonic marker, so the file name's "&" is doubled to be shown as
    // it is.
    QCOMPARE(entries, (QStringList{"Guide && Notes.html", "readme.txt"}));
    QCOMPARE(f->puAvail->defaultAction(), f->pumExplore);
    for (QAction *entry : f->puAvail->actions().mid(5))
        QVERIFY(!entry->icon().isNull());
    // Finds the guide's entry at index 5 or 6, whichever its text names.
    QAction *guide = f->puAvail->actions().at(5)->text().startsWith("Guide") ? f->puAvail->actions().at(5)
                                                                              : f->puAvail->actions().at(6);
    f->puAvail->hide();
    guide->trigger();
    f->pumExplore->trigger();
    // Both the documentation file and the mod's folder are opened by path, in the order triggered.
    QCOMPARE(fx.dialogs.openedUrls, (QStringList{fx.mods + "Documented/documentation/Guide & Notes.html",
                                                 fx.mods + "Documented"}));

    // A mod without documentation: the five fixed items only; reopening rebuilds the entries.
    RightClick(f->lvAvail, CentreOf(f->lvAvail, "Plain"));
    QTRY_VERIFY(f->puAvail->isVisible());
    QCOMPARE(ActionTexts(f->puAvail), fixed);
    f->puAvail->hide();

    RightClick(f->lvActiv, CentreOf(f->lvActiv, "Active"));
    QTRY_VERIFY(f->puActiv->isVisible());
    // The activated list's menu holds documentation entries only, with none of the fixed five.
    QCOMPARE(ActionTexts(f->puActiv), QStringList{"changes.txt"});
    f->puActiv->hide();
    // The entries stay usable after the menu is hidden.
    f->puActiv->actions().first()->trigger();
    QCOMPARE(fx.dialogs.openedUrls.last(), fx.mods + "Active/documentation/changes.txt");
}

// A mod's folder and its documentation open exactly as named: blanks at the end of a name
// belong to it, and another mod may hold the name without them.
void TestFoldersWindow::exploreOpensTheNamedFolder()
{
    TGameFixture fx;
    fx.AddMod("Mod", {"documentation/notes.txt"});
    // A second mod whose name and file name end with a blank, beside "Mod" and "notes.txt" without
    // one.
    fx.AddMod("Mod ", {"documentation/notes.txt "});
    // Made before any address is opened, so every "file" and "https" address reaches the catcher
    // and not the desktop.
    const TUrlCatcher catcher({"file", "https"});
    // The real dialogs object, not the fixture's scripted one, so OpenUrl goes through
    // QDesktopServices.
    TQtDialogs dialogs;
    dialogs.OpenUrl(fx.mods + "Mod ");
    dialogs.OpenUrl(fx.mods + "Mod /documentation/notes.txt ");
    dialogs.OpenUrl(QVORA_USER_GUIDE_URL);
    QCOMPARE(catcher.Urls.size(), 3);
    // The trailing blank survives the conversion to an address and back.
    QCOMPARE(catcher.Urls.at(0).toLocalFile(), fx.mods + "Mod ");
    QCOMPARE(catcher.Urls.at(1).toLocalFile(), fx.mods + "Mod /documentation/notes.txt ");
    QCOMPARE(catcher.Urls.at(2), QUrl(QVORA_USER_GUIDE_URL));
}

void TestFoldersWindow::activatedMenuAfterAnUndocumentedMod()
{
    // The activated list's menu holds documentation entries only: for a mod without any it is
    // not opened at all, and the next documented mod's menu opens as before.
    TGameFixture fx;
    fx.AddMod("Documented", {"documentation/changes.txt"});
    fx.AddMod("Plain", {"p.txt"});
    // Both mods activated, in this order, through the record.
    WriteBytes(fx.mods + "QVORA.ini", "[MODS]\r\nDocumented=1\r\nPlain=2\r\n");
    TfrmMainForm *f = fx.Open();
    // Waits until the window is on screen, so item rectangles and menu positions are real.
    QVERIFY(QTest::qWaitForWindowExposed(f));
    // Alternating the mods checks that a mod without documentation, whose menu is not opened,
    // leaves nothing that stops the next documented mod's menu from opening.
    for (const QString &mod : QStringList{"Documented", "Plain", "Documented", "Plain", "Documented"}) {
        RightClick(f->lvActiv, CentreOf(f->lvActiv, mod));
        QCOMPARE(f->lvActiv->selectedItems().size(), 1);
        QCOMPARE(f->lvActiv->selectedItems().first()->text(), mod);
        if (mod == "Plain") {
            QVERIFY(f->puActiv->actions().isEmpty());
            QVERIFY(!f->puActiv->isVisible());
            continue;
        }
        QTRY_VERIFY(f->puActiv->isVisible());
        QCOMPARE(ActionTexts(f->puActiv), QStringList{"changes.txt"});
        // Waits until the menu is really on screen before hiding it, so each round opens and
        // closes it fully.
        QTRY_VERIFY(f->puActiv->windowHandle() && f->puActiv->windowHandle()->isExposed());
        f->puActiv->hide();
    }
    // The menu was last built for "Documented", so its one entry opens that mod's file.
    f->puActiv->actions().first()->trigger();
    QCOMPARE(fx.dialogs.openedUrls, QStringList{fx.mods + "Documented/documentation/changes.txt"});
}

void TestFoldersWindow::toolTipAndPointer()
{
    TGameFixture fx;
    fx.AddMod("Tipped");
    // Markup characters, quotes and a CRLF line break, which the tool tip must show as text.
    WriteBytes(fx.mods + "Tipped/about.qvora", "Adds <b>bold</b> \"Old Town\".\r\nSecond line");
    fx.AddMod("Silent");
    TfrmMainForm *f = fx.Open();
    QWidget *viewport = f->lvAvail->viewport();
    const QPoint at = CentreOf(f->lvAvail, "Tipped");
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    // Shown as plain text, markup characters and quotes as they are.
    QVERIFY2(QToolTip::text().contains("Adds &lt;b&gt;bold&lt;/b&gt; &quot;Old Town&quot;.\nSecond line"),
             qPrintable(QToolTip::text()));
    // The info tip itself is the file's raw text; escaping and the line-break change happen only
    // when it is shown.
    QCOMPARE(f->lvAvailInfoTip("Tipped"), QString("Adds <b>bold</b> \"Old Town\".\r\nSecond line"));

    const QPoint silent = CentreOf(f->lvAvail, "Silent");
    QHelpEvent none(QEvent::ToolTip, silent, viewport->mapToGlobal(silent));
    QApplication::sendEvent(viewport, &none);
    // A mod without an info file shows no tool tip, and the one shown before is hidden.
    QTRY_VERIFY(!QToolTip::isVisible());

    // The hand over an item, the arrow elsewhere.
    QTest::mouseMove(viewport, at);
    QTRY_COMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
    // A point near the bottom of the viewport, below the two items.
    QTest::mouseMove(viewport, QPoint(5, viewport->height() - 3));
    QTRY_COMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
}

// QTEST_MAIN makes a full QApplication, which the windows, menus and tool tips need.
QTEST_MAIN(TestFoldersWindow)
#include "test_folders_window.moc"
