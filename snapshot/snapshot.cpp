#include "snapshot/snapshot.h"

#include "engine/allfilesiterator.h"
#include "platform/collate.h"
#include "base/error.h"
#include "platform/textfile.h"
#include "snapshot/digestpool.h"

QString SnapshotPath(const TModFolders &folders)
{
    return folders.Mods + QStringLiteral("QVORA file snapshot.txt");
}

bool IsLeftOutOfSnapshot(const QString &entry, const QString &modsFolder)
{
    if (entry.size() >= modsFolder.size() &&
        collate::equalNoCase(entry.left(modsFolder.size()), modsFolder))
        return true;
    const QStringView name = QStringView(entry).sliced(entry.lastIndexOf(u'/') + 1);
    return name.size() >= 5 && name.first(5).compare(u"QVORA", Qt::CaseInsensitive) == 0;
}

QStringList ListGameEntries(const QString &gameFolder)
{
    QStringList files;
    QStringList folders;
    ListFileTree(gameFolder, files, folders);
    QStringList entries = std::move(folders);
    entries.append(files);
    collate::sortNoCase(entries);
    return entries;
}

namespace {

void WriteLine(textfile::SaveFile &file, const QString &line)
{
    file.write(line.toUtf8() + "\r\n");
}

} // namespace

TSnapshotReport WriteSnapshot(const TModFolders &folders, const std::atomic<bool> &cancel,
                              const TJobProgress &progress, int workers)
{
    TSnapshotReport report;
    const QStringList entries = ListGameEntries(folders.Game);
    report.Entries = entries.size();
    if (progress.Listed)
        progress.Listed(entries.size());
    if (cancel)
        throw TJobCancelled();

    // Entries left out or folders need no digest; the files do, in entry order.
    QList<qsizetype> fileEntries;
    QStringList filePaths;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString &entry = entries.at(i);
        if (!entry.endsWith(u'/') && !IsLeftOutOfSnapshot(entry, folders.Mods)) {
            fileEntries.append(i);
            filePaths.append(entry);
        }
    }
    const qsizetype immediate = entries.size() - filePaths.size();

    textfile::SaveFile file(SnapshotPath(folders));

    qsizetype written = 0;
    // Lines of the entries before `upTo` that need no digest.
    auto writeUpTo = [&](qsizetype upTo) {
        for (; written < upTo; ++written) {
            const QString &entry = entries.at(written);
            if (!IsLeftOutOfSnapshot(entry, folders.Mods))
                WriteLine(file, entry);
        }
    };
    TDigestPool pool(cancel, workers);
    pool.Run(
        filePaths,
        [&](qsizetype k, const TFileDigest &digest) {
            const qsizetype entry = fileEntries.at(k);
            writeUpTo(entry);
            switch (digest.State) {
            case TFileDigest::fdDigested:
                WriteLine(file, entries.at(entry) + u'\t' + DigestToHex(digest.Digest));
                break;
            case TFileDigest::fdNotAFile:
                WriteLine(file, entries.at(entry));
                break;
            case TFileDigest::fdUnreadable:
                report.Unreadable.append(digest.Error);
                break;
            }
            written = entry + 1;
        },
        [&](qsizetype finished) {
            if (progress.Done)
                progress.Done(immediate + finished);
        });
    writeUpTo(entries.size());
    if (cancel)
        throw TJobCancelled();
    // The old snapshot is replaced by a rename only now, with the new one complete.
    file.commit();
    return report;
}
