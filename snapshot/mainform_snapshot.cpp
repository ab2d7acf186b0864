// The main window's snapshot and compare tasks: the question, the progress in the status bar,
// the snapshot as a job on the runner and the closing message.
#include "app/dialogs.h"
#include "app/mainform.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "jobs/jobrunner.h"
#include "snapshot/compare.h"
#include "snapshot/snapshot.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <functional>
#include <memory>
#include <utility>

namespace {

// Unreadable files and folders named in the closing message; the rest are counted.
constexpr int MaxNamed = 30;
// While a snapshot runs or waits, Esc in the main window cancels it (and no other job).
class TSnapshotKeys : public QObject {
public:
    // The filter is installed on the whole application so it sees key presses sent to any child
    // widget of the form; the destructor removes it.
    TSnapshotKeys(QWidget *form, std::function<void()> cancel) : FForm(form), FCancel(std::move(cancel))
    {
        qApp->installEventFilter(this);
    }
    ~TSnapshotKeys() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only an Esc sent to a widget whose top-level window is the form counts, so Esc in a
        // dialog or another window passes through untouched.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
            watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == FForm) {
            FCancel();
            // Returning true swallows the key, so no other handler in the form also acts on this
            // Esc.
            return true;
        }
        return false;
    }

private:
    QWidget *FForm;
    std::function<void()> FCancel;
};

// The heading (one for a single entry, another for several), the first MaxNamed sentences and
// the count of the rest.
QString Report(const QString &heading, const QStringList &sentences)
{
    // Example: 32 sentences give the heading, 30 sentence lines and a final line saying 2 more.
    QString text = heading;
    for (qsizetype i = 0; i < sentences.size() && i < MaxNamed; ++i)
        text += "\n" + sentences.at(i);
    if (sentences.size() > MaxNamed)
        text += "\n" + FormatMessage(LookupMessage("...and %d more.", "strSnapshotUnreadableMore"),
                                     {int(sentences.size() - MaxNamed)});
    return text;
}

// Returns an empty string when both lists are empty; the caller uses that to leave out the section
// and choose the icon.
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
    // The file section and the folder section are separated by a blank line.
    return parts.join("\n\n");
}

} // namespace

void TfrmMainForm::pumSnapshotClick()
{
    const QString title = LookupMessage("Generate snapshot", "strReplaceSnapshotTitle");
    // The question is asked only when a snapshot file already exists; any answer other than Yes
    // returns before anything on screen changes.
    if (QFileInfo::exists(SnapshotPath(Folders())) &&
        FDialogs->MessageBox(this, LookupMessage("A snapshot already exists. Are you sure you want to replace it?",
                                                 "strReplaceSnapshot"),
                             title, TDialogs::btYesNo, TDialogs::icNone) != TDialogs::anYes)
        return;

    // A range of 0 to 0 makes the bar a busy indicator until the job reports real progress.
    pbProgress->setRange(0, 0);
    pbProgress->setValue(0);
    pbProgress->show();
    SetStatusText(LookupMessage("Generating snapshot of game files...", "strGeneratingSnapshot"));
    // Disabled so that a second snapshot cannot start while this one runs; the outcome callback
    // enables it again.
    pumSnapshot->setEnabled(false);
    auto *cancelButton = new QPushButton(LookupMessage("Cancel", "strCancelSnapshot"));
    cancelButton->setObjectName("cmdCancelSnapshot");
    sbStatus->addPermanentWidget(cancelButton);
    // Cancel concerns the snapshot's own job, never one queued before it.
    auto job = std::make_shared<quint64>(0);
    // The id sits in a shared pointer because this lambda exists before Submit returns the id; it
    // reads the value only when called.
    const auto cancel = [this, job] { FJobs->Cancel(*job); };
    // FJobs is the connection's context, so the connection ends if the runner is destroyed.
    connect(cancelButton, &QPushButton::clicked, FJobs, cancel);
    auto *keys = new TSnapshotKeys(this, cancel);

    // Shared by the job, which writes the report, and the outcome callback, which reads it.
    auto report = std::make_shared<TSnapshotReport>();
    *job = FJobs->Submit(
        [folders = Folders(), report](const TJobContext &context) {
            // Set once by the listing callback and read by every done callback as the maximum of
            // the progress.
            std::atomic<qsizetype> total{0};
            context.Progress(0, 0);
            *report = WriteSnapshot(folders, context.CancelFlag(),
                                    {[&](qsizetype listed) {
                                         total = listed;
                                         context.Progress(0, listed);
                                     },
                                     [&](qsizetype done) { context.Progress(done, total); }});
        },
        [this, title, report, cancelButton, keys](const TJobOutcome &outcome) {
            // Cleanup runs for every outcome before any message box, so Esc and the cancel button
            // stop acting on a finished job.
            delete keys;
            sbStatus->removeWidget(cancelButton);
            delete cancelButton;
            pumSnapshot->setEnabled(true);
            // Replaces the status text that was set when the snapshot started.
            ShowModSummaryStatus();
            if (outcome.Kind == TJobOutcome::Completed) {
                QString text = LookupMessage("A snapshot of all game files has been generated. Use the \"Compare "
                                             "game files to snapshot\" task at a later date to determine any changes.",
                                             "strSnapshotGenerated");
                // Names of unreadable files and folders are added to the success message, and the
                // icon turns to a warning.
                const QString unreadable = UnreadableReport(*report);
                if (!unreadable.isEmpty())
                    text += "\n\n" + unreadable;
                FDialogs->MessageBox(this, text, title, TDialogs::btOk,
                                     unreadable.isEmpty() ? TDialogs::icNone : TDialogs::icWarning);
            } else if (outcome.Kind == TJobOutcome::Cancelled) {
                // Cancelled because the window closes: it closes without a word.
                if (!FCloseWhenIdle)
                    FDialogs->MessageBox(this,
                                         LookupMessage("The snapshot was cancelled; the previous snapshot, if any, "
                                                       "is kept.",
                                                       "strSnapshotCancelled"),
                                         title, TDialogs::btOk, TDialogs::icNone);
            } else {
                // The job failed: its error text is shown as it is.
                FDialogs->MessageBox(this, outcome.Error, title, TDialogs::btOk, TDialogs::icError);
            }
        });
}

void TfrmMainForm::pumCompareClick()
{
    // Created once and kept for later calls, so the window's sort column and order persist between
    // openings.
    if (!frmCompare)
        frmCompare = new TfrmCompare(*FDialogs, *FSession, this);
    // Centres the window on the main window before showing it modally.
    frmCompare->move(geometry().center() - frmCompare->rect().center());
    frmCompare->exec();
}
