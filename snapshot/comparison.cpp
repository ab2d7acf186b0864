/*
 * Lists the game folder, parses every snapshot line once, then matches each entry against a
 * TLineIndex from the last entry to the first without reading any file. Entries that still need a
 * digest go into three parallel lists (entry index, path, snapshot line) handed to TDigestPool,
 * whose deliver callback fills the shared results vector and errors hash. A last pass turns
 * results into rows and counts, then adds the snapshot lines the index never matched and the lines
 * too long to be read. Cancellation is checked after listing and inside the pool, and raises
 * TJobCancelled.
 */
#include "snapshot/comparison.h"

#include "i18n/format.h"
#include "i18n/xl8.h"
#include "platform/filenames.h"
#include "snapshot/digestpool.h"

#include <QHash>

#include <vector>

namespace {

// RowName cuts every row name to this many characters, so one row's text never exceeds 1024
// characters.
constexpr qsizetype MaxNameLength = 1024;

// The last line (by index) that is still unmatched, among those filed under one key.
class TLineIndex {
public:
    TLineIndex(const QStringList &lines, const std::vector<TSnapshotLine> &parsed)
        : FMatched(lines.size(), false)
    {
        // Indices are pushed in ascending order, so the back of each candidate vector is the
        // highest unmatched line and Take hands out the last line first.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString path = parsed[i].Path.toCaseFolded();
            FByKey[path].push_back(i);
            // A line matches by its whole text as well.
            if (parsed[i].HasTab && !lines.at(i).startsWith(u'%'))
                FByKey[lines.at(i).toCaseFolded()].push_back(i);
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
    // Read after matching ends: every line still false becomes a removed or unreadable row.
    bool Matched(qsizetype line) const { return FMatched[line]; }

private:
    QHash<QString, std::vector<qsizetype>> FByKey;
    // One flag per line, shared by both of its keys, so a line is matched at most once.
    std::vector<bool> FMatched;
};

// Drops the first gameLength characters (the game folder's prefix), then converts to display form
// and cuts at MaxNameLength.
QString RowName(const QString &path, qsizetype gameLength)
{
    return filenames::display(path.mid(gameLength)).left(MaxNameLength);
}

} // namespace

TComparison CompareToSnapshot(const TModFolders &folders, const TSnapshotLines &snapshot,
                              const std::atomic<bool> &cancel, const TJobProgress &progress,
                              int workers)
{
    const TGameEntries listed = ListGameEntries(folders.Game);
    const QStringList &entries = listed.Entries;
    // Listed gets the full entry count, and Done later reports immediate plus finished digests, so
    // both run up to the same total.
    if (progress.Listed)
        progress.Listed(entries.size());
    if (cancel)
        throw TJobCancelled();
    const qsizetype gameLength = folders.Game.size();
    const QStringList &lines = snapshot.Lines;
    std::vector<TSnapshotLine> parsed;
    parsed.reserve(lines.size());
    for (const QString &line : lines)
        parsed.push_back(ParseSnapshotLine(line));

    // Matching first (no file is read), from the last entry to the first.
    constexpr int LeftOut = -1;
    // Results are stored as ints so that -1 can mark entries the exclusion rule leaves out; the
    // final pass skips those.
    std::vector<int> results(entries.size(), LeftOut);
    QHash<qsizetype, QString> errors;
    TLineIndex index(lines, parsed);
    QList<qsizetype> digestEntries;
    QStringList digestPaths;
    QList<qsizetype> digestLines;
    const auto unreadable = [&](qsizetype e, const QString &error) {
        results[e] = int(TCompareResult::crUnreadable);
        errors.insert(e, error);
    };
    for (qsizetype e = entries.size() - 1; e >= 0; --e) {
        const QString &entry = entries.at(e);
        if (IsLeftOutOfSnapshot(entry, folders.Mods))
            continue;
        const qsizetype line = index.Take(entry);
        const QString detail = line < 0 ? QString() : parsed[line].Detail;
        // Take has already consumed the line, so a folder that cannot be listed now becomes
        // unreadable and its own line never turns into a removed row.
        if (const auto now = listed.Unlisted.constFind(entry); now != listed.Unlisted.cend())
            unreadable(e, FormatMessage(LookupMessage("Cannot list folder \"%0:s\". %1:s.", "strCannotList"),
                                        {filenames::display(entry), now.value()}));
        else if (line < 0)
            results[e] = int(TCompareResult::crNew);
        else if (detail == UnreadableMark)
            unreadable(e, LookupMessage("The file could not be read when the snapshot was taken.",
                                        "strSnapshotHadUnreadable"));
        else if (detail == UnlistedMark)
            unreadable(e, LookupMessage("The folder could not be listed when the snapshot was taken.",
                                        "strSnapshotHadUnlisted"));
        else if (entry.endsWith(u'/'))
            results[e] = int(TCompareResult::crSame);
        else {
            // The three lists share one index k, the index TDigestPool passes back to deliver.
            digestEntries.append(e);
            digestPaths.append(entry);
            digestLines.append(line);
        }
    }

    // Every entry decided without a digest, the left-out ones included, counts as done at once.
    // Example: 100 entries with 30 digests report 70 plus the finished count, reaching 100.
    const qsizetype immediate = entries.size() - digestPaths.size();
    TDigestPool pool(cancel, workers);
    // deliver runs on this thread in index order, so results and errors are written without a
    // lock.
    pool.Run(
        digestPaths,
        [&](qsizetype k, const TFileDigest &digest) {
            const qsizetype e = digestEntries.at(k);
            const TSnapshotLine &line = parsed[digestLines.at(k)];
            switch (digest.State) {
            // The path was no regular file when its turn came, and it is recorded as same.
            case TFileDigest::fdNotAFile:
                results[e] = int(TCompareResult::crSame);
                break;
            case TFileDigest::fdDigested: {
                // A line without a tab carries no digest, so a file matched only by such a line
                // counts as different.
                const bool same = line.HasTab &&
                                  line.Detail.compare(DigestToHex(digest.Digest), Qt::CaseInsensitive) == 0;
                results[e] = int(same ? TCompareResult::crSame : TCompareResult::crDifferent);
                break;
            }
            case TFileDigest::fdUnreadable:
                unreadable(e, digest.Error);
                break;
            }
        },
        [&](qsizetype finished) {
            if (progress.Done)
                progress.Done(immediate + finished);
        });

    TComparison comparison;
    // Each row raises the count at its result's index, so the five counts add up to the number of
    // rows.
    const auto add = [&](const QString &name, TCompareResult result, const QString &error) {
        comparison.Rows.append({name, result, error});
        ++comparison.Counts[int(result)];
    };
    // Walking from the last entry to the first gives the row order described for TComparison.
    for (qsizetype e = entries.size() - 1; e >= 0; --e) {
        const QString &entry = entries.at(e);
        // The game folder's own line is consumed above but never shown or counted.
        if (results[e] == LeftOut || entry.size() == gameLength)
            continue;
        // errors.value gives an empty string for entries that have no error.
        add(RowName(entry, gameLength), TCompareResult(results[e]), errors.value(e));
    }
    // A line under a folder that cannot be listed now is not known to be gone.
    const auto unlistedNow = [&](const QString &path) {
        // Returns the first unlisted folder whose name is a strict, case-insensitive prefix of the
        // path, or an empty string when there is none.
        for (auto folder = listed.Unlisted.cbegin(); folder != listed.Unlisted.cend(); ++folder)
            if (path.size() > folder.key().size() && path.startsWith(folder.key(), Qt::CaseInsensitive))
                return folder.key();
        return QString();
    };
    // Unmatched lines are taken in file order, after all the present entries.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (index.Matched(i))
            continue;
        const QString &path = parsed[i].Path;
        if (const QString folder = unlistedNow(path); !folder.isEmpty())
            add(RowName(path, gameLength), TCompareResult::crUnreadable,
                FormatMessage(LookupMessage("The folder \"%s\" that holds it cannot be listed.", "strHolderUnlisted"),
                              {filenames::display(folder)}));
        else
            add(RowName(path, gameLength), TCompareResult::crRemoved, QString());
    }
    // Only the start of a too-long line was kept, so its name gets "..." to show that it is cut.
    for (const TLongLine &line : snapshot.TooLong)
        add(RowName(ParseSnapshotLine(line.Start).Path, gameLength) + QStringLiteral("..."),
            TCompareResult::crUnreadable,
            FormatMessage(LookupMessage("Line %0:d of the snapshot file is longer than %1:d bytes; it was not read.",
                                        "strSnapshotLineTooLong"),
                          {line.Number, MaxSnapshotLineBytes}));
    return comparison;
}
