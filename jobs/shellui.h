#pragma once
// A file operation run as a job asks its questions and shows its progress on the runner's
// thread: each call goes to the window's own TShellUi there, and the job waits for the answer.
#include "jobs/jobrunner.h"
#include "library/shellfileop.h"

class TJobShellUi : public TShellUi {
public:
    TJobShellUi(const TJobContext &context, TShellUi &window) : FContext(context), FWindow(window) {}
    bool Confirm(const QString &title, const QString &text) override;
    TReplace AskReplace(const QString &title, const QString &text) override;
    bool Progress(const QString &title, const QString &text, int percent) override;
    void EndProgress() override;
    void Error(const QString &title, const QString &text) override;

private:
    const TJobContext &FContext;
    TShellUi &FWindow;
};
