// The command line: one command, a numeric result, and "/x" to close afterwards. Each command
// is a job: one that arrives while another runs waits behind it and runs after it.
#include "app/checkprevious.h"
#include "base/console.h"
#include "base/error.h"
#include "i18n/xl8.h"
#include "session/gamesession.h"

#include <memory>

void TGameSession::RunCommandLine(const TCommandLine &line, bool ownProcess, const TResult &done)
{
    if (!line.TargetError.isEmpty()) {
        if (ownProcess)
            PrintError(line.TargetError);
        throw QvoraError(line.TargetError);
    }
    const TResult finish = [target = line.Target, ownProcess, done](int result) {
        ReportCommandResult(target, result, ownProcess);
        if (done)
            done(result);
    };
    if (!Ready()) {
        finish(-1);
        return;
    }
    // Asked to end: the jobs under way are being stopped, and no new one starts.
    if (FEnding) {
        FQuestions.ShowError(
            LookupMessage("The program is ending; the command was not carried out.", "strCommandWhileEnding"));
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
        if (command == "/l")
            LoadProfile(*line.ProfilePath, true, finish);
        else
            SaveProfile(*line.ProfilePath, finish);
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
        DisableMods(line.Names, finish);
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
            for (const QString &text : DescribeDeployReport(*report).split(u'\n'))
                PrintError(text);
            finish(report->Problems());
        });
        return;
    }
    if (line.Empty)
        PrintError("The forwarded command line held nothing to carry out.");
    finish(-1);
}

void TGameSession::RunForwarded(const QStringList &params, const std::function<void(int, const QString &)> &done)
{
    // The messages of this command only: taken from when the jobs before it have ended.
    auto capture = std::make_shared<std::unique_ptr<TConsoleCapture>>();
    if (FJobs->Busy())
        FJobs->Submit([](const TJobContext &) {},
                      [capture](const TJobOutcome &) { *capture = std::make_unique<TConsoleCapture>(); });
    else
        *capture = std::make_unique<TConsoleCapture>();
    const auto finish = [capture, done](int result) {
        const QString messages = *capture ? (*capture)->Text() : QString();
        capture->reset();
        done(result, messages);
    };
    try {
        RunCommandLine(ParseCommandLine(params), false, finish);
    } catch (const QvoraError &error) {
        FQuestions.ShowError(error.message());
        finish(-1);
    }
}
