#pragma once
// The mods folder's name: a single plain folder name inside the game folder. Whatever names
// it (the first-run window, "QVORA.ini", a language file's default) is checked by this rule
// before any folder is created from it, so that the backup store, the install logs and the
// list of mods never land outside the game folder or in the game folder itself.
#include <QString>

// Why name cannot name the mods folder in gameFolder (ending in "/"), as a sentence for the
// user; empty when it can. Refused: what the stores cannot carry back (RecordableModNameProblem:
// the empty name, "." and "..", separators and the other characters Windows refuses, control
// characters, blanks at either end) and the name of a file in the game folder.
QString ModsFolderNameRefusal(const QString &gameFolder, const QString &name);

// The folder of the game folder (ending in "/") whose name is name without regard to letter
// case: name itself when it is a folder there, else the first such folder in name order; name
// when there is none. Many games ship a "Mods" folder of their own: the mods folder is then
// that folder, not a second one beside it whose name differs only in case (one folder on
// Windows, where the name is the same).
QString ExistingModsFolderName(const QString &gameFolder, const QString &name);

// Says on standard error that, with no screen to ask on, name was taken as the mods folder's
// name (the game folder's own folder of that name when there is one) and stored in settingsPath.
void PrintModsFolderTaken(const QString &gameFolder, const QString &name, const QString &settingsPath);

// The message for a mods folder's name stored in settingsPath that cannot be used (problem:
// ModsFolderNameRefusal's sentence).
QString StoredModsFolderNameRefused(const QString &settingsPath, const QString &problem);
