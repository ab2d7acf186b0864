#include "engine/deploycheck.h"

#include "base/error.h"
#include "engine/installfacts.h"
#include "engine/installlog.h"
#include "engine/modfiles.h"
#include "engine/modname.h"
#include "engine/parallelfor.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "platform/fileops.h"
#include "platform/filestat.h"
#include "platform/paths.h"

#include <QHash>

namespace {

// One path of one mod's log, and what to look at for it.
struct TItem {
    qsizetype Mod = 0;
    QString LogLine;
    QString Relative;      // "/" form, as the log spells it
    bool Top = false;      // the last mod to install this path: the game file must be its
    bool BackupDue = false;
    bool ModFileKnown = false; // a file line with a fact: the mod file is compared too
};

struct TModLog {
    QString Name;
    TInstallFacts Facts;
};

// The path as spelled first (the common case costs one stat), else as it is found without
// regard to case.
filestat::Facts StatNoCase(const QString &base, const QString &relative, QString &path)
{
    path = base + relative;
    filestat::Facts facts = filestat::of(path);
    if (facts.Type == filestat::Facts::Missing) {
        const QString resolved = paths::resolveNoCase(base, relative);
        if (resolved != path) {
            path = resolved;
            facts = filestat::of(path);
        }
    }
    return facts;
}

} // namespace

TDeployReport CheckDeployment(const TModFolders &folders, const QStringList &activated)
{
    TDeployReport report;
    QList<TModLog> mods;
    QList<TItem> items;
    QHash<QString, qsizetype> top; // case-folded relative path -> item
    for (const QString &modName : activated) {
        if (!IsRecordableModName(modName) || !fileops::isRegularFile(folders.InstallLog(modName)))
            continue;
        QStringList lines;
        TModLog mod{modName, {}};
        try {
            lines = ReadCheckedLog(folders, modName);
        } catch (const QvoraError &error) {
            report.Errors.append(error.message());
            continue;
        }
        try {
            mod.Facts = ReadInstallFacts(folders, modName);
        } catch (const QvoraError &error) {
            report.Errors.append(error.message());
            // Unchecked, its files still cover what earlier mods installed at their paths: the
            // game file there is this mod's, and no earlier mod is compared with it.
            for (const QString &line : lines)
                if (ParseLogLine(line).Kind != lkFolder)
                    top.remove(LogLineRelativePath(line).toCaseFolded());
            continue;
        }
        if (!mod.Facts.Present)
            report.ModsWithoutFacts.append(modName);
        ++report.ModsChecked;
        for (const QString &line : lines) {
            const TLogLine entry = ParseLogLine(line);
            if (entry.Kind == lkFolder)
                continue;
            TItem item;
            item.Mod = mods.size();
            item.LogLine = line;
            item.Relative = LogLineRelativePath(line);
            const TInstalledFact *fact = mod.Facts.Find(line);
            // A removal is logged only once its backup is made; a file's backup is due when a
            // game file stood there, which only the facts tell.
            item.BackupDue = entry.Kind == lkRemoval || (fact && fact->GameExisted);
            item.ModFileKnown = entry.Kind == lkFile && fact && !fact->Absent;
            top.insert(item.Relative.toCaseFolded(), items.size());
            items.append(item);
        }
        mods.append(mod);
    }
    for (const qsizetype index : std::as_const(top))
        items[index].Top = true;

    // Up to three findings an item, found in parallel, kept in item order.
    QList<QList<TDeployFinding>> found(items.size());
    ParallelFor(items.size(), [&](qsizetype i) {
        const TItem &item = items.at(i);
        const TModLog &mod = mods.at(item.Mod);
        QList<TDeployFinding> &out = found[i];
        const auto add = [&](TDeployFinding::TKind kind, const QString &path) { out.append({kind, mod.Name, path}); };
        const TInstalledFact *fact = mod.Facts.Find(item.LogLine);
        // The mod folder's file the game file was copied from: found once for both looks.
        QString modPath;
        filestat::Facts modFile;
        if (item.ModFileKnown)
            modFile = StatNoCase(folders.ModFolder(mod.Name), item.Relative, modPath);
        QString gamePath;
        TFactState gameState = fsUnknown;
        bool gameHoldsModBytes = false;
        if (item.Top && fact) {
            const filestat::Facts now = StatNoCase(folders.Game, item.Relative, gamePath);
            if (now.Type == filestat::Facts::Unreadable) {
                add(TDeployFinding::dkUnreadable, gamePath);
            } else {
                gameState = mod.Facts.CompareBytes(item.LogLine, now, gamePath, [&] { return modPath; },
                                                   &gameHoldsModBytes);
                if (gameState == fsChanged)
                    add(TDeployFinding::dkChanged, gamePath);
                else if (gameState == fsMissing)
                    add(TDeployFinding::dkMissing, gamePath);
            }
        }
        if (item.BackupDue) {
            QString path;
            const QString folder = paths::folderOf(item.Relative);
            const QString name = BackupFileName(item.Relative.mid(folder.size()), mod.Name);
            const filestat::Facts backup = StatNoCase(folders.Backup, folder + name, path);
            if (backup.Type == filestat::Facts::Missing)
                add(TDeployFinding::dkBackupMissing, path);
            else if (backup.Type == filestat::Facts::Unreadable)
                add(TDeployFinding::dkUnreadable, path);
        }
        if (item.ModFileKnown) {
            // A mod file whose time alone differs (its folder copied without time stamps) is
            // still what was installed when the game's copy, itself what was installed, holds
            // its bytes.
            if (modFile.Type == filestat::Facts::Unreadable)
                add(TDeployFinding::dkUnreadable, modPath);
            else if (modFile.Type != filestat::Facts::Regular || modFile.Size != fact->Size)
                add(TDeployFinding::dkModEdited, modPath);
            else if (modFile.ModifiedNs != fact->ModifiedNs && !gameHoldsModBytes
                     && !(gameState == fsSame && SameFileBytes(gamePath, modPath)))
                add(TDeployFinding::dkModEdited, modPath);
        }
    });
    for (const QList<TDeployFinding> &list : std::as_const(found))
        report.Findings.append(list);
    report.FilesChecked = int(items.size());
    return report;
}

QString DescribeFinding(const TDeployFinding &finding)
{
    QString format;
    switch (finding.Kind) {
    case TDeployFinding::dkChanged:
        format = LookupMessage(QStringLiteral("Changed since \"%0:s\" was enabled: \"%1:s\""), QStringLiteral("strDeployChanged"));
        break;
    case TDeployFinding::dkMissing:
        format = LookupMessage(QStringLiteral("Missing, installed by \"%0:s\": \"%1:s\""), QStringLiteral("strDeployMissing"));
        break;
    case TDeployFinding::dkBackupMissing:
        format = LookupMessage(QStringLiteral("Backup missing, made by \"%0:s\": \"%1:s\""),
                               QStringLiteral("strDeployBackupMissing"));
        break;
    case TDeployFinding::dkModEdited:
        format = LookupMessage(QStringLiteral("Mod folder edited since \"%0:s\" was enabled: \"%1:s\""),
                               QStringLiteral("strDeployModEdited"));
        break;
    case TDeployFinding::dkUnreadable:
        format = LookupMessage(QStringLiteral("Cannot be examined (\"%0:s\"): \"%1:s\""),
                               QStringLiteral("strDeployUnreadable"));
        break;
    }
    return FormatMessage(format, {finding.ModName, finding.Path});
}

QString DescribeDeployReport(const TDeployReport &report)
{
    QStringList lines = report.Errors;
    for (const TDeployFinding &finding : report.Findings)
        lines.append(DescribeFinding(finding));
    if (!report.ModsWithoutFacts.isEmpty())
        lines.append(FormatMessage(
            LookupMessage(QStringLiteral("Enabled by an earlier version, without install facts (only the "
                                         "backups of removed files are checked): %s"),
                          QStringLiteral("strDeployNoFacts")),
            {report.ModsWithoutFacts.join(QStringLiteral(", "))}));
    lines.append(FormatMessage(
        LookupMessage(QStringLiteral("Checked %0:d file(s) of %1:d enabled mod(s): %2:d problem(s)."),
                      QStringLiteral("strDeploySummary")),
        {report.FilesChecked, report.ModsChecked, report.Problems()}));
    return lines.join(u'\n');
}
