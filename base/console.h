#pragma once
// Output for whoever started the program from a terminal or a script.
#include <QString>

// One line "qvora: <text>" on standard error, written at once.
void PrintError(const QString &text);
// The command's result as one line holding only the decimal number, on standard output.
void PrintCommandResult(int result);
