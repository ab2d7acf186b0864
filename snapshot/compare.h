#pragma once
// The compare window: the game folder against the last snapshot, one row per entry with its
// result (same, different, new, removed), the counts, sorting by either column, and saving.
#include "app/lazyfiledialog.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class TGameSession;
class TJobRunner;
struct TJobOutcome;
class TDialogs;
struct TComparison;

class TfrmCompare : public QDialog {
    Q_OBJECT
public:
    // dialogs answers the save dialog and shows messages; the comparison is a job of the game
    // session, of its folders.
    TfrmCompare(TDialogs &dialogs, TGameSession &session, QWidget *parent = nullptr);
    ~TfrmCompare() override;

    QLabel *lblCompareDetails;
    QLabel *lblPath;
    QTreeWidget *lvCompare;
    QProgressBar *pbProgress;
    QLabel *lblSummary;
    QPushButton *cmdSave;
    QPushButton *cmdClose;
    TLazyFileDialog odSaveList;

    // Sort state, kept while the program runs (not reset when the window closes).
    int SortedColumn = 0;
    bool Descending = false;

    void lvCompareColumnClick(int column);
    void cmdSaveClick();
    void cmdCloseClick();
    // True while a comparison runs.
    bool Comparing() const;

signals:
    // The comparison has ended (completed, failed or cancelled) and the buttons are usable.
    void ComparisonEnded();

protected:
    void showEvent(QShowEvent *event) override;
    // Esc, the close box and Close: a comparison still running is cancelled first.
    void reject() override;

private:
    void FormCreate();
    void FormActivate();
    void FormClose();
    void ComparisonFinished(const TJobOutcome &outcome, const TComparison &comparison);
    void ShowComparison(const TComparison &comparison);
    void StopComparison();

    TDialogs &FDialogs;
    QPointer<TGameSession> FSession; // the main window's, which may go first
    QPointer<TJobRunner> FJobs;     // the session's
    quint64 FJob = 0; // the running or waiting comparison's job, 0 when none
    QMetaObject::Connection FProgress;
    bool FActivated = false;
    bool FBusyCursor = false;
    int FRun = 0; // numbers the comparisons, so a late signal of an earlier one is ignored
};

extern TfrmCompare *frmCompare;
