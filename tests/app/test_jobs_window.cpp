// Work that arrives while other work runs waits behind it: a forwarded command during a folder
// import, a snapshot or a profile load runs after that job has ended, never inside it.
#include "support/fixture.h"

#include "engine/activationrecord.h"

#include <QFile>

class TestJobsWindow : public QObject {
    Q_OBJECT
private slots:
    void commandWaitsBehindRunningWork_data();
    void commandWaitsBehindRunningWork();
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
    for (int i = 0; i < 300; ++i)
        WriteBytes(fx.game + "outside/Big/f" + QString::number(i) + ".txt", "big");
    WriteBytes(fx.dir.path() + "/p.qvp", "A\r\nB\r\n");
    TfrmMainForm *f = fx.Open();
    QStringList events;
    connect(&f->Jobs(), &TJobRunner::JobStarted, this, [&] { events << "start"; });
    connect(&f->Jobs(), &TJobRunner::JobEnded, this, [&] { events << "end"; });

    if (work == "import") {
        fx.dialogs.folderToPick = fx.game + "outside/Big";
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

QTEST_MAIN(TestJobsWindow)
#include "test_jobs_window.moc"
