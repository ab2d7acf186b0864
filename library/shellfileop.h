#pragma once
// Every change to mod folders goes through ShellFileOperation. It moves, copies, deletes and
// renames files and folders the way a desktop's file manager does: it asks before it deletes
// or replaces anything, shows progress with a Cancel button while long work runs (on the
// calling thread, a job's, so the window keeps painting), and names the file and the
// reason of every failure. Its questions and messages go to a TShellUi that the window
// provides, so this code needs no widgets.
#include <QString>
#include <QStringList>
#include <QtGlobal>

enum TFileOp { foMove = 1, foCopy = 2, foDelete = 3, foRename = 4 };
// The only flag: the operation may be undone, so a deletion goes to the trash. Without it a
// deletion is permanent.
constexpr quint16 fofAllowUndo = 0x0040;

class TShellUi {
public:
    enum TReplace { rpReplace, rpSkip, rpCancel };
    virtual ~TShellUi() = default;
    // A question answered with Yes or No; true for Yes.
    virtual bool Confirm(const QString &title, const QString &text) = 0;
    // A name clash: replace, skip this one, or cancel the whole operation.
    virtual TReplace AskReplace(const QString &title, const QString &text) = 0;
    // Called before long work starts and then often while it runs; returns false once the
    // user has cancelled. Showing a window only when the work lasts more than a moment is the
    // implementation's business.
    virtual bool Progress(const QString &title, const QString &text, int percent) = 0;
    // The long work is over (called once after Progress was called).
    virtual void EndProgress() = 0;
    virtual void Error(const QString &title, const QString &text) = 0;
};

// sources: full paths of files or folders. target: for move and copy, the folder that receives
// the sources under their own names; for rename, the new full path of the single source; not
// used for delete. Copy and move work across file systems (a move then copies and deletes the
// source only once its copy is complete); a cancelled or failed copy removes the part it made
// of a folder that did not exist before. Returns true exactly when everything was done: false
// when anything failed, was skipped or declined, or was cancelled. Never raises.
bool ShellFileOperation(TShellUi &ui, TFileOp op, quint16 flags, const QStringList &sources,
                        const QString &target);
