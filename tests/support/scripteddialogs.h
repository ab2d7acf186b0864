#pragma once
// Scripted answers for every question the main window asks (message boxes, file dialogs,
// addresses to open); each one shown is recorded.
#include "app/dialogs.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class TScriptedDialogs : public TDialogs {
public:
    struct Shown {
        QString text, title;
        TButtons buttons;
        TIcon icon;
    };
    QList<Shown> shown;
    QList<TAnswer> answers; // taken in order; an empty queue answers No / Cancel / OK
    QStringList openedUrls;
    QString fileToOpen, fileToSave;

    TAnswer MessageBox(QWidget *, const QString &text, const QString &title, TButtons buttons,
                       TIcon icon) override
    {
        shown.append({text, title, buttons, icon});
        if (!answers.isEmpty())
            return answers.takeFirst();
        return buttons == btYesNo ? anNo : buttons == btOkCancel ? anCancel : anOk;
    }
    // The real window, so that tests answer it with its own buttons.
    bool ExecWarning(QDialog *window, const QString &) override
    {
        return window->exec() == QDialog::Accepted;
    }
    QString OpenFile(QWidget *) override { return fileToOpen; }
    QString SaveFile(QWidget *) override { return fileToSave; }
    void OpenUrl(const QString &url) override { openedUrls << url; }
};
