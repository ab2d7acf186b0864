// The check of what is deployed from the tasks menu: a job of the session behind the others,
// its findings in one message.
#include "app/dialogs.h"
#include "app/mainform.h"
#include "i18n/xl8.h"

void TfrmMainForm::pumCheckDeployedClick()
{
    FSession->CheckDeployed([this](const std::optional<TDeployReport> &report) {
        if (report)
            FDialogs->MessageBox(this, DescribeDeployReport(*report), LookupMessage("Deployed mod files", "strDeployTitle"),
                                 TDialogs::btOk, report->Problems() == 0 ? TDialogs::icInformation : TDialogs::icWarning);
    });
}
