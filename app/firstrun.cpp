/*
 * Settles the mods folder's name for a game folder. A stored name that ModsFolderNameRefusal
 * accepts is returned at once. Otherwise the first-run window TfrmMFNm is shown again until its
 * name passes that rule, and the result is written back through TGameSettings.
 */
#include "app/firstrun.h"

#include "app/dialogs.h"
#include "app/modfldrsel.h"
#include "app/modsfolder.h"
#include "app/settings.h"
#include "base/console.h"
#include "i18n/format.h"
#include "i18n/xl8.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>

namespace {

const QString DefaultName = QStringLiteral("MODS");

void Refuse(TDialogs &dialogs, QWidget *parent, const QString &text)
{
    dialogs.MessageBox(parent, text, QApplication::applicationName(), TDialogs::btOk, TDialogs::icWarning);
}

} // namespace

QString ChooseModsFolderName(TDialogs &dialogs, QWidget *parent, const QString &gameFolder)
{
    TGameSettings settings(gameFolder);
    const QString stored = settings.ModsFolderName();
    if (!stored.isEmpty()) {
        const QString problem = ModsFolderNameRefusal(gameFolder, stored);
        if (problem.isEmpty())
            return stored;
        // A stored name that the rule refuses is reported together with the settings file's path,
        // and then the window asks as if no name were stored.
        Refuse(dialogs, parent, StoredModsFolderNameRefused(settings.Path(), problem));
    }
    TfrmMFNm window(gameFolder, parent);
    QString name;
    for (;;) {
        // Nobody can answer, so the window's current text is taken unasked, the default replaces
        // it when refused, and the choice is printed.
        if (!dialogs.ExecModal(&window)) {
            name = window.txtMFNm->text();
            if (!ModsFolderNameRefusal(gameFolder, name).isEmpty())
                name = ExistingModsFolderName(gameFolder, DefaultName);
            PrintModsFolderTaken(gameFolder, name, settings.Path());
            break;
        }
        // Closed without a name (no OK): the default, never the game folder itself. A name that
        // a folder of the game has in another letter case is that folder.
        name = ExistingModsFolderName(gameFolder, window.txtMFNm->text().isEmpty() ? DefaultName
                                                                                   : window.txtMFNm->text());
        const QString problem = ModsFolderNameRefusal(gameFolder, name);
        if (problem.isEmpty())
            break;
        // The refusal is shown over the window, which the next pass of the loop opens again.
        Refuse(dialogs, &window, problem);
    }
    settings.SetModsFolderName(name);
    return name;
}
