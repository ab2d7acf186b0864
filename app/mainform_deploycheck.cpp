// The check of what is deployed, from the tasks menu and from the command line ("/c"): a job
// behind the others, so that it looks at what they leave, never at a change half made.
#include "app/dialogs.h"
#include "app/mainform.h"
#include "engine/activationrecord.h"
#include "i18n/xl8.h"
#include "jobs/jobrunner.h"

void TfrmMainForm::CheckDeployed(const std::function<void(const std::optional<TDeployReport> &)> &done)
{
    auto report = std::make_shared<TDeployReport>();
    FJobs->Submit(
        [report](const TJobContext &) {
            *report = CheckDeployment(ModFolders, TActivationRecord(ModFolders.Mods).ActivatedInOrder());
        },
        [this, report, done](const TJobOutcome &outcome) {
            if (outcome.Kind == TJobOutcome::Failed)
                FDialogs->ShowError(outcome.Error);
            if (outcome.Kind == TJobOutcome::Completed)
                done(*report);
            else
                done(std::nullopt);
        });
}

void TfrmMainForm::pumCheckDeployedClick()
{
    CheckDeployed([this](const std::optional<TDeployReport> &report) {
        if (report)
            FDialogs->MessageBox(this, DescribeDeployReport(*report), LookupMessage("Deployed mod files", "strDeployTitle"),
                                 TDialogs::btOk, report->Problems() == 0 ? TDialogs::icInformation : TDialogs::icWarning);
    });
}
