#pragma once
// Messages for whoever started the program from a terminal or a script.
#include <QString>

// One line "qvora: <text>" on standard error, written at once.
void PrintError(const QString &text);
