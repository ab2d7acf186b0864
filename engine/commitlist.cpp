#include "engine/commitlist.h"

#include "base/error.h"
#include "engine/modname.h"
#include "platform/fileops.h"
#include "platform/textfile.h"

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

QString LineOf(const TCommit &commit)
{
    QStringList fields{commit.Enable ? EnableTag : DisableTag, commit.ModName};
    fields += commit.Conflicting;
    return fields.join(u'\t');
}

} // namespace

QList<TCommit> ParseCommitList(const QByteArray &bytes, const QString &path)
{
    QByteArray complete = bytes;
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
        TCommit commit;
        commit.Enable = fields.at(0) == EnableTag;
        commit.ModName = fields.at(1);
        commit.Conflicting = fields.mid(2);
        for (const QString &name : fields.mid(1))
            if (const QString problem = ModNameProblem(name); !problem.isEmpty())
                Malformed(path, QStringLiteral("line %1 names the mod \"%2\", which is not possible (%3)")
                                    .arg(QString::number(i + 1), name, problem));
        commits.append(commit);
    }
    return commits;
}

QList<TCommit> ReadCommitList(const QString &path)
{
    if (!fileops::entryExists(path))
        return {};
    return ParseCommitList(textfile::readBytes(path), path);
}

struct TCommitListWriter::Impl {
    QString Path;
    std::optional<textfile::LineWriter> Writer;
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
    try {
        if (!d->Writer) {
            // The header and the first commit in one piece, so that a list always starts whole.
            textfile::writeLines(d->Path, {Header, LineOf(commit)});
            d->Writer.emplace(d->Path, textfile::LineWriter::Append);
            return;
        }
        d->Writer->append(LineOf(commit));
    } catch (const QvoraError &) {
        d->Broken = d->Writer.has_value();
        throw;
    }
}

bool TCommitListWriter::Empty() const
{
    return !d->Writer;
}

void TCommitListWriter::Remove()
{
    if (d->Writer) {
        d->Writer->close(textfile::Durability::Cached);
        d->Writer.reset();
    }
    if (!fileops::entryExists(d->Path))
        return;
    if (const fileops::Status deleted = fileops::deleteFile(d->Path); !deleted)
        throw QvoraError(QStringLiteral("Cannot delete file \"%1\". %2").arg(d->Path, deleted.Reason()));
}
