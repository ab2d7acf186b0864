#include "base/console.h"

#include <cstdio>

void PrintError(const QString &text)
{
    std::fprintf(stderr, "qvora: %s\n", qPrintable(text));
    std::fflush(stderr);
}

void PrintCommandResult(int result)
{
    std::printf("%d\n", result);
    std::fflush(stdout);
}
