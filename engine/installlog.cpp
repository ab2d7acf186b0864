/*
 * Builds and parses the install log's three kinds of line and derives names from a mod's tree. A
 * folder line and a removal line are a fixed prefix followed by a stored path; a file line is the
 * stored path alone, so ParseLogLine reverses FolderLine, RemovalLine and FileLine.
 * LogLineRelativePath turns any line into a game-relative path through platform/paths.
 */
#include "engine/installlog.h"

#include "engine/modname.h"
#include "platform/paths.h"

namespace {

const QString FolderPrefix = QStringLiteral("NEWFLDR|");
const QString RemovalPrefix = QStringLiteral("REMFILE|");
const QString MarkerSuffix = QStringLiteral("-REMOVE");
const QString DocumentationFolder = QStringLiteral("documentation\\");

} // namespace

TLogLine ParseLogLine(const QString &line)
{
    if (line.startsWith(FolderPrefix))
        return {lkFolder, line.mid(FolderPrefix.size())};
    if (line.startsWith(RemovalPrefix))
        return {lkRemoval, line.mid(RemovalPrefix.size())};
    return {lkFile, line};
}

QString FolderLine(const QString &relativeFolder)
{
    return FolderPrefix + relativeFolder;
}

QString RemovalLine(const QString &relativeFolder, const QString &fileName)
{
    return RemovalPrefix + relativeFolder + fileName;
}

QString FileLine(const QString &relativeFolder, const QString &fileName)
{
    return relativeFolder + fileName;
}

QString LogLineRelativePath(const QString &line)
{
    QString relative = paths::storedToNative(ParseLogLine(line).Path);
    // The mod folder's own relative folder is "\", which becomes a leading "/" here: "\x.dat"
    // gives "/x.dat", and the loop leaves "x.dat".
    while (relative.startsWith(u'/'))
        relative.remove(0, 1);
    return relative;
}

QString RelativeFolder(const QString &modFolder, const QString &listedFolder)
{
    // listedFolder must begin with modFolder: "/mods/M/" and "/mods/M/data/" leave "data/", stored
    // as "data\".
    const QString below = listedFolder.mid(modFolder.size());
    return below.isEmpty() ? QStringLiteral("\\") : paths::nativeToStored(below);
}

bool IsDocumentationFolder(const QString &relativeFolder)
{
    return relativeFolder.startsWith(DocumentationFolder, Qt::CaseInsensitive);
}

bool IsRemovalMarker(const QString &fileName)
{
    return fileName.endsWith(MarkerSuffix, Qt::CaseInsensitive);
}

QString RemovalTarget(const QString &markerName)
{
    // chopped assumes the suffix is there, so this is called only for names IsRemovalMarker
    // accepts: " x.dat -REMOVE" gives "x.dat".
    return TrimBlanks(markerName.chopped(MarkerSuffix.size()));
}

QString BackupFileName(const QString &fileName, const QString &modName)
{
    // "x.dat" of mod "M" gives "x.dat.M".
    return fileName + u'.' + modName;
}
