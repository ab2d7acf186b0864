// The commit list of an interrupted command: applied by every reading of the activation record
// and folded in at the next start, so any bytes must give commits or a clear error, and every
// mod a commit names must be one a folder could have, no line naming more than the bound.
#include "base/error.h"
#include "engine/commitlist.h"
#include "engine/modname.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype maxNames = 16; // a mods folder of 16 entries
    try {
        for (const TCommit &commit : ParseCommitList(bytes, QStringLiteral("fuzz.commits"), maxNames)) {
            if (!IsRecordableModName(commit.ModName) || (!commit.Enable && !commit.Conflicting.isEmpty())
                || commit.Conflicting.size() + 1 > maxNames)
                std::abort();
            for (const QString &name : commit.Conflicting)
                if (!IsRecordableModName(name))
                    std::abort();
        }
    } catch (const QvoraError &) {
    }
    return 0;
}
