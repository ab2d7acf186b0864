// The main window's components, their designed places and how they follow the window's size.
#include "app/mainform.h"

#include "app/application.h"
#include "app/checkprevious.h"
#include "app/dialogs.h"
#include "app/modfldrsel.h"
#include "base/error.h"
#include "engine/activationrecord.h"
#include "engine/modname.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "library/menuentry.h"
#include "platform/collate.h"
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

namespace {

// Draws the activated list's items in the colour the main window chooses for each.
class TActivDelegate : public QStyledItemDelegate {
public:
    // The delegate's parent is the activated list, so the list deletes it; the list must already
    // exist when this runs, as it does in CreateLists.
    TActivDelegate(TfrmMainForm *form) : QStyledItemDelegate(form->lvActiv), FForm(form) {}

protected:
    // The base class fills the option first; then the normal and the highlighted text colour are
    // both set to the form's colour, so a selected item keeps the colour it has unselected.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The colour is looked up by the item's displayed caption, not by its row, with the
        // palette the option was filled with.
        const QColor colour = FForm->lvActivCustomDrawItem(index.data(Qt::DisplayRole).toString(),
                                                           option->palette);
        option->palette.setColor(QPalette::Text, colour);
        option->palette.setColor(QPalette::HighlightedText, colour);
    }

private:
    // Not owned: the form outlives the delegate, which is a child of lvActiv, itself a child of
    // the form.
    TfrmMainForm *FForm;
};

// The program icon is drawn at run time rather than loaded: a 48 by 48 rounded square inset by 2
// pixels, with a white letter centred on it.
QPixmap ProgramIcon()
{
    QPixmap pixmap(48, 48);
    // A new QPixmap's contents are undefined; filling it with transparency keeps the corners
    // outside the rounded square see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 90, 160));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(2, 2, 44, 44, 8, 8);
    painter.setPen(Qt::white);
    QFont font("Sans", 22, QFont::Bold);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, "Q");
    return pixmap;
}

} // namespace

// Every release, of any button, emits clicked once the label's own handling is done.
void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    emit clicked();
}

TModListView::TModListView(TfrmMainForm *form, QWidget *parent) : QListWidget(parent), FForm(form)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    // Items can be dragged out of and dropped into either list.
    setDragDropMode(QAbstractItemView::DragDrop);
    // A drag never removes items from its source: the drop handlers move mods themselves.
    setDefaultDropAction(Qt::CopyAction);
    // One line of text per item: measuring one item serves all, which keeps large lists fast.
    setUniformItemSizes(true);
}

// Entering is decided exactly as moving is, so a drag is never accepted on entry and refused on
// the first move, or the other way round.
void TModListView::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void TModListView::dragMoveEvent(QDragMoveEvent *event)
{
    // On the available list, a drag from outside both lists that carries URLs is answered by
    // lvAvailWindowProc, which then returns true; anything else falls through to the list-to-list
    // rule.
    if (this == FForm->lvAvail && FForm->lvAvailWindowProc(event, false))
        return;
    const bool accept = this == FForm->lvAvail ? FForm->lvAvailDragOver(event->source())
                                               : FForm->lvActivDragOver(event->source());
    if (accept)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TModListView::dropEvent(QDropEvent *event)
{
    if (this == FForm->lvAvail && FForm->lvAvailWindowProc(event, true))
        return;
    // The drop is accepted without calling the base class, so the list never inserts items itself;
    // with a copy action, the source list removes nothing either.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    QObject *source = event->source();
    // The drop acts once the drag has ended, not inside the drag's own event loop.
    QTimer::singleShot(0, FForm, [form = FForm, self = this, source] {
        if (self == form->lvAvail)
            form->lvAvailDragDrop(source);
        else
            form->lvActivDragDrop(source);
    });
}

// The order matters: ConnectEvents runs last because it connects widgets and actions made by every
// step before it, and CreateFolderActions, called from there, needs pumImportMod from the tasks
// menu.
void TfrmMainForm::CreateComponents()
{
    setObjectName("frmMainForm");
    setWindowTitle("QVORA");
    resize(DesignedWidth, DesignedHeight);
    CreateBanner();
    CreateLists();
    CreateButtonsAndLinks();
    CreateStatusBar();
    CreateTasksMenu();
    CreateProfileDialogs();
    ConnectEvents();
}

// The grey panel at the top: the program's icon, name and mods folder.
void TfrmMainForm::CreateBanner()
{
    pnlBanner = new QFrame(this);
    pnlBanner->setObjectName("pnlBanner");
    pnlBanner->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlBanner->setAutoFillBackground(true);
    QPalette bannerPalette = pnlBanner->palette();
    // The grey only shows because auto-fill paints the palette's Window colour behind the panel.
    bannerPalette.setColor(QPalette::Window, QColor(128, 128, 128));
    pnlBanner->setPalette(bannerPalette);
    pnlBanner->setGeometry(0, 0, DesignedWidth, 74);

    imgIcon = new QLabel(pnlBanner);
    imgIcon->setObjectName("imgIcon");
    imgIcon->setGeometry(6, 12, 48, 48);
    imgIcon->setScaledContents(true);
    imgIcon->setPixmap(ProgramIcon());
    lblAppNm = new QLabel(pnlBanner);
    lblAppNm->setObjectName("lblAppNm");
    lblAppNm->move(65, 15);
    lblAppPath = new QLabel(pnlBanner);
    lblAppPath->setObjectName("lblAppPath");
    lblAppPath->move(65, 35);
}

void TfrmMainForm::CreateLists()
{
    Label1 = new QLabel("Available mods:", this);
    Label1->setObjectName("Label1");
    Label1->move(8, 80);
    Label2 = new QLabel("Activated mods:", this);
    Label2->setObjectName("Label2");
    Label2->move(379, 80);

    lvAvail = new TModListView(this, this);
    lvAvail->setObjectName("lvAvail");
    // The designed list spans y 96 to 464; LayOutComponents keeps that bottom's distance from the
    // window's bottom.
    lvAvail->setGeometry(8, 96, 273, 368);
    // Only the available list sorts; the activated list keeps the order its items are inserted in.
    lvAvail->setSortingEnabled(true);
    lvActiv = new TModListView(this, this);
    lvActiv->setObjectName("lvActiv");
    lvActiv->setGeometry(379, 96, 273, 368);
    // Renaming in place is possible only in the available list.
    lvActiv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvActiv->setItemDelegate(new TActivDelegate(this));
}

// The middle column: the buttons between the lists and the link labels below them.
void TfrmMainForm::CreateButtonsAndLinks()
{
    // The column starts at x 287, which is the available list's right edge (8 + 273) plus a
    // 6-pixel gap; 287 + 86 + 6 gives the activated list's x of 379.
    auto makeButton = [this](const char *name, const QString &caption, int top) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setGeometry(287, top, 86, 25);
        return button;
    };
    // The ampersand makes the following character the button's mnemonic.
    cmdEnable = makeButton("cmdEnable", "&>", 109);
    cmdDisable = makeButton("cmdDisable", "&<", 140);
    cmdDisableAll = makeButton("cmdDisableAll", "<<", 171);
    cmdDisableAll->setToolTip("Disable all mods");
    cmdClose = makeButton("cmdClose", "Close", 439);
    // All three buttons between the lists start disabled.
    cmdEnable->setEnabled(false);
    cmdDisable->setEnabled(false);
    cmdDisableAll->setEnabled(false);

    auto makeLink = [this](const char *name, const QString &caption, int top) {
        auto *label = new TLinkLabel(caption, this);
        label->setObjectName(name);
        // Each label is inset 2 pixels on each side of the 86-pixel column (289 and 82);
        // LayOutComponents keeps the same inset with (w - column + 4) / 2 and column - 4.
        label->setGeometry(289, top, 82, 15);
        label->setAlignment(Qt::AlignCenter);
        label->setCursor(Qt::PointingHandCursor);
        return label;
    };
    lblTasks = makeLink("lblTasks", "Tasks", 218);
    lblHelp = makeLink("lblHelp", "Help", 258);
    lblAbout = makeLink("lblAbout", "About", 282);
    lblUpdates = makeLink("lblUpdates", "Updates", 306);
}

// Panel 0 holds the status text; the progress bar fills panel 1 while long work runs.
void TfrmMainForm::CreateStatusBar()
{
    sbStatus = new QStatusBar(this);
    sbStatus->setObjectName("sbStatus");
    sbStatus->setSizeGripEnabled(false);
    // The status bar is placed by geometry like the other components, 22 pixels high along the
    // bottom edge.
    sbStatus->setGeometry(0, DesignedHeight - 22, DesignedWidth, 22);
    sbPanel0 = new QLabel(sbStatus);
    // 450 holds only until FormResize gives panel 0 three quarters of the window's width.
    sbPanel0->setFixedWidth(450);
    sbStatus->addWidget(sbPanel0);
    sbPanel1 = new QWidget(sbStatus);
    sbPanel1->setFixedWidth(150);
    sbStatus->addWidget(sbPanel1);
    // The form's event filter receives panel 1's events; the progress bar is a plain child of the
    // panel with no layout.
    sbPanel1->installEventFilter(this);
    pbProgress = new QProgressBar(sbPanel1);
    pbProgress->setObjectName("pbProgress");
    pbProgress->setTextVisible(false);
    pbProgress->hide();
}

void TfrmMainForm::CreateTasksMenu()
{
    puTasks = new QMenu(this);
    puTasks->setObjectName("puTasks");
    // Each action gets an object name under which it can be found.
    auto addItem = [](QMenu *menu, const char *name, const QString &caption) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    pumLoadProfile = addItem(puTasks, "pumLoadProfile", "Load mod profile...");
    pumSaveProfile = addItem(puTasks, "pumSaveProfile", "Save mod profile...");
    puTasks->addSeparator();
    pumImportMod = addItem(puTasks, "pumImportMod", "Import mod...");
    pumFind = addItem(puTasks, "pumFind", "Find mod...");
    puTasks->addSeparator();
    pumRefresh = addItem(puTasks, "pumRefresh", "Refresh lists");
    puTasks->addSeparator();
    pumSnapshot = addItem(puTasks, "pumSnapshot", "Generate snapshot of game files");
    pumCompare = addItem(puTasks, "pumCompare", "Compare game files to snapshot");
    pumCheckDeployed = addItem(puTasks, "pumCheckDeployed", "Check deployed mod files");
    puTasks->addSeparator();
    pumExport = puTasks->addMenu("Export activated mods list");
    pumExport->setObjectName("pumExport");
    pumsToClpbrd = addItem(pumExport, "pumsToClpbrd", "To clipboard");
    pumsToFile = addItem(pumExport, "pumsToFile", "To file");
    puTasks->addSeparator();
    // A menu entry that starts QVORA in this game folder (library/menuentry.h).
    QAction *pumAddToMenu = addItem(puTasks, "pumAddToMenu", "Add this game to the menu");
    QAction *pumRemoveFromMenu = addItem(puTasks, "pumRemoveFromMenu", "Remove this game from the menu");
    // Checked each time the menu opens, so just one of add or remove is enabled, matching the
    // entry as it exists right then.
    connect(puTasks, &QMenu::aboutToShow, this, [this, pumAddToMenu, pumRemoveFromMenu] {
        const bool present = HasGameMenuEntry(Folders().Game);
        pumAddToMenu->setEnabled(!present);
        pumRemoveFromMenu->setEnabled(present);
    });
    connect(pumAddToMenu, &QAction::triggered, this, [this] {
        const QString path =
            AddGameMenuEntry(Folders().Game, GameMenuProgram(QCoreApplication::applicationFilePath()));
        FDialogs->MessageBox(this,
                             FormatMessage(LookupMessage("The desktop's menu now starts QVORA in this game "
                                                         "folder (\"%s\").", "strMenuEntryAdded"),
                                           {path}),
                             QApplication::applicationName(), TDialogs::btOk, TDialogs::icInformation);
    });
    // Removing shows no message.
    connect(pumRemoveFromMenu, &QAction::triggered, this, [this] { RemoveGameMenuEntry(Folders().Game); });
}

void TfrmMainForm::CreateProfileDialogs()
{
    // Returns a configurator that sets the mode and the profile filter; the default suffix adds
    // ".qvp" to a typed name that has none.
    const auto profiles = [](QFileDialog::AcceptMode accept, QFileDialog::FileMode mode) {
        return [accept, mode](QFileDialog &dialog) {
            dialog.setAcceptMode(accept);
            dialog.setFileMode(mode);
            dialog.setNameFilter("QVORA mod profiles (*.qvp)");
            dialog.setDefaultSuffix("qvp");
        };
    };
    // Loading needs an existing file; saving accepts any name.
    odLoadProfile = TLazyFileDialog(this, "odLoadProfile",
                                    profiles(QFileDialog::AcceptOpen, QFileDialog::ExistingFile));
    odSaveProfile = TLazyFileDialog(this, "odSaveProfile",
                                    profiles(QFileDialog::AcceptSave, QFileDialog::AnyFile));
}

void TfrmMainForm::ConnectEvents()
{
    connect(cmdEnable, &QPushButton::clicked, this, &TfrmMainForm::cmdEnableClick);
    connect(cmdDisable, &QPushButton::clicked, this, &TfrmMainForm::cmdDisableClick);
    connect(cmdDisableAll, &QPushButton::clicked, this, &TfrmMainForm::cmdDisableAllClick);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmMainForm::cmdCloseClick);
    connect(lblTasks, &TLinkLabel::clicked, this, &TfrmMainForm::lblTasksClick);
    connect(lblHelp, &TLinkLabel::clicked, this, &TfrmMainForm::lblHelpClick);
    connect(lblAbout, &TLinkLabel::clicked, this, &TfrmMainForm::lblAboutClick);
    connect(lblUpdates, &TLinkLabel::clicked, this, &TfrmMainForm::lblUpdatesClick);
    connect(lvAvail, &QListWidget::itemSelectionChanged, this, &TfrmMainForm::lvAvailChange);
    connect(lvActiv, &QListWidget::itemSelectionChanged, this, &TfrmMainForm::lvActivChange);
    // A double-click does what the button between the lists does, on the selection it made.
    connect(lvAvail, &QListWidget::itemDoubleClicked, this, &TfrmMainForm::cmdEnableClick);
    connect(lvActiv, &QListWidget::itemDoubleClicked, this, &TfrmMainForm::cmdDisableClick);
    // Refresh calls RefreshLists directly, with nothing in between.
    connect(pumRefresh, &QAction::triggered, this, &TfrmMainForm::RefreshLists);
    connect(pumLoadProfile, &QAction::triggered, this, &TfrmMainForm::pumLoadProfileClick);
    connect(pumSaveProfile, &QAction::triggered, this, &TfrmMainForm::pumSaveProfileClick);
    connect(pumsToClpbrd, &QAction::triggered, this, &TfrmMainForm::pumsToClpbrdClick);
    connect(pumsToFile, &QAction::triggered, this, &TfrmMainForm::pumsToFileClick);
    connect(pumFind, &QAction::triggered, this, &TfrmMainForm::pumFindClick);
    connect(pumSnapshot, &QAction::triggered, this, &TfrmMainForm::pumSnapshotClick);
    connect(pumCheckDeployed, &QAction::triggered, this, &TfrmMainForm::pumCheckDeployedClick);
    connect(pumCompare, &QAction::triggered, this, &TfrmMainForm::pumCompareClick);
    // Runs after the tasks menu exists, since it connects pumImportMod and sets up the lists' own
    // handling.
    CreateFolderActions();
    // The window sees its keys before the focused control does.
    qApp->installEventFilter(this);
}

void TfrmMainForm::SetHyperlinkFont(QLabel *TheLabel)
{
    // Only the label's own font and palette change: it is underlined and its WindowText is pure
    // blue.
    QFont font = TheLabel->font();
    font.setUnderline(true);
    TheLabel->setFont(font);
    QPalette palette = TheLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    TheLabel->setPalette(palette);
}

// The lists are sized from the buttons' column, so it must run after the column moves. For
// example, with cmdEnable at x 287 and 86 wide, the available list gets 287 - 14 = 273 pixels, and
// the activated list moves to 287 + 86 + 6 = 379 with the same width. Its right edge then lies 8
// pixels from the window's edge.
void TfrmMainForm::FormResize()
{
    lvAvail->resize(cmdEnable->x() - 14, lvAvail->height());
    lvActiv->move(cmdEnable->x() + cmdEnable->width() + 6, lvActiv->y());
    lvActiv->resize(lvAvail->width(), lvActiv->height());
    Label2->move(lvActiv->x(), Label2->y());
    // A window 660 pixels wide gives panel 0 a width of 660 - 165 = 495.
    sbPanel0->setFixedWidth(width() - width() / 4);
}

// The designed 86 pixels, or as wide as the widest translated caption of the buttons and link
// labels, as long as each list keeps MinListWidth.
int TfrmMainForm::MiddleColumnWidth() const
{
    // The column never gets narrower than the designed 86, even when every caption fits in less.
    int column = 86;
    for (const QWidget *widget : {static_cast<const QWidget *>(cmdEnable), static_cast<const QWidget *>(cmdDisable),
                                  static_cast<const QWidget *>(cmdDisableAll), static_cast<const QWidget *>(cmdClose)})
        column = std::max(column, widget->sizeHint().width());
    for (const QLabel *label : {static_cast<const QLabel *>(lblTasks), static_cast<const QLabel *>(lblHelp),
                                static_cast<const QLabel *>(lblAbout), static_cast<const QLabel *>(lblUpdates)})
        column = std::max(column, label->sizeHint().width() + 8);
    // Wider captions only widen the column as far as the window leaves each list its MinListWidth;
    // if that limit falls below 86, 86 still wins.
    return std::min(column, std::max(86, width() - 2 * (8 + 14 + MinListWidth)));
}

void TfrmMainForm::resizeEvent(QResizeEvent *event)
{
    // The base class handles the event first; the layout then follows the new size.
    QWidget::resizeEvent(event);
    LayOutComponents();
}

void TfrmMainForm::LayOutComponents()
{
    const int w = width();
    const int h = height();
    // Anchors of the designed layout: banner and status bar span the width, the lists grow
    // with the height, the middle column stays centred, Close keeps to the bottom.
    pnlBanner->setGeometry(0, 0, w, 74);
    // The lists' bottoms stay the designed distance above the window's bottom; the 0 keeps the
    // height from going negative in a very short window.
    const int listHeight = std::max(0, h - 96 - (DesignedHeight - 464));
    // x and width are kept for now; FormResize sets them again from the column once the buttons
    // have moved.
    lvAvail->setGeometry(lvAvail->x(), 96, lvAvail->width(), listHeight);
    lvActiv->setGeometry(lvActiv->x(), 96, lvActiv->width(), listHeight);
    const int column = MiddleColumnWidth();
    for (QWidget *button : {cmdEnable, cmdDisable, cmdDisableAll, cmdClose})
        button->setGeometry((w - column) / 2, button->y(), column, button->height());
    // Close keeps its designed distance from the bottom, so at the designed height its y is 439
    // again.
    cmdClose->move(cmdClose->x(), h - (DesignedHeight - 439));
    for (QWidget *label : {lblTasks, lblHelp, lblAbout, lblUpdates})
        label->setGeometry((w - column + 4) / 2, label->y(), column - 4, label->height());
    sbStatus->setGeometry(0, h - 22, w, 22);
    // Called last, because it reads cmdEnable's new x and width.
    FormResize();
}
