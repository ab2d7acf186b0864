// The conflict scan of a 10,000-file mod against 20 logged mods with 10,000-line logs, against
// reading the same logs with cat. Usage: bench_conflict_scan [work folder].
#include "engine/folders.h"
#include "engine/modengine.h"
#include "platform/textfile.h"
#include "support/timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>
#include <functional>

namespace {

// The generated mod has FileCount empty files spread over FolderCount folders. It is checked
// against LoggedCount logs of LinesPerLog lines each.
constexpr int FileCount = 10000;
constexpr int FolderCount = 300;
constexpr int LoggedCount = 20;
constexpr int LinesPerLog = 10000;
constexpr int Runs = 5;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The work folder is the first argument, or bench-conflict-scan beside the executable. It gets
    // a trailing "/" because later paths are appended to it directly.
    const QString work = QDir(app.arguments().value(1, app.applicationDirPath() + QStringLiteral("/bench-conflict-scan")))
                             .absolutePath() + u'/';
    // Leftovers from an earlier run are removed first so that every run starts from the same tree.
    QDir(work).removeRecursively();
    const TModFolders folders = TModFolders::ForGame(work + QStringLiteral("game/"), QStringLiteral("MODS"));
    if (!QDir().mkpath(folders.Backup) || !QDir().mkpath(folders.Logs))
        Fail("cannot create " + folders.Mods);

    // The fixed seed yields the same folders and logs on every run.
    QRandomGenerator random(7);
    // The empty string stands for the mod folder's root and can be a parent like any other folder.
    QStringList relativeFolders{QString()};
    // Each pass picks a random existing folder as parent. A parent is accepted only with fewer
    // than three backslashes, so nesting stays at most four levels deep. Rejected picks just
    // retry, and the root always qualifies, so the loop ends. Names take the list size at the
    // moment of adding, which keeps them unique, e.g. "Folder1\Folder5\".
    while (relativeFolders.size() < FolderCount) {
        const QString parent = relativeFolders.at(random.bounded(int(relativeFolders.size())));
        if (parent.count(u'\\') < 3)
            relativeFolders.append(parent + QStringLiteral("Folder%1\\").arg(relativeFolders.size()));
    }
    const QString modFolder = folders.ModFolder(QStringLiteral("New"));
    QStringList modFiles;
    for (const QString &folder : relativeFolders)
        QDir().mkpath(modFolder + QString(folder).replace(u'\\', u'/'));
    for (int i = 0; i < FileCount; ++i) {
        // Files go round robin over the folders, so each folder gets about 33.
        const QString folder = relativeFolders.at(i % relativeFolders.size());
        const QString name = QStringLiteral("file%1.dat").arg(i);
        QFile file(modFolder + QString(folder).replace(u'\\', u'/') + name);
        if (!file.open(QIODevice::WriteOnly))
            Fail("cannot write " + file.fileName());
        // This is the log form of the path: a root file becomes "\file0.dat", another e.g.
        // "Folder3\file12.dat".
        modFiles.append((folder.isEmpty() ? QStringLiteral("\\") : folder) + name);
    }

    // Each log names some of the new mod's files (in other letter case) and folders among
    // many files of its own.
    QStringList logged;
    QStringList logPaths;
    for (int m = 0; m < LoggedCount; ++m) {
        const QString modName = QStringLiteral("Logged%1").arg(m);
        QStringList lines;
        for (int i = 0; i < LinesPerLog; ++i) {
            // kind is in 0..99: 2% of lines are folder lines, 2% are new-mod files in upper case,
            // and 96% are files of the logged mod's own.
            const int kind = random.bounded(100);
            if (kind < 2)
                lines.append(QStringLiteral("NEWFLDR|")
                             + relativeFolders.at(1 + random.bounded(int(relativeFolders.size()) - 1)));
            else if (kind < 4)
                lines.append(modFiles.at(random.bounded(FileCount)).toUpper());
            else
                lines.append(QStringLiteral("Other%1\\sub\\file%2.dat").arg(m).arg(i));
        }
        textfile::writeLines(folders.InstallLog(modName), lines);
        logged.append(modName);
        // The same paths go to cat so that both sides read identical bytes.
        logPaths.append(folders.InstallLog(modName));
    }

    QList<double> scanTimes, catTimes;
    qsizetype reportLines = 0;
    for (int run = 0; run < Runs; ++run) {
        scanTimes.append(Seconds([&] {
            const TConflictScan scan = ScanModConflicts(folders, modFolder, logged);
            // Report lines are counted by their CRLF endings.
            reportLines = scan.Report.count(QStringLiteral("\r\n"));
        }));
        catTimes.append(Seconds([&] {
            QProcess cat;
            // cat's output is discarded, so only its reading of the logs is timed.
            cat.setStandardOutputFile(QProcess::nullDevice());
            cat.start(QStringLiteral("cat"), logPaths);
            // A timeout of -1 waits with no limit.
            if (!cat.waitForFinished(-1) || cat.exitCode() != 0)
                Fail("cat failed");
        }));
    }
    // The work folder is removed before the results are printed.
    QDir(work).removeRecursively();

    std::printf("%d mod files, %d logs of %d lines, %lld report lines, median of %d runs\n", FileCount,
                LoggedCount, LinesPerLog, qlonglong(reportLines), Runs);
    std::printf("scan %.3f s (aim < 0.5 s)   cat of the logs %.3f s   ratio %.1f\n", Median(scanTimes),
                Median(catTimes), Median(scanTimes) / Median(catTimes));
    return 0;
}
