#pragma once
// Output for whoever started the program from a terminal or a script.
#include <QString>
#include <QStringList>

// One line "qvora: <text>" on standard error, written at once.
void PrintError(const QString &text);
// The command's result as one line holding only the decimal number, on standard output.
void PrintCommandResult(int result);

// Keeps a copy of every line PrintError writes, on any thread, while it lives: what one
// command said, for the start of the program that forwarded it.
class TConsoleCapture {
public:
    TConsoleCapture();
    ~TConsoleCapture();
    TConsoleCapture(const TConsoleCapture &) = delete;
    TConsoleCapture &operator=(const TConsoleCapture &) = delete;
    // The lines so far, each without the "qvora: " prefix, joined by line breaks.
    QString Text() const;

private:
    friend void PrintError(const QString &text);
    QStringList FLines; // guarded by the captures' lock
};
