#include "engine/allfilesiterator.h"

#include "platform/collate.h"
#include "platform/fileattr.h"
#include "platform/fileops.h"
#include "platform/paths.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>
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
    // Read straight into the caller's list, the sub-folders then taken out of it.
    QList<fileops::FolderEntry> own;
    QList<fileops::FolderEntry> &entries = files ? *files : own;
    fileops::readFolder(folder, entries);
    QList<std::pair<QString, FileId>> found;
    entries.removeIf([&](const fileops::FolderEntry &entry) {
        if (entry.IsFolder && fileattr::isHiddenName(entry.Name))
            return true;
        if (!entry.IsFolder || (entry.IsLink && links == FolderLinks::AsFiles))
            return !files;
        found.append({folder + entry.Name + u'/', entry.Id});
        return true;
    });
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

// A depth-first walk in pre-order: each folder's sub-folders, sorted, come right behind it.
// Folders are listed in that order too, so the first of two links to one folder in that order
// is the one entered.
class TTreeWalk {
public:
    TTreeWalk(const QString &path, bool withFiles, FolderLinks links) : FWithFiles(withFiles), FLinks(links)
    {
        const QString root = paths::withTrailingSlash(paths::folderOf(path));
        FileId rootId;
        if (fileops::folderId(root, rootId) && knownId(rootId))
            FVisited.insert(rootId);
        FPending.append(root);
    }

    // The next folder and, when asked for, its files; false once every folder has been given.
    bool Next(QString &folder, QList<fileops::FolderEntry> &files)
    {
        if (FPending.isEmpty())
            return false;
        folder = FPending.takeLast();
        files.clear();
        FSubFolders.clear();
        listFolder(folder, FWithFiles ? &files : nullptr, FSubFolders, &FVisited, FLinks);
        // A stack: the first sub-folder is taken next.
        std::move(FSubFolders.rbegin(), FSubFolders.rend(), std::back_inserter(FPending));
        return true;
    }

private:
    const bool FWithFiles;
    const FolderLinks FLinks;
    QSet<FileId> FVisited;
    QStringList FPending;
    QStringList FSubFolders;
};

void walkTree(const QString &path, QList<QList<fileops::FolderEntry>> *files, QStringList &folders,
              FolderLinks links = FolderLinks::Enter)
{
    folders.clear();
    if (files)
        files->clear();
    TTreeWalk walk(path, files != nullptr, links);
    QString folder;
    QList<fileops::FolderEntry> entries;
    while (walk.Next(folder, entries)) {
        folders.append(std::move(folder));
        if (files)
            files->append(std::move(entries));
    }
}

// Folders read on one thread for another, in order; the deque keeps each folder in place
// while more are added behind it.
struct THandOver {
    std::mutex Lock;
    std::condition_variable Ready;
    std::deque<std::pair<QString, QList<fileops::FolderEntry>>> Read;
    // The reader is faster to catch up with than to wait for: a caller that has run out of
    // folders sleeps until a few more are there, not woken for each one.
    static constexpr size_t Group = 8;
    size_t Wanted = 0; // folders the sleeping caller waits for; 0 while it works
    bool Done = false;
    bool Stop = false; // the reader is to end early (the caller gave up)
    std::exception_ptr Error;

    // Stops the reader and waits for it when it goes out of scope.
    struct TJoin {
        THandOver &Shared;
        std::thread &Reader;
        ~TJoin()
        {
            {
                const std::lock_guard guard(Shared.Lock);
                Shared.Stop = true;
            }
            Reader.join();
        }
    };
};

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

void ListFolderTreeNoLinks(const QString &path, QStringList &folders)
{
    walkTree(path, nullptr, folders, FolderLinks::AsFiles);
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

TFolderTree ReadFolderTree(const QString &path, const TEachFolder &each)
{
    TFolderTree tree;
    TTreeWalk walk(path, true, FolderLinks::AsFiles);
    QString folder;
    QList<fileops::FolderEntry> files;
    // The folders of a small tree are read here: a thread would cost more than it saves.
    constexpr int ReadHere = 8;
    for (int i = 0; i < ReadHere; ++i) {
        if (!walk.Next(folder, files))
            return tree;
        each(folder, files);
        tree.Folders.append(std::move(folder));
        tree.Files.append(std::move(files));
    }

    // The rest is read on a thread and handed over folder by folder.
    THandOver handOver;
    std::thread reader([&] {
        try {
            QString next;
            QList<fileops::FolderEntry> nextFiles;
            while (walk.Next(next, nextFiles)) {
                const std::lock_guard guard(handOver.Lock);
                if (handOver.Stop)
                    break;
                handOver.Read.emplace_back(std::move(next), std::move(nextFiles));
                if (handOver.Wanted != 0 && handOver.Read.size() >= handOver.Wanted)
                    handOver.Ready.notify_one();
            }
        } catch (...) {
            handOver.Error = std::current_exception();
        }
        const std::lock_guard guard(handOver.Lock);
        handOver.Done = true;
        handOver.Ready.notify_one();
    });
    // However each ends, the reader is stopped and waited for before what it writes to goes.
    const THandOver::TJoin join{handOver, reader};
    for (size_t i = 0;; ++i) {
        const std::pair<QString, QList<fileops::FolderEntry>> *read = nullptr;
        {
            std::unique_lock lock(handOver.Lock);
            if (handOver.Read.size() <= i && !handOver.Done) {
                handOver.Wanted = i + THandOver::Group;
                handOver.Ready.wait(lock, [&] { return handOver.Read.size() >= handOver.Wanted || handOver.Done; });
                handOver.Wanted = 0;
            }
            if (handOver.Read.size() <= i)
                break;
            read = &handOver.Read[i];
        }
        each(read->first, read->second);
    }
    if (handOver.Error)
        std::rethrow_exception(handOver.Error);
    for (auto &[readFolder, readFiles] : handOver.Read) {
        tree.Folders.append(std::move(readFolder));
        tree.Files.append(std::move(readFiles));
    }
    return tree;
}
