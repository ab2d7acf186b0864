#include "session/gamesession.h"

#include "app/settings.h"
#include "base/console.h"
#include "base/error.h"
#include "engine/activationrecord.h"
#include "engine/writerlock.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "jobs/engineprogress.h"
#include "library/profiles.h"
#include "library/startrepair.h"
#include "platform/fileattr.h"
#include "platform/fileops.h"
#include "platform/textfile.h"

#include <QDir>

TGameSession::TGameSession(TSessionQuestions &questions, QObject *parent)
    : QObject(parent), FQuestions(questions), FJobs(new TJobRunner(this))
{
}

TGameSession::~TGameSession()
{
    // The runner's thread ends before the lock and the folders its job may use.
    delete FJobs;
}

void TGameSession::MakeStores() const
{
    if (!fileops::folderExists(FFolders.Backup))
        fileops::makePath(FFolders.Backup);
    fileattr::setHidden(FFolders.Backup);
    QDir().mkdir(FFolders.Logs);
    fileattr::setHidden(FFolders.Logs);
}

void TGameSession::Prepare(const TModFolders &folders)
{
    FFolders = folders;
    MakeStores();
    auto lock = std::make_unique<TWriterLock>(FFolders);
    // An enable or disable that a crash, a kill or a power cut interrupted is put right before
    // anything reads the lists, so they show what is really on disk.
    const QString repaired = RepairAtStart(*lock, FFolders);
    FWriterLock = std::move(lock);
    if (!repaired.isEmpty())
        FQuestions.Notice(repaired);
}

void TGameSession::SetEnding(std::function<bool()> ending)
{
    FEndRequested = std::move(ending);
}

void TGameSession::End()
{
    FEnding = true;
    FJobs->CancelAll();
}

TModQuestions TGameSession::ModQuestions(const TJobContext &context, const TModTransaction *const &transaction)
{
    TModQuestions questions;
    questions.ConfirmConflicts = [this, &context, &transaction](const QString &modName, const QString &report) {
        return context.Ask([&] {
                   // The lists show what the job has done so far: the warning names mods they
                   // list as activated.
                   if (transaction)
                       FQuestions.ListsChanged({transaction->Activated(), transaction->Available()});
                   return int(FQuestions.ConfirmConflicts(modName, report));
               }) != 0;
    };
    questions.ConfirmWithoutLog = [this, &context](const QString &modName) {
        return context.Ask([&] { return int(FQuestions.ConfirmWithoutLog(modName)); }) != 0;
    };
    questions.CannotDisable = [this, &context](const QString &modName, const QString &overwriters) {
        context.Ask([&] {
            FQuestions.CannotDisable(modName, overwriters);
            return 0;
        });
    };
    questions.SkipIdenticalOverlaps = TGameSettings(FFolders.Game).SkipIdenticalOverlaps();
    questions.ShowError = [this, &context](const QString &error) { TellError(context, error); };
    return questions;
}

bool TGameSession::Stopping(const TJobContext &context) const
{
    return context.Cancelled() || (FEndRequested && FEndRequested());
}

void TGameSession::TellError(const TJobContext &context, const QString &error)
{
    context.Ask([&] {
        FQuestions.ShowError(error);
        return 0;
    });
}

void TGameSession::FollowLists(const TModTransaction &transaction, const TJobContext &context)
{
    // At most a few times a second: a run of thousands of mods would otherwise spend its time
    // filling lists.
    if (FListsShown.isValid() && FListsShown.elapsed() < FollowListsMs)
        return;
    context.Ask([&] {
        FQuestions.ListsChanged({transaction.Activated(), transaction.Available()});
        FListsShown.start();
        return 0;
    });
}

void TGameSession::SubmitModJob(const TModWork &work, const TResult &done)
{
    auto result = std::make_shared<int>(-1);
    FJobs->Submit(
        [this, work, result](const TJobContext &context) {
            TJobEngineProgress progress(
                context, [this](const QString &text) { FQuestions.Notice(text); },
                [this] { return FEndRequested && FEndRequested(); });
            // The mods folder may have been deleted and made again since the start: its stores
            // are made again as a start makes them. A mods folder that is gone stays gone.
            if (fileops::folderExists(FFolders.Mods))
                MakeStores();
            const TModTransaction *current = nullptr;
            TModTransaction transaction(*FWriterLock, FFolders, progress, ModQuestions(context, current));
            current = &transaction;
            *result = work(transaction, context);
            transaction.Finish();
        },
        [this, done, result](const TJobOutcome &outcome) {
            if (outcome.Kind != TJobOutcome::Completed)
                *result = -1;
            if (outcome.Kind == TJobOutcome::Failed)
                FQuestions.ShowError(outcome.Error);
            FQuestions.ModsChanged();
            if (done)
                done(*result);
        });
}

void TGameSession::EnableMods(const QStringList &names, bool suppressWarning, const TResult &done)
{
    SubmitModJob(
        [this, names, suppressWarning](TModTransaction &transaction, const TJobContext &context) {
            int enabled = 0;
            for (qsizetype i = 0; i < names.size() && !Stopping(context); ++i) {
                try {
                    if (transaction.Enable(names.at(i), suppressWarning))
                        ++enabled;
                } catch (const QvoraError &error) {
                    TellError(context, error.message());
                }
                if (i + 1 < names.size())
                    FollowLists(transaction, context);
            }
            return enabled;
        },
        done);
}

void TGameSession::DisableMods(const QStringList &names, const TResult &done)
{
    // The record holds no two activated mods whose names differ only in letter case, so the
    // transaction's match finds exactly these.
    SubmitModJob([names](TModTransaction &transaction, const TJobContext &) { return transaction.DisableNamed(names); },
                 done);
}

void TGameSession::DisableAll(const TResult &done)
{
    SubmitModJob(
        [](TModTransaction &transaction, const TJobContext &) {
            transaction.DisableFrom(0);
            return int(transaction.Activated().size());
        },
        done);
}

void TGameSession::LoadProfile(const QString &path, bool fromCommandLine, const TResult &done)
{
    SubmitModJob(
        [this, path, fromCommandLine](TModTransaction &transaction, const TJobContext &context) {
            const QStringList lines = textfile::readLines(path, fileops::Links::Follow);
            const QString missing = MissingProfileMods(FFolders.Mods, lines);
            if (!missing.isEmpty()) {
                // Nothing is changed: the list the profile names cannot be reached.
                if (fromCommandLine)
                    PrintError(FormatMessage(LookupMessage("The following mods were not found:%sLoad aborted.",
                                                           "strErrorLoadingProfile"),
                                             {" " + missing + ". "}));
                else
                    context.Ask([&] {
                        FQuestions.ProfileRefused(missing);
                        return 0;
                    });
                return -1;
            }
            const int k = CommonBeginning(lines, transaction.Activated());
            transaction.DisableFrom(k);
            // A line with nothing available to activate (repeated, hidden, reserved) is skipped;
            // a mod that is refused is named, and the later ones are enabled all the same.
            for (int i = k; i < lines.size() && !Stopping(context); ++i) {
                const QString modName = transaction.FindAvailable(lines.at(i));
                if (modName.isEmpty())
                    continue;
                try {
                    transaction.Enable(modName, true);
                } catch (const QvoraError &error) {
                    TellError(context, error.message());
                }
                if (i + 1 < lines.size())
                    FollowLists(transaction, context);
            }
            return int(transaction.Activated().size());
        },
        done);
}

void TGameSession::SaveProfile(const QString &path, const TResult &done)
{
    auto saved = std::make_shared<int>(-1);
    FJobs->Submit(
        [this, path, saved](const TJobContext &) {
            const QStringList activated = TActivationRecord(FFolders.Mods).ActivatedInOrder();
            textfile::writeLines(path, activated);
            *saved = int(activated.size());
        },
        [this, saved, done](const TJobOutcome &outcome) {
            if (outcome.Kind == TJobOutcome::Failed)
                FQuestions.ShowError(outcome.Error);
            if (done)
                done(outcome.Kind == TJobOutcome::Completed ? *saved : -1);
        });
}

void TGameSession::CheckDeployed(const TDeployDone &done)
{
    auto report = std::make_shared<TDeployReport>();
    FJobs->Submit(
        [this, report](const TJobContext &) {
            *report = CheckDeployment(FFolders, TActivationRecord(FFolders.Mods).ActivatedInOrder());
        },
        [this, report, done](const TJobOutcome &outcome) {
            if (outcome.Kind == TJobOutcome::Failed)
                FQuestions.ShowError(outcome.Error);
            if (outcome.Kind == TJobOutcome::Completed)
                done(*report);
            else
                done(std::nullopt);
        });
}
