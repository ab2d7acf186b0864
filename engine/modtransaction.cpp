#include "engine/modtransaction.h"

#include "base/error.h"
#include "engine/activationrecord.h"
#include "engine/backupnames.h"
#include "engine/journal.h"
#include "engine/modcheck.h"
#include "engine/modname.h"
#include "engine/writerlock.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "platform/collate.h"
#include "platform/fileattr.h"
#include "platform/fileops.h"
#include "platform/filewriter.h"
#include "engine/modfiles.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

TModLists ListsFrom(const TModFolders &folders, const QList<QPair<QString, int>> &entries)
{
    TModLists lists;
    QSet<QString> activated;
    for (const QPair<QString, int> &entry : entries) {
        lists.Activated << entry.first;
        activated.insert(entry.first.toCaseFolded());
    }
    for (const QString &name : QDir(folders.Mods).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        if (fileattr::isHiddenName(name) || IsStoreFolderName(name) || activated.contains(name.toCaseFolded()))
            continue;
        lists.Available << name;
    }
    collate::sortListOrder(lists.Available);
    return lists;
}

} // namespace

TModLists ReadModLists(const TModFolders &folders)
{
    return ListsFrom(folders, TActivationRecord(folders.Mods).ModsEntries());
}

TModTransaction::TModTransaction(TWriterLock &lock, const TModFolders &folders, TEngineProgress &progress,
                                 TModQuestions questions)
    : FFolders(folders), FProgress(progress), FAsk(std::move(questions)), FIndex(folders),
      FRecord(std::make_unique<TLockedRecord>(lock, folders.Mods))
{
    // The lock is held from here on; an interrupted command is repaired before anything is read.
    FinishInterrupted(FFolders, FProgress);
    Reread();
}

TModTransaction::~TModTransaction()
{
    // An error is on its way. When no enable or disable was left unfinished, what the command
    // finished is committed now; otherwise the journal stays for the next start, which
    // finishes the part under way and commits the others. An error here leaves the same.
    if (!FJournal || FJournal->Open())
        return;
    try {
        Commit();
    } catch (const QvoraError &) {
        // The journal and the commit list stay; the next start folds them in.
    }
}

namespace {

bool ListOrderLess(const QString &a, const QString &b)
{
    return collate::compareListOrder(a, b) < 0;
}

// Each case-folded name -> the names of a list, in the list's order.
using TFoldedNames = QHash<QString, QStringList>;

void AddFolded(TFoldedNames &keys, const QString &name)
{
    QStringList &twins = keys[name.toCaseFolded()];
    twins.insert(std::lower_bound(twins.begin(), twins.end(), name, ListOrderLess), name);
}

void TakeFolded(TFoldedNames &keys, const QString &name)
{
    const auto twins = keys.find(name.toCaseFolded());
    if (twins == keys.end())
        return;
    twins->removeOne(name);
    if (twins->isEmpty())
        keys.erase(twins);
}

} // namespace

void TModTransaction::Reread()
{
    FLists = ListsFrom(FFolders, FRecord->ModsEntries());
    FAvailableKeys.clear();
    for (const QString &name : std::as_const(FLists.Available))
        AddFolded(FAvailableKeys, name);
    FActivatedKeys.clear();
    for (const QString &name : std::as_const(FLists.Activated))
        AddFolded(FActivatedKeys, name);
    FLoggedToIndex.reset();
}

QString TModTransaction::FindAvailable(const QString &name) const
{
    // The first in list order, as a user picking it from the list would.
    return FAvailableKeys.value(name.toCaseFolded()).value(0);
}

bool TModTransaction::IsAvailable(const QString &modName) const
{
    return FAvailableKeys.value(modName.toCaseFolded()).contains(modName);
}

void TModTransaction::TakeAvailable(const QString &modName)
{
    const auto place = std::lower_bound(FLists.Available.begin(), FLists.Available.end(), modName, ListOrderLess);
    if (place != FLists.Available.end() && *place == modName)
        FLists.Available.erase(place);
    TakeFolded(FAvailableKeys, modName);
}

void TModTransaction::AddAvailable(const QString &modName)
{
    FLists.Available.insert(
        std::lower_bound(FLists.Available.begin(), FLists.Available.end(), modName, ListOrderLess), modName);
    AddFolded(FAvailableKeys, modName);
}

void TModTransaction::TakeActivated(qsizetype at)
{
    TakeFolded(FActivatedKeys, FLists.Activated.at(at));
    FLists.Activated.removeAt(at);
}

void TModTransaction::AppendActivated(const QString &modName)
{
    FLists.Activated.append(modName);
    AddFolded(FActivatedKeys, modName);
}

bool TModTransaction::Enable(QString modName, bool suppressWarning)
{
    if (!IsAvailable(modName))
        return false;
    // The mod's tree is read once: what is checked and scanned is what gets installed. Refused
    // before anything is touched: bad names, case twins, special files, forbidden places.
    // Only an activated mod whose name folds to the same can be its case twin.
    const TFolderTree modTree = CheckModTree(FFolders, modName, FActivatedKeys.value(modName.toCaseFolded()));
    // No backup name of an activated mod is ever used for another game path.
    CheckBackupNames(FFolders, modTree, modName, FLists.Activated);
    FProgress.Status(FormatMessage(LookupMessage("Enabling %s...", "strEnablingMod"), {modName}));

    if (!FLoggedToIndex)
        FLoggedToIndex = LoggedMods(FFolders, FLists.Activated, &FLogIndexes);
    const TConflictScan scan = ScanModConflicts(FFolders, modTree, *FLoggedToIndex, &FLogIndexes);
    // Read into the cache: should the scan have failed, the next one reads what is left.
    FLoggedToIndex->clear();
    // Overlaps that are all byte-identical change nothing: the settings may let them pass.
    const bool identicalPass = scan.OnlyIdentical && FAsk.SkipIdenticalOverlaps;
    if (!suppressWarning && !scan.Report.isEmpty() && !identicalPass && !FAsk.ConfirmConflicts(modName, scan.Report))
        return false;

    // The commit happens inside the engine's transaction: a line of the command's commit list.
    InstallModFiles(
        FFolders, modTree, modName, FProgress, [&] { FRecord->CommitEnable(modName, scan.ConflictingMods); },
        &Journal(), &FIndex, scan.ConflictingMods);
    AppendActivated(modName);
    FLoggedToIndex->append(modName);
    TakeAvailable(modName);
    return true;
}

int TModTransaction::EnableNamed(const QStringList &names, bool suppressWarning)
{
    int enabled = 0;
    for (const QString &name : names) {
        // Asked to end: the mods done so far stay done, the others are not begun.
        if (FProgress.Interrupted())
            break;
        const QString modName = FindAvailable(name);
        if (modName.isEmpty())
            continue;
        // A mod that is refused counts as one activation that failed; the others go on.
        try {
            if (Enable(modName, suppressWarning))
                ++enabled;
        } catch (const QvoraError &error) {
            if (!FAsk.ShowError)
                throw;
            FAsk.ShowError(error.message());
        }
    }
    return enabled;
}

bool TModTransaction::Disable(const QString &modName)
{
    // Runs go last activated first: looked for from the end.
    return DisableAt(FLists.Activated.lastIndexOf(modName));
}

bool TModTransaction::DisableAt(qsizetype at)
{
    if (at < 0 || at >= FLists.Activated.size())
        return false;
    // A copy: the entry leaves the list below.
    const QString modName = FLists.Activated.at(at);
    FProgress.Status(FormatMessage(LookupMessage("Disabling %s...", "strDisablingMod"), {modName}));

    const QString overwriters = FRecord->Overwriters(modName);
    if (!overwriters.isEmpty()) {
        FAsk.CannotDisable(modName, overwriters);
        return false;
    }
    const auto commit = [&] { FRecord->CommitDisable(at); };
    // A name from a hand-edited record that no folder could have never leads to a path: it is
    // treated as a mod without a log.
    if (IsRecordableModName(modName) && fileops::fileExists(FFolders.InstallLog(modName))) {
        FLogIndexes.Drop(modName);
        // Listed afresh at the next enable, from what this disable leaves.
        FLoggedToIndex.reset();
        // The command's listing of the game folder does not follow a disable's changes.
        FIndex.Clear();
        // Raises before touching anything when a log line is unsafe; the commit happens
        // inside the engine's transaction.
        const TUninstallResult result = UninstallModFiles(FFolders, modName, FProgress, commit, &Journal());
        // Files a game update changed stay; the user is told which, and where their originals are.
        if (!result.Kept.isEmpty())
            FProgress.Notice(DescribeKeptFiles(modName, result.Kept));
        TakeActivated(at);
    } else {
        if (!FAsk.ConfirmWithoutLog(modName))
            return false;
        // Nothing but the record changes.
        commit();
        TakeActivated(at);
    }
    if (fileops::folderExists(FFolders.ModFolder(modName)) && !IsAvailable(modName))
        AddAvailable(modName);
    return true;
}

bool TModTransaction::DisableGoingOn(qsizetype at)
{
    // A mod whose install log is refused (a line this program never writes) is refused before
    // anything of it is touched: it stays activated, and the others go on. A disable that fails
    // once under way ends the run, for the next start to finish it.
    if (FAsk.ShowError && at >= 0 && at < FLists.Activated.size()) {
        const QString modName = FLists.Activated.at(at);
        if (IsRecordableModName(modName) && fileops::fileExists(FFolders.InstallLog(modName))) {
            try {
                ReadCheckedLog(FFolders, modName);
            } catch (const QvoraError &error) {
                FAsk.ShowError(error.message());
                return false;
            }
        }
    }
    return DisableAt(at);
}

int TModTransaction::DisableNamed(const QStringList &names)
{
    QSet<QString> keys;
    for (const QString &name : names)
        keys.insert(name.toCaseFolded());
    int disabled = 0;
    for (qsizetype i = FLists.Activated.size() - 1; i >= 0 && !FProgress.Interrupted(); --i)
        if (i < FLists.Activated.size() && keys.contains(FLists.Activated.at(i).toCaseFolded()) && DisableGoingOn(i))
            ++disabled;
    return disabled;
}

int TModTransaction::DisableFrom(int keep)
{
    int disabled = 0;
    // A disable under way finishes its mod; asked to end, the run stops before the next one.
    for (qsizetype i = FLists.Activated.size() - 1; i >= keep && !FProgress.Interrupted(); --i)
        if (i < FLists.Activated.size() && DisableGoingOn(i))
            ++disabled;
    return disabled;
}

TJournalWriter &TModTransaction::Journal()
{
    if (!FJournal)
        FJournal = std::make_unique<TJournalWriter>(FFolders.Journal());
    return *FJournal;
}

void TModTransaction::Commit()
{
    // What the command wrote (copies, logs, facts) is on the disk before the record says it
    // is done; then the commit list and the journal go, which the record makes redundant.
    if (FJournal)
        SyncChanges(FFolders);
    FRecord->Write();
    if (!FJournal)
        return;
    FJournal->Close();
    FJournal.reset();
    MustDelete(FFolders.Journal());
}

void TModTransaction::Finish()
{
    Commit();
}
