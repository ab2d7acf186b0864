#pragma once
// Every modal question and message box of the program goes through this interface, so tests
// can answer them with a script. The program's own implementation uses QMessageBox.
#include <QString>

#include <memory>

class QDialog;
class QMessageBox;
class QProgressDialog;
class QWidget;
class TLazyFileDialog;

class TDialogs {
public:
    enum TButtons { btOk, btOkCancel, btYesNo, btYesNoCancel };
    enum TIcon { icInformation, icWarning, icError, icQuestion, icNone };
    enum TAnswer { anOk, anCancel, anYes, anNo };

    virtual ~TDialogs() = default;
    virtual TAnswer MessageBox(QWidget *parent, const QString &text, const QString &title,
                               TButtons buttons, TIcon icon) = 0;
    // Shows the warning before enabling (a window with Yes and No) and waits for the answer;
    // true for Yes. report is the warning's text, for places where the window cannot show.
    virtual bool ExecWarning(QDialog *window, const QString &report) = 0;
    // Shows a window that only the user can answer (the first-run window) and waits until it
    // has closed; false, without showing it, when nobody can answer (no screen).
    virtual bool ExecModal(QDialog *window) = 0;
    // Open and save file dialogs; an empty result means the user cancelled. A dialog that is
    // not shown is not built.
    virtual QString OpenFile(TLazyFileDialog &dialog) = 0;
    virtual QString SaveFile(TLazyFileDialog &dialog) = 0;
    // Asks the desktop to open a file or address with its usual program.
    virtual void OpenUrl(const QString &url) = 0;
    // The folder picker; the chosen folder's full path, or empty text when cancelled.
    virtual QString PickFolder(const QString &prompt, const QString &startFolder) = 0;
    // Progress of a long file operation, in a window with a Cancel button that appears once
    // the work lasts more than a moment. Called often; returns false once the user cancelled.
    virtual bool Progress(QWidget *parent, const QString &title, const QString &text, int percent) = 0;
    // The operation is over: the progress window closes.
    virtual void EndProgress() = 0;
    // An error that ended an action or a command: standard error, and a message box where
    // there is a screen.
    virtual void ShowError(const QString &text) = 0;
};

// Hides the completion pop-ups of a window's fields. A file dialog that closes while its file
// name's completion list is open (fast typing, then Enter) leaves that list floating over the
// main window, where it swallows the next click.
void HideCompletionPopups(QWidget *window);

// The box every message of the program is shown in. Its text is plain, whatever it holds: a
// "<" in a file name or in a text from the update server is never markup, never a link.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget *parent, const QString &text, const QString &title,
                                            TDialogs::TButtons buttons, TDialogs::TIcon icon);

// True without a screen (the offscreen platform, for scripts): nobody can answer a window.
bool IsHeadless();

// Real message boxes, file dialogs and the desktop's file opener. Without a screen (the
// offscreen platform, for scripts) nobody can answer: each message goes to standard error,
// questions take the answer that changes nothing (No, Cancel) and the warning before
// enabling is declined, so a script never hangs and never takes a risky branch.
class TQtDialogs : public TDialogs {
public:
    TQtDialogs();
    ~TQtDialogs() override;
    bool ExecWarning(QDialog *window, const QString &report) override;
    bool ExecModal(QDialog *window) override;
    TAnswer MessageBox(QWidget *parent, const QString &text, const QString &title,
                       TButtons buttons, TIcon icon) override;
    QString OpenFile(TLazyFileDialog &dialog) override;
    QString SaveFile(TLazyFileDialog &dialog) override;
    void OpenUrl(const QString &url) override;
    QString PickFolder(const QString &prompt, const QString &startFolder) override;
    bool Progress(QWidget *parent, const QString &title, const QString &text, int percent) override;
    void EndProgress() override;
    void ShowError(const QString &text) override;

private:
    std::unique_ptr<QProgressDialog> FProgress;
};
