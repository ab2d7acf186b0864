// The main window's snapshot and compare tasks: the question, the progress in the status bar,
// the work on worker threads and the closing message.
#include "app/dialogs.h"
#include "app/mainform.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "snapshot/backgroundjob.h"
#include "snapshot/compare.h"
#include "snapshot/snapshot.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <memory>

namespace {

// Unreadable files and folders named in the closing message; the rest are counted.
constexpr int MaxNamed = 30;
// While a snapshot runs: Esc in the main window cancels it, and closing the window cancels it
// first and closes the window once the job has stopped.
class TSnapshotKeys : public QObject {
public:
    TSnapshotKeys(QWidget *form, TBackgroundJob &job) : FForm(form), FJob(job)
    {
        qApp->installEventFilter(this);
    }
    ~TSnapshotKeys() override { qApp->removeEventFilter(this); }
    bool CloseRequested = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
            watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == FForm) {
            FJob.Cancel();
            return true;
        }
        if (event->type() == QEvent::Close && watched == FForm) {
            FJob.Cancel();
            CloseRequested = true;
            event->ignore();
            return true;
        }
        return false;
    }

private:
    QWidget *FForm;
    TBackgroundJob &FJob;
};

// The heading (one for a single entry, another for several), the first MaxNamed sentences and
// the count of the rest.
QString Report(const QString &heading, const QStringList &sentences)
{
    QString text = heading;
    for (qsizetype i = 0; i < sentences.size() && i < MaxNamed; ++i)
        text += "\n" + sentences.at(i);
    if (sentences.size() > MaxNamed)
        text += "\n" + FormatMessage(LookupMessage("...and %d more.", "strSnapshotUnreadableMore"),
                                     {int(sentences.size() - MaxNamed)});
    return text;
}

QString UnreadableReport(const TSnapshotReport &report)
{
    QStringList parts;
    if (const qsizetype files = report.Unreadable.size())
        parts << Report(files == 1 ? LookupMessage("1 file could not be read; the snapshot records it as unreadable:",
                                                   "strSnapshotUnreadableOne")
                                   : FormatMessage(LookupMessage("%d files could not be read; the snapshot records "
                                                                 "them as unreadable:", "strSnapshotUnreadable"),
                                                   {int(files)}),
                        report.Unreadable);
    if (const qsizetype folders = report.Unlisted.size())
        parts << Report(folders == 1 ? LookupMessage("1 folder could not be listed; the snapshot records it as "
                                                     "unreadable, with nothing under it:", "strSnapshotUnlistedOne")
                                     : FormatMessage(LookupMessage("%d folders could not be listed; the snapshot "
                                                                   "records them as unreadable, with nothing under "
                                                                   "them:", "strSnapshotUnlisted"),
                                                     {int(folders)}),
                        report.Unlisted);
    return parts.join("\n\n");
}

} // namespace

void TfrmMainForm::pumSnapshotClick()
{
    const QString title = LookupMessage("Generate snapshot", "strReplaceSnapshotTitle");
    if (QFileInfo::exists(SnapshotPath(ModFolders)) &&
        FDialogs->MessageBox(this, LookupMessage("A snapshot already exists. Are you sure you want to replace it?",
                                                 "strReplaceSnapshot"),
                             title, TDialogs::btYesNo, TDialogs::icNone) != TDialogs::anYes)
        return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    pbProgress->setRange(0, 0);
    pbProgress->setValue(0);
    pbProgress->show();
    SetStatusText(LookupMessage("Generating snapshot of game files...", "strGeneratingSnapshot"));
    pumSnapshot->setEnabled(false);

    TSnapshotReport report;
    const TModFolders folders = ModFolders;
    TBackgroundJob job([folders, &report](const std::atomic<bool> &cancel, const TJobProgress &progress) {
        report = WriteSnapshot(folders, cancel, progress);
    });
    QPushButton cancelButton(LookupMessage("Cancel", "strCancelSnapshot"));
    cancelButton.setObjectName("cmdCancelSnapshot");
    sbStatus->addPermanentWidget(&cancelButton);
    connect(&cancelButton, &QPushButton::clicked, &job, &TBackgroundJob::Cancel);
    connect(&job, &TBackgroundJob::Listed, pbProgress, [this](qint64 total) { pbProgress->setRange(0, int(total)); });
    connect(&job, &TBackgroundJob::Progress, pbProgress, [this](qint64 done) { pbProgress->setValue(int(done)); });
    QEventLoop loop;
    int outcome = TBackgroundJob::joFailed;
    QString error;
    connect(&job, &TBackgroundJob::Finished, &loop, [&](int jobOutcome, const QString &jobError) {
        outcome = jobOutcome;
        error = jobError;
        loop.quit();
    });
    auto keys = std::make_unique<TSnapshotKeys>(this, job);
    job.Start();
    // The window stays responsive: the work runs on the job's threads.
    loop.exec();
    job.Wait();
    const bool closeRequested = keys->CloseRequested;
    keys.reset();

    sbStatus->removeWidget(&cancelButton);
    pumSnapshot->setEnabled(true);
    pbProgress->hide();
    ShowModSummaryStatus();
    QApplication::restoreOverrideCursor();

    if (outcome == TBackgroundJob::joCompleted) {
        QString text = LookupMessage("A snapshot of all game files has been generated. Use the \"Compare game "
                                     "files to snapshot\" task at a later date to determine any changes.",
                                     "strSnapshotGenerated");
        const QString unreadable = UnreadableReport(report);
        if (!unreadable.isEmpty())
            text += "\n\n" + unreadable;
        FDialogs->MessageBox(this, text, title, TDialogs::btOk,
                             unreadable.isEmpty() ? TDialogs::icNone : TDialogs::icWarning);
    } else if (outcome == TBackgroundJob::joCancelled) {
        if (closeRequested) {
            close();
            return;
        }
        FDialogs->MessageBox(this, LookupMessage("The snapshot was cancelled; the previous snapshot, if any, is kept.",
                                                 "strSnapshotCancelled"),
                             title, TDialogs::btOk, TDialogs::icNone);
    } else {
        FDialogs->MessageBox(this, error, title, TDialogs::btOk, TDialogs::icError);
    }
    if (closeRequested)
        close();
}

void TfrmMainForm::pumCompareClick()
{
    if (!frmCompare)
        frmCompare = new TfrmCompare(*FDialogs, this);
    frmCompare->move(geometry().center() - frmCompare->rect().center());
    frmCompare->exec();
}
