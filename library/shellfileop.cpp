/*
 * Carries out a move, copy, delete or rename that the main window asks for, and talks to the user
 * through a TShellUi for confirmations, replace choices, progress and errors. ShellFileOperation
 * builds a TOperation, and its Run checks that every source exists before it dispatches on the
 * operation. Copies and moves list the source tree and copy it entry by entry, into a hidden
 * staging folder when the destination is new, then rename it into place. A move first tries a
 * plain rename and copies only when that crosses file systems. Deletes go to the trash or walk the
 * listed tree backwards. RunWithCancel wraps each long job, turns thrown errors into messages and
 * records a cancel in FCancelled, which stops work on the remaining sources.
 */
#include "library/shellfileop.h"

#include "base/error.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "library/workprogress.h"
#include "library/modfolders.h"
#include "platform/fileops.h"
#include "platform/trash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <exception>
#include <functional>
#include <memory>

namespace {

// Wraps LookupMessage and FormatMessage so that each message is a single call; args fill the
// placeholders in order.
QString Msg(const char *text, const char *key, const QVariantList &args = {})
{
    return FormatMessage(LookupMessage(QString::fromUtf8(text), QString::fromLatin1(key)), args);
}

QString Sentence(const fileops::Status &status)
{
    // Adds a final stop so that the status's reason can close a sentence inside a longer message.
    return status.Reason() + u'.';
}

QString Join(const QString &root, const QString &relative)
{
    // An empty relative path stands for the root entry itself, so no trailing slash is added.
    return relative.isEmpty() ? root : root + u'/' + relative;
}

QString NameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

// One entry of a tree to copy or delete; Relative is empty for the root itself.
struct TTreeEntry {
    // tkLink is any symbolic link, whatever it points to: it is copied or deleted as a link and
    // never followed.
    enum TKind { tkFolder, tkFile, tkLink };
    QString Relative;
    TKind Kind;
    // Only files carry a size: copy progress counts bytes, while delete progress counts entries.
    qint64 Size = 0;
};


// FCancelled, once set, stops Run and Delete from going on to further sources.
class TOperation {
public:
    TOperation(TShellUi &ui, TFileOp op, quint16 flags) : FUi(ui), FOp(op), FFlags(flags) {}
    // Closes the progress display only if RunWithCancel opened it, including when an exception
    // unwinds the operation.
    ~TOperation()
    {
        if (FProgressShown)
            FUi.EndProgress();
    }

    bool Run(const QStringList &sources, const QString &target);

private:
    QString Title() const;
    QString Verb(const QString &name) const;
    void Fail(const QString &text);
    bool Delete(const QStringList &sources);
    // cancellable: false for clearing up after a cancelled or failed copy.
    bool DeleteTree(const QString &path, bool cancellable);
    bool CopyOrMove(const QString &source, const QString &folder);
    bool CopyTree(const QString &source, const QString &dest, bool destExisted);
    bool Rename(const QString &source, const QString &target);
    // forDelete: the tree is to be deleted, so FIFOs, sockets and devices are listed as files
    // (a delete unlinks them); a copy refuses them.
    bool ListTree(const QString &root, QList<TTreeEntry> &out, bool forDelete);
    bool ListFolder(const QString &root, const QString &relative, QList<TTreeEntry> &out, bool forDelete);
    bool RunWithCancel(TWorkProgress &work, bool cancellable, const std::function<bool()> &job);

    TShellUi &FUi;
    TFileOp FOp;
    quint16 FFlags;
    bool FProgressShown = false;
    bool FCancelled = false;
};

QString TOperation::Title() const
{
    switch (FOp) {
    case foMove: return Msg("Move", "strFileOpMove");
    case foCopy: return Msg("Copy", "strFileOpCopy");
    case foDelete: return Msg("Delete", "strFileOpDelete");
    case foRename: return Msg("Rename", "strFileOpRename");
    }
    return {};
}

QString TOperation::Verb(const QString &name) const
{
    return FOp == foMove ? Msg("Moving \"%s\"", "strFileOpMoving", {name})
                         : Msg("Copying \"%s\"", "strFileOpCopying", {name});
}

void TOperation::Fail(const QString &text)
{
    FUi.Error(Title(), text);
}

bool TOperation::Run(const QStringList &sources, const QString &target)
{
    // An empty source list counts as a failure.
    if (sources.isEmpty())
        return false;
    for (const QString &source : sources) {
        // Every source is checked before any is touched. QFileInfo::exists follows links, so a
        // dangling link would count as missing without the isLink test.
        if (!QFileInfo::exists(source) && !fileops::isLink(source)) {
            Fail(Msg("Cannot find \"%s\".", "strFileOpNotFound", {source}));
            return false;
        }
    }
    switch (FOp) {
    case foDelete:
        return Delete(sources);
    case foRename:
        if (sources.size() != 1) {
            Fail(Msg("Only one file or folder can be renamed at a time.", "strFileOpRenameOne"));
            return false;
        }
        return Rename(sources.first(), target);
    case foMove:
    case foCopy: {
        if (!fileops::folderExists(target)) {
            Fail(Msg("The folder \"%s\" does not exist.", "strFileOpNoTarget", {target}));
            return false;
        }
        bool all = true;
        for (const QString &source : sources) {
            // CopyOrMove is called before the &&, so it runs for every source even after one has
            // failed; all records any failure.
            all = CopyOrMove(QDir::cleanPath(source), QDir::cleanPath(target)) && all;
            // A cancel, whether from the progress display or the replace question, stops the
            // remaining sources.
            if (FCancelled)
                return false;
        }
        return all;
    }
    }
    return false;
}

bool TOperation::RunWithCancel(TWorkProgress &work, bool cancellable, const std::function<bool()> &job)
{
    // Set before the first report, so the destructor closes the progress even if that first report
    // cancels.
    FProgressShown = true;
    // Without Cancel (clearing up after a cancelled copy) the progress is shown all the same.
    work.SetReport([&](const QString &text, int percent) { return FUi.Progress(Title(), text, percent) || !cancellable; });
    // The first report lets a cancel made before any work skip the job entirely.
    if (!work.Report()) {
        FCancelled = true;
        return false;
    }
    bool ok = false;
    // Exceptions thrown by the job are caught into work.Error, and ok stays false; the callers
    // show that error through Fail.
    try {
        ok = job();
    } catch (const QvoraError &e) {
        work.Error = e.message();
    } catch (const std::exception &e) {
        work.Error = QString::fromLocal8Bit(e.what());
    }
    // A cancel at the final report turns even a completed job into a false result.
    if (!work.Report())
        FCancelled = true;
    return ok && !FCancelled;
}

bool TOperation::ListFolder(const QString &root, const QString &relative, QList<TTreeEntry> &out, bool forDelete)
{
    const QString folder = Join(root, relative);
    QList<fileops::FolderEntry> entries;
    if (!fileops::readFolder(folder, entries)) {
        Fail(Msg("Cannot read the folder \"%s\".", "strFileOpUnreadable", {folder}));
        return false;
    }
    for (const fileops::FolderEntry &entry : entries) {
        // Relative paths use '/' and grow one level per call, for example "a/b/c.txt".
        const QString rel = relative.isEmpty() ? entry.Name : relative + u'/' + entry.Name;
        const QString full = Join(root, rel);
        // The link test comes before IsFolder, so a link to a folder is never descended into.
        if (fileops::isLink(full)) {
            out.append({rel, TTreeEntry::tkLink});
        } else if (entry.IsFolder) {
            out.append({rel, TTreeEntry::tkFolder});
            // Recursing right after appending the folder puts each folder before its contents
            // (pre-order); DeleteTree walks that order backwards and CopyTree forwards.
            if (!ListFolder(root, rel, out, forDelete))
                return false;
        } else if (entry.IsOther && !forDelete) {
            Fail(Msg("\"%s\" is not a regular file (it is a FIFO, socket or device).",
                     "strFileOpSpecial", {full}));
            return false;
        } else {
            out.append({rel, TTreeEntry::tkFile, QFileInfo(full).size()});
        }
    }
    return true;
}

bool TOperation::ListTree(const QString &root, QList<TTreeEntry> &out, bool forDelete)
{
    // A root that is a link is listed as a single entry; its target is not listed.
    if (fileops::isLink(root)) {
        out.append({QString(), TTreeEntry::tkLink});
        return true;
    }
    // A root that is not a folder is listed as a single file entry.
    if (!fileops::folderExists(root)) {
        out.append({QString(), TTreeEntry::tkFile, QFileInfo(root).size()});
        return true;
    }
    out.append({QString(), TTreeEntry::tkFolder});
    return ListFolder(root, QString(), out, forDelete);
}

bool TOperation::DeleteTree(const QString &path, bool cancellable)
{
    QList<TTreeEntry> tree;
    if (!ListTree(path, tree, true))
        return false;
    TWorkProgress work;
    // Total counts entries here, not bytes.
    work.Total = tree.size();
    work.SetText(Msg("Deleting \"%s\"", "strFileOpDeleting", {NameOf(path)}));
    const bool done = RunWithCancel(work, cancellable, [&] {
        // Contents before their folders: the list is in pre-order, so walk it backwards.
        for (qsizetype i = tree.size() - 1; i >= 0; --i) {
            if (work.Cancelled())
                return false;
            const QString full = Join(path, tree.at(i).Relative);
            // Links and special files go through deleteFile, so a link to a folder is unlinked and
            // the folder it points to is not emptied.
            const fileops::Status status = tree.at(i).Kind == TTreeEntry::tkFolder
                                               ? fileops::removeEmptyFolder(full)
                                               : fileops::deleteFile(full);
            // The delete stops at the first failure; entries already deleted stay deleted.
            if (!status) {
                work.Error = Msg("Cannot delete \"%s\". %s", "strFileOpCantDelete",
                                 {full, Sentence(status)});
                return false;
            }
            ++work.Done;
        }
        return true;
    });
    if (!work.Error.isEmpty())
        Fail(work.Error);
    return done;
}

bool TOperation::Delete(const QStringList &sources)
{
    // fofAllowUndo chooses the trash, but each source can still fall back to a permanent delete if
    // the user confirms it.
    const bool toTrash = FFlags & fofAllowUndo;
    // For example, three sources without undo give the question "Permanently delete 3 items?".
    const QString question =
        sources.size() == 1
            ? (toTrash ? Msg("Move \"%s\" to the trash?", "strFileOpTrashOne", {NameOf(sources.first())})
                       : Msg("Permanently delete \"%s\"?", "strFileOpDeleteOne", {NameOf(sources.first())}))
            : (toTrash ? Msg("Move %d items to the trash?", "strFileOpTrashMany", {sources.size()})
                       : Msg("Permanently delete %d items?", "strFileOpDeleteMany", {sources.size()}));
    // One confirmation covers all the sources; declining counts as a failure.
    if (!FUi.Confirm(Title(), question))
        return false;
    bool all = true;
    for (const QString &source : sources) {
        if (toTrash) {
            // An empty reason means the source is already in the trash and done.
            const QString reason = trash::moveToTrash(source);
            if (reason.isEmpty())
                continue;
            // Another file system without a trash folder, for example: the user decides.
            if (!FUi.Confirm(Title(), Msg("\"%s\" cannot be moved to the trash. %s Delete it permanently?",
                                          "strFileOpNoTrash", {source, reason}))) {
                all = false;
                continue;
            }
        }
        // Reached for a permanent delete, or when the trash failed and the user agreed to delete
        // permanently.
        all = DeleteTree(source, true) && all;
        if (FCancelled)
            return false;
    }
    return all;
}

bool TOperation::CopyOrMove(const QString &source, const QString &folder)
{
    // For example, source /a/mod and folder /b give /b/mod.
    const QString dest = folder + u'/' + NameOf(source);
    // The second test catches a target inside the source: copying /a/mod into /a/mod/sub gives
    // "/a/mod/sub/", which starts with "/a/mod/". The added slashes keep /a/mod2 from matching
    // /a/mod.
    if (dest == source || (folder + u'/').startsWith(source + u'/')) {
        Fail(Msg("\"%s\" cannot be moved or copied into itself.", "strFileOpIntoItself", {source}));
        return false;
    }
    // A dangling link at the destination also counts as existing.
    const bool destExists = QFileInfo::exists(dest) || fileops::isLink(dest);
    if (destExists) {
        // Links count as non-folders on both sides, so a link is never merged with a folder.
        const bool sourceFolder = fileops::folderExists(source) && !fileops::isLink(source);
        const bool destFolder = fileops::folderExists(dest) && !fileops::isLink(dest);
        if (sourceFolder != destFolder) {
            Fail(Msg("\"%s\" cannot replace \"%s\": one is a folder and the other is not.",
                     "strFileOpKinds", {source, dest}));
            return false;
        }
        const QString question =
            sourceFolder ? Msg("The folder \"%s\" already holds a folder named \"%s\". Merge the two, "
                               "replacing the files of the same names?", "strFileOpMerge",
                               {folder, NameOf(source)})
                         : Msg("The folder \"%s\" already holds a file named \"%s\". Replace it?",
                               "strFileOpReplace", {folder, NameOf(source)});
        // Skip returns false without setting FCancelled, so Run goes on to the next source but
        // reports an overall failure.
        switch (FUi.AskReplace(Title(), question)) {
        case TShellUi::rpReplace: break;
        case TShellUi::rpSkip: return false;
        case TShellUi::rpCancel: FCancelled = true; return false;
        }
    }
    // A rename is tried only when nothing is at dest, since renameNoReplace does not overwrite.
    if (FOp == foMove && !destExists) {
        const fileops::Status status = fileops::renameNoReplace(source, dest);
        if (status)
            return true;
        // EXDEV means the source and dest lie on different file systems; the move then goes on as
        // a copy, and CopyTree deletes the source afterwards.
        if (status.Error != EXDEV) {
            Fail(Msg("Cannot move \"%s\" to \"%s\". %s", "strFileOpCantMove", {source, dest, Sentence(status)}));
            return false;
        }
    }
    return CopyTree(source, dest, destExists);
}

bool TOperation::CopyTree(const QString &source, const QString &dest, bool destExisted)
{
    QList<TTreeEntry> tree;
    if (!ListTree(source, tree, false))
        return false;
    // A new folder is made in a hidden staging folder beside it and renamed into place only
    // once complete: a failed, cancelled or killed copy never leaves what looks like a whole
    // mod. The start-up clean-up of interrupted imports removes what a kill leaves.
    std::unique_ptr<QTemporaryDir> staging;
    QString writeTo = dest;
    // Staging is used only for a new folder; a merge into an existing folder, or any single file,
    // is written straight to dest.
    if (!destExisted && tree.first().Kind == TTreeEntry::tkFolder) {
        const QString folder = QFileInfo(dest).path();
        // The staging folder sits in dest's own folder, so the final rename stays on one file
        // system; XXXXXX is QTemporaryDir's placeholder for random characters.
        staging = std::make_unique<QTemporaryDir>(folder + u'/' + ImportStagingPrefix() + QStringLiteral("XXXXXX"));
        if (!staging->isValid()) {
            Fail(Msg("Cannot create a temporary folder in \"%s\": %s.", "strFileOpNoStaging",
                     {folder, staging->errorString()}));
            return false;
        }
        // For example, dest /mods/Foo is written as Foo inside the staging folder and renamed to
        // /mods/Foo once the copy is complete.
        writeTo = staging->path() + u'/' + NameOf(dest);
    }
    TWorkProgress work;
    // Progress is counted in bytes, so folders and links add nothing.
    for (const TTreeEntry &entry : tree)
        work.Total += entry.Size;
    work.SetText(Verb(NameOf(source)));
    bool copied = RunWithCancel(work, true, [&] {
        for (const TTreeEntry &entry : tree) {
            if (work.Cancelled())
                return false;
            const QString from = Join(source, entry.Relative);
            const QString to = Join(writeTo, entry.Relative);
            work.SetText(Verb(entry.Relative.isEmpty() ? NameOf(source) : entry.Relative));
            fileops::Status status;
            // The list is in pre-order, so each folder is made before the entries inside it are
            // copied.
            switch (entry.Kind) {
            case TTreeEntry::tkFolder:
                status = fileops::makePath(to);
                break;
            case TTreeEntry::tkLink:
                status = fileops::copyLink(from, to);
                break;
            case TTreeEntry::tkFile:
                // The callback adds the bytes copied so far and returns false once the user
                // cancels.
                status = fileops::copyFileReplace(from, to, [&](qint64 bytes) {
                    work.Done += bytes;
                    return !work.Cancelled();
                });
                break;
            }
            // ECANCELED ends the job without an error message, because a cancel is not a failure
            // to report.
            if (status.Error == ECANCELED)
                return false;
            if (!status) {
                work.Error = Msg("Cannot copy \"%s\" to \"%s\". %s", "strFileOpCantCopy",
                                 {from, Join(dest, entry.Relative), Sentence(status)});
                return false;
            }
        }
        return true;
    });
    if (!work.Error.isEmpty())
        Fail(work.Error);
    if (copied && staging) {
        // renameNoReplace does not overwrite, so if something appeared at dest during the copy the
        // rename fails and the staged copy is discarded.
        if (const fileops::Status status = fileops::renameNoReplace(writeTo, dest); !status) {
            Fail(Msg("Cannot move \"%s\" to \"%s\". %s", "strFileOpCantMove", {writeTo, dest, Sentence(status)}));
            copied = false;
        }
    }
    if (!copied) {
        // Cleared up without a Cancel button, even after the user cancelled. Without staging,
        // whatever was already written to dest stays there.
        if (staging)
            DeleteTree(staging->path(), false);
        return false;
    }
    // A move deletes its source only now that the copy is complete.
    return FOp != foMove || DeleteTree(source, true);
}

bool TOperation::Rename(const QString &source, const QString &target)
{
    const QString from = QDir::cleanPath(source);
    const QString to = QDir::cleanPath(target);
    // Identical cleaned paths need no rename and count as success.
    if (from == to)
        return true;
    fileops::FileId fromId, toId;
    // Both ids must be read; if either path cannot be identified, a plain rename is tried.
    const bool sameEntry = fileops::folderId(from, fromId) && fileops::folderId(to, toId) && fromId == toId;
    fileops::Status status;
    if (sameEntry) {
        // A file system that ignores letter case knows both names as one entry: a case-only
        // rename goes through a free name beside it.
        QString temp;
        int n = 0;
        // Tries .qvora-rename-1, .qvora-rename-2 and so on in the source's folder until a name is
        // free, dangling links included.
        do
            temp = QFileInfo(from).path() + QStringLiteral("/.qvora-rename-%1").arg(++n);
        while (QFileInfo::exists(temp) || fileops::isLink(temp));
        status = fileops::renameNoReplace(from, temp);
        if (status) {
            status = fileops::renameNoReplace(temp, to);
            // If the second step fails, the entry is put back under its old name and that second
            // step's failure is reported.
            if (!status)
                fileops::renameNoReplace(temp, from);
        }
    } else {
        // Renaming onto a name that is already taken fails rather than overwriting it.
        status = fileops::renameNoReplace(from, to);
    }
    if (!status) {
        Fail(Msg("Cannot rename \"%s\" to \"%s\". %s", "strFileOpCantRename",
                 {from, NameOf(to), Sentence(status)}));
        return false;
    }
    return true;
}

} // namespace

bool ShellFileOperation(TShellUi &ui, TFileOp op, quint16 flags, const QStringList &sources,
                        const QString &target)
{
    // The operation is built inside the try, so its destructor closes any open progress before the
    // catch shows the error.
    try {
        TOperation operation(ui, op, flags);
        return operation.Run(sources, target);
    } catch (const std::exception &e) {
        // The caller learns only true or false; the user learns why.
        ui.Error(QCoreApplication::applicationName(), QString::fromLocal8Bit(e.what()));
        return false;
    }
}
