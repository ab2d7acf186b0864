#pragma once
// The install log's lines and the names derived from a mod's tree. Stored forms (log lines,
// relative folders) use "\"; conversion to paths goes through platform/paths only.
#include <QString>

enum TLogLineKind { lkFile, lkFolder, lkRemoval };

struct TLogLine {
    TLogLineKind Kind = lkFile;
    // The text after the prefix: a relative folder for lkFolder, else relative folder + name.
    QString Path;
};

// The kind is decided by the first eight characters, compared with case; anything that is
// neither a folder nor a removal line is a file line, taken whole.
TLogLine ParseLogLine(const QString &line);
QString FolderLine(const QString &relativeFolder);
QString RemovalLine(const QString &relativeFolder, const QString &fileName);
QString FileLine(const QString &relativeFolder, const QString &fileName);
// The path a line names, relative to the game folder (or the mod folder), "/" form without a
// leading "/": "\data\x.dat" and "data\x.dat" both give "data/x.dat".
QString LogLineRelativePath(const QString &line);

// Relative folder of a listed folder of a mod, stored form: "\" for the mod folder itself,
// "data\maps\" below it. Both folders end in "/".
QString RelativeFolder(const QString &modFolder, const QString &listedFolder);
// The documentation folder at the top of a mod, and everything below it, is never installed.
bool IsDocumentationFolder(const QString &relativeFolder);

// A file whose name ends in "-REMOVE" (any case) removes its target from the game folder.
bool IsRemovalMarker(const QString &fileName);
// The marker's name without the suffix, blanks around it removed (TrimBlanks).
QString RemovalTarget(const QString &markerName);

// Name in the backup store of a game file displaced or removed by the mod; the backup lies in
// the backup store's counterpart of the file's relative folder.
QString BackupFileName(const QString &fileName, const QString &modName);
