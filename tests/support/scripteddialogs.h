#pragma once
// Scripted answers for every question the main window asks (message boxes, file dialogs,
// addresses to open, the folder picker, the progress of file operations); each one shown is
// recorded.
#include "app/dialogs.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TScriptedDialogs : public TDialogs {
public:
    struct Shown {
        QString text, title;
        TButtons buttons;
        TIcon icon;
    };
    QList<Shown> shown;
    QList<TAnswer> answers; // taken in order; an empty queue answers No / Cancel / OK (Cancel for Yes-No-Cancel)
    QStringList openedUrls;
    QStringList errors;         // errors that ended an action or a command
    QString fileToOpen, fileToSave;
    QString folderToPick;       // the folder picker's answer (empty: cancelled)
    QStringList pickPrompts;    // the prompt of every folder picker shown
    int progressCalls = 0;      // how often a file operation reported its progress
    int cancelAtProgress = 0;   // the call (from 1) at which Cancel is pressed; 0: never
    int progressEnds = 0;
    bool headless = false;      // windows that wait for the user are not shown, as without a screen
    std::function<void()> onMessage; // called as each message box is shown, before it is answered

    TAnswer MessageBox(QWidget *, const QString &text, const QString &title, TButtons buttons,
                       TIcon icon) override
    {
        shown.append({text, title, buttons, icon});
        if (onMessage)
            onMessage();
        if (!answers.isEmpty())
            return answers.takeFirst();
        return buttons == btYesNo ? anNo : buttons == btOk ? anOk : anCancel;
    }
    // The real window, so that tests answer it with its own buttons.
    bool ExecWarning(QDialog *window, const QString &) override
    {
        return window->exec() == QDialog::Accepted;
    }
    // The real window, answered by the test, unless headless.
    bool ExecModal(QDialog *window) override
    {
        if (headless)
            return false;
        window->exec();
        return true;
    }
    QString OpenFile(TLazyFileDialog &) override { return fileToOpen; }
    QString SaveFile(TLazyFileDialog &) override { return fileToSave; }
    void OpenUrl(const QString &url) override { openedUrls << url; }
    QString PickFolder(const QString &prompt, const QString &) override
    {
        pickPrompts << prompt;
        return folderToPick;
    }
    bool Progress(QWidget *, const QString &, const QString &, int) override
    {
        return ++progressCalls != cancelAtProgress;
    }
    void EndProgress() override { ++progressEnds; }
    void ShowError(const QString &text) override { errors << text; }
};
