// The real executable as a desktop program starts it: --help and --version without a display
// and without a running instance answering; started in the home folder it refuses a command
// line and creates nothing; its language follows the locale.
#include "support/testfiles.h"

#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Empty when QVORA_EXE is unset, in which case every start fails.
QString Exe() { return qEnvironmentVariable("QVORA_EXE"); }

// An exitCode of -1 together with "<timeout>" in out marks a run that did not end.
struct TResult {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs qvora in cwd with the environment changed as given (an empty value removes the variable).
TResult Run(const QString &cwd, const QStringList &args, const QList<QPair<QString, QString>> &changes = {})
{
    // The defaults come first: the offscreen platform, no session bus address and no locale
    // variables, so the language stays the default unless a row sets one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
        env.remove(name);
    // The row's changes are applied after the defaults, so a row can remove QT_QPA_PLATFORM or set
    // a locale; for example, {"LANG", ""} stays removed.
    for (const auto &[name, value] : changes) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(cwd);
    p.start(Exe(), args);
    // A run that does not end within 60 seconds is killed and reaped before it is reported as
    // timed out.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {-1, "<timeout>", {}};
    }
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Lists every entry below folder, hidden ones included, by full path, and sorts the list so that
// two listings compare equal whatever order the iterator walked in.
QStringList Tree(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    entries.sort();
    return entries;
}

} // namespace

class TestDesktopE2E : public QObject {
    Q_OBJECT
private slots:
    void helpAndVersion_data();
    void helpAndVersion();
    void helpIsNeverForwarded();
    void homeFolderRefusesAndCreatesNothing();
    void modsFolderRefusesAndCreatesNothing_data();
    void modsFolderRefusesAndCreatesNothing();
    void languageFromLocale_data();
    void languageFromLocale();
};

void TestDesktopE2E::helpAndVersion_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("platform"); // empty: no display of any kind
    QTest::addColumn<QByteArray>("begins");
    // The "no display" rows pass an empty platform, which Run removes along with DISPLAY and
    // WAYLAND_DISPLAY, so nothing could show a window.
    QTest::newRow("help, no display") << "--help" << "" << QByteArray("Usage: qvora [command]");
    QTest::newRow("help, offscreen") << "--help" << "offscreen" << QByteArray("Usage: qvora [command]");
    QTest::newRow("version, no display") << "--version" << "" << QByteArray("qvora 2.6.0 (file version 2.6.0.");
    QTest::newRow("version, offscreen") << "--version" << "offscreen" << QByteArray("qvora 2.6.0 (file version");
}

void TestDesktopE2E::helpAndVersion()
{
    QFETCH(QString, argument);
    QFETCH(QString, platform);
    QFETCH(QByteArray, begins);
    QTemporaryDir dir;
    // The temporary folder is not a game folder, so the option must be answered before any game
    // folder is looked for.
    const TResult r = Run(dir.path(), {argument}, {{"QT_QPA_PLATFORM", platform}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.startsWith(begins), r.out.constData());
    QVERIFY(r.out.endsWith('\n'));
    QCOMPARE(r.err, QByteArray());
    // Nothing of a game folder was made.
    QCOMPARE(Tree(dir.path()), QStringList());
}

// A running instance in the same folder would take a forwarded command line and print a
// number; --help is answered by the program started.
void TestDesktopE2E::helpIsNeverForwarded()
{
    QTemporaryDir dir;
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(dir.path());
    first.start(Exe(), {"/da"});
    QByteArray printed;
    // Without "/x", the first start prints its result, -1 as nothing is activated, and keeps
    // running; its output is gathered until it reads exactly that line.
    QTRY_VERIFY_WITH_TIMEOUT((printed += first.readAllStandardOutput()) == "-1\n", 30000);

    const TResult help = Run(dir.path(), {"--help"});
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.out.startsWith("Usage: qvora"), help.out.constData());
    // The first instance still runs and printed nothing more, so the --help start answered on its
    // own rather than passing its command line on.
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(first.readAllStandardOutput(), QByteArray());

    ::kill(first.processId(), SIGTERM);
    QVERIFY(first.waitForFinished(10000));
}

void TestDesktopE2E::homeFolderRefusesAndCreatesNothing()
{
    QTemporaryDir home;
    // Under the substitute HOME, this makes Downloads the user's download folder; XDG_CONFIG_HOME
    // is removed below so the settings under HOME/.config are the ones read.
    WriteBytes(home.path() + "/.config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    QVERIFY(QDir().mkpath(home.path() + "/Downloads"));
    const QStringList before = Tree(home.path());
    const QList<QPair<QString, QString>> env = {{"HOME", home.path()}, {"XDG_CONFIG_HOME", ""}};
    for (const QString &folder : {home.path(), home.path() + "/Downloads"}) {
        // With "/x" a command prints -1, exits with 1 and names the folder it refused.
        const TResult command = Run(folder, {"/e", "Some Mod", "/x"}, env);
        QCOMPARE(command.out, QByteArray("-1\n"));
        QCOMPARE(command.exitCode, 1);
        QVERIFY2(command.err.contains("is not a game folder") && command.err.contains(folder.toUtf8()),
                 command.err.constData());
        // No screen to ask for the game folder on: said so, and nothing started.
        const TResult window = Run(folder, {}, env);
        QCOMPARE(window.exitCode, 1);
        QCOMPARE(window.out, QByteArray());
        QVERIFY2(window.err.contains("no screen to ask for the game folder"), window.err.constData());
    }
    // Neither start in either folder left anything behind: the home tree is the same as the one
    // listed before.
    QCOMPARE(Tree(home.path()), before);
}

void TestDesktopE2E::modsFolderRefusesAndCreatesNothing_data()
{
    QTest::addColumn<QString>("folder"); // below the game folder
    QTest::newRow("the mods folder its settings name") << "Mine";
    QTest::newRow("a mod's folder in it") << "Mine/ModA/data";
    QTest::newRow("a folder holding both stores") << "Stash";
    QTest::newRow("a mod beside the stores") << "Stash/ModB";
}

// Started in a mods folder, the program would take it for a game folder and make a mods
// folder and settings inside the mods of another game: refused as in the home folder.
void TestDesktopE2E::modsFolderRefusesAndCreatesNothing()
{
    QFETCH(QString, folder);
    QTemporaryDir dir;
    const QString game = dir.path() + "/game/";
    // The settings name "Mine" as the mods folder; "Stash" only holds folders named like the
    // stores, and the rows start in each of these folders.
    WriteBytes(game + "QVORA.ini", "[MODS FOLDER]\r\nName=Mine\r\n");
    WriteBytes(game + "Mine/ModA/data/a.dat", "a");
    for (const char *store : {"Mine/!BACKUP", "Mine/!INSTLOGS", "Stash/!BACKUP", "Stash/!INSTLOGS", "Stash/ModB"})
        QVERIFY(QDir().mkpath(game + store));
    const QStringList before = Tree(dir.path());
    const QString cwd = game + folder;
    // Refused like the home folder: -1, exit code 1, and the working folder named in the message.
    const TResult command = Run(cwd, {"/da", "/x"});
    QCOMPARE(command.out, QByteArray("-1\n"));
    QCOMPARE(command.exitCode, 1);
    QVERIFY2(command.err.contains("is not a game folder") && command.err.contains(cwd.toUtf8()),
             command.err.constData());
    const TResult window = Run(cwd, {});
    QCOMPARE(window.exitCode, 1);
    QVERIFY2(window.err.contains("no screen to ask for the game folder"), window.err.constData());
    // The listing covers the whole temporary folder, so nothing was made in the game folder or in
    // any of its folders.
    QCOMPARE(Tree(dir.path()), before);
}

void TestDesktopE2E::languageFromLocale_data()
{
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lcMessages");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray english = "is not a game folder";
    const QByteArray german = "ist kein Spielordner";
    QTest::newRow("German") << "" << "" << "de_DE.UTF-8" << german;
    QTest::newRow("Austrian German, messages only") << "" << "de_AT.UTF-8" << "en_GB.UTF-8" << german;
    // LC_ALL outranks LANG, so the C locale keeps English although LANG is German.
    QTest::newRow("LC_ALL before LANG") << "C.UTF-8" << "" << "de_DE.UTF-8" << english;
    QTest::newRow("English") << "" << "" << "en_US.UTF-8" << english;
    // A locale the program has no translation for falls back to English, as does one that is no
    // language at all.
    QTest::newRow("no file of its own") << "" << "" << "fr_FR.UTF-8" << english;
    QTest::newRow("no locale") << "" << "" << "" << english;
    QTest::newRow("not a language") << "" << "" << "../../de" << english;
}

void TestDesktopE2E::languageFromLocale()
{
    QFETCH(QString, lcAll);
    QFETCH(QString, lcMessages);
    QFETCH(QString, lang);
    QFETCH(QByteArray, expected);
    QTemporaryDir home;
    // The temporary home is not a game folder, so every row ends in the same refusal, and only the
    // language of its message changes.
    const TResult r = Run(home.path(), {"/d", "x"},
                          {{"HOME", home.path()}, {"LC_ALL", lcAll}, {"LC_MESSAGES", lcMessages}, {"LANG", lang}});
    QCOMPARE(r.out, QByteArray("-1\n"));
    QVERIFY2(r.err.contains(expected), r.err.constData());
}

QTEST_GUILESS_MAIN(TestDesktopE2E)
#include "test_desktop_e2e.moc"
