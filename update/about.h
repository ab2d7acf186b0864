#pragma once
// The about window: product name and version, legal notice, licence, and links to the
// maker's home page and donation page.
#include <QDialog>
#include <QPixmap>
#include <QStringList>

class QFrame;
class QLabel;
class QPushButton;
class TDialogs;
class TLinkLabel;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    // Dialogs opens the web addresses.
    explicit TfrmAbout(TDialogs &Dialogs, QWidget *parent = nullptr);
    ~TfrmAbout() override;

    // Components (names are the language file's vocabulary).
    QLabel *lblInfo;
    QFrame *Bevel1;
    TLinkLabel *lblHomePage;
    QLabel *imgVostrel;
    QFrame *Bevel2;
    TLinkLabel *imgPayPal;
    QLabel *lblLicense;
    QPushButton *cmdOK;

    // Caption, lblInfo and lblLicense from the version strings in key order, as
    // GetVersionStrings gives them.
    void ShowVersionInfo(const QStringList &VersionStrings);

    void cmdOKClick();
    void lblHomePageClick();
    void imgPayPalClick();

protected:
    // The pictures are decoded when the window is first shown.
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void ShowPictures();
    // Shows the JPEG picture, or Text where no JPEG decoder is installed; returns the picture
    // (null without a decoder).
    static QPixmap ShowPicture(QLabel *Image, const QString &Resource, const QString &Text);

    TDialogs &FDialogs;
    // The pictures' stand-in texts, looked up with the window (before any language file).
    QString FMakerText;
    QString FDonateText;
    bool FPicturesShown = false;
};

extern TfrmAbout *frmAbout;
