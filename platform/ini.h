#pragma once
// INI files with the private-profile rules: section and key names without regard to case,
// a value in a pair of double or single quotes read without them, values read up to 2047
// characters, a written key replaced in place or appended at the end of its section, a new
// section appended at the end of the file. The file is read afresh for every call (nothing
// cached) and every write replaces it atomically (or, if the constructor asks, in place where
// the folder refuses a new file), on the disk before the write returns. A failed write raises
// QvoraError "Unable to write to <full path>. <reason>" and leaves the file as it was.
#include "platform/inidocument.h"
#include "platform/textfile.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class IniFile {
public:
    // how: the way every write replaces the file.
    explicit IniFile(const QString &path, textfile::Replace how = textfile::Replace::Atomically);
    QString path() const { return FPath; }

    QString readString(const QString &section, const QString &key, const QString &def) const;
    // An absent key or a value that is not an integer reads as def. An integer is decimal
    // digits with an optional "+" or "-" in front, within the range of int; blanks and quotes
    // around the value are removed first, as for every value ("12abc", "1 2", "0x1F" read as def).
    int readInt(const QString &section, const QString &key, int def) const;
    // The integer a read value stands for under readInt's rule; nothing when it is none.
    static std::optional<int> toInt(const QString &value);
    // Key names of a section in file order (empty when the section is absent).
    QStringList readKeys(const QString &section) const;
    // Key/value pairs of a section in file order, values as readString returns them.
    QList<QPair<QString, QString>> readSection(const QString &section) const;
    bool sectionExists(const QString &section) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInt(const QString &section, const QString &key, int value);
    // Removes the section with all its lines; nothing happens when it is absent.
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);
    // Erases the section and writes it anew at the end of the file with these pairs, in
    // one atomic replacement (the same file as an erase followed by one write per key).
    void replaceSection(const QString &section, const QList<QPair<QString, QString>> &pairs);

    // The file's content now, for several reads from one state; values are not cut at 2047
    // characters there.
    IniDocument document() const;
    // Applies the edits to the file's content in one atomic replacement; nothing is written
    // when they change nothing.
    void update(const std::function<void(IniDocument &)> &edit);

private:
    QString FPath;
    textfile::Replace FReplace;
};
