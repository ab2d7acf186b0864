#include "update/browsefolder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

bool TBrowseFolder::Execute()
{
    QFileDialog dialog(QApplication::activeWindow(), FTitle);
    dialog.setObjectName("dlgBrowseFolder");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // A start folder that is missing leaves the dialog at its own default.
    if (!FPath.isEmpty() && QFileInfo(FPath).isDir())
        dialog.setDirectory(FPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString chosen = QDir::cleanPath(dialog.selectedFiles().first());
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
