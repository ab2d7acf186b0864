// The real qvora executable driven through its command line, headless, in temporary game
// folders: results on standard output, changes on disk, forwarding to a running instance.
#include "support/qvoraprocess.h"
#include "support/testfiles.h"
#include "support/tree.h"

#include "platform/ini.h"
#include "platform/instancerecord.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <csignal>
#include <memory>
#include <vector>
#include <sys/stat.h>

namespace {

struct TGame {
    QTemporaryDir dir;
    QString game, mods;
    TGame()
    {
        game = dir.path() + "/";
        mods = game + "MODS/";
        WriteBytes(game + "QVORA.ini", "[MODS FOLDER]\r\nName=MODS\r\n");
        for (const char *name : {"ModA", "ModB", "ModC"})
            WriteBytes(mods + name + "/" + name + ".txt", name);
    }
    QStringList Activated() const { return IniFile(mods + "QVORA.ini").readKeys("MODS"); }
};

// What qvora run to its end printed on standard output ("<timeout>" when it did not end),
// and, when asked, what it printed on standard error.
QByteArray Run(const QString &cwd, const QStringList &args, QByteArray *errors = nullptr,
               const TEnvChanges &changes = {})
{
    TQvoraOptions options;
    options.Env = changes;
    const TQvoraRun run = RunQvora(cwd, args, options);
    if (errors)
        *errors = run.Err;
    return run.TimedOut ? QByteArray("<timeout>") : run.Out;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void enableThenDisable();
    void disableAllWithNothingActivated();
    void saveThenLoad();
    void loadNamingDeletedModChangesNothing();
    void modOfValueZeroIsNotActivated();
    void failedLoadClosesOnlyWithCloseSwitch_data();
    void failedLoadClosesOnlyWithCloseSwitch();
    void targetSwitch_data();
    void targetSwitch();
    void forwardingToRunningInstance();
    void forwardedCommandTellsItsSender();
    void startAfterKilledInstance();
    void gameFoldersAreIndependent();
    void resultSignalOnSessionBus();
    void headlessNeverWaitsForAnAnswer();
    void refusedNameInTheMiddle();
    void profileWithRefusedName();
    void profileGoesPastARefusedMod();
    void disableGoesPastARefusedMod_data();
    void disableGoesPastARefusedMod();
    void fifoInAModNeverBlocks();
    void linksInAModAreRefused();
    void stuckInstanceGivesUp();
    void secondWriterRefused();
    void plantedStoredFiles_data();
    void plantedStoredFiles();
    void firstStartWithoutScreen_data();
    void firstStartWithoutScreen();
    void refusedStoredNameWithoutScreen_data();
    void refusedStoredNameWithoutScreen();
    void quietWithoutRuntimeFolder();
    void forwardingWithLongRuntimeFolder();
    void disableAllOverLargeRecord();
    void reorderingLoadKilledThenItsRepairKilled();
    void loadLargeProfile_data();
    void loadLargeProfile();
    void secondProgramDuringABigEnable();
    void commandWithoutAnyDisplay();
    void signalEndsTheFirstRunQuestion_data();
    void signalEndsTheFirstRunQuestion();
    void startsAtOnceLoseNoCommand_data();
    void startsAtOnceLoseNoCommand();
};

void TestCommandLine::initTestCase()
{
    QVERIFY2(QFileInfo(QvoraExe()).isExecutable(), "QVORA_EXE must name the built qvora");
}

void TestCommandLine::enableThenDisable()
{
    TGame g;
    QCOMPARE(Run(g.game, {"/e", "ModA", "ModB", "/x"}), QByteArray("2\n"));
    QCOMPARE(g.Activated(), (QStringList{"ModA", "ModB"}));
    QVERIFY(QFileInfo::exists(g.game + "ModB.txt"));
    QVERIFY(QFileInfo::exists(g.mods + "!INSTLOGS/ModA install.log"));
    QCOMPARE(Run(g.game, {"/d", "moda", "ModB", "/x"}), QByteArray("2\n"));
    QVERIFY(g.Activated().isEmpty());
    QVERIFY(!QFileInfo::exists(g.game + "ModA.txt"));
}

void TestCommandLine::disableAllWithNothingActivated()
{
    TGame g;
    QCOMPARE(Run(g.game, {"/da", "/x"}), QByteArray("-1\n"));
    QCOMPARE(Run(g.game, {"/e", "ModC", "NoSuchMod", "/x"}), QByteArray("1\n"));
    QCOMPARE(Run(g.game, {"/DA", "/X"}), QByteArray("0\n"));
}

void TestCommandLine::saveThenLoad()
{
    TGame g;
    QCOMPARE(Run(g.game, {"/e", "ModC", "ModA", "/x"}), QByteArray("2\n"));
    // A profile path full of "/h" and "/x" is a file name, not a switch.
    const QString profile = g.dir.path() + "/home/x/p.qvp";
    QDir().mkpath(QFileInfo(profile).absolutePath());
    QCOMPARE(Run(g.game, {"/s", profile, "/x"}), QByteArray("2\n"));
    QCOMPARE(ReadBytes(profile), QByteArray("ModC\r\nModA\r\n"));
    QCOMPARE(Run(g.game, {"/da", "/x"}), QByteArray("0\n"));
    QCOMPARE(Run(g.game, {"/l", profile, "/x"}), QByteArray("2\n"));
    QCOMPARE(g.Activated(), (QStringList{"ModC", "ModA"}));
    QCOMPARE(Run(g.game, {"/l", "/x"}), QByteArray("-1\n"));
}

void TestCommandLine::loadNamingDeletedModChangesNothing()
{
    TGame g;
    QCOMPARE(Run(g.game, {"/e", "ModA", "/x"}), QByteArray("1\n"));
    const QString profile = g.dir.path() + "/p.qvp";
    WriteBytes(profile, "ModB\r\nGone\r\n");
    const QByteArray record = ReadBytes(g.mods + "QVORA.ini");
    QByteArray errors;
    QCOMPARE(Run(g.game, {"/l", profile, "/x"}, &errors), QByteArray("-1\n"));
    QCOMPARE(ReadBytes(g.mods + "QVORA.ini"), record);
    // Why nothing was done goes to standard error.
    QVERIFY2(errors.contains("The following mods were not found: \"Gone\"."), errors.constData());
}

// A "MODS" key of value 0 (written by hand or by another tool) names a mod that is available,
// not activated: it is neither saved in a profile nor refused as active, and the other keys stay.
void TestCommandLine::modOfValueZeroIsNotActivated()
{
    TGame g;
    QCOMPARE(Run(g.game, {"/e", "ModA", "/x"}), QByteArray("1\n"));
    QByteArray record = ReadBytes(g.mods + "QVORA.ini");
    QVERIFY(record.contains("ModA=1\r\n"));
    WriteBytes(g.mods + "QVORA.ini", record.replace("ModA=1\r\n", "ModA=1\r\nModB=0\r\n"));
    const QString profile = g.dir.path() + "/p.qvp";
    QCOMPARE(Run(g.game, {"/s", profile, "/x"}), QByteArray("1\n"));
    QCOMPARE(ReadBytes(profile), QByteArray("ModA\r\n"));
    QCOMPARE(Run(g.game, {"/e", "ModB", "/x"}), QByteArray("1\n"));
    QVERIFY(QFileInfo::exists(g.game + "ModB.txt"));
    QCOMPARE(g.Activated(), (QStringList{"ModA", "ModB"}));
    QCOMPARE(IniFile(g.mods + "QVORA.ini").readString("MODS", "ModA", ""), QString("1"));
}

void TestCommandLine::failedLoadClosesOnlyWithCloseSwitch_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<bool>("closes");
    QTest::newRow("no /x: the path's \"/x\" is no switch") << QStringList() << false;
    QTest::newRow("/x") << QStringList{"/x"} << true;
}

// A profile that cannot be read raises an error after which only the "/x" switch closes
// the program, never a "/x" inside the profile's path.
void TestCommandLine::failedLoadClosesOnlyWithCloseSwitch()
{
    QFETCH(QStringList, switches);
    QFETCH(bool, closes);
    TGame g;
    QProcess p;
    PrepareQvora(p, g.game);
    p.start(QvoraExe(), QStringList{"/l", g.dir.path() + "/home/xavier/missing.qvp"} + switches);
    QVERIFY(p.waitForStarted());
    QByteArray printed;
    QTRY_VERIFY_WITH_TIMEOUT((printed += p.readAllStandardOutput()) == "-1\n", 30000);
    // The process may already have ended while the output was awaited.
    QCOMPARE(p.state() == QProcess::NotRunning || p.waitForFinished(closes ? 10000 : 500), closes);
    QVERIFY(p.readAllStandardError().contains("missing.qvp"));
    if (!closes) {
        ::kill(p.processId(), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
    }
    QCOMPARE(p.exitCode(), 0);
}

void TestCommandLine::targetSwitch_data()
{
    QTest::addColumn<QString>("sw");
    QTest::addColumn<QByteArray>("printed");
    QTest::newRow("decimal") << "/h4660" << QByteArray("1\n");
    QTest::newRow("dollar hex") << "/h$1234" << QByteArray("1\n");
    QTest::newRow("0x hex") << "/H 0x1234" << QByteArray("1\n");
    QTest::newRow("not a number") << "/hxyz" << QByteArray("-1\n");
}

void TestCommandLine::targetSwitch()
{
    QFETCH(QString, sw);
    QFETCH(QByteArray, printed);
    TGame g;
    QCOMPARE(Run(g.game, {"/e", "ModA", sw, "/x"}), printed);
}

void TestCommandLine::forwardingToRunningInstance()
{
    TGame g;
    QProcess first;
    PrepareQvora(first, g.game);
    first.start(QvoraExe(), {"/e", "ModA"});
    QVERIFY(first.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(g.Activated(), QStringList{"ModA"}, 30000);
    QByteArray printed;
    QTRY_VERIFY_WITH_TIMEOUT((printed += first.readAllStandardOutput()) == "1\n", 5000);

    // The second start forwards, prints the running instance's result and ends; "/x" is
    // dropped so the running instance stays.
    QCOMPARE(Run(g.game, {"/e", "ModB", "/x"}), QByteArray("1\n"));
    QCOMPARE(g.Activated(), (QStringList{"ModA", "ModB"}));
    QVERIFY(!first.waitForFinished(300));
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(Run(g.game, {}), QByteArray());
    QCOMPARE(first.state(), QProcess::Running);

    // SIGTERM closes it like the close button: geometry saved, record released.
    ::kill(first.processId(), SIGTERM);
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitCode(), 0);
    QVERIFY(IniFile(g.game + "QVORA.ini").sectionExists("FORM SIZE"));
    QCOMPARE(Run(g.game, {"/da", "/x"}), QByteArray("0\n"));
}

// What a forwarded command says (a refusal, the deploy check's findings) goes to the standard
// error of the start that sent it, not only to the running instance's.
void TestCommandLine::forwardedCommandTellsItsSender()
{
    TGame g;
    WriteBytes(g.mods + "Linked/ok.txt", "ok");
    QVERIFY(QFile::link(g.mods + "ModA/ModA.txt", g.mods + "Linked/link.txt"));
    QProcess first;
    PrepareQvora(first, g.game);
    first.start(QvoraExe(), {"/e", "ModA"});
    QVERIFY(first.waitForStarted());
    QByteArray printed;
    QTRY_VERIFY_WITH_TIMEOUT((printed += first.readAllStandardOutput()) == "1\n", 30000);

    QByteArray errors;
    QCOMPARE(Run(g.game, {"/e", "Linked", "/x"}, &errors), QByteArray("0\n"));
    QVERIFY2(errors.contains("symbolic link"), errors.constData());
    QCOMPARE(Run(g.game, {"/c", "/x"}, &errors), QByteArray("0\n"));
    QVERIFY2(errors.contains("0 problem(s)."), errors.constData());
    QCOMPARE(first.state(), QProcess::Running);

    ::kill(first.processId(), SIGTERM);
    QVERIFY(first.waitForFinished(10000));
}

void TestCommandLine::startAfterKilledInstance()
{
    TGame g;
    QProcess first;
    PrepareQvora(first, g.game);
    first.start(QvoraExe(), {"/e", "ModA"});
    QTRY_COMPARE_WITH_TIMEOUT(g.Activated(), QStringList{"ModA"}, 30000);
    first.kill(); // SIGKILL: no clean-up at all
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(Run(g.game, {"/e", "ModB", "/x"}), QByteArray("1\n"));
    QCOMPARE(g.Activated(), (QStringList{"ModA", "ModB"}));
}

void TestCommandLine::gameFoldersAreIndependent()
{
    TGame one, two;
    QProcess a, b;
    PrepareQvora(a, one.game);
    PrepareQvora(b, two.game);
    a.start(QvoraExe(), {"/e", "ModA"});
    b.start(QvoraExe(), {"/e", "ModC"});
    QTRY_COMPARE_WITH_TIMEOUT(one.Activated(), QStringList{"ModA"}, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(two.Activated(), QStringList{"ModC"}, 30000);
    QCOMPARE(a.state(), QProcess::Running);
    QCOMPARE(b.state(), QProcess::Running);

    QCOMPARE(Run(two.game, {"/e", "ModB", "/x"}), QByteArray("1\n"));
    QCOMPARE(two.Activated(), (QStringList{"ModC", "ModB"}));
    QCOMPARE(one.Activated(), QStringList{"ModA"});
    for (QProcess *p : {&a, &b}) {
        ::kill(p->processId(), SIGTERM);
        QVERIFY(p->waitForFinished(10000));
    }
}

void TestCommandLine::resultSignalOnSessionBus()
{
    if (QStandardPaths::findExecutable("dbus-run-session").isEmpty() ||
        QStandardPaths::findExecutable("dbus-monitor").isEmpty())
        QSKIP("no dbus-run-session / dbus-monitor on this machine");
    TGame g;
    const QString monitor = g.dir.path() + "/monitor.txt";
    const QString printed = g.dir.path() + "/printed.txt";
    // A private session bus; the monitor is waited for (bounded) before qvora runs.
    const QString script =
        "dbus-monitor --session \"type='signal',member='QVORA'\" > \"$1\" 2>&1 & mon=$!\n"
        "for i in $(seq 100); do [ -s \"$1\" ] && break; sleep 0.05; done\n"
        "\"$3\" /e ModA /h77 /x > \"$2\"\n"
        "for i in $(seq 100); do grep -q 'member=QVORA' \"$1\" && break; sleep 0.05; done\n"
        "kill $mon\n";
    QProcess p;
    PrepareQvora(p, g.game);
    p.start("dbus-run-session", {"--", "bash", "-c", script, "bash", monitor, printed, QvoraExe()});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(ReadBytes(printed), QByteArray("1\n"));
    const QByteArray seen = ReadBytes(monitor);
    QVERIFY2(seen.contains("member=QVORA"), seen.constData());
    const qsizetype at = seen.indexOf("member=QVORA");
    QVERIFY2(seen.indexOf("int32 77", at) > at && seen.indexOf("int32 1", at) > at, seen.constData());
}

void TestCommandLine::headlessNeverWaitsForAnAnswer()
{
    TGame g;
    WriteBytes(g.mods + "ModB/ModA.txt", "B over A");
    QCOMPARE(Run(g.game, {"/e", "ModA", "/x"}), QByteArray("1\n"));

    // The warning before enabling cannot be confirmed without a screen: declined.
    QByteArray errors;
    QCOMPARE(Run(g.game, {"/e", "ModB", "/x"}, &errors), QByteArray("0\n"));
    QVERIFY(errors.contains("\"ModA.txt\" has already been altered by the \"ModA\" mod."));
    QCOMPARE(g.Activated(), QStringList{"ModA"});

    // A refusal is reported on standard error instead of a box nobody could close.
    IniFile(g.mods + "QVORA.ini").writeString("DEPENDANCIES", "ModA", "\"ModC\"");
    QCOMPARE(Run(g.game, {"/d", "ModA", "/x"}, &errors), QByteArray("0\n"));
    QVERIFY(errors.contains("\"ModA\" cannot be disabled as \"ModC\""));
}

// A command with "/x" needs no window, so no display either: the game session runs alone.
void TestCommandLine::commandWithoutAnyDisplay()
{
    TGame g;
    const TEnvChanges noDisplay{{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    QByteArray errors;
    QCOMPARE(Run(g.game, {"/e", "ModA", "ModB", "/x"}, &errors, noDisplay), QByteArray("2\n"));
    QCOMPARE(errors, QByteArray());
    QCOMPARE(g.Activated(), (QStringList{"ModA", "ModB"}));
    QCOMPARE(Run(g.game, {"/da", "/x"}, &errors, noDisplay), QByteArray("0\n"));
    QCOMPARE(errors, QByteArray());
    // Without "/x" a window is wanted: that still needs a display.
    TQvoraOptions options;
    options.Env = noDisplay;
    const TQvoraRun run = RunQvora(g.game, {"/e", "ModC"}, options);
    QCOMPARE(run.ExitCode, 1);
    QVERIFY2(run.Err.contains("no display found"), run.Err.constData());
}

void TestCommandLine::signalEndsTheFirstRunQuestion_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// SIGTERM (a logout) and SIGINT (Ctrl+C) while the first-run window asks for the mods folder's
// name end the program, and nothing is made in the game folder. The "minimal" platform shows
// windows without a screen, so the question waits as it would on a desktop.
void TestCommandLine::signalEndsTheFirstRunQuestion()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString game = dir.path() + "/";
    QProcess p;
    PrepareQvora(p, game, {{"QT_QPA_PLATFORM", "minimal"}});
    p.start(QvoraExe(), {});
    QVERIFY(p.waitForStarted());
    // The instance listens before it asks.
    const QString socket = instancerecord::socketPath(instancerecord::blockName(QvoraExe(), game));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 30000);
    ::kill(p.processId(), signal);
    const bool ended = p.waitForFinished(10000);
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    QVERIFY(ended);
    QCOMPARE(QDir(game).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestCommandLine::startsAtOnceLoseNoCommand_data()
{
    QTest::addColumn<int>("starts");
    QTest::newRow("two") << 2;
    QTest::newRow("six") << 6;
}

// Starts at once, each with its own "/e ... /x": whichever becomes the instance, the others
// are forwarded to it, or meet it on its way out and become the instance after it. Every
// command is carried out and prints its own result.
void TestCommandLine::startsAtOnceLoseNoCommand()
{
    QFETCH(int, starts);
    TGame g;
    QStringList mods;
    for (int i = 1; i <= starts; ++i) {
        mods << QString("M%1").arg(i);
        WriteBytes(g.mods + mods.last() + "/" + mods.last() + ".txt", "m");
    }
    std::vector<std::unique_ptr<QProcess>> processes;
    for (qsizetype i = 0; i < mods.size(); ++i) {
        processes.push_back(std::make_unique<QProcess>());
        PrepareQvora(*processes.back(), g.game);
    }
    for (qsizetype i = 0; i < mods.size(); ++i)
        processes.at(i)->start(QvoraExe(), {"/e", mods.at(i), "/x"});
    for (qsizetype i = 0; i < mods.size(); ++i) {
        QProcess &p = *processes.at(i);
        QVERIFY(p.waitForFinished(60000));
        const QByteArray out = p.readAllStandardOutput();
        QVERIFY2(out == "1\n", qPrintable(mods.at(i) + ": " + out + " " + p.readAllStandardError()));
    }
    QStringList activated = g.Activated();
    activated.sort();
    QCOMPARE(activated, mods);
}

QTEST_MAIN(TestCommandLine)
void TestCommandLine::refusedNameInTheMiddle()
{
    TGame g;
    WriteBytes(g.mods + "b:ad/bad.txt", "bad");
    QByteArray errors;
    QCOMPARE(Run(g.game, {"/e", "ModA", "b:ad", "ModB", "/x"}, &errors), QByteArray("2\n"));
    QVERIFY2(errors.contains("b:ad"), errors.constData());
    QCOMPARE(g.Activated(), (QStringList{"ModA", "ModB"}));
    QVERIFY(!QFileInfo::exists(g.game + "bad.txt"));
}

void TestCommandLine::profileWithRefusedName()
{
    TGame g;
    WriteBytes(g.mods + "b:ad/bad.txt", "bad");
    QCOMPARE(Run(g.game, {"/e", "ModA", "ModB", "/x"}), QByteArray("2\n"));
    const QByteArray record = ReadBytes(g.mods + "QVORA.ini");
    const QString profile = g.dir.path() + "/p.qvp";
    WriteBytes(profile, "ModC\r\nb:ad\r\nModA\r\n");
    QByteArray errors;
    QCOMPARE(Run(g.game, {"/l", profile, "/x"}, &errors), QByteArray("-1\n"));
    QCOMPARE(ReadBytes(g.mods + "QVORA.ini"), record);
    QVERIFY(QFileInfo::exists(g.game + "ModB.txt"));
    QVERIFY2(errors.contains("\"b:ad\""), errors.constData());
}

// A mod of a profile that is refused when it is enabled (it holds a link) is named on standard
// error; the mods after it are enabled all the same, and the result counts the activated mods.
void TestCommandLine::profileGoesPastARefusedMod()
{
    TGame g;
    WriteBytes(g.mods + "Linked/ok.txt", "ok");
    QVERIFY(QFile::link(g.mods + "ModA/ModA.txt", g.mods + "Linked/link.txt"));
    QCOMPARE(Run(g.game, {"/e", "ModA", "ModB", "/x"}), QByteArray("2\n"));
    const QString profile = g.dir.path() + "/p.qvp";
    WriteBytes(profile, "ModA\r\nLinked\r\nModC\r\n");
    QByteArray errors;
    QCOMPARE(Run(g.game, {"/l", profile, "/x"}, &errors), QByteArray("2\n"));
    QVERIFY2(errors.contains("symbolic link"), errors.constData());
    QCOMPARE(g.Activated(), (QStringList{"ModA", "ModC"}));
    QVERIFY(!QFileInfo::exists(g.game + "ModB.txt"));
    QVERIFY(QFileInfo::exists(g.game + "ModC.txt"));
    QVERIFY(!QFileInfo::exists(g.game + "ok.txt"));
}

// A mod whose install log holds a line this program never writes stays activated, named on
// standard error; "/da" and "/d" disable the others and count what they did.
void TestCommandLine::disableGoesPastARefusedMod_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("/da: the mods still activated") << QStringList{"/da", "/x"} << QByteArray("1\n");
    QTest::newRow("/d: the mods disabled") << QStringList{"/d", "ModA", "ModB", "ModC", "/x"} << QByteArray("2\n");
}

void TestCommandLine::disableGoesPastARefusedMod()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, result);
    TGame g;
    QCOMPARE(Run(g.game, {"/e", "ModA", "ModB", "ModC", "/x"}), QByteArray("3\n"));
    const QString log = g.mods + "!INSTLOGS/ModB install.log";
    WriteBytes(log, ReadBytes(log) + "..\\outside.txt\r\n");
    QByteArray errors;
    QCOMPARE(Run(g.game, args, &errors), result);
    QVERIFY2(errors.contains("ModB install.log"), errors.constData());
    QCOMPARE(g.Activated(), QStringList{"ModB"});
    QVERIFY(!QFileInfo::exists(g.game + "ModA.txt"));
    QVERIFY(QFileInfo::exists(g.game + "ModB.txt"));
    QVERIFY(!QFileInfo::exists(g.game + "ModC.txt"));
}

void TestCommandLine::fifoInAModNeverBlocks()
{
    TGame g;
    QVERIFY(QDir().mkpath(g.mods + "Piped/data"));
    QCOMPARE(::mkfifo(QFile::encodeName(g.mods + "Piped/data/pipe").constData(), 0600), 0);
    WriteBytes(g.mods + "Piped/data/file.txt", "x");
    QElapsedTimer timer;
    timer.start();
    QByteArray errors;
    QCOMPARE(Run(g.game, {"/e", "Piped", "/x"}, &errors), QByteArray("0\n"));
    QVERIFY(timer.elapsed() < 20000);
    QVERIFY2(errors.contains("data/pipe"), errors.constData());
    QVERIFY(!QFileInfo::exists(g.game + "data"));
}

// Links in a mod are refused by what they are, whatever they lead to.
void TestCommandLine::linksInAModAreRefused()
{
    TGame g;
    WriteBytes(g.dir.path() + "/outside/secret.txt", "secret");
    WriteBytes(g.dir.path() + "/outside/keys/id", "key");
    WriteBytes(g.mods + "Linked/Data/ok.txt", "ok");
    QVERIFY(QFile::link(g.dir.path() + "/outside/secret.txt", g.mods + "Linked/Data/x.txt"));
    QVERIFY(QFile::link(g.dir.path() + "/outside/keys", g.mods + "Linked/Stolen"));
    QByteArray errors;
    QCOMPARE(Run(g.game, {"/e", "Linked", "/x"}, &errors), QByteArray("0\n"));
    QVERIFY2(errors.contains("symbolic link"), errors.constData());
    QVERIFY(g.Activated().isEmpty());
    QVERIFY(!QFileInfo::exists(g.game + "Data"));
    QVERIFY(!QFileInfo::exists(g.game + "Stolen"));
}

void TestCommandLine::stuckInstanceGivesUp()
{
    TGame g;
    QProcess first;
    PrepareQvora(first, g.game);
    first.start(QvoraExe(), {"/e", "ModA"});
    QTRY_COMPARE_WITH_TIMEOUT(g.Activated(), QStringList{"ModA"}, 30000);
    QByteArray printed;
    QTRY_VERIFY_WITH_TIMEOUT((printed += first.readAllStandardOutput()) == "1\n", 5000);
    // A stopped process stands for one hung in its work: it never takes the command.
    ::kill(first.processId(), SIGSTOP);
    QElapsedTimer timer;
    timer.start();
    QByteArray errors;
    QCOMPARE(Run(g.game, {"/e", "ModB", "/x"}, &errors), QByteArray("-1\n"));
    QVERIFY(timer.elapsed() < 15000);
    QVERIFY2(errors.contains("seconds"), errors.constData());
    ::kill(first.processId(), SIGCONT);
    first.kill();
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(g.Activated(), QStringList{"ModA"});
}

// Another program (any executable) holding the game folder's writer lock: a command waits a
// moment, then refuses with -1 and a message, having changed nothing.
void TestCommandLine::secondWriterRefused()
{
    TGame g;
    QProcess holder;
    holder.start("flock", {"-o", g.mods + "QVORA.lock", "cat"}); // cat ends with its input
    QVERIFY(holder.waitForStarted());
    QTRY_VERIFY(QFileInfo::exists(g.mods + "QVORA.lock"));
    QTest::qWait(300);
    QElapsedTimer timer;
    timer.start();
    QByteArray errors;
    QCOMPARE(Run(g.game, {"/e", "ModA", "/x"}, &errors), QByteArray("-1\n"));
    QVERIFY(timer.elapsed() < 15000);
    QVERIFY2(errors.contains("Another program is changing the mods"), errors.constData());
    QVERIFY(g.Activated().isEmpty());
    QVERIFY(!QFileInfo::exists(g.game + "ModA.txt"));
    holder.kill();
    QVERIFY(holder.waitForFinished());
    QCOMPARE(Run(g.game, {"/e", "ModA", "/x"}), QByteArray("1\n"));
}

// Files of the program's own replaced by something else: a start never crashes, never reads
// or empties anything through a link, and says what is wrong.
void TestCommandLine::plantedStoredFiles_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QByteArray>("printed");
    QTest::addColumn<QString>("said");
    QTest::newRow("settings file a folder") << "settings folder" << QByteArray("-1\n") << "QVORA.ini";
    QTest::newRow("settings file a FIFO") << "settings fifo" << QByteArray("-1\n") << "QVORA.ini";
    QTest::newRow("record a link elsewhere") << "record link" << QByteArray("-1\n") << "not a regular file";
    QTest::newRow("lock file a FIFO") << "lock fifo" << QByteArray("-1\n") << "QVORA.lock";
    QTest::newRow("import leftover a link to a folder") << "import link" << QByteArray("1\n") << "";
}

void TestCommandLine::plantedStoredFiles()
{
    QFETCH(QString, planted);
    QFETCH(QByteArray, printed);
    QFETCH(QString, said);
    TGame g;
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.path() + "/";
    WriteBytes(outside + "record.ini", "[MODS]\r\nModB=1\r\n");
    WriteBytes(outside + "folder/precious.txt", "precious");
    Run(g.game, {"/da", "/x"}); // the stores exist
    const auto fifo = [](const QString &path) {
        QFile::remove(path);
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    };
    if (planted == "settings folder")
        QVERIFY(QFile::remove(g.game + "QVORA.ini") && QDir().mkpath(g.game + "QVORA.ini"));
    else if (planted == "settings fifo")
        QVERIFY(fifo(g.game + "QVORA.ini"));
    else if (planted == "record link")
        QVERIFY(QFile::link(outside + "record.ini", g.mods + "QVORA.ini"));
    else if (planted == "lock fifo")
        QVERIFY(fifo(g.mods + "QVORA.lock"));
    else
        QVERIFY(QFile::link(outside + "folder", g.mods + ".qvora-import-x"));

    const TQvoraRun run = RunQvora(g.game, {"/e", "ModA", "/x"});
    QVERIFY2(run.Finished, run.Err.constData());
    QCOMPARE(run.Out, printed);
    QVERIFY2(run.Err.contains(said.toUtf8()), run.Err.constData());
    QCOMPARE(ReadBytes(outside + "record.ini"), QByteArray("[MODS]\r\nModB=1\r\n"));
    QCOMPARE(ReadBytes(outside + "folder/precious.txt"), QByteArray("precious"));
    QCOMPARE(QFileInfo::exists(g.game + "ModA.txt"), printed == "1\n");
}

#include "test_e2e_commandline.moc"

void TestCommandLine::firstStartWithoutScreen_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("printed");
    QTest::addColumn<QString>("folder"); // the game's folder of mods before the start
    QTest::newRow("/e") << QStringList{"/e", "Big", "/x"} << QByteArray("1\n") << "MODS";
    QTest::newRow("/da") << QStringList{"/da", "/x"} << QByteArray("-1\n") << "MODS";
    QTest::newRow("/l") << QStringList{"/l", "PROFILE", "/x"} << QByteArray("1\n") << "MODS";
    QTest::newRow("/da, the game's Mods") << QStringList{"/da", "/x"} << QByteArray("-1\n") << "Mods";
    QTest::newRow("/e, the game's mods") << QStringList{"/e", "Big", "/x"} << QByteArray("1\n") << "mods";
}

// A game folder without "QVORA.ini": nobody can answer the first-run window, so its default
// is taken, the folders are made and the command runs; one line on standard error says so.
// The game's own folder of that name in another letter case is the mods folder, not a second
// one beside it.
void TestCommandLine::firstStartWithoutScreen()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, printed);
    QFETCH(QString, folder);
    QTemporaryDir dir;
    const QString game = dir.path() + "/";
    WriteBytes(game + folder + "/Big/big.txt", "big");
    const QString profile = dir.path() + "/p.qvp";
    WriteBytes(profile, "Big\r\n");
    args.replaceInStrings("PROFILE", profile);
    QByteArray errors;
    QCOMPARE(Run(game, args, &errors), printed);
    QCOMPARE(errors.count('\n'), 1);
    QVERIFY2(errors.contains("\"" + folder.toUtf8() + "\"") && errors.contains("QVORA.ini"), errors.constData());
    QCOMPARE(IniFile(game + "QVORA.ini").readString("MODS FOLDER", "Name", ""), folder);
    QCOMPARE(QDir(game).entryList({"mods"}, QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{folder});
    QVERIFY(QFileInfo(game + folder + "/!BACKUP").isDir());
    QVERIFY(QFileInfo(game + folder + "/!INSTLOGS").isDir());
    QCOMPARE(QFileInfo::exists(game + "big.txt"), printed == "1\n");
    // From now on the name is stored: nothing more to say.
    QCOMPARE(Run(game, {"/s", dir.path() + "/q.qvp", "/x"}, &errors), printed == "1\n" ? "1\n" : "0\n");
    QCOMPARE(errors, QByteArray());
}

void TestCommandLine::refusedStoredNameWithoutScreen_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent folder") << "..";
    QTest::newRow("outside") << "../outside";
    QTest::newRow("the game folder itself") << ".";
    QTest::newRow("nested") << "a/b";
    QTest::newRow("a file") << "notes.txt";
}

// A name in "QVORA.ini" that is not a single folder inside the game folder is refused before
// anything is created from it; without a screen the default is taken instead.
void TestCommandLine::refusedStoredNameWithoutScreen()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString game = dir.path() + "/game/";
    WriteBytes(game + "notes.txt", "notes");
    WriteBytes(game + "MODS/ModA/a.txt", "a");
    WriteBytes(game + "QVORA.ini", "[MODS FOLDER]\r\nName=" + name.toUtf8() + "\r\n");
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QByteArray errors;
    QCOMPARE(Run(game, {"/e", "ModA", "/x"}, &errors), QByteArray("1\n"));
    QVERIFY2(errors.contains(name.toUtf8()) && errors.contains("\"MODS\""), errors.constData());
    QCOMPARE(IniFile(game + "QVORA.ini").readString("MODS FOLDER", "Name", ""), QString("MODS"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QVERIFY(!QFileInfo::exists(game + "!BACKUP"));
    QVERIFY(!QFileInfo::exists(game + "a/b"));
    QVERIFY(QFileInfo(game + "MODS/!BACKUP").isDir());
}

// Without XDG_RUNTIME_DIR (a root shell, cron, ssh) a command prints its result and nothing
// on standard error.
void TestCommandLine::quietWithoutRuntimeFolder()
{
    TGame g;
    QTemporaryDir temp;
    const TEnvChanges env{{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", temp.path()}};
    QByteArray errors;
    QCOMPARE(Run(g.game, {"/e", "ModA", "/x"}, &errors, env), QByteArray("1\n"));
    QCOMPARE(errors, QByteArray());
    QCOMPARE(Run(g.game, {"/da", "/x"}, &errors, env), QByteArray("0\n"));
    QCOMPARE(errors, QByteArray());
}

// A runtime folder too deep for a socket's path: the instance is still found and takes the
// command line.
void TestCommandLine::forwardingWithLongRuntimeFolder()
{
    TGame g;
    QTemporaryDir base;
    const QString runtime = base.path() + "/" + QString(120, 'r');
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QTemporaryDir temp;
    const TEnvChanges env{{"XDG_RUNTIME_DIR", runtime}, {"TMPDIR", temp.path()}};
    QProcess first;
    PrepareQvora(first, g.game, env);
    first.start(QvoraExe(), {"/e", "ModA"});
    QVERIFY(first.waitForStarted());
    QByteArray printed;
    QTRY_VERIFY_WITH_TIMEOUT((printed += first.readAllStandardOutput()) == "1\n", 30000);
    QByteArray errors;
    QCOMPARE(Run(g.game, {"/e", "ModB", "/x"}, &errors, env), QByteArray("1\n"));
    QCOMPARE(errors, QByteArray());
    QCOMPARE(g.Activated(), (QStringList{"ModA", "ModB"}));
    QCOMPARE(first.state(), QProcess::Running);
    ::kill(first.processId(), SIGTERM);
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.readAllStandardError(), QByteArray());
}

// 100,000 activated mods without install logs: without a screen each question is answered No,
// so every mod is asked about, last activated first, and stays. The record is read once.
// A load that reorders disables down to the common beginning and enables the rest; killed at
// its last file operation, its commit list stays beside the record it already wrote, and the
// start that folds the list in is killed at its own last one. The next start leaves the order the load made,
// with ModC recorded as ModB's overwriter, so nothing differs and disabling all gives back
// the game as it was.
void TestCommandLine::reorderingLoadKilledThenItsRepairKilled()
{
    // ModB and ModC both replace the game's Data/x.dat; the record is ModB, ModA.
    const auto setUp = [](TGame &g) {
        WriteBytes(g.game + "Data/x.dat", "game x");
        WriteBytes(g.mods + "ModB/Data/x.dat", "B x");
        WriteBytes(g.mods + "ModC/Data/x.dat", "C x");
        WriteBytes(g.dir.path() + "/p.qvp", "ModA\r\nModB\r\nModC\r\n");
    };
    const auto enable = [](const TGame &g) { return Run(g.game, {"/e", "ModB", "ModA", "/x"}) == "2\n"; };
    const auto load = [](const TGame &g) { return QStringList{"/l", g.dir.path() + "/p.qvp", "/x"}; };
    const auto faulty = [](const QString &fault, int at) {
        TQvoraOptions options;
        options.Env = {{"QVORA_FAULT", fault}, {"QVORA_FAULT_AT", QString::number(at)}};
        return options;
    };
    const auto operations = [&](const TGame &g, const QStringList &args) {
        const TQvoraRun counted = RunQvora(g.game, args, faulty("count", 1));
        const QRegularExpressionMatch m =
            QRegularExpression("(\\d+) file operations").match(QString::fromUtf8(counted.Err));
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    // The last operation of the load with its commit list still standing (after it come the
    // record's write and the removals of the list and the journal), and the last of the start
    // that repairs it, found in twin games.
    int loadLast = 0;
    int repairLast = 0;
    {
        TGame probe;
        setUp(probe);
        QVERIFY(enable(probe));
        const int count = operations(probe, load(probe));
        QVERIFY(count > 0);
        for (int at = count; at > 0 && repairLast == 0; --at) {
            TGame killed;
            setUp(killed);
            QVERIFY(enable(killed));
            QVERIFY(RunQvora(killed.game, load(killed), faulty("kill", at)).Crashed);
            if (!QFileInfo::exists(killed.mods + "!INSTLOGS/QVORA.commits"))
                continue;
            loadLast = at;
            repairLast = operations(killed, {"/x"});
        }
        QVERIFY(repairLast > 0);
    }
    // The game folder's files, the program's own settings file aside.
    const auto gameFiles = [](const TGame &g) {
        TTree files = TreeOf(g.game, "MODS/");
        files.remove("QVORA.ini");
        return files;
    };
    TGame g;
    setUp(g);
    const TTree original = gameFiles(g);
    QVERIFY(enable(g));
    QVERIFY(RunQvora(g.game, load(g), faulty("kill", loadLast)).Crashed);
    QVERIFY(QFileInfo::exists(g.mods + "!INSTLOGS/QVORA.commits"));
    QVERIFY(RunQvora(g.game, {"/x"}, faulty("kill", repairLast)).Crashed);

    QCOMPARE(Run(g.game, {"/c", "/x"}), QByteArray("0\n"));
    QCOMPARE(g.Activated(), (QStringList{"ModA", "ModB", "ModC"}));
    QCOMPARE(IniFile(g.mods + "QVORA.ini").readString("DEPENDANCIES", "ModB", {}), QString("ModC"));
    QVERIFY(!QFileInfo::exists(g.mods + "!INSTLOGS/QVORA.commits"));
    QCOMPARE(Run(g.game, {"/da", "/x"}), QByteArray("0\n"));
    QCOMPARE(gameFiles(g), original);
}

void TestCommandLine::disableAllOverLargeRecord()
{
    TGame g;
    const int count = 100000;
    QByteArray record("[MODS]\r\n");
    for (int i = 1; i <= count; ++i)
        record += "Gone " + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    WriteBytes(g.mods + "QVORA.ini", record);
    QElapsedTimer timer;
    timer.start();
    QByteArray errors;
    QCOMPARE(Run(g.game, {"/da", "/x"}, &errors), QByteArray::number(count) + "\n");
    const qint64 ms = timer.elapsed();
    qInfo("/da over %d activated mods without install logs: %lld ms", count, ms);
    QVERIFY2(ms < 30000, qPrintable(QString("took %1 ms").arg(ms)));
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    QCOMPARE(lines.size(), count);
    QVERIFY(lines.first().contains("Cannot find install log for \"Gone 100000\"."));
    QVERIFY(lines.last().contains("Cannot find install log for \"Gone 1\"."));
    QCOMPARE(ReadBytes(g.mods + "QVORA.ini"), record);
}

void TestCommandLine::loadLargeProfile_data()
{
    QTest::addColumn<bool>("withMissing");
    QTest::addColumn<QByteArray>("printed");
    QTest::newRow("names missing among the folders: refused") << true << QByteArray("-1\n");
    QTest::newRow("every name found: loaded") << false << QByteArray("300\n");
}

// A 100,000-line profile over 3,000 mod folders, its names in another letter case than the
// folders': the mods folder is read once, each line looked up by name.
void TestCommandLine::loadLargeProfile()
{
    QFETCH(bool, withMissing);
    QFETCH(QByteArray, printed);
    TGame g;
    const auto folder = [](int i) { return QString("Mod %1").arg(i, 4, 10, QChar('0')); };
    for (int i = 0; i < 3000; ++i)
        QVERIFY(QDir().mkpath(g.mods + folder(i)));
    // 300 of the folders named over and over, every tenth line empty.
    QByteArray profile;
    for (int i = 0, named = 0; i < 100000; ++i) {
        if (withMissing && i % 1000 == 999) {
            profile += "Missing " + QByteArray::number(i) + "\r\n";
        } else if (i % 10 == 9) {
            profile += "\r\n";
        } else {
            const QString name = folder(named % 300);
            profile += ((named / 300) % 2 ? name.toUpper() : name.toLower()).toUtf8() + "\r\n";
            ++named;
        }
    }
    const QString path = g.dir.path() + "/large.qvp";
    WriteBytes(path, profile);
    QElapsedTimer timer;
    timer.start();
    QByteArray errors;
    QCOMPARE(Run(g.game, {"/l", path, "/x"}, &errors), printed);
    const qint64 ms = timer.elapsed();
    qInfo("/l of 100,000 lines over 3,000 folders (%s): %lld ms", QTest::currentDataTag(), ms);
    QVERIFY2(ms < 30000, qPrintable(QString("took %1 ms").arg(ms)));
    // A load refused for missing names says which.
    QCOMPARE(errors.startsWith("qvora: The following mods were not found: \"Missing 999\", "), withMissing);
    QCOMPARE(errors.contains('\n'), withMissing);
    QStringList loaded;
    if (!withMissing)
        for (int i = 0; i < 300; ++i)
            loaded << folder(i);
    QCOMPARE(g.Activated(), loaded);
}

// A second program started while the first enables a mod of 4,000 files: it waits for the
// writer lock, or is forwarded to the first and runs after its command. However the two meet,
// the record, the install log and the game folder agree afterwards, and a final /da gives the
// game folder back as it was.
void TestCommandLine::secondProgramDuringABigEnable()
{
    TGame g;
    const int files = 4000;
    for (int i = 0; i < files; ++i)
        WriteBytes(g.mods + "Beta/data/f" + QString::number(i) + ".dat", "beta");
    WriteBytes(g.game + "data/f0.dat", "original");
    // The game's own files, without the settings file the program writes its window's place to.
    const auto gameFiles = [&g] {
        TTree tree = TreeOf(g.game, "MODS/");
        tree.remove("QVORA.ini");
        return tree;
    };
    const TTree before = gameFiles();
    for (int round = 0; round < 3; ++round) {
        QProcess first;
        PrepareQvora(first, g.game);
        first.start(QvoraExe(), {"/e", "Beta", "/x"});
        QVERIFY(first.waitForStarted());
        // Only varies how the two meet; what is checked holds for every meeting.
        QTest::qWait(50);
        const QByteArray second = Run(g.game, {"/da", "/x"});
        QVERIFY(first.waitForFinished(120000));
        QVERIFY2(second != "<timeout>", second.constData());
        const bool recorded = g.Activated().contains("Beta");
        QCOMPARE(QFileInfo::exists(g.mods + "!INSTLOGS/Beta install.log"), recorded);
        QCOMPARE(QFileInfo::exists(g.game + "data/f" + QString::number(files - 1) + ".dat"), recorded);
        QCOMPARE(ReadBytes(g.game + "data/f0.dat"), recorded ? QByteArray("beta") : QByteArray("original"));
        QVERIFY(!QFileInfo::exists(g.mods + "!INSTLOGS/QVORA.journal"));
    }
    Run(g.game, {"/da", "/x"});
    QVERIFY(g.Activated().isEmpty());
    QCOMPARE(gameFiles(), before);
}
