#pragma once
// The application object: an error that leaves an event handler is shown in a message box
// with its text, and the program goes on.
#include <QApplication>

class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
    // Shows an error's text to the user (message box; also standard error when no display).
    static void ShowError(const QString &text);
};
