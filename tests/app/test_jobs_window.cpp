// Work that arrives while other work runs waits behind it: a forwarded command during a folder
// import, a snapshot or a profile load runs after that job has ended, never inside it.
#include "support/fixture.h"

#include "engine/activationrecord.h"

#include <QFile>
#include <QPushButton>

#include <future>
#include <optional>

class TestJobsWindow : public QObject {
    Q_OBJECT
private slots:
    void commandWaitsBehindRunningWork_data();
    void commandWaitsBehindRunningWork();
    void ownCommandLineRunsWhileTheWindowIsBuilt_data();
    void ownCommandLineRunsWhileTheWindowIsBuilt();
    void snapshotCancelLeavesTheJobAheadAlone_data();
    void snapshotCancelLeavesTheJobAheadAlone();
    void checkBehindAJobWhenTheWindowCloses();
    void tasksMenuCheckRunsAfterTheJob();
    void closeStopsDisableAllBetweenMods();
};

void TestJobsWindow::commandWaitsBehindRunningWork_data()
{
    QTest::addColumn<QString>("work");
    QTest::newRow("folder import") << "import";
    QTest::newRow("snapshot") << "snapshot";
    QTest::newRow("profile load") << "profile";
}

void TestJobsWindow::commandWaitsBehindRunningWork()
{
    QFETCH(QString, work);
    TGameFixture fx;
    fx.AddMod("A", {"a.txt"});
    fx.AddMod("B", {"b.txt"});
    fx.AddMod("C", {"c.txt"});
    // Imported from beside the game folder (a folder of the game folder is never moved out of
    // it); the snapshot lists the game folder's own.
    QTemporaryDir elsewhere;
    const QString big = (work == "import" ? elsewhere.path() + "/" : fx.game) + "outside/Big/";
    for (int i = 0; i < 300; ++i)
        WriteBytes(big + "f" + QString::number(i) + ".txt", "big");
    WriteBytes(fx.dir.path() + "/p.qvp", "A\r\nB\r\n");
    TfrmMainForm *f = fx.Open();
    QStringList events;
    connect(&f->Jobs(), &TJobRunner::JobStarted, this, [&] { events << "start"; });
    connect(&f->Jobs(), &TJobRunner::JobEnded, this, [&] { events << "end"; });

    if (work == "import") {
        fx.dialogs.folderToPick = big.chopped(1);
        f->pumImportModClick();
    } else if (work == "snapshot") {
        f->pumSnapshotClick();
    } else {
        f->LoadProfile(fx.dir.path() + "/p.qvp", false, [&](int result) { events << QString("profile %1").arg(result); });
    }
    QVERIFY(f->Jobs().Busy());
    // A command line forwarded by a later start arrives now.
    f->ProcessParams({"/e", "C"}, false, [&](int result) { events << QString("command %1").arg(result); });
    AwaitJobs(f);

    QStringList expected{"start", "end", "start", "command 1", "end"};
    if (work == "profile")
        expected.insert(1, "profile 2");
    QCOMPARE(events, expected);
    QCOMPARE(TActivationRecord(fx.mods).ActivatedInOrder().last(), QString("C"));
    // What the first job did was complete before the command touched the game folder.
    if (work == "import")
        QCOMPARE(QDir(fx.mods + "Big").entryList(QDir::Files).size(), 300);
    if (work == "snapshot") {
        const QByteArray snapshot = ReadBytes(fx.mods + "QVORA file snapshot.txt");
        QVERIFY(snapshot.contains("outside/Big/f299.txt"));
        QVERIFY(!snapshot.contains("c.txt"));
    }
}

void TestJobsWindow::ownCommandLineRunsWhileTheWindowIsBuilt_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("startedAtOnce");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<QStringList>("activated");
    QTest::newRow("enable") << QStringList{"/e", "a"} << true << 1 << QStringList{"B", "A"};
    QTest::newRow("disable") << QStringList{"/d", "B"} << true << 1 << QStringList();
    QTest::newRow("disable all") << QStringList{"/da"} << true << 1 << QStringList();
    QTest::newRow("profile load") << QStringList{"/l", "p.qvp"} << true << 1 << QStringList{"A"};
    // The saved profile is the record's activated list, as the jobs before it leave it.
    QTest::newRow("profile save") << QStringList{"/s", "p.qvp"} << true << 1 << QStringList{"B"};
    // A bad target is reported when the window is there to close.
    QTest::newRow("bad target") << QStringList{"/e", "A", "/hx"} << false << 0 << QStringList{"B"};
}

// A command line that is all one job is under way before the window is shown, runs once, and
// ends as it would from the first activation.
void TestJobsWindow::ownCommandLineRunsWhileTheWindowIsBuilt()
{
    QFETCH(QStringList, args);
    QFETCH(bool, startedAtOnce);
    QFETCH(int, jobs);
    QFETCH(QStringList, activated);
    TGameFixture fx;
    fx.AddMod("A", {"a.txt"});
    fx.AddMod("B", {"b.txt"});
    {
        fx.Open();
        fx.form->EnableMods({"B"}, true);
        AwaitJobs(fx.form.get());
        fx.form.reset();
    }
    WriteBytes(fx.game + "p.qvp", "A\r\n");
    QDir::setCurrent(fx.game);
    fx.form = std::make_unique<TfrmMainForm>(&fx.dialogs, args);
    TfrmMainForm *f = fx.form.get();
    QCOMPARE(f->Jobs().Busy(), startedAtOnce);
    int ended = 0;
    connect(&f->Jobs(), &TJobRunner::JobEnded, this, [&] { ++ended; });
    f->show();
    QTRY_COMPARE(ended, jobs);
    AwaitJobs(f);
    QCOMPARE(ended, jobs);
    QCOMPARE(TActivationRecord(fx.mods).ActivatedInOrder(), activated);
    QCOMPARE(TGameFixture::Captions(f->lvActiv), activated);
}

void TestJobsWindow::snapshotCancelLeavesTheJobAheadAlone_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Esc") << true;
}

// The snapshot's Cancel (and Esc) cancel the snapshot, queued behind another job: that job
// runs on untouched, and the snapshot never starts.
void TestJobsWindow::snapshotCancelLeavesTheJobAheadAlone()
{
    QFETCH(bool, escape);
    TGameFixture fx;
    fx.AddMod("A", {"a.txt"});
    TfrmMainForm *f = fx.Open();
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::optional<bool> aheadSawCancel;
    std::optional<TJobOutcome::TKind> aheadEnded;
    f->Jobs().Submit(
        [&aheadSawCancel, released](const TJobContext &context) {
            released.wait();
            aheadSawCancel = context.Cancelled();
        },
        [&aheadEnded](const TJobOutcome &outcome) { aheadEnded = outcome.Kind; });
    f->pumSnapshotClick();
    auto *cancel = f->findChild<QPushButton *>("cmdCancelSnapshot");
    QVERIFY(cancel);
    if (escape)
        QTest::keyClick(f->lvAvail, Qt::Key_Escape);
    else
        cancel->click();
    release.set_value();
    AwaitJobs(f);
    QCOMPARE(aheadSawCancel, std::optional<bool>(false));
    QCOMPARE(aheadEnded, std::optional<TJobOutcome::TKind>(TJobOutcome::Completed));
    QVERIFY(!QFileInfo::exists(fx.mods + "QVORA file snapshot.txt"));
    QCOMPARE(fx.dialogs.shown.size(), 1);
    QCOMPARE(fx.dialogs.shown.first().text,
             QString("The snapshot was cancelled; the previous snapshot, if any, is kept."));
    QVERIFY(!f->findChild<QPushButton *>("cmdCancelSnapshot"));
}

// A forwarded "/c" queued behind a job when the window is asked to close (SIGTERM closes it so)
// answers -1, or after that job has ended: never with findings read beside the job.
void TestJobsWindow::checkBehindAJobWhenTheWindowCloses()
{
    TGameFixture fx;
    fx.AddMod("A", {"a.txt"});
    TfrmMainForm *f = fx.Open();
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    bool aheadEnded = false;
    f->Jobs().Submit([released](const TJobContext &) { released.wait(); },
                     [&aheadEnded](const TJobOutcome &) { aheadEnded = true; });
    std::optional<int> result;
    bool answeredAfterTheJob = false;
    f->ProcessParams({"/c"}, false, [&](int value) {
        result = value;
        answeredAfterTheJob = aheadEnded;
    });
    f->close();
    release.set_value();
    AwaitJobs(f);
    QVERIFY(result);
    QVERIFY2(*result == -1 || answeredAfterTheJob, qPrintable(QString::number(*result)));
    QVERIFY(fx.dialogs.shown.isEmpty());
}

// The tasks menu's check waits for the job under way and looks at what it leaves.
void TestJobsWindow::tasksMenuCheckRunsAfterTheJob()
{
    TGameFixture fx;
    fx.AddMod("A", {"a.txt"});
    TfrmMainForm *f = fx.Open();
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    f->Jobs().Submit([released](const TJobContext &) { released.wait(); });
    f->EnableMods({"A"}, true);
    f->pumCheckDeployed->trigger();
    QCoreApplication::processEvents();
    QVERIFY(fx.dialogs.shown.isEmpty());
    release.set_value();
    AwaitJobs(f);
    QCOMPARE(fx.dialogs.shown.size(), 1);
    QVERIFY2(fx.dialogs.shown.first().text.endsWith("0 problem(s)."), qPrintable(fx.dialogs.shown.first().text));
    QCOMPARE(TGameFixture::Captions(f->lvActiv), QStringList{"A"});
}

// Asked to close (SIGTERM closes the window so) during a disable of all mods: the mod under
// way is finished, the others stay activated.
void TestJobsWindow::closeStopsDisableAllBetweenMods()
{
    TGameFixture fx;
    for (const char *name : {"A", "B", "C", "D"})
        fx.AddMod(name, {QString(name) + ".txt"});
    // D's install log is gone: its disable asks, which is the moment the window is closed.
    WriteBytes(fx.mods + "QVORA.ini", "[MODS]\r\nA=1\r\nB=2\r\nC=3\r\nD=4\r\n");
    TfrmMainForm *f = fx.Open();
    fx.dialogs.answers << TDialogs::anYes;
    fx.dialogs.onMessage = [&] { f->close(); };
    std::optional<int> remaining;
    f->DisableAll([&](int value) { remaining = value; });
    AwaitJobs(f);
    QCOMPARE(fx.dialogs.shown.size(), 1);
    QVERIFY(fx.dialogs.shown.first().text.contains("\"D\""));
    QCOMPARE(TActivationRecord(fx.mods).ActivatedInOrder(), (QStringList{"A", "B", "C"}));
    QCOMPARE(remaining, std::optional<int>(3));
}

QTEST_MAIN(TestJobsWindow)
#include "test_jobs_window.moc"
