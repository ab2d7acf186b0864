// A mod profile handed over by a user or a script: every line is checked before any mod is
// touched; only plain names directly inside the mods folder may pass.
#include "engine/modname.h"
#include "library/profiles.h"
#include "platform/textfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = textfile::splitLines(textfile::decode(bytes));
    const QString mods = QStringLiteral("/nonexistent-qvora-fuzz/MODS/");
    for (const QString &line : lines) {
        const bool found = ProfileLineFound(mods, line);
        if (found && !line.isEmpty() && !IsRecordableModName(line))
            std::abort();
    }
    (void)MissingProfileMods(mods, lines);
    (void)CommonBeginning(lines, {QStringLiteral("A"), QStringLiteral("B")});
    return 0;
}
