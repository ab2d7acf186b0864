// The command line: one command, a numeric result, and "/x" to close afterwards. Each command
// is a job: one that arrives while another runs waits behind it and runs after it.
#include "app/application.h"
#include "app/checkprevious.h"
#include "app/commandline.h"
#include "app/dialogs.h"
#include "app/mainform.h"
#include "base/console.h"
#include "base/error.h"
#include "engine/modtransaction.h"
#include "i18n/xl8.h"
#include "jobs/jobrunner.h"

void TfrmMainForm::ProcessParams(const QStringList &TheParams, bool ownProcess, const TResult &done)
{
    RunCommandLine(ParseCommandLine(TheParams), ownProcess, done);
}

bool TfrmMainForm::RunsAsJob(const TCommandLine &line)
{
    if (!line.TargetError.isEmpty())
        return false;
    return line.Command == "/e" || line.Command == "/d" || line.Command == "/da"
           || (line.Command == "/l" && line.ProfilePath);
}

void TfrmMainForm::RunCommandLine(const TCommandLine &line, bool ownProcess, const TResult &done)
{
    if (!line.TargetError.isEmpty()) {
        if (ownProcess)
            PrintError(line.TargetError);
        throw QvoraError(line.TargetError);
    }
    const TResult finish = [this, target = line.Target, close = ownProcess && line.CloseAfterwards, ownProcess,
                            done](int result) {
        ReportCommandResult(target, result, ownProcess);
        if (done)
            done(result);
        // Commands forwarded meanwhile run first: the program closes once they are done.
        if (close)
            CloseWhenIdle();
    };
    if (!FWriterLock) {
        finish(-1);
        return;
    }
    // Asked to end: the jobs under way are being stopped, and no new one starts.
    if (FEnding) {
        TApplication::ShowError(LookupMessage("The program is ending; the command was not carried out.",
                                              "strCommandWhileEnding"));
        finish(-1);
        return;
    }
    const QString &command = line.Command;
    if (command == "/l" || command == "/s") {
        if (!line.ProfilePath) {
            PrintError(QString("%1 needs a profile file name; nothing was done.").arg(command));
            finish(-1);
            return;
        }
        const QString path = *line.ProfilePath;
        if (command == "/l") {
            LoadProfile(path, true, finish);
            return;
        }
        // Saved behind the jobs before it, from the lists they leave.
        FJobs->Submit([](const TJobContext &) {},
                      [this, path, finish](const TJobOutcome &) {
                          int result = -1;
                          try {
                              result = SaveProfile(path);
                          } catch (const QvoraError &error) {
                              FDialogs->ShowError(error.message());
                          }
                          finish(result);
                      });
        return;
    }
    if (command == "/e") {
        // Each named mod with the enabling warning allowed; one that is refused counts as an
        // activation that failed, and the others go on. The result: the number activated.
        SubmitModJob(
            [names = line.Names](TModTransaction &transaction, const TJobContext &) {
                return transaction.EnableNamed(names, false);
            },
            finish);
        return;
    }
    if (command == "/d") {
        // The named mods together, later-activated first. The result: the number deactivated.
        SubmitModJob(
            [names = line.Names](TModTransaction &transaction, const TJobContext &) {
                return transaction.DisableNamed(names);
            },
            finish);
        return;
    }
    if (command == "/da") {
        // The result: the number of mods still activated, -1 when none was.
        SubmitModJob(
            [](TModTransaction &transaction, const TJobContext &) {
                if (transaction.Activated().isEmpty())
                    return -1;
                transaction.DisableFrom(0);
                return int(transaction.Activated().size());
            },
            finish);
        return;
    }
    if (command == "/c") {
        // Read behind the jobs before it, from what they leave; the findings go to standard
        // error, one a line. The result: the problems found, -1 when the check did not run to
        // its end (the program is ending, say).
        CheckDeployed([finish](const std::optional<TDeployReport> &report) {
            if (!report) {
                finish(-1);
                return;
            }
            for (const QString &line : DescribeDeployReport(*report).split(u'\n'))
                PrintError(line);
            finish(report->Problems());
        });
        return;
    }
    if (line.Empty)
        PrintError("The forwarded command line held nothing to carry out.");
    finish(-1);
}
