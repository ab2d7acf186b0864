// Mods imported from archives: the tasks menu's entry with its file dialog, and archives
// dropped onto the available list.
#include "app/dialogs.h"
#include "app/mainform.h"
#include "app/settings.h"
#include "base/error.h"
#include "engine/writerlock.h"
#include "i18n/xl8.h"
#include "jobs/jobrunner.h"
#include "library/archiveimport.h"
#include "library/modfolders.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>

void TfrmMainForm::CreateArchiveImport()
{
    pumImportArchive = new QAction("Import mod from archive...", puTasks);
    pumImportArchive->setObjectName("pumImportArchive");
    // The entry goes just before the Find entry.
    puTasks->insertAction(pumFind, pumImportArchive);
    // The label comes first, then the patterns separated by spaces inside parentheses, which is
    // the form a QFileDialog name filter takes.
    const QString filter = LookupMessage("Mod archives", "strArchiveFilter") + " (" +
                           ArchiveNamePatterns().join(u' ') + u')';
    // This set-up runs only when the dialog is built, so the filter is captured by value.
    odImportArchive = TLazyFileDialog(this, "odImportArchive", [filter](QFileDialog &dialog) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(filter);
    });
    connect(pumImportArchive, &QAction::triggered, this, &TfrmMainForm::pumImportArchiveClick);
}

void TfrmMainForm::pumImportArchiveClick()
{
    const QString archive = FDialogs->OpenFile(odImportArchive);
    // An empty path means no file was chosen.
    if (!archive.isEmpty())
        ImportArchives({archive});
}

void TfrmMainForm::ImportArchives(const QStringList &archives)
{
    const QString title = LookupMessage("Import mod from archive", "strArchiveImportTitle");
    // The mod that came in under a free name because the archive's name was taken.
    auto renamed = std::make_shared<QString>();
    FJobs->Submit(
        [this, archives, title, renamed](const TJobContext &context) {
            // Held so that the start-up clean-up of interrupted imports never meets a running one.
            const TWriterScope writing(FSession->WriterLock());
            const qint64 limit = TGameSettings(Folders().Game).ArchiveSizeLimit();
            // Closes the progress display on the window's thread; it is called after a success and
            // after an error alike, so the display never lingers.
            const auto endProgress = [&] {
                context.Ask([&] {
                    FDialogs->EndProgress();
                    return 0;
                });
            };
            for (const QString &archive : archives) {
                const QString wanted = ArchiveModName(archive);
                QString name;
                bool done = false;
                try {
                    name = FreeModName(Folders(), wanted);
                    // The callback lets unpacking go on only while the progress display answers
                    // non-zero and the job has not been cancelled; returning false asks the import
                    // to stop.
                    done = ImportArchive(archive, Folders().Mods, name, {limit, MaxArchiveEntries},
                                         [&](const QString &text, int percent) {
                                             return context.Ask([&] {
                                                        return int(FDialogs->Progress(this, title, text, percent));
                                                    }) != 0 &&
                                                    !context.Cancelled();
                                         });
                    endProgress();
                } catch (const QvoraError &e) {
                    // The progress display is closed before the error box, so the two are never
                    // shown together.
                    endProgress();
                    context.Ask([&] {
                        return int(FDialogs->MessageBox(this, e.message(), title, TDialogs::btOk, TDialogs::icError));
                    });
                }
                // A failed or stopped archive ends the job, and the archives after it are not
                // imported.
                if (!done)
                    return;
                // A mod that got a free name other than the wanted one is kept for the completion
                // and ends the job, so only that mod is offered for renaming.
                if (name != wanted) {
                    *renamed = name;
                    return;
                }
                // Otherwise the directory watcher shows it.
            }
        },
        [this, renamed](const TJobOutcome &outcome) {
            // A failure that escaped the job is reported, and a name kept before it is still
            // offered.
            if (outcome.Kind == TJobOutcome::Failed)
                FDialogs->ShowError(outcome.Error);
            if (renamed->isEmpty())
                return;
            // The free name is offered for editing at once.
            RefreshLists();
            // Every item with that caption is selected and opened for in-place editing.
            for (int i = 0; i < lvAvail->count(); ++i)
                if (QListWidgetItem *item = lvAvail->item(i); item->text() == *renamed) {
                    lvAvail->clearSelection();
                    item->setSelected(true);
                    lvAvail->setCurrentItem(item);
                    lvAvail->scrollToItem(item);
                    lvAvail->editItem(item);
                }
        });
}
