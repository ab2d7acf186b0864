// The window side of the update check: the busy pointer and the end of the program.
#include "update/chk4updt2.h"

#include <QApplication>
#include <QWidget>

void CheckForUpdates(QWidget *Owner, TDialogs &Dialogs)
{
    // A second click while a check runs would only ask the server twice.
    if (Owner->findChild<TUpdateCheck *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto *check = new TUpdateCheck(Dialogs, Owner, UpdateServerAddress(), Owner);
    // The window keeps working during the download, so the pointer says "busy", not "wait".
    QObject::connect(check, &TUpdateCheck::waiting, Owner, [Owner](bool on) {
        if (on)
            Owner->setCursor(Qt::BusyCursor);
        else
            Owner->unsetCursor();
    });
    // The program ends without closing its windows: quit() would close them, and the main
    // window's close handling (its size and place saved) has no business on this path.
    QObject::connect(check, &TUpdateCheck::quitRequested, qApp, [] { QCoreApplication::exit(0); },
                     Qt::QueuedConnection);
    QObject::connect(check, &TUpdateCheck::finished, check, &QObject::deleteLater);
    try {
        check->Start();
    } catch (...) {
        delete check;
        throw;
    }
}
