#pragma once
// Digests many files on the worker pool, one worker per core, while the caller consumes the
// results in list order. Memory: one read buffer per worker and 16 bytes per file, never the files.
#include "base/error.h"
#include "snapshot/md5_2.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

struct TFileDigest {
    enum TState : quint8 { fdDigested, fdNotAFile, fdUnreadable };
    TState State = fdNotAFile;
    TDigest Digest{};
    QString Error; // fdUnreadable: a sentence naming the file and the reason
};

class TDigestPool {
public:
    // cancel may be set from any thread; workers stop within one block of a file.
    explicit TDigestPool(const std::atomic<bool> &cancel, int workers = 0);

    // Digests every path; a path that is no regular file when its turn comes (removed, now a
    // folder, a pipe or device) gets fdNotAFile, one that cannot be opened or read fdUnreadable.
    // deliver(i, result) runs on the calling thread for i = 0, 1, 2... as soon as result i and
    // all before it are complete; progress(finished) runs there about every 50 ms with the
    // number of paths done in any order. Raises TJobCancelled when cancel is set; an exception
    // from a callback stops the workers and leaves Run.
    void Run(const QStringList &paths,
             const std::function<void(qsizetype, const TFileDigest &)> &deliver,
             const std::function<void(qsizetype)> &progress);

    // The progress callback the workers give StreamDigest: it ends the digest of a cancelled
    // job by raising TJobCancelled.
    void DigestProgress(qint64 BlockCount, qint64 Position, qint64 Size) const;

    // One file, as a worker digests it; its name may hold bytes that are not text
    // (platform/filenames.h).
    TFileDigest DigestFile(const QString &path) const;

private:
    bool Stopping() const;

    const std::atomic<bool> &FCancel;
    std::atomic<bool> FStop{false};
    int FWorkers;
};
