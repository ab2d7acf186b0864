// Time of one RefreshLists on a mods folder of 5,000 mod folders, 1,000 of them activated,
// against listing the same folder with `ls -f` in the same run.
#include "app/dialogs.h"
#include "app/mainform.h"
#include "support/benchwindow.h"
#include "support/timing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

// Builds a game of 5,000 mod folders, times RefreshLists against a directory listing by `ls`, and
// prints both medians and their ratio.
int main(int argc, char **argv)
{
    // The offscreen platform is used unless one is already set, so the window opens without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Mod names are zero-padded to four digits: i = 7 gives "Mod 0007". An empty path means the
    // game could not be built.
    const QString mods = MakeBenchGame(dir, 5000, [](int i) { return QString("Mod %1").arg(i, 4, 10, QChar('0')); });
    if (mods.isEmpty())
        return 1;
    TSilentDialogs dialogs;
    TfrmMainForm form(&dialogs);
    form.show();
    QCoreApplication::processEvents();

    QList<double> refresh, listing;
    // Each run times one RefreshLists and then one `ls -f`, so the two timings alternate over the
    // same nine runs.
    for (int run = 0; run < 9; ++run) {
        QElapsedTimer timer;
        timer.start();
        form.RefreshLists();
        refresh << timer.nsecsElapsed() / 1e6;

        QProcess ls;
        // The output goes to the null device, so no pipe fills up and stalls `ls`.
        ls.setStandardOutputFile(QProcess::nullDevice());
        timer.restart();
        // `-f` lists without sorting, so the yardstick is a bare read of the folder.
        ls.start("ls", {"-f", mods});
        ls.waitForFinished();
        listing << timer.nsecsElapsed() / 1e6;
    }
    // The counts are checked after the runs, so refreshes that lost or doubled mods end the
    // benchmark with a failure rather than a time.
    if (form.lvAvail->count() != 4000 || form.lvActiv->count() != 1000) {
        std::fprintf(stderr, "unexpected lists: %d available, %d activated\n",
                     int(form.lvAvail->count()), int(form.lvActiv->count()));
        return 1;
    }
    const double r = Median(refresh), l = Median(listing);
    std::printf("RefreshLists, 5000 folders / 1000 activated: median %.1f ms per refresh\n", r);
    std::printf("ls -f of the same folder (process start included): median %.1f ms\n", l);
    // A ratio above 1 means RefreshLists took longer than `ls -f`.
    std::printf("ratio RefreshLists / ls -f: %.2f\n", r / l);
    return 0;
}
