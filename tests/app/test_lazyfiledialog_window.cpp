// File dialogs built on first use: the same dialog, settings, folder and selection as one
// built at once; none built by windows that are never shown.
#include "support/fixture.h"

#include "app/lazyfiledialog.h"
#include "library/archiveimport.h"
#include "snapshot/compare.h"

#include <QFileDialog>

using TFileDialogs = QList<QFileDialog *>;

class TestLazyFileDialog : public QObject {
    Q_OBJECT
private slots:
    void builtOnFirstUse();
    void selectionKeptUntilBuilt_data();
    void selectionKeptUntilBuilt();
    void windowsKeepTheirDialogsSettings_data();
    void windowsKeepTheirDialogsSettings();
    void scriptedAnswersBuildNoDialog();
};

void TestLazyFileDialog::builtOnFirstUse()
{
    // `start` is the working folder when the lazy dialog is constructed, and `later` is the
    // working folder when it is built. The directory check below expects `start`.
    QTemporaryDir start, later;
    const QString oldCwd = QDir::currentPath();
    QWidget parent;
    QDir::setCurrent(start.path());
    // The setup function runs only when the dialog is built. Its accept mode and suffix are
    // checked after `Dialog()`.
    TLazyFileDialog lazy(&parent, "odTest", [](QFileDialog &dialog) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("qvp");
    });
    // It opens where a dialog built at that moment would have opened.
    QDir::setCurrent(later.path());
    QVERIFY(!lazy.Built());
    // Before the first `Dialog()` call the parent has no `QFileDialog` child at all.
    QCOMPARE(parent.findChildren<QFileDialog *>(), TFileDialogs());
    QFileDialog *dialog = lazy.Dialog();
    // The working folder is restored right after building, so the folder check can only match
    // `start` if it was recorded at construction.
    QDir::setCurrent(oldCwd);
    QVERIFY(lazy.Built());
    QCOMPARE(parent.findChildren<QFileDialog *>(), TFileDialogs{dialog});
    QCOMPARE(dialog->objectName(), QString("odTest"));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog->defaultSuffix(), QString("qvp"));
    QCOMPARE(dialog->directory().absolutePath(), QDir(start.path()).absolutePath());
    // A second call returns the same pointer: the dialog is built once.
    QCOMPARE(lazy.Dialog(), dialog);
}

void TestLazyFileDialog::selectionKeptUntilBuilt_data()
{
    QTest::addColumn<QStringList>("selections"); // "@" stands for the other folder
    QTest::addColumn<int>("builtAfter");         // how many selections come before building
    QTest::newRow("full path") << QStringList{"@/a.qvp"} << 1;
    QTest::newRow("name only") << QStringList{"b.qvp"} << 1;
    QTest::newRow("full path, then a name") << QStringList{"@/a.qvp", "b.qvp"} << 2;
    QTest::newRow("a name, then a full path") << QStringList{"b.qvp", "@/a.qvp"} << 2;
    QTest::newRow("path, name, path") << QStringList{"@/a.qvp", "b.qvp", "@/sub/c.qvp"} << 3;
    // The empty name also goes to the reference dialog, so the comparison shows whatever effect it
    // has on a built dialog.
    QTest::newRow("empty name ignored") << QStringList{"@/a.qvp", ""} << 2;
    // With 0 the dialog is built before the first selection, so every `SelectFile` reaches a built
    // dialog.
    QTest::newRow("after building") << QStringList{"@/a.qvp", "b.qvp"} << 0;
}

// The reference is a dialog built at once that receives every selection as it comes.
void TestLazyFileDialog::selectionKeptUntilBuilt()
{
    QFETCH(QStringList, selections);
    QFETCH(int, builtAfter);
    QTemporaryDir start, other, elsewhere;
    QVERIFY(QDir().mkpath(other.filePath("sub")));
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(start.path());
    QWidget parent;
    const TLazyFileDialog::TSetup setup = [](QFileDialog &dialog) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    };
    TLazyFileDialog lazy(&parent, "odTest", setup);
    {
        // Qt opens a new dialog in the folder any dialog visited last, here not the start folder.
        const QFileDialog visited(nullptr, QString(), elsewhere.path());
    }
    // "@" becomes the other folder's path, e.g. "@/sub/c.qvp" gives other's path plus
    // "/sub/c.qvp". Bare names like "b.qvp" stay relative.
    const auto name = [&](int i) { return QString(selections.at(i)).replace("@", other.path()); };
    for (int i = 0; i < selections.size(); ++i) {
        // When `builtAfter` equals the number of selections, no call here builds the dialog, and
        // every selection is kept until later.
        if (i == builtAfter)
            lazy.Dialog();
        lazy.SelectFile(name(i));
    }
    // The reference is given `start` explicitly, because the visited dialog above changed the
    // folder a new dialog would open in.
    QFileDialog reference(&parent, QString(), start.path());
    setup(reference);
    for (int i = 0; i < selections.size(); ++i)
        reference.selectFile(name(i));
    QDir::setCurrent(oldCwd);
    // Folder and selection must both equal what a dialog built at once would show after the same
    // selections.
    QCOMPARE(lazy->directory().absolutePath(), reference.directory().absolutePath());
    QCOMPARE(lazy->selectedFiles(), reference.selectedFiles());
}

void TestLazyFileDialog::windowsKeepTheirDialogsSettings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("acceptMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("suffix");
    // The load and save profile rows share this filter and the "qvp" suffix.
    const QStringList profiles{"QVORA mod profiles (*.qvp)"};
    QTest::newRow("load profile") << "odLoadProfile" << int(QFileDialog::AcceptOpen)
                                  << int(QFileDialog::ExistingFile) << profiles << "qvp";
    QTest::newRow("save profile") << "odSaveProfile" << int(QFileDialog::AcceptSave)
                                  << int(QFileDialog::AnyFile) << profiles << "qvp";
    // The archive filter lists `ArchiveNamePatterns()` joined by spaces and has no default suffix.
    QTest::newRow("import archive") << "odImportArchive" << int(QFileDialog::AcceptOpen)
                                    << int(QFileDialog::ExistingFile)
                                    << QStringList{"Mod archives (" + ArchiveNamePatterns().join(' ') + ")"}
                                    << "";
    QTest::newRow("save compare list") << "odSaveList" << int(QFileDialog::AcceptSave)
                                       << int(QFileDialog::AnyFile) << QStringList{"Text (*.txt)"} << "txt";
}

void TestLazyFileDialog::windowsKeepTheirDialogsSettings()
{
    QFETCH(QString, name);
    QFETCH(int, acceptMode);
    QFETCH(int, fileMode);
    QFETCH(QStringList, filters);
    QFETCH(QString, suffix);
    TGameFixture fx;
    TfrmMainForm *f = fx.Open();
    TfrmCompare compare(fx.dialogs, f->Session(), f);
    // `findChildren` searches recursively, so this proves neither the main window nor the compare
    // window, its child, has built a dialog yet.
    QCOMPARE(f->findChildren<QFileDialog *>(), TFileDialogs());
    // The row name picks the lazy dialog. Any name other than the first three falls to the compare
    // window's `odSaveList`.
    TLazyFileDialog &lazy = name == "odLoadProfile"     ? f->odLoadProfile
                            : name == "odSaveProfile"   ? f->odSaveProfile
                            : name == "odImportArchive" ? f->odImportArchive
                                                        : compare.odSaveList;
    QFileDialog *dialog = lazy.Dialog();
    QCOMPARE(dialog->objectName(), name);
    // `odSaveList` belongs to the compare window; the other dialogs are parented to the main
    // window.
    QCOMPARE(dialog->parentWidget(), name == "odSaveList" ? static_cast<QWidget *>(&compare) : f);
    QCOMPARE(int(dialog->acceptMode()), acceptMode);
    QCOMPARE(int(dialog->fileMode()), fileMode);
    QCOMPARE(dialog->nameFilters(), filters);
    QCOMPARE(dialog->defaultSuffix(), suffix);
    // Every dialog opens in the fixture's dir folder.
    QCOMPARE(dialog->directory().absolutePath(), QDir(fx.dir.path()).absolutePath());
}

// The tests' answers stand in for the dialogs, which therefore never need building.
void TestLazyFileDialog::scriptedAnswersBuildNoDialog()
{
    TGameFixture fx;
    fx.AddMod("A", {"a.txt"});
    TfrmMainForm *f = fx.Open();
    fx.dialogs.fileToSave = fx.dir.filePath("saved.qvp");
    f->pumSaveProfileClick();
    fx.dialogs.fileToOpen = fx.dialogs.fileToSave;
    f->pumLoadProfileClick();
    AwaitJobs(f);
    // Mod A is only available, not activated, so the saved profile is empty.
    QCOMPARE(ReadBytes(fx.dir.filePath("saved.qvp")), QByteArray());
    // The save and load both used the scripted answers, so no dialog was built for them.
    QCOMPARE(f->findChildren<QFileDialog *>(), TFileDialogs());
    // The profile loaded last is the save dialog's choice once it is built.
    QCOMPARE(f->odSaveProfile->selectedFiles(), QStringList{fx.dir.filePath("saved.qvp")});
}

// Widgets are created, so the full GUI application main is needed.
QTEST_MAIN(TestLazyFileDialog)
#include "test_lazyfiledialog_window.moc"
