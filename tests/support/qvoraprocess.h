#pragma once
// The real executable (QVORA_EXE) started in a game folder the way the tests start it: without
// a screen and without the session bus, with any changes to the environment a test needs (a
// fault to inject, another runtime folder). RunQvora runs it to its end; PrepareQvora readies a
// process that a test starts and watches itself (an instance kept running, a second program).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Changes to the environment: a variable with empty text is removed.
using TEnvChanges = QList<QPair<QString, QString>>;

inline QString QvoraExe()
{
    return qEnvironmentVariable("QVORA_EXE");
}

inline void PrepareQvora(QProcess &process, const QString &cwd, const TEnvChanges &changes = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    for (const auto &[name, value] : changes) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(cwd);
}

struct TQvoraOptions {
    TEnvChanges Env;
    // Another program run under the same conditions (a stand-in for an earlier version);
    // empty: QVORA_EXE.
    QString Program;
    // Milliseconds before a run that has not ended is killed.
    int TimeoutMs = 60000;
};

struct TQvoraRun {
    bool Finished = false; // ended by itself, within the time, not by a signal
    bool Crashed = false;  // ended by a signal (the fault seam's kill, say)
    bool TimedOut = false; // still running at the time limit, and killed then
    int ExitCode = 0;
    QByteArray Out, Err;
};

inline TQvoraRun RunQvora(const QString &cwd, const QStringList &args, const TQvoraOptions &options = {})
{
    QProcess p;
    PrepareQvora(p, cwd, options.Env);
    p.start(options.Program.isEmpty() ? QvoraExe() : options.Program, args);
    TQvoraRun run;
    if (!p.waitForStarted()) {
        run.Err = p.errorString().toUtf8();
        return run;
    }
    run.TimedOut = !p.waitForFinished(options.TimeoutMs);
    if (run.TimedOut) {
        p.kill();
        p.waitForFinished();
    } else {
        run.Crashed = p.exitStatus() == QProcess::CrashExit;
        run.Finished = !run.Crashed;
        run.ExitCode = p.exitCode();
    }
    run.Out = p.readAllStandardOutput();
    run.Err = p.readAllStandardError();
    return run;
}
