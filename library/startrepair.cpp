#include "library/startrepair.h"

#include "base/error.h"
#include "engine/modengine.h"
#include "engine/writerlock.h"
#include "library/archiveimport.h"
#include "platform/filewriter.h"

namespace {

// Files left by a replacement of the settings, the record, a log or the journal that a crash
// cut between its link and its rename: the old content stands, the new one never counted.
void RemoveInterruptedSaves(const TModFolders &folders)
{
    for (const QString &folder : {folders.Game, folders.Mods, folders.Logs}) {
        QString failed;
        if (const fileops::Status removed = fileops::removeInterruptedSaves(folder, &failed); !removed)
            throw QvoraError(QStringLiteral("Cannot delete file \"%1\". %2").arg(failed, removed.Reason()));
    }
}

} // namespace

QString RepairAtStart(TWriterLock &lock, const TModFolders &folders)
{
    if (!lock.TryAcquire(0))
        return {};
    QString text;
    try {
        text = RecoverInterrupted(folders);
        RemoveInterruptedImports(folders.Mods);
        RemoveInterruptedSaves(folders);
    } catch (const QvoraError &e) {
        text = e.message();
    }
    lock.Release();
    return text;
}
