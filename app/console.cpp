/*
 * Writes prefixed error lines to standard error, flushed so they appear at once.
 */
#include "app/console.h"

#include <cstdio>

void PrintError(const QString &text)
{
    std::fprintf(stderr, "qvora: %s\n", qPrintable(text));
    std::fflush(stderr);
}
