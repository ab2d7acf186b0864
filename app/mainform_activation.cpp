// Enabling and disabling mods from the main window's lists.
#include "app/dialogs.h"
#include "app/mainform.h"
#include "base/error.h"
#include "engine/activationrecord.h"
#include "engine/filesaltered.h"
#include "engine/modname.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "platform/fileops.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStatusBar>

void TfrmMainForm::RewriteModsSection()
{
    TActivationRecord(ModFolders.Mods).RewriteMods(ActivatedCaptions());
}

bool TfrmMainForm::EnableMod(int TheIndex, bool SuppressWarning)
{
    const QString modName = lvAvail->item(TheIndex)->text();
    const QString modFolder = ModFolders.ModFolder(modName);
    if (!IsRecordableModName(modName))
        throw QvoraError(QString("The mod folder \"%1\" cannot be enabled: its name has blanks at "
                                 "either end or one of the characters \" * / : < > ? \\ |. "
                                 "Rename the folder first.")
                             .arg(modName));
    SetStatusText(FormatMessage(LookupMessage("Enabling %s...", "strEnablingMod"), {modName}));

    TConflictScan scan;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct RestoreCursor {
            ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
        } restore;
        scan = ScanModConflicts(ModFolders, modFolder, LoggedMods(ModFolders, ActivatedCaptions()));
    }

    if (!SuppressWarning && !scan.Report.isEmpty()) {
        frmFilesAltered->setWindowTitle(
            FormatMessage(LookupMessage("Warning enabling \"%s\"!", "strWarningEnabling"), {modName}));
        frmFilesAltered->mmoFilesAltered->setPlainText(scan.Report);
        frmFilesAltered->move(geometry().center() - frmFilesAltered->rect().center());
        QApplication::beep();
        if (!FDialogs->ExecWarning(frmFilesAltered, scan.Report))
            return false;
    }

    InstallModFiles(ModFolders, modFolder, modName, *this);

    delete lvAvail->takeItem(TheIndex);
    lvActiv->addItem(modName);
    lvActiv->scrollToItem(lvActiv->item(lvActiv->count() - 1));

    TActivationRecord record(ModFolders.Mods);
    record.RewriteMods(ActivatedCaptions());
    for (const QString &conflicting : scan.ConflictingMods)
        record.AddOverwriter(conflicting, modName);

    lvAvail->viewport()->update();
    lvActiv->viewport()->update();
    UpdateButtons();
    return true;
}

bool TfrmMainForm::DisableMod(int TheIndex)
{
    const QString modName = lvActiv->item(TheIndex)->text();
    SetStatusText(FormatMessage(LookupMessage("Disabling %s...", "strDisablingMod"), {modName}));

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

    QStringList notRestored;
    if (fileops::fileExists(ModFolders.InstallLog(modName))) {
        // Raises before touching anything when a log line would leave the game folder.
        notRestored = UninstallModFiles(ModFolders, modName, *this);
    } else {
        const QString text = FormatMessage(
            LookupMessage("Cannot find install log for \"%s\". Files cannot be removed from the "
                          "game! Do you want to remove this mod from the activated list?",
                          "strNoInstLog"),
            {modName});
        if (FDialogs->MessageBox(this, text, LookupMessage("Problem disabling mod", "strNoInstLogTitle"),
                                 TDialogs::btYesNo, TDialogs::icWarning) != TDialogs::anYes)
            return false;
    }

    delete lvActiv->takeItem(TheIndex);
    if (fileops::folderExists(ModFolders.ModFolder(modName)) && IndexOfAvail(modName) < 0)
        AddAvailItem(modName);
    record.RewriteMods(ActivatedCaptions());
    record.RemoveFromOverwriters(modName);

    lvAvail->viewport()->update();
    lvActiv->viewport()->update();
    UpdateButtons();

    if (!notRestored.isEmpty()) {
        const QString text = FormatMessage(
            LookupMessage("Some files of \"%0:s\" could not be put back; their backups stay in "
                          "the backup store:%1:s",
                          "strNotRestored"),
            {modName, "\r\n\r\n" + notRestored.join("\r\n")});
        FDialogs->MessageBox(this, text, LookupMessage("Problem disabling mod", "strNoInstLogTitle"),
                             TDialogs::btOk, TDialogs::icWarning);
    }
    return true;
}

int TfrmMainForm::DisableAll()
{
    for (int i = lvActiv->count() - 1; i >= 0; --i)
        if (i < lvActiv->count())
            DisableMod(i);
    ShowModSummaryStatus();
    lvAvail->setFocus();
    return lvActiv->count();
}
