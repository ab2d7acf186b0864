#pragma once
// A menu entry per game folder: a desktop entry in the user's applications folder that starts
// QVORA with that game folder as its working folder (Path=), so that the game's mods are one
// click away in the desktop's menu.
#include <QString>

// The user's applications folder: $XDG_DATA_HOME/applications, by default
// ~/.local/share/applications; ends with "/".
QString UserApplicationsFolder();

// The entry's file name: "qvora-game-" and a digest of the game folder's path, so that every
// folder has its own entry whatever characters its path holds.
QString GameMenuEntryFileName(const QString &gameFolder);

// What the entry names as the program: "qvora" when runningExe is the qvora that the search
// path finds (an installed program, which keeps working when a package moves it), else
// runningExe itself, the absolute path of the program running now.
QString GameMenuProgram(const QString &runningExe);

// The entry's content: named after the game folder, starting program in it. Values are
// written by the desktop entry rules (the program quoted as an argument, "%" doubled,
// backslashes and line breaks escaped), so any path works.
QByteArray GameMenuEntryText(const QString &gameFolder, const QString &program);

// The full path of the game folder's entry in the applications folder.
QString GameMenuEntryPath(const QString &gameFolder);
bool HasGameMenuEntry(const QString &gameFolder);
// Writes the entry (replacing one there) and returns its path. Raises QvoraError naming the
// file when it cannot be written.
QString AddGameMenuEntry(const QString &gameFolder, const QString &program);
// Removes the entry; false when there was none. Raises QvoraError naming the file when it
// cannot be removed.
bool RemoveGameMenuEntry(const QString &gameFolder);

// A desktop entry's string value: "\" "\n" "\t" "\r" escaped, a leading blank as "\s".
QString DesktopEntryString(const QString &value);
// One argument of an Exec value before string escaping: quoted in double quotes when it holds
// a reserved character, with '"', '`', '$' and '\' escaped inside; "%" doubled.
QString DesktopExecArgument(const QString &argument);
