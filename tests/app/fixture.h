#pragma once
// Shared by the window tests: a temporary game folder, scripted answers for every question
// the main window asks, and small file helpers.
#include "app/dialogs.h"
#include "app/mainform.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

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
    QString fileToOpen, fileToSave;
    QString folderToPick;       // the folder picker's answer (empty: cancelled)
    QStringList pickPrompts;    // the prompt of every folder picker shown
    int progressCalls = 0;      // how often a file operation reported its progress
    int cancelAtProgress = 0;   // the call (from 1) at which Cancel is pressed; 0: never
    int progressEnds = 0;

    TAnswer MessageBox(QWidget *, const QString &text, const QString &title, TButtons buttons,
                       TIcon icon) override
    {
        shown.append({text, title, buttons, icon});
        if (!answers.isEmpty())
            return answers.takeFirst();
        return buttons == btYesNo ? anNo : buttons == btOk ? anOk : anCancel;
    }
    // The real window, so that tests answer it with its own buttons.
    bool ExecWarning(QDialog *window, const QString &) override
    {
        return window->exec() == QDialog::Accepted;
    }
    QString OpenFile(QWidget *) override { return fileToOpen; }
    QString SaveFile(QWidget *) override { return fileToSave; }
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
};

// A game folder whose settings already name the mods folder "MODS".
class TGameFixture {
public:
    QTemporaryDir dir;
    QString game;
    QString mods;
    QString oldCwd;
    TScriptedDialogs dialogs;
    std::unique_ptr<TfrmMainForm> form;

    TGameFixture()
    {
        game = dir.path() + "/";
        mods = game + "MODS/";
        oldCwd = QDir::currentPath();
        WriteBytes(game + "QVORA.ini", "[MODS FOLDER]\r\nName=MODS\r\n");
        QDir().mkpath(mods);
    }
    ~TGameFixture()
    {
        form.reset();
        QDir::setCurrent(oldCwd);
    }
    void AddMod(const QString &name, const QStringList &files = {})
    {
        QDir().mkpath(mods + name);
        for (const QString &f : files)
            WriteBytes(mods + name + "/" + f, ("content of " + name + "/" + f).toUtf8());
    }
    TfrmMainForm *Open(const QStringList &args = {})
    {
        QDir::setCurrent(game);
        form = std::make_unique<TfrmMainForm>(&dialogs, args);
        form->show();
        return form.get();
    }
    static QStringList Captions(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    static int IndexOf(const QListWidget *list, const QString &caption)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == caption)
                return i;
        return -1;
    }
};

// Handles the next modal window that appears (the warning before enabling, for example):
// the handler gets the window and answers it. Polling stops with this object.
class TModalAnswer {
public:
    explicit TModalAnswer(std::function<void(QWidget *)> handler) : FHandler(std::move(handler))
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                FTimer.stop();
                ++count;
                FHandler(modal);
                FTimer.start();
            }
        });
        FTimer.start();
    }
    int count = 0;

private:
    std::function<void(QWidget *)> FHandler;
    QTimer FTimer;
};
