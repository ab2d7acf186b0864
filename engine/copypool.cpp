/*
 * Runs each batch of copies as one task on the worker pool, which writes its outcomes into its own
 * element of FResults, added at Submit. Wait collects the oldest uncollected element once the pool
 * reports that ticket done. FStopping, set by the destructor, stops each running batch before its
 * next copy.
 */
#include "engine/copypool.h"

#include <QtGlobal>

#include <algorithm>

int TCopyPool::DefaultWorkers()
{
    bool ok = false;
    const int wanted = qEnvironmentVariableIntValue("QVORA_COPY_WORKERS", &ok);
    if (ok && wanted > 0)
        return std::min(wanted, 64);
    return std::min(TWorkerPool::CoreCount(), 8);
}

int TCopyPool::WorkersFor(qsizetype files)
{
    constexpr qsizetype FewFiles = 8;
    // With 7 files the copy runs on one worker; with 8 or more it gets the default count.
    return files < FewFiles ? 1 : DefaultWorkers();
}

TCopyPool::TCopyPool(int workers) : FPool(workers > 1 ? workers : 0)
{
}

TCopyPool::~TCopyPool()
{
    FStopping = true;
}

long TCopyPool::Submit(const QString &fromFolder, const QString &toFolder, QList<TCopy> copies)
{
    QList<TCopied> &results = FResults.emplace_back();
    return FPool.Submit([this, &results, fromFolder, toFolder, copies = std::move(copies)] {
        results.reserve(copies.size());
        const fileops::OpenFolder from(fromFolder);
        const fileops::OpenFolder to(toFolder);
        for (const TCopy &copy : copies) {
            if (FStopping)
                return;
            TCopied &copied = results.emplace_back();
            copied.Status = copy.Replace ? fileops::copyFileReplace(from, copy.FromName, to, copy.ToName, &copied.Copy)
                                         : fileops::copyFileNew(from, copy.FromName, to, copy.ToName, &copied.Copy);
            // The failed outcome stays as the last element, so the caller sees which copy ended
            // the batch.
            if (!copied.Status)
                return;
        }
    });
}

QList<TCopyPool::TCopied> TCopyPool::Wait(long ticket)
{
    // The front of FResults belongs to ticket FCollected, so tickets must be collected in order.
    Q_ASSERT(ticket == FCollected);
    FPool.Wait(ticket);
    ++FCollected;
    QList<TCopied> results = std::move(FResults.front());
    FResults.pop_front();
    return results;
}
