// The journal of an interrupted enable or disable: read at every start, so any bytes must give
// a journal or a clear error, and every path it gives must stay inside its folder.
#include "base/error.h"
#include "engine/journal.h"
#include "engine/modname.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const QList<TJournal> parts = ParseJournal(bytes, QStringLiteral("fuzz.journal"));
        for (const TJournal &journal : parts) {
            if (!IsRecordableModName(journal.ModName))
                std::abort();
            for (const QString &name : journal.Overwritten)
                if (!IsRecordableModName(name))
                    std::abort();
            for (const TJournalStep &step : journal.Steps) {
                if (step.GamePath.split(u'/').contains(QStringLiteral("..")) || step.GamePath.startsWith(u'/'))
                    std::abort();
            }
        }
    } catch (const QvoraError &) {
    }
    return 0;
}
