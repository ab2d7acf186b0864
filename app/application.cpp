/*
 * Catches QvoraError and standard exceptions escaping any event handler, reports their text on
 * standard error and, when there is a screen, in a modal box, and lets the event loop run on.
 */
#include "app/application.h"

#include "app/dialogs.h"
#include "base/console.h"
#include "base/error.h"

#include <QMessageBox>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const QvoraError &e) {
        ShowError(e.message());
    } catch (const std::exception &e) {
        ShowError(QString::fromLocal8Bit(e.what()));
    }
    // An event whose handler threw counts as not handled.
    return false;
}

void TApplication::ShowError(const QString &text)
{
    PrintError(text);
    // Without a screen nobody could close the box: standard error is the report then.
    if (IsHeadless())
        return;
    MakeMessageBox(nullptr, text, applicationName(), TDialogs::btOk, TDialogs::icError)->exec();
}
