#pragma once
// Choosing the mods folder's name at start-up.
#include <QString>

class QWidget;
class TDialogs;

// The stored "MODS FOLDER"/"Name" of the game folder's settings when the rule of
// ModsFolderNameRefusal takes it. Otherwise (none stored yet, or one the rule refuses, which
// the user is told) the first-run window asks until it gets a name the rule takes; closed
// without a name, it means "MODS". A name that a folder of the game folder has in another
// letter case is taken as that folder spells it (ExistingModsFolderName). Without a screen
// nobody can answer: the window's default text is taken ("MODS" when the rule refuses it) and
// one line on standard error says so. The chosen name is stored. Raises QvoraError when the
// settings cannot be written.
QString ChooseModsFolderName(TDialogs &dialogs, QWidget *parent, const QString &gameFolder);
