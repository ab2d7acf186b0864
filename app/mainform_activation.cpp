// Enabling and disabling mods from the main window's lists.
#include "app/dialogs.h"
#include "app/mainform.h"
#include "app/settings.h"
#include "base/error.h"
#include "engine/activationrecord.h"
#include "engine/filesaltered.h"
#include "engine/modcheck.h"
#include "engine/modname.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "platform/fileops.h"

#include <QApplication>
#include <QScopeGuard>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStatusBar>

bool TfrmMainForm::EnableMod(int TheIndex, bool SuppressWarning)
{
    const QString modName = lvAvail->item(TheIndex)->text();
    const QString modFolder = ModFolders.ModFolder(modName);
    const TWriterScope writing(*FWriterLock);
    // The mod's tree is read once: what is checked and scanned is what gets installed.
    const TFolderTree modTree = ReadFolderTree(modFolder);
    // Refused before anything is touched: bad names, case twins, special files, forbidden places.
    CheckModTree(ModFolders, modName, ActivatedCaptions(), modTree);
    SetStatusText(FormatMessage(LookupMessage("Enabling %s...", "strEnablingMod"), {modName}));

    TConflictScan scan;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct RestoreCursor {
            ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
        } restore;
        scan = ScanModConflicts(ModFolders, modTree, LoggedMods(ModFolders, ActivatedCaptions(), FScanCache), FScanCache);
    }

    // Overlaps that are all byte-identical change nothing: the game folder's settings may let them pass.
    const bool identicalPass = scan.OnlyIdentical && TGameSettings(ModFolders.Game).SkipIdenticalOverlaps();
    if (!SuppressWarning && !scan.Report.isEmpty() && !identicalPass) {
        frmFilesAltered->setWindowTitle(
            FormatMessage(LookupMessage("Warning enabling \"%s\"!", "strWarningEnabling"), {modName}));
        frmFilesAltered->mmoFilesAltered->setPlainText(scan.Report);
        frmFilesAltered->move(geometry().center() - frmFilesAltered->rect().center());
        QApplication::beep();
        if (!FDialogs->ExecWarning(frmFilesAltered, scan.Report))
            return false;
    }

    // The record's write is the enable's commit: it happens inside the engine's transaction.
    const QStringList activated = ActivatedCaptions() << modName;
    InstallModFiles(ModFolders, modTree, modName, *this, [&] {
        TActivationRecord(ModFolders.Mods).CommitEnable(activated, modName, scan.ConflictingMods);
    });

    delete lvAvail->takeItem(TheIndex);
    lvActiv->addItem(modName);
    lvActiv->scrollToItem(lvActiv->item(lvActiv->count() - 1));

    lvAvail->viewport()->update();
    lvActiv->viewport()->update();
    UpdateButtons();
    return true;
}

void TfrmMainForm::EnableSeveral(const std::function<void()> &work)
{
    // Nested inside another run of enables: that one's cache serves.
    if (FScanCache) {
        work();
        return;
    }
    const TWriterScope writing(*FWriterLock);
    TScanCache cache;
    FScanCache = &cache;
    const auto done = qScopeGuard([this] { FScanCache = nullptr; });
    work();
}

bool TfrmMainForm::DisableMod(int TheIndex)
{
    const QString modName = lvActiv->item(TheIndex)->text();
    SetStatusText(FormatMessage(LookupMessage("Disabling %s...", "strDisablingMod"), {modName}));
    const TWriterScope writing(*FWriterLock);

    TActivationRecord record(ModFolders.Mods);
    const QString overwriters = record.Overwriters(modName);
    if (!overwriters.isEmpty()) {
        const QString text = FormatMessage(
            LookupMessage("\"%0:s\" cannot be disabled as %1:s has overwritten files and must be "
                          "removed first.",
                          "strCannotBeDisabled"),
            {modName, TActivationRecord::ShowList(overwriters)});
        FDialogs->MessageBox(this, text, LookupMessage("Mod cannot be disabled!", "strCannotBeDisabledTitle"),
                             TDialogs::btOk, TDialogs::icError);
        return false;
    }

    const auto commit = [&] {
        QStringList remaining = ActivatedCaptions();
        remaining.removeAt(TheIndex);
        record.CommitDisable(remaining, modName);
    };
    // A name from a hand-edited record that no folder could have never leads to a path: it is
    // treated as a mod without a log.
    if (IsRecordableModName(modName) && fileops::fileExists(ModFolders.InstallLog(modName))) {
        // Disables that a command held back reach the file before any game file changes.
        record.WriteDeferred();
        if (FScanCache)
            FScanCache->Forget(modName);
        // Raises before touching anything when a log line is unsafe; the record's write is the
        // disable's commit, inside the engine's transaction.
        const TUninstallResult result = UninstallModFiles(ModFolders, modName, *this, commit);
        if (!result.Kept.isEmpty())
            ReportRecovery(DescribeKeptFiles(modName, result.Kept));
    } else {
        const QString text = FormatMessage(
            LookupMessage("Cannot find install log for \"%s\". Files cannot be removed from the "
                          "game! Do you want to remove this mod from the activated list?",
                          "strNoInstLog"),
            {modName});
        if (FDialogs->MessageBox(this, text, LookupMessage("Problem disabling mod", "strNoInstLogTitle"),
                                 TDialogs::btYesNo, TDialogs::icWarning) != TDialogs::anYes)
            return false;
        // Nothing but the record changes: a command holding the record writes a run of these at once.
        if (!record.DeferDisable(modName))
            commit();
    }

    delete lvActiv->takeItem(TheIndex);
    if (fileops::folderExists(ModFolders.ModFolder(modName)) && IndexOfAvail(modName) < 0)
        AddAvailItem(modName);

    lvAvail->viewport()->update();
    lvActiv->viewport()->update();
    UpdateButtons();
    return true;
}

int TfrmMainForm::DisableAll()
{
    TRecordHold hold(*FWriterLock, ModFolders.Mods, [this] { return ActivatedCaptions(); },
                     [this] { RefreshLists(); });
    for (int i = lvActiv->count() - 1; i >= 0; --i)
        if (i < lvActiv->count())
            DisableMod(i);
    hold.Release();
    ShowModSummaryStatus();
    lvAvail->setFocus();
    return lvActiv->count();
}
