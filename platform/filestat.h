#pragma once
// What stands at a path now, read without opening it and without following a link: its kind,
// size and modification time to the nanosecond. Enough to tell later, for the price of one
// system call, whether a file is still the one seen before.
#include <QString>
#include <QtGlobal>

struct stat;

namespace filestat {

struct Facts {
    enum Kind {
        Missing,    // nothing of that name (or a parent is missing or no folder)
        Regular,    // a regular file (a link is never followed: it is Other)
        Folder,     // a folder (not a link to one)
        Other,      // a link, a pipe, a device
        Unreadable, // it could not be examined; Error says why
    };
    Kind Type = Missing;
    qint64 Size = 0;
    qint64 ModifiedNs = 0; // nanoseconds since the epoch
    int Error = 0;         // the system's error number for Unreadable
    // The same regular file as far as size and modification time tell.
    bool SameFile(const Facts &other) const
    {
        return Type == Regular && other.Type == Regular && Size == other.Size && ModifiedNs == other.ModifiedNs;
    }
};

Facts of(const QString &path);
// The same from what an lstat or fstat reported.
Facts of(const struct stat &st);

} // namespace filestat
