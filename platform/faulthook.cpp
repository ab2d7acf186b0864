/*
 * Turns the environment settings the header describes into one process-wide plan, read on first
 * use, and applies it as each disk-changing operation announces itself through beforeChange. Every
 * call raises one shared atomic counter, and the plan's kind decides whether that numbered
 * operation goes on, fails with an errno or ends the process. Writer notifications reach the
 * power-cut bookkeeping only while that fault is chosen.
 */
#include "platform/faulthook.h"

#include "platform/powercut.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace faulthook {

namespace {

enum class Fault { None, Kill, PowerCut, NoSpace, Io, Count };

struct Plan {
    Fault Kind = Fault::None;
    long At = 0;
    std::atomic<long> Count{0};
    std::atomic<bool> Cut{false};

    Plan()
    {
        const QByteArray kind = qgetenv("QVORA_FAULT").toLower();
        bool ok = false;
        At = qEnvironmentVariable("QVORA_FAULT_AT").toLong(&ok);
        // A missing, unparsable or non-positive position leaves the kind at None, and so does an
        // unrecognised QVORA_FAULT with a valid position: nothing is injected.
        if (!ok || At <= 0)
            return;
        if (kind == "kill")
            Kind = Fault::Kill;
        else if (kind == "powercut") {
            Kind = Fault::PowerCut;
            // Registered so that a position past the last operation still cuts the power when the
            // program ends normally.
            std::atexit(cutAtExit);
        } else if (kind == "enospc")
            Kind = Fault::NoSpace;
        else if (kind == "eio")
            Kind = Fault::Io;
        else if (kind == "count") {
            Kind = Fault::Count;
            std::atexit(report);
        }
    }
    static void report();
    static void cutAtExit();
};

Plan &plan()
{
    static Plan thePlan; // read once; the environment of a test process does not change
    return thePlan;
}

void Plan::report()
{
    std::fprintf(stderr, "%ld file operations\n", plan().Count.load());
}

// The power goes once, with every file as the cut leaves it; nothing else of the process runs.
void cutPower()
{
    // The exchange lets only the first caller drop the unsynced data, even if several threads
    // reach the cut.
    if (!plan().Cut.exchange(true))
        powercut::dropUnsynced();
    std::raise(SIGKILL);
}

void Plan::cutAtExit()
{
    cutPower();
}

bool tracking()
{
    return plan().Kind == Fault::PowerCut;
}

} // namespace

int beforeChange(Kind kind)
{
    Plan &p = plan();
    const long n = ++p.Count;
    switch (p.Kind) {
    case Fault::None:
    case Fault::Count:
        return 0;
    case Fault::Kill:
        if (n == p.At)
            std::raise(SIGKILL);
        return 0;
    case Fault::PowerCut:
        if (n == p.At)
            cutPower();
        return 0;
    case Fault::NoSpace:
        // With At = 3, operations 1 and 2 go on; from operation 3 on, every NeedsSpace call fails
        // with ENOSPC, while Other calls still go on.
        return n >= p.At && kind == NeedsSpace ? ENOSPC : 0;
    case Fault::Io:
        return n == p.At ? EIO : 0;
    }
    return 0;
}

long changesCounted()
{
    return plan().Count.load();
}

void openedForWriting(int fd)
{
    if (tracking())
        powercut::opened(fd);
}

void synced(int fd)
{
    if (tracking())
        powercut::synced(fd);
}

void syncedAll()
{
    if (tracking())
        powercut::syncedAll();
}

} // namespace faulthook
