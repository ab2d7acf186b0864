// The menu entry per game folder: its content for awkward paths (checked by the freedesktop
// validator too), its file, adding and removing it, and which program it names.
#include "library/menuentry.h"
#include "support/testfiles.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestMenuEntry : public QObject {
    Q_OBJECT
private slots:
    void content_data();
    void content();
    void wholeEntry();
    void addAndRemove();
    void program();
};

void TestMenuEntry::content_data()
{
    // The last three columns are the values expected after escaping, as they appear after "Name=",
    // "Exec=" and "Path=".
    QTest::addColumn<QString>("game");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("path");
    // The trailing "/" is dropped from both Name and Path, and an absolute program path with no
    // special characters stays unquoted.
    QTest::newRow("plain") << "/games/Plain/" << "/opt/q/qvora"
                           << "Plain (QVORA)" << "/opt/q/qvora" << "/games/Plain";
    QTest::newRow("installed program") << "/games/Plain" << "qvora" << "Plain (QVORA)" << "qvora" << "/games/Plain";
    // A blank in the program path makes Exec double-quoted, while Name and Path keep their blanks
    // as they are.
    QTest::newRow("blanks") << "/home/u/My Games/Half Life 2/" << "/home/u/build dir/qvora"
                            << "Half Life 2 (QVORA)" << "\"/home/u/build dir/qvora\"" << "/home/u/My Games/Half Life 2";
    // Only Exec doubles "%", because a single "%" starts a field code in Exec; Name and Path keep
    // it.
    QTest::newRow("percent") << "/g/100% Done" << "/x/50%/qvora"
                             << "100% Done (QVORA)" << "/x/50%%/qvora" << "/g/100% Done";
    // A single quote in the program path also makes Exec quoted, while the double quotes in Name
    // and Path stay unescaped.
    QTest::newRow("quotes") << "/g/The \"Best\" Game" << "/b/it's/qvora"
                            << "The \"Best\" Game (QVORA)" << "\"/b/it's/qvora\"" << "/g/The \"Best\" Game";
    // Read through the C++ escapes: every backslash in Name and Path is doubled, and inside the
    // quoted Exec the backslash, "$" and "`" each get a backslash before that doubling, so one
    // backslash in the program path becomes four.
    QTest::newRow("backslash, dollar, backtick") << "/g/C:\\Win$Game" << "/b/a\\b$c`d/qvora"
                                                 << "C:\\\\Win$Game (QVORA)" << "\"/b/a\\\\\\\\b\\\\$c\\\\`d/qvora\""
                                                 << "/g/C:\\\\Win$Game";
    // A leading blank in Name is written as \s; Path keeps it.
    QTest::newRow("leading blank") << "/g/ Space" << "/q" << "\\sSpace (QVORA)" << "/q" << "/g/ Space";
    // The line break and the tab become \n and \t in Name and Path, so each value stays on its own
    // line.
    QTest::newRow("line break and tab") << "/g/Line\nBreak\tTab" << "/q"
                                        << "Line\\nBreak\\tTab (QVORA)" << "/q" << "/g/Line\\nBreak\\tTab";
    QTest::newRow("letters beyond ASCII") << "/spiele/Über Ärger" << "/opt/qvora"
                                          << "Über Ärger (QVORA)" << "/opt/qvora" << "/spiele/Über Ärger";
}

void TestMenuEntry::content()
{
    QFETCH(QString, game);
    QFETCH(QString, program);
    QFETCH(QString, name);
    QFETCH(QString, exec);
    QFETCH(QString, path);
    const QByteArray text = GameMenuEntryText(game, program);
    // The text is split on '\n' only, so a line break inside a value would show up as an extra
    // line.
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    QVERIFY(lines.contains("Name=" + name));
    QVERIFY2(lines.contains("Exec=" + exec), text.constData());
    QVERIFY2(lines.contains("Path=" + path), text.constData());
    // One key a line: nothing in the values breaks a line.
    QCOMPARE(lines.filter("Path=").size(), 1);
    // Nine key lines, each ending in '\n', plus the empty string after the last one give 10.
    QCOMPARE(lines.size(), 10);

    // The freedesktop validator (desktop-file-utils) takes every one of them.
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    // A missing validator makes the test fail rather than skip.
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing: make deps installs desktop-file-utils");
    QTemporaryDir dir;
    // The file is given the name the program itself would use, so that name goes through the
    // validator too.
    const QString file = dir.path() + "/" + GameMenuEntryFileName(game);
    WriteBytes(file, text);
    QProcess validate;
    validate.start(validator, {file});
    // The validator gets at most 60 seconds.
    QVERIFY(validate.waitForFinished(60000));
    const QByteArray report = validate.readAllStandardOutput() + validate.readAllStandardError();
    // The exit code alone is not enough: the word "error" anywhere in the combined output also
    // fails the row, with the report as the message.
    QVERIFY2(validate.exitCode() == 0 && !report.contains("error"), report.constData());
}

void TestMenuEntry::wholeEntry()
{
    // The whole text: nine keys in a fixed order, each line ending in '\n', with the folder in
    // Comment and Path written without its trailing "/".
    QCOMPARE(GameMenuEntryText("/games/Skyrim Special Edition/", "/usr/bin/qvora"),
             QByteArray("[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=Skyrim Special Edition (QVORA)\n"
                        "Comment=The mods of the game in /games/Skyrim Special Edition\n"
                        "Exec=/usr/bin/qvora\n"
                        "Path=/games/Skyrim Special Edition\n"
                        "Icon=qvora\n"
                        "Terminal=false\n"
                        "Categories=Game;\n"));
    // One file per folder, the same with or without the trailing "/", a name the menu takes.
    const QString name = GameMenuEntryFileName("/games/A");
    QCOMPARE(name, GameMenuEntryFileName("/games/A/"));
    // Letter case counts: "/games/a" gets a different file from "/games/A".
    QVERIFY(name != GameMenuEntryFileName("/games/a"));
    // The name is a fixed prefix, 16 lowercase hexadecimal digits and ".desktop", so no character
    // of the path itself reaches the file name.
    QVERIFY2(QRegularExpression("^qvora-game-[0-9a-f]{16}\\.desktop$").match(name).hasMatch(), qPrintable(name));
}

void TestMenuEntry::addAndRemove()
{
    QTemporaryDir data;
    // Redirects the user's data folder into the temporary folder, so the entry is written there;
    // the variable is unset at the end of the test.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    const QString game = data.path() + "/My Game/";
    // The applications folder is returned with a trailing "/".
    QCOMPARE(UserApplicationsFolder(), data.path() + "/applications/");
    QVERIFY(!HasGameMenuEntry(game));
    // Returns the full path of the file it wrote, which the next line checks.
    const QString path = AddGameMenuEntry(game, "/opt/qvora");
    QCOMPARE(path, data.path() + "/applications/" + GameMenuEntryFileName(game));
    QCOMPARE(ReadBytes(path), GameMenuEntryText(game, "/opt/qvora"));
    QVERIFY(HasGameMenuEntry(game));
    QVERIFY(RemoveGameMenuEntry(game));
    QVERIFY(!QFileInfo::exists(path));
    // A second removal finds nothing and returns false.
    QVERIFY(!RemoveGameMenuEntry(game));

    // A folder that cannot be made into the applications folder is named in the error.
    WriteBytes(data.path() + "/file", "x");
    qputenv("XDG_DATA_HOME", (data.path() + "/file").toUtf8());
    // The error has to come as text that is actually present, not merely as a failed call.
    const std::optional<QString> error = ErrorOf([&] { AddGameMenuEntry(game, "/opt/qvora"); });
    QVERIFY(error && error->contains(data.path() + "/file/applications/"));
    qunsetenv("XDG_DATA_HOME");
}

// The installed program is named by its name, so the entry survives a package's move; any
// other copy by its absolute path.
void TestMenuEntry::program()
{
    QTemporaryDir dir;
    const QString installed = dir.path() + "/bin/qvora";
    WriteBytes(installed, "#!/bin/sh\n");
    // Only this copy gets the owner's execute permission; the build copy is written without it.
    QVERIFY(QFile::setPermissions(installed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    WriteBytes(dir.path() + "/build/qvora", "#!/bin/sh\n");
    const QByteArray path = qgetenv("PATH");
    // PATH holds nothing but this bin folder, so a search for "qvora" can find only the installed
    // copy; the old PATH is put back at the end.
    qputenv("PATH", (dir.path() + "/bin").toUtf8());
    QCOMPARE(GameMenuProgram(installed), QString("qvora"));
    // The copy that is not found through PATH keeps its absolute path.
    QCOMPARE(GameMenuProgram(dir.path() + "/build/qvora"), dir.path() + "/build/qvora");
    qputenv("PATH", path);
}

QTEST_GUILESS_MAIN(TestMenuEntry)
#include "test_menuentry.moc"
