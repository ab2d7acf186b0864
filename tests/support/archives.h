#pragma once
// Small archives made by the tests themselves, through Python's zipfile and tarfile.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTest>

// Runs a Python script that writes the archive named by its first argument (its folder is
// made first). The helpers W
// (a zip entry from a name and bytes), RAW (a zip entry whose name is written as the given
// bytes, without the UTF-8 flag) and T (a tar member of a type) are at hand.
inline const char *const ArchivePrelude = R"PY(
import sys, io, zipfile, tarfile
out = sys.argv[1]
class RawInfo(zipfile.ZipInfo):
    def __init__(self, raw):
        super().__init__('x'); self.raw = raw
    def _encodeFilenameFlags(self):
        return self.raw, self.flag_bits
def W(z, name, data=b'x'):
    z.writestr(zipfile.ZipInfo(name), data)
def RAW(z, raw, data=b'x'):
    z.writestr(RawInfo(raw), data)
def T(t, name, kind=tarfile.REGTYPE, data=b'', link=''):
    i = tarfile.TarInfo(name); i.type = kind; i.size = len(data); i.linkname = link
    t.addfile(i, io.BytesIO(data) if data else None)
)PY";

inline void MakeArchive(const QString &path, const QString &script)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QProcess python;
    python.start("python3", {"-c", QString::fromUtf8(ArchivePrelude) + script, path});
    QVERIFY2(python.waitForFinished(60000), "python3 did not finish");
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
}

