#pragma once
// Where the folders a mod or an install log names really are: each name found in the game
// folder without regard to case, the game's own folder links followed. The mod check refuses
// a link that leads out of the game folder by it; the conflict scan sees by it that "Data/" and
// a link "Alias" to it are one folder. Each folder is resolved once from its parent's answer,
// and an existing game folder is listed only when a name is not found there as spelled.
#include "engine/folderindex.h"

#include <QHash>
#include <QString>

// The path with its deepest existing part resolved through every link.
QString RealPath(const QString &path);

class TRealGameFolders {
public:
    struct TRealFolder {
        QString Path;        // where it really is, links followed wherever they lead; ends in "/"
        bool Exists = false; // a folder (or a link to one) stands there
        // Path lies in the game folder, reached only through links that stay inside it.
        bool Inside = true;
        // The game path Key names, case-folded, stored form ("data\maps\"), empty for the game
        // folder itself: Path relative to the real game folder while Inside, else the parent's
        // key and the name as spelled.
        QString Key;
    };

    explicit TRealGameFolders(const QString &gameFolder);

    const QString &RealGame() const { return FRealGame; }
    // below: relative to the game folder, "/" form ending in "/"; empty for the game folder.
    TRealFolder Find(const QString &below);
    // The key of a relative folder in the stored form ("\" for the game folder, "data\maps\"):
    // the same for every spelling of one folder of the game, "\" for the game folder itself.
    QString FolderKey(const QString &storedFolder);
    // The same for a relative file path ("\x.dat", "data\x.dat"): its folder's key and the
    // name, case-folded.
    QString FileKey(const QString &storedPath);

private:
    QString FRealGame;
    TFolderIndex FGameFolders;
    QHash<QString, TRealFolder> FFolders; // by case-folded relative folder
    QHash<QString, QString> FKeys;        // stored relative folder as spelled -> its key
    QString FLastFolder; // the folder of the last FileKey, as spelled (none: the game folder)
    QString FLastKey;
};
