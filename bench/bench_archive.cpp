// Imports a 300 MB zip of 10,000 files through ImportArchive and unpacks the same archive with
// "unzip -q", three times each, in the same run: the median times and their ratio.
#include "base/error.h"
#include "library/archiveimport.h"
#include "support/archives.h"
#include "support/timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString archive = dir.path() + "/Big Mod.zip";
    // 10,000 files of 30,000 bytes, half random (so deflate has work to do both ways).
    MakeArchive(archive, "import os\nwith zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED, compresslevel=6) as z:\n"
                         " for i in range(10000):\n"
                         "  W(z, 'Big Mod/data/d%02d/f%05d.bin' % (i % 50, i), os.urandom(15000) + bytes(15000))");
    if (!QFileInfo(archive).isFile())
        Fail("python3 could not write the benchmark's archive.");
    std::printf("archive: %.1f MB, 10,000 files of 30,000 bytes (300 MB unpacked)\n", QFileInfo(archive).size() / 1e6);
    QList<double> ours, unzip;
    for (int run = 0; run < 3; ++run) {
        const QString mods = dir.path() + QString("/mods%1/").arg(run);
        QDir().mkpath(mods);
        int calls = 0;
        ours << Seconds([&] {
            try {
                if (!ImportArchive(archive, mods, "Big Mod", {}, [&](const QString &, int) { return ++calls > 0; }))
                    Fail("The import was cancelled.");
            } catch (const QvoraError &e) {
                Fail(e.message());
            }
        });
        const QString plain = dir.path() + QString("/unzip%1").arg(run);
        unzip << Seconds([&] {
            if (QProcess::execute("unzip", {"-q", archive, "-d", plain}) != 0)
                Fail("unzip -q failed (is it installed? make bench installs it).");
        });
        QDir(mods).removeRecursively();
        QDir(plain).removeRecursively();
    }
    std::printf("ImportArchive: %.2f s (median of 3)\nunzip -q:      %.2f s (median of 3)\nratio:         %.2f\n",
                Median(ours), Median(unzip), Median(ours) / Median(unzip));
    return 0;
}
