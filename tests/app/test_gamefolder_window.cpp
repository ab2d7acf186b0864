// Started outside a game folder: the question for the game folder with the recent folders
// and the Steam games, what it refuses, and that nothing is created where QVORA was started.
#include "app/gamefolderdialog.h"
#include "library/gamefolders.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Every path under folder, to show that nothing was added.
QStringList Tree(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    entries.sort();
    return entries;
}

// Answers the question once it shows, with the window at hand.
void WhenAsked(const std::function<void(TfrmGameFolder *)> &answer)
{
    QTimer::singleShot(0, [answer] {
        auto *window = qobject_cast<TfrmGameFolder *>(QApplication::activeModalWidget());
        QVERIFY2(window && window->isVisible(), "the question for the game folder is not shown");
        answer(window);
    });
}

} // namespace

class TestGameFolderWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void asksInTheHomeFolder();
    void gameFolderStartsAtOnce();
    void asksInAModsFolder();
    void refusesHomeAndMissingFolders();

private:
    std::unique_ptr<QTemporaryDir> FHome, FConfig;
    QString FGame;
    QByteArray FOldHome;
};

void TestGameFolderWindow::init()
{
    FOldHome = qgetenv("HOME");
    FHome = std::make_unique<QTemporaryDir>();
    FConfig = std::make_unique<QTemporaryDir>();
    qputenv("HOME", FHome->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", FConfig->path().toUtf8());
    const QString steam = FHome->path() + "/.local/share/Steam/steamapps";
    WriteBytes(steam + "/appmanifest_10.acf", "\"AppState\" { \"name\" \"Alpha\" \"installdir\" \"Alpha\" }");
    FGame = steam + "/common/Alpha";
    QVERIFY(QDir().mkpath(FGame));
}

void TestGameFolderWindow::cleanup()
{
    qputenv("HOME", FOldHome);
    qunsetenv("XDG_CONFIG_HOME");
}

void TestGameFolderWindow::asksInTheHomeFolder()
{
    const QStringList before = Tree(FHome->path());
    TScriptedDialogs dialogs;
    QString question;
    QStringList steamGames;
    WhenAsked([&](TfrmGameFolder *window) {
        question = window->lblQuestion->text();
        for (int i = 0; i < window->lvSteam->count(); ++i)
            steamGames << window->lvSteam->item(i)->text() + " | " + window->lvSteam->item(i)->toolTip();
        QVERIFY(!window->cmdOK->isEnabled());
        window->lvSteam->setCurrentRow(0);
        window->cmdOK->click();
    });
    QCOMPARE(GameFolderToStartIn(dialogs, FHome->path()), std::optional<QString>(FGame));
    QVERIFY2(question.contains(FHome->path()), qPrintable(question));
    QCOMPARE(steamGames, QStringList{"Alpha | " + FGame});
    // No mods folder, no settings file: the home folder is as it was.
    QCOMPARE(Tree(FHome->path()), before);
    QCOMPARE(dialogs.shown.size(), 0);

    // The next time the folder is among the recent ones, and a double click takes it.
    QCOMPARE(ReadRecentGames(), QStringList{FGame});
    QStringList recent;
    WhenAsked([&](TfrmGameFolder *window) {
        for (int i = 0; i < window->lvRecent->count(); ++i)
            recent << window->lvRecent->item(i)->toolTip();
        emit window->lvRecent->itemDoubleClicked(window->lvRecent->item(0));
    });
    QCOMPARE(GameFolderToStartIn(dialogs, FHome->path() + "/"), std::optional<QString>(FGame));
    QCOMPARE(recent, QStringList{FGame});
}

void TestGameFolderWindow::gameFolderStartsAtOnce()
{
    // No question: a window shown here would wait for an answer that never comes.
    TScriptedDialogs dialogs;
    QCOMPARE(GameFolderToStartIn(dialogs, FGame), std::optional<QString>(FGame));
    QCOMPARE(ReadRecentGames(), QStringList());
}

// A mod's folder in the game's mods folder is no game folder: the question is asked.
void TestGameFolderWindow::asksInAModsFolder()
{
    WriteBytes(FGame + "/QVORA.ini", "[MODS FOLDER]\r\nName=MODS\r\n");
    WriteBytes(FGame + "/MODS/ModA/a.txt", "a");
    TScriptedDialogs dialogs;
    QString question;
    WhenAsked([&](TfrmGameFolder *window) {
        question = window->lblQuestion->text();
        window->lvSteam->setCurrentRow(0);
        window->cmdOK->click();
    });
    QCOMPARE(GameFolderToStartIn(dialogs, FGame + "/MODS/ModA"), std::optional<QString>(FGame));
    QVERIFY2(question.contains(FGame + "/MODS/ModA"), qPrintable(question));
}

void TestGameFolderWindow::refusesHomeAndMissingFolders()
{
    TScriptedDialogs dialogs;
    dialogs.folderToPick = FHome->path();
    WhenAsked([&](TfrmGameFolder *window) {
        window->cmdBrowse->click();
        dialogs.folderToPick = FHome->path() + "/no such game";
        window->cmdBrowse->click();
        QVERIFY(window->isVisible());
        window->cmdCancel->click();
    });
    QCOMPARE(GameFolderToStartIn(dialogs, "/"), std::optional<QString>());
    QCOMPARE(dialogs.shown.size(), 2);
    QVERIFY2(dialogs.shown[0].text.contains("is not a game folder"), qPrintable(dialogs.shown[0].text));
    QVERIFY2(dialogs.shown[1].text.contains("does not exist"), qPrintable(dialogs.shown[1].text));
    QCOMPARE(ReadRecentGames(), QStringList());

    // Headless nobody can answer: nothing is chosen.
    dialogs.headless = true;
    QCOMPARE(GameFolderToStartIn(dialogs, FHome->path()), std::optional<QString>());
}

QTEST_MAIN(TestGameFolderWindow)
#include "test_gamefolder_window.moc"
