#include "snapshot/digestpool.h"

#include "base/error.h"
#include "base/workerpool.h"
#include "platform/filenames.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <numeric>
#include <vector>

TDigestPool::TDigestPool(const std::atomic<bool> &cancel, int workers)
    : FCancel(cancel), FWorkers(workers > 0 ? workers : TWorkerPool::CoreCount())
{
}

bool TDigestPool::Stopping() const
{
    return FCancel.load(std::memory_order_relaxed) || FStop.load(std::memory_order_relaxed);
}

void TDigestPool::DigestProgress(qint64, qint64, qint64) const
{
    if (Stopping())
        throw TJobCancelled();
}

TFileDigest TDigestPool::DigestFile(const QString &path) const
{
    TFileDigest result;
    // The file keeps a name fit for messages; it is opened by its exact bytes.
    QFile file(filenames::display(path));
    // Only regular files are read: opening a pipe could wait forever.
    const fileops::Status status = filenames::openForReading(file, path);
    if (status.Error == fileops::Status::NotRegular || status.Error == ENOENT || status.Error == ENOTDIR)
        return result;
    if (!status) {
        result.State = TFileDigest::fdUnreadable;
        result.Error = QStringLiteral("Cannot open file \"%1\". %2").arg(file.fileName(), status.Reason());
        return result;
    }
    try {
        StreamDigest(&file, [this](qint64 b, qint64 p, qint64 s) { DigestProgress(b, p, s); },
                     result.Digest);
        result.State = TFileDigest::fdDigested;
    } catch (const QvoraError &e) {
        result.State = TFileDigest::fdUnreadable;
        result.Error = e.message();
    }
    return result;
}

void TDigestPool::Run(const QStringList &paths,
                      const std::function<void(qsizetype, const TFileDigest &)> &deliver,
                      const std::function<void(qsizetype)> &progress)
{
    const qsizetype count = paths.size();
    // Largest files first: the long digests start together and the small files fill the gaps,
    // so no worker is left with one big file at the end while the others idle.
    std::vector<qint64> sizes(count);
    for (qsizetype i = 0; i < count; ++i)
        sizes[i] = filenames::regularFileSize(paths.at(i));
    std::vector<qsizetype> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return sizes[a] > sizes[b]; });

    std::vector<TFileDigest> results(count);
    std::vector<long> tickets(count);
    std::atomic<qsizetype> finished{0};
    FStop = false;
    // At least one worker even for one file: the calling thread stays free to report progress
    // and to notice a cancel.
    TWorkerPool pool(int(std::clamp<qsizetype>(count, 1, FWorkers)));
    // Left before the pool on every way out, also when a callback raises: the digests under
    // way stop within a block, and the pool drops those not started.
    struct TStopOnExit {
        std::atomic<bool> &Stop;
        ~TStopOnExit() { Stop = true; }
    } stopOnExit{FStop};
    for (const qsizetype i : order) {
        tickets[i] = pool.Submit([this, &paths, &results, &finished, i] {
            if (Stopping())
                return;
            results[i] = DigestFile(paths.at(i));
            finished.fetch_add(1);
        });
    }

    QElapsedTimer sinceProgress;
    sinceProgress.start();
    constexpr std::chrono::milliseconds ProgressEvery(50);
    const auto reportProgress = [&] {
        if (sinceProgress.elapsed() >= ProgressEvery.count()) {
            progress(finished.load());
            sinceProgress.restart();
        }
    };
    for (qsizetype i = 0; i < count; ++i) {
        if (FCancel)
            throw TJobCancelled();
        // A digest cut short by the cancel raises TJobCancelled here.
        while (!pool.WaitFor(tickets[i], ProgressEvery)) {
            if (FCancel)
                throw TJobCancelled();
            reportProgress();
        }
        deliver(i, results[i]);
        results[i] = TFileDigest();
        reportProgress();
    }
    if (FCancel)
        throw TJobCancelled();
    progress(count);
}
