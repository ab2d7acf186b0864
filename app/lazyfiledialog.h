#pragma once
// A file dialog that is built the first time it is shown or looked at. Building one (its icons,
// its file system model, the listing of its folder) costs more than all the rest of a command
// line without a screen, which never shows one.
#include <QPointer>
#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

class TLazyFileDialog {
public:
    using TSetup = std::function<void(QFileDialog &)>;

    TLazyFileDialog() = default;
    // name: the dialog's object name; setup: its settings, given when it is built. It opens in
    // the working folder of this moment, where a dialog built now would open.
    TLazyFileDialog(QWidget *parent, const QString &name, TSetup setup);
    TLazyFileDialog(TLazyFileDialog &&) = default;
    TLazyFileDialog &operator=(TLazyFileDialog &&) = default;
    // One holder per dialog: two would each build their own.
    TLazyFileDialog(const TLazyFileDialog &) = delete;
    TLazyFileDialog &operator=(const TLazyFileDialog &) = delete;

    // The dialog, built on the first call.
    QFileDialog *Dialog();
    QFileDialog *operator->() { return Dialog(); }
    bool Built() const { return !FDialog.isNull(); }
    // QFileDialog::selectFile, remembered until the dialog is built.
    void SelectFile(const QString &fileName);

private:
    QWidget *FParent = nullptr;
    QString FName;
    TSetup FSetup;
    QString FStartFolder;
    // What the selections so far leave in a built dialog: the folder of the last full path,
    // then the last name given after it (a name without a folder keeps the dialog's folder).
    QString FSelectedPath;
    QString FSelectedName;
    QPointer<QFileDialog> FDialog;
};
