#pragma once
// What the engine benchmarks share: a fresh game folder with its mods folder below a work
// folder (the first argument, else beside the executable), one generated mod in it, and the
// standard tools they compare against, run as processes.
#include "engine/folders.h"
#include "support/gentree.h"
#include "support/timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

class TBenchGame {
public:
    // defaultFolder: the work folder's name beside the executable when no argument gives one.
    TBenchGame(const QCoreApplication &app, const QString &defaultFolder)
        : Work(QDir(app.arguments().value(1, app.applicationDirPath() + u'/' + defaultFolder)).absolutePath() + u'/'),
          Folders(TModFolders::ForGame(Work + QStringLiteral("game/"), QStringLiteral("MODS")))
    {
        QDir(Work).removeRecursively();
        if (!QDir().mkpath(Folders.Backup) || !QDir().mkpath(Folders.Logs))
            Fail("cannot create " + Folders.Mods);
    }
    ~TBenchGame() { QDir(Work).removeRecursively(); }
    TBenchGame(const TBenchGame &) = delete;
    TBenchGame &operator=(const TBenchGame &) = delete;

    // The mod's folder, filled with a generated tree.
    QString MakeMod(int fileCount, int folderCount, qint64 totalBytes) const
    {
        const QString folder = Folders.ModFolder(ModName);
        GenerateTree(folder, fileCount, folderCount, totalBytes);
        return folder;
    }

    const QString Work;
    const TModFolders Folders;
    const QString ModName = QStringLiteral("Bench");
};

// Runs a standard tool to its end, its output dropped; ends the benchmark when it fails.
inline void RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        Fail(program + " " + arguments.join(u' ') + " failed");
}
