/*
 * Each TShellUi call a file operation makes from a job becomes a closure that TJobContext::Ask
 * runs on the runner's thread, where FWindow answers. The int Ask returns carries the answer back
 * as a bool or a TReplace.
 */
#include "jobs/shellui.h"

bool TJobShellUi::Confirm(const QString &title, const QString &text)
{
    return FContext.Ask([&] { return int(FWindow.Confirm(title, text)); }) != 0;
}

TShellUi::TReplace TJobShellUi::AskReplace(const QString &title, const QString &text)
{
    return TReplace(FContext.Ask([&] { return int(FWindow.AskReplace(title, text)); }));
}

bool TJobShellUi::Progress(const QString &title, const QString &text, int percent)
{
    // Progress turns false once the job is cancelled, so the file operation stops even when the
    // window says go on.
    return FContext.Ask([&] { return int(FWindow.Progress(title, text, percent)); }) != 0 && !FContext.Cancelled();
}

void TJobShellUi::EndProgress()
{
    FContext.Ask([&] {
        FWindow.EndProgress();
        return 0;
    });
}

void TJobShellUi::Error(const QString &title, const QString &text)
{
    FContext.Ask([&] {
        FWindow.Error(title, text);
        return 0;
    });
}
