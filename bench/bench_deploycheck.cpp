// The check of what is deployed over a mod of 10,000 files, enabled, against
// "find <game folder> -type f -exec stat {} +" of the same files (the game's copies and the mod
// folder's, which the check both examines), warm caches, on the same file system.
// Usage: bench_deploycheck [work folder] (default: beside the executable).
#include "bench/benchgame.h"
#include "engine/deploycheck.h"
#include "engine/modengine.h"

#include <cstdio>

namespace {

constexpr int FileCount = 10000;
constexpr int FolderCount = 300;
constexpr qint64 TotalBytes = 40ll * 1024 * 1024;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int problems = -1;
    int files = 0;
    QList<double> check, find;
    {
        const TBenchGame game(app, QStringLiteral("bench-deploycheck"));
        const QString modFolder = game.MakeMod(FileCount, FolderCount, TotalBytes);
        TEngineProgress progress;
        InstallModFiles(game.Folders, modFolder, game.ModName, progress);
        for (int runIndex = 0; runIndex < 7; ++runIndex) {
            find.append(Seconds([&] {
                RunTool(QStringLiteral("find"), {game.Folders.Game, QStringLiteral("-type"), QStringLiteral("f"),
                                                 QStringLiteral("-exec"), QStringLiteral("stat"), QStringLiteral("{}"),
                                                 QStringLiteral("+")});
            }));
            check.append(Seconds([&] {
                const TDeployReport report = CheckDeployment(game.Folders, {game.ModName});
                problems = report.Problems();
                files = report.FilesChecked;
            }));
        }
    }
    if (problems != 0 || files != FileCount)
        Fail(QStringLiteral("the check found %1 problem(s) in %2 file(s)").arg(problems).arg(files));

    std::printf("%d files in %d folders, nothing changed, median of 7 runs\n", FileCount, FolderCount);
    std::printf("check %.3f s   find -exec stat {} + %.3f s   ratio %.2f\n", Median(check), Median(find),
                Median(check) / Median(find));
    return 0;
}
