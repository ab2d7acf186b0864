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

long TCopyPool::Submit(const QString &from, const QString &to, bool replace)
{
    fileops::Status &result = FResults.emplace_back();
    return FPool.Submit([&result, from, to, replace] {
        result = replace ? fileops::copyFileReplace(from, to) : fileops::copyFileNew(from, to);
    });
}

fileops::Status TCopyPool::Wait(long ticket)
{
    Q_ASSERT(ticket == FCollected);
    FPool.Wait(ticket);
    ++FCollected;
    const fileops::Status result = FResults.front();
    FResults.pop_front();
    return result;
}
