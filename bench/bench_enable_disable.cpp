// Enabling and disabling a large mod against cp -r and rm -r of the same tree on the same
// file system. Usage: bench_enable_disable [work folder] (default: beside the executable).
#include "bench/benchgame.h"
#include "engine/modengine.h"

#include <cstdio>
#include <functional>

namespace {

constexpr int FileCount = 10000;
constexpr int FolderCount = 300;
constexpr qint64 TotalBytes = 300ll * 1024 * 1024;
constexpr int Rounds = 5;

// Seconds that work takes, dirty pages flushed first so that one timed step does not pay for
// the writes of another.
double settledSeconds(const std::function<void()> &work)
{
    RunTool(QStringLiteral("sync"), {});
    return Seconds(work);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<double> cp, rm, enable, disable;
    {
        const TBenchGame game(app, QStringLiteral("bench-enable-disable"));
        const TModFolders &folders = game.Folders;
        const QString modFolder = game.MakeMod(FileCount, FolderCount, TotalBytes);
        const QString copyTarget = game.Work + QStringLiteral("cp-copy");
        TEngineProgress progress;
        for (int runIndex = 0; runIndex < Rounds; ++runIndex) {
            cp.append(settledSeconds([&] { RunTool(QStringLiteral("cp"), {QStringLiteral("-r"), modFolder, copyTarget}); }));
            rm.append(settledSeconds([&] { RunTool(QStringLiteral("rm"), {QStringLiteral("-r"), copyTarget}); }));
            enable.append(settledSeconds([&] { InstallModFiles(folders, modFolder, game.ModName, progress); }));
            disable.append(settledSeconds([&] { UninstallModFiles(folders, game.ModName, progress); }));
            if (!QDir(folders.Backup).isEmpty())
                Fail("disabling left backups behind");
            if (QDir(folders.Game).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) != QStringList{"MODS"})
                Fail("disabling left files in the game folder");
        }
    }

    std::printf("%d files, %d folders, about %lld MiB, median of %d runs\n", FileCount, FolderCount,
                TotalBytes / (1024 * 1024), Rounds);
    std::printf("enable  %.3f s   cp -r %.3f s   %.2f x cp -r (aim <= 0.8)\n", Median(enable), Median(cp),
                Median(enable) / Median(cp));
    std::printf("disable %.3f s   rm -r %.3f s   %.2f x rm -r (aim <= 1.0)\n", Median(disable), Median(rm),
                Median(disable) / Median(rm));
    return 0;
}
