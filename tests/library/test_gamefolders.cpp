// Where a game folder cannot be (home, root, the user's standard folders from
// user-dirs.dirs) and the list of recently used game folders.
#include "library/gamefolders.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestGameFolders : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void outside_data();
    void outside();
    void recentGames();

private:
    // Temporary folder that stands in for HOME during every test; all paths built below live in
    // it, and QTemporaryDir removes it again when the object is destroyed.
    QTemporaryDir FHome;
    // HOME as it was before initTestCase, so that cleanupTestCase can put it back.
    QByteArray FOldHome;
};

void TestGameFolders::initTestCase()
{
    // Saved before being overwritten, because the test process keeps running other slots after
    // this one.
    FOldHome = qgetenv("HOME");
    const QString home = FHome.path();
    qputenv("HOME", home.toUtf8());
    // Points the config folder inside the temporary home, so user-dirs.dirs and the recent-games
    // file are read from here (recentGames expects home/config/qvora/recent-games).
    qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
    // The file mixes $HOME entries, one absolute path (the public folder), an entry that is home
    // itself (music) and a line without "=", which has to be skipped. XDG_GAMES_DIR is not one of
    // the standard keys, and outside_data expects its folder to stay allowed.
    WriteBytes(home + "/config/user-dirs.dirs",
               "# written by xdg-user-dirs-update\n"
               "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
               "XDG_DOWNLOAD_DIR=\"$HOME/Stuff\"\n"
               "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n"
               "XDG_PUBLICSHARE_DIR=\"" + home.toUtf8() + "/Öffentlich\"\n"
               "XDG_MUSIC_DIR=\"$HOME\"\n"
               "XDG_GAMES_DIR=\"$HOME/Games\"\n"
               "not a setting\n");
    // Creates the standard folders, plus a game below downloads and one below Games, so the rows
    // can tell a standard folder from a folder inside it.
    for (const char *folder : {"Schreibtisch", "Stuff/Game", "Vorlagen", "Öffentlich", "Games/Game"})
        QVERIFY(QDir().mkpath(home + "/" + QString::fromUtf8(folder)));
    // A symbolic link back to home: the "a link to home" row expects it to count as home, so links
    // are followed before comparing.
    QVERIFY(QFile::link(home, home + "/Games/link-to-home"));
    // A game whose settings name its mods folder "Mine", and a folder holding both stores.
    WriteBytes(home + "/Games/Named/QVORA.ini", "[MODS FOLDER]\r\nName=Mine\r\n");
    WriteBytes(home + "/Games/Named/Mine/ModA/data/a.dat", "a");
    WriteBytes(home + "/Games/Named/MODS/x.txt", "x");
    // A folder holding the !BACKUP and !INSTLOGS stores counts as a mods folder without any
    // settings file; the rows expect it and a mod in it to be refused, and the game above it to be
    // allowed.
    for (const char *folder : {"Games/Stores/Mods/!BACKUP", "Games/Stores/Mods/!INSTLOGS", "Games/Stores/Mods/ModB"})
        QVERIFY(QDir().mkpath(home + "/" + folder));
}

void TestGameFolders::cleanupTestCase()
{
    // HOME is restored, while XDG_CONFIG_HOME is unset rather than restored.
    qputenv("HOME", FOldHome);
    qunsetenv("XDG_CONFIG_HOME");
}

void TestGameFolders::outside_data()
{
    QTest::addColumn<QString>("folder"); // under the home folder; "/" is the root
    QTest::addColumn<bool>("outside");
    // An empty value means the home folder itself, because outside() appends each value directly
    // to the home path.
    QTest::newRow("home") << "" << true;
    QTest::newRow("home with a slash") << "/" << true;
    // "<root>" is a marker that outside() turns into "/" instead of appending it to home.
    QTest::newRow("root") << "<root>" << true;
    QTest::newRow("desktop from user-dirs.dirs") << "/Schreibtisch" << true;
    QTest::newRow("downloads") << "/Stuff" << true;
    QTest::newRow("templates") << "/Vorlagen/" << true;
    QTest::newRow("public, an absolute path") << "/Öffentlich" << true;
    QTest::newRow("a link to home") << "/Games/link-to-home" << true;
    // Only the standard folders themselves are refused: a game inside downloads is allowed.
    QTest::newRow("a game inside downloads") << "/Stuff/Game" << false;
    QTest::newRow("a folder the file does not know") << "/Games" << false;
    QTest::newRow("a game") << "/Games/Game" << false;
    QTest::newRow("a mods folder its game's settings name") << "/Games/Named/Mine" << true;
    QTest::newRow("a folder of a mod in it") << "/Games/Named/Mine/ModA/data" << true;
    QTest::newRow("the game of that mods folder") << "/Games/Named" << false;
    QTest::newRow("a folder the settings do not name") << "/Games/Named/MODS" << false;
    QTest::newRow("a folder holding both stores") << "/Games/Stores/Mods" << true;
    QTest::newRow("a mod beside the stores") << "/Games/Stores/Mods/ModB/" << true;
    QTest::newRow("the game of the stores") << "/Games/Stores" << false;
}

void TestGameFolders::outside()
{
    QFETCH(QString, folder);
    QFETCH(bool, outside);
    // The value is joined without a separator, which works because every row is empty or begins
    // with "/".
    QCOMPARE(IsOutsideGameFolder(folder == "<root>" ? QString("/") : FHome.path() + folder), outside);
}

void TestGameFolders::recentGames()
{
    const QString home = FHome.path();
    QCOMPARE(RecentGamesPath(), home + "/config/qvora/recent-games");
    // Without a recent-games file, the list is empty.
    QCOMPARE(ReadRecentGames(), QStringList());
    // The three calls check that a trailing "/" is dropped and that remembering a known folder
    // again moves it to the front without a duplicate: the result is Games/Game first, then
    // Stuff/Game.
    RememberGame(home + "/Games/Game/");
    RememberGame(home + "/Stuff/Game");
    RememberGame(home + "/Games/Game");
    QCOMPARE(ReadRecentGames(), (QStringList{home + "/Games/Game", home + "/Stuff/Game"}));

    // Written by hand: folders that are gone, relative or never game folders are not offered.
    WriteBytes(RecentGamesPath(), (home + "/Gone\nrelative\n" + home + "\n" + home + "/Stuff/Game\n").toUtf8());
    // Of the four lines written, Gone does not exist, "relative" is not absolute and home can
    // never be a game folder, so only Stuff/Game is left.
    QCOMPARE(ReadRecentGames(), QStringList{home + "/Stuff/Game"});
    // Twelve existing folders, 0 to 11, are remembered in order; the list keeps 10 of them, with
    // the most recent one first.
    for (int i = 0; i < 12; ++i) {
        QVERIFY(QDir().mkpath(home + "/Games/" + QString::number(i)));
        RememberGame(home + "/Games/" + QString::number(i));
    }
    const QStringList recent = ReadRecentGames();
    QCOMPARE(recent.size(), 10);
    QCOMPARE(recent.first(), home + "/Games/11");
}

QTEST_GUILESS_MAIN(TestGameFolders)
#include "test_gamefolders.moc"
