// The command line: one command, a numeric result, and "/x" to close afterwards.
#include "app/application.h"
#include "app/captionindex.h"
#include "app/checkprevious.h"
#include "app/commandline.h"
#include "app/dialogs.h"
#include "app/mainform.h"
#include "base/console.h"
#include "base/error.h"
#include "engine/filesaltered.h"

#include <QApplication>
#include <QPushButton>

#include <optional>

namespace {

// Activates each named available mod, one after another, each with the enabling warning
// allowed. Returns the number of mods activated.
int EnableNamed(TfrmMainForm &form, const QStringList &names)
{
    form.RefreshLists();
    const int before = form.lvActiv->count();
    TCaptionIndex available(form.lvAvail);
    form.EnableSeveral([&] {
        for (const QString &name : names) {
            form.lvAvail->clearSelection();
            const QList<QListWidgetItem *> items = available.Items(name);
            if (!items.isEmpty())
                items.first()->setSelected(true);
            // A mod that is refused counts as one activation that failed; the others go on.
            try {
                if (form.cmdEnable->isEnabled())
                    form.cmdEnableClick();
            } catch (const QvoraError &error) {
                TApplication::ShowError(error.message());
            }
        }
    });
    return form.lvActiv->count() - before;
}

// Deactivates the named activated mods together, later-activated first. Returns the number
// of mods deactivated.
int DisableNamed(TfrmMainForm &form, const QStringList &names)
{
    const int before = form.lvActiv->count();
    form.lvActiv->clearSelection();
    TCaptionIndex activated(form.lvActiv);
    for (const QString &name : names)
        for (QListWidgetItem *item : activated.Items(name))
            item->setSelected(true);
    if (form.cmdDisable->isEnabled())
        form.cmdDisableClick();
    return before - form.lvActiv->count();
}

// The command's own work; its result, -1 when nothing was carried out.
int CarryOut(TfrmMainForm &form, const TCommandLine &line)
{
    if (line.Command == "/l" || line.Command == "/s") {
        if (!line.ProfilePath) {
            PrintError(QString("%1 needs a profile file name; nothing was done.").arg(line.Command));
            return -1;
        }
        return line.Command == "/l" ? form.LoadProfile(*line.ProfilePath, true)
                                    : form.SaveProfile(*line.ProfilePath);
    }
    if (line.Command == "/e")
        return EnableNamed(form, line.Names);
    if (line.Command == "/d")
        return DisableNamed(form, line.Names);
    if (line.Command == "/da")
        return form.cmdDisableAll->isEnabled() ? form.DisableAll() : -1;
    if (line.Command == "/c")
        return form.CheckDeployed();
    if (line.Empty)
        PrintError("The forwarded command line held nothing to carry out.");
    return -1;
}

} // namespace

int TfrmMainForm::ProcessParams(const QStringList &TheParams, bool ownProcess)
{
    return RunCommandLine(ParseCommandLine(TheParams), ownProcess);
}

int TfrmMainForm::RunCommandLine(const TCommandLine &line, bool ownProcess)
{
    if (!line.TargetError.isEmpty()) {
        if (ownProcess)
            PrintError(line.TargetError);
        throw QvoraError(line.TargetError);
    }
    if (!FWriterLock) {
        ReportCommandResult(line.Target, -1, ownProcess);
        return -1;
    }
    // An activation waiting for the user's answer, or any operation or question under way:
    // refuse at once, the lists are not settled and the command would run inside its wait.
    if ((frmFilesAltered && frmFilesAltered->isVisible()) ||
        (!ownProcess && (FWriterLock->Held() || QApplication::activeModalWidget()))) {
        ReportCommandResult(line.Target, -1, ownProcess);
        return -1;
    }
    // One writer per game folder for the whole command: another program changing mods there
    // makes it fail with -1 after a moment, before anything is touched.
    std::optional<TWriterScope> writing;
    // The check reads only, but under the lock it never sees an operation half done.
    if (line.Command == "/e" || line.Command == "/d" || line.Command == "/da" || line.Command == "/l"
        || line.Command == "/c")
        writing.emplace(*FWriterLock);
    const int result = CarryOut(*this, line);
    ReportCommandResult(line.Target, result, ownProcess);
    if (ownProcess && line.CloseAfterwards)
        close();
    return result;
}
