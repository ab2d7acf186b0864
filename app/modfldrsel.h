#pragma once
// The first-run window: asks for the name of the mods folder.
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmMFNm : public QDialog {
    Q_OBJECT
public:
    // gameFolder (ending in "/") is where its language texts are read from.
    explicit TfrmMFNm(const QString &gameFolder, QWidget *parent = nullptr);

    QPlainTextEdit *mmoText;
    QLineEdit *txtMFNm;
    QPushButton *cmdOK;

    // Only OK with a name closes the window: Esc, a close request and an empty name leave it
    // open, so that the mods folder is never the game folder itself.
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate(const QString &gameFolder);
    void txtMFNmChange();
};

// The second, never shown instance that start-up creates.
extern TfrmMFNm *frmMFNm;
