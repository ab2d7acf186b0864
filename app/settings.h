#pragma once
// The game folder's settings file "QVORA.ini": the mods folder's name, the main window's
// place and size, and the path of the program that last ran there. Read afresh on every
// call and replaced atomically on every write, like every INI file of the program; but a
// game folder may be read-only with the settings file writable, and the file is then
// written in place.
#include "platform/ini.h"

#include <QRect>
#include <QString>

#include <optional>

class TGameSettings {
public:
    static constexpr const char *FileName = "QVORA.ini";

    // gameFolder ends with "/".
    explicit TGameSettings(const QString &gameFolder);
    QString Path() const { return FFile.path(); }

    // [MODS FOLDER] Name; empty when none is stored yet (the first start).
    QString ModsFolderName() const;
    void SetModsFolderName(const QString &name);

    // [FORM SIZE]: keys that are missing or not integers read as none.
    struct TWindowPlace {
        bool Maximized = false;
        std::optional<int> Left, Top, Width, Height;
    };
    TWindowPlace MainWindowPlace() const;
    // A normal window stores its state and its place; a maximized or minimized one only its
    // state, so that the last normal place is restored next time.
    void SetMainWindowPlace(bool normal, const QRect &geometry);

    // [ARCHIVE IMPORT] MaxUnpackedMiB: the largest unpacked size of an archive that may be
    // imported, in bytes; the default (64 GiB) when the key is missing or not a positive integer.
    qint64 ArchiveSizeLimit() const;

    // [CONFLICT WARNING] SkipIdenticalFiles: when not 0, a mod whose every overlap with the
    // enabled mods is a byte-identical file is enabled without the conflict warning (the record
    // of which mod overwrote which is kept all the same). Off (0) when missing.
    bool SkipIdenticalOverlaps() const;

    // [QVORA DETAILS] FullPath.
    void SetProgramPath(const QString &path);

private:
    IniFile FFile;
};
