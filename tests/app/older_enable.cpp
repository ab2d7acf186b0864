// Enables a mod the way earlier versions of the program did, without the whole-mod check, so
// that the crash test can leave behind the journals those versions wrote for mods the check
// now refuses (a mod naming one game path twice) and prove that they still recover. Runs the
// engine's own enable under the same fault seam as the program: QVORA_FAULT and
// QVORA_FAULT_AT kill it at any file operation.
//   older_enable <game folder> <mod name>   (mods folder "MODS")
#include "base/error.h"
#include "engine/activationrecord.h"
#include "engine/modengine.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    const TModFolders folders = TModFolders::ForGame(args.at(1), QStringLiteral("MODS"));
    const QString mod = args.at(2);
    TEngineProgress progress;
    try {
        TActivationRecord record(folders.Mods);
        const QStringList activated = record.ActivatedInOrder() << mod;
        InstallModFiles(folders, folders.ModFolder(mod), mod, progress,
                        [&] { record.CommitEnable(activated, mod, {}); });
    } catch (const QvoraError &error) {
        QTextStream(stderr) << error.message() << '\n';
        return 1;
    }
    return 0;
}
