/*
 * A fixed-size first-run dialog that asks for the mods folder's name and proposes "MODS". Built-in
 * English texts are shown unless "QVORA.lng" in the game folder supplies non-empty replacements
 * for the title, the explanation, the OK caption or the proposed name. The proposed name is then
 * matched against the game folder's existing folders regardless of letter case. Keys for forbidden
 * characters are swallowed, OK is disabled while the name is empty, and done keeps the dialog open
 * until OK is pressed with a name.
 */
#include "app/modfldrsel.h"

#include "app/modsfolder.h"
#include "engine/modname.h"
#include "platform/ini.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

TfrmMFNm *frmMFNm = nullptr;

// The built-in explanation, shown as three paragraphs separated by blank lines.
static const char *const kParagraphs[3] = {
    "Welcome to the Vostrel Modvane (QVORA)!",
    "By default QVORA looks for mods stored in a folder called \"MODS\". However, this may "
    "cause conflict if your game already has a folder called \"MODS\".",
    "If you wish to store your mods in a folder other than \"MODS\", please enter your "
    "preferred folder name below and click OK, otherwise, simply click OK to accept the "
    "default \"MODS\" folder name.",
};

TfrmMFNm::TfrmMFNm(const QString &gameFolder, QWidget *parent) : QDialog(parent)
{
    setObjectName("frmMFNm");
    // Single border, no close box: the window is left with OK.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle("Mods folder");
    setFixedSize(360, 250);

    mmoText = new QPlainTextEdit(this);
    mmoText->setObjectName("mmoText");
    mmoText->setReadOnly(true);
    mmoText->setFocusPolicy(Qt::NoFocus);
    mmoText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoText->setGeometry(8, 8, 344, 170);

    txtMFNm = new QLineEdit(this);
    txtMFNm->setObjectName("txtMFNm");
    txtMFNm->setText("MODS");
    txtMFNm->setGeometry(8, 186, 344, 22);
    // The filter drops typed characters that a folder name cannot hold.
    txtMFNm->installEventFilter(this);

    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    // The default button, so Enter accepts.
    cmdOK->setDefault(true);
    cmdOK->setGeometry(142, 216, 75, 25);

    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(txtMFNm, &QLineEdit::textChanged, this, &TfrmMFNm::txtMFNmChange);
    // The language file is read before the existing-folder match, so a translated proposal is
    // matched against the game folder too.
    FormCreate(gameFolder);
    // The game's own folder of the proposed name, spelled as it is.
    txtMFNm->setText(ExistingModsFolderName(gameFolder, txtMFNm->text()));
}

void TfrmMFNm::FormCreate(const QString &gameFolder)
{
    setFont(QApplication::font());
    mmoText->setPlainText(QStringList{kParagraphs[0], kParagraphs[1], kParagraphs[2]}.join("\n\n"));

    // Without a screen, the dialog is not moved.
    if (screen())
        move(screen()->availableGeometry().center() - rect().center());

    const QString lng = gameFolder + "QVORA.lng";
    if (!QFile::exists(lng))
        return;
    // A missing key reads empty; an empty text keeps the built-in one.
    const IniFile file(lng);
    const QString caption = file.readString("frmMFNm", "frmMFNm.Caption", "");
    if (!caption.isEmpty())
        setWindowTitle(caption);
    QStringList paragraphs;
    for (int i = 0; i < 3; ++i)
        paragraphs << file.readString("frmMFNm", QString("frmMFNm.Label%1.Caption").arg(i + 1), "");
    // The file's paragraphs are used when any of them is non-empty, and then all three replace the
    // built-in ones. Example: only Label2 set gives an empty first and third paragraph around it.
    if (!paragraphs.join("").isEmpty())
        mmoText->setPlainText(paragraphs.join("\n\n"));
    const QString ok = file.readString("frmMFNm", "frmMFNm.cmdOK.Caption", "");
    if (!ok.isEmpty())
        cmdOK->setText(ok);
    // The proposed name, for a translation whose welcome text proposes another one.
    const QString proposed = file.readString("frmMFNm", "frmMFNm.txtMFNm.Text", "");
    if (!proposed.isEmpty())
        txtMFNm->setText(proposed);
}

bool TfrmMFNm::eventFilter(QObject *watched, QEvent *event)
{
    // Typed characters only: pasted text is taken as it is.
    if (watched == txtMFNm && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only key presses that produce a single character are checked. Returning true keeps that
        // character out of the edit.
        if (key->text().size() == 1 && IsForbiddenNameChar(key->text().at(0)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmMFNm::done(int result)
{
    // A rejection (Esc or a close request) or an empty name returns without closing.
    if (result != Accepted || txtMFNm->text().isEmpty())
        return;
    QDialog::done(result);
}

void TfrmMFNm::txtMFNmChange()
{
    cmdOK->setEnabled(!txtMFNm->text().isEmpty());
}
