#pragma once
// Runs work(i) for i = 0..count-1 on the calling thread and the workers of a pool as large
// as the copy pool's, each taking the next index in turn. For independent look-ups at many
// files (stat, compare): work may only write to its own slot of the caller's results; what it
// raises reaches the caller once every index taken has been worked on.
#include "base/workerpool.h"
#include "engine/copypool.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <exception>
#include <vector>

template <typename Work>
void ParallelFor(qsizetype count, const Work &work)
{
    const qsizetype threads = std::min<qsizetype>(TCopyPool::DefaultWorkers(), count);
    std::atomic<qsizetype> next{0};
    std::atomic<bool> failed{false};
    const auto run = [&] {
        try {
            for (qsizetype i = next++; i < count && !failed; i = next++)
                work(i);
        } catch (...) {
            failed = true;
            throw;
        }
    };
    if (threads <= 1) {
        run();
        return;
    }
    TWorkerPool helpers(int(threads - 1));
    std::vector<long> tickets;
    for (qsizetype t = 1; t < threads; ++t)
        tickets.push_back(helpers.Submit(run));
    std::exception_ptr raised;
    try {
        run();
    } catch (...) {
        raised = std::current_exception();
    }
    for (const long ticket : tickets) {
        try {
            helpers.Wait(ticket);
        } catch (...) {
            if (!raised)
                raised = std::current_exception();
        }
    }
    if (raised)
        std::rethrow_exception(raised);
}
