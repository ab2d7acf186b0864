// The window side of the update check: the busy pointer and the end of the program.
#include "update/chk4updt2.h"

#include "platform/ini.h"

#include <QApplication>
#include <QWidget>

void CheckForUpdates(QWidget *Owner, TDialogs &Dialogs, const QString &GameFolder)
{
    // A second click while a check runs would only ask the server twice.
    if (Owner->findChild<TUpdateCheck *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto *check = new TUpdateCheck(Dialogs, Owner, UpdateServerAddress(IniFile(GameFolder + "QVORA.ini")),
                                   Owner);
    // The window keeps working during the download, so the pointer says "busy", not "wait".
    QObject::connect(check, &TUpdateCheck::waiting, Owner, [Owner](bool on) {
        if (on)
            Owner->setCursor(Qt::BusyCursor);
        else
            Owner->unsetCursor();
    });
    QObject::connect(check, &TUpdateCheck::quitRequested, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(check, &TUpdateCheck::finished, check, &QObject::deleteLater);
    try {
        check->Start();
    } catch (...) {
        delete check;
        throw;
    }
}
