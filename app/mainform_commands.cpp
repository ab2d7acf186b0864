// The command line: the session gives it its meaning; the window closes after a "/x" once the
// commands forwarded meanwhile are done too.
#include "app/mainform.h"
#include "base/error.h"

void TfrmMainForm::ProcessParams(const QStringList &TheParams, bool ownProcess, const TResult &done)
{
    RunCommandLine(ParseCommandLine(TheParams), ownProcess, done);
}

bool TfrmMainForm::RunsAsJob(const TCommandLine &line)
{
    // Those that end at once (a bad target, a profile command without its file, an unknown
    // command) close the window: they wait for it.
    if (!line.TargetError.isEmpty())
        return false;
    const QString &command = line.Command;
    return command == "/e" || command == "/d" || command == "/da" || command == "/c" ||
           ((command == "/l" || command == "/s") && line.ProfilePath);
}

void TfrmMainForm::RunCommandLine(const TCommandLine &line, bool ownProcess, const TResult &done)
{
    const bool close = ownProcess && line.CloseAfterwards;
    FSession->RunCommandLine(line, ownProcess, [this, close, done](int result) {
        if (done)
            done(result);
        // Commands forwarded meanwhile run first: the program closes once they are done.
        if (close)
            CloseWhenIdle();
    });
}
