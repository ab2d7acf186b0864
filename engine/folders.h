#pragma once
// The four folders every part of the program works with, full paths ending in "/".
#include <QString>

struct TModFolders {
    QString Game;    // the game folder (working directory at start)
    QString Mods;    // game folder + mods folder name + "/"
    QString Backup;  // mods folder + "!BACKUP/"
    QString Logs;    // mods folder + "!INSTLOGS/"

    static TModFolders ForGame(const QString &gameFolder, const QString &modsFolderName);
    QString ModFolder(const QString &modName) const { return Mods + modName + "/"; }
    // install-log folder + mod name + " install.log"
    QString InstallLog(const QString &modName) const { return Logs + modName + " install.log"; }
    // install-log folder + mod name + ".facts": what the enable found on disk for each logged
    // file (installfacts.h). Shorter than the log's suffix, so every mod name fits, and no log
    // name ends like it.
    QString InstallFacts(const QString &modName) const { return Logs + modName + ".facts"; }
    // Where a disable puts the originals of game files it found changed since the enable and
    // kept as they were: backup store + "!ORIGINALS/" + mod name + "/" + the game path.
    QString Originals(const QString &modName) const { return Backup + OriginalsFolderName + "/" + modName + "/"; }
    // Kept for the originals in the backup store: a game folder of that name at the top (letter
    // case aside) would have its backups there, among them, so no mod installs into one.
    static constexpr QLatin1StringView OriginalsFolderName{"!ORIGINALS"};
    QString ActivationRecord() const { return ActivationRecordOf(Mods); }
    static QString ActivationRecordOf(const QString &modsFolder) { return modsFolder + "QVORA.ini"; }
    // The journal of a running enable or disable (see journal.h).
    QString Journal() const { return Logs + "QVORA.journal"; }
    // The commits of a command that changes several mods, until it writes the record once at
    // its end (commitlist.h).
    QString CommitList() const { return CommitListOf(Mods); }
    static QString CommitListOf(const QString &modsFolder);
    // The lock file held by whoever changes mods in this game folder.
    QString WriterLock() const { return Mods + "QVORA.lock"; }

    // Why a game path read from a stored file (install log, journal; relative to the game
    // folder, "/" or "\" form) may not be touched, or empty when it may: it leaves the game
    // folder, holds a control character, lies in the mods folder (the stores and other mods'
    // folders, at any letter case) or is the game folder's settings file. A mod never installs
    // there, so such a line was not written by this program.
    QString StoredGamePathProblem(const QString &relative) const;
};

// True for the names of the stores in the mods folder ("!BACKUP", "!INSTLOGS"), letter case
// aside: such a folder is never a mod.
bool IsStoreFolderName(const QString &name);
