#include "engine/journal.h"

#include "engine/installlog.h"
#include "engine/modname.h"
#include "base/error.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <algorithm>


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

// Far above the lines of any install log; an index read back is also checked against the log.
constexpr int MaxLogLineIndex = 100'000'000;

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
    TJournal journal;
    // The header and the operation are written before the first step is announced: a journal
    // cut before both are complete announced nothing.
    if (lines.size() < 2 && Header.startsWith(lines.at(0))) {
        journal.Kind = jkCutShort;
        return journal;
    }
    if (lines.at(0) != Header)
        Malformed(path, QStringLiteral("it does not begin with \"%1\"").arg(Header));
    const QStringList head = lines.at(1).split(u'\t');
    if (head.size() != 2 || (head.at(0) != EnableTag && head.at(0) != DisableTag))
        Malformed(path, QStringLiteral("its second line names no operation"));
    journal.Kind = head.at(0) == EnableTag ? jkEnable : jkDisable;
    journal.ModName = head.at(1);
    if (const QString problem = RecordableModNameProblem(journal.ModName); !problem.isEmpty())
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
            if (!ok || step.Index < 0 || step.Index > MaxLogLineIndex)
                Malformed(path, QStringLiteral("line %1 has no line number in range").arg(i + 1));
        }
        step.GameExisted = fields.at(2).at(0) == u'1';
        step.BackupMade = fields.at(2).at(1) == u'1';
        step.GamePath = fields.at(3);
        step.BackupPath = fields.at(4);
        if (step.GamePath.isEmpty() || !IsSafeRelative(step.GamePath)
            || (!step.BackupPath.isEmpty() && !IsSafeRelative(step.BackupPath)))
            Malformed(path, QStringLiteral("line %1 names a path outside its folder").arg(i + 1));
        if (step.BackupMade != !step.BackupPath.isEmpty())
            Malformed(path, QStringLiteral("line %1 names a backup it says was not made, or none").arg(i + 1));
        journal.Steps.append(step);
    }
    return journal;
}

TJournal ReadJournal(const QString &path)
{
    return ParseJournal(textfile::readBytes(path), path);
}

void CheckJournal(const TJournal &journal, const TModFolders &folders, const QStringList &logLines,
                  const QStringList &activated, const QString &path)
{
    if (journal.Kind == jkCutShort)
        return;
    const QString &mod = journal.ModName;
    const bool listed = std::any_of(activated.begin(), activated.end(), [&](const QString &name) {
        return name.compare(mod, Qt::CaseInsensitive) == 0;
    });
    if (!listed && !fileops::folderExists(folders.ModFolder(mod)) && !fileops::isRegularFile(folders.InstallLog(mod)))
        Malformed(path, QStringLiteral("it names the mod \"%1\", which has no folder, no install log and no "
                                       "place in the activation record here").arg(mod));
    int previous = -1;
    for (qsizetype i = 0; i < journal.Steps.size(); ++i) {
        const TJournalStep &step = journal.Steps.at(i);
        const QString line = QString::number(i + 3);
        if (const QString problem = folders.StoredGamePathProblem(step.GamePath); !problem.isEmpty())
            Malformed(path, QStringLiteral("line %1 names the game path \"%2\": %3").arg(line, step.GamePath, problem));
        // A backup is always this mod's, of this very game path, in the same relative folder.
        if (step.BackupMade && step.BackupPath.compare(step.GamePath + u'.' + mod, Qt::CaseInsensitive) != 0)
            Malformed(path, QStringLiteral("line %1 names \"%2\", which is not the backup of \"%3\" by \"%4\"")
                                .arg(line, step.BackupPath, step.GamePath, mod));
        QString logLine;
        if (journal.Kind == jkEnable) {
            logLine = step.LogLine;
        } else if (!logLines.isEmpty()) {
            if (step.Index >= logLines.size() || step.Index <= previous)
                Malformed(path, QStringLiteral("line %1 numbers a line the install log does not have, or out of "
                                               "order").arg(line));
            previous = step.Index;
            logLine = logLines.at(step.Index);
        } else {
            continue; // the log is gone with its disable complete: the steps are not used
        }
        if (LogLineRelativePath(logLine).compare(step.GamePath, Qt::CaseInsensitive) != 0)
            Malformed(path, QStringLiteral("line %1 names \"%2\" for the install-log line \"%3\"")
                                .arg(line, step.GamePath, ParseLogLine(logLine).Path));
    }
}

struct TJournalWriter::Impl {
    std::unique_ptr<textfile::LineWriter> Writer;
};

TJournalWriter::TJournalWriter(const QString &path, TJournalKind kind, const QString &modName,
                               textfile::Durability durability)
    : d(std::make_unique<Impl>()), FKind(kind)
{
    // Created whole: a journal without its header would name nothing to repair. On the disk,
    // with its folder entry, before the first change it announces, so that a power cut during
    // the operation still finds it.
    textfile::writeLines(path, {Header, (kind == jkEnable ? EnableTag : DisableTag) + u'\t' + modName},
                         textfile::Replace::Atomically, durability);
    d->Writer = std::make_unique<textfile::LineWriter>(path, textfile::LineWriter::Append);
}

TJournalWriter::TJournalWriter(const QString &path, TJournalKind kind)
    : d(std::make_unique<Impl>()), FKind(kind)
{
    d->Writer = std::make_unique<textfile::LineWriter>(path, textfile::LineWriter::Append);
}

TJournalWriter::~TJournalWriter() = default;

QString TJournalWriter::LineOf(const TJournalStep &step) const
{
    const QString first = FKind == jkEnable ? step.LogLine : QString::number(step.Index);
    const QString &tag = FKind == jkEnable ? EnableStepTag : DisableStepTag;
    // Built in place: one line per file of a big mod.
    QString line;
    line.reserve(tag.size() + first.size() + step.GamePath.size() + step.BackupPath.size() + 6);
    line.append(tag).append(u'\t').append(first).append(u'\t');
    line.append(step.GameExisted ? u'1' : u'0').append(step.BackupMade ? u'1' : u'0');
    line.append(u'\t').append(step.GamePath).append(u'\t').append(step.BackupPath);
    return line;
}

void TJournalWriter::Add(const TJournalStep &step)
{
    d->Writer->append(LineOf(step));
}

void TJournalWriter::Add(const QList<TJournalStep> &steps)
{
    if (steps.isEmpty())
        return;
    QStringList lines;
    lines.reserve(steps.size());
    for (const TJournalStep &step : steps)
        lines.append(LineOf(step));
    d->Writer->append(lines);
}

void TJournalWriter::Close()
{
    // Removed once the operation is committed, or read back at once by a roll-back: only the
    // start needs to be on the disk.
    d->Writer->close(textfile::Durability::Cached);
}

TJournalStart::TJournalStart(const QString &path, TJournalKind kind, const QString &modName)
    : FPath(path), FThread([this, kind, modName] {
          try {
              FWriter = std::make_unique<TJournalWriter>(FPath, kind, modName, textfile::Durability::Synced);
          } catch (...) {
              FError = std::current_exception();
          }
      })
{
}

TJournalStart::~TJournalStart()
{
    if (!FThread.joinable())
        return;
    FThread.join();
    if (!FWriter)
        return;
    FWriter.reset();
    fileops::deleteFile(FPath);
}

std::unique_ptr<TJournalWriter> TJournalStart::Take()
{
    FThread.join();
    if (FError)
        std::rethrow_exception(FError);
    return std::move(FWriter);
}
