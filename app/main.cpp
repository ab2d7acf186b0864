// Program entry: --help and --version, the game folder, single-instance claim, the windows,
// the language file, the message loop.
#include "app/application.h"
#include "app/checkprevious.h"
#include "app/commandline.h"
#include "app/dialogs.h"
#include "app/gamefolderdialog.h"
#include "app/mainform.h"
#include "app/modfldrsel.h"
#include "app/usage.h"
#include "base/console.h"
#include "base/error.h"
#include "engine/filesaltered.h"
#include "i18n/format.h"
#include "i18n/languagechoice.h"
#include "i18n/translate.h"
#include "i18n/xl8.h"
#include "library/find.h"
#include "library/gamefolders.h"
#include "platform/paths.h"
#include "platform/termsignals.h"
#include "session/headless.h"
#include "snapshot/compare.h"
#include "update/about.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

int main(int argc, char **argv)
{
    // Answered before anything else: they need no display and concern no running instance.
    switch (InfoRequest(argc, argv)) {
    case TInfoRequest::Help:
        std::fputs(UsageText().constData(), stdout);
        return 0;
    case TInfoRequest::Version:
        std::fputs(VersionText().constData(), stdout);
        return 0;
    case TInfoRequest::None:
        break;
    }
    const bool noDisplay = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
                           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // A command line that closes afterwards ("/x") with no screen to show a window on runs the
    // game session alone: no widget is built.
    QStringList rawArgs;
    for (int i = 1; i < argc; ++i)
        rawArgs << QString::fromLocal8Bit(argv[i]);
    const bool withoutWindow = NeedsNoWindow(ParseCommandLine(rawArgs)) &&
                               (noDisplay || qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"));
    // Qt aborts obscurely without a display; say what to do instead.
    if (noDisplay && !withoutWindow) {
        PrintError("no display found; start it from a desktop session, under xvfb-run, or with "
                   "QT_QPA_PLATFORM=offscreen for scripted command lines.");
        return 1;
    }
    try {
        PrepareRuntimeFolder();
    } catch (const QvoraError &e) {
        PrintError(e.message());
        return 1;
    }
    std::unique_ptr<QCoreApplication> application;
    if (withoutWindow)
        application = std::make_unique<QCoreApplication>(argc, argv);
    else
        application = std::make_unique<TApplication>(argc, argv);
    QCoreApplication::setApplicationName("Modvane");
    const QStringList args = QCoreApplication::arguments().mid(1);
    LanguageFile = OpenLanguageFile(ChooseLanguageFile(
        paths::withTrailingSlash(QCoreApplication::applicationDirPath()), MessagesLocale()));

    // Started from the desktop's menu the working folder is the home folder: nothing may be
    // created there, so the game folder is asked for first, and a script is refused.
    const QString startFolder = QDir::currentPath();
    if (IsOutsideGameFolder(startFolder)) {
        if (!args.isEmpty()) {
            PrintError(OutsideGameFolderRule(startFolder));
            PrintCommandResult(-1);
            return 1;
        }
        if (withoutWindow || IsHeadless()) {
            PrintError(OutsideGameFolderRule(startFolder) + " " +
                       LookupMessage("There is no screen to ask for the game folder on.", "strNoScreenForGameFolder"));
            return 1;
        }
        TQtDialogs dialogs;
        const std::optional<QString> chosen = GameFolderToStartIn(dialogs, startFolder);
        if (!chosen)
            return 0;
        if (!QDir::setCurrent(*chosen)) {
            PrintError(FormatMessage(LookupMessage("Cannot change into the game folder \"%s\".",
                                                   "strCannotEnterGameFolder"),
                                     {*chosen}));
            return 1;
        }
    }
    const QString game = paths::withTrailingSlash(QDir::currentPath());

    int forwardedResult = -1;
    try {
        if (ClaimInstance(QCoreApplication::applicationFilePath(), game, 1, args, forwardedResult)) {
            // The running instance carried the command out; its result is printed here.
            if (!args.isEmpty())
                PrintCommandResult(forwardedResult);
            return 0;
        }
    } catch (const QvoraError &e) {
        PrintError(e.message());
        return 1;
    }

    if (withoutWindow) {
        const int code = RunWithoutWindow(game, ParseCommandLine(args));
        try {
            ReleaseInstance();
        } catch (const QvoraError &e) {
            PrintError(e.message());
        }
        return code;
    }

    // SIGTERM and SIGINT close the main window as its close button does. Before the window
    // exists only a question can be open (the first-run window): nothing is under way then, and
    // the program ends at once, leaving the game folder as it was.
    TfrmMainForm *mainForm = nullptr;
    const TermSignals termSignals([&mainForm] {
        if (mainForm) {
            mainForm->close();
            return;
        }
        if (!QApplication::activeModalWidget())
            return;
        try {
            ReleaseInstance();
        } catch (const QvoraError &e) {
            PrintError(e.message());
        }
        std::fflush(nullptr);
        std::_Exit(0);
    });

    mainForm = new TfrmMainForm(nullptr, args);
    mainForm->SetTermSignals(&termSignals);
    frmFind = new TfrmFind(mainForm);
    frmMFNm = new TfrmMFNm(game, mainForm);
    frmCompare = new TfrmCompare(mainForm->Dialogs(), mainForm->Session(), mainForm);
    frmAbout = new TfrmAbout(mainForm->Dialogs(), mainForm);

    if (LanguageFile)
        TranslateForms({mainForm, frmFilesAltered, frmFind, frmCompare, frmAbout}, *LanguageFile);

    mainForm->show();
    const int code = QApplication::exec();
    delete std::exchange(mainForm, nullptr);
    try {
        ReleaseInstance();
    } catch (const QvoraError &e) {
        PrintError(e.message());
    }
    return code;
}
