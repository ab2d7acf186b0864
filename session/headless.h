#pragma once
// A command line that needs no window ("/x" and no screen to show one on): the game session
// alone, without a widget. Forwarded command lines from later starts go to the same session
// while it runs; it ends once its own command and those are done.
#include "app/commandline.h"

#include <QString>

// Call with a QCoreApplication made and this process registered as the instance
// (ClaimInstance). gameFolder ends with "/". Returns the process's exit code; the command's
// result has been printed.
int RunWithoutWindow(const QString &gameFolder, const TCommandLine &line);
