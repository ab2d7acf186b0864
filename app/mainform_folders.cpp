// Actions on mod folders: rename in place, delete, import, drop from the file manager,
// explore, the lists' pop-up menus with the mods' documentation, pointer and tool tips.
#include "app/dialogs.h"
#include "app/mainform.h"
#include "engine/writerlock.h"
#include "jobs/shellui.h"
#include "engine/modname.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "library/archiveimport.h"
#include "library/moddocumentation.h"
#include "library/modfolders.h"
#include "library/shellfileop.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace {

// The questions, progress and messages of file operations, through the window's dialogs.
class TWindowShellUi : public TShellUi {
public:
    TWindowShellUi(QWidget *parent, TDialogs &dialogs) : FParent(parent), FDialogs(dialogs) {}
    bool Confirm(const QString &title, const QString &text) override
    {
        return FDialogs.MessageBox(FParent, text, title, TDialogs::btYesNo, TDialogs::icQuestion) ==
               TDialogs::anYes;
    }
    TReplace AskReplace(const QString &title, const QString &text) override
    {
        switch (FDialogs.MessageBox(FParent, text, title, TDialogs::btYesNoCancel, TDialogs::icWarning)) {
        case TDialogs::anYes: return rpReplace;
        case TDialogs::anNo: return rpSkip;
        default: return rpCancel;
        }
    }
    bool Progress(const QString &title, const QString &text, int percent) override
    {
        return FDialogs.Progress(FParent, title, text, percent);
    }
    void EndProgress() override { FDialogs.EndProgress(); }
    void Error(const QString &title, const QString &text) override
    {
        FDialogs.MessageBox(FParent, text, title, TDialogs::btOk, TDialogs::icError);
    }

private:
    QWidget *FParent;
    TDialogs &FDialogs;
};

// The first selected item in list order, or nullptr.
QListWidgetItem *SelectedItem(const QListWidget *list)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            return list->item(i);
    return nullptr;
}

} // namespace

void TfrmMainForm::CreateFolderActions()
{
    puAvail = new QMenu(this);
    puAvail->setObjectName("puAvail");
    pumExplore = puAvail->addAction("Explore");
    pumExplore->setObjectName("pumExplore");
    puAvail->setDefaultAction(pumExplore);
    puAvail->addSeparator();
    pumDelete = puAvail->addAction("Delete");
    pumDelete->setObjectName("pumDelete");
    pumRename = puAvail->addAction("Rename");
    pumRename->setObjectName("pumRename");
    puAvail->addSeparator();
    puActiv = new QMenu(this);
    puActiv->setObjectName("puActiv");

    // Only a click on an item that is already selected starts the list's own editing; F2
    // and the menu start it through their handlers.
    lvAvail->setEditTriggers(QAbstractItemView::SelectedClicked);
    for (TModListView *list : {lvAvail, lvActiv})
        list->viewport()->setMouseTracking(true);

    connect(pumExplore, &QAction::triggered, this, &TfrmMainForm::pumExploreClick);
    connect(pumDelete, &QAction::triggered, this, &TfrmMainForm::pumDeleteClick);
    connect(pumRename, &QAction::triggered, this, &TfrmMainForm::pumRenameClick);
    connect(pumImportMod, &QAction::triggered, this, &TfrmMainForm::pumImportModClick);
    connect(lvAvail, &QListWidget::itemChanged, this, &TfrmMainForm::lvAvailEdited);
    // Queued: after the edit's own rename.
    connect(lvAvail->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        if (FRefreshAfterEdit && !lvAvail->IsEditing())
            RefreshLists();
    }, Qt::QueuedConnection);
    CreateArchiveImport();
}

bool TfrmMainForm::FolderEvent(QObject *watched, QEvent *event)
{
    TModListView *list = nullptr;
    for (TModListView *candidate : {lvAvail, lvActiv})
        if (watched == candidate || watched == candidate->viewport())
            list = candidate;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == lvAvail)
            return lvAvailKeyDown(key);
        // The in-place editor lives on the list's viewport.
        if (lvAvail->IsEditing() && watched->parent() == lvAvail->viewport())
            return lvAvailKeyPress(key);
        return false;
    }
    case QEvent::ContextMenu:
        if (!list)
            return false;
        lvAvailContextPopup(list, static_cast<QContextMenuEvent *>(event));
        return true;
    case QEvent::MouseMove:
        if (list && watched == list->viewport())
            lvAvailMouseMove(list, static_cast<QMouseEvent *>(event)->position().toPoint());
        return false;
    case QEvent::ToolTip:
        return list && watched == list->viewport() && ShowInfoTip(list, event);
    default:
        return false;
    }
}

bool TfrmMainForm::lvAvailKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        pumRenameClick();
        return true;
    case Qt::Key_Delete:
        if (lvAvail->IsEditing() || lvAvail->selectedItems().isEmpty())
            return false;
        DeleteSelectedMods(event->modifiers() & Qt::ShiftModifier);
        return true;
    default:
        return false;
    }
}

bool TfrmMainForm::lvAvailKeyPress(QKeyEvent *event)
{
    const QString typed = event->text();
    return std::any_of(typed.begin(), typed.end(), IsForbiddenNameChar);
}

void TfrmMainForm::pumRenameClick()
{
    QListWidgetItem *item = lvAvail->currentItem() && lvAvail->currentItem()->isSelected()
                                ? lvAvail->currentItem()
                                : SelectedItem(lvAvail);
    if (!item)
        return;
    lvAvail->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    lvAvail->editItem(item);
}

void TfrmMainForm::ShowRefusal(const QString &text)
{
    // Shown once the edit that caused it has ended, outside the list's own commit.
    QTimer::singleShot(0, this, [this, text] {
        FDialogs->MessageBox(this, text, QApplication::applicationName(), TDialogs::btOk,
                             TDialogs::icWarning);
    });
}

void TfrmMainForm::lvAvailEdited(QListWidgetItem *item)
{
    // An in-place edit finished: rename the folder, or give the item its old name back.
    const QString oldName = item->data(Qt::UserRole).toString();
    const QString newName = TrimBlanks(item->text());
    if (oldName.isEmpty() || item->text() == oldName)
        return;
    const auto keepOldName = [&] {
        const QSignalBlocker block(lvAvail);
        item->setText(oldName);
    };
    if (newName == oldName) {
        keepOldName();
        return;
    }
    if (const QString refusal = RenameRefusal(Folders(), oldName, newName); !refusal.isEmpty()) {
        keepOldName();
        ShowRefusal(refusal);
        return;
    }
    // The folder is renamed by a job with the writer lock held, after the jobs before it, and
    // only if the rules still allow it then; the list shows the new name meanwhile.
    {
        const QSignalBlocker block(lvAvail);
        item->setText(newName);
        item->setData(Qt::UserRole, newName);
    }
    SubmitFileJob(
        [folders = Folders(), oldName, newName](TShellUi &ui) {
            if (const QString refusal = RenameRefusal(folders, oldName, newName); !refusal.isEmpty()) {
                ui.Error(QApplication::applicationName(), refusal);
                return false;
            }
            return ShellFileOperation(ui, foRename, fofAllowUndo, {folders.Mods + oldName}, folders.Mods + newName);
        },
        [this, oldName, newName](bool renamed) {
            const int at = IndexOfAvail(newName);
            if (renamed || at < 0)
                return;
            QListWidgetItem *shown = lvAvail->item(at);
            const QSignalBlocker block(lvAvail);
            shown->setText(oldName);
            shown->setData(Qt::UserRole, oldName);
        });
}

void TfrmMainForm::pumDeleteClick()
{
    DeleteSelectedMods(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
}

void TfrmMainForm::DeleteSelectedMods(bool permanently)
{
    QStringList sources;
    for (int i = lvAvail->count() - 1; i >= 0; --i) {
        const QString name = lvAvail->item(i)->text();
        if (!lvAvail->item(i)->isSelected())
            continue;
        if (const QString refusal = DeleteRefusal(Folders(), name); !refusal.isEmpty()) {
            FDialogs->MessageBox(this, refusal, QApplication::applicationName(), TDialogs::btOk,
                                 TDialogs::icWarning);
            lvAvail->setFocus();
            return;
        }
        sources << Folders().Mods + name;
    }
    if (sources.isEmpty())
        return;
    // Asked again by the job, under the writer lock: a job queued before this one may have
    // activated a mod since. Such a mod is named and kept; the others go.
    SubmitFileJob(
        [folders = Folders(), sources, permanently](TShellUi &ui) {
            QStringList free;
            QStringList refusals;
            for (const QString &source : sources) {
                const QString refusal = DeleteRefusal(folders, source.mid(folders.Mods.size()));
                if (refusal.isEmpty())
                    free << source;
                else
                    refusals << refusal;
            }
            const bool deleted =
                !free.isEmpty() && ShellFileOperation(ui, foDelete, permanently ? 0 : fofAllowUndo, free, QString());
            if (!refusals.isEmpty())
                ui.Error(QApplication::applicationName(), refusals.join(u'\n'));
            return deleted;
        },
        [this](bool deleted) {
            if (deleted)
                RefreshLists();
            lvAvail->setFocus();
        });
}

void TfrmMainForm::pumImportModClick()
{
    const QString folder =
        FDialogs->PickFolder(LookupMessage("Please locate mod to import", "strBrowseMsg"), QString());
    if (folder.isEmpty())
        return;
    ImportFolders({folder}, QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
}

void TfrmMainForm::ImportFolders(const QStringList &sources, bool copy)
{
    QStringList refusals;
    for (const QString &source : sources)
        if (const QString refusal = ImportRefusal(Folders(), source, !copy); !refusal.isEmpty())
            refusals << refusal;
    if (!refusals.isEmpty()) {
        const QString text = refusals.join(u'\n') + u'\n' +
                             LookupMessage("Nothing has been imported.", "strImportNothing");
        FDialogs->MessageBox(this, text, QApplication::applicationName(), TDialogs::btOk, TDialogs::icWarning);
        return;
    }
    // The new folders reach the lists through the directory watcher.
    SubmitFileJob(
        [modsFolder = Folders().Mods.chopped(1), sources, copy](TShellUi &ui) {
            return ShellFileOperation(ui, copy ? foCopy : foMove, fofAllowUndo, sources, modsFolder);
        },
        {});
}

void TfrmMainForm::SubmitFileJob(const std::function<bool(TShellUi &)> &operation,
                                 const std::function<void(bool)> &done)
{
    auto completed = std::make_shared<bool>(false);
    FJobs->Submit(
        [this, operation, completed](const TJobContext &context) {
            TWindowShellUi window(this, *FDialogs);
            TJobShellUi ui(context, window);
            // No enable reads a mod folder, and no start-up clean-up meets a staged import,
            // while the operation changes the mods folder.
            const TWriterScope writing(FSession->WriterLock());
            *completed = operation(ui);
        },
        [this, completed, done](const TJobOutcome &outcome) {
            if (outcome.Kind == TJobOutcome::Failed)
                FDialogs->ShowError(outcome.Error);
            if (done)
                done(*completed && outcome.Kind == TJobOutcome::Completed);
        });
}

bool TfrmMainForm::lvAvailWindowProc(QDropEvent *event, bool dropped)
{
    if (event->source() == lvAvail || event->source() == lvActiv || !event->mimeData()->hasUrls())
        return false;
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    // The file manager is told what happens: a move when folders from outside the mods folder
    // are moved in (without Ctrl, and only where the file manager allows it), else a copy.
    const bool copy = (event->modifiers() & Qt::ControlModifier) || !(event->possibleActions() & Qt::MoveAction);
    const bool moves = !copy && std::any_of(paths.begin(), paths.end(), [&](const QString &path) {
        return QFileInfo(path).isDir() && !LiesInModsFolder(Folders(), path);
    });
    event->setDropAction(moves ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    if (!dropped)
        return true;
    // Carried out once the drag has ended, not inside the drag's own event loop.
    QTimer::singleShot(0, this, [this, paths, copy] { lvAvailDropFiles(paths, copy); });
    return true;
}

void TfrmMainForm::lvAvailDropFiles(const QStringList &paths, bool copy)
{
    QStringList folders, archives, inside;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir() && LiesInModsFolder(Folders(), path))
            inside << FormatMessage(LookupMessage("\"%s\" is in the mods folder already; it was left where it is.",
                                                  "strDropInside"), {QDir::cleanPath(info.absoluteFilePath())});
        else if (info.isDir())
            folders << QDir::cleanPath(info.absoluteFilePath());
        else if (info.isFile() && IsArchiveName(path))
            archives << info.absoluteFilePath();
    }
    if (!folders.isEmpty())
        ImportFolders(folders, copy);
    if (!archives.isEmpty())
        ImportArchives(archives);
    if (!inside.isEmpty())
        FDialogs->MessageBox(this, inside.join(u'\n'), QApplication::applicationName(), TDialogs::btOk,
                             TDialogs::icInformation);
}

void TfrmMainForm::pumExploreClick()
{
    if (const QListWidgetItem *item = SelectedItem(lvAvail))
        FDialogs->OpenUrl(Folders().Mods + item->text());
}

void TfrmMainForm::lvAvailContextPopup(TModListView *list, QContextMenuEvent *event)
{
    // A request from the keyboard carries no point on an item: no menu then.
    if (event->reason() != QContextMenuEvent::Mouse)
        return;
    const QPoint pos = list->viewport()->mapFromGlobal(event->globalPos());
    QListWidgetItem *item = list->itemAt(pos);
    if (!item)
        return;
    // A pop-up action always concerns exactly the item that was clicked.
    list->clearSelection();
    list->setCurrentItem(item);
    item->setSelected(true);
    // Filled before it opens, and an empty one is never opened: its window would stay unmapped
    // and keep the list's menu from appearing again.
    if (list == lvAvail)
        puAvailPopup();
    else
        puActivPopup();
    QMenu *menu = list == lvAvail ? puAvail : puActiv;
    if (!menu->actions().isEmpty())
        menu->popup(event->globalPos());
}

void TfrmMainForm::lvAvailMouseMove(TModListView *list, const QPoint &pos)
{
    list->viewport()->setCursor(list->itemAt(pos) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

namespace {

// Replaces the menu's entries after the first keep ones by the mod's documentation files.
void FillDocumentationEntries(QMenu *menu, int keep, const QString &modsFolder, const QListWidgetItem *item,
                              const std::function<void(const QString &)> &open)
{
    const QList<QAction *> actions = menu->actions();
    for (qsizetype i = keep; i < actions.size(); ++i) {
        menu->removeAction(actions.at(i));
        delete actions.at(i);
    }
    if (!item)
        return;
    const QString modFolder = modsFolder + item->text();
    const QString documentation = DocumentationFolder(modFolder);
    const QFileIconProvider icons;
    for (const QString &name : DocumentationFiles(modFolder)) {
        // A "&" in a file name is no keyboard accelerator.
        auto *action = new QAction(icons.icon(QFileInfo(documentation + name)),
                                   QString(name).replace(u'&', QStringLiteral("&&")), menu);
        QObject::connect(action, &QAction::triggered, menu, [open, name] { open(name); });
        menu->addAction(action);
    }
}

} // namespace

void TfrmMainForm::puAvailPopup()
{
    FillDocumentationEntries(puAvail, 5, Folders().Mods, SelectedItem(lvAvail),
                             [this](const QString &name) { OpenDocumentation(lvAvail, name); });
}

void TfrmMainForm::puActivPopup()
{
    FillDocumentationEntries(puActiv, 0, Folders().Mods, SelectedItem(lvActiv),
                             [this](const QString &name) { OpenDocumentation(lvActiv, name); });
}

void TfrmMainForm::OpenDocumentation(TModListView *list, const QString &fileName)
{
    if (const QListWidgetItem *item = SelectedItem(list))
        FDialogs->OpenUrl(DocumentationFolder(Folders().Mods + item->text()) + fileName);
}

QString TfrmMainForm::lvAvailInfoTip(const QString &caption) const
{
    return ModToolTip(Folders().Mods + caption);
}

bool TfrmMainForm::ShowInfoTip(TModListView *list, QEvent *event)
{
    const auto *help = static_cast<QHelpEvent *>(event);
    const QListWidgetItem *item = list->itemAt(help->pos());
    const QString tip = item ? lvAvailInfoTip(item->text()) : QString();
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // Plain text whatever it holds (a "<" must not turn it into markup), its own line ends
    // kept; at most as wide as the list, wrapped again where a line would be wider.
    const QStringList lines = tip.split(QStringLiteral("\r\n"));
    const QFontMetrics metrics(QToolTip::font());
    int natural = 0;
    for (const QString &line : lines)
        natural = std::max(natural, metrics.horizontalAdvance(line));
    const int width = std::max(1, std::min(natural + 2, list->viewport()->width()));
    const QString html = QStringLiteral("<table width=\"%1\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
                                        "<td style=\"white-space:pre-wrap\">%2</td></tr></table>")
                             .arg(width)
                             .arg(lines.join(u'\n').toHtmlEscaped());
    QToolTip::showText(help->globalPos(), html, list->viewport(), list->visualItemRect(item));
    return true;
}
