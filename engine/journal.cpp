/*
 * Reads, checks and writes the journal of a command that enables or disables mods: CRLF lines
 * holding a header, then for each part a tag line naming the mod, an optional overwrites line,
 * tab-separated step lines and, for an enable put back, an UNDONE line. ParseJournal turns bytes
 * into parts and refuses any line the writer would not produce; CheckJournal then holds each part
 * against the folders and the mod's install log. TJournalWriter appends through a LineWriter and
 * keeps three flags: whether lines wait for Announce, whether a write failed (after which every
 * append raises), and whether a part is open, which keeps Begin from following an unfinished part.
 */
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
// Enable and disable steps carry different tags; the parser accepts only the tag that matches the
// part's kind.
const QString EnableStepTag = QStringLiteral("W");
const QString DisableStepTag = QStringLiteral("U");
const QString OverwritesTag = QStringLiteral("O");
const QString UndoneTag = QStringLiteral("UNDONE");

// Every parse or check failure ends here, so the user always reads that nothing was changed;
// noreturn lets callers use it as a throw.
[[noreturn]] void Malformed(const QString &path, const QString &why)
{
    throw QvoraError(QStringLiteral("The journal \"%1\" of an interrupted enable or disable cannot be "
                                    "read: %2. Nothing has been changed; move the file away only "
                                    "after checking the game folder by hand.")
                         .arg(path, why));
}

// Far above the lines of any install log; an index read back is also checked against the log.
constexpr int MaxLogLineIndex = 100'000'000;

// A stored path is accepted only without control characters and when paths::staysInside accepts
// it.
bool IsSafeRelative(const QString &relative)
{
    return !HasControlChar(relative) && paths::staysInside(relative);
}

} // namespace

QList<TJournal> ParseJournal(const QByteArray &bytes, const QString &path)
{
    QByteArray complete = bytes;
    // Zeros at the end were written but never reached the disk before a power cut.
    qsizetype end = complete.size();
    while (end > 0 && complete.at(end - 1) == '\0')
        --end;
    complete.truncate(end);
    // Only text up to the last CRLF counts: a journal cut in the middle of a step line loses that
    // line, and one without any CRLF becomes empty.
    const qsizetype lastEnd = complete.lastIndexOf("\r\n");
    complete.truncate(lastEnd < 0 ? 0 : lastEnd);
    const QString text = QString::fromUtf8(complete);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QList<TJournal> parts;
    // The header is written before the first operation is named: a journal cut before both are
    // complete announced nothing.
    if (lines.size() < 2 && Header.startsWith(lines.at(0)))
        return parts;
    if (lines.at(0) != Header)
        Malformed(path, QStringLiteral("it does not begin with \"%1\"").arg(Header));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // The number shown is the file's own line number: element i is line i + 1.
        const QString number = QString::number(i + 1);
        const QStringList fields = lines.at(i).split(u'\t');
        // A tag line always starts a new part, so a part ends only where the next tag line begins.
        if (fields.size() == 2 && (fields.at(0) == EnableTag || fields.at(0) == DisableTag)) {
            TJournal &part = parts.emplace_back();
            part.Kind = fields.at(0) == EnableTag ? jkEnable : jkDisable;
            part.ModName = fields.at(1);
            if (const QString problem = RecordableModNameProblem(part.ModName); !problem.isEmpty())
                Malformed(path, QStringLiteral("the mod name \"%1\" is not possible (%2)").arg(part.ModName, problem));
            continue;
        }
        if (parts.isEmpty())
            Malformed(path, QStringLiteral("its line %1 comes before any operation").arg(number));
        TJournal &journal = parts.last();
        // An UNDONE line closes its enable; only a new tag line, handled above, may come after it.
        if (journal.Undone)
            Malformed(path, QStringLiteral("line %1 follows an enable that was put back").arg(number));
        // An overwrites line counts only once, in an enable, before any step and with at least one
        // name; any other "O" line falls through and fails the step check.
        if (fields.at(0) == OverwritesTag && journal.Kind == jkEnable && journal.Steps.isEmpty()
            && journal.Overwritten.isEmpty() && fields.size() > 1) {
            journal.Overwritten = fields.mid(1);
            for (const QString &name : std::as_const(journal.Overwritten))
                if (const QString problem = RecordableModNameProblem(name); !problem.isEmpty())
                    Malformed(path, QStringLiteral("line %1 names the mod \"%2\", which is not possible (%3)")
                                        .arg(number, name, problem));
            continue;
        }
        // UNDONE in a disable part is not taken here and fails the step check.
        if (lines.at(i) == UndoneTag && journal.Kind == jkEnable) {
            journal.Undone = true;
            continue;
        }
        const QString stepTag = journal.Kind == jkEnable ? EnableStepTag : DisableStepTag;
        if (fields.size() != 5 || fields.at(0) != stepTag || fields.at(2).size() != 2
            || !QStringLiteral("01").contains(fields.at(2).at(0)) || !QStringLiteral("01").contains(fields.at(2).at(1)))
            Malformed(path, QStringLiteral("line %1 is not a step").arg(number));
        TJournalStep step;
        if (journal.Kind == jkEnable) {
            step.LogLine = fields.at(1);
            if (HasControlChar(step.LogLine))
                Malformed(path, QStringLiteral("line %1 holds a control character").arg(number));
        } else {
            bool ok = false;
            // toInt fails on an empty or non-numeric field, and ok stays false.
            step.Index = fields.at(1).toInt(&ok);
            if (!ok || step.Index < 0 || step.Index > MaxLogLineIndex)
                Malformed(path, QStringLiteral("line %1 has no line number in range").arg(number));
        }
        step.GameExisted = fields.at(2).at(0) == u'1';
        step.BackupMade = fields.at(2).at(1) == u'1';
        step.GamePath = fields.at(3);
        step.BackupPath = fields.at(4);
        if (step.GamePath.isEmpty() || !IsSafeRelative(step.GamePath)
            || (!step.BackupPath.isEmpty() && !IsSafeRelative(step.BackupPath)))
            Malformed(path, QStringLiteral("line %1 names a path outside its folder").arg(number));
        // The flag and the path must agree: "11" with an empty backup path, or "10" with one, is
        // refused.
        if (step.BackupMade != !step.BackupPath.isEmpty())
            Malformed(path, QStringLiteral("line %1 names a backup it says was not made, or none").arg(number));
        journal.Steps.append(step);
    }
    return parts;
}

QList<TJournal> ReadJournal(const QString &path)
{
    return ParseJournal(textfile::readBytes(path), path);
}

void CheckJournal(const TJournal &journal, const TModFolders &folders, const QStringList &logLines,
                  const QStringList &activated, const QString &path)
{
    const QString &mod = journal.ModName;
    // Names are matched without case, as mod names that differ only in case are treated as one.
    const bool listed = std::any_of(activated.begin(), activated.end(), [&](const QString &name) {
        return name.compare(mod, Qt::CaseInsensitive) == 0;
    });
    // The mod is accepted when any one of the three traces of it exists here.
    if (!listed && !fileops::folderExists(folders.ModFolder(mod)) && !fileops::isRegularFile(folders.InstallLog(mod)))
        Malformed(path, QStringLiteral("it names the mod \"%1\", which has no folder, no install log and no "
                                       "place in the activation record here").arg(mod));
    // Disable indexes must rise strictly, which also refuses the same index given twice.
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
            // With the log present, each index must name one of its lines and lie above the
            // previous one.
            if (step.Index >= logLines.size() || step.Index <= previous)
                Malformed(path, QStringLiteral("line %1 numbers a line the install log does not have, or out of "
                                               "order").arg(line));
            previous = step.Index;
            logLine = logLines.at(step.Index);
        } else {
            continue; // the log is gone with its disable complete: the steps are not used
        }
        // A log line "\data\X.dat" gives "data/X.dat", which matches the game path "data/x.dat"
        // because case is ignored.
        if (LogLineRelativePath(logLine).compare(step.GamePath, Qt::CaseInsensitive) != 0)
            Malformed(path, QStringLiteral("line %1 names \"%2\" for the install-log line \"%3\"")
                                .arg(line, step.GamePath, ParseLogLine(logLine).Path));
    }
}

struct TJournalWriter::Impl {
    QString Path;
    std::unique_ptr<textfile::LineWriter> Writer;
    bool Unsynced = false; // lines were added since the last Announce
    bool Broken = false;   // a write failed
    bool Open = false;     // a part is begun and not finished
    int Parts = 0;
};

// The header is written by an atomic replace, then appended to; Unsynced makes the first Announce
// sync it together with the first part.
TJournalWriter::TJournalWriter(const QString &path) : d(std::make_unique<Impl>())
{
    // Created whole: a journal without its header would name nothing to repair. Its content
    // reaches the disk with the first Announce, before the first change.
    d->Path = path;
    textfile::writeLines(path, {Header}, textfile::Replace::Atomically, textfile::Durability::Cached);
    d->Writer = std::make_unique<textfile::LineWriter>(path, textfile::LineWriter::Append);
    d->Unsynced = true;
}

// No header is written and nothing is pending; FKind is set here so that LineOf uses the right
// step tag without a Begin.
TJournalWriter::TJournalWriter(const QString &path, TJournalKind kind) : d(std::make_unique<Impl>()), FKind(kind)
{
    d->Path = path;
    d->Writer = std::make_unique<textfile::LineWriter>(path, textfile::LineWriter::Append);
}

TJournalWriter::~TJournalWriter() = default;

void TJournalWriter::Append(const QStringList &lines)
{
    // A failed write may have left part of a line behind, so nothing more is appended after it.
    if (d->Broken)
        throw QvoraError(QStringLiteral("Cannot write file \"%1\": an earlier line could not be written.").arg(d->Path));
    try {
        d->Writer->append(lines);
    } catch (const QvoraError &) {
        d->Broken = true;
        throw;
    }
    d->Unsynced = true;
}

void TJournalWriter::Begin(TJournalKind kind, const QString &modName)
{
    // Parts and Open change only after the tag line was appended; a failed Append leaves both as
    // they were.
    if (d->Open)
        throw QvoraError(QStringLiteral("An earlier change of this command stopped unfinished; the next start of "
                                        "the program finishes it, from \"%1\".").arg(d->Path));
    FKind = kind;
    Append({(kind == jkEnable ? EnableTag : DisableTag) + u'\t' + modName});
    ++d->Parts;
    d->Open = true;
}

// No line is written: a finished part shows in the journal only by a later part beginning after
// it.
void TJournalWriter::Finished()
{
    d->Open = false;
}

int TJournalWriter::Parts() const
{
    return d->Parts;
}

bool TJournalWriter::Open() const
{
    return d->Open;
}

void TJournalWriter::Overwrites(const QStringList &mods)
{
    // An empty list writes nothing, since the parser refuses an overwrites line without names.
    if (!mods.isEmpty())
        Append({OverwritesTag + u'\t' + mods.join(u'\t')});
}

QString TJournalWriter::LineOf(const TJournalStep &step) const
{
    // The form follows the writer's kind, not the step: a disable step's LogLine is never written.
    const QString first = FKind == jkEnable ? step.LogLine : QString::number(step.Index);
    const QString &tag = FKind == jkEnable ? EnableStepTag : DisableStepTag;
    // Built in place: one line per file of a big mod.
    QString line;
    // Six more characters: four tabs and the two flag digits.
    line.reserve(tag.size() + first.size() + step.GamePath.size() + step.BackupPath.size() + 6);
    line.append(tag).append(u'\t').append(first).append(u'\t');
    line.append(step.GameExisted ? u'1' : u'0').append(step.BackupMade ? u'1' : u'0');
    line.append(u'\t').append(step.GamePath).append(u'\t').append(step.BackupPath);
    return line;
}

void TJournalWriter::Add(const TJournalStep &step)
{
    Append({LineOf(step)});
}

void TJournalWriter::Add(const QList<TJournalStep> &steps)
{
    if (steps.isEmpty())
        return;
    QStringList lines;
    lines.reserve(steps.size());
    for (const TJournalStep &step : steps)
        lines.append(LineOf(step));
    // All lines go to the LineWriter in a single append.
    Append(lines);
}

void TJournalWriter::Undone()
{
    Append({UndoneTag});
    // The part is closed, so a later Begin may start the next one; the parser refuses any step
    // after this line.
    d->Open = false;
}

void TJournalWriter::Announce()
{
    // Nothing added since the last sync: no second sync is made.
    if (!d->Unsynced)
        return;
    try {
        d->Writer->sync();
    } catch (const QvoraError &) {
        // A failed sync leaves it unknown which lines reached the disk, so it breaks the writer
        // like a failed write.
        d->Broken = true;
        throw;
    }
    d->Unsynced = false;
}

void TJournalWriter::Close()
{
    // Removed once the command is committed, or read back at once by a roll-back: what must be
    // on the disk was put there by Announce.
    d->Writer->close(textfile::Durability::Cached);
}
