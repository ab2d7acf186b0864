#pragma once
// A temporary game folder with a mods folder for the snapshot tests, and a file that cannot be
// read even by root.
#include "engine/folders.h"
#include "support/testfiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Makes path (given without its trailing "/") a folder that cannot be listed: mode 000, or,
// where that does not stop the caller (root lists anything), a link to a folder of the kernel
// that even root may not list. Returns the reason when neither works here, else an empty
// string. The test gives the folder its permissions back when it is done
// (MakeListableAgain), so that its temporary folder can be removed.
inline QString MakeUnlistable(const QString &path)
{
    const auto unlisted = [&] { return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty(); };
    WriteBytes(path + "/inside.txt", "inside");
    QFile::setPermissions(path, QFileDevice::Permissions());
    if (unlisted())
        return QString();
    QDir(path).removeRecursively();
    if (QFile::link("/proc/1/map_files", path) && unlisted())
        return QString();
    QFile::remove(path);
    return "running as root, and no kernel folder that root may not list to stand for an unlistable folder";
}

inline void MakeListableAgain(const QString &path)
{
    if (!QFileInfo(path).isSymLink())
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A file or folder whose name holds bytes that QString paths cannot carry (not UTF-8).
inline void WriteRawFile(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}
inline void MakeRawFolder(const QByteArray &path)
{
    QVERIFY2(::mkdir(path.constData(), 0755) == 0, path.constData());
}
