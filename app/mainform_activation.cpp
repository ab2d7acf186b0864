// Enabling and disabling mods from the main window's lists: each action is a job of the game
// session; the window answers the session's questions with its dialogs and reads the lists
// afresh when a job has ended.
#include "app/application.h"
#include "app/dialogs.h"
#include "app/mainform.h"
#include "base/error.h"
#include "engine/activationrecord.h"
#include "engine/filesaltered.h"
#include "i18n/format.h"
#include "i18n/xl8.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>

bool TfrmMainForm::ConfirmConflicts(const QString &modName, const QString &report)
{
    // The title names the mod and the text area holds this report; both are set on the shared
    // dialog each time, so nothing from an earlier mod remains.
    frmFilesAltered->setWindowTitle(FormatMessage(LookupMessage("Warning enabling \"%s\"!", "strWarningEnabling"), {modName}));
    frmFilesAltered->mmoFilesAltered->setPlainText(report);
    // Subtracting the dialog's own centre from the window's centre gives the top-left that lines
    // the two centres up: a window centred at x 430 and a 400-wide dialog put the dialog at about
    // x 230.
    frmFilesAltered->move(geometry().center() - frmFilesAltered->rect().center());
    QApplication::beep();
    // The dialog's answer goes back to the session as the confirmation.
    return FDialogs->ExecWarning(frmFilesAltered, report);
}

bool TfrmMainForm::ConfirmWithoutLog(const QString &modName)
{
    const QString text = FormatMessage(LookupMessage("Cannot find install log for \"%s\". Files cannot be removed from "
                                                     "the game! Do you want to remove this mod from the activated list?",
                                                     "strNoInstLog"),
                                       {modName});
    // Only Yes confirms; any other answer gives false.
    return FDialogs->MessageBox(this, text, LookupMessage("Problem disabling mod", "strNoInstLogTitle"),
                                TDialogs::btYesNo, TDialogs::icWarning) == TDialogs::anYes;
}

void TfrmMainForm::CannotDisable(const QString &modName, const QString &overwriters)
{
    // %0:s takes the mod's name, and %1:s the overwriting mods as TActivationRecord::ShowList
    // renders them.
    const QString text = FormatMessage(LookupMessage("\"%0:s\" cannot be disabled as %1:s has overwritten files and "
                                                     "must be removed first.",
                                                     "strCannotBeDisabled"),
                                       {modName, TActivationRecord::ShowList(overwriters)});
    FDialogs->MessageBox(this, text, LookupMessage("Mod cannot be disabled!", "strCannotBeDisabledTitle"),
                         TDialogs::btOk, TDialogs::icError);
}

void TfrmMainForm::ShowError(const QString &text)
{
    FDialogs->ShowError(text);
}

void TfrmMainForm::ListsChanged(const TModLists &lists)
{
    ShowLists(lists);
}

void TfrmMainForm::ModsChanged()
{
    // Whatever happened, the lists show what the record and the mods folder say now.
    try {
        // A failed read is shown here rather than thrown back into the session that reported the
        // change.
        RefreshLists();
    } catch (const QvoraError &error) {
        FDialogs->ShowError(error.message());
    }
}

void TfrmMainForm::EnableMods(const QStringList &names, bool SuppressWarning, const TResult &done)
{
    FSession->EnableMods(names, SuppressWarning, [this, done](int enabled) {
        // Enabled mods are added at the end of the activated list, so the list is scrolled there;
        // a result of 0 or -1 leaves it where it was.
        if (enabled > 0)
            lvActiv->scrollToBottom();
        if (done)
            done(enabled);
    });
}

void TfrmMainForm::DisableMods(const QStringList &names, const TResult &done)
{
    // The window adds nothing of its own, so done hears the session's result unchanged.
    FSession->DisableMods(names, done);
}

void TfrmMainForm::DisableAll(const TResult &done)
{
    FSession->DisableAll([this, done](int remaining) {
        // The status summary and the focus are updated before done hears how many mods are still
        // activated.
        ShowModSummaryStatus();
        lvAvail->setFocus();
        if (done)
            done(remaining);
    });
}
