#include "library/startrepair.h"

#include "base/error.h"
#include "engine/modengine.h"
#include "engine/writerlock.h"
#include "library/archiveimport.h"

QString RepairAtStart(TWriterLock &lock, const TModFolders &folders)
{
    if (!lock.TryAcquire(0))
        return {};
    QString text;
    try {
        text = RecoverInterrupted(folders);
        RemoveInterruptedImports(folders.Mods);
    } catch (const QvoraError &e) {
        text = e.message();
    }
    lock.Release();
    return text;
}
