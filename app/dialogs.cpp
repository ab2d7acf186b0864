/*
 * Implements the program's dialogs on Qt widgets, with a headless mode detected through the
 * offscreen platform. Headless, no method opens a window. Message boxes print to standard error
 * and give a cautious answer, warnings count as not accepted, and pickers return empty strings.
 * Progress always continues. One progress dialog is made at first use and kept until EndProgress.
 */
#include "app/dialogs.h"

#include "app/application.h"
#include "app/lazyfiledialog.h"
#include "base/console.h"

#include "i18n/xl8.h"
#include "update/browsefolder.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QUrl>

#include <algorithm>

void HideCompletionPopups(QWidget *window)
{
    // Called after a file dialog closes, so that a completer popup left open does not stay on
    // screen.
    for (QCompleter *completer : window->findChildren<QCompleter *>())
        if (completer->popup())
            completer->popup()->hide();
}

bool IsHeadless()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget *parent, const QString &text, const QString &title,
                                            TDialogs::TButtons buttons, TDialogs::TIcon icon)
{
    auto box = std::make_unique<QMessageBox>(parent);
    // Plain text keeps markup-like characters in messages from being rendered as rich text.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setWindowTitle(title);
    switch (icon) {
    case TDialogs::icInformation: box->setIcon(QMessageBox::Information); break;
    case TDialogs::icWarning: box->setIcon(QMessageBox::Warning); break;
    case TDialogs::icError: box->setIcon(QMessageBox::Critical); break;
    case TDialogs::icQuestion: box->setIcon(QMessageBox::Question); break;
    case TDialogs::icNone: break;
    }
    switch (buttons) {
    case TDialogs::btOk:
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case TDialogs::btOkCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case TDialogs::btYesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case TDialogs::btYesNoCancel:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    return box;
}

TDialogs::TAnswer TQtDialogs::MessageBox(QWidget *parent, const QString &text,
                                         const QString &title, TButtons buttons, TIcon icon)
{
    if (IsHeadless()) {
        PrintError(title + ": " + text);
        // Headless answers are No for Yes/No, Ok for a lone Ok and Cancel otherwise, so a question
        // is never answered yes without a user.
        return buttons == btYesNo ? anNo : buttons == btOk ? anOk : anCancel;
    }
    switch (MakeMessageBox(parent, text, title, buttons, icon)->exec()) {
    case QMessageBox::Ok: return anOk;
    case QMessageBox::Yes: return anYes;
    case QMessageBox::No: return anNo;
    // Any other result, such as Cancel, maps to No for a Yes/No box and to Cancel otherwise.
    default: return buttons == btYesNo ? anNo : anCancel;
    }
}

TQtDialogs::TQtDialogs() = default;
TQtDialogs::~TQtDialogs() = default;

bool TQtDialogs::ExecWarning(QDialog *window, const QString &report)
{
    if (IsHeadless()) {
        // CRLF breaks in the report become spaces, so the warning fits the single line PrintError
        // writes.
        PrintError(window->windowTitle() + ": " + QString(report).replace("\r\n", " ").trimmed() +
                   " Not enabled: nobody can confirm without a screen.");
        return false;
    }
    return window->exec() == QDialog::Accepted;
}

bool TQtDialogs::ExecModal(QDialog *window)
{
    if (IsHeadless())
        return false;
    // True means only that the dialog was shown; its own result is ignored.
    window->exec();
    return true;
}

static QString RunFileDialog(TLazyFileDialog &dialog)
{
    if (IsHeadless())
        return {};
    QFileDialog *fd = dialog.Dialog();
    const int result = fd->exec();
    HideCompletionPopups(fd);
    // A rejected dialog and an empty selection both give an empty string, as headless does.
    if (result != QDialog::Accepted || fd->selectedFiles().isEmpty())
        return {};
    return fd->selectedFiles().first();
}

QString TQtDialogs::OpenFile(TLazyFileDialog &dialog) { return RunFileDialog(dialog); }
QString TQtDialogs::SaveFile(TLazyFileDialog &dialog) { return RunFileDialog(dialog); }

void TQtDialogs::OpenUrl(const QString &url)
{
    // The program's own paths are absolute and taken exactly as they are: a guess at what a
    // user meant would drop blanks at the end of a mod's name and open another mod's folder.
    const QUrl target = url.startsWith(u'/') ? QUrl::fromLocalFile(url) : QUrl(url);
    QDesktopServices::openUrl(target);
}

QString TQtDialogs::PickFolder(const QString &prompt, const QString &startFolder)
{
    if (IsHeadless())
        return {};
    return ::PickFolder(prompt, startFolder);
}

bool TQtDialogs::Progress(QWidget *parent, const QString &title, const QString &text, int percent)
{
    // Without a screen nobody could press Cancel: the work simply runs.
    if (IsHeadless())
        return true;
    // Created once and reused for each update until EndProgress drops it; with a 500 ms minimum
    // duration, quick work ends before it shows.
    if (!FProgress) {
        FProgress = std::make_unique<QProgressDialog>(parent);
        FProgress->setObjectName("dlgProgress");
        FProgress->setWindowModality(Qt::WindowModal);
        FProgress->setCancelButtonText(LookupMessage("Cancel", "strCancel"));
        FProgress->setRange(0, 100);
        FProgress->setMinimumDuration(500);
        FProgress->setMinimumWidth(420);
    }
    FProgress->setWindowTitle(title);
    FProgress->setLabelText(text);
    // A modal progress window lets its own Cancel button be pressed in setValue.
    FProgress->setValue(std::clamp(percent, 0, 99));
    // False once Cancel has been pressed, telling the caller to stop.
    return !FProgress->wasCanceled();
}

void TQtDialogs::ShowError(const QString &text)
{
    TApplication::ShowError(text);
}

void TQtDialogs::EndProgress()
{
    FProgress.reset();
}
