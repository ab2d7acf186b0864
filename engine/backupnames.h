#pragma once
// The names of the backup store and how they are kept apart. A backup is "<file>.<mod>" beside
// where the file's folder lies in the store, and every reader (the disable, the recovery, the
// deploy check, earlier versions) finds it by that rule alone, so two backups must never share
// a name: file "a" of mod "B.C" and file "a.B" of mod "C" would both be "a.B.C". The store is
// the program's own, walked and written without ever following a symbolic link below it.
#include "engine/allfilesiterator.h"
#include "engine/folders.h"
#include "base/error.h"

#include <QString>
#include <QStringList>

// Raised by a step that fails again each time until the user moves something out of the way
// (a folder where a game file goes back, a link in the store): a resumed disable cannot get
// past it by itself.
class TInTheWayError : public QvoraError {
public:
    using QvoraError::QvoraError;
};

// Raises QvoraError, before anything changes, when a backup name the mod would use in the
// store is the one an activated mod's install log already uses for another game path (what
// the log names, whether or not that mod found a game file to back up there: its disable
// takes whatever stands at the name for its own). Two names can meet only when one mod's
// name ends in "." and the other's, so only such activated mods' logs are read. Every file
// of the mod counts, and every target of a removal marker, whether or not it stands in the
// game now: the refusal depends on the two mods alone. activated: the activated mods.
void CheckBackupNames(const TModFolders &folders, const TFolderTree &modTree, const QString &modName,
                      const QStringList &activated);

// Raises QvoraError when a folder stands at the backup name a game file needs: the store's
// counterpart of a game folder named like that backup ("x.M" beside "x"). The game file would
// be replaced with no backup, and the disable would find none to put back.
void CheckNoFolderAtBackup(const QString &backupPath, const QString &gamePath);

// Raises TInTheWayError when a folder of path (the path itself included when it ends in "/")
// below the backup store is a symbolic link: nothing is created, moved or read through one.
// The store's own folder is where the user keeps it and is not looked at.
void CheckStorePath(const TModFolders &folders, const QString &path);
