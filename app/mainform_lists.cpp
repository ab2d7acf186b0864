// The two lists: filling, summary, buttons, drag and drop, keys, new folders.
#include "app/mainform.h"

#include "app/application.h"
#include "app/checkprevious.h"
#include "app/dialogs.h"
#include "app/modfldrsel.h"
#include "base/error.h"
#include "base/version.h"
#include "engine/activationrecord.h"
#include "engine/modtransaction.h"
#include "engine/modname.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "library/find.h"
#include "library/modfolders.h"
#include "platform/collate.h"
#include "platform/fileattr.h"
#include "platform/fileops.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "update/about.h"
#include "update/chk4updt2.h"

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

namespace {

// Items of the available list sort in the platform's list order.
class TAvailItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // Sorting is on in the available list, so the list places its items with this operator.
    // IndexOfAvail's binary search relies on this same collation order.
    bool operator<(const QListWidgetItem &other) const override
    {
        return collate::compareListOrder(text(), other.text()) < 0;
    }
};

} // namespace

// The colour comes from FRecord, which is kept between readings, so a repaint costs one lookup and
// no file access.
QColor TfrmMainForm::lvActivCustomDrawItem(const QString &caption, const QPalette &palette) const
{
    // Grey marks a mod that later mods overwrote and that cannot be disabled before them. The
    // record is read with the lists and again when it changes on disk, never for a paint.
    if (FRecord.Overwritten(caption))
        return palette.color(QPalette::Disabled, QPalette::Text);
    return palette.color(QPalette::Active, QPalette::Text);
}

// Every available item is created here, so each one can be edited in place and keeps the name it
// was created with for a later rename.
QListWidgetItem *TfrmMainForm::AddAvailItem(const QString &caption)
{
    auto *item = new TAvailItem(caption);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // The folder's name, to rename from when the caption is edited in place.
    item->setData(Qt::UserRole, caption);
    lvAvail->addItem(item);
    return item;
}

// Returned in list order. SaveProfile, ExportText and CheckRecord's comparison with the freshly
// read list all use this order.
QStringList TfrmMainForm::ActivatedCaptions() const
{
    QStringList captions;
    captions.reserve(lvActiv->count());
    for (int i = 0; i < lvActiv->count(); ++i)
        captions << lvActiv->item(i)->text();
    return captions;
}

// Returns the row, or -1 when the caption is absent. Example with rows "A","C" and caption "B":
// middle 1 ("C" is not before "B") gives high 1, then middle 0 ("A" is before "B") gives low 1.
// Row 1 holds "C", not "B", so the result is -1.
int TfrmMainForm::IndexOfAvail(const QString &caption) const
{
    // The list keeps itself sorted in list order (sorting is on from its creation), an order in
    // which only equal captions compare equal: a binary search finds the caption.
    int low = 0;
    int high = lvAvail->count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (collate::compareListOrder(lvAvail->item(middle)->text(), caption) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low < lvAvail->count() && lvAvail->item(low)->text() == caption ? low : -1;
}

// This refresh makes up any refresh that was put off during an edit, so the pending flag is
// cleared first.
void TfrmMainForm::RefreshLists()
{
    FRefreshAfterEdit = false;
    SetStatusText("");
    // A refresh for a folder change finds the record as it was: it is compared, not parsed.
    if (FRecord.Reread(Folders().Mods))
        ++FRecordReadings;
    ShowLists(ReadModLists(Folders()));
}

// Updates are off and signals blocked while both lists are cleared and refilled, so the selection
// handlers do not run once per item. Buttons and summary are set once at the end. Empty lists
// leave every list button disabled.
void TfrmMainForm::ShowLists(const TModLists &lists)
{
    lvAvail->setUpdatesEnabled(false);
    lvActiv->setUpdatesEnabled(false);
    const QSignalBlocker blockAvail(lvAvail);
    const QSignalBlocker blockActiv(lvActiv);
    lvAvail->clear();
    lvActiv->clear();
    // Filled in order with sorting off: the names come sorted.
    lvAvail->setSortingEnabled(false);
    for (const QString &name : lists.Available)
        AddAvailItem(name);
    // Sorting comes back on so that a later single item, such as a new folder, takes its place in
    // list order. IndexOfAvail depends on that.
    lvAvail->setSortingEnabled(true);
    lvActiv->addItems(lists.Activated);

    lvAvail->setUpdatesEnabled(true);
    lvActiv->setUpdatesEnabled(true);
    UpdateButtons();
    ShowModSummaryStatus();
}

// Counts both lists. For example, 5 available and 3 activated give 8 as the first number and 3 as
// the second.
void TfrmMainForm::ShowModSummaryStatus()
{
    const QString text = FormatMessage(LookupMessage("%0:d mod mevcut (%1:d aktif)", "strModSummary"),
                                       {lvAvail->count() + lvActiv->count(), lvActiv->count()});
    SetStatusText(text);
}

void TfrmMainForm::SetStatusText(const QString &text)
{
    // The status line holds one line: a translated text's line breaks become blanks.
    sbPanel0->setText(QString(text).replace(QLatin1String("\r\n"), QLatin1String(" "))
                          .replace(QLatin1Char('\n'), QLatin1Char(' '))
                          .replace(QLatin1Char('\r'), QLatin1Char(' ')));
}

QString TfrmMainForm::StatusText() const { return sbPanel0->text(); }

// Enable and Disable need a selection in their own list. Disable All needs at least one activated
// mod.
void TfrmMainForm::UpdateButtons()
{
    cmdEnable->setEnabled(!lvAvail->selectedItems().isEmpty());
    cmdDisable->setEnabled(!lvActiv->selectedItems().isEmpty());
    cmdDisableAll->setEnabled(lvActiv->count() > 0);
}

void TfrmMainForm::lvAvailChange() { cmdEnable->setEnabled(!lvAvail->selectedItems().isEmpty()); }
void TfrmMainForm::lvActivChange() { cmdDisable->setEnabled(!lvActiv->selectedItems().isEmpty()); }

namespace {

// The selected captions of a list, in list order.
QStringList SelectedCaptions(const QListWidget *list)
{
    QStringList captions;
    // Walks the rows by index so the captions come out in list order, whatever order they were
    // selected in.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            captions << list->item(i)->text();
    return captions;
}

} // namespace

// With nothing selected, nothing happens. Once the enable ends, its result is ignored: the summary
// is redrawn and focus goes back to the available list.
void TfrmMainForm::cmdEnableClick()
{
    const QStringList names = SelectedCaptions(lvAvail);
    if (names.isEmpty())
        return;
    EnableMods(names, false, [this](int) {
        ShowModSummaryStatus();
        lvAvail->setFocus();
    });
}

void TfrmMainForm::cmdDisableClick()
{
    const QStringList names = SelectedCaptions(lvActiv);
    if (names.isEmpty())
        return;
    DisableMods(names, [this](int) {
        ShowModSummaryStatus();
        lvActiv->setFocus();
    });
}

// Asks first, using the button's tooltip as the dialog title. Only Yes disables.
void TfrmMainForm::cmdDisableAllClick()
{
    const QString text = LookupMessage("Are you sure you wish to disable *all* activated mods?",
                                       "strDisableAllMods");
    if (FDialogs->MessageBox(this, text, cmdDisableAll->toolTip(), TDialogs::btYesNo,
                             TDialogs::icQuestion) == TDialogs::anYes)
        DisableAll();
}

void TfrmMainForm::cmdCloseClick() { close(); }

// A drop is accepted only from the other list, and only while that list has a selection.
bool TfrmMainForm::lvActivDragOver(QObject *Source)
{
    return Source == lvAvail && !lvAvail->selectedItems().isEmpty();
}

void TfrmMainForm::lvActivDragDrop(QObject *Source)
{
    // The drop takes the same path as the Enable button.
    if (lvActivDragOver(Source))
        cmdEnableClick();
}

bool TfrmMainForm::lvAvailDragOver(QObject *Source)
{
    return Source == lvActiv && !lvActiv->selectedItems().isEmpty();
}

void TfrmMainForm::lvAvailDragDrop(QObject *Source)
{
    // The drop takes the same path as the Disable button.
    if (lvAvailDragOver(Source))
        cmdDisableClick();
}

// F1 opens help, F3 find, F5 refresh and F7 a new folder. Any other key is ignored here.
void TfrmMainForm::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_F1: lblHelpClick(); break;
    case Qt::Key_F3: pumFindClick(); break;
    case Qt::Key_F5: RefreshLists(); break;
    case Qt::Key_F7: NewModFolder(); break;
    default: break;
    }
}

// The find window is created on first use and then reused.
void TfrmMainForm::pumFindClick()
{
    if (!frmFind)
        frmFind = new TfrmFind(this);
    frmFind->ShowNonModal();
}

// A problem reported by NewModFolderName is shown and nothing is created. An empty name or a
// failed mkdir end the call silently. Folders().Mods ends in "/", so the name is appended
// directly.
void TfrmMainForm::NewModFolder()
{
    QString problem;
    const QString name = NewModFolderName(
        Folders(), LookupMessage("My New Mod Folder (%d)", "strNewFldrNm"), problem);
    if (!problem.isEmpty()) {
        ShowRefusal(problem);
        return;
    }
    if (name.isEmpty() || !QDir().mkdir(Folders().Mods + name))
        return;
    lvAvail->clearSelection();
    QListWidgetItem *item;
    {
        const QSignalBlocker block(lvAvail);
        item = AddAvailItem(name);
    }
    // The new item is selected before the folder watch reports the added folder. WatcherNotify
    // then finds it as the first selected item and skips the rebuild, which keeps the edit below
    // open.
    item->setSelected(true);
    lvAvail->setCurrentItem(item);
    lvAvail->scrollToItem(item);
    // The in-place edit starts at once so the folder can be renamed from its generated name.
    lvAvail->editItem(item);
    ShowModSummaryStatus();
}

void TfrmMainForm::lblTasksClick()
{
    // The menu states are worked out just before the menu opens, so they match the folder and
    // lists at that moment.
    UpdateTasksMenu();
    puTasks->popup(QCursor::pos());
}

void TfrmMainForm::UpdateTasksMenu()
{
    // Compare is offered only when the snapshot file exists in the mods folder.
    pumCompare->setEnabled(QFileInfo(Folders().Mods + "QVORA file snapshot.txt").isFile());
    pumExport->setEnabled(lvActiv->count() > 0);
    // Both the export submenu and the action that opens it are disabled while no mod is activated.
    pumExport->menuAction()->setEnabled(lvActiv->count() > 0);
}

void TfrmMainForm::lblHelpClick() { FDialogs->OpenUrl(QVORA_USER_GUIDE_URL); }

void TfrmMainForm::lblAboutClick()
{
    // The About window is created once. Each time it is centred over the main window and shown
    // modally.
    if (!frmAbout)
        frmAbout = new TfrmAbout(*FDialogs, this);
    frmAbout->move(geometry().center() - frmAbout->rect().center());
    frmAbout->exec();
}

void TfrmMainForm::lblUpdatesClick() { CheckForUpdates(this, *FDialogs); }
