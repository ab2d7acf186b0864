// The real qvora executable killed, or made to fail, at every file operation of an enable and
// of a disable of three overlapping mods: no original game file may ever be lost, the next
// start must repair what was interrupted (and a second start change nothing), running the
// interrupted command again must be safe, and disabling everything afterwards must give back
// the game folder byte for byte.
//
// QVORA_CRASH_FILES=<n> adds n files to each mod for a longer, benchmark-sized run; then only
// QVORA_CRASH_POINTS (default 40) evenly spread kill points are tried.
#include "support/testfiles.h"
#include "support/tree.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString Exe() { return qEnvironmentVariable("QVORA_EXE"); }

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

struct TRun {
    bool Killed = false;
    int ExitCode = 0;
    QByteArray Out, Err;
};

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

    TRun Run(const QStringList &args, const QString &fault = QString(), int at = 0) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        if (!fault.isEmpty()) {
            env.insert("QVORA_FAULT", fault);
            env.insert("QVORA_FAULT_AT", QString::number(at));
        }
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(Game);
        p.start(Exe(), args);
        TRun run;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            run.Killed = true;
            run.Err = "<timeout>";
            return run;
        }
        run.Killed = p.exitStatus() == QProcess::CrashExit;
        run.ExitCode = p.exitCode();
        run.Out = p.readAllStandardOutput();
        run.Err = p.readAllStandardError();
        return run;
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

int ExtraFiles() { return qEnvironmentVariableIntValue("QVORA_CRASH_FILES"); }

// The kill points to try: every one, or in the long mode an even spread.
QList<int> Points(int count)
{
    QList<int> points;
    const int wanted = ExtraFiles() > 0 ? qMax(1, qEnvironmentVariableIntValue("QVORA_CRASH_POINTS") ?: 40) : count;
    for (int i = 0; i < wanted && i < count; ++i)
        points << 1 + int(qint64(i) * count / qMin(wanted, count));
    return points;
}

} // namespace

class TestCrash : public QObject {
    Q_OBJECT
private slots:
    void interrupted_data();
    void interrupted();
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
        const TRun counted = probe.Run(command, "count", 1);
        const QRegularExpressionMatch m = QRegularExpression("(\\d+) file operations").match(QString::fromUtf8(counted.Err));
        QVERIFY2(m.hasMatch(), counted.Err.constData());
        count = m.captured(1).toInt();
    }
    QVERIFY(count > 50);

    QElapsedTimer timer;
    timer.start();
    int tried = 0;
    int repairs = 0;
    for (const int at : Points(count)) {
        // Kills try both ways on from every point; failed operations alternate between them.
        const QList<bool> ways = fault == "kill" ? QList<bool>{false, true} : QList<bool>{at % 2 == 1};
        for (const bool retry : ways) {
            TGame game(start);
            const TRun broken = game.Run(command, fault, at);
            ++tried;
            const QString where = QString("%1 at operation %2%3").arg(fault).arg(at).arg(retry ? ", then retried" : "");
            QVERIFY2(!broken.Err.contains("<timeout>"), qPrintable(where));
            QVERIFY2(game.LostFiles().isEmpty(), qPrintable(where + ": lost " + game.LostFiles()));

            if (retry) {
                // What every user does next: the same command again.
                const TRun again = game.Run(command);
                QVERIFY2(!again.Killed, qPrintable(where));
                QVERIFY2(game.LostFiles().isEmpty(), qPrintable(where + ": lost " + game.LostFiles()));
            } else {
                // The next start repairs; a second start changes nothing.
                const TRun first = game.Run({"/x"});
                repairs += first.Err.contains("interrupted") ? 1 : 0;
                const TTree repaired = game.Everything();
                QVERIFY2(!QFileInfo::exists(game.Mods + "!INSTLOGS/QVORA.journal"),
                         qPrintable(where + ": " + first.Err));
                game.Run({"/x"});
                QVERIFY2(game.Everything() == repaired, qPrintable(where + ": " + Describe(repaired, game.Everything())));
            }
            const TRun all = game.Run({"/da", "/x"});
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

QTEST_GUILESS_MAIN(TestCrash)
#include "test_crash.moc"
