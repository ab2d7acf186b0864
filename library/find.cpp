/*
 * Searches the captions of the main window's available and activated lists for a text, with case
 * folded by the current locale, and shows the hits in a three-column model sorted by list-order
 * collation. Double-click or Enter selects the hit's mod in its list and brings the main window
 * forward. The hidden Posn column carries the item's row in its list. The Status column carries
 * its translated list name, which lvFoundDblClick compares again to pick the target list. Each
 * activation reruns the search when Find is enabled, and closing only hides the window.
 */
#include "library/find.h"

#include "app/mainform.h"
#include "i18n/xl8.h"
#include "platform/collate.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeView>

#include <algorithm>

// The single find window the rest of the program reaches; the destructor clears it only while it
// still points at this instance.
TfrmFind *frmFind = nullptr;

namespace {

// One hit: the item's caption, the translated name of its list, and its row in that list when the
// search ran.
struct THit {
    QString Mod;
    QString Status;
    int Posn;
};

// Adds a hit for every item of the list whose caption contains the lowered text.
void ScanList(const QListWidget *list, const QString &status, const QString &loweredText,
              const QLocale &locale, QList<THit> &hits)
{
    const int count = list->count();
    for (int i = 0; i < count; ++i) {
        QString caption = list->item(i)->text();
        if (locale.toLower(caption).contains(loweredText))
            hits.append({std::move(caption), status, i});
    }
}

} // namespace

// The rows of lvFound. A search can hit every mod: the rows are replaced in one go and
// only the visible ones are ever asked for, so thousands of hits cost no more than a few.
class TFoundModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Takes the list by value and moves it in; the reset makes lvFound drop its selection and ask
    // again for every row.
    void SetHits(QList<THit> hits)
    {
        beginResetModel();
        FHits = std::move(hits);
        endResetModel();
    }
    int rowCount(const QModelIndex &parent) const override
    {
        // A flat table: only the invisible root has rows.
        return parent.isValid() ? 0 : int(FHits.size());
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        const THit &hit = FHits.at(index.row());
        switch (index.column()) {
        case TfrmFind::colMod: return hit.Mod;
        case TfrmFind::colStatus: return hit.Status;
        // colPosn, and any column past it, shows the row as text, which lvFoundDblClick reads back
        // with toInt.
        default: return QString::number(hit.Posn);
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // Indexed by section, so the titles follow the order colMod, colStatus, colPosn;
        // columnCount keeps views to sections 0 to 2.
        static const char *const Titles[] = {"Mod", "Status", "Posn"};
        return QString::fromLatin1(Titles[section]);
    }

private:
    QList<THit> FHits;
};

// The main window is both the Qt parent, which owns this dialog, and the source of the lists that
// are searched.
TfrmFind::TfrmFind(TfrmMainForm *owner) : QDialog(owner), FMainForm(owner)
{
    CreateComponents();
    FormCreate();
}

TfrmFind::~TfrmFind()
{
    if (frmFind == this)
        frmFind = nullptr;
}

void TfrmFind::CreateComponents()
{
    setObjectName("frmFind");
    setWindowTitle("Find mod");
    // Owned by the main window, so it stays above it; on top of other programs too.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(false);
    // Fixed size: the child geometry below is in absolute pixels laid out for this size.
    setFixedSize(DesignedWidth, DesignedHeight);

    Label1 = new QLabel("Enter all or part of the mod name:", this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 10, 297, 15);

    txtFindTxt = new QLineEdit(this);
    txtFindTxt->setObjectName("txtFindTxt");
    txtFindTxt->setGeometry(8, 28, 297, 23);

    cmdFind = new QPushButton("Find", this);
    cmdFind->setObjectName("cmdFind");
    cmdFind->setGeometry(311, 27, 75, 25);
    // As the default button, Enter in txtFindTxt searches; it starts disabled because the text
    // starts empty.
    cmdFind->setDefault(true);
    cmdFind->setEnabled(false);

    cmdClose = new QPushButton("Close", this);
    cmdClose->setObjectName("cmdClose");
    cmdClose->setGeometry(390, 27, 75, 25);

    Label2 = new QLabel("Results (double-click to goto):", this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(8, 62, 297, 15);

    lvFound = new QTreeView(this);
    lvFound->setObjectName("lvFound");
    lvFound->setGeometry(8, 80, 457, 196);
    // The view is the model's parent, so the model is deleted with it.
    FFound = new TFoundModel(lvFound);
    lvFound->setModel(FFound);
    lvFound->setColumnWidth(colMod, 350);
    lvFound->setColumnWidth(colStatus, 85);
    lvFound->setColumnWidth(colPosn, 0);
    // Posn is kept only as data for lvFoundDblClick and is never shown.
    lvFound->setColumnHidden(colPosn, true);
    lvFound->setRootIsDecorated(false);
    lvFound->setItemsExpandable(false);
    lvFound->setUniformRowHeights(true);
    // Sorting stays off, so rows keep the collated order that cmdFindClick gave them.
    lvFound->setSortingEnabled(false);
    lvFound->header()->setSectionsClickable(false);
    lvFound->header()->setSectionsMovable(false);
    lvFound->header()->setStretchLastSection(false);
    lvFound->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFound->setSelectionMode(QAbstractItemView::SingleSelection);
    lvFound->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFound->setAllColumnsShowFocus(true);
    lvFound->viewport()->setCursor(Qt::PointingHandCursor);
    // The chosen hit stays plainly marked while the user looks at the main window.
    QPalette foundPalette = lvFound->palette();
    foundPalette.setColor(QPalette::Inactive, QPalette::Highlight,
                          foundPalette.color(QPalette::Active, QPalette::Highlight));
    foundPalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                          foundPalette.color(QPalette::Active, QPalette::HighlightedText));
    lvFound->setPalette(foundPalette);

    pnlNoFind = new QLabel("No mods found!", this);
    pnlNoFind->setObjectName("pnlNoFind");
    // Laid over the upper part of the list, it covers the empty rows when nothing is found.
    pnlNoFind->setGeometry(lvFound->x() + 2, lvFound->y() + 26, lvFound->width() - 4, 41);
    pnlNoFind->setAlignment(Qt::AlignCenter);
    pnlNoFind->setFrameStyle(QFrame::NoFrame);
    // Filled with the window colour so that the list beneath does not show through.
    pnlNoFind->setAutoFillBackground(true);
    pnlNoFind->setBackgroundRole(QPalette::Window);
    pnlNoFind->raise();
    pnlNoFind->hide();

    setTabOrder(txtFindTxt, cmdFind);
    setTabOrder(cmdFind, cmdClose);
    setTabOrder(cmdClose, lvFound);

    connect(txtFindTxt, &QLineEdit::textChanged, this, &TfrmFind::txtFindTxtChange);
    connect(cmdFind, &QPushButton::clicked, this, &TfrmFind::cmdFindClick);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmFind::cmdCloseClick);
    // Double-clicks anywhere in the list count, also below the last row; Enter on the list
    // goes to the chosen hit instead of searching again.
    lvFound->viewport()->installEventFilter(this);
    lvFound->installEventFilter(this);
}

void TfrmFind::FormCreate()
{
    setFont(QApplication::font());
}

void TfrmFind::ShowNonModal()
{
    // show alone can leave an already visible window behind others; raise and activateWindow bring
    // it forward and give it focus.
    show();
    raise();
    activateWindow();
}

void TfrmFind::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, as when un-minimising; only a show the
    // program asked for recentres the window on the main window.
    if (!event->spontaneous()) {
        QRect place(QPoint(), size());
        place.moveCenter(FMainForm->geometry().center());
        setGeometry(place);
    }
    QDialog::showEvent(event);
}

void TfrmFind::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Runs on every activation, including each return from the main window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

bool TfrmFind::eventFilter(QObject *watched, QEvent *event)
{
    // Not consumed: the double-click also goes on to the view.
    if (watched == lvFound->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The first click of the pair has already chosen the row under the mouse.
        lvFoundDblClick();
    } else if (watched == lvFound && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            lvFoundDblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmFind::reject()
{
    // Escape and the title bar's close button end here, so the dialog is only hidden and never
    // finishes with a result.
    cmdCloseClick();
}

void TfrmFind::FormActivate()
{
    // The main lists may have changed meanwhile: fresh hits keep their positions right.
    if (cmdFind->isEnabled())
        cmdFindClick();
    txtFindTxt->setFocus();
}

void TfrmFind::txtFindTxtChange()
{
    // An empty text disables Find, and with it the default-button Enter and the rerun in
    // FormActivate, so a search never runs with an empty text.
    cmdFind->setEnabled(!txtFindTxt->text().isEmpty());
}

void TfrmFind::cmdFindClick()
{
    pnlNoFind->hide();

    // These are the same lookups that lvFoundDblClick compares against to tell the two lists
    // apart.
    const QString avail = LookupMessage("Available", "strAvail");
    const QString activ = LookupMessage("Activated", "strActiv");
    // The default locale is used for both the search text and every caption, so both sides fold
    // case alike.
    const QLocale locale;
    const QString loweredText = locale.toLower(txtFindTxt->text());
    QList<THit> hits;
    ScanList(FMainForm->lvAvail, avail, loweredText, locale, hits);
    ScanList(FMainForm->lvActiv, activ, loweredText, locale, hits);
    // Being stable, equal names keep available hits before activated ones and each list's own
    // order.
    std::stable_sort(hits.begin(), hits.end(), [](const THit &a, const THit &b) {
        return collate::compareListOrder(a.Mod, b.Mod) < 0;
    });
    // Read before the list is moved into the model.
    const bool none = hits.isEmpty();
    FFound->SetHits(std::move(hits));
    if (none)
        pnlNoFind->show();
}

void TfrmFind::lvFoundDblClick()
{
    // Both main lists lose their selection first, so with nothing chosen or a vanished mod,
    // nothing stays marked.
    QListWidget *const lists[] = {FMainForm->lvAvail, FMainForm->lvActiv};
    for (QListWidget *list : lists)
        list->clearSelection();

    const QModelIndexList selected = lvFound->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    auto cell = [this, row](int column) { return FFound->index(row, column).data().toString(); };
    // Any status other than the available text means lvActiv.
    QListWidget *target = cell(colStatus) == LookupMessage("Available", "strAvail")
                              ? FMainForm->lvAvail
                              : FMainForm->lvActiv;
    int index = cell(colPosn).toInt();
    // The lists may have changed since the search (another program renamed or removed a
    // mod folder): the hit's own mod is selected or none, never a neighbour that moved up.
    const QString mod = cell(colMod);
    // If a hit stored at Posn 4 now finds another caption there, or the list has fewer than 5
    // items, the list is searched for an exact caption match, and the first match wins.
    if (index < 0 || index >= target->count() || target->item(index)->text() != mod) {
        index = -1;
        for (int i = 0; i < target->count() && index < 0; ++i)
            if (target->item(i)->text() == mod)
                index = i;
        if (index < 0)
            return;
    }
    QListWidgetItem *item = target->item(index);
    // ClearAndSelect makes the item current and the only selected one.
    target->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    target->scrollToItem(item);
    target->setFocus();
    // Hands focus to the main window while this window stays open above it.
    FMainForm->activateWindow();
}

void TfrmFind::cmdCloseClick()
{
    hide();
}
