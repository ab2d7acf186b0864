#pragma once
// The rules of mod folders that the main window's folder actions share: which names a mod
// folder may take, which mods may not be touched, and the mod's documentation (the files of
// its pop-up menu entries and the text of its tool tip).
#include "engine/folders.h"
#include "engine/modname.h"

#include <QString>
#include <QStringList>

// Why name cannot be the name of a new folder in the mods folder (created, renamed, imported),
// as a sentence for the user; empty when it can. Refused: what the strict name rule refuses
// (NewModNameProblem), a leading dot (the folder would be hidden, and the mod with it), and
// the names of what this program keeps in the mods folder ("!BACKUP", "!INSTLOGS",
// "QVORA.ini", "QVORA.lock", "QVORA file snapshot.txt", without regard to case).
QString ModFolderNameProblem(const QString &name);

// A name for a new mod made from wanted (the stand-in "Imported mod" when wanted is empty)
// that ModFolderNameProblem accepts, that no entry of the mods folder has (letter case aside)
// and that no activated mod carries: wanted itself, else wanted followed by " (2)", " (3)",
// ..., cut where needed so that the whole stays within the length a mod name may have.
// Raises QvoraError when none of the first few thousand is free.
QString FreeModName(const TModFolders &folders, const QString &wanted);

// The name of a new, empty mod folder: the first that pattern (a text with "%d", from the
// language file) gives for n = 1, 2, ... whose folder does not exist in modsFolder (ending in
// "/"). Empty, with problem set, when a name it gives is refused by ModFolderNameProblem (a
// translation such as "../x (%d)" would leave the mods folder); empty, without a problem, when
// the pattern gives a single name (no number) and that folder exists.
QString NewModFolderName(const QString &modsFolder, const QString &pattern, QString &problem);

// Imports (an archive unpacked, a folder copied) are made inside a hidden folder of the mods
// folder whose name begins so, and renamed into place only once complete; the next start
// removes what an interrupted one left (RemoveInterruptedImports).
QString ImportStagingPrefix();

// True when the mod is activated (in the activation record, or an install log of its name
// exists), without regard to case: its folder may then not be deleted or renamed, or its log
// and backups would be orphaned.
bool IsActivatedMod(const TModFolders &folders, const QString &modName);

// The mod's documentation folder (its "documentation" sub-folder, matched without regard to
// case, as mods made on Windows spell it in any case).
QString DocumentationFolder(const QString &modFolder);
// The names of the files (no folders) in the documentation folder, in the order the file
// system gives them.
QStringList DocumentationFiles(const QString &modFolder);

// Inserts a CR LF after the last blank, hyphen or tab that keeps a line within maxColumns
// characters. A longer word stays whole; text between quotation marks (single or double) is
// never broken; an existing line end starts a new line.
QString WrapText(const QString &text, int maxColumns = 80);

// The tool tip of a mod: the beginning of its documentation file (the first "*.qvora" file
// of its documentation folder, else of its own folder), each line word-wrapped, at most 255
// characters: a longer text is cut at its last blank within the first 254 characters (or at
// the 254th character when it has none there) and ends with "...". Empty when the mod has
// no documentation file or the file cannot be read.
QString ModToolTip(const QString &modFolder);
