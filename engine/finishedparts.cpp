#include "engine/finishedparts.h"

#include "base/error.h"
#include "engine/installfacts.h"
#include "engine/installlog.h"
#include "engine/modfiles.h"
#include "i18n/xl8.h"
#include "platform/filestat.h"
#include "platform/fileops.h"
#include "platform/textfile.h"

#include <QHash>
#include <QSet>

#include <algorithm>

QList<TCommit> CommitsOf(const QList<TJournal> &parts)
{
    QList<TCommit> commits;
    for (const TJournal &part : parts) {
        if (part.Kind == jkDisable)
            commits.append({false, part.ModName, {}});
        else if (!part.Undone)
            commits.append({true, part.ModName, part.Overwritten});
    }
    return commits;
}

namespace {

// The commit list's commits; none when it cannot be read, which the fold that follows reports.
QList<TCommit> ReadableCommits(const TModFolders &folders)
{
    try {
        return ReadCommitList(folders.Mods);
    } catch (const QvoraError &) {
        return {};
    }
}

bool SameCommit(const TCommit &a, const TCommit &b)
{
    return a.Enable == b.Enable && a.ModName == b.ModName && a.Conflicting == b.Conflicting;
}

} // namespace

bool ListHoldsCommitOf(const TModFolders &folders, qsizetype after, const TJournal &part)
{
    if (part.Undone || !fileops::entryExists(folders.CommitList()))
        return false;
    const QList<TCommit> listed = ReadableCommits(folders);
    return listed.size() > after && listed.at(after).ModName == part.ModName
           && listed.at(after).Enable == (part.Kind == jkEnable);
}

void RestoreCommitList(const TModFolders &folders, QList<TCommit> finished, const TJournal &lastPart)
{
    // Without a list the record holds the commits already: the list goes only after the
    // record's write, and it stood from the first part's commit on.
    if (!fileops::entryExists(folders.CommitList()))
        return;
    // A list that cannot be read is replaced by what the journal, checked already, says.
    QList<TCommit> listed = ReadableCommits(folders);
    if (listed.size() > finished.size()) {
        const TCommit &next = listed.at(finished.size());
        if (next.ModName == lastPart.ModName && next.Enable == (lastPart.Kind == jkEnable))
            finished.append(next);
    }
    if (finished.size() == listed.size()
        && std::equal(finished.begin(), finished.end(), listed.begin(), SameCommit))
        return;
    WriteCommitList(folders.CommitList(), finished);
}

namespace {

// Replaces the file with lines unless it holds exactly them already.
void WriteUnlessSame(const QString &path, const QStringList &lines)
{
    const QByteArray wanted = textfile::encodeLines(lines);
    if (fileops::isRegularFile(path)) {
        QByteArray now;
        try {
            now = textfile::readBytes(path);
        } catch (const QvoraError &) {
            // Unreadable: written again below.
        }
        if (now == wanted)
            return;
    }
    textfile::writeLines(path, lines);
}

} // namespace

void RepairFinishedEnables(const TModFolders &folders, const QList<TJournal> &finished, bool copies)
{
    // Where each part's copies went since: the backups later parts made of the same game path.
    QHash<QString, QStringList> laterBackups; // case-folded game path -> backup paths, latest last
    QSet<QString> disabledLater;              // case-folded mod names
    for (qsizetype i = finished.size() - 1; i >= 0; --i) {
        const TJournal &part = finished.at(i);
        if (part.Kind == jkDisable)
            disabledLater.insert(part.ModName.toCaseFolded());
        if (part.Kind != jkEnable || part.Undone || disabledLater.contains(part.ModName.toCaseFolded()))
            continue;
        const QString modFolder = folders.ModFolder(part.ModName);
        QStringList logLines;
        QStringList factLines{FactsHeader()};
        for (const TJournalStep &step : part.Steps) {
            logLines.append(step.LogLine);
            const TLogLineKind kind = ParseLogLine(step.LogLine).Kind;
            if (kind == lkRemoval) {
                factLines.append(RemovedFactLine(step.LogLine));
                continue;
            }
            if (kind != lkFile)
                continue;
            const QString modFile = modFolder + LogLineRelativePath(step.LogLine);
            QStringList places{folders.Game + step.GamePath};
            places += laterBackups.value(step.GamePath.toCaseFolded());
            for (const QString &place : copies ? places : QStringList()) {
                if (!fileops::sameContent(place, modFile) && fileops::isCopyOrPartOf(place, modFile))
                    Must(fileops::copyFileReplace(modFile, place),
                         LookupMessage(QStringLiteral("copy again the file cut short by an interruption"),
                                       QStringLiteral("strOpCopyAgain")),
                         place);
            }
            // The copy keeps the mod file's size and time: its facts are the mod file's.
            const filestat::Facts source = filestat::of(modFile);
            if (source.Type == filestat::Facts::Regular)
                factLines.append(InstalledFactLine(step.LogLine, source, step.GameExisted));
        }
        WriteUnlessSame(folders.InstallLog(part.ModName), logLines);
        WriteUnlessSame(folders.InstallFacts(part.ModName), factLines);
        for (const TJournalStep &step : part.Steps)
            if (step.BackupMade)
                laterBackups[step.GamePath.toCaseFolded()].prepend(folders.Backup + step.BackupPath);
    }
}
