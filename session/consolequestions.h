#pragma once
// The answers of a command line run without a window: nobody can confirm, so each question
// takes the answer that changes nothing; everything told goes to standard error.
#include "session/sessionquestions.h"

class TConsoleQuestions : public TSessionQuestions {
public:
    bool ConfirmConflicts(const QString &modName, const QString &report) override;
    bool ConfirmWithoutLog(const QString &modName) override;
    void CannotDisable(const QString &modName, const QString &overwriters) override;
    void ShowError(const QString &text) override;
    void ProfileRefused(const QString &missing) override;
    void Notice(const QString &text) override;
    void ListsChanged(const TModLists &) override {}
    void ModsChanged() override {}
};
