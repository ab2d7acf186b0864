#include "session/headless.h"

#include "app/checkprevious.h"
#include "app/modsfolder.h"
#include "app/settings.h"
#include "base/console.h"
#include "base/error.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "platform/termsignals.h"
#include "session/consolequestions.h"
#include "session/gamesession.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

const QString DefaultModsFolderName = QStringLiteral("MODS");

// The stored name of the mods folder; without a usable one, nobody can be asked: "MODS" (the
// game's own folder of that name in any letter case) is taken and stored, which standard error
// says.
QString ModsFolderName(const QString &gameFolder)
{
    TGameSettings settings(gameFolder);
    const QString stored = settings.ModsFolderName();
    if (!stored.isEmpty()) {
        const QString problem = ModsFolderNameRefusal(gameFolder, stored);
        if (problem.isEmpty())
            return stored;
        PrintError(StoredModsFolderNameRefused(settings.Path(), problem));
    }
    // The game's own folder of that name in any letter case is the mods folder, as the first-run
    // window proposes it.
    const QString name = ExistingModsFolderName(gameFolder, DefaultModsFolderName);
    PrintModsFolderTaken(gameFolder, name, settings.Path());
    settings.SetModsFolderName(name);
    return name;
}

} // namespace

int RunWithoutWindow(const QString &gameFolder, const TCommandLine &line)
{
    TConsoleQuestions questions;
    TGameSession session(questions);
    try {
        session.Prepare(TModFolders::ForGame(gameFolder, ModsFolderName(gameFolder)));
        TGameSettings(gameFolder).SetProgramPath(QCoreApplication::applicationFilePath());
    } catch (const QvoraError &error) {
        PrintError(error.message());
        ReportCommandResult(line.Target, -1, true);
        return 0;
    }
    // Ends once no job is left: the own command's, and those forwarded meanwhile.
    bool ownDone = false;
    const auto quitWhenIdle = [&] {
        if (!ownDone || session.Jobs().Busy())
            return;
        // Later starts find no taker from now on: they wait for this process to end.
        RemoveCopyDataHook();
        QCoreApplication::quit();
    };
    QObject::connect(&session.Jobs(), &TJobRunner::BusyChanged, &session, [&](bool busy) {
        if (!busy)
            quitWhenIdle();
    });
    // SIGTERM and SIGINT stop the work under way (an enable is put back) and end the program.
    const TermSignals termSignals([&] { session.End(); });
    session.SetEnding([&termSignals] { return termSignals.Pending(); });
    InstallCopyDataHook({}, TForwardedParams([&](const QStringList &params, const TForwardedDone &done) {
        session.RunForwarded(params, done);
    }));
    const auto ownEnded = [&](int) {
        ownDone = true;
        quitWhenIdle();
    };
    try {
        session.RunCommandLine(line, true, ownEnded);
    } catch (const QvoraError &) {
        // Said on standard error already; a script must not hang on it.
        ReportCommandResult(0xFFFF, -1, true);
        ownEnded(-1);
    }
    const int code = ownDone && !session.Jobs().Busy() ? 0 : QCoreApplication::exec();
    RemoveCopyDataHook();
    return code;
}
