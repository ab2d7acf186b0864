#pragma once
// Pieces shared by enabling and disabling: a folder resolved in the game folder and the backup
// store, the undo of install-log lines and the pruning of the backup store.
#include "engine/folders.h"
#include "engine/modengine.h"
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

// One relative folder (native form) found in the game folder and in the backup store without
// regard to case; folders that do not exist keep the given spelling. The names in each are
// read once, when Read is called.
struct TResolvedFolder {
    QString Game;
    QString Backup;
    paths::FolderNames GameNames;
    paths::FolderNames BackupNames;

    TResolvedFolder(const TModFolders &folders, const QString &relativeFolder)
        : Game(paths::resolveNoCase(folders.Game, relativeFolder)),
          Backup(paths::resolveNoCase(folders.Backup, relativeFolder))
    {
    }
    void Read()
    {
        GameNames = paths::FolderNames(Game);
        BackupNames = paths::FolderNames(Backup);
    }
};

// Undoes install-log lines in log order: each installed file is deleted (read-only cleared
// first when needed) and the game file it displaced or removed moves back from the backup
// store; then the folders the lines created are removed when empty, last first. A backup that
// cannot move back stays where it is; the result holds one message for each.
QStringList UndoLogLines(const TModFolders &folders, const QString &modName,
                         const QStringList &lines, TEngineProgress &progress);

// Removes every empty folder below the backup store, deepest first; the store itself stays.
void PruneBackupStore(const TModFolders &folders);
