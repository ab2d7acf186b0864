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

// Files and non-hidden sub-folders of one folder, each sorted without regard to case. With
// visited given, a sub-folder whose identity is already in it is left out (it was reached
// before, possibly through a link), and every sub-folder taken is added to it.
void listFolder(const QString &folder, QStringList *files, QStringList &subFolders,
                QSet<FileId> *visited)
{
    QList<fileops::FolderEntry> entries;
    fileops::readFolder(folder, entries);
    QList<std::pair<QString, FileId>> found;
    for (const fileops::FolderEntry &entry : entries) {
        if (!entry.IsFolder) {
            if (files)
                files->append(folder + entry.Name);
        } else if (!fileattr::isHiddenName(entry.Name)) {
            found.append({folder + entry.Name + u'/', entry.Id});
        }
    }
    if (files)
        collate::sortNoCase(*files);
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

// The walk over the growing folder list: each folder's sub-folders are inserted right behind
// it, which leaves the list in depth-first pre-order.
void walkTree(const QString &path, QStringList *files, QStringList &folders)
{
    folders.clear();
    if (files)
        files->clear();
    const QString root = paths::withTrailingSlash(paths::folderOf(path));
    folders.append(root);
    QSet<FileId> visited;
    FileId rootId;
    if (fileops::folderId(root, rootId) && knownId(rootId))
        visited.insert(rootId);
    QStringList ownFiles;
    QStringList subFolders;
    for (qsizetype position = 0; position < folders.size(); ++position) {
        ownFiles.clear();
        subFolders.clear();
        listFolder(folders.at(position), files ? &ownFiles : nullptr, subFolders, &visited);
        if (files)
            files->append(ownFiles);
        if (!subFolders.isEmpty()) {
            folders.insert(position + 1, subFolders.size(), QString());
            std::move(subFolders.begin(), subFolders.end(), folders.begin() + position + 1);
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
    QStringList files;
    QStringList subFolders;
    listFolder(folder, &files, subFolders, nullptr);
    if (!matchesAll(pattern)) {
        // File names hold no "/", so the path-aware conversion matches them like a file mask.
        const QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(pattern),
                                            QRegularExpression::CaseInsensitiveOption);
        files.removeIf([&](const QString &file) {
            return !expression.match(QStringView(file).sliced(folder.size())).hasMatch();
        });
    }
    list.append(files);
    collate::sortNoCase(list);
}

void ListFolderTree(const QString &path, QStringList &folders)
{
    walkTree(path, nullptr, folders);
}

void ListFileTree(const QString &path, QStringList &files, QStringList &folders)
{
    walkTree(path, &files, folders);
}
