// Mod profiles and the export of the activated list, through the main window.
#include "support/fixture.h"

#include "base/error.h"

#include <QClipboard>
#include <QFileDialog>
#include <QMenu>

// Each test slot drives the main window that init opened. It loads profiles through Load and
// checks the active list, the game folder, the activation record and the dialogs that were shown.
// Load results are counts of active mods after the load, or -1 when the load is refused or fails.
class TestProfiles : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before every test slot and cleanup after it, so each test starts with a
    // new fixture: mods A to D, each with its own file plus shared.txt, so any two active mods
    // overlap on shared.txt.
    void init();
    void cleanup();
    void loadChangesOnlyWhatDiffers();
    void saveThenLoadChangesNothing();
    void emptyProfileDisablesAll();
    void caseDifferenceReactivates();
    void missingFoldersRefuse_data();
    void missingFoldersRefuse();
    void unusableLinesAreSkipped();
    void unreadableProfileFails();
    void exportHasFiveLines();

private:
    // Held by pointer so that cleanup can destroy the fixture, and the window it opened, between
    // tests; f points into it and is not owned here.
    std::unique_ptr<TGameFixture> fx;
    TfrmMainForm *f = nullptr;
    // Loads the profile through the window's job and returns the result.
    int Load(const QString &path, bool suppressErrors)
    {
        // Await waits until LoadProfile calls done and returns the value passed to it;
        // suppressErrors decides whether a refusal shows a dialog.
        return Await([&](const auto &done) { f->LoadProfile(path, suppressErrors, done); });
    }
    QString Profile(const QByteArray &bytes)
    {
        // Every call writes the same p.qvp, so a later profile replaces the earlier one.
        const QString path = fx->dir.path() + "/p.qvp";
        WriteBytes(path, bytes);
        return path;
    }
};

void TestProfiles::init()
{
    fx = std::make_unique<TGameFixture>();
    for (const char *name : {"A", "B", "C", "D"})
        fx->AddMod(name, {QString(name) + ".txt", "shared.txt"});
    f = fx->Open();
}

void TestProfiles::cleanup() { fx.reset(); }

void TestProfiles::loadChangesOnlyWhatDiffers()
{
    QCOMPARE(Load(Profile("A\r\nB\r\nC\r\n"), false), 3);
    const QByteArray logA = ReadBytes(fx->mods + "!INSTLOGS/A install.log");
    // The last line has no line break and is still read. After the switch, shared.txt holds D's
    // copy, because D is the last enabled mod that overlaps on it.
    QCOMPARE(Load(Profile("A\r\nC\r\nD"), false), 3);
    QCOMPARE(TGameFixture::Captions(f->lvActiv), (QStringList{"A", "C", "D"}));
    QCOMPARE(ReadBytes(fx->game + "shared.txt"), QByteArray("content of D/shared.txt"));
    // A was kept, not reinstalled: its log is the one written first.
    QCOMPARE(ReadBytes(fx->mods + "!INSTLOGS/A install.log"), logA);
    QVERIFY(fx->dialogs.shown.isEmpty());
    // After a load, the save dialog has the loaded file preselected.
    QCOMPARE(f->odSaveProfile->selectedFiles().value(0), fx->dir.path() + "/p.qvp");
}

void TestProfiles::saveThenLoadChangesNothing()
{
    // Lines ending in LF alone are read; the save keeps the profile's order B, A, C and writes
    // CRLF line ends.
    QCOMPARE(Load(Profile("B\nA\nC\n"), false), 3);
    const QString saved = fx->dir.path() + "/saved.qvp";
    QCOMPARE(f->SaveProfile(saved), 3);
    QCOMPARE(ReadBytes(saved), QByteArray("B\r\nA\r\nC\r\n"));
    // Loading the list that is already active must leave the record byte for byte as it was.
    const QByteArray record = ReadBytes(fx->mods + "QVORA.ini");
    QCOMPARE(Load(saved, false), 3);
    QCOMPARE(ReadBytes(fx->mods + "QVORA.ini"), record);
}

void TestProfiles::emptyProfileDisablesAll()
{
    QCOMPARE(Load(Profile("A\r\nB\r\n"), false), 2);
    // An empty profile gives 0 and disables every mod, which takes shared.txt out of the game
    // folder.
    QCOMPARE(Load(Profile(""), false), 0);
    QVERIFY(!QFileInfo::exists(fx->game + "shared.txt"));
    QCOMPARE(f->SaveProfile(fx->dir.path() + "/none.qvp"), 0);
    // Saving with nothing active writes an empty file rather than a blank line.
    QCOMPARE(ReadBytes(fx->dir.path() + "/none.qvp"), QByteArray());
}

void TestProfiles::caseDifferenceReactivates()
{
    QCOMPARE(Load(Profile("A\r\nB\r\n"), false), 2);
    QFile::remove(fx->game + "A.txt");
    // "a" differs from "A" in case only: A and B are disabled, then both enabled again,
    // which puts A's file back.
    QCOMPARE(Load(Profile("a\r\nB\r\n"), false), 2);
    QCOMPARE(TGameFixture::Captions(f->lvActiv), (QStringList{"A", "B"}));
    QVERIFY(QFileInfo::exists(fx->game + "A.txt"));
    QVERIFY(fx->dialogs.shown.isEmpty());
}

void TestProfiles::missingFoldersRefuse_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QString>("listed");
    // Each row's listed value is the refused names, each in double quotes and joined by a comma
    // and a space, in profile order.
    QTest::newRow("two missing") << QByteArray("A\r\nX\r\nY\r\n") << QString("\"X\", \"Y\"");
    QTest::newRow("outside the mods folder") << QByteArray("A\r\n../MODS/B\r\n..\r\n")
                                             << QString("\"../MODS/B\", \"..\"");
}

void TestProfiles::missingFoldersRefuse()
{
    QFETCH(QByteArray, profile);
    QFETCH(QString, listed);
    // C is active first, so the record snapshot shows that a refused load leaves an existing
    // activation untouched.
    QCOMPARE(Load(Profile("C\r\n"), false), 1);
    const QByteArray record = ReadBytes(fx->mods + "QVORA.ini");
    // With errors suppressed the refusal is silent; without suppression it shows exactly one
    // dialog, and both leave C active and the record unchanged.
    QCOMPARE(Load(Profile(profile), true), -1);
    QVERIFY(fx->dialogs.shown.isEmpty());
    QCOMPARE(Load(Profile(profile), false), -1);
    QCOMPARE(fx->dialogs.shown.size(), 1);
    QCOMPARE(fx->dialogs.shown.first().title, QString("Error loading profile"));
    QCOMPARE(fx->dialogs.shown.first().text,
             "The following mods were not found:\r\n\r\n" + listed + ".\r\n\r\nLoad aborted.");
    QCOMPARE(TGameFixture::Captions(f->lvActiv), QStringList{"C"});
    QCOMPARE(ReadBytes(fx->mods + "QVORA.ini"), record);
}

void TestProfiles::unusableLinesAreSkipped()
{
    QDir().mkpath(fx->mods + "!BACKUP");
    // The blank line, the second A and the !BACKUP folder are skipped, and lowercase b is taken as
    // B, so two mods end up active.
    QCOMPARE(Load(Profile("A\r\n\r\nA\r\n!BACKUP\r\nb\r\n"), false), 2);
    QCOMPARE(TGameFixture::Captions(f->lvActiv), (QStringList{"A", "B"}));
}

void TestProfiles::unreadableProfileFails()
{
    // A missing profile file gives -1 and goes to the error list, not to the shown dialogs.
    QCOMPARE(Load(fx->dir.path() + "/nothing.qvp", false), -1);
    QCOMPARE(fx->dialogs.errors.size(), 1);
    QVERIFY(fx->dialogs.errors.first().startsWith("Cannot open file \"" + fx->dir.path() + "/nothing.qvp\"."));
}

void TestProfiles::exportHasFiveLines()
{
    QCOMPARE(Load(Profile("B\r\nA\r\n"), false), 2);
    // The Export menu's enabled state is worked out only here, so it is recomputed before each
    // check.
    f->UpdateTasksMenu();
    QVERIFY(f->pumExport->isEnabled());
    // The queued Ok answers the confirmation that follows the export, which then opens the written
    // file.
    fx->dialogs.answers << TDialogs::anOk;
    f->pumsToFileClick();
    const QString file = fx->mods + "Activated mods list.txt";
    // The expected text is the app name, the bracketed mods folder path, a blank line, then the
    // active mods in activation order, all with CRLF.
    const QByteArray expected = (f->lblAppNm->text() + "\r\n[" + fx->game + "MODS]\r\n\r\nB\r\nA\r\n").toUtf8();
    QCOMPARE(ReadBytes(file), expected);
    QCOMPARE(fx->dialogs.shown.first().buttons, TDialogs::btOkCancel);
    QCOMPARE(fx->dialogs.shown.first().title, QString("Export activated mods list To file"));
    QCOMPARE(fx->dialogs.openedUrls.size(), 1);
    // The opened path may come with spaces percent-encoded or left as they are.
    QVERIFY(fx->dialogs.openedUrls.first().endsWith("Activated%20mods%20list.txt") ||
            fx->dialogs.openedUrls.first().endsWith("Activated mods list.txt"));

    f->pumsToClpbrdClick();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(expected));

    // With no active mod the Export menu is disabled.
    QCOMPARE(Load(Profile(""), false), 0);
    f->UpdateTasksMenu();
    QVERIFY(!f->pumExport->isEnabled());
}

QTEST_MAIN(TestProfiles)
#include "test_profiles_window.moc"
