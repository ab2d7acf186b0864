// An install log's lines as the disable and the conflict scan read them: the line kinds, the
// checks that refuse unsafe lines, and the path conversion of the lines that pass.
#include "engine/folders.h"
#include "engine/installlog.h"
#include "engine/modname.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const TModFolders folders = TModFolders::ForGame(QStringLiteral("/game"), QStringLiteral("MODS"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &line : textfile::splitLines(textfile::decode(bytes))) {
        const TLogLine entry = ParseLogLine(line);
        if (!folders.StoredGamePathProblem(entry.Path).isEmpty())
            continue;
        const QString native = paths::storedToNative(entry.Path);
        // A path that passed the checks can never climb out of its base folder, nor reach the
        // mods folder or the settings file.
        QStringList parts = native.split(u'/', Qt::SkipEmptyParts);
        parts.removeAll(QStringLiteral("."));
        if (parts.contains(QStringLiteral("..")) || HasControlChar(line)
            || (!parts.isEmpty() && parts.first().compare(QStringLiteral("MODS"), Qt::CaseInsensitive) == 0)
            || (parts.size() == 1 && parts.first().compare(QStringLiteral("QVORA.ini"), Qt::CaseInsensitive) == 0))
            std::abort();
        (void)paths::folderOf(native);
        (void)paths::nativeToStored(native);
    }
    return 0;
}
