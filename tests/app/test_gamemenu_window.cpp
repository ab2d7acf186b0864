// The Tasks menu's items for the per-game menu entry: adding it names this game folder and
// the running program, removing it takes it away, and the menu offers only what applies.
#include "library/menuentry.h"
#include "support/fixture.h"

#include <QAction>
#include <QMenu>
#include <QTest>

class TestGameMenuWindow : public QObject {
    Q_OBJECT
private slots:
    void addAndRemoveFromTheTasksMenu();
};

void TestGameMenuWindow::addAndRemoveFromTheTasksMenu()
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    TGameFixture fx;
    TfrmMainForm *f = fx.Open();
    auto *add = f->puTasks->findChild<QAction *>("pumAddToMenu");
    auto *remove = f->puTasks->findChild<QAction *>("pumRemoveFromMenu");
    QVERIFY(add && remove);
    emit f->puTasks->aboutToShow();
    QVERIFY(add->isEnabled());
    QVERIFY(!remove->isEnabled());

    add->trigger();
    const QString entry = data.path() + "/applications/" + GameMenuEntryFileName(fx.game);
    QCOMPARE(ReadBytes(entry), GameMenuEntryText(fx.game, GameMenuProgram(QCoreApplication::applicationFilePath())));
    QVERIFY(ReadBytes(entry).contains("Path=" + fx.dir.path().toUtf8() + "\n"));
    QCOMPARE(fx.dialogs.shown.size(), 1);
    QVERIFY2(fx.dialogs.shown[0].text.contains(entry), qPrintable(fx.dialogs.shown[0].text));
    emit f->puTasks->aboutToShow();
    QVERIFY(!add->isEnabled());
    QVERIFY(remove->isEnabled());

    remove->trigger();
    QVERIFY(!QFileInfo::exists(entry));
    emit f->puTasks->aboutToShow();
    QVERIFY(add->isEnabled());
    qunsetenv("XDG_DATA_HOME");
}

QTEST_MAIN(TestGameMenuWindow)
#include "test_gamemenu_window.moc"
