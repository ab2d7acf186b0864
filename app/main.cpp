// Program entry: single-instance claim, the windows, the language file, the message loop.
#include "app/application.h"
#include "app/checkprevious.h"
#include "app/mainform.h"
#include "app/modfldrsel.h"
#include "base/console.h"
#include "base/error.h"
#include "engine/filesaltered.h"
#include "i18n/translate.h"
#include "i18n/xl8.h"
#include "library/find.h"
#include "platform/paths.h"
#include "platform/termsignals.h"
#include "snapshot/compare.h"
#include "update/about.h"

#include <QDir>

int main(int argc, char **argv)
{
    // Qt aborts obscurely without a display; say what to do instead.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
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
    TApplication app(argc, argv);
    QApplication::setApplicationName("Modvane");
    const QStringList args = QApplication::arguments().mid(1);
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

    auto *mainForm = new TfrmMainForm(nullptr, args);
    frmFind = new TfrmFind(mainForm);
    frmMFNm = new TfrmMFNm(game, mainForm);
    frmCompare = new TfrmCompare(mainForm->Dialogs(), mainForm->Jobs(), mainForm);
    frmAbout = new TfrmAbout(mainForm->Dialogs(), mainForm);

    LanguageFile = OpenLanguageFile(paths::withTrailingSlash(QCoreApplication::applicationDirPath()) +
                                    "QVORA.lng");
    if (LanguageFile)
        TranslateForms({mainForm, frmFilesAltered, frmFind, frmCompare, frmAbout}, *LanguageFile);

    const TermSignals termSignals([mainForm] { mainForm->close(); });
    mainForm->SetTermSignals(&termSignals);
    mainForm->show();
    const int code = QApplication::exec();
    delete mainForm;
    try {
        ReleaseInstance();
    } catch (const QvoraError &e) {
        PrintError(e.message());
    }
    return code;
}
