#pragma once
// The warning shown before enabling a mod that changes files or folders of activated mods.
// Only its two buttons close it.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmFilesAltered : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFilesAltered(QWidget *parent = nullptr);

    QLabel *imgWarning;
    QPlainTextEdit *mmoFilesAltered;
    QLabel *Label2;
    QLabel *Label3;
    QPushButton *cmdYes;
    QPushButton *cmdNo;

protected:
    // No is the default and has the focus each time the warning opens, whatever was pressed
    // the last time: Enter never enables a mod by accident.
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
};

extern TfrmFilesAltered *frmFilesAltered;
