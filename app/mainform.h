#pragma once
// The main window: the available and activated lists, the buttons between them, the status
// bar with its progress bar, the link labels and the tasks menu.
#include "app/commandline.h"
#include "app/lazyfiledialog.h"
#include "app/mainform_record.h"
#include "engine/deploycheck.h"
#include "engine/folders.h"
#include "engine/modengine.h"
#include "engine/modtransaction.h"
#include "engine/writerlock.h"
#include "session/gamesession.h"
#include "watch/directorywatch.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>

class QAction;
class QContextMenuEvent;
class QDropEvent;
class QKeyEvent;
class QFrame;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class TDialogs;
class TermSignals;
class TJobContext;
class TJobRunner;
class TShellUi;

// A label that acts as a link: blue, underlined, hand cursor, clickable.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

class TfrmMainForm;

// A list of mods that takes drags only from the other list of the main window.
class TModListView : public QListWidget {
    Q_OBJECT
public:
    TModListView(TfrmMainForm *form, QWidget *parent);
    // True while a caption is being edited in place.
    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    TfrmMainForm *FForm;
};

// The window of a game session: it shows the lists, turns the user's actions into the
// session's jobs, and answers the session's questions with its dialogs.
class TfrmMainForm : public QWidget, private TSessionQuestions {
    Q_OBJECT
public:
    // dialogs answers every question the window asks (message boxes, file dialogs);
    // nullptr uses the real ones. args: the process's own command line, without the program.
    explicit TfrmMainForm(TDialogs *dialogs = nullptr, const QStringList &args = {});
    // The client area's designed size, also the smallest the window may get.
    static constexpr int DesignedWidth = 660;
    static constexpr int DesignedHeight = 490;
    ~TfrmMainForm() override;

    // Components (names are the language file's vocabulary).
    QFrame *pnlBanner;
    QLabel *imgIcon;
    QLabel *lblAppNm;
    QLabel *lblAppPath;
    QLabel *Label1;
    QLabel *Label2;
    TModListView *lvAvail;
    TModListView *lvActiv;
    QPushButton *cmdEnable;
    QPushButton *cmdDisable;
    QPushButton *cmdDisableAll;
    QPushButton *cmdClose;
    TLinkLabel *lblTasks;
    TLinkLabel *lblHelp;
    TLinkLabel *lblAbout;
    TLinkLabel *lblUpdates;
    QStatusBar *sbStatus;
    QLabel *sbPanel0;
    QWidget *sbPanel1;
    QProgressBar *pbProgress;
    QMenu *puTasks;
    QAction *pumLoadProfile;
    QAction *pumSaveProfile;
    QAction *pumImportMod;
    QAction *pumFind;
    QAction *pumRefresh;
    QAction *pumSnapshot;
    QAction *pumCompare;
    QAction *pumCheckDeployed;
    QMenu *pumExport;
    QAction *pumsToClpbrd;
    QAction *pumsToFile;
    TLazyFileDialog odLoadProfile;
    TLazyFileDialog odSaveProfile;
    QAction *pumImportArchive;
    TLazyFileDialog odImportArchive;
    // Pop-up menus of the lists: folder actions, then the mod's documentation files.
    QMenu *puAvail;
    QAction *pumExplore;
    QAction *pumDelete;
    QAction *pumRename;
    QMenu *puActiv;

    // The mods folder's sub-folders (the mods), and the activation record in it.
    TDirectoryWatch *FDirectoryWatch = nullptr;
    TDirectoryWatch *FRecordWatch = nullptr;

    // What a job that carries out an action ends with, on the window's thread: the action's
    // result (a count, or -1 when it failed).
    using TResult = std::function<void(int)>;

    // Lists and status.
    void RefreshLists();
    void ShowModSummaryStatus();
    // Each of these queues a job behind the running ones; done hears its result. The lists are
    // read afresh when it has ended.
    // Enables the named available mods in order; one that is refused or fails is named, and
    // the others go on. The lists follow each mod.
    void EnableMods(const QStringList &names, bool SuppressWarning, const TResult &done = {});
    // Disables the named activated mods, later-activated first.
    void DisableMods(const QStringList &names, const TResult &done = {});
    // Disables every activated mod; the result: how many are still activated.
    void DisableAll(const TResult &done = {});
    // The game session below the window, and its runner that carries out the window's actions
    // and the commands, one at a time.
    TGameSession &Session() { return *FSession; }
    // The game folder's folders, as the session was prepared with them.
    const TModFolders &Folders() const { return FSession->Folders(); }
    TJobRunner &Jobs() { return *FJobs; }
    void SetHyperlinkFont(QLabel *TheLabel);
    void WatcherNotify(TDirectoryWatch *Sender, TWatchAction Action, const QString &FileName);
    // The activation record changed on disk (mainform_watch.cpp): read again once no job runs,
    // unless the lists already show what it holds.
    void RecordWatcherNotify();
    // How often the window has taken in a new content of the activation record (the colours).
    int RecordReadings() const { return FRecordReadings; }

    // Profiles and export.
    void LoadProfile(const QString &TheFileName, bool SuppressErrMsg, const TResult &done = {});
    int SaveProfile(const QString &TheFileName);
    QString ExportText() const;

    // Command line: queues one command line's job; done hears its result. ownProcess: the
    // arguments this process was started with (the result goes to standard output, "/x"
    // closes the window afterwards). Raises QvoraError when a "/h" value is not an integer.
    void ProcessParams(const QStringList &TheParams, bool ownProcess = false, const TResult &done = {});
    void RunCommandLine(const TCommandLine &line, bool ownProcess, const TResult &done = {});

    // Event handlers.
    void FormKeyDown(int key);
    void FormResize();
    void cmdEnableClick();
    void cmdDisableClick();
    void cmdDisableAllClick();
    void cmdCloseClick();
    void lblTasksClick();
    void lblHelpClick();
    void lblAboutClick();
    void lblUpdatesClick();
    void lvAvailChange();
    void lvActivChange();
    // The text colour of an activated item when it is drawn, from the record as last read.
    QColor lvActivCustomDrawItem(const QString &caption, const QPalette &palette) const;
    bool lvAvailDragOver(QObject *Source);
    void lvAvailDragDrop(QObject *Source);
    bool lvActivDragOver(QObject *Source);
    void lvActivDragDrop(QObject *Source);
    void pumLoadProfileClick();
    void pumSaveProfileClick();
    void pumsToClpbrdClick();
    void pumsToFileClick();
    // Shows the find window without waiting for it.
    void pumFindClick();
    // The snapshot of the game files and the compare window (snapshot/).
    void pumSnapshotClick();
    void pumCompareClick();
    // The check of what is deployed (app/mainform_deploycheck.cpp), behind the jobs queued.
    void pumCheckDeployedClick();
    // Creates the next free "My New Mod Folder (n)" and opens its caption for editing.
    void NewModFolder();
    // Prepares the tasks menu's entries (as before it opens).
    void UpdateTasksMenu();

    // Mod folder actions (mainform_folders.cpp).
    void pumRenameClick();
    void pumDeleteClick();
    void pumImportModClick();
    void pumExploreClick();
    void puAvailPopup();
    void puActivPopup();
    // Deletes the selected available mods: into the trash, or permanently.
    void DeleteSelectedMods(bool permanently);
    // Folders dropped from the file manager: moved (or copied) into the mods folder; archives
    // become new mods (ImportArchives); other files are ignored, and folders inside the mods
    // folder already are left where they are, which a message says.
    void lvAvailDropFiles(const QStringList &paths, bool copy);
    // Files dragged from outside the program over lvAvail (dropped: released there): true
    // when the event carries them and is taken.
    bool lvAvailWindowProc(QDropEvent *event, bool dropped);
    // Mods from archives (mainform_archives.cpp): the tasks menu's entry, and each archive
    // unpacked into a new mod folder named after it, with progress and Cancel.
    void pumImportArchiveClick();
    void ImportArchives(const QStringList &archives);
    // The tool tip of a mod of either list; empty when it has none.
    QString lvAvailInfoTip(const QString &caption) const;

    // The activated list's captions, first activated first.
    QStringList ActivatedCaptions() const;
    // Status panel 0's text.
    QString StatusText() const;
    TDialogs &Dialogs() { return *FDialogs; }
    // Termination signals that arrive during long work stop an enable early (it is put back).
    // Set once the window is built; a job may already be running and read it.
    void SetTermSignals(const TermSignals *termSignals) { FTermSignals = termSignals; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateComponents();
    void CreateBanner();
    void CreateLists();
    void CreateButtonsAndLinks();
    void CreateStatusBar();
    void CreateTasksMenu();
    void CreateProfileDialogs();
    void ConnectEvents();
    // The mods folder, the stores and the repair of an interrupted command: the game folder is
    // ready for jobs. Says why not and leaves the session not ready when it cannot be set up.
    void PrepareGameFolder();
    void FormCreate();
    void StyleBanner();
    void InstallForwardedCommandHook();
    void FormShow();
    void FormActivate();
    void FormClose();
    void FormDestroy();
    void RestoreGeometry();
    void SaveGeometry();
    void StartWatchers();
    // Stops both watches and lets them go.
    void StopWatchers();
    // The mods folder went (a watch ended with it): one message, empty lists, and the watches
    // start again once a folder of its name is back (looked for every ModsFolderLookMs).
    void ModsFolderGone();
    void WaitForModsFolder();
    static constexpr int ModsFolderLookMs = 500;
    // Fills the lists as read.
    void ShowLists(const TModLists &lists);
    // A queued look at the record after change notices, one for all those of a moment.
    void QueueRecordCheck();
    void CheckRecord();
    void SetStatusText(const QString &text);
    // The buttons' and link labels' width between the lists (mainform_layout.cpp).
    static constexpr int MinListWidth = 150;
    int MiddleColumnWidth() const;
    void LayOutComponents();
    void UpdateButtons();
    QListWidgetItem *AddAvailItem(const QString &caption);
    int IndexOfAvail(const QString &caption) const;
    // Mod folder actions (mainform_folders.cpp).
    void CreateFolderActions();
    // Keys, pop-up requests, pointer and tool tips of the lists; true when the event is used.
    bool FolderEvent(QObject *watched, QEvent *event);
    bool lvAvailKeyDown(QKeyEvent *event);
    bool lvAvailKeyPress(QKeyEvent *event);
    void lvAvailEdited(QListWidgetItem *item);
    void lvAvailContextPopup(TModListView *list, QContextMenuEvent *event);
    void lvAvailMouseMove(TModListView *list, const QPoint &pos);
    bool ShowInfoTip(TModListView *list, QEvent *event);
    void ImportFolders(const QStringList &sources, bool copy);
    // Runs a file operation on mod folders as a job with the writer lock held; done hears
    // whether everything was done.
    void SubmitFileJob(const std::function<bool(TShellUi &)> &operation, const std::function<void(bool)> &done);
    void CreateArchiveImport();
    void ShowRefusal(const QString &text);
    void OpenDocumentation(TModListView *list, const QString &fileName);

    // The session's questions and reports (TSessionQuestions), answered on the window's thread.
    bool ConfirmConflicts(const QString &modName, const QString &report) override;
    bool ConfirmWithoutLog(const QString &modName) override;
    void CannotDisable(const QString &modName, const QString &overwriters) override;
    void ShowError(const QString &text) override;
    void ProfileRefused(const QString &missing) override;
    void Notice(const QString &text) override;
    void ListsChanged(const TModLists &lists) override;
    void ModsChanged() override;
    // The progress bar and the busy cursor follow the runner.
    void ConnectJobs();
    // Closes the window once the runner has no job left.
    void CloseWhenIdle();
    // The command line needs no window to run (the window is needed only once it has ended):
    // it starts before the window is built.
    static bool RunsAsJob(const TCommandLine &line);

    std::unique_ptr<TDialogs> FOwnDialogs;
    TDialogs *FDialogs;
    TCommandLine FCommandLine; // the process's own, carried out at the first activation
    bool FActivated = false;
    bool FCommandStarted = false; // the process's own command line was handed to the runner
    bool FClosed = false;
    // A watcher change came during an in-place edit: the lists are refreshed when it ends.
    bool FRefreshAfterEdit = false;
    std::atomic<const TermSignals *> FTermSignals{nullptr};
    TGameSession *FSession;
    TJobRunner *FJobs; // the session's
    // Asked to close while a job ran: the job was cancelled, the window closes once it has ended.
    bool FCloseWhenIdle = false;
    bool FBusyCursor = false; // set while a job reports progress
    bool FModsFolderGone = false; // said once; the watches wait for the folder
    TRecordState FRecord;     // what the lists show of the activation record
    int FRecordReadings = 0;
    // From a job's start until the runner has none left, ends included: the record may be
    // half way through a run of changes, and the lists are read afresh after each job anyway.
    bool FJobOpen = false;
    bool FRecordChangedInJob = false;
    bool FRecordCheckQueued = false;
};

extern TfrmMainForm *frmMainForm;
