#pragma once
// Pieces shared by enabling and disabling: a folder resolved in the game folder and the backup
// store, the undo of install-log lines and the pruning of the backup store.
#include "engine/folders.h"
#include "engine/modengine.h"
#include "platform/fileops.h"
#include "platform/paths.h"

#include <QString>
#include <QStringList>

// Begin on construction, End on destruction: the progress display also closes on an error.
class TProgressScope {
public:
    TProgressScope(TEngineProgress &progress, int maximum) : FProgress(progress)
    {
        FProgress.Begin(maximum);
    }
    ~TProgressScope() { FProgress.End(); }
    TProgressScope(const TProgressScope &) = delete;
    TProgressScope &operator=(const TProgressScope &) = delete;

private:
    TEngineProgress &FProgress;
};

// One relative folder (native form) as it is spelled in the game folder and in the backup
// store, found in each without regard to case; where it does not exist it keeps the given
// spelling. The entry names of each are listed at most once, and only when a name is not
// found as spelled.
struct TGameAndBackupFolder {
    QString Game;
    QString Backup;
    paths::LazyFolderNames GameNames;
    paths::LazyFolderNames BackupNames;

    TGameAndBackupFolder(const TModFolders &folders, const QString &relativeFolder)
        : Game(paths::resolveNoCase(folders.Game, relativeFolder)),
          Backup(paths::resolveNoCase(folders.Backup, relativeFolder)), GameNames(Game), BackupNames(Backup)
    {
    }
};

// The mod's install log, refused whole with QvoraError (nothing touched) when the mod name
// cannot be a folder or one of the lines names a path no mod installs to: outside the game
// folder, in the mods folder (another mod's backup, the record), the settings file.
QStringList ReadCheckedLog(const TModFolders &folders, const QString &modName);

// Single file operations that must succeed: each raises QvoraError naming the file(s) and the
// system's reason when it fails.
void Must(const fileops::Status &status, const QString &what, const QString &path);
void MustDelete(const QString &path); // read-only cleared when that is what refuses it
void MustMove(const QString &from, const QString &to);     // a game file into the backup store
void MustMoveBack(const QString &backup, const QString &target);
// Removes the folder when it is empty; one that still holds something, or is gone, stays
// without a word. Any other failure raises.
void RemoveIfEmpty(const QString &folder);

// Removes every empty folder below the backup store, deepest first; the store itself stays.
void PruneBackupStore(const TModFolders &folders);
