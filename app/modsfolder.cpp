/*
 * Rules and messages for naming the mods folder. A name is refused when it breaks the record's
 * name rules or names a file in the game folder. A proposed name is respelled to match a folder
 * the game already has that differs only in letter case. The remaining functions only format
 * sentences for standard error or for a dialog.
 */
#include "app/modsfolder.h"

#include "base/console.h"
#include "engine/modname.h"
#include "i18n/format.h"
#include "i18n/xl8.h"

#include <QDir>
#include <QFileInfo>

QString ModsFolderNameRefusal(const QString &gameFolder, const QString &name)
{
    // The name rules are checked before the file system is looked at.
    const QString problem = RecordableModNameProblem(name);
    if (!problem.isEmpty())
        return FormatMessage(LookupMessage("\"%s\" cannot be the name of the mods folder: %s; it must be "
                                           "the name of a single folder inside the game folder.",
                                           "strModsFldrNameBad"),
                             {name, problem});
    const QFileInfo target(gameFolder + name);
    // An existing folder of that name is accepted, since it can serve as the mods folder. Only a
    // plain file blocks the name.
    if (target.exists() && !target.isDir())
        return FormatMessage(LookupMessage("\"%s\" cannot be the mods folder: the game folder holds a file "
                                           "of that name.", "strModsFldrIsFile"),
                             {name});
    return {};
}

QString ExistingModsFolderName(const QString &gameFolder, const QString &name)
{
    // Hidden folders are included and symbolic links are excluded, sorted by name.
    const QStringList folders =
        QDir(gameFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    if (folders.contains(name))
        return name;
    // Example: with folders "Mods" and "mods" and the name "MODS", there is no exact match, so
    // "Mods" is returned as the first in name order.
    for (const QString &folder : folders)
        if (folder.compare(name, Qt::CaseInsensitive) == 0)
            return folder;
    return name;
}

void PrintModsFolderTaken(const QString &gameFolder, const QString &name, const QString &settingsPath)
{
    // The wording depends on whether the folder already exists when this is called.
    if (QFileInfo(gameFolder + name).isDir())
        PrintError(FormatMessage(LookupMessage("No screen to ask on: took the game folder's existing folder \"%s\" "
                                               "as the mods folder and stored its name in \"%s\".",
                                               "strModsFldrTakenExisting"),
                                 {name, settingsPath}));
    else
        PrintError(FormatMessage(LookupMessage("No screen to ask on: took \"%s\" as the mods folder's name and "
                                               "stored it in \"%s\".", "strModsFldrTaken"),
                                 {name, settingsPath}));
}

QString StoredModsFolderNameRefused(const QString &settingsPath, const QString &problem)
{
    return FormatMessage(LookupMessage("The mods folder's name in \"%s\" cannot be used. %s Choose another name.",
                                       "strModsFldrStoredBad"),
                         {settingsPath, problem});
}
