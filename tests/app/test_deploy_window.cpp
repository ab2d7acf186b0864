// The tasks menu's check of what is deployed: one message listing what differs.
#include "support/fixture.h"

#include <QListWidget>
#include <QPushButton>

class TestDeployWindow : public QObject {
    Q_OBJECT
private slots:
    void checkFromTheTasksMenu();
};

// Enables ModA through the available list, then runs the deployed check twice through the tasks
// menu: once against the untouched deploy, and once after the deployed file is overwritten.
void TestDeployWindow::checkFromTheTasksMenu()
{
    TGameFixture fx;
    WriteBytes(fx.game + "Data/x.dat", "v1");
    fx.AddMod("ModA", {"Data/x.dat"});
    TfrmMainForm *f = fx.Open();
    f->lvAvail->item(TGameFixture::IndexOf(f->lvAvail, "ModA"))->setSelected(true);
    f->cmdEnableClick();
    AwaitJobs(f);
    QCOMPARE(TGameFixture::Captions(f->lvActiv), QStringList{"ModA"});

    // With nothing changed since the enable, the check ends in one informational message that
    // counts no problems.
    f->pumCheckDeployed->trigger();
    AwaitJobs(f);
    QCOMPARE(fx.dialogs.shown.size(), 1);
    QCOMPARE(fx.dialogs.shown.last().icon, TDialogs::icInformation);
    QVERIFY2(fx.dialogs.shown.last().text.endsWith("0 problem(s)."), qPrintable(fx.dialogs.shown.last().text));

    // Overwrites the deployed file as a game update would, so its content no longer matches what
    // ModA put there.
    WriteBytes(fx.game + "Data/x.dat", "v2 from the update");
    f->pumCheckDeployed->trigger();
    AwaitJobs(f);
    QCOMPARE(fx.dialogs.shown.size(), 2);
    QCOMPARE(fx.dialogs.shown.last().icon, TDialogs::icWarning);
    QVERIFY2(fx.dialogs.shown.last().text.startsWith("Changed since \"ModA\" was enabled: \"" + fx.game + "Data/x.dat\"")
                 && fx.dialogs.shown.last().text.endsWith("1 problem(s)."),
             qPrintable(fx.dialogs.shown.last().text));
    // The check only reports what differs; the file it flagged keeps the newer content.
    QCOMPARE(ReadBytes(fx.game + "Data/x.dat"), QByteArray("v2 from the update"));
}

QTEST_MAIN(TestDeployWindow)
#include "test_deploy_window.moc"
