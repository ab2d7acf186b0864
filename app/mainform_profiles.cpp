// Mod profiles and the export of the activated list.
#include "app/dialogs.h"
#include "app/mainform.h"
#include "platform/fileops.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "jobs/jobrunner.h"
#include "library/profiles.h"
#include "platform/textfile.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>

namespace {


// Strips menu accelerator marks: a single "&" is dropped and "&&" becomes a literal "&". The
// placeholder keeps doubled ampersands from being removed. Example: "Save && &Load" becomes "Save
// & Load".
QString PlainCaption(QString text)
{
    return text.replace("&&", "\x01").remove(u'&').replace("\x01", "&");
}

} // namespace

void TfrmMainForm::LoadProfile(const QString &TheFileName, bool SuppressErrMsg, const TResult &done)
{
    // A non-negative result counts as loaded: the summary is redrawn, and the save dialog proposes
    // the same file next time. done runs whatever the result, if it is set.
    FSession->LoadProfile(TheFileName, SuppressErrMsg, [this, TheFileName, done](int result) {
        if (result >= 0) {
            ShowModSummaryStatus();
            lvAvail->setFocus();
            odSaveProfile.SelectFile(TheFileName);
        }
        if (done)
            done(result);
    });
}

void TfrmMainForm::ProfileRefused(const QString &missing)
{
    const QString text = FormatMessage(
        LookupMessage("The following mods were not found:%sLoad aborted.", "strErrorLoadingProfile"),
        {DecorateMissingList(missing)});
    FDialogs->MessageBox(this, text, LookupMessage("Error loading profile", "strErrorLoadingProfileTitle"),
                         TDialogs::btOk, TDialogs::icError);
}

// Writes one activated caption per line, in list order, and returns how many were written.
int TfrmMainForm::SaveProfile(const QString &TheFileName)
{
    const QStringList captions = ActivatedCaptions();
    textfile::writeLines(TheFileName, captions);
    return captions.size();
}

QString TfrmMainForm::ExportText() const
{
    return ExportListText(lblAppNm->text(), lblAppPath->text(), ActivatedCaptions());
}

void TfrmMainForm::pumLoadProfileClick()
{
    const QString file = FDialogs->OpenFile(odLoadProfile);
    if (!file.isEmpty())
        LoadProfile(file, false);
}

void TfrmMainForm::pumSaveProfileClick()
{
    const QString file = FDialogs->SaveFile(odSaveProfile);
    if (!file.isEmpty())
        SaveProfile(file);
}

void TfrmMainForm::pumsToClpbrdClick()
{
    QGuiApplication::clipboard()->setText(ExportText());
}

void TfrmMainForm::pumsToFileClick()
{
    // Always the same file in the mods folder, written again on each export.
    const QString file = Folders().Mods + "Activated mods list.txt";
    // The export text ends with "\r\n", so the split leaves an empty last element. Example:
    // "a\r\nb\r\n" gives "a","b","" and then "a","b" once that element is removed.
    QStringList lines = ExportText().split("\r\n");
    lines.removeLast(); // the text ends with a line end
    textfile::writeLines(file, lines);
    const QString text = LookupMessage("A list of your activated mods has been saved to the MODS "
                                       "folder. Click \"OK\" to view.",
                                       "strModList");
    // The dialog title is the menu path with its accelerator marks removed.
    const QString title = PlainCaption(pumExport->title()) + " " + PlainCaption(pumsToFile->text());
    if (FDialogs->MessageBox(this, text, title, TDialogs::btOkCancel, TDialogs::icInformation) ==
        TDialogs::anOk)
        FDialogs->OpenUrl(QUrl::fromLocalFile(file).toString());
}
