#include "app/mainform.h"

#include "app/application.h"
#include "app/checkprevious.h"
#include "app/dialogs.h"
#include "app/firstrun.h"
#include "app/settings.h"
#include "app/windowplace.h"
#include "base/console.h"
#include "base/error.h"
#include "base/version.h"
#include "engine/activationrecord.h"
#include "engine/filesaltered.h"
#include "engine/modname.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "jobs/jobrunner.h"
#include "library/archiveimport.h"
#include "library/startrepair.h"
#include "platform/collate.h"
#include "platform/fileattr.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "platform/termsignals.h"
#include "update/getfileverinfo.h"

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

#include <utility>

TfrmMainForm *frmMainForm = nullptr;

TfrmMainForm::TfrmMainForm(TDialogs *dialogs, const QStringList &args)
    : QWidget(nullptr), FCommandLine(ParseCommandLine(args))
{
    if (!dialogs) {
        FOwnDialogs = std::make_unique<TQtDialogs>();
        dialogs = FOwnDialogs.get();
    }
    FDialogs = dialogs;
    frmMainForm = this;
    FSession = new TGameSession(*this, this);
    FJobs = &FSession->Jobs();
    FSession->SetEnding([this] {
        const TermSignals *termSignals = FTermSignals;
        return termSignals && termSignals->Pending();
    });
    // The game folder first: a command line then runs on the runner's thread while this one
    // builds the window (it sees the window only through its end, which runs on this thread
    // once the window is shown).
    PrepareGameFolder();
    if (FSession->Ready() && RunsAsJob(FCommandLine)) {
        FCommandStarted = true;
        RunCommandLine(FCommandLine, true);
    }
    CreateComponents();
    ConnectJobs();
    // The secondary windows live as long as the main window.
    frmFilesAltered = new TfrmFilesAltered(this);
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
    // A job still running ends (an enable is put back) before the window it reports to goes.
    delete std::exchange(FSession, nullptr);
    FJobs = nullptr;
    FormDestroy();
    if (frmFilesAltered && frmFilesAltered->parent() == this)
        frmFilesAltered = nullptr;
    if (frmMainForm == this)
        frmMainForm = nullptr;
}

void TfrmMainForm::PrepareGameFolder()
{
    try {
        const QString game = paths::withTrailingSlash(QDir::currentPath());
        FSession->Prepare(TModFolders::ForGame(game, ChooseModsFolderName(*FDialogs, this, game)));
    } catch (const QvoraError &e) {
        FDialogs->MessageBox(this, e.message(), QApplication::applicationName(), TDialogs::btOk,
                             TDialogs::icError);
    }
}

void TfrmMainForm::FormCreate()
{
    StyleBanner();
    InstallForwardedCommandHook();
    // The game folder could not be set up (said already): the window shows that and ends.
    if (!FSession->Ready())
        return;
    lblAppPath->setText("[" + Folders().Mods.chopped(1) + "]");
    lblAppPath->adjustSize();
    RestoreGeometry();
    TGameSettings(Folders().Game).SetProgramPath(QCoreApplication::applicationFilePath());
    // A script's command line without a screen closes the window as soon as it is done: no one
    // sees the lists, no question can wait for an answer, and ending a watch holds the exit up
    // for the system's grace period (about 10 ms).
    if (!(IsHeadless() && FCommandLine.CloseAfterwards))
        StartWatchers();
}

void TfrmMainForm::StyleBanner()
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
    lblAppNm->setText(QApplication::applicationName() + " - v" +
                      GetVersionString(QCoreApplication::applicationFilePath(), vkFileVersion));
    lblAppNm->adjustSize();
}

// Command lines forwarded by later starts of the program are carried out here.
void TfrmMainForm::InstallForwardedCommandHook()
{
    InstallCopyDataHook(
        [this] {
            // Without a screen there is nothing to raise (the platform would say so on
            // standard error).
            if (IsHeadless())
                return;
            if (isMinimized())
                showNormal();
            raise();
            activateWindow();
        },
        TForwardedParams([this](const QStringList &params, const TForwardedDone &done) {
            FSession->RunForwarded(params, done);
        }));
}

void TfrmMainForm::RestoreGeometry()
{
    const TGameSettings::TWindowPlace place = TGameSettings(Folders().Game).MainWindowPlace();
    if (place.Maximized) {
        setWindowState(Qt::WindowMaximized);
        return;
    }
    // Centred on the whole screen, panels included; a stored place is brought within the screens.
    const QRect primary = screen() ? screen()->geometry() : QRect(0, 0, 1024, 768);
    QRect desktop;
    for (const QScreen *each : QGuiApplication::screens())
        desktop |= each->geometry();
    const QRect placed = FitMainWindowPlace(place, desktop.isEmpty() ? primary : desktop, primary,
                                            QSize(DesignedWidth, DesignedHeight));
    move(placed.topLeft());
    resize(placed.size());
    setWindowState(Qt::WindowNoState);
}

void TfrmMainForm::SaveGeometry()
{
    const bool normal = !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized |
                                           Qt::WindowFullScreen));
    TGameSettings(Folders().Game).SetMainWindowPlace(normal, QRect(x(), y(), width(), height()));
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
    // The game folder could not be set up (its settings file unreadable, say; the message has
    // been shown): nothing here can work, so the program ends instead of running on half made.
    if (!FSession->Ready()) {
        if (!FCommandLine.Empty)
            ReportCommandResult(FCommandLine.Target, -1, true);
        close();
        return;
    }
    if (FCommandLine.Empty || FCommandStarted)
        return;
    FCommandStarted = true;
    try {
        RunCommandLine(FCommandLine, true);
    } catch (const QvoraError &e) {
        // A script must not hang on an error: report it, print -1, and honour "/x".
        TApplication::ShowError(e.message());
        ReportCommandResult(0xFFFF, -1, true);
        if (FCommandLine.CloseAfterwards)
            close();
    }
}

void TfrmMainForm::closeEvent(QCloseEvent *event)
{
    // Work under way is stopped first (an enable is put back, a disable finishes its mod, the
    // jobs still waiting end unrun) and the window closes when it has ended.
    if (FJobs->Busy()) {
        FCloseWhenIdle = true;
        FSession->End();
        event->ignore();
        return;
    }
    if (!FClosed)
        FormClose();
    event->accept();
}

void TfrmMainForm::FormClose()
{
    FClosed = true;
    // Command lines forwarded from now on are declined: the later start waits for this
    // process to end and becomes the instance.
    RemoveCopyDataHook();
    try {
        if (FSession->Ready())
            SaveGeometry();
    } catch (const QvoraError &e) {
        FDialogs->MessageBox(this, e.message(), QApplication::applicationName(), TDialogs::btOk,
                             TDialogs::icError);
    }
    for (TDirectoryWatch *watch : {FDirectoryWatch, FRecordWatch})
        if (watch)
            watch->Stop();
    LanguageFile.reset();
}

void TfrmMainForm::FormDestroy()
{
    qApp->removeEventFilter(this);
    RemoveCopyDataHook();
    delete std::exchange(FDirectoryWatch, nullptr);
    delete std::exchange(FRecordWatch, nullptr);
}

bool TfrmMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // A caption changed (a translation): the middle column takes its new width.
    if (watched == this && event->type() == QEvent::LayoutRequest)
        LayOutComponents();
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

void TfrmMainForm::CloseWhenIdle()
{
    if (FJobs->Busy())
        FCloseWhenIdle = true;
    else
        close();
}

void TfrmMainForm::ConnectJobs()
{
    connect(FJobs, &TJobRunner::Progress, this, [this](qint64 done, qint64 total) {
        if (!FBusyCursor) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            FBusyCursor = true;
        }
        pbProgress->show();
        pbProgress->setRange(0, int(std::clamp<qint64>(total, 0, INT_MAX)));
        pbProgress->setValue(int(std::clamp<qint64>(done, 0, INT_MAX)));
    });
    connect(FJobs, &TJobRunner::Status, this, [this](const QString &text) { SetStatusText(text); });
    connect(FJobs, &TJobRunner::JobStarted, this, [this] { FJobOpen = true; });
    connect(FJobs, &TJobRunner::JobEnded, this, [this] {
        pbProgress->hide();
        if (FBusyCursor) {
            QApplication::restoreOverrideCursor();
            FBusyCursor = false;
        }
    });
    connect(FJobs, &TJobRunner::BusyChanged, this, [this](bool busy) {
        if (busy)
            return;
        FJobOpen = false;
        if (FCloseWhenIdle) {
            close();
            return;
        }
        // The jobs' ends have read the lists afresh: the look finds them current unless
        // another program wrote the record meanwhile.
        if (std::exchange(FRecordChangedInJob, false))
            QueueRecordCheck();
    });
    // The command line's job may have started before the window was built.
    FJobOpen = FJobs->Busy();
}

void TfrmMainForm::Notice(const QString &text)
{
    // A command line's report goes to standard error; the window tells the user in a message.
    if (!FCommandLine.Empty || IsHeadless()) {
        PrintError(text);
        return;
    }
    QTimer::singleShot(0, this, [this, text] {
        FDialogs->MessageBox(this, text, QApplication::applicationName(), TDialogs::btOk,
                             TDialogs::icInformation);
    });
}
