#pragma once
// What the main window keeps of the activation record between two readings of it, so that
// painting the activated list never reads the file: which mods later mods overwrote, and what
// the file held when it was read, so that a change notice for content already shown (the
// window's own jobs write the record, and the lists are read afresh after every job) costs a
// comparison instead of another reading.
#include <QByteArray>
#include <QHash>
#include <QString>

class TRecordState {
public:
    // Nothing read yet: any content of the file differs from it.
    TRecordState() = default;
    // Reads the record in the mods folder (ending in "/"; a missing record reads as an empty
    // one) and, when it holds anything but what this state was read from, takes it in: true
    // then. Raises QvoraError naming the file when it cannot be read; the state stays as it was.
    bool Reread(const QString &modsFolder);
    // True when the mod's overwriter list is not empty: it cannot be disabled before those mods.
    bool Overwritten(const QString &modName) const;

private:
    bool FRead = false;
    QByteArray FDigest;
    // Each overwriter key's matching form: whether its list is not empty.
    QHash<QString, bool> FOverwritten;
};
