// Enabling and disabling mods from the main window's lists: each action is a job on the
// runner; the engine's transaction does the work under the writer lock, and the window reads
// the lists afresh when it has ended.
#include "app/application.h"
#include "app/dialogs.h"
#include "app/mainform.h"
#include "app/settings.h"
#include "base/error.h"
#include "engine/activationrecord.h"
#include "engine/filesaltered.h"
#include "engine/writerlock.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "jobs/engineprogress.h"
#include "platform/termsignals.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>

TModQuestions TfrmMainForm::ModQuestions(const TJobContext &context, const TModTransaction *const &transaction)
{
    TModQuestions questions;
    questions.ConfirmConflicts = [this, &context, &transaction](const QString &modName, const QString &report) {
        return context.Ask([&] {
                   // The lists show what the job has done so far: the warning names mods the
                   // window lists as activated.
                   if (transaction)
                       ShowLists({transaction->Activated(), transaction->Available()});
                   frmFilesAltered->setWindowTitle(
                       FormatMessage(LookupMessage("Warning enabling \"%s\"!", "strWarningEnabling"), {modName}));
                   frmFilesAltered->mmoFilesAltered->setPlainText(report);
                   frmFilesAltered->move(geometry().center() - frmFilesAltered->rect().center());
                   QApplication::beep();
                   return int(FDialogs->ExecWarning(frmFilesAltered, report));
               }) != 0;
    };
    questions.ConfirmWithoutLog = [this, &context](const QString &modName) {
        return context.Ask([&] {
                   const QString text = FormatMessage(
                       LookupMessage("Cannot find install log for \"%s\". Files cannot be removed from the "
                                     "game! Do you want to remove this mod from the activated list?",
                                     "strNoInstLog"),
                       {modName});
                   return int(FDialogs->MessageBox(this, text,
                                                   LookupMessage("Problem disabling mod", "strNoInstLogTitle"),
                                                   TDialogs::btYesNo, TDialogs::icWarning));
               }) == TDialogs::anYes;
    };
    questions.CannotDisable = [this, &context](const QString &modName, const QString &overwriters) {
        context.Ask([&] {
            const QString text = FormatMessage(
                LookupMessage("\"%0:s\" cannot be disabled as %1:s has overwritten files and must be "
                              "removed first.",
                              "strCannotBeDisabled"),
                {modName, TActivationRecord::ShowList(overwriters)});
            FDialogs->MessageBox(this, text, LookupMessage("Mod cannot be disabled!", "strCannotBeDisabledTitle"),
                                 TDialogs::btOk, TDialogs::icError);
            return 0;
        });
    };
    questions.SkipIdenticalOverlaps = TGameSettings(ModFolders.Game).SkipIdenticalOverlaps();
    questions.ShowError = [this, &context](const QString &error) { TellError(context, error); };
    return questions;
}

void TfrmMainForm::SubmitModJob(const TModWork &work, const TResult &done)
{
    auto result = std::make_shared<int>(-1);
    FJobs->Submit(
        [this, work, result](const TJobContext &context) {
            TJobEngineProgress progress(context, [this](const QString &text) { ReportRecovery(text); },
                                        [this] {
                                            const TermSignals *termSignals = FTermSignals;
                                            return termSignals && termSignals->Pending();
                                        });
            const TModTransaction *current = nullptr;
            TModTransaction transaction(*FWriterLock, ModFolders, progress, ModQuestions(context, current));
            current = &transaction;
            *result = work(transaction, context);
            transaction.Finish();
        },
        [this, done, result](const TJobOutcome &outcome) {
            if (outcome.Kind != TJobOutcome::Completed)
                *result = -1;
            if (outcome.Kind == TJobOutcome::Failed)
                FDialogs->ShowError(outcome.Error);
            // Whatever happened, the lists show what the record and the mods folder say now; a
            // record that cannot be read has been reported by the job already.
            try {
                RefreshLists();
            } catch (const QvoraError &error) {
                if (outcome.Kind != TJobOutcome::Failed)
                    FDialogs->ShowError(error.message());
            }
            if (done)
                done(*result);
        });
}

void TfrmMainForm::FollowLists(const TModTransaction &transaction, const TJobContext &context)
{
    // At most a few times a second: a run of thousands of mods would otherwise spend its time
    // filling lists.
    if (FListsShown.isValid() && FListsShown.elapsed() < FollowListsMs)
        return;
    context.Ask([&] {
        ShowLists({transaction.Activated(), transaction.Available()});
        FListsShown.start();
        return 0;
    });
}

void TfrmMainForm::EnableMods(const QStringList &names, bool SuppressWarning, const TResult &done)
{
    SubmitModJob(
        [this, names, SuppressWarning](TModTransaction &transaction, const TJobContext &context) {
            int enabled = 0;
            // A mod that is refused is named, and the others go on.
            for (qsizetype i = 0; i < names.size(); ++i) {
                try {
                    if (transaction.Enable(names.at(i), SuppressWarning))
                        ++enabled;
                } catch (const QvoraError &error) {
                    TellError(context, error.message());
                }
                if (i + 1 < names.size())
                    FollowLists(transaction, context);
            }
            return enabled;
        },
        [this, done](int enabled) {
            if (enabled > 0)
                lvActiv->scrollToBottom();
            if (done)
                done(enabled);
        });
}

void TfrmMainForm::TellError(const TJobContext &context, const QString &error)
{
    context.Ask([&] {
        FDialogs->ShowError(error);
        return 0;
    });
}

void TfrmMainForm::DisableMods(const QStringList &names, const TResult &done)
{
    // The names are the list's captions; the record holds no two activated mods whose names
    // differ only in letter case, so the transaction's match finds exactly these.
    SubmitModJob([names](TModTransaction &transaction, const TJobContext &) { return transaction.DisableNamed(names); },
                 done);
}

void TfrmMainForm::DisableAll(const TResult &done)
{
    SubmitModJob(
        [](TModTransaction &transaction, const TJobContext &) {
            transaction.DisableFrom(0);
            return int(transaction.Activated().size());
        },
        [this, done](int remaining) {
            ShowModSummaryStatus();
            lvAvail->setFocus();
            if (done)
                done(remaining);
        });
}
