#pragma once
// A temporary game folder with a mods folder for the snapshot tests, and a file that cannot be
// read even by root.
#include "engine/folders.h"
#include "support/testfiles.h"

#include <QFile>
#include <QTemporaryDir>

class TGameTree {
public:
    QTemporaryDir dir;
    TModFolders folders;

    explicit TGameTree(const QString &name = "game")
    {
        folders = TModFolders::ForGame(dir.path() + "/" + name + "/", "MODS");
        QDir().mkpath(folders.Backup);
        QDir().mkpath(folders.Logs);
    }
    QString Game(const QString &relative = QString()) const { return folders.Game + relative; }
    void Write(const QString &relative, const QByteArray &bytes) const { WriteBytes(Game(relative), bytes); }
};

// Makes path a file that cannot be opened for reading: mode 000, or, where that does not stop
// the caller (root reads anything), a link to a write-only kernel attribute, which even root
// cannot open for reading. Returns the reason when neither works here, else an empty string.
inline QString MakeUnreadable(const QString &path)
{
    WriteBytes(path, "secret");
    QFile::setPermissions(path, QFileDevice::Permissions());
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return QString();
    probe.close();
    QFile::remove(path);
    const QString writeOnly = "/sys/bus/pci/rescan";
    QFile attribute(writeOnly);
    if (QFileInfo(writeOnly).isFile() && !attribute.open(QIODevice::ReadOnly) &&
        QFile::link(writeOnly, path))
        return QString();
    return "running as root, and no write-only kernel attribute to stand for an unreadable file";
}
