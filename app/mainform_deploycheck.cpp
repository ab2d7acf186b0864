// The check of what is deployed, from the tasks menu and from the command line ("/c").
#include "app/dialogs.h"
#include "app/mainform.h"
#include "base/console.h"
#include "engine/activationrecord.h"
#include "engine/deploycheck.h"
#include "i18n/xl8.h"

#include <QApplication>

int TfrmMainForm::CheckDeployed()
{
    TDeployReport report;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct RestoreCursor {
            ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
        } restore;
        report = CheckDeployment(ModFolders, TActivationRecord(ModFolders.Mods).ActivatedInOrder());
    }
    const QString text = DescribeDeployReport(report);
    // A command line's findings go to standard error, one a line; its result line counts them.
    if (!FCommandLine.Empty) {
        for (const QString &line : text.split(u'\n'))
            PrintError(line);
    } else {
        FDialogs->MessageBox(this, text, LookupMessage("Deployed mod files", "strDeployTitle"), TDialogs::btOk,
                             report.Problems() == 0 ? TDialogs::icInformation : TDialogs::icWarning);
    }
    return report.Problems();
}

void TfrmMainForm::pumCheckDeployedClick()
{
    CheckDeployed();
}
