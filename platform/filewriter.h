#pragma once
// The one writer of files: every write's result is checked (a short write goes on where it
// stopped), a failure keeps the system's reason, and a file that is a commit point is on the
// disk, with its folder entry, before it counts. Opening, every write and every replacement
// count as changes for the test seam (platform/faulthook.h). Never raises: each call returns
// its outcome, and the callers say what it means.
#include "platform/fileops.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace fileops {

// Whether a replaced file must be on the disk before the replacement counts. Synced is for
// commit points (the activation record, the start of the journal): after a power cut they
// hold either their old or their new content, and the new one only together with the moves
// and removals made on that file system before it.
enum class Durability { Cached, Synced };

class FileWriter {
public:
    enum Mode {
        Truncate, // created, or emptied when it exists
        Append,   // created, or written on at its end
        Existing, // an existing file, its content kept until written over (writeAt, resize)
    };
    FileWriter() = default;
    ~FileWriter(); // closes the file; a file from openBeside that was never replaced goes
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    // Opens path for writing, never following a link and never blocking: anything but a
    // regular file is refused (Status::NotRegular).
    Status open(const QString &path, Mode mode);
    // Creates a new file in target's folder, with the permissions target has (those of a new
    // file when it does not exist), to be put over it by replace. It has no name until then
    // where the file system allows (a kill leaves nothing behind), else a free one beside
    // target ("<name>.qvora-save-<random>").
    Status openBeside(const QString &target);
    bool isOpen() const { return FFd >= 0; }
    // The open file's path (for openBeside the temporary one, or target while the file has
    // no name of its own).
    QString path() const { return FPath; }

    // Writes all the bytes at the current position; on failure none of them stays.
    Status write(const char *data, qint64 size);
    Status write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Writes all the bytes at offset; the current position does not move.
    Status writeAt(qint64 offset, const char *data, qint64 size);
    // Sets aside room for size bytes from the start, so that writing them cannot fail for want
    // of space; a file system that cannot set room aside is taken at its word later.
    Status reserve(qint64 size);
    Status resize(qint64 size);
    Status setModified(qint64 secondsSinceEpoch);
    // The file's content and size on the disk.
    Status sync();
    Status close();
    // Closes the file and removes it (what openBeside made and is not wanted any more).
    void discard();
    // Closes the file from openBeside and renames it over target; with Synced the content (and
    // every earlier change on its file system) is on the disk before the rename, and the rename
    // before the call returns. On failure the
    // new file is removed and target stays as it was.
    Status replace(const QString &target, Durability durability);

private:
    Status linkInPlace(const QString &target);
    int linkTo(const QByteArray &name) const;

    int FFd = -1;
    qint64 FEnd = 0; // where write goes on (-1: unknown)
    QString FPath;
    bool FTemporary = false; // from openBeside, not yet in place
    bool FUnnamed = false;   // a file without a name (O_TMPFILE) until replace gives it one
};

// Removes what a replacement interrupted between naming its new file and renaming it over the
// target left in folder: regular files named "<name>.qvora-save-<random>". The first failure is
// returned, with the file's path in failedPath.
Status removeInterruptedSaves(const QString &folder, QString *failedPath = nullptr);

// Puts a folder's entries on the disk: a rename or a removal in it survives a power cut.
Status syncFolder(const QString &folder);
// Puts everything written on the file system that holds folder on the disk, in one call: the
// files of many changes made without syncing each.
Status syncFileSystem(const QString &folder);

} // namespace fileops
