#include "update/browsefolder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

bool TBrowseFolder::Execute()
{
    // The folder dialog sits inside a window of its own, so that the prompt stands above the
    // folder tree and not only in the title bar, where window managers cut it short.
    QDialog window(QApplication::activeWindow());
    window.setObjectName("dlgBrowseFolder");
    window.setWindowTitle(FTitle);
    auto *prompt = new QLabel(FTitle, &window);
    prompt->setObjectName("lblPrompt");
    prompt->setTextFormat(Qt::PlainText);
    prompt->setWordWrap(true);
    auto *dialog = new QFileDialog(&window);
    dialog->setObjectName("fdFolder");
    dialog->setWindowFlags(Qt::Widget);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // A start folder that is missing leaves the dialog at its own default.
    if (!FPath.isEmpty() && QFileInfo(FPath).isDir())
        dialog->setDirectory(FPath);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(prompt);
    layout->addWidget(dialog, 1);
    QObject::connect(dialog, &QDialog::finished, &window, &QDialog::done);
    if (window.exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    const QString chosen = QDir::cleanPath(dialog->selectedFiles().first());
    // Only a folder of the file system can be a mod.
    if (!QFileInfo(chosen).isDir())
        return false;
    FPath = chosen;
    return true;
}

QString PickFolder(const QString &prompt, const QString &startFolder)
{
    TBrowseFolder picker;
    picker.SetTitle(prompt);
    picker.SetPath(startFolder);
    return picker.Execute() ? picker.Path() : QString();
}
