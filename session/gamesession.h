#pragma once
// The game session: one object per game folder, below any window. It owns the folders, the
// writer lock, the job runner and the meaning of the command line, and carries out every
// change to the mods as a job on the runner; whoever runs it (the main window, or a command
// line without one) answers its questions and hears what it tells (TSessionQuestions).
#include "app/commandline.h"
#include "engine/deploycheck.h"
#include "engine/folders.h"
#include "engine/modtransaction.h"
#include "jobs/jobrunner.h"
#include "session/sessionquestions.h"

#include <QObject>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <optional>

class TWriterLock;

class TGameSession : public QObject {
    Q_OBJECT
public:
    // A result of an action or a command: a count, or -1 when nothing was carried out.
    using TResult = std::function<void(int)>;
    using TDeployDone = std::function<void(const std::optional<TDeployReport> &)>;
    // A job of the engine's transaction: runs on the runner's thread with the writer lock held
    // and returns the action's result.
    using TModWork = std::function<int(TModTransaction &, const TJobContext &)>;

    explicit TGameSession(TSessionQuestions &questions, QObject *parent = nullptr);
    // A job still running ends (an enable is put back) before the session goes.
    ~TGameSession() override;

    // The game folder's mods folder is folders.Mods: the stores are made (hidden) and an
    // interrupted command is repaired, as every start does; Notice tells of a repair. Raises
    // QvoraError saying why the folder cannot be used; the session is not ready then.
    void Prepare(const TModFolders &folders);
    bool Ready() const { return bool(FWriterLock); }
    const TModFolders &Folders() const { return FFolders; }
    TWriterLock &WriterLock() { return *FWriterLock; }
    TJobRunner &Jobs() { return *FJobs; }
    // ending: true once the program is asked to end; long work then stops early (an enable is
    // put back). Read on the runner's thread.
    void SetEnding(std::function<bool()> ending);

    // Each of these queues a job behind the others; done hears its result on this object's
    // thread, after ModsChanged. A mod that is refused is named (ShowError) and the others go on.
    void SubmitModJob(const TModWork &work, const TResult &done);
    // The named available mods (exact names) in order; the result: the number enabled.
    void EnableMods(const QStringList &names, bool suppressWarning, const TResult &done);
    // The named activated mods, later-activated first; the result: the number disabled.
    void DisableMods(const QStringList &names, const TResult &done);
    // Every activated mod; the result: the number still activated.
    void DisableAll(const TResult &done);
    // The profile's mods activated in its order (those activated already in that order stay);
    // the result: the number activated, -1 when the profile names mods that are missing
    // (nothing is changed; ProfileRefused says which, or standard error for a command line).
    void LoadProfile(const QString &path, bool fromCommandLine, const TResult &done);
    // The activated list as the jobs before it leave it, one name a line; the result: its length.
    void SaveProfile(const QString &path, const TResult &done);
    // What is deployed against what the install logs say, behind the jobs before it: done hears
    // the findings, or nothing when the check was cancelled or failed (ShowError told).
    void CheckDeployed(const TDeployDone &done);

    // Carries out one command line ("/e /d /da /l /s /c"): each is a job behind the others.
    // The result goes to standard output when ownProcess and to the session bus, then to done.
    // Raises QvoraError when a "/h" value is not an integer (nothing is carried out).
    void RunCommandLine(const TCommandLine &line, bool ownProcess, const TResult &done);
    // A command line forwarded by a later start of the program: carried out as RunCommandLine,
    // and done hears, with its result, what it said on standard error (errors, warnings,
    // findings), for the sender to print too.
    void RunForwarded(const QStringList &params, const std::function<void(int, const QString &)> &done);
    // Asked to end: the running job is asked to stop, the queued ones end unrun (their results
    // -1), and commands that come later are refused.
    void End();
    bool Ending() const { return FEnding; }

private:
    // The backup store and the install-log folder in the mods folder, hidden.
    void MakeStores() const;
    TModQuestions ModQuestions(const TJobContext &context, const TModTransaction *const &transaction);
    void TellError(const TJobContext &context, const QString &error);
    // A job of several mods stops between them once cancelled or the program is asked to end.
    bool Stopping(const TJobContext &context) const;
    // Called by a job after each mod: ListsChanged, a few times a second at most.
    void FollowLists(const TModTransaction &transaction, const TJobContext &context);

    TSessionQuestions &FQuestions;
    TJobRunner *FJobs;
    TModFolders FFolders;
    std::unique_ptr<TWriterLock> FWriterLock;
    std::function<bool()> FEndRequested; // set once; read on the runner's thread
    bool FEnding = false;
    static constexpr qint64 FollowListsMs = 200;
    QElapsedTimer FListsShown; // on the runner's thread, and in its questions
};
