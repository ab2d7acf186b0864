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

namespace {

constexpr int kDesignedWidth = 660;
constexpr int kDesignedHeight = 490;

// Items of the available list sort in the platform's list order.
class TAvailItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem &other) const override
    {
        return collate::compareListOrder(text(), other.text()) < 0;
    }
};

// Draws the activated list's items in the colour the main window chooses for each.
class TActivDelegate : public QStyledItemDelegate {
public:
    TActivDelegate(TfrmMainForm *form) : QStyledItemDelegate(form->lvActiv), FForm(form) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QColor colour = FForm->lvActivCustomDrawItem(index.data(Qt::DisplayRole).toString(),
                                                           option->palette);
        option->palette.setColor(QPalette::Text, colour);
        option->palette.setColor(QPalette::HighlightedText, colour);
    }

private:
    TfrmMainForm *FForm;
};

QPixmap ProgramIcon()
{
    QPixmap pixmap(48, 48);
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
    setDragDropMode(QAbstractItemView::DragDrop);
    // A drag never removes items from its source: the drop handlers move mods themselves.
    setDefaultDropAction(Qt::CopyAction);
    // One line of text per item: measuring one item serves all, which keeps large lists fast.
    setUniformItemSizes(true);
}

void TModListView::dragEnterEvent(QDragEnterEvent *event)
{
    const bool accept = this == FForm->lvAvail ? FForm->lvAvailDragOver(event->source())
                                               : FForm->lvActivDragOver(event->source());
    if (accept)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TModListView::dragMoveEvent(QDragMoveEvent *event)
{
    const bool accept = this == FForm->lvAvail ? FForm->lvAvailDragOver(event->source())
                                               : FForm->lvActivDragOver(event->source());
    if (accept)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TModListView::dropEvent(QDropEvent *event)
{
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

void TfrmMainForm::CreateComponents()
{
    setObjectName("frmMainForm");
    setWindowTitle("QVORA");
    resize(kDesignedWidth, kDesignedHeight);

    pnlBanner = new QFrame(this);
    pnlBanner->setObjectName("pnlBanner");
    pnlBanner->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlBanner->setAutoFillBackground(true);
    QPalette bannerPalette = pnlBanner->palette();
    bannerPalette.setColor(QPalette::Window, QColor(128, 128, 128));
    pnlBanner->setPalette(bannerPalette);
    pnlBanner->setGeometry(0, 0, kDesignedWidth, 74);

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

    Label1 = new QLabel("Available mods:", this);
    Label1->setObjectName("Label1");
    Label1->move(8, 80);
    Label2 = new QLabel("Activated mods:", this);
    Label2->setObjectName("Label2");
    Label2->move(379, 80);

    lvAvail = new TModListView(this, this);
    lvAvail->setObjectName("lvAvail");
    lvAvail->setGeometry(8, 96, 273, 368);
    lvAvail->setSortingEnabled(true);
    lvAvail->setEditTriggers(QAbstractItemView::EditKeyPressed);
    lvAvail->viewport()->setCursor(Qt::PointingHandCursor);
    lvActiv = new TModListView(this, this);
    lvActiv->setObjectName("lvActiv");
    lvActiv->setGeometry(379, 96, 273, 368);
    lvActiv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvActiv->setItemDelegate(new TActivDelegate(this));

    auto makeButton = [this](const char *name, const QString &caption, int top) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setGeometry(287, top, 86, 25);
        return button;
    };
    cmdEnable = makeButton("cmdEnable", "&>", 109);
    cmdDisable = makeButton("cmdDisable", "&<", 140);
    cmdDisableAll = makeButton("cmdDisableAll", "<<", 171);
    cmdDisableAll->setToolTip("Disable all mods");
    cmdClose = makeButton("cmdClose", "Close", 439);
    cmdEnable->setEnabled(false);
    cmdDisable->setEnabled(false);
    cmdDisableAll->setEnabled(false);

    auto makeLink = [this](const char *name, const QString &caption, int top) {
        auto *label = new TLinkLabel(caption, this);
        label->setObjectName(name);
        label->setGeometry(289, top, 82, 15);
        label->setAlignment(Qt::AlignCenter);
        label->setCursor(Qt::PointingHandCursor);
        return label;
    };
    lblTasks = makeLink("lblTasks", "Tasks", 218);
    lblHelp = makeLink("lblHelp", "Help", 258);
    lblAbout = makeLink("lblAbout", "About", 282);
    lblUpdates = makeLink("lblUpdates", "Updates", 306);

    sbStatus = new QStatusBar(this);
    sbStatus->setObjectName("sbStatus");
    sbStatus->setSizeGripEnabled(false);
    sbStatus->setGeometry(0, kDesignedHeight - 22, kDesignedWidth, 22);
    sbPanel0 = new QLabel(sbStatus);
    sbPanel0->setFixedWidth(450);
    sbStatus->addWidget(sbPanel0);
    sbPanel1 = new QWidget(sbStatus);
    sbPanel1->setFixedWidth(150);
    sbStatus->addWidget(sbPanel1);
    sbPanel1->installEventFilter(this);
    pbProgress = new QProgressBar(sbPanel1);
    pbProgress->setObjectName("pbProgress");
    pbProgress->setTextVisible(false);
    pbProgress->setFixedHeight(17);
    pbProgress->hide();

    puTasks = new QMenu(this);
    puTasks->setObjectName("puTasks");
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
    puTasks->addSeparator();
    pumExport = puTasks->addMenu("Export activated mods list");
    pumExport->setObjectName("pumExport");
    pumsToClpbrd = addItem(pumExport, "pumsToClpbrd", "To clipboard");
    pumsToFile = addItem(pumExport, "pumsToFile", "To file");

    const QString profileFilter = "QVORA mod profiles (*.qvp)";
    odLoadProfile = new QFileDialog(this);
    odLoadProfile->setObjectName("odLoadProfile");
    odLoadProfile->setAcceptMode(QFileDialog::AcceptOpen);
    odLoadProfile->setFileMode(QFileDialog::ExistingFile);
    odLoadProfile->setNameFilter(profileFilter);
    odLoadProfile->setDefaultSuffix("qvp");
    odSaveProfile = new QFileDialog(this);
    odSaveProfile->setObjectName("odSaveProfile");
    odSaveProfile->setAcceptMode(QFileDialog::AcceptSave);
    odSaveProfile->setFileMode(QFileDialog::AnyFile);
    odSaveProfile->setNameFilter(profileFilter);
    odSaveProfile->setDefaultSuffix("qvp");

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
    connect(lvAvail, &QListWidget::itemChanged, this, &TfrmMainForm::lvAvailItemChanged);
    connect(pumRefresh, &QAction::triggered, this, &TfrmMainForm::RefreshLists);
    connect(pumLoadProfile, &QAction::triggered, this, &TfrmMainForm::pumLoadProfileClick);
    connect(pumSaveProfile, &QAction::triggered, this, &TfrmMainForm::pumSaveProfileClick);
    connect(pumsToClpbrd, &QAction::triggered, this, &TfrmMainForm::pumsToClpbrdClick);
    connect(pumsToFile, &QAction::triggered, this, &TfrmMainForm::pumsToFileClick);
    // The window sees its keys before the focused control does.
    qApp->installEventFilter(this);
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
    setMinimumSize(kDesignedWidth, kDesignedHeight);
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
    const int height = settings.readInt("FORM SIZE", "Main Height", kDesignedHeight);
    const int left = settings.readInt("FORM SIZE", "Main Left",
                                      screenRect.width() / 2 - kDesignedWidth / 2);
    const int top = settings.readInt("FORM SIZE", "Main Top", screenRect.height() / 2 - height / 2);
    const int width = settings.readInt("FORM SIZE", "Main Width", kDesignedWidth);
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

QColor TfrmMainForm::lvActivCustomDrawItem(const QString &caption, const QPalette &palette) const
{
    // Read at every paint, so the colour follows the record: grey marks a mod that later
    // mods overwrote and that cannot be disabled before them.
    if (!TActivationRecord(ModFolders.Mods).Overwriters(caption).isEmpty())
        return palette.color(QPalette::Disabled, QPalette::Text);
    return palette.color(QPalette::Active, QPalette::Text);
}

void TfrmMainForm::SetHyperlinkFont(QLabel *TheLabel)
{
    QFont font = TheLabel->font();
    font.setUnderline(true);
    TheLabel->setFont(font);
    QPalette palette = TheLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    TheLabel->setPalette(palette);
}

QListWidgetItem *TfrmMainForm::AddAvailItem(const QString &caption)
{
    auto *item = new TAvailItem(caption);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // The folder's name, to rename from when the caption is edited in place.
    item->setData(Qt::UserRole, caption);
    lvAvail->addItem(item);
    return item;
}

int TfrmMainForm::IndexOfAvail(const QString &caption) const
{
    for (int i = 0; i < lvAvail->count(); ++i)
        if (lvAvail->item(i)->text() == caption)
            return i;
    return -1;
}

void TfrmMainForm::RefreshLists()
{
    SetStatusText("");
    lvAvail->setUpdatesEnabled(false);
    lvActiv->setUpdatesEnabled(false);
    const QSignalBlocker blockAvail(lvAvail);
    const QSignalBlocker blockActiv(lvActiv);
    lvAvail->clear();
    lvActiv->clear();

    const TActivationRecord record(ModFolders.Mods);
    // One reading of the record serves every folder.
    const QList<QPair<QString, int>> entries = record.ModsEntries();
    QHash<QString, int> values;
    for (const QPair<QString, int> &entry : entries)
        values.insert(entry.first.toCaseFolded(), entry.second);
    const QDir mods(ModFolders.Mods);
    QStringList available;
    for (const QString &name : mods.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        if (fileattr::isHiddenName(name) || collate::equalNoCase(name, "!BACKUP") ||
            collate::equalNoCase(name, "!INSTLOGS"))
            continue;
        if (values.value(name.toCaseFolded(), 0) != 0)
            continue;
        available << name;
    }
    // Filled in order with sorting off: one sort of the names instead of a search per item.
    collate::sortListOrder(available);
    lvAvail->setSortingEnabled(false);
    for (const QString &name : available)
        AddAvailItem(name);
    lvAvail->setSortingEnabled(true);
    for (const QPair<QString, int> &entry : entries)
        lvActiv->addItem(entry.first);

    lvAvail->setUpdatesEnabled(true);
    lvActiv->setUpdatesEnabled(true);
    UpdateButtons();
    ShowModSummaryStatus();
}

void TfrmMainForm::ShowModSummaryStatus()
{
    const QString text = FormatMessage(LookupMessage("%0:d mod mevcut (%1:d aktif)", "strModSummary"),
                                       {lvAvail->count() + lvActiv->count(), lvActiv->count()});
    SetStatusText(text);
}

void TfrmMainForm::SetStatusText(const QString &text)
{
    sbPanel0->setText(text);
    sbStatus->repaint();
}

QString TfrmMainForm::StatusText() const { return sbPanel0->text(); }

void TfrmMainForm::UpdateButtons()
{
    cmdEnable->setEnabled(!lvAvail->selectedItems().isEmpty());
    cmdDisable->setEnabled(!lvActiv->selectedItems().isEmpty());
    cmdDisableAll->setEnabled(lvActiv->count() > 0);
}

void TfrmMainForm::lvAvailChange() { cmdEnable->setEnabled(!lvAvail->selectedItems().isEmpty()); }
void TfrmMainForm::lvActivChange() { cmdDisable->setEnabled(!lvActiv->selectedItems().isEmpty()); }

void TfrmMainForm::cmdEnableClick()
{
    int i = 0;
    while (i < lvAvail->count()) {
        if (lvAvail->item(i)->isSelected() && EnableMod(i, false))
            continue; // the next item has moved up into this index
        ++i;
    }
    ShowModSummaryStatus();
    lvAvail->setFocus();
}

void TfrmMainForm::cmdDisableClick()
{
    for (int i = lvActiv->count() - 1; i >= 0; --i)
        if (i < lvActiv->count() && lvActiv->item(i)->isSelected())
            DisableMod(i);
    ShowModSummaryStatus();
    lvActiv->setFocus();
}

void TfrmMainForm::cmdDisableAllClick()
{
    const QString text = LookupMessage("Are you sure you wish to disable *all* activated mods?",
                                       "strDisableAllMods");
    if (FDialogs->MessageBox(this, text, cmdDisableAll->toolTip(), TDialogs::btYesNo,
                             TDialogs::icQuestion) == TDialogs::anYes)
        DisableAll();
}

void TfrmMainForm::cmdCloseClick() { close(); }

bool TfrmMainForm::lvActivDragOver(QObject *Source)
{
    return Source == lvAvail && !lvAvail->selectedItems().isEmpty();
}

void TfrmMainForm::lvActivDragDrop(QObject *Source)
{
    if (lvActivDragOver(Source))
        cmdEnableClick();
}

bool TfrmMainForm::lvAvailDragOver(QObject *Source)
{
    return Source == lvActiv && !lvActiv->selectedItems().isEmpty();
}

void TfrmMainForm::lvAvailDragDrop(QObject *Source)
{
    if (lvAvailDragOver(Source))
        cmdDisableClick();
}

void TfrmMainForm::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_F1: lblHelpClick(); break;
    case Qt::Key_F5: RefreshLists(); break;
    case Qt::Key_F7: NewModFolder(); break;
    default: break; // F3 opens the find window once it exists
    }
}

void TfrmMainForm::NewModFolder()
{
    const QString pattern = LookupMessage("My New Mod Folder (%d)", "strNewFldrNm");
    int n = 1;
    QString name = FormatMessage(pattern, {n});
    while (QFileInfo::exists(ModFolders.Mods + name))
        name = FormatMessage(pattern, {++n});
    if (!QDir().mkdir(ModFolders.Mods + name))
        return;
    lvAvail->clearSelection();
    QListWidgetItem *item;
    {
        const QSignalBlocker block(lvAvail);
        item = AddAvailItem(name);
    }
    item->setSelected(true);
    lvAvail->setCurrentItem(item);
    lvAvail->scrollToItem(item);
    lvAvail->editItem(item);
    ShowModSummaryStatus();
}

void TfrmMainForm::lvAvailItemChanged(QListWidgetItem *item)
{
    // An in-place edit finished: rename the folder, or give the item its old name back.
    const QString oldName = item->data(Qt::UserRole).toString();
    const QString newName = item->text().trimmed();
    if (oldName.isEmpty() || newName == oldName)
        return;
    const bool valid = newName != "." && newName != ".." && IsRecordableModName(newName);
    const bool renamed = valid && !QFileInfo::exists(ModFolders.Mods + newName) &&
                         QDir().rename(ModFolders.Mods + oldName, ModFolders.Mods + newName);
    const QSignalBlocker block(lvAvail);
    item->setText(renamed ? newName : oldName);
    item->setData(Qt::UserRole, item->text());
}

void TfrmMainForm::FormResize()
{
    lvAvail->resize(cmdEnable->x() - 14, lvAvail->height());
    lvActiv->move(cmdEnable->x() + cmdEnable->width() + 6, lvActiv->y());
    lvActiv->resize(lvAvail->width(), lvActiv->height());
    Label2->move(lvActiv->x(), Label2->y());
    sbPanel0->setFixedWidth(width() - width() / 4);
}

void TfrmMainForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // Anchors of the designed layout: banner and status bar span the width, the lists grow
    // with the height, the middle column stays centred, Close keeps to the bottom.
    pnlBanner->setGeometry(0, 0, w, 74);
    const int listHeight = std::max(0, h - 96 - (kDesignedHeight - 464));
    lvAvail->setGeometry(lvAvail->x(), 96, lvAvail->width(), listHeight);
    lvActiv->setGeometry(lvActiv->x(), 96, lvActiv->width(), listHeight);
    for (QWidget *button : {cmdEnable, cmdDisable, cmdDisableAll, cmdClose})
        button->move((w - button->width()) / 2, button->y());
    cmdClose->move(cmdClose->x(), h - (kDesignedHeight - 439));
    for (QWidget *label : {lblTasks, lblHelp, lblAbout, lblUpdates})
        label->move((w - label->width()) / 2, label->y());
    sbStatus->setGeometry(0, h - 22, w, 22);
    FormResize();
}

void TfrmMainForm::lblTasksClick()
{
    UpdateTasksMenu();
    puTasks->popup(QCursor::pos());
}

void TfrmMainForm::UpdateTasksMenu()
{
    pumCompare->setEnabled(QFileInfo(ModFolders.Mods + "QVORA file snapshot.txt").isFile());
    pumExport->setEnabled(lvActiv->count() > 0);
    pumExport->menuAction()->setEnabled(lvActiv->count() > 0);
}

void TfrmMainForm::lblHelpClick() { FDialogs->OpenUrl(QVORA_USER_GUIDE_URL); }

// The about window and the update check arrive with their own windows.
void TfrmMainForm::lblAboutClick() {}
void TfrmMainForm::lblUpdatesClick() {}

void TfrmMainForm::WatcherNotify(TDirectoryWatch *, TWatchAction Action, const QString &FileName)
{
    if (Action != TWatchAction::waAdded && Action != TWatchAction::waRemoved &&
        Action != TWatchAction::waRenamedNew && !(Action == TWatchAction::waModified && FileName.isEmpty()))
        return;
    const QList<QListWidgetItem *> selected = lvAvail->selectedItems();
    if (!selected.isEmpty()) {
        // The first selected item in list order.
        QListWidgetItem *first = nullptr;
        for (int i = 0; i < lvAvail->count() && !first; ++i)
            if (lvAvail->item(i)->isSelected())
                first = lvAvail->item(i);
        if (first && first->text() == FileName)
            return;
    }
    if (lvAvail->IsEditing())
        return;
    RefreshLists();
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
        pbProgress->setGeometry(0, (sbPanel1->height() - 17) / 2, sbPanel1->width() - 15, 17);
        return false;
    }
    // Seen once, at the widget that has the focus, before that widget handles it.
    const QWidget *focus = QApplication::focusWidget();
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this &&
        (watched == focus || (!focus && watched == this))) {
        FormKeyDown(static_cast<QKeyEvent *>(event)->key());
    }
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
