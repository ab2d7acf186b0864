// The commit list of an interrupted command: applied by every reading of the activation record
// and folded in at the next start, so any bytes must give commits or a clear error, and every
// mod a commit names must be one a folder could have.
#include "base/error.h"
#include "engine/commitlist.h"
#include "engine/modname.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        for (const TCommit &commit : ParseCommitList(bytes, QStringLiteral("fuzz.commits"))) {
            if (!IsRecordableModName(commit.ModName) || (!commit.Enable && !commit.Conflicting.isEmpty()))
                std::abort();
            for (const QString &name : commit.Conflicting)
                if (!IsRecordableModName(name))
                    std::abort();
        }
    } catch (const QvoraError &) {
    }
    return 0;
}
