/*
 * Writes error lines to stderr and copies each line into every live TConsoleCapture. Captures
 * register and unregister themselves in one global list under one mutex.
 */
#include "base/console.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

std::mutex CapturesLock;
std::vector<TConsoleCapture *> Captures;

} // namespace

void PrintError(const QString &text)
{
    std::fprintf(stderr, "qvora: %s\n", qPrintable(text));
    std::fflush(stderr);
    // The lock is taken only after stderr is written. Each capture gets the text without the
    // "qvora: " prefix.
    const std::lock_guard lock(CapturesLock);
    for (TConsoleCapture *capture : Captures)
        capture->FLines << text;
}

TConsoleCapture::TConsoleCapture()
{
    const std::lock_guard lock(CapturesLock);
    Captures.push_back(this);
}

TConsoleCapture::~TConsoleCapture()
{
    const std::lock_guard lock(CapturesLock);
    // The constructor added this pointer and only the destructor removes it, so find finds it.
    Captures.erase(std::find(Captures.begin(), Captures.end(), this));
}

QString TConsoleCapture::Text() const
{
    // PrintError may append from another thread, so reading takes the same lock.
    const std::lock_guard lock(CapturesLock);
    return FLines.join(u'\n');
}

void PrintCommandResult(int result)
{
    std::printf("%d\n", result);
    std::fflush(stdout);
}
