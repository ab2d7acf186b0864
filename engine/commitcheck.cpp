#include "engine/commitcheck.h"

#include "base/error.h"
#include "engine/installlog.h"
#include "engine/modfiles.h"
#include "platform/fileops.h"
#include "platform/paths.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <unordered_map>

namespace {

[[noreturn]] void Refuse(const QString &listPath, const QString &why)
{
    throw QvoraError(QStringLiteral("The list of committed changes \"%1\" of an interrupted command does not agree "
                                    "with the mods on disk: %2. Nothing has been changed; move the file away only "
                                    "after checking the activated mods by hand.")
                         .arg(listPath, why));
}

QString LineNumber(const TCommitOutcome &mod)
{
    return QString::number(mod.Line + 2); // after the header, counted from 1
}

// The game paths an install log names, case-folded, and the same with every folder above them:
// an enable overwrote an earlier mod where it installed a path that mod logged, or installed
// something in a folder that mod created.
struct TLogPaths {
    QSet<QString> Own;
    QSet<QString> WithFolders;
    QStringList Created; // the folders it created, as logged ("/" form)
};

// The install logs' paths, each log read once.
class TLoggedPaths {
public:
    TLoggedPaths(const TModFolders &folders, const QString &listPath) : FFolders(folders), FListPath(listPath) {}

    const TLogPaths &Of(const QString &modName)
    {
        const QString folded = modName.toCaseFolded();
        if (const auto found = FPaths.find(folded); found != FPaths.end())
            return found->second;
        TLogPaths paths;
        try {
            for (const QString &line : ReadCheckedLog(FFolders, modName)) {
                QString path = LogLineRelativePath(line);
                if (ParseLogLine(line).Kind == lkFolder)
                    paths.Created.append(path);
                while (path.endsWith(u'/'))
                    path.chop(1);
                path = path.toCaseFolded();
                paths.Own.insert(path);
                // Up to the first folder already there: every folder above that one is too.
                while (!path.isEmpty() && !paths.WithFolders.contains(path)) {
                    paths.WithFolders.insert(path);
                    path.truncate(qMax(0, path.lastIndexOf(u'/')));
                }
            }
        } catch (const QvoraError &error) {
            Refuse(FListPath,
                   QStringLiteral("the install log of \"%1\" cannot be read (%2)").arg(modName, error.message()));
        }
        return FPaths.emplace(folded, std::move(paths)).first->second;
    }

private:
    const TModFolders &FFolders;
    const QString &FListPath;
    std::unordered_map<QString, TLogPaths> FPaths; // what Of returns stays where it is
};

// True when a path the earlier mod logged is one the later mod installed or installed below,
// or a folder the earlier mod created that the later mod's folder holds too: a folder that
// already stands is not logged again, so an empty one shows only there.
bool Overwrote(const TModFolders &folders, const QString &laterMod, const TLogPaths &later, const TLogPaths &earlier)
{
    const QSet<QString> &smaller = later.WithFolders.size() < earlier.Own.size() ? later.WithFolders : earlier.Own;
    const QSet<QString> &larger = &smaller == &earlier.Own ? later.WithFolders : earlier.Own;
    if (std::any_of(smaller.begin(), smaller.end(), [&](const QString &path) { return larger.contains(path); }))
        return true;
    return std::any_of(earlier.Created.begin(), earlier.Created.end(), [&](const QString &folder) {
        return fileops::folderExists(paths::resolveNoCase(folders.ModFolder(laterMod), folder));
    });
}

} // namespace

void CheckCommitFold(const TModFolders &folders, const QString &listPath, const TCommitEffect &effect,
                     const TFoldedRecord &folded, const QString &underway)
{
    for (const TCommitOutcome &mod : effect.Mods()) {
        // The change under way stopped between its install log and its line: its journal decides.
        if (mod.ModName.compare(underway, Qt::CaseInsensitive) == 0)
            continue;
        const QString log = folders.InstallLog(mod.ModName);
        if (!mod.Enabled) {
            if (fileops::nonFolderExists(log))
                Refuse(listPath, QStringLiteral("line %1 deactivates \"%2\", but its install log \"%3\" still stands, "
                                                "so its files are in place")
                                     .arg(LineNumber(mod), mod.ModName, log));
            continue;
        }
        if (!fileops::folderExists(folders.ModFolder(mod.ModName)))
            Refuse(listPath, QStringLiteral("line %1 activates \"%2\", which has no folder in the mods folder")
                                 .arg(LineNumber(mod), mod.ModName));
        for (const QString &file : {log, folders.InstallFacts(mod.ModName)})
            if (!fileops::isRegularFile(file))
                Refuse(listPath,
                       QStringLiteral("line %1 activates \"%2\", but the file \"%3\" an enable writes is not there")
                           .arg(LineNumber(mod), mod.ModName, file));
    }
    for (const auto &[modName, later] : folded.StillOverwritten)
        Refuse(listPath, QStringLiteral("line %1 changes \"%2\" while \"%3\", which overwrote it, stays activated")
                             .arg(LineNumber(*effect.Find(modName)), modName, later));
    QHash<QString, qsizetype> position;
    position.reserve(folded.Activated.size());
    for (qsizetype i = 0; i < folded.Activated.size(); ++i)
        position.insert(folded.Activated.at(i).toCaseFolded(), i);
    TLoggedPaths logged(folders, listPath);
    for (const TCommitOutcome &mod : effect.Mods()) {
        const qsizetype at = position.value(mod.ModName.toCaseFolded(), -1);
        for (const QString &earlier : mod.Overwritten) {
            if (position.value(earlier.toCaseFolded(), at) >= at)
                Refuse(listPath,
                       QStringLiteral("line %1 says \"%2\" overwrote \"%3\", which is not activated before it")
                           .arg(LineNumber(mod), mod.ModName, earlier));
            if (!Overwrote(folders, mod.ModName, logged.Of(mod.ModName), logged.Of(earlier)))
                Refuse(listPath, QStringLiteral("line %1 says \"%2\" overwrote \"%3\", but their install logs name no "
                                                "common game path")
                                     .arg(LineNumber(mod), mod.ModName, earlier));
        }
    }
}
