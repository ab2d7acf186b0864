#pragma once
// Folder trees in tests: written from a map, read back into one, compared with QCOMPARE.
#include "support/testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTest>

// Relative path -> content. A folder's path ends in "/" and its content is "<folder>"; a
// read-only file's content ends in " <read-only>"; a link's is "<link to TARGET>", and any
// other special file's "<special>".
using TTree = QMap<QString, QByteArray>;

inline bool IsReadOnly(const QString &path)
{
    return !(QFileInfo(path).permissions() & QFile::WriteOwner);
}

inline void SetReadOnly(const QString &path)
{
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
}

// A file's bytes, " <read-only>" appended for a read-only file.
inline QByteArray FileContent(const QString &path)
{
    return ReadBytes(path) + (IsReadOnly(path) ? " <read-only>" : "");
}

// Every entry below folder (ending in "/") with its exact name, hidden ones included.
// Entries below skip (relative, ending in "/") are left out.
inline TTree TreeOf(const QString &folder, const QString &skip = QString())
{
    TTree tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QString relative = path.mid(folder.size());
        if (info.isDir())
            relative += u'/';
        if (!skip.isEmpty() && relative.startsWith(skip))
            continue;
        // Links are recorded as links; anything but a regular file is never opened (a FIFO
        // would block the reader).
        if (info.isSymLink())
            tree.insert(relative, "<link to " + info.symLinkTarget().toUtf8() + ">");
        else
            tree.insert(relative, info.isDir()    ? QByteArray("<folder>")
                                  : !info.isFile() ? QByteArray("<special>")
                                                   : FileContent(path));
    }
    return tree;
}

// Writes files given as relative path -> bytes below base (ending in "/"); a path ending in
// "/" makes a folder.
inline void PutTree(const QString &base, const TTree &files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (it.key().endsWith(u'/'))
            QVERIFY(QDir().mkpath(base + it.key()));
        else
            WriteBytes(base + it.key(), it.value());
    }
}
