#pragma once
// The rules of the mods folder's own entries, which the main window asks before it creates,
// renames, deletes or imports a mod folder and only shows the answer of: which names a new
// mod folder may take and which of them are free, which mods may not be touched, which folders
// may be imported, and where imports are staged.
#include "engine/folders.h"
#include "platform/paths.h"

#include <QString>
#include <QStringList>

// Why name cannot be given to a folder in the mods folder now (created, renamed, imported),
// as a sentence for the user; empty when it can. Refused: what a new mod name may not be
// (PortableModNameProblem), a leading dot (the folder would be hidden, and the mod with it), and
// the names of what this program keeps in the mods folder ("!BACKUP", "!INSTLOGS",
// "QVORA.ini", "QVORA.lock", "QVORA file snapshot.txt", without regard to case).
QString NewModNameRefusal(const QString &name);

// The names in use in the mods folder, read once: its entries, and the activated mods (named
// in the activation record, or with an install log), all matched without regard to case. Two
// mods whose names differ only in case would share the record's key and the backups' names.
class TModNamesInUse {
public:
    explicit TModNamesInUse(const TModFolders &folders);
    // The entry of the mods folder whose name is name without regard to case (the very name
    // first), or empty when there is none.
    QString Entry(const QString &name) const;
    bool IsActivated(const QString &name) const;
    // True when a new mod folder may be given name: NewModNameRefusal takes it, and no entry
    // and no activated mod has it.
    bool IsFree(const QString &name) const;

private:
    TModFolders FFolders;
    paths::FolderNames FEntries;
    paths::FolderNames FLogNames;
    QStringList FActivated;
};

// A name for a new mod made from wanted (the stand-in "Imported mod" when wanted is empty)
// that TModNamesInUse::IsFree takes: wanted itself, else wanted followed by " (2)", " (3)",
// ..., cut where needed so that the whole stays within the length a mod name may have.
// Raises QvoraError when none of the first few thousand is free.
QString FreeModName(const TModFolders &folders, const QString &wanted);

// The name of a new, empty mod folder: the first that pattern (a text with "%d", from the
// language file) gives for n = 1, 2, ... that TModNamesInUse::IsFree takes. Empty, with
// problem set, when a name it gives is refused by NewModNameRefusal (a translation such as
// "../x (%d)" would leave the mods folder); empty, without a problem, when the pattern gives a
// single name (no number) and that name is in use.
QString NewModFolderName(const TModFolders &folders, const QString &pattern, QString &problem);

// True when the mod is activated (TModNamesInUse::IsActivated): its folder may then not be
// deleted or renamed, or its log and backups would be orphaned.
bool IsActivatedMod(const TModFolders &folders, const QString &modName);

// Why the mod folder may not be deleted, as a sentence; empty when it may: its mod is
// activated.
QString DeleteRefusal(const TModFolders &folders, const QString &modName);

// Why the mod folder oldName may not be renamed to newName, as a sentence; empty when it may.
// Refused: a newName that NewModNameRefusal refuses, an activated mod under either name,
// and a newName that another entry of the mods folder has without regard to case (the
// folder's own name in another case is no clash).
QString RenameRefusal(const TModFolders &folders, const QString &oldName, const QString &newName);

// Why the folder source (outside the mods folder, to be moved in when move is true, else
// copied in, under its own name) may not be imported, as a sentence; empty when it may.
// Refused: a symbolic link (a move would take the link, not the folder, away from where it was
// made), a folder in the mods folder or one that holds it (links resolved), a name that
// NewModNameRefusal refuses or that an activated mod has, a name that an entry of the mods
// folder has in another letter case, and the move of a folder inside the game folder (the game
// would lose it). An entry of the very same name is left to the file operation, which asks.
QString ImportRefusal(const TModFolders &folders, const QString &source, bool move);

// True when path is the mods folder or lies in it, links resolved: a folder dropped from there
// is already a mod and stays where it is.
bool LiesInModsFolder(const TModFolders &folders, const QString &path);

// Imports (an archive unpacked, a folder copied) are made inside a hidden folder of the mods
// folder whose name begins so, and renamed into place only once complete; the next start
// removes what an interrupted one left (RemoveInterruptedImports).
QString ImportStagingPrefix();
