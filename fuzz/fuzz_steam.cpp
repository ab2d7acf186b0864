// Steam's libraryfolders.vdf and appmanifest_*.acf, read from the user's Steam folders: any
// bytes are parsed without harm, and a game found never lies outside its library's folder
// of installed games.
#include "library/steamlibraries.h"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)ParseKeyValues(text);
    for (const QString &folder : SteamLibraryFolders(text)) {
        if (!QDir::isAbsolutePath(folder))
            std::abort();
    }
    const QString common = QStringLiteral("/lib/steamapps/common/");
    if (const std::optional<TSteamGame> game = SteamGameFromManifest(text, QStringLiteral("/lib"))) {
        const QString installdir = game->Folder.mid(common.size());
        if (!game->Folder.startsWith(common) || installdir.isEmpty() || installdir.contains(u'/') ||
            installdir == QLatin1String("..") || installdir == QLatin1String("."))
            std::abort();
    }
    return 0;
}
