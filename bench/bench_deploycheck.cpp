// The check of what is deployed over a mod of 10,000 files, enabled, against
// "find <game folder> -type f -exec stat {} +" of the same files (the game's copies and the mod
// folder's, which the check both examines), warm caches, on the same file system.
// Usage: bench_deploycheck [work folder] (default: beside the executable).
#include "engine/deploycheck.h"
#include "engine/folders.h"
#include "engine/modengine.h"
#include "support/gentree.h"
#include "support/timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <cstdio>

namespace {

constexpr int FileCount = 10000;
constexpr int FolderCount = 300;
constexpr qint64 TotalBytes = 40ll * 1024 * 1024;

void run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        Fail(program + " " + arguments.join(u' ') + " failed");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString work = QDir(app.arguments().value(1, app.applicationDirPath() + QStringLiteral("/bench-deploycheck")))
                             .absolutePath() + u'/';
    QDir(work).removeRecursively();
    const TModFolders folders = TModFolders::ForGame(work + QStringLiteral("game/"), QStringLiteral("MODS"));
    if (!QDir().mkpath(folders.Backup) || !QDir().mkpath(folders.Logs))
        Fail("cannot create " + folders.Mods);
    const QString modName = QStringLiteral("Bench");
    GenerateTree(folders.ModFolder(modName), FileCount, FolderCount, TotalBytes);
    TEngineProgress progress;
    InstallModFiles(folders, folders.ModFolder(modName), modName, progress);

    QList<double> check, find;
    int problems = -1;
    int files = 0;
    for (int runIndex = 0; runIndex < 7; ++runIndex) {
        find.append(Seconds([&] {
            run(QStringLiteral("find"), {folders.Game, QStringLiteral("-type"), QStringLiteral("f"),
                                         QStringLiteral("-exec"), QStringLiteral("stat"), QStringLiteral("{}"),
                                         QStringLiteral("+")});
        }));
        check.append(Seconds([&] {
            const TDeployReport report = CheckDeployment(folders, {modName});
            problems = report.Problems();
            files = report.FilesChecked;
        }));
    }
    QDir(work).removeRecursively();
    if (problems != 0 || files != FileCount)
        Fail(QStringLiteral("the check found %1 problem(s) in %2 file(s)").arg(problems).arg(files));

    std::printf("%d files in %d folders, nothing changed, median of 7 runs\n", FileCount, FolderCount);
    std::printf("check %.3f s   find -exec stat {} + %.3f s   ratio %.2f\n", Median(check), Median(find),
                Median(check) / Median(find));
    return 0;
}
