#pragma once
// Single file operations of the activation engine. They report success or the reason of a
// failure and never raise: the engine decides what a failure means.
#include "platform/filestat.h"

#include <QFile>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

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

// The outcome of one operation: success, or the system's error number.
struct Status {
    static constexpr int NotRegular = -1;   // refused: not a regular file
    static constexpr int Link = -2;         // refused: a symbolic link, which a copy never follows
    static constexpr int HardLinked = -3;   // refused: a move across file systems would split hard links
    static constexpr int OwnerNotKept = -4; // refused: a set-id file whose owner a copy cannot keep
    int Error = 0;
    operator bool() const { return Error == 0; }
    // The system's text for the error as a sentence ("No space left on device."); empty on
    // success.
    QString Reason() const;
};

struct FolderEntry {
    QString Name;
    bool IsFolder = false; // links followed; a dangling link is a file
    bool IsOther = false;  // links followed, neither a regular file nor a folder: a FIFO,
                           // socket, device or dangling link
    bool IsLink = false;   // the entry itself is a symbolic link (dangling or not)
    FileId Id;             // set for folders only
};
} // namespace fileops
// Moved in memory as plain bytes when a list of entries grows.
Q_DECLARE_TYPEINFO(fileops::FolderEntry, Q_RELOCATABLE_TYPE);
namespace fileops {

// One read of a folder: every entry but "." and "..", in no particular order. False when the
// folder cannot be read (missing, not a folder, access denied); entries is cleared first.
bool readFolder(const QString &folder, QList<FolderEntry> &entries);
// The names of the folder's entries ("." and ".." aside), from the listing alone: nothing is
// examined, so a folder of many entries costs one listing. False when it cannot be read.
bool readNames(const QString &folder, QStringList &names);
// False when the path cannot be examined.
bool folderId(const QString &path, FileId &id);

// An entry of any kind, links not followed (a dangling link exists).
bool entryExists(const QString &path);
bool fileExists(const QString &path);   // a file (not a folder), links followed
bool folderExists(const QString &path); // a folder, links followed
// An entry that is not a folder, a link taken as itself: a file, a link (even one to a folder
// or a dangling one), a FIFO. Such an entry is moved as it is, never followed.
bool nonFolderExists(const QString &path);
// True when the path is a symbolic link.
bool isLink(const QString &path);
// True when the path itself (not followed) is a regular file.
bool isRegularFile(const QString &path);
// Creates the folder with every missing parent.
Status makePath(const QString &path);
// Moves a file; never replaces an existing target. A rename where possible; across file
// systems a complete copy (data, permissions, times, owner where allowed), then the source is
// deleted: a link is moved as the link itself, a file with other hard links is refused, and so
// is a set-id file whose owner the copy cannot keep.
Status moveFileNoReplace(const QString &from, const QString &to);
// Copies a file over the target (replaced when present), taking along its permissions and
// modification time; uses the kernel's fast copy path where available. The target is
// written to a temporary name and renamed into place, so a failed or interrupted copy leaves
// no torn file at the target. Only regular files are copied, never through a symbolic link
// (refused with Status::Link); opening never blocks. With copy given, a successful copy also
// reports what it left at the target, taken from the open file once written, which spares the
// caller a look at the path (Unreadable when the file could not be examined).
Status copyFileReplace(const QString &from, const QString &to, filestat::Facts *copy = nullptr);
// Copies a file to a target that must not exist yet (EEXIST otherwise), written in place:
// for callers that have recorded beforehand that nothing stood there, so that a copy cut
// short is known to be theirs and removed. It spares the rename of copyFileReplace. copy as
// for copyFileReplace.
Status copyFileNew(const QString &from, const QString &to, filestat::Facts *copy = nullptr);
// A folder held open while many of its files are copied: its path is walked once rather than
// for every file, and the files reached through it stay in the folder opened even should its
// path come to name another one meanwhile.
class OpenFolder {
public:
    explicit OpenFolder(const QString &path);
    ~OpenFolder();
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;
    // Why the folder could not be opened; success when it is open.
    Status status() const { return FStatus; }

private:
    friend Status copyFileNew(const OpenFolder &, const QString &, const OpenFolder &, const QString &,
                              filestat::Facts *);
    friend Status copyFileReplace(const OpenFolder &, const QString &, const OpenFolder &, const QString &,
                                  filestat::Facts *);
    int FFd = -1;
    Status FStatus;
};
// copyFileNew and copyFileReplace of the file fromName in one open folder to toName in another:
// the same rules, and the failure of either folder's opening when one failed.
Status copyFileNew(const OpenFolder &fromFolder, const QString &fromName, const OpenFolder &toFolder,
                   const QString &toName, filestat::Facts *copy = nullptr);
Status copyFileReplace(const OpenFolder &fromFolder, const QString &fromName, const OpenFolder &toFolder,
                       const QString &toName, filestat::Facts *copy = nullptr);
// Told the bytes written since its last call while a long copy runs; returning false stops
// the copy.
using CopyProgress = std::function<bool(qint64 bytes)>;
// copyFileReplace in steps, reporting each: a stopped copy fails with ECANCELED and leaves no
// file at the target.
Status copyFileReplace(const QString &from, const QString &to, const CopyProgress &progress);
// Makes a link at to with the same target text as the link from (a relative target stays
// relative), replacing a file or link standing at to.
Status copyLink(const QString &from, const QString &to);
// Renames a file or folder (a link as itself); never replaces an existing target. Fails with
// EXDEV when the two paths are on different file systems.
Status renameNoReplace(const QString &from, const QString &to);
// The temporary name copyFileReplace writes to beside the target, so that whoever finds an
// interrupted copy can clean it up.
QString copyTempName(const QString &to);
Status deleteFile(const QString &path);
// Removes a folder only when it is empty.
Status removeEmptyFolder(const QString &path);
// Whether opening a file may follow a symbolic link at its path. Files the program keeps
// itself (the record, logs, the journal, settings) are never reached through a link: one
// planted there would make the program read or write a file elsewhere.
enum class Links { Refuse, Follow };
// Opens a file for reading (or for writing, created when missing, truncated when asked)
// without ever blocking: anything but a regular file is refused (a FIFO with no writer would
// otherwise hang the program), and so is a link unless links says Follow. Writing counts as a
// change for the test seam.
Status openRegularFile(QFile &file, bool forWriting, bool truncate = false, Links links = Links::Refuse);
// True when candidate is a regular file (not a link) whose bytes are all of source's, or the
// first part of them, the rest possibly zeros (a copy cut short, by a crash or by a power cut
// that kept its size and not its data). Neither path is followed through a link.
bool isCopyOrPartOf(const QString &candidate, const QString &source);
// True when both are regular files (not links) of the same bytes.
bool sameContent(const QString &a, const QString &b);

} // namespace fileops
