#include "engine/journal.h"

#include "engine/modname.h"
#include "base/error.h"
#include "platform/paths.h"
#include "platform/textfile.h"


namespace {

const QString Header = QStringLiteral("QVORA journal 1");
const QString EnableTag = QStringLiteral("ENABLE");
const QString DisableTag = QStringLiteral("DISABLE");
const QString EnableStepTag = QStringLiteral("W");
const QString DisableStepTag = QStringLiteral("U");

[[noreturn]] void Malformed(const QString &path, const QString &why)
{
    throw QvoraError(QStringLiteral("The journal \"%1\" of an interrupted enable or disable cannot be "
                                    "read: %2. Nothing has been changed; move the file away only "
                                    "after checking the game folder by hand.")
                         .arg(path, why));
}

bool IsSafeRelative(const QString &relative)
{
    return !HasControlChar(relative) && paths::staysInside(relative);
}

} // namespace

TJournal ParseJournal(const QByteArray &bytes, const QString &path)
{
    QByteArray complete = bytes;
    const qsizetype lastEnd = complete.lastIndexOf("\r\n");
    complete.truncate(lastEnd < 0 ? 0 : lastEnd);
    const QString text = QString::fromUtf8(complete);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    if (lines.size() < 2 || lines.at(0) != Header)
        Malformed(path, QStringLiteral("it does not begin with \"%1\"").arg(Header));
    const QStringList head = lines.at(1).split(u'\t');
    TJournal journal;
    if (head.size() != 2 || (head.at(0) != EnableTag && head.at(0) != DisableTag))
        Malformed(path, QStringLiteral("its second line names no operation"));
    journal.Kind = head.at(0) == EnableTag ? jkEnable : jkDisable;
    journal.ModName = head.at(1);
    if (const QString problem = ModNameProblem(journal.ModName); !problem.isEmpty())
        Malformed(path, QStringLiteral("the mod name \"%1\" is not possible (%2)").arg(journal.ModName, problem));
    const QString stepTag = journal.Kind == jkEnable ? EnableStepTag : DisableStepTag;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(u'\t');
        if (fields.size() != 5 || fields.at(0) != stepTag || fields.at(2).size() != 2
            || !QStringLiteral("01").contains(fields.at(2).at(0)) || !QStringLiteral("01").contains(fields.at(2).at(1)))
            Malformed(path, QStringLiteral("line %1 is not a step").arg(i + 1));
        TJournalStep step;
        if (journal.Kind == jkEnable) {
            step.LogLine = fields.at(1);
            if (HasControlChar(step.LogLine))
                Malformed(path, QStringLiteral("line %1 holds a control character").arg(i + 1));
        } else {
            bool ok = false;
            step.Index = fields.at(1).toInt(&ok);
            if (!ok || step.Index < 0)
                Malformed(path, QStringLiteral("line %1 has no line number").arg(i + 1));
        }
        step.GameExisted = fields.at(2).at(0) == u'1';
        step.BackupMade = fields.at(2).at(1) == u'1';
        step.GamePath = fields.at(3);
        step.BackupPath = fields.at(4);
        if (step.GamePath.isEmpty() || !IsSafeRelative(step.GamePath)
            || (!step.BackupPath.isEmpty() && !IsSafeRelative(step.BackupPath)))
            Malformed(path, QStringLiteral("line %1 names a path outside its folder").arg(i + 1));
        journal.Steps.append(step);
    }
    return journal;
}

TJournal ReadJournal(const QString &path)
{
    return ParseJournal(textfile::readBytes(path), path);
}

struct TJournalWriter::Impl {
    std::unique_ptr<textfile::LineWriter> Writer;
};

TJournalWriter::TJournalWriter(const QString &path, TJournalKind kind, const QString &modName)
    : d(std::make_unique<Impl>()), FKind(kind)
{
    // Created whole: a journal without its header would name nothing to repair. On the disk,
    // with its folder entry, before the first change it announces, so that a power cut during
    // the operation still finds it.
    textfile::writeLines(path, {Header, (kind == jkEnable ? EnableTag : DisableTag) + u'\t' + modName},
                         textfile::Replace::Atomically, textfile::Durability::Synced);
    d->Writer = std::make_unique<textfile::LineWriter>(path, textfile::LineWriter::Append);
}

TJournalWriter::TJournalWriter(const QString &path, TJournalKind kind)
    : d(std::make_unique<Impl>()), FKind(kind)
{
    d->Writer = std::make_unique<textfile::LineWriter>(path, textfile::LineWriter::Append);
}

TJournalWriter::~TJournalWriter() = default;

void TJournalWriter::Add(const TJournalStep &step)
{
    const QString flags = QString(step.GameExisted ? u'1' : u'0') + (step.BackupMade ? u'1' : u'0');
    const QString first = FKind == jkEnable ? step.LogLine : QString::number(step.Index);
    d->Writer->append((FKind == jkEnable ? EnableStepTag : DisableStepTag) + u'\t' + first + u'\t'
                      + flags + u'\t' + step.GamePath + u'\t' + step.BackupPath);
}

void TJournalWriter::Close()
{
    // Removed once the operation is committed, or read back at once by a roll-back: only the
    // start needs to be on the disk.
    d->Writer->close(textfile::Durability::Cached);
}
