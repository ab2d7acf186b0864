#include "app/lazyfiledialog.h"

#include <QDir>
#include <QFileDialog>

TLazyFileDialog::TLazyFileDialog(QWidget *parent, const QString &name, TSetup setup)
    : FParent(parent), FName(name), FSetup(std::move(setup)), FStartFolder(QDir::currentPath())
{
}

QFileDialog *TLazyFileDialog::Dialog()
{
    if (FDialog)
        return FDialog;
    // Qt would open it in the folder that any file dialog visited last; it opens where it would
    // have opened had it been built together with its window.
    FDialog = new QFileDialog(FParent, QString(), FStartFolder);
    FDialog->setObjectName(FName);
    if (FSetup)
        FSetup(*FDialog);
    if (!FSelectedPath.isEmpty())
        FDialog->selectFile(FSelectedPath);
    if (!FSelectedName.isEmpty())
        FDialog->selectFile(FSelectedName);
    FSelectedPath.clear();
    FSelectedName.clear();
    return FDialog;
}

void TLazyFileDialog::SelectFile(const QString &fileName)
{
    if (FDialog) {
        FDialog->selectFile(fileName);
        return;
    }
    if (fileName.isEmpty())
        return;
    if (QDir::isRelativePath(fileName)) {
        FSelectedName = fileName;
    } else {
        FSelectedPath = fileName;
        FSelectedName.clear();
    }
}
