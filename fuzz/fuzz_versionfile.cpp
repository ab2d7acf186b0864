// The version file downloaded from the update server: any answer gives an entry or the
// failure the user is shown, never a crash.
#include "base/error.h"
#include "update/chk4updt2.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryFile file; // one file, rewritten for every input
    if (!file.isOpen() && !file.open())
        return 0;
    file.resize(0);
    file.seek(0);
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.flush();
    try {
        const TVersionEntry entry = ReadVersionFile(file.fileName(), QStringLiteral("qvora"), QStringLiteral("https://example.org/v.ini"));
        (void)WebAddress(entry.Location + entry.FileName);
        (void)ParseRelease(entry.Version);
    } catch (const QvoraError &) {
    }
    return 0;
}
