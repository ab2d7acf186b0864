#include "app/dialogs.h"
#include "base/console.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

bool IsHeadless()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

TDialogs::TAnswer TQtDialogs::MessageBox(QWidget *parent, const QString &text,
                                         const QString &title, TButtons buttons, TIcon icon)
{
    if (IsHeadless()) {
        PrintError(title + ": " + text);
        return buttons == btYesNo ? anNo : buttons == btOkCancel ? anCancel : anOk;
    }
    QMessageBox box(parent);
    box.setText(text);
    box.setWindowTitle(title);
    switch (icon) {
    case icInformation: box.setIcon(QMessageBox::Information); break;
    case icWarning: box.setIcon(QMessageBox::Warning); break;
    case icError: box.setIcon(QMessageBox::Critical); break;
    case icQuestion: box.setIcon(QMessageBox::Question); break;
    case icNone: break;
    }
    switch (buttons) {
    case btOk:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case btOkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case btYesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return anOk;
    case QMessageBox::Yes: return anYes;
    case QMessageBox::No: return anNo;
    default: return buttons == btYesNo ? anNo : anCancel;
    }
}

bool TQtDialogs::ExecWarning(QDialog *window, const QString &report)
{
    if (IsHeadless()) {
        PrintError(window->windowTitle() + ": " + QString(report).replace("\r\n", " ").trimmed() +
                   " Not enabled: nobody can confirm without a screen.");
        return false;
    }
    return window->exec() == QDialog::Accepted;
}

static QString RunFileDialog(QWidget *dialog)
{
    if (IsHeadless())
        return {};
    auto *fd = qobject_cast<QFileDialog *>(dialog);
    if (!fd || fd->exec() != QDialog::Accepted || fd->selectedFiles().isEmpty())
        return {};
    return fd->selectedFiles().first();
}

QString TQtDialogs::OpenFile(QWidget *dialog) { return RunFileDialog(dialog); }
QString TQtDialogs::SaveFile(QWidget *dialog) { return RunFileDialog(dialog); }

void TQtDialogs::OpenUrl(const QString &url)
{
    const QUrl target = QUrl::fromUserInput(url);
    QDesktopServices::openUrl(target);
}
