// Archives imported from the tasks menu and dropped onto the available list.
#include "support/archives.h"
#include "support/fixture.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>

namespace {

// Python script run by MakeArchive; it writes an archive whose only top folder, Top, holds
// data/x.dat and readme.txt. The imports below expect x.dat directly under the mod's folder, so
// the single top folder is not kept.
const char *const GoodZip = "with zipfile.ZipFile(out, 'w') as z:\n W(z, 'Top/data/x.dat', b'x'); W(z, 'Top/readme.txt')";

// Every entry of the mods folder, sorted by name, with hidden ones included and . and .. left out.
// It is taken before an import so that Added can show everything the import left behind, temporary
// folders included.
QStringList HiddenAndAll(const QString &mods)
{
    return QDir(mods).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The mods folder's entries (hidden ones included) that were not there before: the program
// keeps records of its own there.
QStringList Added(const QString &mods, const QStringList &before)
{
    QStringList entries = HiddenAndAll(mods);
    // Names are compared exactly, so an entry whose case changed counts as added.
    entries.removeIf([&](const QString &name) { return before.contains(name); });
    return entries;
}

} // namespace

// Each slot builds its own TGameFixture, so no test sees another's mods folder. AwaitJobs follows
// each trigger or drop, so the checks see the finished import.
class TestArchiveWindow : public QObject {
    Q_OBJECT
private slots:
    void interruptedImportRemovedAtStart();
    void importFromMenu();
    void dropImports();
    void takenNameOpensRename();
    void awkwardArchiveNames_data();
    void awkwardArchiveNames();
    void refusalsAreShown_data();
    void refusalsAreShown();
    void cancelLeavesNothing();
    void cancelAsTheImportEndsLeavesNothing();
};

// An import killed part-way leaves its hidden temporary folder; the next start removes it
// and nothing else.
void TestArchiveWindow::interruptedImportRemovedAtStart()
{
    TGameFixture fx;
    // A leftover folder named with the import prefix. The two folders below, one of them hidden
    // but without that prefix, must survive the cleanup.
    WriteBytes(fx.mods + ".qvora-import-a1B2c3/mod/data/x.dat", "half");
    WriteBytes(fx.mods + ".keep/x.txt", "other");
    WriteBytes(fx.mods + "Mod/x.txt", "mod");
    fx.Open();
    QVERIFY(!QFileInfo::exists(fx.mods + ".qvora-import-a1B2c3"));
    QCOMPARE(ReadBytes(fx.mods + ".keep/x.txt"), QByteArray("other"));
    QCOMPARE(ReadBytes(fx.mods + "Mod/x.txt"), QByteArray("mod"));
}

void TestArchiveWindow::importFromMenu()
{
    TGameFixture fx;
    MakeArchive(fx.game + "outside/Cool Mod.zip", GoodZip);
    TfrmMainForm *f = fx.Open();
    const QStringList before = HiddenAndAll(fx.mods);
    QCOMPARE(f->pumImportArchive->text(), QString("Import mod from archive..."));
    const QList<QAction *> entries = f->puTasks->actions();
    // The import entry must sit directly after pumImportMod in the tasks menu.
    QCOMPARE(entries.indexOf(f->pumImportArchive), entries.indexOf(f->pumImportMod) + 1);
    // The filters must offer these four patterns adjacent and in this order, since the joined
    // string is searched.
    QVERIFY(f->odImportArchive->nameFilters().join(' ').contains("*.zip *.7z *.rar *.tar"));

    // Cancelled file dialog: nothing happens.
    f->pumImportArchive->trigger();
    AwaitJobs(f);
    // Zero progress calls show that the import never started.
    QCOMPARE(fx.dialogs.progressCalls, 0);

    fx.dialogs.fileToOpen = fx.game + "outside/Cool Mod.zip";
    f->pumImportArchive->trigger();
    AwaitJobs(f);
    QVERIFY(fx.dialogs.progressCalls > 0);
    // A finished import closes its progress exactly once and shows no message.
    QCOMPARE(fx.dialogs.progressEnds, 1);
    QVERIFY(fx.dialogs.shown.isEmpty());
    QCOMPARE(ReadBytes(fx.mods + "Cool Mod/data/x.dat"), QByteArray("x"));
    // Only the mod's folder is new: the hidden temporary folder is gone, and the archive's name
    // without .zip became the mod's name.
    QCOMPARE(Added(fx.mods, before), QStringList{"Cool Mod"});
    // The list follows through the directory watcher.
    QTRY_VERIFY(TGameFixture::IndexOf(f->lvAvail, "Cool Mod") >= 0);
}

void TestArchiveWindow::dropImports()
{
    TGameFixture fx;
    MakeArchive(fx.game + "outside/Dropped.tar.gz", "with tarfile.open(out, 'w:gz') as t:\n T(t, 'a.txt', data=b'a')");
    WriteBytes(fx.game + "outside/notes.txt", "not an archive");
    TfrmMainForm *f = fx.Open();
    const QStringList before = HiddenAndAll(fx.mods);
    // The text file is dropped alongside the archive but adds nothing to the mods folder; only the
    // archive yields a mod.
    f->lvAvailDropFiles({fx.game + "outside/Dropped.tar.gz", fx.game + "outside/notes.txt"}, false);
    AwaitJobs(f);
    // Both extensions of .tar.gz are stripped to name the mod. Files at the archive's root land
    // straight in the mod's folder.
    QCOMPARE(ReadBytes(fx.mods + "Dropped/a.txt"), QByteArray("a"));
    QCOMPARE(Added(fx.mods, before), QStringList{"Dropped"});
    // The archive itself stays where it was.
    QVERIFY(QFileInfo::exists(fx.game + "outside/Dropped.tar.gz"));
    QTRY_VERIFY(TGameFixture::IndexOf(f->lvAvail, "Dropped") >= 0);
}

void TestArchiveWindow::takenNameOpensRename()
{
    TGameFixture fx;
    // An existing mod whose name differs from the archive's only in case.
    fx.AddMod("cool mod", {"mine.txt"});
    MakeArchive(fx.game + "outside/Cool Mod.zip", GoodZip);
    TfrmMainForm *f = fx.Open();
    const QStringList before = HiddenAndAll(fx.mods);
    fx.dialogs.fileToOpen = fx.game + "outside/Cool Mod.zip";
    f->pumImportArchive->trigger();
    AwaitJobs(f);
    // The existing mod keeps its content, and the import goes to the first free numbered name.
    QCOMPARE(ReadBytes(fx.mods + "cool mod/mine.txt"), QByteArray("content of cool mod/mine.txt"));
    QCOMPARE(ReadBytes(fx.mods + "Cool Mod (2)/data/x.dat"), QByteArray("x"));
    // The free name is offered for editing at once.
    QVERIFY(f->lvAvail->IsEditing());
    QCOMPARE(f->lvAvail->currentItem()->text(), QString("Cool Mod (2)"));
}

void TestArchiveWindow::awkwardArchiveNames_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("modName");
    // The activation record's name: no folder may take it before the first mod is enabled.
    QTest::newRow("settings file's name") << "QVORA.ini.zip" << "QVORA.ini (2)";
    // The snapshot's name is treated the same way, so the mod gets the numbered suffix.
    QTest::newRow("snapshot's name") << "qvora file snapshot.TXT.zip" << "qvora file snapshot.TXT (2)";
    // Leading Unicode spaces are trimmed, not only ASCII ones.
    QTest::newRow("no-break space first") << "\u00A0Cool Mod.zip" << "Cool Mod";
    // The ideographic space is trimmed and the control character becomes an underscore.
    QTest::newRow("ideographic space and a C1 control") << "\u3000Mod\u0085.zip" << "Mod_";
    // A device name, here in mixed case, gets an underscore in front.
    QTest::newRow("device name") << "Com1.zip" << "_Com1";
}

void TestArchiveWindow::awkwardArchiveNames()
{
    QFETCH(QString, archive);
    QFETCH(QString, modName);
    TGameFixture fx;
    MakeArchive(fx.game + "outside/" + archive, GoodZip);
    TfrmMainForm *f = fx.Open();
    const QStringList before = HiddenAndAll(fx.mods);
    fx.dialogs.fileToOpen = fx.game + "outside/" + archive;
    f->pumImportArchive->trigger();
    AwaitJobs(f);
    // No message is shown for any of these names, and only the adjusted folder is added.
    QVERIFY(fx.dialogs.shown.isEmpty());
    QCOMPARE(Added(fx.mods, before), QStringList{modName});
    QCOMPARE(ReadBytes(fx.mods + modName + "/data/x.dat"), QByteArray("x"));
}

void TestArchiveWindow::refusalsAreShown_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("reason");
    // An entry that climbs out of its target folder, with the settings left at their defaults.
    QTest::newRow("zip-slip") << ""
        << "with zipfile.ZipFile(out, 'w') as z:\n W(z, '../escape.txt')"
        << "its entry \"../escape.txt\" leads out of its folder with \"..\".";
    // MaxUnpackedMiB=1 gives a limit of 1 MiB = 1048576 bytes. The archive holds 2 << 20 = 2097152
    // zero bytes, deflated so the archive itself stays small, so only the unpacked size is over
    // the limit.
    QTest::newRow("limit of the settings") << "[ARCHIVE IMPORT]\r\nMaxUnpackedMiB=1\r\n"
        << "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n W(z, 'big.bin', bytes(2 << 20))"
        << "unpacked it would take more than 1048576 bytes, the limit of the settings.";
}

void TestArchiveWindow::refusalsAreShown()
{
    QFETCH(QString, settings);
    QFETCH(QString, script);
    QFETCH(QString, reason);
    TGameFixture fx;
    // The settings file names the mods folder MODS and appends the row's own sections.
    WriteBytes(fx.game + "QVORA.ini", "[MODS FOLDER]\r\nName=MODS\r\n" + settings.toUtf8());
    MakeArchive(fx.game + "outside/Bad.zip", script);
    TfrmMainForm *f = fx.Open();
    const QStringList before = HiddenAndAll(fx.mods);
    fx.dialogs.fileToOpen = fx.game + "outside/Bad.zip";
    f->pumImportArchive->trigger();
    AwaitJobs(f);
    QCOMPARE(fx.dialogs.shown.size(), 1);
    QCOMPARE(fx.dialogs.shown.first().icon, TDialogs::icError);
    QCOMPARE(fx.dialogs.shown.first().text,
             "The archive \"" + fx.game + "outside/Bad.zip\" cannot be imported: " + reason);
    // A refused import adds nothing, not even its hidden temporary folder, and no escape.txt
    // appeared in the game folder.
    QCOMPARE(Added(fx.mods, before), QStringList());
    QVERIFY(!QFileInfo::exists(fx.game + "escape.txt"));
}

void TestArchiveWindow::cancelLeavesNothing()
{
    TGameFixture fx;
    // Forty entries of 4 MiB of random bytes make 160 MiB that compression cannot shrink, so the
    // import is still running when the Cancel comes.
    MakeArchive(fx.game + "outside/Big.zip",
                "import os\nwith zipfile.ZipFile(out, 'w') as z:\n for i in range(40): W(z, 'f%d.bin' % i, os.urandom(4 << 20))");
    TfrmMainForm *f = fx.Open();
    const QStringList before = HiddenAndAll(fx.mods);
    fx.dialogs.fileToOpen = fx.game + "outside/Big.zip";
    // The fake dialog answers Cancel at its third progress call.
    fx.dialogs.cancelAtProgress = 3;
    f->pumImportArchive->trigger();
    AwaitJobs(f);
    QCOMPARE(fx.dialogs.progressEnds, 1);
    QVERIFY(fx.dialogs.shown.isEmpty());
    // Cancelling ends the progress once, shows nothing and leaves no folder, hidden or not.
    QCOMPARE(Added(fx.mods, before), QStringList());
}

// A Cancel pressed while the last entry is unpacked still counts: the user who cancelled finds
// nothing, however fast the import was. Calls 1 (before the check of the headers), 2 (after
// it) and 3 (after unpacking, before the mod is put in place) always come.
void TestArchiveWindow::cancelAsTheImportEndsLeavesNothing()
{
    TGameFixture fx;
    MakeArchive(fx.game + "outside/Small.zip", GoodZip);
    TfrmMainForm *f = fx.Open();
    const QStringList before = HiddenAndAll(fx.mods);
    fx.dialogs.fileToOpen = fx.game + "outside/Small.zip";
    fx.dialogs.cancelAtProgress = 3;
    f->pumImportArchive->trigger();
    AwaitJobs(f);
    // Confirms that call 3, the one answered with Cancel, was reached.
    QVERIFY(fx.dialogs.progressCalls >= 3);
    QCOMPARE(fx.dialogs.progressEnds, 1);
    QVERIFY(fx.dialogs.shown.isEmpty());
    QCOMPARE(Added(fx.mods, before), QStringList());
}

QTEST_MAIN(TestArchiveWindow)
#include "test_archive_window.moc"
