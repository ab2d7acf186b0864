/*
 * Wraps a file lock with an in-process depth count. Only the outermost Acquire takes the file lock
 * and waits for it. Nested calls just count, and only the Release that brings the count back to
 * zero unlocks the file.
 */
#include "engine/writerlock.h"

#include "i18n/format.h"
#include "i18n/xl8.h"
#include "base/error.h"

namespace {

constexpr int WriterWaitMs = 3000;

} // namespace

TWriterLock::TWriterLock(const TModFolders &folders) : FGame(folders.Game), FLock(folders.WriterLock()) {}

bool TWriterLock::TryAcquire(int waitMs)
{
    // While held, a nested call succeeds at once without waiting.
    if (FDepth > 0 || FLock.tryLock(waitMs)) {
        ++FDepth;
        return true;
    }
    return false;
}

void TWriterLock::Acquire()
{
    if (!TryAcquire(WriterWaitMs))
        throw QvoraError(FormatMessage(
            LookupMessage(QStringLiteral("Another program is changing the mods of the game folder "
                                         "\"%s\" right now. Nothing has been changed; try again when "
                                         "it has finished."),
                          QStringLiteral("strWriterBusy")),
            {FGame}));
}

void TWriterLock::Release()
{
    // A Release with nothing held does nothing.
    if (FDepth > 0 && --FDepth == 0)
        FLock.unlock();
}
