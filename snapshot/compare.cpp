/*
 * A dialog that compares the game folder with the snapshot file. Its first show submits a job to
 * the session's runner; the job calls CompareToSnapshot, whose counts reach the progress bar
 * through the runner's Progress signal. When the job ends, ComparisonFinished fills the tree,
 * writes the summary and enables Save and Close. Each run is numbered in FRun, so the end of a run
 * that was stopped finds a different number and does nothing. Closing stops any run and clears the
 * dialog, so the next show starts a fresh comparison.
 */
#include "snapshot/compare.h"

#include "app/dialogs.h"
#include "app/mainform.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "base/error.h"
#include "platform/textfile.h"
#include "session/gamesession.h"
#include "jobs/jobrunner.h"
#include "snapshot/comparison.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

// The destructor clears this pointer only when it points at the dialog being destroyed.
TfrmCompare *frmCompare = nullptr;

namespace {

// Ordinal, with the letter case of A to Z alone ignored.
int CompareAsciiNoCase(const QString &a, const QString &b)
{
    // Example: "abc" and "ABD" fold to "abc" and "abd" and give -1; "ab" and "abc" share their
    // prefix, so the shorter gives -1. Only A to Z are folded, so "É" and "é" still differ.
    const qsizetype length = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'A' && x <= u'Z')
            x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

class TCompareItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // The tree sorts with this, by the text of its current sort column; an item outside a tree
    // compares column 0.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return CompareAsciiNoCase(text(column), other.text(column)) < 0;
    }
};

QString ResultText(TCompareResult result)
{
    switch (result) {
    case TCompareResult::crSame: return LookupMessage("SAME", "strIsSame");
    case TCompareResult::crDifferent: return LookupMessage("DIFFERENT", "strHasChanged");
    case TCompareResult::crNew: return LookupMessage("NEW", "strIsNew");
    case TCompareResult::crRemoved: return LookupMessage("REMOVED", "strNoLongerExists");
    case TCompareResult::crUnreadable: return LookupMessage("UNREADABLE", "strCannotRead");
    }
    // Reached only for a value outside the five results.
    return QString();
}

// The user's short date and long time; the time is left out at exactly midnight when asked.
QString DateTimeText(const QDateTime &moment, bool dropMidnight)
{
    // Uses the default QLocale. Only 00:00:00.000 counts as midnight; a snapshot saved a
    // millisecond later still shows its time.
    const QLocale locale;
    QString text = locale.toString(moment.date(), QLocale::ShortFormat);
    if (!dropMidnight || moment.time() != QTime(0, 0))
        text += u' ' + locale.toString(moment.time(), QLocale::LongFormat);
    return text;
}

} // namespace

TfrmCompare::TfrmCompare(TDialogs &dialogs, TGameSession &session, QWidget *parent)
    : QDialog(parent), FDialogs(dialogs), FSession(&session), FJobs(&session.Jobs())
{
    setObjectName("frmCompare");
    setWindowTitle("Compare");
    setFixedSize(645, 392);

    lblCompareDetails = new QLabel(this);
    lblCompareDetails->setObjectName("lblCompareDetails");
    lblCompareDetails->setGeometry(8, 8, 629, 15);
    lblPath = new QLabel(this);
    lblPath->setObjectName("lblPath");
    lblPath->setGeometry(8, 26, 629, 15);

    lvCompare = new QTreeWidget(this);
    lvCompare->setObjectName("lvCompare");
    lvCompare->setGeometry(8, 46, 629, 302);
    lvCompare->setColumnCount(2);
    lvCompare->setHeaderLabels({"Name", "Detail"});
    lvCompare->setColumnWidth(0, 500);
    lvCompare->setColumnWidth(1, 100);
    lvCompare->setRootIsDecorated(false);
    lvCompare->setUniformRowHeights(true);
    lvCompare->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvCompare->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvCompare->setSortingEnabled(false);

    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName("pbProgress");
    pbProgress->setGeometry(8, 360, 300, 17);
    pbProgress->setTextVisible(false);
    pbProgress->hide();
    lblSummary = new QLabel(this);
    lblSummary->setObjectName("lblSummary");
    lblSummary->setGeometry(8, 358, 458, 25);

    cmdSave = new QPushButton("Save", this);
    cmdSave->setObjectName("cmdSave");
    cmdSave->setGeometry(474, 358, 75, 25);
    // Save and Close stay disabled until a run ends; an enabled Close also tells the delayed start
    // in showEvent that results are already on screen.
    cmdSave->setEnabled(false);
    cmdClose = new QPushButton("Close", this);
    cmdClose->setObjectName("cmdClose");
    cmdClose->setGeometry(562, 358, 75, 25);
    cmdClose->setEnabled(false);

    // The lambda sets the dialog up to save text files, adding "txt" when no suffix is typed.
    odSaveList = TLazyFileDialog(this, "odSaveList", [](QFileDialog &dialog) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter("Text (*.txt)");
        dialog.setDefaultSuffix("txt");
    });

    connect(lvCompare->header(), &QHeaderView::sectionClicked, this, &TfrmCompare::lvCompareColumnClick);
    connect(cmdSave, &QPushButton::clicked, this, &TfrmCompare::cmdSaveClick);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmCompare::cmdCloseClick);
    FormCreate();
}

TfrmCompare::~TfrmCompare()
{
    StopComparison();
    if (frmCompare == this)
        frmCompare = nullptr;
}

void TfrmCompare::FormCreate()
{
    setFont(QApplication::font());
}

bool TfrmCompare::Comparing() const
{
    // FJob holds the runner's id of the job under way, or 0 when there is none.
    return FJob != 0;
}

void TfrmCompare::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent comes on every show; FActivated lets only the first show after FormClose start a
    // run.
    if (FActivated)
        return;
    FActivated = true;
    // Once the window is on screen, so that it paints before the work starts.
    QTimer::singleShot(0, this, [this] {
        if (FActivated && !Comparing() && !cmdClose->isEnabled())
            FormActivate();
    });
}

void TfrmCompare::FormActivate()
{
    // Override cursors stack, so FBusyCursor makes sure this one is restored exactly once, by
    // ComparisonFinished or StopComparison.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FBusyCursor = true;
    const TModFolders folders = FSession->Folders();
    const QString snapshot = SnapshotPath(folders);
    lblCompareDetails->setText(FormatMessage(
        LookupMessage("Comparing files as at %0:s to snapshot taken at %1:s.", "strCompareDetails"),
        {DateTimeText(QDateTime::currentDateTime(), false),
         DateTimeText(QFileInfo(snapshot).lastModified(), true)}));
    lblPath->setText(folders.Game);
    lblSummary->clear();
    lblSummary->hide();
    // A range of 0 to 0 shows a busy bar until the job reports how many files it listed.
    pbProgress->setRange(0, 0);
    pbProgress->setValue(0);
    pbProgress->show();

    // The callback checks run against FRun, and the QPointer checks that the dialog still exists.
    const int run = ++FRun;
    auto comparison = std::make_shared<TComparison>();
    // The comparison waits behind the jobs before it: nothing changes the game folder while
    // it reads it.
    FJob = FJobs->Submit(
        [folders, snapshot, comparison](const TJobContext &context) {
            // The callbacks live only during CompareToSnapshot and keep the listed total for later
            // counts: after 1200 files are listed, Progress(0, 1200), then Progress(37, 1200) and
            // so on.
            std::atomic<qsizetype> total{0};
            *comparison = CompareToSnapshot(folders, ReadSnapshotLines(snapshot), context.CancelFlag(),
                                            {[&](qsizetype listed) {
                                                 total = listed;
                                                 context.Progress(0, listed);
                                             },
                                             [&](qsizetype done) { context.Progress(done, total); }});
        },
        [self = QPointer<TfrmCompare>(this), run, comparison](const TJobOutcome &outcome) {
            if (self && run == self->FRun)
                self->ComparisonFinished(outcome, *comparison);
        });
    // Kept in FProgress so that both ComparisonFinished and StopComparison can disconnect it.
    FProgress = connect(FJobs, &TJobRunner::Progress, this, [this](qint64 done, qint64 total) {
        pbProgress->setRange(0, int(total));
        pbProgress->setValue(int(done));
    });
}

void TfrmCompare::ComparisonFinished(const TJobOutcome &outcome, const TComparison &comparison)
{
    // Cleared first, so Comparing is false from here on.
    FJob = 0;
    disconnect(FProgress);
    const bool completed = outcome.Kind == TJobOutcome::Completed;
    if (completed)
        ShowComparison(comparison);
    pbProgress->hide();
    // Save needs a completed run; Close is enabled after any ending.
    cmdSave->setEnabled(completed);
    cmdClose->setEnabled(true);
    if (FBusyCursor) {
        QApplication::restoreOverrideCursor();
        FBusyCursor = false;
    }
    // A failure shows its error; a completed or cancelled run only beeps.
    if (outcome.Kind == TJobOutcome::Failed)
        FDialogs.MessageBox(this, outcome.Error, windowTitle(), TDialogs::btOk, TDialogs::icError);
    else
        QApplication::beep();
    emit ComparisonEnded();
}

void TfrmCompare::ShowComparison(const TComparison &comparison)
{
    // The items are built outside the tree and added in one call.
    QList<QTreeWidgetItem *> items;
    items.reserve(comparison.Rows.size());
    for (const TCompareRow &row : comparison.Rows) {
        auto *item = new TCompareItem(QStringList{row.Name, ResultText(row.Result)});
        if (!row.Error.isEmpty())
            item->setToolTip(0, row.Error);
        items.append(item);
    }
    // Rows are added with sorting off and sorted once.
    lvCompare->addTopLevelItems(items);
    // The column and order chosen earlier are kept; turning sorting on sorts the rows once, with
    // TCompareItem's comparison.
    lvCompare->header()->setSortIndicator(SortedColumn, Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    lvCompare->setSortingEnabled(true);

    // Counts is indexed by the result's enum value.
    const auto count = [&](TCompareResult result) { return comparison.Counts[int(result)]; };
    // Example: "SAME: 10  DIFFERENT: 2  NEW: 1  REMOVED: 0".
    QString summary = QStringLiteral("%1: %2  %3: %4  %5: %6  %7: %8")
                          .arg(ResultText(TCompareResult::crSame)).arg(count(TCompareResult::crSame))
                          .arg(ResultText(TCompareResult::crDifferent)).arg(count(TCompareResult::crDifferent))
                          .arg(ResultText(TCompareResult::crNew)).arg(count(TCompareResult::crNew))
                          .arg(ResultText(TCompareResult::crRemoved)).arg(count(TCompareResult::crRemoved));
    // Files that could not be read are neither same nor different: counted apart, when any.
    if (const int unreadable = count(TCompareResult::crUnreadable))
        summary += QStringLiteral("  %1: %2").arg(ResultText(TCompareResult::crUnreadable)).arg(unreadable);
    lblSummary->setText(summary);
    lblSummary->show();
}

void TfrmCompare::lvCompareColumnClick(int column)
{
    // Sorting is off until results are shown, so earlier header clicks are ignored.
    if (!lvCompare->isSortingEnabled())
        return;
    lvCompare->setSortingEnabled(false);
    // A click on the sorted column reverses its order; a click on another column sorts it
    // ascending.
    if (column == SortedColumn) {
        Descending = !Descending;
    } else {
        SortedColumn = column;
        Descending = false;
    }
    lvCompare->header()->setSortIndicator(SortedColumn, Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Turning sorting back on sorts the rows by the new indicator.
    lvCompare->setSortingEnabled(true);
}

void TfrmCompare::cmdSaveClick()
{
    const QString file = FDialogs.SaveFile(odSaveList);
    // An empty name means the save dialog was cancelled.
    if (file.isEmpty())
        return;
    // The file: the two detail lines, a blank line, then one "name TAB result" line per row, in
    // the order shown.
    QStringList lines{lblCompareDetails->text(), lblPath->text(), QString()};
    for (int i = 0; i < lvCompare->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvCompare->topLevelItem(i);
        lines.append(item->text(0) + u'\t' + item->text(1));
    }
    try {
        // A write that fails is reported in a message box, and the dialog stays open.
        textfile::writeLines(file, lines);
    } catch (const QvoraError &e) {
        FDialogs.MessageBox(this, e.message(), windowTitle(), TDialogs::btOk, TDialogs::icError);
    }
}

void TfrmCompare::cmdCloseClick()
{
    // Closing goes through reject, which stops any run and clears the dialog.
    close();
}

void TfrmCompare::StopComparison()
{
    if (!FJob)
        return;
    // The job stops on its own; its late end is ignored.
    ++FRun;
    disconnect(FProgress);
    if (FJobs)
        FJobs->Cancel(FJob);
    FJob = 0;
    if (FBusyCursor) {
        QApplication::restoreOverrideCursor();
        FBusyCursor = false;
    }
}

void TfrmCompare::reject()
{
    // The run is stopped before the clearing, so no late result refills the tree.
    StopComparison();
    FormClose();
    QDialog::reject();
}

void TfrmCompare::FormClose()
{
    // Clearing leaves the sort column and order as chosen, for the next run's results.
    lvCompare->clear();
    lvCompare->setSortingEnabled(false);
    cmdSave->setEnabled(false);
    cmdClose->setEnabled(false);
    pbProgress->hide();
    lblSummary->clear();
    // With FActivated false, the next show starts a new comparison.
    FActivated = false;
}
