#pragma once
// A small file system of its own (tmpfs) that a test can fill to the last few kilobytes, to
// meet a full disk for real. Mounting needs root (CI runs the tests as root); elsewhere
// Mounted() is false and the test skips. The file system is unmounted when the object goes,
// also when the test failed half-way.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

class TSmallDisk {
public:
    explicit TSmallDisk(int mebibytes = 4)
    {
        if (::geteuid() != 0 || !FPlace.isValid())
            return;
        FMounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", QString("size=%1m").arg(mebibytes), "qvora-test",
                                               FPlace.path()}) == 0;
    }
    ~TSmallDisk()
    {
        if (!FMounted)
            return;
        // Lazily, so that a file a failed test left open cannot keep the mount.
        QProcess::execute("umount", {"-l", FPlace.path()});
    }
    TSmallDisk(const TSmallDisk &) = delete;
    TSmallDisk &operator=(const TSmallDisk &) = delete;

    static const char *SkipReason() { return "Mounting a small tmpfs needs root (CI runs the tests as root)"; }
    bool Mounted() const { return FMounted; }
    // The mount point, ending in "/".
    QString Path() const { return FPlace.path() + u'/'; }

    // Fills the file system until exactly kibibytes are left free (a multiple of 4: tmpfs
    // counts pages). False when that cannot be done.
    bool LeaveFree(int kibibytes)
    {
        Release();
        QFile filler(FillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(64 << 10, 'f');
        // Whole blocks first, then single pages, until the disk refuses.
        for (qint64 piece = block.size(); piece >= 4096; piece /= 16)
            while (filler.write(block.constData(), piece) == piece) {
            }
        filler.close();
        if (QStorageInfo(Path()).bytesAvailable() != 0)
            return false;
        if (!filler.resize(filler.size() - qint64(kibibytes) * 1024))
            return false;
        return Free() == qint64(kibibytes) * 1024;
    }
    // Removes the filling.
    void Release() { QFile::remove(FillerPath()); }
    qint64 Free() const
    {
        QStorageInfo info(Path());
        info.refresh();
        return info.bytesAvailable();
    }

private:
    QString FillerPath() const { return Path() + ".filler"; }

    QTemporaryDir FPlace;
    bool FMounted = false;
};
