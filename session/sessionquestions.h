#pragma once
// What a game session asks whoever runs it, and what it tells them: the main window answers
// with its dialogs and shows the lists; a command line without a window answers on the
// console. Every call comes on the thread that owns the session, while the job that asks waits.
#include "engine/modtransaction.h"

#include <QString>

class TSessionQuestions {
public:
    virtual ~TSessionQuestions() = default;
    // The enable of modName would alter files of activated mods (report: one line each): true
    // goes on.
    virtual bool ConfirmConflicts(const QString &modName, const QString &report) = 0;
    // modName has no install log: true takes it off the activated list without touching files.
    virtual bool ConfirmWithoutLog(const QString &modName) = 0;
    // modName cannot be disabled before the mods that overwrote its files (overwriters as read).
    virtual void CannotDisable(const QString &modName, const QString &overwriters) = 0;
    // An error: an action or a mod of a command failed or was refused.
    virtual void ShowError(const QString &text) = 0;
    // A profile was not loaded as it names mods that are missing (missing: their names, each
    // quoted, joined by ", "): nothing was changed.
    virtual void ProfileRefused(const QString &missing) = 0;
    // Something done for the user that they should know of (an interrupted command repaired,
    // files a game update changed kept).
    virtual void Notice(const QString &text) = 0;
    // The lists as a job of several mods leaves them so far, and before its questions.
    virtual void ListsChanged(const TModLists &lists) = 0;
    // A job that changed mods has ended (done or not): the lists are read afresh.
    virtual void ModsChanged() = 0;
};
