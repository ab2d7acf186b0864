#pragma once
// Runs work(i) for i = 0..count-1 on a few threads (as many as the copy pool uses), each
// taking the next index in turn. For independent look-ups at many files (stat, compare):
// work must not throw and may only write to its own slot of the caller's results.
#include "engine/copypool.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

template <typename Work>
void ParallelFor(qsizetype count, const Work &work)
{
    const qsizetype threads = std::min<qsizetype>(TCopyPool::DefaultWorkers(), count);
    if (threads <= 1) {
        for (qsizetype i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<qsizetype> next{0};
    const auto run = [&] {
        for (qsizetype i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threads - 1));
    for (qsizetype t = 1; t < threads; ++t)
        helpers.emplace_back(run);
    run();
    for (std::thread &helper : helpers)
        helper.join();
}
