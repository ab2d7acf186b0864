#include "engine/allfilesiterator.h"

#include "platform/collate.h"
#include "platform/fileattr.h"
#include "platform/fileops.h"
#include "platform/paths.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

using fileops::FileId;

bool knownId(const FileId &id)
{
    return id.Device != 0 || id.Inode != 0;
}

// How a walk treats a symbolic link to a folder.
enum class FolderLinks { Enter, AsFiles };

// Files and non-hidden sub-folders of one folder, each sorted without regard to case. With
// visited given, a sub-folder whose identity is already in it is left out (it was reached
// before, possibly through a link), and every sub-folder taken is added to it.
void listFolder(const QString &folder, QList<fileops::FolderEntry> *files, QStringList &subFolders,
                QSet<FileId> *visited, FolderLinks links = FolderLinks::Enter)
{
    QList<fileops::FolderEntry> entries;
    fileops::readFolder(folder, entries);
    QList<std::pair<QString, FileId>> found;
    for (fileops::FolderEntry &entry : entries) {
        if (entry.IsFolder && fileattr::isHiddenName(entry.Name))
            continue;
        if (!entry.IsFolder || (entry.IsLink && links == FolderLinks::AsFiles)) {
            if (files)
                files->append(std::move(entry));
        } else {
            found.append({folder + entry.Name + u'/', entry.Id});
        }
    }
    if (files)
        std::sort(files->begin(), files->end(), [](const fileops::FolderEntry &a, const fileops::FolderEntry &b) {
            return collate::compareNoCase(a.Name, b.Name) < 0;
        });
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return collate::compareNoCase(a.first, b.first) < 0;
    });
    // Marked in sorted order, so that of two links to one folder the first in order wins.
    for (const auto &[subFolder, id] : found) {
        if (visited && knownId(id)) {
            if (visited->contains(id))
                continue;
            visited->insert(id);
        }
        subFolders.append(subFolder);
    }
}

void appendPaths(const QString &folder, const QList<fileops::FolderEntry> &entries, QStringList &paths)
{
    for (const fileops::FolderEntry &entry : entries)
        paths.append(folder + entry.Name);
}

// The walk over the growing folder list: each folder's sub-folders are inserted right behind
// it, which leaves the list in depth-first pre-order. With files given, each folder's files are
// added to it, one list per folder.
void walkTree(const QString &path, QList<QList<fileops::FolderEntry>> *files, QStringList &folders,
              FolderLinks links = FolderLinks::Enter)
{
    folders.clear();
    const QString root = paths::withTrailingSlash(paths::folderOf(path));
    folders.append(root);
    if (files)
        *files = {{}};
    QSet<FileId> visited;
    FileId rootId;
    if (fileops::folderId(root, rootId) && knownId(rootId))
        visited.insert(rootId);
    QStringList subFolders;
    for (qsizetype position = 0; position < folders.size(); ++position) {
        subFolders.clear();
        listFolder(folders.at(position), files ? &(*files)[position] : nullptr, subFolders, &visited, links);
        if (!subFolders.isEmpty()) {
            folders.insert(position + 1, subFolders.size(), QString());
            std::move(subFolders.begin(), subFolders.end(), folders.begin() + position + 1);
            if (files)
                files->insert(position + 1, subFolders.size(), {});
        }
    }
}

bool matchesAll(const QString &pattern)
{
    return pattern.isEmpty() || pattern == u"*" || pattern == u"*.*";
}

} // namespace

void ListSubFolders(const QString &path, QStringList &list)
{
    QStringList subFolders;
    listFolder(paths::folderOf(path), nullptr, subFolders, nullptr);
    list.append(subFolders);
    collate::sortNoCase(list);
}

void ListFiles(const QString &mask, QStringList &list)
{
    const QString folder = paths::folderOf(mask);
    const QString pattern = mask.mid(folder.size());
    QList<fileops::FolderEntry> entries;
    QStringList subFolders;
    listFolder(folder, &entries, subFolders, nullptr);
    if (!matchesAll(pattern)) {
        // File names hold no "/", so the path-aware conversion matches them like a file mask.
        const QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(pattern),
                                            QRegularExpression::CaseInsensitiveOption);
        entries.removeIf([&](const fileops::FolderEntry &entry) { return !expression.match(entry.Name).hasMatch(); });
    }
    appendPaths(folder, entries, list);
    collate::sortNoCase(list);
}

void ListFolderTree(const QString &path, QStringList &folders)
{
    walkTree(path, nullptr, folders);
}

void ListFileTree(const QString &path, QStringList &files, QStringList &folders)
{
    QList<QList<fileops::FolderEntry>> perFolder;
    walkTree(path, &perFolder, folders);
    files.clear();
    for (qsizetype i = 0; i < folders.size(); ++i)
        appendPaths(folders.at(i), perFolder.at(i), files);
}

TFolderTree ReadFolderTree(const QString &path)
{
    TFolderTree tree;
    walkTree(path, &tree.Files, tree.Folders, FolderLinks::AsFiles);
    return tree;
}
