#include "engine/commitlist.h"

#include "base/error.h"
#include "engine/folders.h"
#include "engine/modname.h"
#include "platform/fileops.h"
#include "platform/filewriter.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QFile>
#include <QSet>

#include <optional>

namespace {

const QString Header = QStringLiteral("QVORA commits 1");
const QString EnableTag = QStringLiteral("ENABLE");
const QString DisableTag = QStringLiteral("DISABLE");

[[noreturn]] void Malformed(const QString &path, const QString &why)
{
    throw QvoraError(QStringLiteral("The list of committed changes \"%1\" of an interrupted command cannot "
                                    "be read: %2. Nothing has been changed; move the file away only after "
                                    "checking the activated mods by hand.")
                         .arg(path, why));
}

void SyncRemoval(const QString &path)
{
    if (const fileops::Status synced = fileops::syncFolder(paths::folderOf(path)); !synced)
        throw QvoraError(QStringLiteral("Cannot put the removal of \"%1\" on the disk. %2").arg(path, synced.Reason()));
}

// A name as a message shows it: one no mod can have may be of any length.
QString Shown(const QString &name)
{
    const qsizetype shown = 80;
    return name.size() <= shown ? name : name.left(shown) + QStringLiteral("...");
}

QString LineOf(const TCommit &commit)
{
    QStringList fields{commit.Enable ? EnableTag : DisableTag, commit.ModName};
    fields += commit.Conflicting;
    return fields.join(u'\t');
}

} // namespace

QList<TCommit> ParseCommitList(const QByteArray &bytes, const QString &path, qsizetype maxNames)
{
    QByteArray complete = bytes;
    // Zeros at the end were appended but never reached the disk before a power cut.
    qsizetype end = complete.size();
    while (end > 0 && complete.at(end - 1) == '\0')
        --end;
    complete.truncate(end);
    const qsizetype lastEnd = complete.lastIndexOf("\r\n");
    complete.truncate(lastEnd < 0 ? 0 : lastEnd);
    const QStringList lines = QString::fromUtf8(complete).split(QStringLiteral("\r\n"));
    QList<TCommit> commits;
    // Created with its header and first line in one piece: anything shorter committed nothing.
    if (lines.size() < 2 && Header.startsWith(lines.at(0)))
        return commits;
    if (lines.at(0) != Header)
        Malformed(path, QStringLiteral("it does not begin with \"%1\"").arg(Header));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(u'\t');
        if (fields.size() < 2 || (fields.at(0) != EnableTag && fields.at(0) != DisableTag)
            || (fields.at(0) == DisableTag && fields.size() != 2))
            Malformed(path, QStringLiteral("line %1 is not a commit").arg(i + 1));
        if (fields.size() - 1 > maxNames)
            Malformed(path, QStringLiteral("line %1 names %2 mods, more than the mods folder holds (%3)")
                                .arg(QString::number(i + 1), QString::number(fields.size() - 1),
                                     QString::number(maxNames)));
        TCommit commit;
        commit.Enable = fields.at(0) == EnableTag;
        commit.ModName = fields.at(1);
        commit.Conflicting = fields.mid(2);
        QSet<QString> named;
        for (const QString &name : fields.mid(1)) {
            QString problem = RecordableModNameProblem(name);
            if (problem.isEmpty() && Utf8Bytes(name) > MaxModNameBytes())
                problem = QStringLiteral("it is longer than a mod's name can be");
            if (!problem.isEmpty())
                Malformed(path, QStringLiteral("line %1 names the mod \"%2\", which is not possible (%3)")
                                    .arg(QString::number(i + 1), Shown(name), problem));
            const QString folded = name.toCaseFolded();
            if (named.contains(folded))
                Malformed(path, QStringLiteral("line %1 names the mod \"%2\" twice").arg(QString::number(i + 1), name));
            named.insert(folded);
        }
        commits.append(commit);
    }
    return commits;
}

void WriteCommitList(const QString &path, const QList<TCommit> &commits)
{
    if (commits.isEmpty()) {
        if (fileops::entryExists(path)) {
            if (const fileops::Status deleted = fileops::deleteFile(path); !deleted)
                throw QvoraError(QStringLiteral("Cannot delete file \"%1\". %2").arg(path, deleted.Reason()));
            SyncRemoval(path);
        }
        return;
    }
    QStringList lines{Header};
    for (const TCommit &commit : commits)
        lines.append(LineOf(commit));
    textfile::writeLines(path, lines, textfile::Replace::Atomically, textfile::Durability::Synced);
}

QList<TCommit> ReadCommitList(const QString &modsFolder)
{
    const QString path = TModFolders::CommitListOf(modsFolder);
    if (!fileops::entryExists(path))
        return {};
    QStringList entries;
    if (!fileops::readNames(modsFolder, entries))
        Malformed(path, QStringLiteral("the mods folder \"%1\" cannot be listed").arg(modsFolder));
    QFile file(path);
    if (const fileops::Status opened = fileops::openRegularFile(file, false); !opened)
        throw QvoraError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, opened.Reason()));
    if (file.size() > MaxCommitListBytes)
        Malformed(path, QStringLiteral("it is larger than any command writes one (%1 bytes)").arg(file.size()));
    // As much as the file held when its size was checked: a buffer of the largest size allowed
    // would cost far more than a list usually holds.
    const QByteArray bytes = file.read(file.size());
    if (file.error() != QFileDevice::NoError)
        throw QvoraError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    return ParseCommitList(bytes, path, entries.size());
}

TCommitEffect::TCommitEffect(const QList<TCommit> &commits)
{
    QHash<QString, qsizetype> lastLine;
    lastLine.reserve(commits.size());
    for (qsizetype i = 0; i < commits.size(); ++i)
        lastLine.insert(commits.at(i).ModName.toCaseFolded(), i);
    FByFolded.reserve(lastLine.size());
    for (qsizetype i = 0; i < commits.size(); ++i) {
        const TCommit &commit = commits.at(i);
        const QString folded = commit.ModName.toCaseFolded();
        if (lastLine.value(folded) != i)
            continue;
        FByFolded.insert(folded, FMods.size());
        FMods.append({commit.ModName, commit.Enable, i, commit.Enable ? commit.Conflicting : QStringList()});
    }
}

const TCommitOutcome *TCommitEffect::Find(const QString &modName) const
{
    const auto found = FByFolded.constFind(modName.toCaseFolded());
    return found == FByFolded.cend() ? nullptr : &FMods.at(*found);
}

struct TCommitListWriter::Impl {
    QString Path;
    bool Created = false;
    std::optional<textfile::LineWriter> Writer; // opened at the second commit
    bool Broken = false;
};

TCommitListWriter::TCommitListWriter(const QString &path) : d(std::make_unique<Impl>())
{
    d->Path = path;
}

TCommitListWriter::~TCommitListWriter() = default;

void TCommitListWriter::Add(const TCommit &commit)
{
    if (d->Broken)
        throw QvoraError(QStringLiteral("Cannot write file \"%1\": an earlier line could not be written whole.")
                             .arg(d->Path));
    // A commit that raises must not stand in the file: its change is put back by the caller.
    if (!d->Created) {
        // The header and the first commit in one piece, so that a list always starts whole.
        textfile::writeLines(d->Path, {Header, LineOf(commit)});
        d->Created = true;
        return;
    }
    if (!d->Writer)
        d->Writer.emplace(d->Path, textfile::LineWriter::Append);
    try {
        d->Writer->append(LineOf(commit));
    } catch (const QvoraError &) {
        // Part of the line may stand, without its line end: it counts for nothing, and nothing
        // may follow it.
        d->Broken = true;
        throw;
    }
}

bool TCommitListWriter::Empty() const
{
    return !d->Created;
}

void TCommitListWriter::Remove()
{
    if (d->Writer) {
        d->Writer->close(textfile::Durability::Cached);
        d->Writer.reset();
    }
    d->Created = false;
    d->Broken = false;
    if (!fileops::entryExists(d->Path))
        return;
    if (const fileops::Status deleted = fileops::deleteFile(d->Path); !deleted)
        throw QvoraError(QStringLiteral("Cannot delete file \"%1\". %2").arg(d->Path, deleted.Reason()));
    // Gone on the disk before anything else is written: a power cut never brings back a list
    // that the record already holds.
    SyncRemoval(d->Path);
}
