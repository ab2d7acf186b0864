// Repaint time of the activated list with 5,000 active mods and a 100,000-line activation
// record, every other mod overwritten (drawn grey). Each repaint is a grab() of the list
// offscreen; the median of several is printed beside the aim of 20 ms and beside a plain
// QListWidget of the same items and size painted in the same run (there is no standard tool
// that paints a list). Also printed: one whole reading of the record, which is what painting
// one item cost when the colour was read from the file, the window's own reading of it, and
// one RefreshLists at this size.
#include "app/mainform.h"
#include "app/mainform_record.h"
#include "engine/activationrecord.h"
#include "support/benchwindow.h"
#include "support/timing.h"

#include <QApplication>
#include <QListWidget>

#include <cstdio>
#include <functional>

namespace {

constexpr int ActiveMods = 5000;
constexpr int RecordLines = 100000;
constexpr double AimMs = 20;
constexpr int Runs = 15;

QString ModName(int i)
{
    return QString("Mod %1").arg(i, 4, 10, QChar('0'));
}

// "MODS" lists every mod; "DEPENDANCIES" names the next mod as overwriter of each even one,
// and fills the record up with the lists of mods no longer present.
void WriteRecord(const QString &mods)
{
    QByteArray text = "[MODS]\r\n";
    int lines = 1;
    for (int i = 0; i < ActiveMods; ++i, ++lines)
        text += (ModName(i) + "=" + QString::number(i + 1) + "\r\n").toUtf8();
    text += "[DEPENDANCIES]\r\n";
    ++lines;
    for (int i = 0; i + 1 < ActiveMods; i += 2, ++lines)
        text += (ModName(i) + "=\"" + ModName(i + 1) + "\"\r\n").toUtf8();
    for (int gone = 0; lines < RecordLines; ++gone, ++lines)
        text += (QString("Gone %1=\"%2\"\r\n").arg(gone).arg(ModName(gone % ActiveMods))).toUtf8();
    QFile file(mods + "QVORA.ini");
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        Fail("cannot write " + file.fileName());
}

double MedianMs(int runs, const std::function<void()> &work)
{
    QList<double> times;
    for (int run = 0; run < runs; ++run)
        times << Seconds(work) * 1000;
    return Median(times);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString mods = MakeBenchGame(dir, ActiveMods, ModName);
    if (mods.isEmpty())
        Fail("cannot write the game folder's settings");
    WriteRecord(mods);

    TSilentDialogs dialogs;
    TfrmMainForm form(&dialogs);
    form.resize(1000, 900);
    form.show();
    QCoreApplication::processEvents();
    QListWidget *list = form.lvActiv;
    const QPalette palette = list->palette();
    if (list->count() != ActiveMods ||
        form.lvActivCustomDrawItem(ModName(0), palette) != palette.color(QPalette::Disabled, QPalette::Text) ||
        form.lvActivCustomDrawItem(ModName(1), palette) != palette.color(QPalette::Active, QPalette::Text))
        Fail(QString("unexpected activated list: %1 items, or wrong colours").arg(list->count()));

    QListWidget plain;
    for (int i = 0; i < ActiveMods; ++i)
        plain.addItem(ModName(i));
    plain.resize(list->size());
    plain.show();
    QCoreApplication::processEvents();

    const int rows = list->viewport()->height() / qMax(1, list->sizeHintForRow(0));
    // Half way down, where a user scrolls to.
    list->scrollToItem(list->item(ActiveMods / 2));
    plain.scrollToItem(plain.item(ActiveMods / 2));
    const double activ = MedianMs(Runs, [&] { list->grab(); });
    const double reference = MedianMs(Runs, [&] { plain.grab(); });
    const double reading = MedianMs(5, [&] { TActivationRecord(mods).Overwriters(ModName(0)); });
    TRecordState state;
    state.Reread(mods);
    const double digest = MedianMs(5, [&] {
        if (state.Reread(mods))
            Fail("the record changed during the benchmark");
    });
    const double parse = MedianMs(5, [&] { TRecordState().Reread(mods); });
    const double refresh = MedianMs(5, [&] { form.RefreshLists(); });

    std::printf("activated list, %d active mods, %d-line record, %d rows shown\n", ActiveMods, RecordLines, rows);
    std::printf("repaint (grab) of the activated list: median %.2f ms (aim %.0f ms, ratio to the aim %.2f)\n",
                activ, AimMs, activ / AimMs);
    std::printf("repaint (grab) of a plain QListWidget of the same items: median %.2f ms (ratio %.2f)\n",
                reference, activ / reference);
    std::printf("one whole reading of the record (each painted item's cost when colours came from the file): "
                "median %.1f ms, about %.0f ms for the %d rows shown\n",
                reading, reading * rows, rows);
    std::printf("look whether the record changed (its bytes read and compared): median %.1f ms\n", digest);
    std::printf("reading of the record into the window's colours: median %.1f ms\n", parse);
    std::printf("RefreshLists at this size, the record unchanged: median %.1f ms\n", refresh);
    return 0;
}
