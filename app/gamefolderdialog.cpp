/*
 * Builds and runs the window that asks for a game folder when the program starts outside one.
 * Recent game folders and Steam library games fill two lists once, at construction. Each item
 * keeps its full folder in Qt::UserRole. Selecting in one list clears the other and enables Start.
 * Start, a double click and the folder picker all end in Choose, which accepts only an existing
 * folder that IsOutsideGameFolder does not reject. GameFolderToStartIn returns the start folder
 * unasked when it qualifies; otherwise it runs the window and records the choice among the recent
 * folders.
 */
#include "app/gamefolderdialog.h"

#include "app/application.h"
#include "app/dialogs.h"
#include "base/error.h"
#include "i18n/format.h"
#include "i18n/translate.h"
#include "i18n/xl8.h"
#include "library/gamefolders.h"
#include "library/steamlibraries.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The caption is what the list shows. The folder itself travels in Qt::UserRole, where Start and a
// double click read it back, and the tooltip shows it with native separators.
void AddFolderItem(QListWidget *list, const QString &caption, const QString &folder)
{
    auto *item = new QListWidgetItem(caption, list);
    item->setData(Qt::UserRole, folder);
    item->setToolTip(QDir::toNativeSeparators(folder));
}

} // namespace

TfrmGameFolder::TfrmGameFolder(TDialogs &dialogs, const QString &startFolder, QWidget *parent)
    : QDialog(parent), FDialogs(dialogs)
{
    setObjectName("frmGameFolder");
    setWindowTitle("QVORA - Choose the game folder");
    lblQuestion = new QLabel(this);
    lblQuestion->setObjectName("lblQuestion");
    lblQuestion->setWordWrap(true);
    lblQuestion->setText(FormatMessage(
        LookupMessage("QVORA was started in \"%s\", which is not a game folder. Which game's mods do "
                      "you want to manage?",
                      "strAskGameFolder"),
        {QDir::toNativeSeparators(startFolder)}));
    lblRecent = new QLabel("Recently used game folders:", this);
    lblRecent->setObjectName("lblRecent");
    lvRecent = new QListWidget(this);
    lvRecent->setObjectName("lvRecent");
    lblSteam = new QLabel("Games in your Steam libraries:", this);
    lblSteam->setObjectName("lblSteam");
    lvSteam = new QListWidget(this);
    lvSteam->setObjectName("lvSteam");
    cmdBrowse = new QPushButton("Choose another folder...", this);
    cmdBrowse->setObjectName("cmdBrowse");
    cmdOK = new QPushButton("Start", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    // Start stays disabled until ItemSelected sees a selection in either list.
    cmdOK->setEnabled(false);
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdBrowse);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblQuestion);
    layout->addWidget(lblRecent);
    layout->addWidget(lvRecent, 1);
    layout->addWidget(lblSteam);
    // The stretch factors give the Steam list twice the spare height of the recent list.
    layout->addWidget(lvSteam, 2);
    layout->addLayout(buttons);
    resize(560, 460);

    connect(lvRecent, &QListWidget::itemSelectionChanged, this, [this] { ItemSelected(lvRecent); });
    connect(lvSteam, &QListWidget::itemSelectionChanged, this, [this] { ItemSelected(lvSteam); });
    for (QListWidget *list : {lvRecent, lvSteam})
        connect(list, &QListWidget::itemDoubleClicked, this,
                [this](QListWidgetItem *item) { Choose(item->data(Qt::UserRole).toString()); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowseClick(); });
    FillLists();
}

void TfrmGameFolder::FillLists()
{
    for (const QString &folder : ReadRecentGames())
        AddFolderItem(lvRecent, QDir::toNativeSeparators(folder), folder);
    const TSteamScan steam = FindSteamGames(QDir::homePath());
    for (const TSteamGame &game : steam.Games)
        AddFolderItem(lvSteam, game.Name, game.Folder);
    // What could not be read stays visible to whoever wonders why a game is missing.
    if (!steam.Skipped.isEmpty())
        lblSteam->setToolTip(steam.Skipped.join(u'\n'));
    // An empty list is disabled, so it takes no selection and cannot enable Start.
    lvRecent->setEnabled(lvRecent->count() > 0);
    lvSteam->setEnabled(lvSteam->count() > 0);
}

void TfrmGameFolder::ItemSelected(QListWidget *list)
{
    // One choice at a time: a selection in one list clears the other's.
    QListWidget *other = list == lvRecent ? lvSteam : lvRecent;
    if (!list->selectedItems().isEmpty()) {
        // The other list's signals are blocked while it is cleared, so its own
        // itemSelectionChanged does not run ItemSelected again for it.
        const QSignalBlocker blocker(other);
        other->clearSelection();
    }
    cmdOK->setEnabled(!lvRecent->selectedItems().isEmpty() || !lvSteam->selectedItems().isEmpty());
}

void TfrmGameFolder::cmdOKClick()
{
    // The recent list is checked first, although ItemSelected leaves a selection in only one list
    // after each change.
    for (QListWidget *list : {lvRecent, lvSteam}) {
        const QList<QListWidgetItem *> selected = list->selectedItems();
        if (!selected.isEmpty()) {
            Choose(selected.first()->data(Qt::UserRole).toString());
            return;
        }
    }
}

void TfrmGameFolder::cmdBrowseClick()
{
    const QString folder = FDialogs.PickFolder(
        LookupMessage("Choose the game's folder (the folder that holds the game)", "strPickGameFolder"),
        QDir::homePath());
    // An empty answer means the picker was cancelled, and the window stays open for another
    // choice.
    if (!folder.isEmpty())
        Choose(folder);
}

void TfrmGameFolder::Choose(const QString &folder)
{
    QString refusal;
    // A picked path that no longer exists gets the missing-folder message. An existing folder that
    // IsOutsideGameFolder rejects gets the rule's own text instead.
    if (!QFileInfo(folder).isDir())
        refusal = FormatMessage(LookupMessage("The folder \"%s\" does not exist.", "strGameFolderMissing"),
                                {QDir::toNativeSeparators(folder)});
    else if (IsOutsideGameFolder(folder))
        refusal = OutsideGameFolderRule(folder);
    if (!refusal.isEmpty()) {
        FDialogs.MessageBox(this, refusal, windowTitle(), TDialogs::btOk, TDialogs::icWarning);
        return;
    }
    // cleanPath drops a trailing separator and dot segments, so Chosen returns the folder in one
    // spelling.
    FChosen = QDir::cleanPath(folder);
    accept();
}

std::optional<QString> GameFolderToStartIn(TDialogs &dialogs, const QString &startFolder)
{
    if (!IsOutsideGameFolder(startFolder))
        return startFolder;
    TfrmGameFolder window(dialogs, startFolder);
    if (LanguageFile)
        TranslateForms({&window}, *LanguageFile);
    // The caller gets nothing when the window was closed without Start, was cancelled, or had no
    // screen to appear on.
    if (!dialogs.ExecModal(&window) || window.result() != QDialog::Accepted)
        return std::nullopt;
    try {
        RememberGame(window.Chosen());
    } catch (const QvoraError &e) {
        // The game starts all the same; only the list of recent folders misses it.
        TApplication::ShowError(e.message());
    }
    return window.Chosen();
}
