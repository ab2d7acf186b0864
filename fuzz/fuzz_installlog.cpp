// An install log's lines as the disable and the conflict scan read them: the line kinds, the
// checks that refuse unsafe lines, and the path conversion of the lines that pass.
#include "engine/installlog.h"
#include "engine/modname.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &line : textfile::splitLines(textfile::decode(bytes))) {
        const TLogLine entry = ParseLogLine(line);
        if (HasControlChar(line) || !paths::staysInside(entry.Path))
            continue;
        const QString native = paths::storedToNative(entry.Path);
        // A path that passed the checks can never climb out of its base folder.
        if (native.split(u'/').contains(QStringLiteral("..")))
            std::abort();
        (void)paths::folderOf(native);
        (void)paths::nativeToStored(native);
    }
    return 0;
}
