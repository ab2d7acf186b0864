// The snapshot (digests on the worker pool, lines in sorted order) against
// `find . -type f -print0 | xargs -0 md5sum` on the same generated tree in the same run, page
// cache warm for both; then the compare of the unchanged tree against the snapshot.
// Usage: bench_snapshot [megabytes] [work folder]; the size also from QVORA_BENCH_MB
// (default 2048 MB of mixed sizes: many small files, a few of hundreds of MB). The tree is
// generated in the work folder (default: beside the executable) and deleted at the end.
#include "platform/textfile.h"
#include "snapshot/comparison.h"
#include "snapshot/snapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int Rounds = 5;

void fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::exit(1);
}

double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void writeFile(const QString &path, const QByteArray &block, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail("cannot create " + path);
    for (qint64 left = size; left > 0;) {
        const qint64 chunk = std::min<qint64>(left, block.size());
        if (file.write(block.constData(), chunk) != chunk)
            fail("cannot write " + path);
        left -= chunk;
    }
}

// Three files of 15% each, forty of 0.5% each, the rest in small files of 1 to 128 KiB spread
// over a few hundred folders. Returns the number of files.
int generateTree(const QString &game, qint64 totalBytes)
{
    QRandomGenerator random(42);
    QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char(random.generate());
    QStringList folders{QString()};
    while (folders.size() < 300) {
        const QString parent = folders.at(random.bounded(int(folders.size())));
        if (parent.count(u'/') < 3)
            folders.append(parent + QStringLiteral("Folder%1/").arg(folders.size()));
    }
    for (const QString &folder : folders)
        if (!QDir().mkpath(game + folder))
            fail("cannot create " + game + folder);
    int files = 0;
    qint64 written = 0;
    auto add = [&](qint64 size) {
        // Every file starts at another place of the block, so that no two are alike.
        const qsizetype shift = random.bounded(int(block.size() / 2));
        const QByteArray start = block.mid(shift) + block.left(shift);
        writeFile(game + folders.at(random.bounded(int(folders.size()))) + QStringLiteral("file%1.dat").arg(files++),
                  start, size);
        written += size;
    };
    for (int i = 0; i < 3; ++i)
        add(totalBytes * 15 / 100);
    for (int i = 0; i < 40; ++i)
        add(totalBytes / 200);
    while (written < totalBytes)
        add(1024 + random.bounded(127 * 1024));
    return files;
}

double md5sumSeconds(const QString &game)
{
    return seconds([&] {
        QProcess process;
        process.setWorkingDirectory(game);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start("sh", {"-c", "find . -type f -print0 | xargs -0 md5sum"});
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            fail("md5sum failed");
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    qint64 megabytes = qEnvironmentVariableIntValue("QVORA_BENCH_MB");
    if (args.size() > 1)
        megabytes = args.at(1).toLongLong();
    if (megabytes <= 0)
        megabytes = 2048;
    const QString work = args.size() > 2 ? args.at(2) : QCoreApplication::applicationDirPath();
    const QString root = work + "/bench-snapshot-tree/";
    const QString game = root + "game/";
    QDir(root).removeRecursively();
    const TModFolders folders = TModFolders::ForGame(game, "MODS");
    QDir().mkpath(folders.Mods);

    std::printf("generating %lld MB...\n", megabytes);
    std::fflush(stdout);
    const int files = generateTree(game, megabytes * 1024 * 1024);
    std::printf("%d files in %s, %d worker threads\n", files, qPrintable(game), QThread::idealThreadCount());

    const std::atomic<bool> cancel{false};
    // Warm the page cache for both, and check both ran.
    md5sumSeconds(game);
    WriteSnapshot(folders, cancel, {});
    QList<double> ours, theirs, compares;
    for (int round = 0; round < Rounds; ++round) {
        theirs.append(md5sumSeconds(game));
        ours.append(seconds([&] {
            if (!WriteSnapshot(folders, cancel, {}).Unreadable.isEmpty())
                fail("unreadable files in the generated tree");
        }));
        compares.append(seconds([&] {
            const TComparison comparison =
                CompareToSnapshot(folders, ReadSnapshotLines(SnapshotPath(folders)), cancel, {});
            if (comparison.Counts[int(TCompareResult::crSame)] != int(comparison.Rows.size()))
                fail("the unchanged tree compared with differences");
        }));
    }
    const double snapshot = median(ours);
    const double md5sum = median(theirs);
    const double compare = median(compares);
    std::printf("median of %d: snapshot %.3f s, md5sum %.3f s, compare %.3f s\n", Rounds, snapshot, md5sum, compare);
    std::printf("snapshot is %.2f times as fast as md5sum (%.0f MB/s against %.0f MB/s)\n", md5sum / snapshot,
                megabytes / snapshot, megabytes / md5sum);
    std::printf("compare takes %.2f times the snapshot's time\n", compare / snapshot);
    QDir(root).removeRecursively();
    return 0;
}
