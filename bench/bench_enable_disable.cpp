// Enabling and disabling a large mod against cp -r and rm -r of the same tree on the same
// file system. Usage: bench_enable_disable [work folder] (default: beside the executable).
#include "engine/folders.h"
#include "engine/modengine.h"
#include "support/gentree.h"
#include "support/timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <functional>

namespace {

constexpr int FileCount = 10000;
constexpr int FolderCount = 300;
constexpr qint64 TotalBytes = 300ll * 1024 * 1024;

void run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        Fail(program + " " + arguments.join(u' ') + " failed");
}

// Flushes dirty pages so that one timed step does not pay for the writes of another.
void settle()
{
    run(QStringLiteral("sync"), {});
}

// Seconds that work takes, its file system settled first.
double settledSeconds(const std::function<void()> &work)
{
    settle();
    return Seconds(work);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString work = QDir(app.arguments().value(1, app.applicationDirPath() + QStringLiteral("/bench-enable-disable")))
                             .absolutePath() + u'/';
    QDir(work).removeRecursively();
    const TModFolders folders = TModFolders::ForGame(work + QStringLiteral("game/"), QStringLiteral("MODS"));
    if (!QDir().mkpath(folders.Backup) || !QDir().mkpath(folders.Logs))
        Fail("cannot create " + folders.Mods);
    const QString modName = QStringLiteral("Bench");
    const QString modFolder = folders.ModFolder(modName);
    GenerateTree(modFolder, FileCount, FolderCount, TotalBytes);
    const QString copyTarget = work + QStringLiteral("cp-copy");

    QList<double> cp, rm, enable, disable;
    TEngineProgress progress;
    for (int runIndex = 0; runIndex < 3; ++runIndex) {
        cp.append(settledSeconds([&] { run(QStringLiteral("cp"), {QStringLiteral("-r"), modFolder, copyTarget}); }));
        rm.append(settledSeconds([&] { run(QStringLiteral("rm"), {QStringLiteral("-r"), copyTarget}); }));
        enable.append(settledSeconds([&] { InstallModFiles(folders, modFolder, modName, progress); }));
        disable.append(settledSeconds([&] { UninstallModFiles(folders, modName, progress); }));
        if (!QDir(folders.Backup).isEmpty())
            Fail("disabling left backups behind");
        if (QDir(folders.Game).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) != QStringList{"MODS"})
            Fail("disabling left files in the game folder");
    }
    QDir(work).removeRecursively();

    std::printf("%d files, %d folders, about %lld MiB, median of 3 runs\n", FileCount, FolderCount,
                TotalBytes / (1024 * 1024));
    std::printf("enable  %.3f s   cp -r %.3f s   ratio %.2f (aim <= 1.30)\n", Median(enable), Median(cp),
                Median(enable) / Median(cp));
    std::printf("disable %.3f s   rm -r %.3f s   ratio %.2f (aim <= 1.50)\n", Median(disable), Median(rm),
                Median(disable) / Median(rm));
    return 0;
}
