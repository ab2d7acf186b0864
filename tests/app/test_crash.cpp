// The real qvora executable killed, or made to fail, at every file operation of an enable and
// of a disable of three overlapping mods: no original game file may ever be lost, the next
// start must repair what was interrupted (and a second start change nothing), running the
// interrupted command again must be safe, and disabling everything afterwards must give back
// the game folder byte for byte. Each install log that stands once the repair is done has its
// install facts beside it, one for each file and removal it logs and none more, and they
// match the disk: disabling everything then keeps no file as changed.
//
// The power-cut rows go further: at the kill point the files also lose what no sync had put on
// the disk (all files, or one kind: the journal, the commit list, a log, the facts, a copy;
// cut back or left as zeros), as a file system that keeps names in order and data only once
// synced may leave them; a point past the last operation cuts the power as the program ends.
//
// Every point is tried with QVORA_CRASH_ALL=1 (make crash-long); otherwise each row tries
// QVORA_CRASH_POINTS (default 24) points spread evenly over the command, the last one always.
// QVORA_CRASH_FILES=<n> adds n files to each mod for a longer, benchmark-sized run.
#include "support/qvoraprocess.h"
#include "support/testfiles.h"
#include "support/tree.h"

#include <QDirIterator>
#include <QSet>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString Describe(const TTree &a, const TTree &b)
{
    QStringList diff;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (!b.contains(it.key()) || b.value(it.key()) != it.value())
            diff << "-" + it.key();
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (!a.contains(it.key()))
            diff << "+" + it.key();
    return diff.join(' ');
}

class TGame {
public:
    // A copy of another game folder, its state included.
    explicit TGame(const TGame &from) : Start(from.Start)
    {
        Game = FDir.path() + "/game/";
        Mods = Game + "MODS/";
        Profile = from.Profile;
        QProcess cp;
        cp.start("cp", {"-a", from.Game, Game});
        QVERIFY(cp.waitForFinished() && cp.exitCode() == 0);
    }

    // A small game and one mod "T" that names the game's a.dat twice (a removal marker with a
    // leading blank sorts before the file it removes; the mod's a.dat has the original's very
    // bytes) and replaces a read-only file: what earlier versions enabled without a word.
    struct TTwice {};
    explicit TGame(TTwice)
    {
        Game = FDir.path() + "/game/";
        Mods = Game + "MODS/";
        WriteBytes(Game + "QVORA.ini", "[MODS FOLDER]\r\nName=MODS\r\n");
        WriteBytes(Game + "a.dat", "same bytes");
        WriteBytes(Game + "Data/ro.dat", "game ro");
        QFile::setPermissions(Game + "Data/ro.dat", QFile::ReadOwner | QFile::ReadGroup);
        WriteBytes(Mods + "T/ a.dat-REMOVE", "");
        WriteBytes(Mods + "T/a.dat", "same bytes");
        WriteBytes(Mods + "T/data/ro.dat", "T ro");
        QFile::setPermissions(Mods + "T/data/ro.dat", QFile::ReadOwner | QFile::ReadGroup);
        WriteBytes(Mods + "T/Data/new/n.dat", "T new");
        QVERIFY(QDir().mkpath(Mods + "!BACKUP") && QDir().mkpath(Mods + "!INSTLOGS"));
        Start = GameFiles();
    }

    explicit TGame(int extraFiles)
    {
        Game = FDir.path() + "/game/";
        Mods = Game + "MODS/";
        Profile = FDir.path() + "/all.qvp";
        WriteBytes(Profile, "A\r\nB\r\nC\r\n");
        WriteBytes(Game + "QVORA.ini", "[MODS FOLDER]\r\nName=MODS\r\n");
        const QMap<QString, QByteArray> originals{
            {"Data/x.dat", "game x"}, {"Data/y.dat", "game y"}, {"Data/maps/m1.dat", "game m1"},
            {"old.dll", "game dll"}, {"readme.txt", "game readme"}, {"bin/engine.dll", "engine"}};
        for (auto it = originals.cbegin(); it != originals.cend(); ++it)
            WriteBytes(Game + it.key(), it.value());
        QFile::setPermissions(Game + "Data/y.dat", QFile::ReadOwner | QFile::ReadGroup);
        QFile::setPermissions(Game + "bin/engine.dll", QFile::ReadOwner | QFile::ReadGroup);
        Mod("A", {"Data/x.dat", "data/new/a.dat", "old.dll-REMOVE", "readme.txt", "Documentation/a.txt"});
        Mod("B", {"DATA/x.dat", "Data/y.dat", "Data/new/b.dat", "extra/deep/b.txt", "readme.txt-REMOVE"});
        Mod("C", {"Data/Maps/m1.dat", "data/x.dat", "bin/engine.dll -remove", "extra/deep/c.txt", "extra/c2.txt"});
        for (int i = 0; i < extraFiles; ++i) {
            for (const QString mod : {"A", "B", "C"}) {
                const QString name = QString("Data/bulk%1/f%2.dat").arg(i % 10).arg(i);
                WriteBytes(Mods + mod + "/" + name, QByteArray(64 + i % 500, char('a' + i % 26)));
                if (mod == "A")
                    WriteBytes(Game + name, "game " + name.toUtf8());
            }
        }
        Start = GameFiles();
    }

    // The game's own files: everything but the mods folder and the settings file.
    TTree GameFiles() const
    {
        TTree tree = TreeOf(Game, "MODS/");
        tree.remove("QVORA.ini");
        return tree;
    }
    TTree Everything() const { return TreeOf(Game); }

    // QVORA with the fault seam set to fault at the at-th file operation (no fault when empty).
    TQvoraRun Run(const QStringList &args, const QString &fault = QString(), int at = 0) const
    {
        return RunQvora(Game, args, Faulty(fault, at));
    }

    // The enable of earlier versions, without the whole-mod check.
    TQvoraRun RunOlderEnable(const QString &mod, const QString &fault = QString(), int at = 0) const
    {
        TQvoraOptions options = Faulty(fault, at);
        options.Program = qEnvironmentVariable("QVORA_OLDER_ENABLE");
        return RunQvora(Game, {Game, mod}, options);
    }

    static TQvoraOptions Faulty(const QString &fault, int at)
    {
        TQvoraOptions options;
        if (!fault.isEmpty())
            options.Env = {{"QVORA_FAULT", fault}, {"QVORA_FAULT_AT", QString::number(at)}};
        return options;
    }

    // Every original game file is at its path, or in the backup store under a name that an
    // install log or the journal gives.
    QString LostFiles() const
    {
        const TTree now = GameFiles();
        const QByteArray journal = ReadBytes(Mods + "!INSTLOGS/QVORA.journal", "");
        QStringList lost;
        for (auto it = Start.cbegin(); it != Start.cend(); ++it) {
            if (it.key().endsWith('/') || now.value(it.key()) == it.value())
                continue;
            if (!InBackupStore(it.key(), it.value(), journal))
                lost << it.key();
        }
        return lost.join(", ");
    }

    // Empty when every install log has its facts file, each logged file and removal has a
    // fact and every fact names a logged path; else what is wrong.
    QString FactsProblems() const
    {
        const QString logs = Mods + "!INSTLOGS/";
        QStringList problems;
        for (const QString &name : QDir(logs).entryList(QDir::Files | QDir::Hidden)) {
            if (name.endsWith(".facts")) {
                if (!QFileInfo::exists(logs + name.chopped(6) + " install.log"))
                    problems << name + " without its log";
                continue;
            }
            if (!name.endsWith(" install.log"))
                continue;
            const QString mod = name.chopped(12);
            QSet<QString> logged;
            for (const QByteArray &line : ReadBytes(logs + name).split('\n')) {
                const QString text = QString::fromUtf8(line).trimmed();
                if (!text.isEmpty() && !text.startsWith("NEWFLDR|"))
                    logged << text.toLower();
            }
            const QList<QByteArray> facts = ReadBytes(logs + mod + ".facts").split('\n');
            if (facts.value(0).trimmed() != "QVORA install facts 1") {
                problems << mod + ".facts has no header";
                continue;
            }
            QSet<QString> known;
            for (const QByteArray &line : facts.mid(1)) {
                const QString text = QString::fromUtf8(line).trimmed();
                if (text.isEmpty())
                    continue;
                const QString named = text.startsWith("GONE|") ? text.mid(5) : text.section('|', 4);
                if (!logged.contains(named.toLower()))
                    problems << mod + ".facts names " + named + ", which the log does not";
                known << named.toLower();
            }
            for (const QString &line : logged)
                if (!known.contains(line))
                    problems << mod + ".facts lacks " + line;
        }
        return problems.join("; ");
    }

    // Empty when the record lists a first part of the profile's mods, in order, each with its
    // install log, and no other mod has a log: an interrupted command of several mods leaves
    // the mods it had finished, each whole, and nothing of the one under way. A command that
    // was not interrupted goes on past a mod that failed and was put back: the record then
    // lists some of the profile's mods, in its order (anyOf).
    QString RecordProblems(bool anyOf = false) const
    {
        QStringList listed;
        bool inMods = false;
        for (const QByteArray &raw : ReadBytes(Mods + "QVORA.ini", "").split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith('['))
                inMods = line == "[MODS]";
            else if (inMods && line.contains('='))
                listed << line.section('=', 0, 0);
        }
        const QStringList profile{"A", "B", "C"};
        QStringList expected = profile.mid(0, listed.size());
        if (anyOf) {
            expected = profile;
            expected.removeIf([&](const QString &mod) { return !listed.contains(mod); });
        }
        if (listed != expected)
            return "the record lists " + listed.join(", ");
        for (const QString &mod : profile)
            if (QFileInfo::exists(Mods + "!INSTLOGS/" + mod + " install.log") != listed.contains(mod))
                return mod + (listed.contains(mod) ? " is listed without its log" : " has a log but is not listed");
        if (QFileInfo::exists(Mods + "!INSTLOGS/QVORA.commits"))
            return "the commit list is still there";
        return {};
    }

    QString Game, Mods, Profile;
    TTree Start;

private:
    void Mod(const QString &name, const QStringList &files)
    {
        for (const QString &file : files)
            WriteBytes(Mods + name + "/" + file, name.toUtf8() + " " + file.toUtf8());
    }

    bool InBackupStore(const QString &relative, const QByteArray &original, const QByteArray &journal) const
    {
        const QString backup = Mods + "!BACKUP/";
        QDirIterator it(backup, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = path.mid(backup.size());
            if (!name.startsWith(relative + ".", Qt::CaseInsensitive))
                continue;
            if (FileContent(path) != original)
                continue;
            const QString mod = name.mid(relative.size() + 1);
            const QString stored = QString(relative).replace('/', '\\');
            const QString log = QString::fromUtf8(ReadBytes(Mods + "!INSTLOGS/" + mod + " install.log", ""));
            const QRegularExpression line("^(REMFILE\\|)?\\\\?" + QRegularExpression::escape(stored) + "\r?$",
                                          QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
            if (line.match(log).hasMatch() || journal.contains(name.toUtf8()))
                return true;
        }
        return false;
    }

    QTemporaryDir FDir;
};

// The file operations a run makes when nothing goes wrong, from the fault seam's count.
int CountOperations(const TQvoraRun &counted)
{
    const QRegularExpressionMatch m = QRegularExpression("(\\d+) file operations").match(QString::fromUtf8(counted.Err));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

int ExtraFiles() { return qEnvironmentVariableIntValue("QVORA_CRASH_FILES"); }

// The points to try among count: every one, or an even spread that ends with the last.
QList<int> Points(int count, int wanted = 0)
{
    if (qEnvironmentVariableIntValue("QVORA_CRASH_ALL") == 1 || wanted < 0)
        wanted = count;
    else if (wanted == 0)
        wanted = qMax(2, qEnvironmentVariableIntValue("QVORA_CRASH_POINTS") ?: 24);
    wanted = qMin(wanted, count);
    QList<int> points;
    for (int i = 1; i <= wanted; ++i)
        points << int(qint64(i) * count / wanted);
    return points;
}

// Files a replacement interrupted between its link and its rename would leave beside the
// settings, the record, the logs and the journal.
QStringList LeftoverSaves(const TGame &game)
{
    QStringList found;
    for (const QString &folder : {game.Game, game.Mods, game.Mods + "!INSTLOGS/"})
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (name.contains(".qvora-save-"))
                found << folder + name;
    return found;
}

} // namespace

class TestCrash : public QObject {
    Q_OBJECT
private slots:
    void interrupted_data();
    void interrupted();
    void recoveryInterrupted_data();
    void recoveryInterrupted();
    void powerCut_data();
    void powerCut();
};

void TestCrash::interrupted_data()
{
    QTest::addColumn<bool>("disable");
    QTest::addColumn<QString>("fault");
    QTest::newRow("enable, killed") << false << "kill";
    QTest::newRow("disable, killed") << true << "kill";
    QTest::newRow("enable, disk full") << false << "enospc";
    QTest::newRow("disable, disk full") << true << "enospc";
    QTest::newRow("enable, I/O error") << false << "eio";
    QTest::newRow("disable, I/O error") << true << "eio";
}

void TestCrash::interrupted()
{
    QFETCH(bool, disable);
    QFETCH(QString, fault);
    // Loading a profile enables the three mods with the conflict warning suppressed.
    TGame start(ExtraFiles());
    const QStringList enableAll{"/l", start.Profile, "/x"};
    if (disable)
        QCOMPARE(start.Run(enableAll).Out, QByteArray("3\n"));
    const QStringList command = disable ? QStringList{"/da", "/x"} : enableAll;

    // How many counted operations the command makes when nothing goes wrong.
    int count = 0;
    {
        TGame probe(start);
        const TQvoraRun counted = probe.Run(command, "count", 1);
        const QRegularExpressionMatch m = QRegularExpression("(\\d+) file operations").match(QString::fromUtf8(counted.Err));
        QVERIFY2(m.hasMatch(), counted.Err.constData());
        count = m.captured(1).toInt();
    }
    QVERIFY(count > 50);

    QElapsedTimer timer;
    timer.start();
    int tried = 0;
    int repairs = 0;
    for (const int at : Points(count, ExtraFiles() > 0 ? qMax(1, qEnvironmentVariableIntValue("QVORA_CRASH_POINTS") ?: 40) : 0)) {
        // Kills try both ways on from every point; failed operations alternate between them.
        const QList<bool> ways = fault == "kill" ? QList<bool>{false, true} : QList<bool>{at % 2 == 1};
        for (const bool retry : ways) {
            TGame game(start);
            const TQvoraRun broken = game.Run(command, fault, at);
            ++tried;
            const QString where = QString("%1 at operation %2%3").arg(fault).arg(at).arg(retry ? ", then retried" : "");
            QVERIFY2(!broken.TimedOut, qPrintable(where));
            QVERIFY2(game.LostFiles().isEmpty(), qPrintable(where + ": lost " + game.LostFiles()));

            if (retry) {
                // What every user does next: the same command again.
                const TQvoraRun again = game.Run(command);
                QVERIFY2(again.Finished, qPrintable(where + ": " + again.Err));
                QVERIFY2(game.LostFiles().isEmpty(), qPrintable(where + ": lost " + game.LostFiles()));
                QVERIFY2(game.FactsProblems().isEmpty(), qPrintable(where + ": " + game.FactsProblems()));
            } else {
                // The next start repairs; a second start changes nothing.
                const TQvoraRun first = game.Run({"/x"});
                repairs += first.Err.contains("interrupted") ? 1 : 0;
                const TTree repaired = game.Everything();
                QVERIFY2(!QFileInfo::exists(game.Mods + "!INSTLOGS/QVORA.journal"),
                         qPrintable(where + ": " + first.Err));
                QVERIFY2(game.FactsProblems().isEmpty(), qPrintable(where + ": " + game.FactsProblems()));
                const bool goesOn = fault != "kill";
                QVERIFY2(game.RecordProblems(goesOn).isEmpty(), qPrintable(where + ": " + game.RecordProblems(goesOn)));
                game.Run({"/x"});
                QVERIFY2(game.Everything() == repaired, qPrintable(where + ": " + Describe(repaired, game.Everything())));
            }
            const TQvoraRun all = game.Run({"/da", "/x"});
            QVERIFY2(all.Out == "0\n" || all.Out == "-1\n", qPrintable(where + ": " + all.Out + all.Err));
            QVERIFY2(game.GameFiles() == game.Start,
                     qPrintable(where + ": " + Describe(game.Start, game.GameFiles()) + " " + all.Err));
            QVERIFY2(TreeOf(game.Mods + "!BACKUP/").isEmpty(), qPrintable(where));
            QVERIFY2(TreeOf(game.Mods + "!INSTLOGS/").isEmpty(), qPrintable(where));
        }
    }
    qInfo("%s: %d operations, %d runs tried, %d start-up repairs, 0 files lost, %lld ms",
          qPrintable(fault), count, tried, repairs, timer.elapsed());
}

// Killed twice: the command at its k-th file operation, then the start that repairs it at its
// j-th, for every pair; then a clean start, and disabling everything gives back the game.
void TestCrash::recoveryInterrupted_data()
{
    QTest::addColumn<bool>("disable");
    QTest::newRow("enable, then its roll-back") << false;
    QTest::newRow("disable, then its completion") << true;
}

void TestCrash::recoveryInterrupted()
{
    QFETCH(bool, disable);
    TGame start{TGame::TTwice{}};
    if (disable)
        QCOMPARE(start.RunOlderEnable("T").ExitCode, 0);
    const auto command = [&](const TGame &game, const QString &fault, int at) {
        return disable ? game.Run({"/d", "T", "/x"}, fault, at) : game.RunOlderEnable("T", fault, at);
    };
    const int count = [&] {
        TGame probe(start);
        return CountOperations(command(probe, "count", 1));
    }();
    QVERIFY(count > 5);

    int pairs = 0;
    for (int k = 1; k <= count; ++k) {
        TGame killed(start);
        QVERIFY(command(killed, "kill", k).Crashed);
        const int repairCount = [&] {
            TGame probe(killed);
            return CountOperations(probe.Run({"/x"}, "count", 1));
        }();
        for (int j = 1; j <= repairCount; ++j) {
            TGame game(killed);
            const QString where = QString("command killed at %1, its repair at %2").arg(k).arg(j);
            QVERIFY2(game.Run({"/x"}, "kill", j).Crashed, qPrintable(where));
            QVERIFY2(game.LostFiles().isEmpty(), qPrintable(where + ": lost " + game.LostFiles()));
            const TQvoraRun clean = game.Run({"/x"});
            QVERIFY2(!QFileInfo::exists(game.Mods + "!INSTLOGS/QVORA.journal"), qPrintable(where + ": " + clean.Err));
            QVERIFY2(game.LostFiles().isEmpty(), qPrintable(where + ": lost " + game.LostFiles()));
            QVERIFY2(game.FactsProblems().isEmpty(), qPrintable(where + ": " + game.FactsProblems()));
            const TQvoraRun all = game.Run({"/da", "/x"});
            QVERIFY2(all.Out == "0\n" || all.Out == "-1\n", qPrintable(where + ": " + all.Out + all.Err));
            QVERIFY2(game.GameFiles() == game.Start,
                     qPrintable(where + ": " + Describe(game.Start, game.GameFiles()) + " " + clean.Err + all.Err));
            QVERIFY2(TreeOf(game.Mods + "!BACKUP/").isEmpty(), qPrintable(where));
            ++pairs;
        }
    }
    QVERIFY(pairs > 0);
    qInfo("%d operations killed, %d pairs tried, 0 files lost", count, pairs);
}

// The power cut, at every point of a command or a spread of them. Named rows hold the states
// that lost or stranded files before each write was put on the disk in its turn.
void TestCrash::powerCut_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("files");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<int>("points"); // -1: every point; 0: the usual spread
    QTest::newRow("disable-all resumed after its journal lost the steps") << "disable all" << "journal" << "cut" << -1;
    QTest::newRow("enable whose commit line was lost") << "enable" << "commits" << "cut" << -1;
    QTest::newRow("profile whose commit lines were lost") << "profile" << "commits" << "zero" << 0;
    QTest::newRow("disable-all whose commit lines were lost") << "disable all" << "commits" << "cut" << 0;
    QTest::newRow("enable whose journal steps were lost") << "enable" << "journal" << "cut" << -1;
    QTest::newRow("profile whose journal was zero-filled") << "profile" << "journal" << "zero" << 0;
    QTest::newRow("enable whose copies were lost after it said done") << "enable" << "copy" << "cut" << -1;
    QTest::newRow("profile whose copies came back as zeros") << "profile" << "copy" << "zero" << 0;
    QTest::newRow("profile: a later mod's log lost") << "profile" << "log" << "cut" << 0;
    QTest::newRow("profile: a later mod's facts zero-filled") << "profile" << "facts" << "zero" << 0;
    QTest::newRow("settings written at a start") << "start" << "all" << "cut" << -1;
    for (const QString command : {"enable", "disable", "profile", "disable all"})
        for (const QString fill : {"cut", "zero"})
            QTest::addRow("%s, every file %s", qPrintable(command), qPrintable(fill)) << command << "all" << fill << 0;
}

void TestCrash::powerCut()
{
    QFETCH(QString, command);
    QFETCH(QString, files);
    QFETCH(QString, fill);
    QFETCH(int, points);
    TGame start(ExtraFiles());
    const QStringList enableAll{"/l", start.Profile, "/x"};
    const bool enabledFirst = command == "disable" || command == "disable all";
    if (enabledFirst)
        QCOMPARE(start.Run(enableAll).Out, QByteArray("3\n"));
    const QStringList args = command == "enable"  ? QStringList{"/e", "A", "/x"}
                             : command == "disable" ? QStringList{"/d", "C", "/x"}
                             : command == "profile" ? enableAll
                             : command == "start"   ? QStringList{"/x"}
                                                    : QStringList{"/da", "/x"};
    int count = 0;
    {
        TGame probe(start);
        count = CountOperations(probe.Run(args, "count", 1));
    }
    QVERIFY(count > 0);
    QElapsedTimer timer;
    timer.start();
    int tried = 0;
    // One point past the last operation: the power goes as the program ends, after it said done.
    for (const int at : Points(count + 1, points)) {
        TGame game(start);
        TQvoraOptions options = TGame::Faulty("powercut", at);
        options.Env += {{"QVORA_POWERCUT_FILES", files}, {"QVORA_POWERCUT_FILL", fill}};
        const TQvoraRun cut = RunQvora(game.Game, args, options);
        ++tried;
        const QString where = QString("power cut at operation %1 of %2").arg(at).arg(count + 1);
        QVERIFY2(cut.Crashed, qPrintable(where + ": " + cut.Out + cut.Err));
        QVERIFY2(game.LostFiles().isEmpty(), qPrintable(where + ": lost " + game.LostFiles()));

        const TQvoraRun first = game.Run({"/x"});
        QVERIFY2(first.Finished, qPrintable(where + ": " + first.Err));
        QVERIFY2(!QFileInfo::exists(game.Mods + "!INSTLOGS/QVORA.journal"), qPrintable(where + ": " + first.Err));
        QVERIFY2(LeftoverSaves(game).isEmpty(), qPrintable(where + ": " + LeftoverSaves(game).join(", ")));
        QVERIFY2(game.FactsProblems().isEmpty(), qPrintable(where + ": " + game.FactsProblems() + " " + first.Err));
        QVERIFY2(game.RecordProblems().isEmpty(), qPrintable(where + ": " + game.RecordProblems() + " " + first.Err));
        const TTree repaired = game.Everything();
        game.Run({"/x"});
        QVERIFY2(game.Everything() == repaired, qPrintable(where + ": " + Describe(repaired, game.Everything())));

        const TQvoraRun all = game.Run({"/da", "/x"});
        QVERIFY2(all.Out == "0\n" || all.Out == "-1\n", qPrintable(where + ": " + all.Out + all.Err));
        QVERIFY2(game.GameFiles() == game.Start,
                 qPrintable(where + ": " + Describe(game.Start, game.GameFiles()) + " " + first.Err + all.Err));
        QVERIFY2(TreeOf(game.Mods + "!BACKUP/").isEmpty(), qPrintable(where + ": " + first.Err + all.Err));
        QVERIFY2(TreeOf(game.Mods + "!INSTLOGS/").isEmpty(), qPrintable(where + ": " + first.Err + all.Err));
    }
    qInfo("%s %s %s: %d operations, %d power cuts tried, 0 files lost or stranded, %lld ms", qPrintable(command),
          qPrintable(files), qPrintable(fill), count, tried, timer.elapsed());
}

QTEST_GUILESS_MAIN(TestCrash)
#include "test_crash.moc"
