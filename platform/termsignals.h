#pragma once
// SIGTERM and SIGINT end the program the way its close button does: while a TermSignals
// object lives, each such signal becomes a call of its function on the thread that created
// it (the user-interface thread), from that thread's event loop.
#include <functional>
#include <memory>

class TermSignals {
public:
    // Raises QvoraError when another TermSignals object is alive or the handler cannot be set.
    explicit TermSignals(std::function<void()> onSignal);
    // Puts back the handlers that were in place before.
    ~TermSignals();
    // True when a signal has arrived that the event loop has not handled yet: long work on the
    // user-interface thread asks this to stop early.
    bool Pending() const;
    TermSignals(const TermSignals &) = delete;
    TermSignals &operator=(const TermSignals &) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
