#pragma once
// The question for the game folder, asked when QVORA starts outside one (from the desktop's
// menu the working folder is the home folder): the recently used game folders, the games of
// the user's Steam libraries and a folder picker. Nothing is created in the folder QVORA was
// started in.
#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TDialogs;

class TfrmGameFolder : public QDialog {
    Q_OBJECT
public:
    // startFolder: the folder QVORA was started in, named in the question.
    TfrmGameFolder(TDialogs &dialogs, const QString &startFolder, QWidget *parent = nullptr);
    // The folder the user chose; empty until the window is accepted.
    QString Chosen() const { return FChosen; }

    QLabel *lblQuestion;
    QLabel *lblRecent;
    QListWidget *lvRecent;
    QLabel *lblSteam;
    QListWidget *lvSteam;
    QPushButton *cmdBrowse;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;

private:
    void FillLists();
    void ItemSelected(QListWidget *list);
    void cmdOKClick();
    void cmdBrowseClick();
    // Takes folder when it can be a game folder; otherwise tells the user and stays open.
    void Choose(const QString &folder);

    TDialogs &FDialogs;
    QString FChosen;
};

// The folder to start in: startFolder itself when it may be a game folder; otherwise the one
// the user chooses in TfrmGameFolder (remembered among the recent game folders), or nothing
// when the user cancels.
std::optional<QString> GameFolderToStartIn(TDialogs &dialogs, const QString &startFolder);
