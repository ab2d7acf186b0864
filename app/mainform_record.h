#pragma once
// What the main window keeps of the activation record between two readings of it, so that
// painting the activated list never reads the file: which mods later mods overwrote, and what
// the file held when it was read, so that a change notice for content already shown (the
// window's own jobs write the record, and the lists are read afresh after every job) costs a
// comparison instead of another reading.
#include <QByteArray>
#include <QSet>
#include <QString>

class TRecordState {
public:
    // Nothing read yet: any content of the file differs from it.
    TRecordState() = default;
    // One reading of the record in the mods folder (ending in "/"); a missing record reads as
    // an empty one. Raises QvoraError naming the file when it cannot be read.
    static TRecordState Read(const QString &modsFolder);
    // True when the file still holds what this state was read from: its bytes are read and
    // compared, nothing is parsed. Raises QvoraError as Read does.
    bool Current(const QString &modsFolder) const;
    // True when the mod's overwriter list is not empty: it cannot be disabled before those mods.
    bool Overwritten(const QString &modName) const;

private:
    static QByteArray Digest(const QByteArray &bytes);
    bool FRead = false;
    QByteArray FDigest;
    // The matching forms of the overwriter keys whose list is not empty.
    QSet<QString> FOverwritten;
};
