#pragma once
// Shared by the window tests: a temporary game folder with the main window opened on it,
// answered by scripted dialogs, and an answer for the next modal window.
#include "app/mainform.h"
#include "jobs/jobrunner.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"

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
#include <optional>

// Starts one of the window's actions (start gets the function that hears its result), handles
// events until its job has ended, and returns the result.
inline int Await(const std::function<void(const TfrmMainForm::TResult &)> &start)
{
    std::optional<int> result;
    start([&result](int value) { result = value; });
    while (!result)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return *result;
}

// Handles events until the window's runner has no job left.
inline void AwaitJobs(TfrmMainForm *form)
{
    while (form->Jobs().Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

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
