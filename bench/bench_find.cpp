// Time of one search of the find window over 5,000 mods (4,000 available, 1,000 activated),
// for a text with a few hits, one with none and one that every mod holds. The search runs on
// Enter, so it must stay well below what a typist notices.
#include "app/dialogs.h"
#include "app/mainform.h"
#include "library/find.h"
#include "support/benchwindow.h"
#include "support/timing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Names of the kind mod collections hold, some of them beyond ASCII.
    const QStringList words = {"Texture Pack", "Über Sound", "Café Map", "Weather FX",
                               "Øresund Bridge", "HUD Tweaks", "Русский перевод", "Night Sky"};
    const QString mods = MakeBenchGame(dir, 5000, [&](int i) {
        return QString("%1 %2").arg(words.at(i % words.size())).arg(i, 4, 10, QChar('0'));
    });
    if (mods.isEmpty())
        return 1;
    TSilentDialogs dialogs;
    TfrmMainForm form(&dialogs);
    form.show();
    QCoreApplication::processEvents();
    if (form.lvAvail->count() != 4000 || form.lvActiv->count() != 1000) {
        std::fprintf(stderr, "unexpected lists: %d available, %d activated\n",
                     int(form.lvAvail->count()), int(form.lvActiv->count()));
        return 1;
    }
    TfrmFind find(&form);
    find.show();
    QCoreApplication::processEvents();

    struct Case {
        const char *label;
        QString text;
    };
    const Case cases[] = {{"a few hits", "ÜBER SOUND 012"}, {"no hit", "zzz"}, {"every mod", " "}};
    for (const Case &c : cases) {
        find.txtFindTxt->setText(c.text);
        QList<double> times;
        for (int run = 0; run < 21; ++run) {
            QElapsedTimer timer;
            timer.start();
            find.cmdFindClick();
            times << timer.nsecsElapsed() / 1e6;
            // What the user would see: the rows painted once.
            QCoreApplication::processEvents();
        }
        std::printf("search over 5000 mods, %s (%d rows): median %.2f ms\n", c.label,
                    find.lvFound->model()->rowCount(), Median(times));
    }
    return 0;
}
