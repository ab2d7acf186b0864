// Copies a 2 GiB mod folder through ShellFileOperation while a 10 ms timer runs on the calling
// thread, and times "cp -r" on the same tree: the copy's speed against the standard tool,
// and the longest pause the window's thread would see.
#include "library/shellfileop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Agrees to every confirmation, answers every replace question with replace, and prints errors to
// stderr, so the copy runs without a person.
class TSilentUi : public TShellUi {
public:
    int Calls = 0;
    bool Confirm(const QString &, const QString &) override { return true; }
    TReplace AskReplace(const QString &, const QString &) override { return rpReplace; }
    // Returning true lets the copy go on; the count of calls is printed with the results.
    bool Progress(const QString &, const QString &, int) override { ++Calls; return true; }
    void EndProgress() override {}
    void Error(const QString &, const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString source = dir.path() + "/outside/Big Mod";
    QDir().mkpath(source);
    QDir().mkpath(dir.path() + "/mods");
    // Sixteen files, each of eight 16 MiB blocks: 16 × 8 × 16 MiB = 2 GiB.
    const QByteArray block(16 << 20, 'q');
    for (int f = 0; f < 16; ++f) {
        QFile file(source + QString("/part%1.bin").arg(f, 2, 10, QChar('0')));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 0; i < 8; ++i)
            file.write(block);
    }
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer ticker;
    ticker.setInterval(10);
    // A tick fires only when this thread handles events, so the longest gap between ticks is the
    // longest pause. The first gap counts from the clock's start, because last begins at 0.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    TSilentUi ui;
    clock.start();
    ticker.start();
    // The copy runs on this thread, and its time is read before the timer stops.
    const bool ok = ShellFileOperation(ui, foCopy, fofAllowUndo, {source}, dir.path() + "/mods");
    const qint64 ours = clock.elapsed();
    ticker.stop();
    QElapsedTimer cpClock;
    cpClock.start();
    // `cp` writes to its own folder, so it does not copy into the first copy.
    QProcess::execute("cp", {"-r", source, dir.path() + "/cp-copy"});
    const qint64 cp = cpClock.elapsed();
    std::printf("2 GiB copy: %s in %lld ms (cp -r: %lld ms, ratio %.2f); %d progress updates; "
                "longest pause of the calling thread %lld ms\n",
                ok ? "done" : "FAILED", ours, cp, cp ? double(ours) / double(cp) : 0.0, ui.Calls, longest);
    // The exit status follows only the copy's result, not the time it took or the pause it caused.
    return ok ? 0 : 1;
}
