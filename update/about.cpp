/*
 * Builds the fixed-size about dialog by hand, placing each child at absolute coordinates, and
 * fills it in two stages. The constructor ends with FormCreate, which styles the home-page link,
 * looks up the picture captions and writes the version lines. The two JPEG pictures are decoded
 * only on the first show, through ShowPictures and ShowPicture, which fall back to a caption and
 * leave any text already in a label alone. The OK button and both link labels are wired to slots
 * that accept the dialog or open a web address through the given TDialogs.
 */
#include "update/about.h"
#include "base/version.h"

#include "app/dialogs.h"
#include "app/mainform.h"
#include "i18n/xl8.h"
#include "update/getfileverinfo.h"

#include <QApplication>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>


// The destructor resets this only while it still points at the window being destroyed, so a newer
// window stored here stays.
TfrmAbout *frmAbout = nullptr;

// Outside any namespace, as Qt's resource initialisation requires.
static void InitAboutPictures() { Q_INIT_RESOURCE(about); }

TfrmAbout::TfrmAbout(TDialogs &Dialogs, QWidget *parent) : QDialog(parent), FDialogs(Dialogs)
{
    InitAboutPictures();
    setObjectName("frmAbout");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The size matches the geometries below, e.g. the OK button ends at x 370 (295 + 75) and y 245
    // (220 + 25).
    setFixedSize(378, 258);

    auto makeBevel = [this](const char *name, int top) {
        auto *bevel = new QFrame(this);
        bevel->setObjectName(name);
        bevel->setFrameShape(QFrame::HLine);
        bevel->setFrameShadow(QFrame::Sunken);
        bevel->setGeometry(6, top, 364, 2);
        return bevel;
    };

    lblInfo = new QLabel(this);
    lblInfo->setObjectName("lblInfo");
    lblInfo->setGeometry(8, 58, 361, 55);
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblInfo->setTextFormat(Qt::PlainText);

    Bevel1 = makeBevel("Bevel1", 210);

    lblHomePage = new TLinkLabel("Vostrel home page", this);
    lblHomePage->setObjectName("lblHomePage");
    lblHomePage->setGeometry(229, 184, 140, 13);
    lblHomePage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblHomePage->setCursor(Qt::PointingHandCursor);

    imgVostrel = new QLabel(this);
    imgVostrel->setObjectName("imgVostrel");
    imgVostrel->setGeometry(232, 8, 136, 40);
    imgVostrel->setScaledContents(true);

    Bevel2 = makeBevel("Bevel2", 56);

    imgPayPal = new TLinkLabel(this);
    imgPayPal->setObjectName("imgPayPal");
    imgPayPal->setGeometry(8, 175, 62, 31);
    imgPayPal->setScaledContents(true);
    imgPayPal->setCursor(Qt::PointingHandCursor);
    imgPayPal->setToolTip("If you would like to contribute and help ensure further development of "
                          "this product, please make a donation via PayPal");

    lblLicense = new QLabel(this);
    lblLicense->setObjectName("lblLicense");
    lblLicense->setGeometry(8, 119, 361, 42);
    lblLicense->setWordWrap(true);
    lblLicense->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblLicense->setTextFormat(Qt::PlainText);

    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setGeometry(295, 220, 75, 25);
    cmdOK->setDefault(true);

    connect(cmdOK, &QPushButton::clicked, this, &TfrmAbout::cmdOKClick);
    connect(lblHomePage, &TLinkLabel::clicked, this, &TfrmAbout::lblHomePageClick);
    connect(imgPayPal, &TLinkLabel::clicked, this, &TfrmAbout::imgPayPalClick);
    // FormCreate runs last because it restyles lblHomePage and writes into lblInfo and lblLicense,
    // all created above.
    FormCreate();
}

TfrmAbout::~TfrmAbout()
{
    if (frmAbout == this)
        frmAbout = nullptr;
}

void TfrmAbout::FormCreate()
{
    setFont(QApplication::font());
    QFont linkFont = lblHomePage->font();
    linkFont.setUnderline(true);
    lblHomePage->setFont(linkFont);
    QPalette linkPalette = lblHomePage->palette();
    linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    lblHomePage->setPalette(linkPalette);

    // Decoding the pictures loads Qt's image plugins, which costs more than the rest of the
    // window; a command line never shows it.
    FMakerText = LookupMessage("Vostrel", "strMakerName");
    FDonateText = LookupMessage("Donate", "strDonate");

    // The strings come from the running program's own file, so every slot is filled, with
    // "(unknown)" for any missing value.
    QStringList strings;
    GetVersionStrings(QCoreApplication::applicationFilePath(), strings);
    ShowVersionInfo(strings);

    // Centres the dialog on its screen's available area by shifting it by the difference of the
    // two centres; without a screen the position is left alone.
    if (screen())
        move(screen()->availableGeometry().center() - rect().center());
}

void TfrmAbout::showEvent(QShowEvent *event)
{
    // The flag is set first, so a later hide and show neither decodes again nor overwrites the
    // labels.
    if (!FPicturesShown) {
        FPicturesShown = true;
        ShowPictures();
    }
    QDialog::showEvent(event);
}

void TfrmAbout::ShowPictures()
{
    ShowPicture(imgVostrel, ":/update/vostrel.jpg", FMakerText);
    const QPixmap donate = ShowPicture(imgPayPal, ":/update/donate.jpg", FDonateText);
    // Without a picture the donation label shows its caption and gets the same blue as the
    // home-page link; with one, it takes the picture's own size instead of 62 by 31.
    if (donate.isNull()) {
        QPalette linkPalette = imgPayPal->palette();
        linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
        imgPayPal->setPalette(linkPalette);
    } else {
        imgPayPal->resize(donate.size());
    }
}

QPixmap TfrmAbout::ShowPicture(QLabel *Image, const QString &Resource, const QString &Text)
{
    // A Qt installation without its JPEG plugin would show an empty frame.
    const bool decodable = QImageReader::supportedImageFormats().contains("jpeg");
    const QPixmap picture = decodable ? QPixmap(Resource, "JPEG") : QPixmap();
    // A caption from the language file has replaced the picture (or its text), as it did when
    // the pictures were shown before the window was translated.
    const bool translated = !Image->text().isEmpty();
    // With no picture the label is centred and shows Text unless it already has a caption; a
    // caption already present also wins over a decoded picture. The picture is returned either
    // way, so the caller can still size the label.
    if (picture.isNull()) {
        Image->setAlignment(Qt::AlignCenter);
        if (!translated)
            Image->setText(Text);
    } else if (!translated) {
        Image->setPixmap(picture);
    }
    return picture;
}

void TfrmAbout::ShowVersionInfo(const QStringList &VersionStrings)
{
    // QStringList::value gives empty text for an index past the end, so a short list leaves parts
    // blank.
    const auto value = [&VersionStrings](int index) { return VersionStrings.value(index); };
    setWindowTitle("About " + value(vkProductName));
    lblInfo->setText(value(vkProductName) + " v" + value(vkFileVersion) + "\n" +
                     value(vkLegalCopyright) + "\n" + value(vkComments));
    lblLicense->setText(value(vkLegalTradeMarks));
}

void TfrmAbout::cmdOKClick() { accept(); }

// The address is fixed at build time and opened through the TDialogs given to the constructor.
void TfrmAbout::lblHomePageClick() { FDialogs.OpenUrl(QVORA_HOME_URL); }

void TfrmAbout::imgPayPalClick() { FDialogs.OpenUrl(QVORA_DONATION_URL); }
