// The start-up repair over a journal anyone could have written: the bytes become the journal
// of a small game folder with two enabled mods and one available, and the repair runs. Whatever it accepts, it
// may never touch a file that no enable of that mod could have put there: a game file of its
// own, another mod's backup, the record, the settings file, or anything outside the game.
#include "base/error.h"
#include "engine/folders.h"
#include "engine/modengine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QList<QPair<QString, QByteArray>> &Fixture()
{
    static const QList<QPair<QString, QByteArray>> files{
        {"outside.dat", "outside"},
        {"game/QVORA.ini", "[MODS FOLDER]\r\nName=MODS\r\n"},
        {"game/Data/keep.dat", "the game's own"},
        {"game/Data/x.dat", "A's x"},
        {"game/MODS/QVORA.ini", "[MODS]\r\nA=1\r\nB=2\r\n"},
        {"game/MODS/A/Data/x.dat", "A's x"},
        {"game/MODS/A/Data/keep.dat", "A's keep, never installed"},
        {"game/MODS/B/Data/g.dat", "B's g"},
        {"game/MODS/C/Data/keep.dat", "C's keep, not enabled"},
        {"game/MODS/!BACKUP/Data/x.dat.A", "original x"},
        {"game/MODS/!BACKUP/Data/g.dat.B", "original g"},
        {"game/MODS/!INSTLOGS/A install.log", "\\Data\\x.dat\r\n"},
        {"game/MODS/!INSTLOGS/B install.log", "\\Data\\g.dat\r\n"},
    };
    return files;
}

void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    QDir(root + "game").removeRecursively();
    for (const auto &[path, bytes] : Fixture())
        Write(root + path, bytes);
    const TModFolders folders = TModFolders::ForGame(root + "game", QStringLiteral("MODS"));
    Write(folders.Journal(), QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    try {
        RecoverInterrupted(folders);
    } catch (const QvoraError &) {
    }
    // The named mod's own copy, backup and log may be put right; nothing else may change.
    const QList<QByteArray> lines = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\n');
    const QByteArray mod = lines.size() > 1 ? lines.at(1).split('\t').value(1).trimmed().toLower() : QByteArray();
    const QStringList own = mod == "a"   ? QStringList{"game/Data/x.dat", "game/MODS/!BACKUP/Data/x.dat.A", "game/MODS/!INSTLOGS/A install.log"}
                            : mod == "b" ? QStringList{"game/MODS/!BACKUP/Data/g.dat.B", "game/MODS/!INSTLOGS/B install.log"}
                                         : QStringList();
    for (const auto &[path, bytes] : Fixture()) {
        if (!own.contains(path) && path != "game/MODS/QVORA.ini" && Read(root + path) != bytes)
            std::abort();
    }
    // The originals are at their places or still in the backup store.
    if (Read(folders.Game + "Data/x.dat") != "original x" && Read(folders.Backup + "Data/x.dat.A") != "original x")
        std::abort();
    if (Read(folders.Game + "Data/g.dat") != "original g" && Read(folders.Backup + "Data/g.dat.B") != "original g")
        std::abort();
    return 0;
}
