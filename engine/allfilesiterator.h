#pragma once
// Listings of folder trees into caller-owned lists. Folders end in "/"; one-level results are
// sorted without regard to case; hidden folders are neither listed nor entered, hidden files
// are listed. A folder reached again (the same folder through a symbolic link) is left out of a
// tree listing, neither listed nor entered a second time, so a link loop cannot make it endless.
#include "platform/fileops.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

void ListSubFolders(const QString &path, QStringList &list);
void ListFiles(const QString &mask, QStringList &list);
void ListFolderTree(const QString &path, QStringList &folders);
// The same without entering a symbolic link to a folder, for the program's own stores: a link
// there is an entry (the backup of a game's link), never a folder to walk.
void ListFolderTreeNoLinks(const QString &path, QStringList &folders);
void ListFileTree(const QString &path, QStringList &files, QStringList &folders);

// A tree read once, for work that looks at it more than once (checking, scanning and installing
// a mod): the folders as ListFolderTree gives them and, for each, its files (every entry that
// is not a folder) as ListFiles orders them. A mod is read as it stands: a symbolic link to a
// folder is never entered but listed among its folder's files (IsFolder and IsLink set), so
// that what checks the tree sees the link itself.
struct TFolderTree {
    QStringList Folders;
    QList<QList<fileops::FolderEntry>> Files; // one list per folder
};
TFolderTree ReadFolderTree(const QString &path);
// The same for work that looks at each folder in turn: each folder is handed to each, in order,
// as soon as it has been read, while the rest of a larger tree is read on another thread. What
// each raises ends the reading and goes to the caller.
using TEachFolder = std::function<void(const QString &folder, const QList<fileops::FolderEntry> &files)>;
TFolderTree ReadFolderTree(const QString &path, const TEachFolder &each);
