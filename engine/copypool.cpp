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

TCopyPool::TCopyPool(int workers) : FPool(workers > 1 ? workers : 0)
{
}

TCopyPool::~TCopyPool()
{
    FStopping = true;
}

long TCopyPool::Submit(QList<TCopy> copies)
{
    QList<TCopied> &results = FResults.emplace_back();
    return FPool.Submit([this, &results, copies = std::move(copies)] {
        results.reserve(copies.size());
        for (const TCopy &copy : copies) {
            if (FStopping)
                return;
            TCopied &copied = results.emplace_back();
            copied.Status = copy.Replace ? fileops::copyFileReplace(copy.From, copy.To, &copied.Copy)
                                         : fileops::copyFileNew(copy.From, copy.To, &copied.Copy);
            if (!copied.Status)
                return;
        }
    });
}

QList<TCopyPool::TCopied> TCopyPool::Wait(long ticket)
{
    Q_ASSERT(ticket == FCollected);
    FPool.Wait(ticket);
    ++FCollected;
    QList<TCopied> results = std::move(FResults.front());
    FResults.pop_front();
    return results;
}
