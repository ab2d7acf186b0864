// The window follows the mods folder: its sub-folders (the mods) and the activation record,
// which another program (a second start with a command line, an editor) may change.
#include "app/dialogs.h"
#include "app/mainform.h"
#include "base/error.h"
#include "engine/modtransaction.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "platform/fileops.h"

#include <QApplication>

#include <QTimer>

#include <functional>
#include <utility>

void TfrmMainForm::StartWatchers()
{
    FDirectoryWatch = new TDirectoryWatch();
    FDirectoryWatch->setOnError([this](TDirectoryWatch *, const QvoraError &) { ModsFolderGone(); });
    FDirectoryWatch->setOnNotify([this](TDirectoryWatch *sender, TWatchAction action,
                                        const QString &name) { WatcherNotify(sender, action, name); });
    FDirectoryWatch->setWatchSubTree(false);
    // Only folders are mods. The activation record and other files in the mods folder are
    // replaced through a temporary file and a rename, which must not rebuild the lists (and
    // drop the user's selection) after every enable or disable.
    FDirectoryWatch->setWatchOptions(TWatchOptions{woDirName});
    FDirectoryWatch->setDirectory(Folders().Mods);
    FDirectoryWatch->Start();

    // The record is replaced by a rename (programs) or written in place (editors); nothing
    // else of the folder's files reaches the window.
    FRecordWatch = new TDirectoryWatch();
    FRecordWatch->setOnError([this](TDirectoryWatch *, const QvoraError &) { ModsFolderGone(); });
    FRecordWatch->setOnNotify([this](TDirectoryWatch *, TWatchAction, const QString &) { RecordWatcherNotify(); });
    FRecordWatch->setWatchSubTree(false);
    FRecordWatch->setWatchOptions(TWatchOptions{woFileName, woSize, woLastWrite});
    FRecordWatch->setWatchNames({TModFolders::ActivationRecordOf(QString())});
    FRecordWatch->setDirectory(Folders().Mods);
    FRecordWatch->Start();
}

void TfrmMainForm::StopWatchers()
{
    for (TDirectoryWatch *&watch : {std::ref(FDirectoryWatch), std::ref(FRecordWatch)}) {
        if (!watch)
            continue;
        watch->Stop();
        // Its error may be on its way out of it: deleted once that has returned.
        watch->deleteLater();
        watch = nullptr;
    }
}

void TfrmMainForm::ModsFolderGone()
{
    // Both watches end with the folder: one message for them.
    if (FModsFolderGone || FClosed)
        return;
    FModsFolderGone = true;
    StopWatchers();
    ShowLists({});
    FDialogs->MessageBox(this,
                         FormatMessage(LookupMessage("The mods folder \"%s\" is gone (deleted, moved or renamed). "
                                                     "The lists stay empty until a folder of that name is there "
                                                     "again.",
                                                     "strModsFolderGone"),
                                       {Folders().Mods.chopped(1)}),
                         QApplication::applicationName(), TDialogs::btOk, TDialogs::icWarning);
    WaitForModsFolder();
}

void TfrmMainForm::WaitForModsFolder()
{
    // Nothing can be watched until the folder is back: it is looked for now and then.
    QTimer::singleShot(ModsFolderLookMs, this, [this] {
        if (FClosed)
            return;
        if (!fileops::folderExists(Folders().Mods)) {
            WaitForModsFolder();
            return;
        }
        FModsFolderGone = false;
        StartWatchers();
        ModsChanged();
    });
}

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
    // Rebuilding the list now would end the edit; the change is made up when it has ended.
    if (lvAvail->IsEditing()) {
        FRefreshAfterEdit = true;
        return;
    }
    RefreshLists();
}

void TfrmMainForm::RecordWatcherNotify()
{
    if (FJobOpen) {
        FRecordChangedInJob = true;
        return;
    }
    QueueRecordCheck();
}

void TfrmMainForm::QueueRecordCheck()
{
    // A write brings several notices (a rename, or one per block written in place).
    if (std::exchange(FRecordCheckQueued, true))
        return;
    QTimer::singleShot(0, this, [this] {
        FRecordCheckQueued = false;
        CheckRecord();
    });
}

void TfrmMainForm::CheckRecord()
{
    if (FClosed)
        return;
    if (FJobOpen) {
        FRecordChangedInJob = true;
        return;
    }
    try {
        // The window's own jobs wrote what the lists were read with after them.
        TRecordState record = FRecord;
        if (!record.Reread(Folders().Mods))
            return;
        ++FRecordReadings;
        const TModLists lists = ReadModLists(Folders());
        // Only the colours changed: the lists, their selection and an edit in place stay.
        if (lists.Activated == ActivatedCaptions()) {
            FRecord = std::move(record);
            lvActiv->viewport()->update();
            return;
        }
        // Rebuilding the lists now would end the edit; they are read when it has ended.
        if (lvAvail->IsEditing()) {
            FRefreshAfterEdit = true;
            return;
        }
        FRefreshAfterEdit = false;
        FRecord = std::move(record);
        ShowLists(lists);
    } catch (const QvoraError &error) {
        FDialogs->ShowError(error.message());
    }
}
