#pragma once
// For benchmarks that open the main window: a game folder whose settings name the mods
// folder, and questions that are answered No without a window.
#include "app/dialogs.h"
#include "engine/activationrecord.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>

#include <functional>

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

// Creates count mod folders in the mods folder (ending in "/"), named by name(i); every fifth
// one is activated in the activation record.
inline void MakeModLibrary(const QString &mods, int count, const std::function<QString(int)> &name)
{
    QStringList activated;
    for (int i = 0; i < count; ++i) {
        QDir().mkpath(mods + name(i));
        if (i % 5 == 0)
            activated << name(i);
    }
    TActivationRecord(mods).RewriteMods(activated);
}

// A game folder in dir, its settings written, holding a library of count mods (MakeModLibrary),
// made the current folder as the program expects of a game folder. Returns its mods folder, or
// an empty string when the settings cannot be written.
inline QString MakeBenchGame(const QTemporaryDir &dir, int count, const std::function<QString(int)> &name)
{
    const QString game = dir.path() + "/";
    if (!WriteGameSettings(game))
        return {};
    MakeModLibrary(game + "MODS/", count, name);
    QDir::setCurrent(game);
    return game + "MODS/";
}
