/*
 * Builds the snapshot of the game folder and reads it back. ListGameEntries walks the folder tree
 * breadth-first into one sorted list. WriteSnapshot turns that list into lines: folders and
 * unlisted folders are written directly, and files are written as the digest pool hands back their
 * results. Each file's line follows the pending lines of the entries before it. SnapshotLine and
 * ParseSnapshotLine define the line format, and StoredPath and UnescapedPath percent-encode paths
 * that a line cannot hold. ReadSnapshotLines streams the file through TLineSplitter, which honours
 * a byte-order mark, splits on any line ending and sets aside over-long lines.
 */
#include "snapshot/snapshot.h"

#include "base/error.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "platform/collate.h"
#include "platform/fileattr.h"
#include "platform/filenames.h"
#include "platform/textfile.h"
#include "snapshot/digestpool.h"

#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <memory>

const QString UnreadableMark = QStringLiteral("*unreadable");
const QString UnlistedMark = QStringLiteral("*unlisted");

QString SnapshotPath(const TModFolders &folders)
{
    return folders.Mods + QStringLiteral("QVORA file snapshot.txt");
}

bool IsLeftOutOfSnapshot(const QString &entry, const QString &modsFolder)
{
    // The mods folder path ends in "/" (SnapshotPath appends a file name to it), so this prefix
    // test covers the folder itself and everything inside it, in any letter case.
    if (entry.size() >= modsFolder.size() &&
        collate::equalNoCase(entry.left(modsFolder.size()), modsFolder))
        return true;
    // When the entry has no "/", lastIndexOf gives -1 and the name is the whole entry. A folder
    // entry ends in "/", so its name is empty and fails the test below.
    const QStringView name = QStringView(entry).sliced(entry.lastIndexOf(u'/') + 1);
    return name.size() >= 5 && name.first(5).compare(u"QVORA", Qt::CaseInsensitive) == 0;
}

TGameEntries ListGameEntries(const QString &gameFolder)
{
    TGameEntries listed;
    QStringList folders{gameFolder};
    QStringList files;
    QSet<fileops::FileId> visited;
    // The root's id is recorded first, so a link inside the tree that leads back to the game
    // folder is not entered.
    if (fileops::FileId root; filenames::folderId(gameFolder, root))
        visited.insert(root);
    QList<filenames::Entry> entries;
    // An index loop rather than range-for, because the loop appends subfolders to folders while
    // walking it; this gives a breadth-first walk.
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString folder = folders.at(i);
        QString reason;
        // A folder that cannot be read stays in folders, so it still gets a line; its reason is
        // kept for WriteSnapshot's report.
        if (!filenames::readFolder(folder, entries, reason)) {
            listed.Unlisted.insert(folder, reason);
            continue;
        }
        for (const filenames::Entry &entry : entries) {
            if (!entry.IsFolder)
                files.append(folder + entry.Name);
            else if (!fileattr::isHiddenName(entry.Name) && !visited.contains(entry.Id)) {
                // Marking the id before queueing means a folder reached through two links is
                // listed only under the first path met.
                visited.insert(entry.Id);
                folders.append(folder + entry.Name + u'/');
            }
        }
    }
    // folders begins with gameFolder itself, so the root is one of the entries. Folder paths end
    // in "/" and file paths do not, which is how WriteSnapshot tells them apart.
    listed.Entries = std::move(folders);
    listed.Entries.append(files);
    collate::sortNoCase(listed.Entries);
    return listed;
}

namespace {

// A character that a snapshot line cannot hold as it is.
bool NeedsEscape(const QString &path, qsizetype i)
{
    const char16_t c = path.at(i).unicode();
    // Control characters and characters for which filenames::escapedByte gives a byte need
    // encoding.
    return c < 0x20 || c == 0x7F || filenames::escapedByte(path, i) >= 0;
}

int HexValue(QChar c)
{
    // Returns the value of one hexadecimal digit in either case, or -1 for any other character.
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QString StoredPath(const QString &path)
{
    // Fast path: a path with nothing to encode is returned unchanged, with no leading "%".
    qsizetype i = 0;
    while (i < path.size() && !NeedsEscape(path, i))
        ++i;
    if (i == path.size())
        return path;
    // The leading "%" tells ParseSnapshotLine to decode; the encoded characters follow it, each as
    // "%" and two upper-case hex digits.
    QString stored = QStringLiteral("%");
    for (i = 0; i < path.size(); ++i) {
        const int byte = filenames::escapedByte(path, i);
        const char16_t c = path.at(i).unicode();
        // "%" itself is encoded as "%25" so that decoding is unambiguous. A TAB (0x09) becomes
        // "%09"; a character with an escaped byte is written as that byte's value.
        if (byte >= 0 || c == u'%' || NeedsEscape(path, i))
            stored += u'%' + QString::number(byte >= 0 ? byte : int(c), 16).toUpper().rightJustified(2, u'0');
        else
            stored += path.at(i);
    }
    return stored;
}

QString UnescapedPath(QStringView stored)
{
    QString path;
    path.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        // A "%" not followed by two hex digits within the text is kept as a literal "%".
        const int high = stored.at(i) == u'%' && i + 2 < stored.size() ? HexValue(stored.at(i + 1)) : -1;
        const int low = high >= 0 ? HexValue(stored.at(i + 2)) : -1;
        if (low < 0) {
            path += stored.at(i);
            continue;
        }
        const int value = high * 16 + low;
        // Values below 0x80 become that character. Higher values become 0xDC00 plus the value, so
        // "%E9" decodes to U+DCE9.
        path += QChar(char16_t(value < 0x80 ? value : 0xDC00 + value));
        i += 2;
    }
    return path;
}

void WriteLine(textfile::SaveFile &file, const QString &line)
{
    // Each line is written as UTF-8 followed by CR LF.
    file.write(line.toUtf8() + "\r\n");
}

} // namespace

QString SnapshotLine(const QString &path, const QString &detail)
{
    // With no detail there is no TAB, which lets ParseSnapshotLine tell "path" apart from
    // "path<TAB>" through HasTab.
    return detail.isEmpty() ? StoredPath(path) : StoredPath(path) + u'\t' + detail;
}

TSnapshotLine ParseSnapshotLine(const QString &line)
{
    TSnapshotLine parsed;
    // Only the first TAB splits the line. Stored paths encode their own TABs, so anything after it
    // belongs to the detail.
    const qsizetype tab = line.indexOf(u'\t');
    parsed.HasTab = tab >= 0;
    const QStringView path = parsed.HasTab ? QStringView(line).first(tab) : QStringView(line);
    if (parsed.HasTab)
        parsed.Detail = line.sliced(tab + 1);
    // Only a path starting with "%" is decoded; every other path is taken literally.
    parsed.Path = path.startsWith(u'%') ? UnescapedPath(path.sliced(1)) : path.toString();
    return parsed;
}

TSnapshotReport WriteSnapshot(const TModFolders &folders, const std::atomic<bool> &cancel,
                              const TJobProgress &progress, int workers)
{
    TSnapshotReport report;
    // Listing happens before any cancel check and before the snapshot file is opened, so a failed
    // or cancelled listing leaves nothing written.
    const TGameEntries listed = ListGameEntries(folders.Game);
    const QStringList &entries = listed.Entries;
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
        // Folders (ending in "/") and left-out entries need no digest. Only the remaining files go
        // to the pool, and fileEntries keeps their entry indexes.
        if (!entry.endsWith(u'/') && !IsLeftOutOfSnapshot(entry, folders.Mods)) {
            fileEntries.append(i);
            filePaths.append(entry);
        }
    }
    // Entries needing no digest are counted as done in advance. For example, 10 entries including
    // 7 files give 3, so after 2 files Done reports 5 of 10.
    const qsizetype immediate = entries.size() - filePaths.size();

    // The SaveFile collects the lines in a temporary file until commit.
    textfile::SaveFile file(SnapshotPath(folders));

    // Index of the first entry whose line is not yet written; writeUpTo and the file callback both
    // advance it.
    qsizetype written = 0;
    // Lines of the entries before `upTo` that need no digest.
    auto writeUpTo = [&](qsizetype upTo) {
        for (; written < upTo; ++written) {
            const QString &entry = entries.at(written);
            if (IsLeftOutOfSnapshot(entry, folders.Mods))
                continue;
            // An unlisted folder gets UnlistedMark in place of a digest and one translated
            // sentence in the report.
            const auto unlisted = listed.Unlisted.constFind(entry);
            if (unlisted == listed.Unlisted.cend()) {
                WriteLine(file, SnapshotLine(entry));
                continue;
            }
            WriteLine(file, SnapshotLine(entry, UnlistedMark));
            report.Unlisted.append(FormatMessage(LookupMessage("Cannot list folder \"%0:s\". %1:s.", "strCannotList"),
                                                 {filenames::display(entry), unlisted.value()}));
        }
    };
    TDigestPool pool(cancel, workers);
    pool.Run(
        filePaths,
        [&](qsizetype k, const TFileDigest &digest) {
            // k indexes filePaths; fileEntries maps it back to the entry's place in the sorted
            // list.
            const qsizetype entry = fileEntries.at(k);
            // The folder lines before this file are written first, so the file's line lands in
            // sorted position.
            writeUpTo(entry);
            switch (digest.State) {
            case TFileDigest::fdDigested:
                WriteLine(file, SnapshotLine(entries.at(entry), DigestToHex(digest.Digest)));
                break;
            case TFileDigest::fdNotAFile:
                WriteLine(file, SnapshotLine(entries.at(entry)));
                break;
            case TFileDigest::fdUnreadable:
                WriteLine(file, SnapshotLine(entries.at(entry), UnreadableMark));
                report.Unreadable.append(digest.Error);
                break;
            }
            // Moves past this file, so that writeUpTo does not write it again as a line without a
            // digest.
            written = entry + 1;
        },
        [&](qsizetype finished) {
            if (progress.Done)
                progress.Done(immediate + finished);
        });
    // Writes the entries after the last file, and all entries when there are no files.
    writeUpTo(entries.size());
    // Checked again after the pool: a cancel seen here returns before commit, so the old snapshot
    // stays.
    if (cancel)
        throw TJobCancelled();
    // The old snapshot is replaced by a rename only now, with the new one complete.
    file.commit();
    return report;
}

namespace {

// Splits the snapshot's bytes into lines as they arrive, keeping at most the bound of each.
class TLineSplitter {
public:
    // Start must be given the file's first bytes before any Feed, since it fixes the unit size
    // that Feed relies on.
    explicit TLineSplitter(TSnapshotLines &out) : FOut(out) {}

    // The byte-order mark, if any, at the start of the file.
    qsizetype Start(const QByteArray &head)
    {
        // A UTF-8 mark is just skipped: the unit stays 1 byte, and each line is decoded as
        // textfile::decode does.
        if (head.startsWith("\xEF\xBB\xBF"))
            return 3;
        // A UTF-16 mark switches to 2-byte units; the mark's byte order chooses big- or
        // little-endian.
        if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
            FUnit = 2;
            FBigEndian = head.startsWith("\xFE\xFF");
            return 2;
        }
        return 0;
    }
    void Feed(QByteArrayView bytes)
    {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            // Bytes gather in FUnitBytes until a whole unit is present; FHave persists across
            // calls, so a unit split between two blocks is still joined.
            FUnitBytes[FHave++] = bytes.at(i);
            if (FHave < FUnit)
                continue;
            FHave = 0;
            // In little-endian UTF-16 the bytes 0x0A 0x00 give the unit 0x000A, a line feed.
            const char16_t unit = FUnit == 1 ? char16_t(uchar(FUnitBytes[0]))
                                  : FBigEndian ? char16_t(uchar(FUnitBytes[0]) << 8 | uchar(FUnitBytes[1]))
                                               : char16_t(uchar(FUnitBytes[1]) << 8 | uchar(FUnitBytes[0]));
            const bool afterCr = std::exchange(FAfterCr, false);
            // An LF right after a CR is dropped, so CR LF ends one line, not two.
            if (unit == u'\n' && afterCr)
                continue;
            if (unit == u'\r' || unit == u'\n') {
                EndLine();
                FAfterCr = unit == u'\r';
                continue;
            }
            // Once a line would pass the bound, its bytes are no longer kept. The line still ends
            // normally, so later line numbers stay right.
            if (FLine.size() + FUnit > MaxSnapshotLineBytes)
                FTooLong = true;
            else
                FLine.append(FUnitBytes, FUnit);
        }
    }
    // Emits a last line that has no line ending. After a final CR LF the buffer is empty, so no
    // extra empty line is added.
    void Finish()
    {
        if (!FLine.isEmpty() || FTooLong)
            EndLine();
    }

private:
    QString Decoded(const QByteArray &bytes) const
    {
        // A file of 1-byte units is decoded line by line as UTF-8 when valid and Windows-1252
        // otherwise, following the header.
        if (FUnit == 1)
            return textfile::decode(bytes);
        QStringDecoder decoder(FBigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE,
                               QStringDecoder::Flag::Stateless);
        return decoder.decode(bytes);
    }
    void EndLine()
    {
        // FNumber counts every line, kept or too long, from 1.
        ++FNumber;
        // A too-long line keeps only its first 200 units (200 bytes, or 400 for UTF-16) as its
        // start.
        if (FTooLong)
            FOut.TooLong.append({FNumber, Decoded(FLine.first(std::min<qsizetype>(FLine.size(), 200 * FUnit)))});
        else
            FOut.Lines.append(Decoded(FLine));
        FLine.clear();
        FTooLong = false;
    }

    TSnapshotLines &FOut;
    // Bytes per code unit: 1 for UTF-8 or no mark, 2 after a UTF-16 mark.
    int FUnit = 1;
    bool FBigEndian = false;
    char FUnitBytes[2] = {};
    // Bytes of the current unit gathered so far; it is always below FUnit between calls.
    int FHave = 0;
    // True when the last unit was a CR, so that a following LF is swallowed.
    bool FAfterCr = false;
    bool FTooLong = false;
    QByteArray FLine;
    // Number of the last line emitted.
    qsizetype FNumber = 0;
};

} // namespace

TSnapshotLines ReadSnapshotLines(const QString &path)
{
    QFile file(path);
    // A path that cannot be opened as a regular file raises QvoraError with the reason.
    if (const fileops::Status status = fileops::openRegularFile(file, false); !status)
        throw QvoraError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, status.Reason()));
    TSnapshotLines read;
    TLineSplitter splitter(read);
    // The file is read 64 KiB at a time, so memory tracks the longest kept line rather than the
    // file size.
    constexpr qint64 BlockSize = 64 * 1024;
    const auto block = std::make_unique<char[]>(BlockSize);
    bool first = true;
    for (;;) {
        const qint64 got = file.read(block.get(), BlockSize);
        if (got < 0)
            throw QvoraError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
        if (got == 0)
            break;
        QByteArrayView bytes(block.get(), got);
        // Only the first block is checked for a mark, using at most its first 3 bytes; the mark's
        // bytes are then cut off.
        if (std::exchange(first, false))
            bytes = bytes.sliced(splitter.Start(bytes.first(std::min<qint64>(got, 3)).toByteArray()));
        splitter.Feed(bytes);
    }
    // Flushes a last line that had no line ending.
    splitter.Finish();
    return read;
}
