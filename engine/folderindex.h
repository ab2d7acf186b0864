#pragma once
// The folders of the game folder and the backup store as one command finds them: each folder
// is listed at most once per command, its names kept in memory without regard to case and
// updated by the command's own changes, so that enabling many mods into one big folder costs
// one listing of it, not one per mod.
#include "engine/folders.h"
#include "platform/paths.h"

#include <QString>

#include <optional>
#include <unordered_map>

// One folder below the base: its real spelling (letter case aside), whether it is missing, and
// its names, listed at the first need.
class TListedFolder {
public:
    QString Path;         // ends in "/"
    bool Missing = false; // nothing of that name stands there (yet)

    paths::FolderNames &Names()
    {
        if (!FNames)
            FNames = Missing ? paths::FolderNames() : paths::FolderNames(Path);
        return *FNames;
    }
    // This command has just created the missing folder: it is empty, nothing to list.
    void Created()
    {
        Missing = false;
        FCreated = true;
        if (!FNames)
            FNames.emplace();
    }
    // Created by this command: its names are all known without a look at the disk.
    bool WasCreated() const { return FCreated; }

private:
    std::optional<paths::FolderNames> FNames;
    bool FCreated = false;
};

// Folders below one base, each resolved once: a folder's name is looked up among its parent's
// names, and below a missing folder nothing needs a look at the disk.
class TFolderIndex {
public:
    explicit TFolderIndex(const QString &base) : FBase(base) { Clear(); }

    // relative: native form, ending in "/" (empty for the base itself). The reference stays
    // valid until Clear.
    TListedFolder &Find(const QString &relative);
    // Forgets every folder: after changes made without it (a disable, a roll-back).
    void Clear();

private:
    QString FBase;
    // By case-folded relative path; its elements stay where they are as it grows.
    std::unordered_map<QString, TListedFolder> FFolders;
};

// The game folder's index and the backup store's, for one command.
struct TGameIndex {
    TFolderIndex Game;
    TFolderIndex Backup;

    explicit TGameIndex(const TModFolders &folders) : Game(folders.Game), Backup(folders.Backup) {}
    void Clear()
    {
        Game.Clear();
        Backup.Clear();
    }
};
