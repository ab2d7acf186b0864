#pragma once
// Mods arrive as archives (zip, 7z, rar, tar and its compressed forms). An archive comes from a
// stranger, so it is read twice: once for its headers only, refusing anything that could
// write outside the new mod folder or that the install log could not carry, and only then
// for its content, into a hidden temporary folder inside the mods folder that is renamed into
// place once complete. The work runs on the calling thread (a job's, so a window keeps
// painting), reporting its progress as it goes; the report's answer is its Cancel.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// More entries than this are refused (an archive of countless empty files would take the
// file system down with it).
constexpr int MaxArchiveEntries = 200000;
// The unpacked size allowed when the settings name none.
constexpr qint64 DefaultArchiveSizeLimit = qint64(64) << 30;

// The file dialog's filter patterns for the archive types that can be imported.
QStringList ArchiveNamePatterns();
// True when the file's name ends with one of those patterns (letter case aside).
bool IsArchiveName(const QString &path);
// The name of the mod folder an archive becomes: its file name without the archive's
// extensions ("Mod.tar.gz" gives "Mod") made a mod name by CleanModName, dots at its start
// removed (empty when nothing is left).
QString ArchiveModName(const QString &archivePath);

// A name from an archive as this program keeps it: UTF-8 where the bytes are valid UTF-8
// (which is also how the reader hands over names whose code page the archive declares),
// else Windows-1252.
QString DecodeArchiveName(const QByteArray &raw);

// Told what is being done and how far (0 to 100) on the calling thread; returns false to
// cancel.
using TArchiveProgress = std::function<bool(const QString &text, int percent)>;

struct TArchiveLimits {
    qint64 MaxUnpackedSize = DefaultArchiveSizeLimit;
    int MaxEntries = MaxArchiveEntries;
};

// Unpacks the archive into the new folder modsFolder + modName (modsFolder ends with "/").
// When the archive holds a single top folder and nothing else, that folder's content becomes
// the mod. Returns true when the mod folder is complete, false when the user cancelled.
// Raises QvoraError, naming the archive and the offending entry, when the archive is refused
// (an absolute path, a drive letter, a ".." component, a name the install log cannot carry,
// a link, a device, too many entries, too large for the limit or the free space, damaged or
// password-protected) or cannot be unpacked, and when modName is taken. Whatever the outcome,
// nothing is left behind but the complete mod folder.
// Removes the staging folders that imports (of archives or of folders) interrupted by a crash
// left in the mods folder (hidden, ImportStagingPrefix and a suffix). Only call it while no import runs: the writer lock
// is held around every import.
void RemoveInterruptedImports(const QString &modsFolder);

bool ImportArchive(const QString &archivePath, const QString &modsFolder, const QString &modName,
                   const TArchiveLimits &limits, const TArchiveProgress &progress);
