// How long the window's thread goes without handling an event while long work runs as a job:
// an enable of 10,000 files, a snapshot of 1 GB and an archive import. A 1 ms timer on the
// window's thread records the longest gap between its ticks; the aim is under 50 ms. Each
// operation's whole time is printed beside the standard tool doing the same work (cp -r,
// md5sum, tar -xzf) in the same run.
// QVORA_BENCH_MB sets the snapshot's size (default 1024).
#include "app/mainform.h"
#include "jobs/jobrunner.h"
#include "support/benchwindow.h"
#include "support/timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

constexpr double AimMs = 50;

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        Fail("cannot write " + path);
}

double Tool(const QString &program, const QStringList &args, const QString &cwd = QString())
{
    return Seconds([&] {
        QProcess p;
        p.setWorkingDirectory(cwd);
        p.start(program, args);
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            Fail(program + " failed: " + QString::fromLocal8Bit(p.readAllStandardError()));
    });
}

// Starts the work, then handles the window's events until the runner is idle again. Returns
// the longest gap between two ticks of a 1 ms timer, in ms, and the whole time in seconds.
QPair<double, double> Watch(TfrmMainForm &form, const std::function<void()> &start)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    tick.start();
    start();
    while (form.Jobs().Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = clock.nsecsElapsed() / 1e9;
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return {longest / 1e6, seconds};
}

void Report(const char *what, const QPair<double, double> &run, const char *tool, double toolSeconds)
{
    std::printf("%-28s longest pause %7.1f ms (aim %.0f ms, ratio %.2f); %.2f s, %s %.2f s, ratio %.2f\n", what,
                run.first, AimMs, run.first / AimMs, run.second, tool, toolSeconds, run.second / toolSeconds);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int megabytes = qEnvironmentVariableIsSet("QVORA_BENCH_MB") ? qEnvironmentVariableIntValue("QVORA_BENCH_MB") : 1024;
    QTemporaryDir dir;
    const QString game = dir.path() + "/game/";
    QDir().mkpath(game);
    if (!WriteGameSettings(game))
        Fail("cannot write the game's settings");
    const QString mods = game + "MODS/";
    const QByteArray kilobyte(1024, 'm');
    for (int i = 0; i < 10000; ++i)
        WriteFile(mods + "Big/data/d" + QString::number(i / 500) + "/f" + QString::number(i) + ".dat", kilobyte);
    const QByteArray chunk(16 * 1024 * 1024, 'g');
    for (int i = 0; i < megabytes / 16; ++i)
        WriteFile(game + "assets/a" + QString::number(i) + ".pak", chunk);
    const QString archive = dir.path() + "/Packed.tar.gz";
    Tool("tar", {"-czf", archive, "-C", mods, "Big"});
    QDir::setCurrent(game);

    TSilentDialogs dialogs;
    TfrmMainForm form(&dialogs);
    form.show();
    QCoreApplication::processEvents();

    const QPair<double, double> enable = Watch(form, [&] { form.EnableMods({"Big"}, true); });
    QDir().mkpath(dir.path() + "/copy");
    Report("enable of 10,000 files", enable, "cp -r", Tool("cp", {"-r", mods + "Big", dir.path() + "/copy/"}));

    const QPair<double, double> snapshot = Watch(form, [&] { form.pumSnapshotClick(); });
    Report(qPrintable(QString("snapshot of %1 MB").arg(megabytes)), snapshot, "md5sum",
           Tool("sh", {"-c", "find . -type f -exec md5sum {} + > /dev/null"}, game));

    const QPair<double, double> import = Watch(form, [&] { form.ImportArchives({archive}); });
    QDir().mkpath(dir.path() + "/unpacked");
    Report("archive import", import, "tar -xzf", Tool("tar", {"-xzf", archive, "-C", dir.path() + "/unpacked"}));
    return 0;
}
