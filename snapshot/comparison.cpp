#include "snapshot/comparison.h"

#include "snapshot/digestpool.h"

#include <QHash>

#include <vector>

namespace {

constexpr qsizetype MaxNameLength = 1024;

// The last line (by index) that is still unmatched, among those filed under one key.
class TLineIndex {
public:
    explicit TLineIndex(const QStringList &lines) : FMatched(lines.size(), false)
    {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            const qsizetype tab = line.indexOf(u'\t');
            if (tab >= 0)
                FByKey[line.left(tab).toCaseFolded()].push_back(i);
            FByKey[line.toCaseFolded()].push_back(i);
        }
    }
    // Takes the last unmatched line whose path or whole text is the entry; -1 when none.
    qsizetype Take(const QString &entry)
    {
        const auto found = FByKey.find(entry.toCaseFolded());
        if (found == FByKey.end())
            return -1;
        std::vector<qsizetype> &candidates = found.value();
        while (!candidates.empty() && FMatched[candidates.back()])
            candidates.pop_back();
        if (candidates.empty())
            return -1;
        const qsizetype line = candidates.back();
        candidates.pop_back();
        FMatched[line] = true;
        return line;
    }
    bool Matched(qsizetype line) const { return FMatched[line]; }

private:
    QHash<QString, std::vector<qsizetype>> FByKey;
    std::vector<bool> FMatched;
};

} // namespace

TComparison CompareToSnapshot(const TModFolders &folders, const QStringList &snapshotLines,
                              const std::atomic<bool> &cancel, const TJobProgress &progress,
                              int workers)
{
    const QStringList entries = ListGameEntries(folders.Game);
    if (progress.Listed)
        progress.Listed(entries.size());
    if (cancel)
        throw TJobCancelled();
    const qsizetype gameLength = folders.Game.size();

    // Matching first (no file is read), from the last entry to the first.
    constexpr int LeftOut = -1;
    std::vector<int> results(entries.size(), LeftOut);
    TLineIndex index(snapshotLines);
    QList<qsizetype> digestEntries;
    QStringList digestPaths;
    QList<qsizetype> digestLines;
    for (qsizetype e = entries.size() - 1; e >= 0; --e) {
        const QString &entry = entries.at(e);
        if (IsLeftOutOfSnapshot(entry, folders.Mods))
            continue;
        const qsizetype line = index.Take(entry);
        if (line < 0) {
            results[e] = int(TCompareResult::crNew);
        } else if (entry.endsWith(u'/')) {
            results[e] = int(TCompareResult::crSame);
        } else {
            digestEntries.append(e);
            digestPaths.append(entry);
            digestLines.append(line);
        }
    }

    QHash<qsizetype, QString> unreadable;
    const qsizetype immediate = entries.size() - digestPaths.size();
    TDigestPool pool(cancel, workers);
    pool.Run(
        digestPaths,
        [&](qsizetype k, const TFileDigest &digest) {
            const qsizetype e = digestEntries.at(k);
            switch (digest.State) {
            case TFileDigest::fdNotAFile:
                results[e] = int(TCompareResult::crSame);
                break;
            case TFileDigest::fdDigested: {
                const QString present = digestPaths.at(k) + u'\t' + DigestToHex(digest.Digest);
                const bool same = present.compare(snapshotLines.at(digestLines.at(k)), Qt::CaseInsensitive) == 0;
                results[e] = int(same ? TCompareResult::crSame : TCompareResult::crDifferent);
                break;
            }
            case TFileDigest::fdUnreadable:
                results[e] = int(TCompareResult::crUnreadable);
                unreadable.insert(e, digest.Error);
                break;
            }
        },
        [&](qsizetype finished) {
            if (progress.Done)
                progress.Done(immediate + finished);
        });

    TComparison comparison;
    for (qsizetype e = entries.size() - 1; e >= 0; --e) {
        const QString &entry = entries.at(e);
        // The game folder's own line is consumed above but never shown or counted.
        if (results[e] == LeftOut || entry.size() == gameLength)
            continue;
        const auto result = TCompareResult(results[e]);
        comparison.Rows.append({entry.mid(gameLength).left(MaxNameLength), result, unreadable.value(e)});
        ++comparison.Counts[results[e]];
    }
    for (qsizetype i = 0; i < snapshotLines.size(); ++i) {
        if (index.Matched(i))
            continue;
        QString name = snapshotLines.at(i);
        const qsizetype tab = name.indexOf(u'\t');
        if (tab >= 0)
            name.remove(tab, 33);
        comparison.Rows.append({name.mid(gameLength).left(MaxNameLength), TCompareResult::crRemoved, QString()});
        ++comparison.Counts[int(TCompareResult::crRemoved)];
    }
    return comparison;
}
