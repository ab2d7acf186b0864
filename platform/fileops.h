#pragma once
// Single file operations of the activation engine. They report success as a bool and
// never raise: the engine decides what a failure means.
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace fileops {

// Identity of a folder (device and inode, links followed): a folder reached again through a
// link has the same identity.
struct FileId {
    quint64 Device = 0;
    quint64 Inode = 0;
    friend bool operator==(const FileId &, const FileId &) = default;
};
inline size_t qHash(const FileId &id, size_t seed = 0)
{
    return qHashMulti(seed, id.Device, id.Inode);
}

struct FolderEntry {
    QString Name;
    bool IsFolder = false; // links followed; a dangling link is a file
    FileId Id;             // set for folders only
};

// One read of a folder: every entry but "." and "..", in no particular order. False when the
// folder cannot be read (missing, not a folder, access denied); entries is cleared first.
bool readFolder(const QString &folder, QList<FolderEntry> &entries);
// False when the path cannot be examined.
bool folderId(const QString &path, FileId &id);

// An entry of any kind, links not followed (a dangling link exists).
bool entryExists(const QString &path);
bool fileExists(const QString &path);   // a file (not a folder), links followed
bool folderExists(const QString &path); // a folder, links followed
// Creates the folder with every missing parent.
bool makePath(const QString &path);
// Moves a file; never replaces an existing target. A rename where possible; across file
// systems a complete copy (data, permissions, times), then the source is deleted.
bool moveFileNoReplace(const QString &from, const QString &to);
// Copies a file over the target (replaced when present), taking along its permissions and
// modification time; uses the kernel's fast copy path where available. The target is
// written to a temporary name and renamed into place, so a failed copy leaves no torn file.
bool copyFileReplace(const QString &from, const QString &to);
bool deleteFile(const QString &path);
// Removes a folder only when it is empty.
bool removeEmptyFolder(const QString &path);

} // namespace fileops
