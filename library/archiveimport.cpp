/*
 * Imports a mod archive in two passes over the file. TArchiveReader::Scan opens it and checks
 * every header through Check, counting entries, summing declared sizes and finding a single top
 * folder. ImportArchive then checks the free disk space and makes a hidden staging folder in the
 * mods folder. Extract reopens the archive, checks each header again and writes the files through
 * WriteFile below the staging folder's "mod" subfolder, stripping the top folder Scan found, so
 * Scan must run first. Both passes share one TWorkProgress for cancellation, text and byte counts,
 * and the finished subfolder is renamed into place.
 */
#include "library/archiveimport.h"

#include "base/error.h"
#include "engine/modname.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "library/workprogress.h"
#include "library/modfolders.h"
#include "platform/fileops.h"
#include "platform/filewriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

// Every entry whose name starts with the staging prefix is removed, hidden and system ones
// included. The first one that cannot be removed raises QvoraError, and the entries after it stay
// in place.
void RemoveInterruptedImports(const QString &modsFolder)
{
    const QStringList leftovers = QDir(modsFolder).entryList({ImportStagingPrefix() + u'*'},
                                                             QDir::Dirs | QDir::Files | QDir::System | QDir::Hidden
                                                                 | QDir::NoDotAndDotDot);
    for (const QString &name : leftovers) {
        // The program only ever makes folders of that name: anything else (a link planted
        // there, to a folder elsewhere) is removed as the entry itself, never followed.
        if (!fileops::folderExists(modsFolder + name) || fileops::isLink(modsFolder + name)) {
            if (const fileops::Status status = fileops::deleteFile(modsFolder + name); !status)
                throw QvoraError(QStringLiteral("Cannot remove \"%1\", left by an interrupted archive import. %2")
                                     .arg(modsFolder + name, status.Reason()));
            continue;
        }
        // A real staging folder goes with all its content; removeRecursively returns false when
        // anything inside it remains.
        if (!QDir(modsFolder + name).removeRecursively())
            throw QvoraError(QStringLiteral("Cannot remove \"%1\", left by an interrupted archive import.")
                                 .arg(modsFolder + name));
    }
}

namespace {

// Looks up the translation of text under key, then formats it with args; text is read as UTF-8 and
// key as Latin-1.
QString Msg(const char *text, const char *key, const QVariantList &args = {})
{
    return FormatMessage(LookupMessage(QString::fromUtf8(text), QString::fromLatin1(key)), args);
}

// Longest first, so that "*.tar.gz" is taken off whole rather than as "*.gz".
const QStringList &ArchiveSuffixes()
{
    static const QStringList suffixes = {".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst", ".zip", ".7z",
                                         ".rar",    ".tar",     ".tgz",    ".tbz2",    ".txz"};
    return suffixes;
}

// Windows-1252 at 0x80 to 0x9F; the five bytes it leaves undefined keep their C1 code, which
// the name rule then refuses. Every other byte is the Latin-1 character of its value.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Lets unique_ptr free the reader with archive_read_free on every way out of Open, Scan and
// Extract, the throws of Refuse included.
struct TArchiveCloser {
    void operator()(archive *a) const { archive_read_free(a); }
};
using TArchivePtr = std::unique_ptr<archive, TArchiveCloser>;

// One entry as it was checked: its path components inside the archive.
struct TEntry {
    // The path components left after empty and "." ones are dropped, each accepted by
    // StorableNameProblem; ".." never appears here.
    QStringList Parts;
    bool IsFolder = false;
    // The size the header declares, clamped to at least 0; it stays 0 for folders.
    qint64 Size = 0;
};

// Keeps what Scan learns (entry count, declared size, top folder) for Extract. Each pass opens the
// archive anew, so the file is read twice.
class TArchiveReader {
public:
    TArchiveReader(const QString &path, const TArchiveLimits &limits, TWorkProgress &shared)
        : FPath(path), FLimits(limits), FShared(shared)
    {
    }

    // The first pass: every header checked, nothing written. Fills the entry count, the
    // declared unpacked size and the single top folder (empty when there is none).
    void Scan();
    // The second pass: the content written below folder (which exists). Returns false when
    // cancelled.
    bool Extract(const QString &folder);

    qint64 DeclaredSize() const { return FDeclaredSize; }

private:
    [[noreturn]] void Refuse(const QString &reason) const;
    [[noreturn]] void RefuseEntry(const QString &entryName, const QString &reason) const;
    TArchivePtr Open() const;
    // Reads the next header; false at the end of the archive.
    bool NextHeader(archive *a, archive_entry *&entry) const;
    // The entry checked against every refusal; an entry that only says "." gives no parts.
    TEntry Check(archive *a, archive_entry *entry, int index, qint64 declaredSoFar) const;
    [[noreturn]] void ReadFailed(archive *a, const QString &entryName) const;
    void WriteFile(archive *a, const TEntry &entry, const QString &target, const QString &name,
                   qint64 &written, archive_entry *header);

    QString FPath;
    TArchiveLimits FLimits;
    // Shared with ImportArchive: it carries cancellation, the text shown and the Done and Total
    // byte counts.
    TWorkProgress &FShared;
    int FEntries = 0;
    qint64 FDeclaredSize = 0;
    // Set by Scan only when every named entry lies below one first component; Extract strips that
    // component from each path.
    QString FTop;
};

// Every refusal ends here as one QvoraError naming the archive and the reason. Being noreturn, it
// lets the checks in Check follow each other without else branches.
void TArchiveReader::Refuse(const QString &reason) const
{
    throw QvoraError(Msg("The archive \"%s\" cannot be imported: %s", "strArchiveRefused", {FPath, reason}));
}

// Puts the entry's name before the reason, inside the archive-wide refusal message.
void TArchiveReader::RefuseEntry(const QString &entryName, const QString &reason) const
{
    Refuse(Msg("its entry \"%s\" %s", "strArchiveEntryRefused", {entryName, reason}));
}

TArchivePtr TArchiveReader::Open() const
{
    TArchivePtr a(archive_read_new());
    if (!a)
        throw QvoraError(Msg("Out of memory while opening the archive \"%s\".", "strArchiveNoMemory", {FPath}));
    // Every compression filter and every format the library knows is accepted, whatever the file's
    // name says.
    archive_read_support_filter_all(a.get());
    archive_read_support_format_all(a.get());
    // The whole archive as one file: a zip is then read through its central directory.
    if (archive_read_open_filename(a.get(), QFile::encodeName(FPath).constData(), 1 << 20) != ARCHIVE_OK) {
        // A path that is missing or is not a regular file gets its own message; any other failure
        // to open is reported as damage or an unknown kind.
        if (!QFileInfo(FPath).isFile())
            throw QvoraError(Msg("Cannot read the archive \"%s\": it does not exist or is not a file.",
                                 "strArchiveMissing", {FPath}));
        Refuse(Msg("it is damaged or not an archive of a known kind (%s).", "strArchiveDamaged",
                   {QString::fromUtf8(archive_error_string(a.get()))}));
    }
    return a;
}

// Password protection is checked first so that it is named as such rather than reported as damage.
// An empty entryName comes from NextHeader, before any entry's name is known.
void TArchiveReader::ReadFailed(archive *a, const QString &entryName) const
{
    if (archive_read_has_encrypted_entries(a) > 0)
        Refuse(Msg("it is protected by a password.", "strArchiveEncrypted"));
    const QString detail = QString::fromUtf8(archive_error_string(a));
    if (entryName.isEmpty())
        Refuse(Msg("it is damaged (%s).", "strArchiveDamagedAt", {detail}));
    RefuseEntry(entryName, Msg("is damaged (%s).", "strArchiveEntryDamaged", {detail}));
}

bool TArchiveReader::NextHeader(archive *a, archive_entry *&entry) const
{
    const int result = archive_read_next_header(a, &entry);
    if (result == ARCHIVE_EOF)
        return false;
    // A warning is a name the reader could not convert; the bytes are decoded here.
    if (result < ARCHIVE_WARN)
        ReadFailed(a, QString());
    return true;
}

// Runs in both passes with the same index and running total, so an unchanged archive is judged the
// same way twice. declaredSoFar is the sum of the declared sizes of the earlier entries.
TEntry TArchiveReader::Check(archive *a, archive_entry *entry, int index, qint64 declaredSoFar) const
{
    // The name in its local form is tried first and the UTF-8 form only when that is missing;
    // either way it goes through DecodeArchiveName.
    const char *raw = archive_entry_pathname(entry);
    if (!raw)
        raw = archive_entry_pathname_utf8(entry);
    if (!raw)
        Refuse(Msg("the name of its entry number %d cannot be read.", "strArchiveNoName", {index + 1}));
    const QString name = DecodeArchiveName(QByteArray(raw));
    // index counts from 0, so with MaxEntries at 200000 the entry at index 200000, the 200001st,
    // is the first refused.
    if (index >= FLimits.MaxEntries)
        Refuse(Msg("it holds more than %d entries.", "strArchiveTooMany", {FLimits.MaxEntries}));
    if (archive_entry_is_encrypted(entry) || archive_read_has_encrypted_entries(a) > 0)
        Refuse(Msg("it is protected by a password.", "strArchiveEncrypted"));
    // A leading slash of either kind is refused, and the drive test catches "C:file" as well as
    // "C:\file".
    if (name.startsWith(u'/') || name.startsWith(u'\\'))
        RefuseEntry(name, Msg("has an absolute path.", "strArchiveAbsolute"));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(name).hasMatch())
        RefuseEntry(name, Msg("starts with a drive letter.", "strArchiveDrive"));
    // Links of both kinds are refused outright, so no entry can point a later write outside the
    // mod; after this only regular files and folders pass.
    if (archive_entry_hardlink(entry))
        RefuseEntry(name, Msg("is a hard link.", "strArchiveHardLink"));
    const mode_t type = archive_entry_filetype(entry);
    if (type == AE_IFLNK || archive_entry_symlink(entry))
        RefuseEntry(name, Msg("is a symbolic link.", "strArchiveSymLink"));
    if (type != AE_IFREG && type != AE_IFDIR)
        RefuseEntry(name, Msg("is a device or another special file, not a file or folder.", "strArchiveDevice"));
    TEntry result;
    result.IsFolder = type == AE_IFDIR;
    // Archives made on Windows separate with "\"; "." and empty components change nothing.
    for (const QString &part : name.split(QRegularExpression(QStringLiteral("[/\\\\]")))) {
        if (part.isEmpty() || part == u".")
            continue;
        // ".." is refused wherever it stands, even in "a/../b", which would stay inside.
        if (part == u"..")
            RefuseEntry(name, Msg("leads out of its folder with \"..\".", "strArchiveDotDot"));
        if (const QString problem = StorableNameProblem(part); !problem.isEmpty())
            RefuseEntry(name, Msg("has a name the install log cannot carry: %s", "strArchiveBadName", {problem}));
        result.Parts << part;
    }
    // The folder part joined with "\", plus one character for a trailing separator. For the file
    // "a/bc/d.txt" the folder is "a\bc", 4 characters, giving 5; the folder entry "a/bc" gives 5
    // too. An entry with no parts counts 0.
    const qint64 folderChars = result.Parts.isEmpty()
                                   ? 0
                                   : result.Parts.mid(0, result.Parts.size() - (result.IsFolder ? 0 : 1))
                                             .join(u'\\').size() + 1;
    if (folderChars > MaxRelativeFolder)
        RefuseEntry(name, Msg("has a folder path longer than %d characters.", "strArchiveLongPath", {MaxRelativeFolder}));
    if (!result.IsFolder) {
        result.Size = std::max<qint64>(0, archive_entry_size(entry));
        // Subtracting first keeps the sum from overflowing. With the default 64 GiB limit and 60
        // GiB declared so far, a 5 GiB entry is refused, since only 4 GiB remain.
        if (result.Size > FLimits.MaxUnpackedSize - declaredSoFar)
            Refuse(Msg("unpacked it would take more than %s bytes, the limit of the settings.",
                       "strArchiveTooLarge", {QLocale::c().toString(FLimits.MaxUnpackedSize)}));
    }
    return result;
}

void TArchiveReader::Scan()
{
    const TArchivePtr a = Open();
    archive_entry *entry = nullptr;
    QString top;
    bool single = true;
    // A cancelled scan returns normally; RunArchiveStep then learns of the cancel through the
    // report.
    while (NextHeader(a.get(), entry)) {
        if (FShared.Cancelled())
            return;
        const TEntry checked = Check(a.get(), entry, FEntries, FDeclaredSize);
        ++FEntries;
        FDeclaredSize += checked.Size;
        // An entry of only "." still counts toward the entry limit but has no place in the tree.
        if (checked.Parts.isEmpty())
            continue;
        // A file at the root, or a second name there, means the root is the mod.
        if ((checked.Parts.size() == 1 && !checked.IsFolder) || (!top.isEmpty() && checked.Parts.first() != top))
            single = false;
        top = checked.Parts.first();
        // The text changes on every 256th entry only: for 1000 entries, at the 256th, 512th and
        // 768th.
        if (FEntries % 256 == 0)
            FShared.SetText(Msg("Checking \"%s\"", "strArchiveChecking", {checked.Parts.join(u'/')}));
    }
    // An archive with no named entries leaves top empty, so FTop is empty too.
    FTop = single ? top : QString();
    // Total holds declared bytes, the unit in which WriteFile adds to Done.
    FShared.Total = FDeclaredSize;
}

// written is the byte count over all files of one Extract, so the size limit applies to the
// archive as a whole.
void TArchiveReader::WriteFile(archive *a, const TEntry &entry, const QString &target, const QString &name,
                               qint64 &written, archive_entry *header)
{
    // The staging folder starts empty, so an existing target means an earlier entry already wrote
    // this path, possibly before the top folder was stripped from both.
    if (fileops::entryExists(target))
        RefuseEntry(name, Msg("appears twice.", "strArchiveTwice"));
    fileops::FileWriter file;
    if (const fileops::Status status = file.open(target, fileops::FileWriter::Truncate); !status)
        throw QvoraError(Msg("Cannot create the file \"%s\": %s.", "strArchiveCannotCreate", {target, status.Reason()}));
    const auto cannotWrite = [&](const fileops::Status &status) {
        throw QvoraError(Msg("Cannot write the file \"%s\": %s.", "strArchiveCannotWrite", {target, status.Reason()}));
    };
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    qint64 end = 0;
    // On cancel the file is left partly written; Extract sees the cancel right after and returns
    // false.
    for (;;) {
        if (FShared.Cancelled())
            return;
        const int result = archive_read_data_block(a, &block, &size, &offset);
        if (result == ARCHIVE_EOF)
            break;
        // A warning here is a checksum that does not match: the content is damaged.
        if (result != ARCHIVE_OK)
            ReadFailed(a, name);
        // A header may understate its size: the limit holds for what is really written.
        written += qint64(size);
        if (written > FLimits.MaxUnpackedSize)
            Refuse(Msg("unpacked it would take more than %s bytes, the limit of the settings.",
                       "strArchiveTooLarge", {QLocale::c().toString(FLimits.MaxUnpackedSize)}));
        // Each block is written at its own offset, so ranges a sparse entry skips stay holes.
        if (const fileops::Status status = file.writeAt(offset, static_cast<const char *>(block), qint64(size));
            !status)
            cannotWrite(status);
        // end is the furthest byte written so far, where a trailing hole would begin.
        end = std::max(end, qint64(offset) + qint64(size));
        FShared.Done += qint64(size);
    }
    // A sparse file may end in a hole.
    if (end < entry.Size) {
        if (const fileops::Status status = file.resize(entry.Size); !status)
            cannotWrite(status);
    }
    // The modification time is set only when the archive records one.
    if (archive_entry_mtime_is_set(header))
        file.setModified(archive_entry_mtime(header));
    // A failed close is reported like a failed write.
    if (const fileops::Status status = file.close(); !status)
        cannotWrite(status);
}

// The archive is read a second time and each header is checked again, so content changed between
// the passes is still checked; declared and index restart from 0, as in Scan.
bool TArchiveReader::Extract(const QString &folder)
{
    const TArchivePtr a = Open();
    archive_entry *entry = nullptr;
    int index = 0;
    qint64 declared = 0;
    qint64 written = 0;
    while (NextHeader(a.get(), entry)) {
        if (FShared.Cancelled())
            return false;
        TEntry checked = Check(a.get(), entry, index++, declared);
        declared += checked.Size;
        if (!FTop.isEmpty()) {
            // The archive changed since it was checked.
            if (checked.Parts.isEmpty() || checked.Parts.first() != FTop)
                Refuse(Msg("it changed while it was being unpacked.", "strArchiveChanged"));
            // With FTop "Mod", "Mod/a/b.txt" becomes "a/b.txt", and the entry "Mod/" becomes empty
            // and is skipped.
            checked.Parts.removeFirst();
        }
        if (checked.Parts.isEmpty())
            continue;
        const QString relative = checked.Parts.join(u'/');
        // folder ends with "/", so the target is folder followed by the relative path.
        const QString target = folder + relative;
        FShared.SetText(Msg("Unpacking \"%s\"", "strArchiveUnpacking", {relative}));
        // A folder entry is made itself and a file gets only its parent, so empty folders in the
        // archive are kept.
        const QString parent = checked.IsFolder ? target : QFileInfo(target).path();
        if (!fileops::folderExists(parent)) {
            if (const fileops::Status status = fileops::makePath(parent); !status)
                throw QvoraError(Msg("Cannot create the folder \"%s\": %s.", "strArchiveCannotMakeFolder",
                                     {parent, status.Reason()}));
        }
        if (!checked.IsFolder)
            WriteFile(a.get(), checked, target, relative, written, entry);
        // Checked again after each entry, because WriteFile returns without a word when cancelled.
        if (FShared.Cancelled())
            return false;
    }
    return !FShared.Cancelled();
}

// Runs job; false when cancelled, also when Cancel came as the job ended. The job's error
// is raised.
bool RunArchiveStep(TWorkProgress &shared, const std::function<bool()> &job)
{
    // The job runs before the report; when the job throws, no report is made.
    const bool done = job();
    return shared.Report() && done;
}

} // namespace

QStringList ArchiveNamePatterns()
{
    QStringList patterns;
    for (const QString &suffix : ArchiveSuffixes())
        patterns << u'*' + suffix;
    return patterns;
}

bool IsArchiveName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return std::any_of(ArchiveSuffixes().begin(), ArchiveSuffixes().end(), [&](const QString &suffix) {
        // At least one character must come before the suffix, so a file named only ".zip" is not
        // an archive name.
        return name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive);
    });
}

QString ArchiveModName(const QString &archivePath)
{
    QString name = QFileInfo(archivePath).fileName();
    // Only the first suffix that fits is cut: "Mod.zip.rar" loses ".rar" and becomes "Mod.zip".
    for (const QString &suffix : ArchiveSuffixes())
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive)) {
            name.chop(suffix.size());
            break;
        }
    name = CleanModName(name);
    // A leading dot would hide the mod.
    while (name.startsWith(u'.'))
        name = CleanModName(name.mid(1));
    return name;
}

QString DecodeArchiveName(const QByteArray &raw)
{
    // Being stateless, the decoder's error flag tells of this name alone; one invalid byte
    // anywhere sends the whole name through the byte-by-byte decoding.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(raw);
    if (!utf8.hasError())
        return decoded;
    QString text;
    text.reserve(raw.size());
    for (const char byte : raw) {
        const auto value = static_cast<unsigned char>(byte);
        // Bytes below 0x80 and from 0xA0 up become the character of the same value; only 0x80 to
        // 0x9F are looked up.
        text += value >= 0x80 && value < 0xA0 ? QChar(Cp1252High[value - 0x80]) : QChar(value);
    }
    return text;
}

// The steps run in order: name check, scan, free-space check, staging folder, extract, rename. The
// name is checked before the long scan and again at the rename.
bool ImportArchive(const QString &archivePath, const QString &modsFolder, const QString &modName,
                   const TArchiveLimits &limits, const TArchiveProgress &progress)
{
    const QString destination = modsFolder + modName;
    const auto refuseTaken = [&] {
        throw QvoraError(Msg("The mods folder already holds \"%s\"; choose another name.", "strArchiveTaken", {modName}));
    };
    if (fileops::entryExists(destination))
        refuseTaken();
    TWorkProgress shared;
    shared.SetReport(progress);
    TArchiveReader reader(archivePath, limits, shared);
    shared.SetText(Msg("Checking \"%s\"", "strArchiveChecking", {QFileInfo(archivePath).fileName()}));
    // This first report lets a cancel made before any work end the import before the archive is
    // opened.
    if (!shared.Report())
        return false;
    if (!RunArchiveStep(shared, [&] {
            reader.Scan();
            return true;
        }))
        return false;
    const qint64 available = QStorageInfo(modsFolder).bytesAvailable();
    // bytesAvailable is -1 when the free space cannot be found, and the check is then skipped. It
    // compares declared sizes, while WriteFile limits the bytes really written.
    if (available >= 0 && reader.DeclaredSize() > available)
        throw QvoraError(Msg("The archive \"%s\" cannot be imported: unpacked it takes %s bytes, and the mods "
                             "folder's disk has only %s bytes free.",
                             "strArchiveNoSpace",
                             {archivePath, QLocale::c().toString(reader.DeclaredSize()), QLocale::c().toString(available)}));
    // Hidden, so that the lists never show the mod before it is complete.
    QTemporaryDir temporary(modsFolder + ImportStagingPrefix() + QStringLiteral("XXXXXX"));
    if (!temporary.isValid())
        throw QvoraError(Msg("Cannot create a temporary folder in \"%s\": %s.", "strArchiveNoTemp",
                             {modsFolder, temporary.errorString()}));
    // The content goes into a "mod" subfolder, so that it can be renamed away while the temporary
    // folder itself stays for QTemporaryDir to delete.
    const QString content = temporary.path() + QStringLiteral("/mod/");
    if (const fileops::Status status = fileops::makePath(content); !status)
        throw QvoraError(Msg("Cannot create the folder \"%s\": %s.", "strArchiveCannotMakeFolder",
                             {content, status.Reason()}));
    if (!RunArchiveStep(shared, [&] { return reader.Extract(content); }))
        return false;
    // chopped(1) drops the trailing "/". renameNoReplace does not overwrite, and a destination
    // that appeared since the first check is reported as a taken name.
    if (const fileops::Status status = fileops::renameNoReplace(content.chopped(1), destination); !status) {
        if (fileops::entryExists(destination))
            refuseTaken();
        throw QvoraError(Msg("Cannot rename \"%s\" to \"%s\": %s.", "strArchiveCannotRename",
                             {content, destination, status.Reason()}));
    }
    return true;
}
