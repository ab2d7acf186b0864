#include "platform/termsignals.h"

#include "base/error.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The signal handler can do nothing but write to a pipe and set a flag; the event loop reads
// the other end, and long work looks at the flag between two files without a system call.
volatile sig_atomic_t gWakeFd = -1;
volatile sig_atomic_t gPending = 0;

void onTermSignal(int)
{
    const int savedErrno = errno;
    gPending = 1;
    const char byte = 1;
    // A full pipe already holds a pending wake-up, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(gWakeFd, &byte, 1);
    errno = savedErrno;
}

constexpr int HandledSignals[] = {SIGTERM, SIGINT};

} // namespace

struct TermSignals::Impl {
    int pipe[2] = {-1, -1};
    struct sigaction previous[std::size(HandledSignals)] {};
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> onSignal;
};

TermSignals::TermSignals(std::function<void()> onSignal) : d(std::make_unique<Impl>())
{
    if (gWakeFd != -1)
        throw QvoraError(QStringLiteral("The termination signals are already being handled."));
    if (::pipe2(d->pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw QvoraError(QStringLiteral("Unable to create the pipe for termination signals: %1")
                             .arg(qt_error_string(errno)));
    d->onSignal = std::move(onSignal);
    d->notifier = std::make_unique<QSocketNotifier>(d->pipe[0], QSocketNotifier::Read);
    QObject::connect(d->notifier.get(), &QSocketNotifier::activated, d->notifier.get(), [this] {
        char buffer[64];
        while (::read(d->pipe[0], buffer, sizeof buffer) > 0) {
        }
        gPending = 0;
        d->onSignal();
    });
    gWakeFd = d->pipe[1];

    struct sigaction action {};
    action.sa_handler = onTermSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(HandledSignals); ++i)
        ::sigaction(HandledSignals[i], &action, &d->previous[i]);
}

TermSignals::~TermSignals()
{
    for (size_t i = 0; i < std::size(HandledSignals); ++i)
        ::sigaction(HandledSignals[i], &d->previous[i], nullptr);
    gWakeFd = -1;
    d->notifier.reset();
    ::close(d->pipe[0]);
    ::close(d->pipe[1]);
}

bool TermSignals::Pending() const
{
    return gPending != 0;
}
