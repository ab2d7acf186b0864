#pragma once
// The real executable (QVORA_EXE) run to its end in a game folder, without a screen and
// without the session bus: what it printed, and whether it ended normally within a minute.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct TQvoraRun {
    bool Finished = false;
    QByteArray Out, Err;
};

inline TQvoraRun RunQvora(const QString &cwd, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(cwd);
    p.start(qEnvironmentVariable("QVORA_EXE"), args);
    TQvoraRun run;
    run.Finished = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit;
    if (!run.Finished) {
        p.kill();
        p.waitForFinished();
    }
    run.Out = p.readAllStandardOutput();
    run.Err = p.readAllStandardError();
    return run;
}
