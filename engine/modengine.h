#pragma once
// Enabling and disabling a mod on disk: conflict scan, installation with backups and the
// install log, and the exact undo of that log. No widgets here: the main window wraps these
// with its lists, status bar and questions.
#include "engine/folders.h"
#include <QString>
#include <QStringList>

// Progress of a long operation; the main window shows the bar and the busy cursor.
class TEngineProgress {
public:
    virtual ~TEngineProgress() = default;
    virtual void Begin(int maximum) { (void)maximum; }
    virtual void Step() {}
    virtual void End() {}
};

struct TConflictScan {
    QStringList ConflictingMods; // sorted without regard to case, each once
    QString Report;              // one line per conflict, each ended by CR LF
};

// Activated mods whose install log exists, in activated-list order.
QStringList LoggedMods(const TModFolders &folders, const QStringList &activated);

TConflictScan ScanModConflicts(const TModFolders &folders, const QString &modFolder,
                               const QStringList &loggedMods);

// The progress maximum of an enable: the files of the listed folders (ListFolderTree of the mod
// folder, whose first entry is the mod folder) outside documentation folders at any depth.
int CountModFiles(const QStringList &folderList);

// Installs the mod and writes its install log as the work goes. When the log cannot be
// written, what this call already changed is put back and QvoraError is raised.
void InstallModFiles(const TModFolders &folders, const QString &modFolder,
                     const QString &modName, TEngineProgress &progress);

// Checks the whole install log first: a line whose path would leave the game folder raises
// QvoraError naming it and the log before anything is touched (as does a log that cannot be
// read). Then undoes the log, removes empty created folders, deletes the log and prunes empty
// backup folders. Returns the messages for files that could not be restored (empty when
// everything went back).
QStringList UninstallModFiles(const TModFolders &folders, const QString &modName,
                              TEngineProgress &progress);
