#include "snapshot/digestpool.h"

#include "base/error.h"
#include "platform/filenames.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

TDigestPool::TDigestPool(const std::atomic<bool> &cancel, int workers)
    : FCancel(cancel), FWorkers(workers > 0 ? workers : std::max(1, QThread::idealThreadCount()))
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
    const auto done = std::make_unique<bool[]>(count);
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> finished{0};

    auto work = [&] {
        while (!Stopping()) {
            const qsizetype k = next.fetch_add(1);
            if (k >= count)
                return;
            const qsizetype i = order[k];
            TFileDigest result;
            try {
                result = DigestFile(paths.at(i));
            } catch (const TJobCancelled &) {
                return;
            }
            {
                const std::lock_guard lock(mutex);
                results[i] = std::move(result);
                done[i] = true;
            }
            finished.fetch_add(1);
            changed.notify_all();
        }
    };

    std::vector<std::thread> threads;
    // Joined on every way out, also when a callback raises.
    struct Joiner {
        std::vector<std::thread> &threads;
        std::atomic<bool> &stop;
        ~Joiner()
        {
            stop = true;
            for (std::thread &t : threads)
                t.join();
        }
    } joiner{threads, FStop};
    FStop = false;
    const int workerCount = int(std::min<qsizetype>(FWorkers, std::max<qsizetype>(count, 1)));
    for (int w = 0; w < workerCount; ++w)
        threads.emplace_back(work);

    QElapsedTimer sinceProgress;
    sinceProgress.start();
    constexpr int ProgressMs = 50;
    for (qsizetype i = 0; i < count; ++i) {
        {
            std::unique_lock lock(mutex);
            while (!done[i]) {
                if (FCancel)
                    throw TJobCancelled();
                changed.wait_for(lock, std::chrono::milliseconds(ProgressMs));
                if (sinceProgress.elapsed() >= ProgressMs) {
                    lock.unlock();
                    progress(finished.load());
                    sinceProgress.restart();
                    lock.lock();
                }
            }
        }
        deliver(i, results[i]);
        results[i] = TFileDigest();
        if (sinceProgress.elapsed() >= ProgressMs) {
            progress(finished.load());
            sinceProgress.restart();
        }
    }
    if (FCancel)
        throw TJobCancelled();
    progress(count);
}
