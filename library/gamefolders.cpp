/*
 * Decides which folders may not be taken for a game folder and keeps the list of recently used
 * ones. Folders are compared through Canonical, which resolves links and falls back to a cleaned
 * absolute path for a folder that does not exist. ModsFolderAround climbs from a folder towards
 * the root and tests each level with IsModsFolder. IsOutsideGameFolder adds the root, the home
 * folder and the standard user folders from both user-dirs.dirs and QStandardPaths.
 * ReadRecentGames filters the saved list through these rules, and RememberGame rewrites it with
 * the given folder first.
 */
#include "library/gamefolders.h"

#include "i18n/format.h"
#include "i18n/xl8.h"
#include "platform/ini.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr int MaxRecent = 10;
// Both files hold a few lines; more than this is not theirs.
constexpr qint64 MaxListFile = 64 * 1024;

QString Canonical(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist; then "games/../x" seen from
    // /home/u becomes "/home/u/x".
    return canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
}

QStringList ReadSmallLines(const QString &path)
{
    // Only a regular file: opening a FIFO of that name would wait for a writer.
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || info.size() > MaxListFile || !file.open(QIODevice::ReadOnly))
        return {};
    // At most MaxListFile bytes are read, even if the file grew after the size check.
    return textfile::splitLines(QString::fromUtf8(file.read(MaxListFile)));
}

// True when folder is a game's mods folder: it holds both of the program's stores, or the
// settings file beside it names it as the mods folder.
bool IsModsFolder(const QDir &folder)
{
    if (QFileInfo(folder.filePath(QStringLiteral("!BACKUP"))).isDir()
        && QFileInfo(folder.filePath(QStringLiteral("!INSTLOGS"))).isDir())
        return true;
    QDir parent = folder;
    // The root has no parent that could hold a settings file.
    if (folder.isRoot() || !parent.cdUp())
        return false;
    const QString settings = parent.filePath(QStringLiteral("QVORA.ini"));
    // Only a regular file: opening a FIFO of that name would wait for a writer.
    return QFileInfo(settings).isFile()
           && IniFile(settings).readString(QStringLiteral("MODS FOLDER"), QStringLiteral("Name"), QString())
                  == folder.dirName();
}

} // namespace

QString ModsFolderAround(const QString &folder)
{
    // Starts at the resolved folder and goes up one level per round; the root is tested last and
    // then gives empty.
    for (QDir each(Canonical(folder));;) {
        if (IsModsFolder(each))
            return each.absolutePath();
        if (each.isRoot() || !each.cdUp())
            return {};
    }
}

QStringList UserDirsFolders(const QString &home, const QString &configHome)
{
    // Only these keys are read; any other setting in the file is skipped.
    static const QStringList Keys = {"XDG_DESKTOP_DIR",   "XDG_DOCUMENTS_DIR", "XDG_DOWNLOAD_DIR",
                                     "XDG_MUSIC_DIR",     "XDG_PICTURES_DIR",  "XDG_VIDEOS_DIR",
                                     "XDG_TEMPLATES_DIR", "XDG_PUBLICSHARE_DIR"};
    QStringList folders;
    for (const QString &raw : ReadSmallLines(configHome + QStringLiteral("/user-dirs.dirs"))) {
        const QString line = raw.trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || !Keys.contains(line.left(eq)))
            continue;
        QString value = line.mid(eq + 1);
        // Only a value in double quotes is taken: XDG_MUSIC_DIR="$HOME/Music" gives $HOME/Music.
        if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"'))
            continue;
        value = value.mid(1, value.size() - 2);
        // Only a leading "$HOME" is expanded, so home "/home/u" turns it into "/home/u/Music"; a
        // value still relative after this is dropped.
        if (value.startsWith(QLatin1String("$HOME")))
            value = home + value.mid(5);
        if (QDir::isAbsolutePath(value))
            folders.append(QDir::cleanPath(value));
    }
    return folders;
}

QString UserConfigFolder()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME is treated like an unset one.
    return QDir::isAbsolutePath(config) ? QDir::cleanPath(config)
                                        : QDir::homePath() + QStringLiteral("/.config");
}

bool IsOutsideGameFolder(const QString &folder)
{
    const QString home = QDir::homePath();
    QStringList outside = {QDir::rootPath(), home};
    outside += UserDirsFolders(home, UserConfigFolder());
    for (const auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                                QStandardPaths::DownloadLocation, QStandardPaths::MusicLocation,
                                QStandardPaths::PicturesLocation, QStandardPaths::MoviesLocation})
        outside.append(QStandardPaths::writableLocation(location));
    const QString wanted = Canonical(folder);
    for (const QString &each : outside) {
        // writableLocation may give an empty path, which matches nothing and is skipped.
        if (!each.isEmpty() && Canonical(each) == wanted)
            return true;
    }
    // Last, a folder that is or lies in a mods folder also counts as outside.
    return !ModsFolderAround(folder).isEmpty();
}

QString OutsideGameFolderRule(const QString &folder)
{
    // When a mods folder is found around the folder, the message names it; otherwise the general
    // rule is given.
    if (const QString mods = ModsFolderAround(folder); !mods.isEmpty())
        return FormatMessage(LookupMessage("\"%s\" is not a game folder: it is in the mods folder \"%s\". "
                                           "Start QVORA in the game's folder, the folder that holds the mods "
                                           "folder.",
                                           "strInModsFolder"),
                             {QDir::toNativeSeparators(folder), QDir::toNativeSeparators(mods)});
    return FormatMessage(LookupMessage("\"%s\" is not a game folder: QVORA never takes the home folder, the "
                                       "root folder or a standard folder such as Desktop or Downloads for "
                                       "one. Start it in the game's folder.",
                                       "strOutsideGameFolder"),
                         {QDir::toNativeSeparators(folder)});
}

QString RecentGamesPath()
{
    return UserConfigFolder() + QStringLiteral("/qvora/recent-games");
}

QStringList ReadRecentGames()
{
    QStringList recent;
    for (const QString &line : ReadSmallLines(RecentGamesPath())) {
        // Each line is cleaned. It is kept only if the raw line is absolute and the folder is not
        // yet listed, exists and is allowed as a game folder. Reading stops once MaxRecent folders
        // are kept.
        const QString folder = QDir::cleanPath(line);
        if (recent.size() == MaxRecent)
            break;
        if (!QDir::isAbsolutePath(line) || recent.contains(folder) || !QFileInfo(folder).isDir() ||
            IsOutsideGameFolder(folder))
            continue;
        recent.append(folder);
    }
    return recent;
}

void RememberGame(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    // The list holds one path a line: a path with a line break cannot be kept in it (the
    // folder is still used, only not offered again).
    if (clean.contains(u'\n') || clean.contains(u'\r'))
        return;
    // Going through ReadRecentGames also drops entries that no longer exist or are now refused.
    QStringList recent = ReadRecentGames();
    // removeAll then prepend moves an entry that is already listed to the front instead of listing
    // it twice.
    recent.removeAll(clean);
    recent.prepend(clean);
    QByteArray bytes;
    // Keeps at most MaxRecent paths, the new one included.
    for (const QString &each : recent.mid(0, MaxRecent))
        bytes += each.toUtf8() + '\n';
    // The qvora folder is made first so that the list file can be created in it.
    QDir().mkpath(UserConfigFolder() + QStringLiteral("/qvora"));
    textfile::SaveFile file(RecentGamesPath());
    file.write(bytes);
    file.commit();
}
