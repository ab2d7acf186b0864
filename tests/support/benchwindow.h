#pragma once
// For benchmarks that open the main window: a game folder whose settings name the mods
// folder, and questions that are answered No without a window.
#include "app/dialogs.h"

#include <QFile>
#include <QString>

class TSilentDialogs : public TQtDialogs {
public:
    TAnswer MessageBox(QWidget *, const QString &, const QString &, TButtons, TIcon) override
    {
        return anNo;
    }
};

// Writes the settings file of the game folder (ending in "/"): mods folder "MODS".
inline bool WriteGameSettings(const QString &game)
{
    QFile settings(game + "QVORA.ini");
    return settings.open(QIODevice::WriteOnly) && settings.write("[MODS FOLDER]\r\nName=MODS\r\n") > 0;
}
