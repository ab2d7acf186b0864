#include "library/profiles.h"

#include "engine/modname.h"
#include "platform/fileops.h"
#include "platform/paths.h"

TProfileFolders::TProfileFolders(const QString &modsFolder) : FModsFolder(paths::withTrailingSlash(modsFolder))
{
    QList<fileops::FolderEntry> entries;
    FListed = fileops::readFolder(FModsFolder, entries);
    for (const fileops::FolderEntry &entry : entries) {
        FNames.add(entry.Name);
        if (entry.IsFolder)
            FFolders.insert(entry.Name);
    }
}

bool TProfileFolders::Found(const QString &line) const
{
    if (line.isEmpty())
        return true; // the mods folder itself: passes, and has nothing to activate later
    // Profiles come from outside: a line may only name a folder directly in the mods folder,
    // by a name that the activation record can carry.
    if (!IsRecordableModName(line))
        return false;
    // A folder that lets its entries be reached but not listed: only the exact name can be tried.
    if (!FListed)
        return fileops::folderExists(FModsFolder + line);
    return FFolders.contains(FNames.resolve(line));
}

bool ProfileLineFound(const QString &modsFolder, const QString &line)
{
    return TProfileFolders(modsFolder).Found(line);
}

QString MissingProfileMods(const QString &modsFolder, const QStringList &lines)
{
    const TProfileFolders folders(modsFolder);
    QStringList missing;
    for (const QString &line : lines)
        if (!folders.Found(line))
            missing << "\"" + line + "\"";
    return missing.join(", ");
}

int CommonBeginning(const QStringList &profile, const QStringList &activated)
{
    int k = 0;
    while (k < profile.size() && k < activated.size() && profile.at(k) == activated.at(k))
        ++k;
    return k;
}

QString DecorateMissingList(const QString &missing)
{
    return "\r\n\r\n" + missing + ".\r\n\r\n";
}

QString ExportListText(const QString &title, const QString &path, const QStringList &activated)
{
    QString text = title + "\r\n" + path + "\r\n\r\n";
    for (const QString &mod : activated)
        text += mod + "\r\n";
    return text;
}
