// Enabling and disabling from the main window: warnings, refusals, questions, records.
#include "support/fixture.h"

#include "base/error.h"
#include "engine/activationrecord.h"
#include "engine/filesaltered.h"
#include "platform/faulthook.h"
#include "platform/ini.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>

// Tests enabling and disabling through the main window, with every dialog answered by
// TScriptedDialogs or TModalAnswer. Each test gets a fresh game folder with mods A, B and C, where
// A and B both carry data/x.dat.
class TestActivation : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void warningListsAlteredFileAndCanBeDeclined();
    void warningAcceptedRecordsOverwriter();
    void suppressedWarningStillRecordsOverwriter();
    void folderConflictLine();
    void refusalNamesEveryOverwriter();
    void missingLogQuestion_data();
    void missingLogQuestion();
    void disableAllCountsWhatStays();
    void buttonsWorkInListOrder();
    void dropOntoActivatedListEnables();
    void modsSectionFollowsList();
    void warningWindowClosesOnlyByItsButtons();
    void warningOpensWithNoFocusedEveryTime();
    void listsFollowAMultiModEnable();
    void commandsWaitBehindTheRunningJob();
    void unrecordableNameIsRefused_data();
    void unrecordableNameIsRefused();
    void disableAllMatchesOneByOne();
    void disableAllWithoutLogsAtScale();

private:
    // Rebuilt by init before every test and destroyed by cleanup.
    std::unique_ptr<TGameFixture> fx;
    // The open main window, owned by fx->form.
    TfrmMainForm *f = nullptr;
    // Each through the window's job; the result: enabled (disabled) or not.
    bool Enable(const QString &name, bool suppress = true)
    {
        // Await's result counts the mods handled, as listsFollowAMultiModEnable shows (2 of 3), so
        // 1 means the one mod went through. With suppress set, no overwrite warning is shown.
        return Await([&](const auto &done) { f->EnableMods({name}, suppress, done); }) == 1;
    }
    bool Disable(const QString &name)
    {
        return Await([&](const auto &done) { f->DisableMods({name}, done); }) == 1;
    }
    int DisableAll()
    {
        return Await([&](const auto &done) { f->DisableAll(done); });
    }
};

void TestActivation::init()
{
    fx = std::make_unique<TGameFixture>();
    // The game's own data/x.dat, so tests can tell whether it was restored after A and B overwrote
    // it.
    WriteBytes(fx->game + "data/x.dat", "game x");
    fx->AddMod("A", {"data/x.dat", "data/maps/a.map", "readme.txt"});
    fx->AddMod("B", {"data/x.dat", "data/y.dat"});
    fx->AddMod("C", {"c.txt"});
    f = fx->Open();
    // The main window creates the warning window once and owns it.
    QVERIFY(frmFilesAltered);
    // The warning window belongs to the form, so it must be destroyed with it; cleanup checks
    // this.
    QCOMPARE(frmFilesAltered->parent(), f);
    QCOMPARE(f->findChildren<TfrmFilesAltered *>().size(), 1);
}

void TestActivation::cleanup()
{
    fx.reset();
    // Destroying the form must clear the global frmFilesAltered pointer.
    QCOMPARE(frmFilesAltered, nullptr);
}

void TestActivation::warningListsAlteredFileAndCanBeDeclined()
{
    QVERIFY(Enable("A"));
    QString report, caption;
    // Starts true, so the check below fails if the handler never ran.
    bool journalWhileAsked = true;
    TModalAnswer answer([&](QWidget *w) {
        auto *window = qobject_cast<TfrmFilesAltered *>(w);
        QVERIFY(window);
        report = window->mmoFilesAltered->toPlainText();
        caption = window->windowTitle();
        // Looked up while the warning is still open, before the answer is given.
        journalWhileAsked = QFileInfo::exists(fx->mods + "!INSTLOGS/QVORA.journal");
        window->cmdNo->click();
    });
    QVERIFY(!Enable("B", false));
    // No journal waits for the user's answer: a kill meanwhile leaves nothing to repair.
    QVERIFY(!journalWhileAsked);
    QVERIFY(!QFileInfo::exists(fx->mods + "!INSTLOGS/QVORA.journal"));
    QCOMPARE(answer.count, 1);
    QCOMPARE(caption, QString("Warning enabling \"B\"!"));
    QCOMPARE(report, QString("\"x.dat\" has already been altered by the \"A\" mod.\n"));
    // Declined: nothing changed.
    QVERIFY(TGameFixture::IndexOf(f->lvAvail, "B") >= 0);
    QVERIFY(!QFileInfo::exists(fx->mods + "!INSTLOGS/B install.log"));
    // Declining B leaves A's version of the file in place.
    QCOMPARE(ReadBytes(fx->game + "data/x.dat"), QByteArray("content of A/data/x.dat"));
    QVERIFY(TActivationRecord(fx->mods).Overwriters("A").isEmpty());
}

void TestActivation::warningAcceptedRecordsOverwriter()
{
    QVERIFY(Enable("A"));
    // Accepting the warning lets B overwrite data/x.dat and records B as A's overwriter.
    TModalAnswer answer([](QWidget *w) { qobject_cast<TfrmFilesAltered *>(w)->cmdYes->click(); });
    QVERIFY(Enable("B", false));
    QCOMPARE(answer.count, 1);
    QCOMPARE(TGameFixture::Captions(f->lvActiv), (QStringList{"A", "B"}));
    QCOMPARE(TActivationRecord(fx->mods).Overwriters("A"), QString("B"));
    QCOMPARE(ReadBytes(fx->game + "data/x.dat"), QByteArray("content of B/data/x.dat"));
}

void TestActivation::suppressedWarningStillRecordsOverwriter()
{
    QVERIFY(Enable("A"));
    // The handler would close any window; a count of 0 proves no warning appeared while
    // suppressed.
    TModalAnswer answer([](QWidget *w) { w->close(); });
    QVERIFY(Enable("B", true));
    QCOMPARE(answer.count, 0);
    QCOMPARE(TActivationRecord(fx->mods).Overwriters("A"), QString("B"));
}

void TestActivation::folderConflictLine()
{
    // D shares only the folder data/maps with A, so the warning names a folder rather than a file.
    fx->AddMod("D", {"data/maps/d.map"});
    f->RefreshLists();
    QVERIFY(Enable("A"));
    QString report;
    TModalAnswer answer([&](QWidget *w) {
        auto *window = qobject_cast<TfrmFilesAltered *>(w);
        report = window->mmoFilesAltered->toPlainText();
        window->cmdYes->click();
    });
    QVERIFY(Enable("D", false));
    // The report separates path parts with a backslash.
    QCOMPARE(report, QString("Folder \"data\\maps\" has already been added by the \"A\" mod.\n"));
}

void TestActivation::refusalNamesEveryOverwriter()
{
    QVERIFY(Enable("A"));
    QVERIFY(Enable("B"));
    QVERIFY(Enable("C"));
    // C shares no file with A, so it is recorded as an overwriter by hand to get two names in the
    // refusal.
    TActivationRecord(fx->mods).AddOverwriter("A", "C");
    QVERIFY(!Disable("A"));
    QCOMPARE(fx->dialogs.shown.size(), 1);
    QCOMPARE(fx->dialogs.shown.first().text,
             QString("\"A\" cannot be disabled as \"B\", \"C\" has overwritten files and must be "
                     "removed first."));
    QCOMPARE(fx->dialogs.shown.first().title, QString("Mod cannot be disabled!"));
    QCOMPARE(fx->dialogs.shown.first().icon, TDialogs::icError);
    QVERIFY(TGameFixture::IndexOf(f->lvActiv, "A") >= 0);
}

void TestActivation::missingLogQuestion_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("no keeps it") << false;
    QTest::newRow("yes removes it") << true;
}

void TestActivation::missingLogQuestion()
{
    QFETCH(bool, yes);
    QVERIFY(Enable("C"));
    // With C's install log gone, disabling asks whether to drop C from the record.
    QFile::remove(fx->mods + "!INSTLOGS/C install.log");
    fx->dialogs.answers << (yes ? TDialogs::anYes : TDialogs::anNo);
    // A Yes answer counts as disabled; a No answer keeps C activated.
    QCOMPARE(Disable("C"), yes);
    QCOMPARE(fx->dialogs.shown.first().title, QString("Problem disabling mod"));
    QVERIFY(fx->dialogs.shown.first().text.startsWith("Cannot find install log for \"C\"."));
    QCOMPARE(TGameFixture::IndexOf(f->lvActiv, "C") >= 0, !yes);
    // No file is touched either way: C's installed file stays in the game folder.
    QVERIFY(QFileInfo::exists(fx->game + "c.txt"));
    QCOMPARE(TActivationRecord(fx->mods).ActivatedInOrder(), yes ? QStringList() : QStringList{"C"});
}

void TestActivation::disableAllCountsWhatStays()
{
    QVERIFY(Enable("A"));
    QVERIFY(Enable("B"));
    QVERIFY(Enable("C"));
    // All three go, last first, and the game's own data/x.dat comes back.
    QCOMPARE(DisableAll(), 0);
    QCOMPARE(ReadBytes(fx->game + "data/x.dat"), QByteArray("game x"));

    QVERIFY(Enable("A"));
    QVERIFY(Enable("C"));
    // With C recorded as A's overwriter, A cannot go while C stays.
    TActivationRecord(fx->mods).AddOverwriter("A", "C");
    QFile::remove(fx->mods + "!INSTLOGS/C install.log");
    fx->dialogs.answers << TDialogs::anNo;
    // The No answer keeps C, which then blocks A, so 2 mods stay activated.
    QCOMPARE(DisableAll(), 2);
    QCOMPARE(fx->dialogs.shown.size(), 2); // the question for C, then A's refusal
    QCOMPARE(fx->dialogs.shown.at(1).title, QString("Mod cannot be disabled!"));
}

void TestActivation::buttonsWorkInListOrder()
{
    // Selected C before A, yet they are enabled in list order, A then C.
    f->lvAvail->item(TGameFixture::IndexOf(f->lvAvail, "C"))->setSelected(true);
    f->lvAvail->item(TGameFixture::IndexOf(f->lvAvail, "A"))->setSelected(true);
    f->cmdEnable->click();
    AwaitJobs(f);
    QCOMPARE(TGameFixture::Captions(f->lvActiv), (QStringList{"A", "C"}));
    QVERIFY(Enable("B"));
    // A overwritten by B: disabling A and B together works only last activated first.
    QCOMPARE(TActivationRecord(fx->mods).Overwriters("A"), QString("B"));
    // Selects A (row 0) and B (row 2) of A, C, B; B goes first, which frees A.
    f->lvActiv->item(0)->setSelected(true);
    f->lvActiv->item(2)->setSelected(true);
    f->cmdDisable->click();
    AwaitJobs(f);
    QCOMPARE(TGameFixture::Captions(f->lvActiv), QStringList{"C"});
    QVERIFY(fx->dialogs.shown.isEmpty());
    QCOMPARE(f->StatusText(), QString("3 mod mevcut (1 aktif)"));
}

void TestActivation::dropOntoActivatedListEnables()
{
    f->lvAvail->item(TGameFixture::IndexOf(f->lvAvail, "C"))->setSelected(true);
    // Dragging from the available list onto the activated list enables the selection.
    f->lvActivDragDrop(f->lvAvail);
    AwaitJobs(f);
    QCOMPARE(TGameFixture::Captions(f->lvActiv), QStringList{"C"});
    f->lvActiv->item(0)->setSelected(true);
    // A drop from a list onto itself starts no job, so the list is checked without AwaitJobs.
    f->lvActivDragDrop(f->lvActiv); // onto its own list: refused
    QCOMPARE(TGameFixture::Captions(f->lvActiv), QStringList{"C"});
    f->lvAvailDragDrop(f->lvActiv);
    AwaitJobs(f);
    QVERIFY(TGameFixture::Captions(f->lvActiv).isEmpty());
}

void TestActivation::modsSectionFollowsList()
{
    QVERIFY(Enable("C"));
    QVERIFY(Enable("A"));
    const IniFile ini(fx->mods + "QVORA.ini");
    // The MODS section lists mods in activation order, each key's value being its position from 1.
    QCOMPARE(ini.readKeys("MODS"), (QStringList{"C", "A"}));
    QCOMPARE(ini.readInt("MODS", "A", 0), 2);
    QVERIFY(Disable("A"));
    QCOMPARE(ini.readKeys("MODS"), QStringList{"C"});
    QVERIFY(TGameFixture::IndexOf(f->lvAvail, "A") >= 0);
    // A mod whose folder is gone leaves both lists when disabled.
    QDir(fx->mods + "C").removeRecursively();
    QVERIFY(Disable("C"));
    QCOMPARE(TGameFixture::IndexOf(f->lvAvail, "C"), -1);
    QVERIFY(f->lvActiv->count() == 0);
}

void TestActivation::warningWindowClosesOnlyByItsButtons()
{
    TfrmFilesAltered *w = frmFilesAltered;
    QVERIFY(w->cmdNo->isDefault());
    QVERIFY(!w->cmdYes->isDefault());
    w->show();
    // Neither Escape nor close() dismisses the window; only its buttons do.
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(!w->close());
    QVERIFY(w->isVisible());
    w->cmdNo->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(w->result(), int(QDialog::Rejected));
    w->show();
    w->cmdYes->click();
    QCOMPARE(w->result(), int(QDialog::Accepted));
}

// Enter answers the focused button: after a Yes given with the keyboard, the next warning
// still opens with No focused and the default.
void TestActivation::warningOpensWithNoFocusedEveryTime()
{
    QVERIFY(Enable("A"));
    QStringList focused;
    TModalAnswer answer([&](QWidget *w) {
        auto *window = qobject_cast<TfrmFilesAltered *>(w);
        QWidget *focus = window->focusWidget();
        focused << (focus ? focus->objectName() : QString()) + (window->cmdNo->isDefault() ? " default" : "");
        // On the first warning the focus is moved to Yes before Return is pressed, so B is
        // enabled; the second warning must still open on No.
        if (focused.size() == 1)
            window->cmdYes->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window->focusWidget() ? window->focusWidget() : static_cast<QWidget *>(window), Qt::Key_Return);
    });
    QVERIFY(Enable("B", false));
    QVERIFY(Disable("B"));
    // Return on the focused No declines the second enable.
    QVERIFY(!Enable("B", false));
    QCOMPARE(answer.count, 2);
    QCOMPARE(focused, (QStringList{"cmdNo default", "cmdNo default"}));
    QCOMPARE(TGameFixture::Captions(f->lvActiv), QStringList{"A"});
}

// With several mods selected, the warning of a later one finds the earlier ones in the
// activated list already, as its text names them.
void TestActivation::listsFollowAMultiModEnable()
{
    QStringList activatedAtWarning, availableAtWarning;
    TModalAnswer answer([&](QWidget *w) {
        activatedAtWarning = TGameFixture::Captions(f->lvActiv);
        availableAtWarning = TGameFixture::Captions(f->lvAvail);
        qobject_cast<TfrmFilesAltered *>(w)->cmdNo->click();
    });
    // A is enabled, B's warning is declined and C goes through, so 2 mods are handled.
    QCOMPARE(Await([&](const auto &done) { f->EnableMods({"A", "B", "C"}, false, done); }), 2);
    QCOMPARE(answer.count, 1);
    QCOMPARE(activatedAtWarning, QStringList{"A"});
    QCOMPARE(availableAtWarning, (QStringList{"B", "C"}));
    QCOMPARE(TGameFixture::Captions(f->lvActiv), (QStringList{"A", "C"}));
}

// A command that arrives while an enable waits for the user's answer runs after that enable,
// never inside it.
void TestActivation::commandsWaitBehindTheRunningJob()
{
    QVERIFY(Enable("A"));
    std::optional<int> commandResult;
    bool ranInsideTheWarning = true;
    TModalAnswer answer([&](QWidget *w) {
        // A command issued while the warning is open; the processEvents below would let it run if
        // it were not queued behind the current job.
        f->ProcessParams({"/e", "C"}, false, [&](int result) { commandResult = result; });
        QCoreApplication::processEvents();
        // Either the command's result or C's installed file would show that it ran inside the open
        // warning.
        ranInsideTheWarning = commandResult.has_value() || QFileInfo::exists(fx->game + "c.txt");
        qobject_cast<TfrmFilesAltered *>(w)->cmdNo->click();
    });
    QVERIFY(!Enable("B", false));
    QCOMPARE(answer.count, 1);
    QVERIFY(!ranInsideTheWarning);
    AwaitJobs(f);
    // After the queued job runs, the command reports one mod enabled.
    QCOMPARE(commandResult, std::optional<int>(1));
    QCOMPARE(TGameFixture::Captions(f->lvActiv), (QStringList{"A", "C"}));
    QCOMPARE(TActivationRecord(fx->mods).ActivatedInOrder(), (QStringList{"A", "C"}));
}

void TestActivation::unrecordableNameIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("colon") << "a:b";
    QTest::newRow("less-than first") << "<x";
    QTest::newRow("double quote") << "say \"hi\"";
    QTest::newRow("trailing blank") << "Mod ";
}

void TestActivation::unrecordableNameIsRefused()
{
    QFETCH(QString, name);
    fx->AddMod(name, {"z.txt"});
    f->RefreshLists();
    // The record's bytes before the attempt, to show that a refused enable leaves it byte for byte
    // unchanged.
    const QByteArray record = ReadBytes(fx->mods + "QVORA.ini");
    // Refused: named, and counted as no mod enabled.
    QCOMPARE(Await([&](const auto &done) { f->EnableMods({name}, true, done); }), 0);
    QCOMPARE(fx->dialogs.errors.size(), 1);
    QVERIFY(fx->dialogs.errors.first().contains(name));
    // No file was installed and no journal was started for the refused name.
    QVERIFY(!QFileInfo::exists(fx->game + "z.txt"));
    QVERIFY(!QFileInfo::exists(fx->mods + "!INSTLOGS/QVORA.journal"));
    QCOMPARE(ReadBytes(fx->mods + "QVORA.ini"), record);
    QVERIFY(TGameFixture::IndexOf(f->lvAvail, name) >= 0);
}

// DisableAll holds the record and writes runs of disables without install log at once; the
// questions, refusals, lists and files end exactly as with one DisableMod after the other.
void TestActivation::disableAllMatchesOneByOne()
{
    struct TOutcome {
        bool enabled;
        int result;
        QStringList shown, activated, available;
        QByteArray record, gameFile;
    };
    // Builds the same state, disables everything one way, and returns what the user saw and what
    // was left on disk, so both ways can be compared.
    const auto run = [this](bool all) {
        const bool enabled = Enable("A") && Enable("B") && Enable("C"); // B overwrites A's data/x.dat
        fx->AddMod("Z"); // a folder, but no install log
        TActivationRecord record(fx->mods);
        // X and Y are recorded as activated but have no folder and no install log; Z has a folder
        // but no log.
        record.RewriteMods({"A", "X", "B", "Y", "C", "Z"});
        record.AddOverwriter("X", "Y");
        record.AddOverwriter("C", "Z");
        f->RefreshLists();
        // Asked last activated first: Z stays, so C is refused; Y goes, which frees X.
        fx->dialogs.answers << TDialogs::anNo << TDialogs::anOk << TDialogs::anYes << TDialogs::anYes;
        int result = 0;
        if (all) {
            result = DisableAll();
        } else {
            const QStringList activated = TGameFixture::Captions(f->lvActiv);
            for (qsizetype i = activated.size() - 1; i >= 0; --i)
                Disable(activated.at(i));
            // The one-by-one result is the number of mods left activated, matching what DisableAll
            // returns.
            result = f->lvActiv->count();
        }
        TOutcome outcome{enabled, result, {}, TGameFixture::Captions(f->lvActiv), TGameFixture::Captions(f->lvAvail),
                         ReadBytes(fx->mods + "QVORA.ini"), ReadBytes(fx->game + "data/x.dat")};
        for (const TScriptedDialogs::Shown &shown : fx->dialogs.shown)
            outcome.shown << shown.title + ": " + shown.text;
        return outcome;
    };
    const TOutcome held = run(true);
    // Resets to a fresh fixture so the second run starts from the same state.
    cleanup();
    init();
    const TOutcome single = run(false);
    QVERIFY(held.enabled && single.enabled);
    // C and Z stay: Z was kept by the answer, and Z blocks C.
    QCOMPARE(held.result, 2);
    QCOMPARE(held.activated, (QStringList{"C", "Z"}));
    QCOMPARE(held.shown.size(), 4);
    QVERIFY(held.shown.at(1).contains("\"C\" cannot be disabled as \"Z\""));
    QCOMPARE(held.result, single.result);
    QCOMPARE(held.shown, single.shown);
    QCOMPARE(held.activated, single.activated);
    QCOMPARE(held.available, single.available);
    QCOMPARE(held.record, single.record);
    QCOMPARE(held.gameFile, single.gameFile);
}

void TestActivation::disableAllWithoutLogsAtScale()
{
    // A large count makes a per-mod record rewrite show up in the file-operation count.
    const int count = 100000;
    QByteArray record("[MODS]\r\n");
    for (int i = 1; i <= count; ++i)
        record += "Gone " + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    WriteBytes(fx->mods + "QVORA.ini", record);
    f->RefreshLists();
    QCOMPARE(f->lvActiv->count(), count);
    for (int i = 0; i < count; ++i)
        fx->dialogs.answers << TDialogs::anYes;
    QElapsedTimer timer;
    timer.start();
    // The fault hook's counter of file changes, read before and after, measures the file
    // operations the disable takes.
    const long changesBefore = faulthook::changesCounted();
    QCOMPARE(DisableAll(), 0);
    const long changes = faulthook::changesCounted() - changesBefore;
    qInfo("DisableAll of %d mods without install log, each confirmed: %lld ms, %ld file operations", count,
          timer.elapsed(), changes);
    // One line of the command's commit list per mod and one rewrite of the record at the end;
    // a record rewrite per mod (three operations or more each) would take minutes here.
    QVERIFY2(changes <= count + 16, qPrintable(QString("%1 file operations").arg(changes)));
    QCOMPARE(fx->dialogs.shown.size(), count);
    // Questions come last activated first, so the first names "Gone 100000" and the last names
    // "Gone 1".
    QVERIFY(fx->dialogs.shown.first().text.contains(QString("\"Gone %1\"").arg(count)));
    QVERIFY(fx->dialogs.shown.last().text.contains("\"Gone 1\""));
    QVERIFY(TActivationRecord(fx->mods).ActivatedInOrder().isEmpty());
}

QTEST_MAIN(TestActivation)
#include "test_activation_window.moc"
