#include "app/mainform.h"

#include "app/application.h"
#include "app/checkprevious.h"
#include "app/dialogs.h"
#include "app/modfldrsel.h"
#include "engine/activationrecord.h"
#include "engine/modname.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "platform/collate.h"
#include "platform/error.h"
#include "platform/fileattr.h"
#include "platform/fileops.h"
#include "platform/ini.h"
#include "platform/paths.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>

TModFolders ModFolders;
TfrmMainForm *frmMainForm = nullptr;

TfrmMainForm::TfrmMainForm(TDialogs *dialogs, const QStringList &args)
    : QWidget(nullptr), FParams(args)
{
    if (!dialogs) {
        FOwnDialogs = std::make_unique<TQtDialogs>();
        dialogs = FOwnDialogs.get();
    }
    FDialogs = dialogs;
    frmMainForm = this;
    CreateComponents();
    try {
        FormCreate();
    } catch (const QvoraError &e) {
        // The steps after the failing one are skipped; the window goes on.
        FDialogs->MessageBox(this, e.message(), QApplication::applicationName(),
                             TDialogs::btOk, TDialogs::icError);
    }
}

TfrmMainForm::~TfrmMainForm()
{
    FormDestroy();
    if (frmMainForm == this)
        frmMainForm = nullptr;
}

void TfrmMainForm::FormCreate()
{
    setFont(QApplication::font());
    QFont nameFont = lblAppNm->font();
    nameFont.setBold(true);
    nameFont.setPointSize(12);
    lblAppNm->setFont(nameFont);
    QPalette namePalette = lblAppNm->palette();
    namePalette.setColor(QPalette::WindowText, Qt::white);
    lblAppNm->setPalette(namePalette);
    QPalette pathPalette = lblAppPath->palette();
    pathPalette.setColor(QPalette::WindowText, QColor(192, 192, 192));
    lblAppPath->setPalette(pathPalette);
    for (QLabel *label : {static_cast<QLabel *>(lblTasks), static_cast<QLabel *>(lblHelp),
                          static_cast<QLabel *>(lblAbout), static_cast<QLabel *>(lblUpdates)})
        SetHyperlinkFont(label);
    setMinimumSize(DesignedWidth, DesignedHeight);
    lblAppNm->setText(QApplication::applicationName() + " - v" + QVORA_FILE_VERSION);
    lblAppNm->adjustSize();

    // Command lines forwarded by later starts of the program are carried out here.
    InstallCopyDataHook(
        [this] {
            if (isMinimized())
                showNormal();
            raise();
            activateWindow();
        },
        [this](const QStringList &params) {
            try {
                return ProcessParams(params, false);
            } catch (const QvoraError &e) {
                TApplication::ShowError(e.message());
                return -1;
            }
        });

    const QString game = paths::withTrailingSlash(QDir::currentPath());
    const IniFile settings(game + "QVORA.ini");
    QString name = settings.readString("MODS FOLDER", "Name", "");
    if (name.isEmpty()) {
        TfrmMFNm firstRun(game, this);
        firstRun.exec();
        name = firstRun.txtMFNm->text();
        // The mods folder must never be the game folder itself.
        if (name.isEmpty())
            name = "MODS";
        IniFile(game + "QVORA.ini").writeString("MODS FOLDER", "Name", name);
    }
    ModFolders = TModFolders::ForGame(game, name);
    lblAppPath->setText("[" + ModFolders.Mods.chopped(1) + "]");
    lblAppPath->adjustSize();

    if (!fileops::folderExists(ModFolders.Backup))
        fileops::makePath(ModFolders.Backup);
    fileattr::setHidden(ModFolders.Backup);
    QDir().mkdir(ModFolders.Logs);
    fileattr::setHidden(ModFolders.Logs);

    RestoreGeometry();
    IniFile(game + "QVORA.ini")
        .writeString("QVORA DETAILS", "FullPath", QCoreApplication::applicationFilePath());
    StartWatcher();
}

void TfrmMainForm::RestoreGeometry()
{
    const IniFile settings(ModFolders.Game + "QVORA.ini");
    if (settings.readInt("FORM SIZE", "Main WindowState", 0) != 0) {
        setWindowState(Qt::WindowMaximized);
        return;
    }
    const QRect screenRect = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const int height = settings.readInt("FORM SIZE", "Main Height", DesignedHeight);
    const int left = settings.readInt("FORM SIZE", "Main Left",
                                      screenRect.width() / 2 - DesignedWidth / 2);
    const int top = settings.readInt("FORM SIZE", "Main Top", screenRect.height() / 2 - height / 2);
    const int width = settings.readInt("FORM SIZE", "Main Width", DesignedWidth);
    move(left, top);
    resize(width, height);
    setWindowState(Qt::WindowNoState);
}

void TfrmMainForm::SaveGeometry()
{
    IniFile settings(ModFolders.Game + "QVORA.ini");
    const bool normal = !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized |
                                           Qt::WindowFullScreen));
    settings.writeInt("FORM SIZE", "Main WindowState", normal ? 0 : 1);
    if (!normal)
        return;
    settings.writeInt("FORM SIZE", "Main Height", height());
    settings.writeInt("FORM SIZE", "Main Left", x());
    settings.writeInt("FORM SIZE", "Main Top", y());
    settings.writeInt("FORM SIZE", "Main Width", width());
}

void TfrmMainForm::StartWatcher()
{
    FDirectoryWatch = new TDirectoryWatch();
    FDirectoryWatch->setOnNotify([this](TDirectoryWatch *sender, TWatchAction action,
                                        const QString &name) { WatcherNotify(sender, action, name); });
    FDirectoryWatch->setWatchSubTree(false);
    // Only folders are mods. The activation record and other files in the mods folder are
    // replaced through a temporary file and a rename, which must not rebuild the lists (and
    // drop the user's selection) after every enable or disable.
    FDirectoryWatch->setWatchOptions(TWatchOptions{woDirName});
    FDirectoryWatch->setDirectory(ModFolders.Mods);
    FDirectoryWatch->Start();
}

void TfrmMainForm::DigestProgress(qint64 BlockCount, qint64, qint64)
{
    if (BlockCount % 3 == 0)
        QCoreApplication::processEvents();
}

void TfrmMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    FormShow();
    // Some platforms never report an activation (no window manager): the command line
    // must run all the same, once.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TfrmMainForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmMainForm::FormShow() { RefreshLists(); }

void TfrmMainForm::FormActivate()
{
    if (FActivated)
        return;
    FActivated = true;
    if (FParams.isEmpty())
        return;
    try {
        ProcessParams(FParams, true);
    } catch (const QvoraError &e) {
        // A script must not hang on an error: report it, print -1, and honour "/x".
        TApplication::ShowError(e.message());
        ReportCommandResult(0xFFFF, -1, true);
        if (FParams.join(QString()).toLower().contains("/x"))
            close();
    }
}

void TfrmMainForm::closeEvent(QCloseEvent *event)
{
    if (!FClosed)
        FormClose();
    event->accept();
}

void TfrmMainForm::FormClose()
{
    FClosed = true;
    try {
        SaveGeometry();
    } catch (const QvoraError &e) {
        FDialogs->MessageBox(this, e.message(), QApplication::applicationName(), TDialogs::btOk,
                             TDialogs::icError);
    }
    if (FDirectoryWatch)
        FDirectoryWatch->Stop();
    LanguageFile.reset();
}

void TfrmMainForm::FormDestroy()
{
    qApp->removeEventFilter(this);
    RemoveCopyDataHook();
    delete FDirectoryWatch;
    FDirectoryWatch = nullptr;
}

bool TfrmMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sbPanel1 && event->type() == QEvent::Resize) {
        // The progress bar fills status panel 1, less 15 pixels at its right.
        pbProgress->setGeometry(0, 0, sbPanel1->width() - 15, sbPanel1->height());
        return false;
    }
    // Seen once, at the widget that has the focus, before that widget handles it.
    const QWidget *focus = QApplication::focusWidget();
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this &&
        (watched == focus || (!focus && watched == this))) {
        FormKeyDown(static_cast<QKeyEvent *>(event)->key());
    }
    if (FolderEvent(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TfrmMainForm::Begin(int maximum)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    pbProgress->setRange(0, std::max(maximum, 0));
    pbProgress->setValue(0);
    pbProgress->show();
}

void TfrmMainForm::Step()
{
    if (pbProgress->value() < pbProgress->maximum())
        pbProgress->setValue(pbProgress->value() + 1);
}

void TfrmMainForm::End()
{
    pbProgress->hide();
    QApplication::restoreOverrideCursor();
}
