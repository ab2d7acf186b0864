#pragma once
// File names exactly as the file system holds them. A name is any bytes but "/" and NUL, not
// always UTF-8; in a QString here valid UTF-8 is decoded as usual and every other byte becomes
// one of the lone surrogates U+DC80 to U+DCFF, which decoded UTF-8 never holds, so that the
// name can be opened again and told apart from its neighbours.
#include "platform/fileops.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace filenames {

QString decode(const QByteArray &bytes);
QByteArray encode(const QString &name);
// The byte that the character at index i stands for, or -1 when it is text.
int escapedByte(const QString &name, qsizetype i);
// The name for a message or a list: a byte that is not text as "\xHH", a TAB, CR or LF as
// "\t", "\r", "\n" and any other control character as "\xHH", so that one name stays one line.
QString display(const QString &name);

struct Entry {
    QString Name;          // decoded as above
    bool IsFolder = false; // links followed
    fileops::FileId Id;    // folders only
};

// One read of a folder: every entry but "." and "..", in no particular order. False when the
// folder cannot be listed, with the system's reason in reason.
bool readFolder(const QString &folder, QList<Entry> &entries, QString &reason);
// The identity of a folder, links followed; false when the path cannot be examined.
bool folderId(const QString &path, fileops::FileId &id);
// The size of a regular file (links followed); -1 for anything else or nothing.
qint64 regularFileSize(const QString &path);
// Opens a regular file for reading, links followed, without ever blocking on a FIFO: anything
// but a regular file is refused with Status::NotRegular. The file keeps the name it was given
// for its messages.
fileops::Status openForReading(QFile &file, const QString &path);

} // namespace filenames
