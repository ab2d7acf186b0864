#pragma once
// The command line for scripts, parsed once: the process's own arguments and those that a
// later start forwards go through ParseCommandLine, and the main window carries the result
// out (ProcessParams).
#include <QString>
#include <QStringList>

#include <optional>

struct TCommandLine {
    // No argument at all (a forwarded command line that held only "/x", for example).
    bool Empty = true;
    // The first argument, lower-cased: "/l", "/s", "/e", "/d", "/da", "/c" (check what is
    // deployed); anything else does nothing.
    QString Command;
    // "/e", "/d": the arguments after the command, up to the first one beginning with "/".
    QStringList Names;
    // "/l", "/s": the second argument; none when it is missing or is the switch "/x". It is a
    // file name, never a switch: "/home/xavier/p.qvp" holds both "/h" and "/x".
    std::optional<QString> ProfilePath;
    // "/h<n>": the window the result is reported to; the last such switch wins. Every
    // top-level window (0xFFFF) when there is none.
    int Target = 0xFFFF;
    // The complete message when a "/h" value is not an integer; nothing is carried out then.
    QString TargetError;
    // "/x" somewhere outside the profile's file name: close the program after the command.
    bool CloseAfterwards = false;
};

// args: without the program's own path.
TCommandLine ParseCommandLine(const QStringList &args);

// True when the command line needs no window: a command with "/x", whose result is all a
// script wants (the window is built only for questions that have a screen to be asked on).
bool NeedsNoWindow(const TCommandLine &line);
