#pragma once
// The find window: looks for mods whose names contain a text in both lists of the main
// window and selects a hit in its own list. It stays above the main window (its owner) and
// never blocks it; closing it only hides it, so its text and results wait for the next use.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class TFoundModel;
class TfrmMainForm;

class TfrmFind : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFind(TfrmMainForm *owner);
    ~TfrmFind() override;
    static constexpr int DesignedWidth = 473;
    static constexpr int DesignedHeight = 284;
    // Columns of lvFound; each cell holds its text.
    enum { colMod, colStatus, colPosn };

    // Components (names are the language file's vocabulary).
    QLabel *Label1;
    QLineEdit *txtFindTxt;
    QPushButton *cmdFind;
    QPushButton *cmdClose;
    QLabel *Label2;
    QTreeView *lvFound;
    QLabel *pnlNoFind;

    // Shows the window without waiting for it and brings it to the front; a hidden window
    // comes back centred on the main window.
    void ShowNonModal();

    // Event handlers.
    void FormActivate();
    void txtFindTxtChange();
    void cmdFindClick();
    void lvFoundDblClick();
    void cmdCloseClick();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void CreateComponents();
    void FormCreate();

    TfrmMainForm *FMainForm;
    TFoundModel *FFound;
};

extern TfrmFind *frmFind;
