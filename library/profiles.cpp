#include "library/profiles.h"

#include "engine/modname.h"
#include "platform/fileops.h"
#include "platform/paths.h"

bool ProfileLineFound(const QString &modsFolder, const QString &line)
{
    if (line.isEmpty())
        return true; // the mods folder itself: passes, and has nothing to activate later
    // Profiles come from outside: a line may only name a folder directly in the mods folder,
    // by a name that the activation record can carry.
    if (!IsRecordableModName(line))
        return false;
    return fileops::folderExists(paths::resolveNoCase(modsFolder, line));
}

QString MissingProfileMods(const QString &modsFolder, const QStringList &lines)
{
    QStringList missing;
    for (const QString &line : lines)
        if (!ProfileLineFound(modsFolder, line))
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
