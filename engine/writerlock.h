#pragma once
// One writer per game folder. Enabling, disabling, loading a profile and recovery change the
// game folder and the stores in many steps; two processes doing that at once (two copies of
// the program, or a script beside the window) would interleave them. The lock is a file in the
// mods folder, so it holds whatever executable runs.
#include "engine/folders.h"
#include "platform/filelock.h"

#include <atomic>

class TWriterLock {
public:
    explicit TWriterLock(const TModFolders &folders);
    // Re-entrant within the process. Waits a moment for another writer to finish, then raises
    // QvoraError saying that another program is changing the game folder.
    void Acquire();
    // False when another writer holds it after waitMs.
    bool TryAcquire(int waitMs);
    void Release();
    // True while this process holds it (an operation is running).
    bool Held() const { return FDepth > 0; }

private:
    QString FGame;
    FileLock FLock;
    std::atomic<int> FDepth{0}; // read by the window while a job holds it
};

// Holds the lock for a scope.
class TWriterScope {
public:
    explicit TWriterScope(TWriterLock &lock) : FLock(lock) { FLock.Acquire(); }
    ~TWriterScope() { FLock.Release(); }
    TWriterScope(const TWriterScope &) = delete;
    TWriterScope &operator=(const TWriterScope &) = delete;

private:
    TWriterLock &FLock;
};
