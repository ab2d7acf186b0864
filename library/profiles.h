#pragma once
// Mod profiles: text files naming the mods to activate, one per line, in activation order.
#include "platform/paths.h"

#include <QSet>
#include <QString>
#include <QStringList>

// The entries of the mods folder, read once, so that the lines of a long profile are checked
// without reading the folder again for each line.
class TProfileFolders {
public:
    explicit TProfileFolders(const QString &modsFolder);
    // ProfileLineFound's rule, against this reading of the folder.
    bool Found(const QString &line) const;

private:
    QString FModsFolder;
    bool FListed = false;       // the folder could be read
    paths::FolderNames FNames;  // every entry, for the match without regard to case
    QSet<QString> FFolders;     // the entries that are folders (links followed)
};

// True when a profile line can name a mod: a direct sub-folder of the mods folder, matched
// without regard to case, whose name the activation record can carry. A line holding "/" or
// "\", ".", "..", a control character, or naming no folder fails.
bool ProfileLineFound(const QString &modsFolder, const QString &line);

// The "X", "Y" list of lines whose mod folders are missing, without the final ", ";
// empty when every line is found.
QString MissingProfileMods(const QString &modsFolder, const QStringList &lines);

// The length of the common beginning of the profile and the activated list (with case).
int CommonBeginning(const QStringList &profile, const QStringList &activated);

// The refusal text's list part: CR LF CR LF, the list, ".", CR LF CR LF.
QString DecorateMissingList(const QString &missing);

// The export text: title, mods folder line, an empty line, one line per activated mod,
// each line followed by CR LF.
QString ExportListText(const QString &title, const QString &path, const QStringList &activated);
