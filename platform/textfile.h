#pragma once
// Text files: written as UTF-8 without BOM with CR LF after every line; read with BOM
// detection (UTF-8, UTF-16 LE/BE), else UTF-8 when valid, else Windows-1252.
#include "platform/fileops.h"
#include "platform/filewriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace textfile {

QString decode(const QByteArray &bytes);
// Splits at CR LF, lone CR or lone LF; a final line end does not start an empty line.
QStringList splitLines(const QString &text);
QByteArray encodeLines(const QStringList &lines);

// The file's bytes. Raises QvoraError "Cannot open file "<path>". <reason>" when the file
// cannot be read; anything but a regular file is refused without waiting, and so is a link
// unless links says Follow (a file the user picked).
QByteArray readBytes(const QString &path, fileops::Links links = fileops::Links::Refuse);
// Raises QvoraError "Cannot open file "<path>". <reason>" when the file cannot be read.
QStringList readLines(const QString &path, fileops::Links links = fileops::Links::Refuse);
// How a file is replaced.
enum class Replace {
    // A temporary file in the same folder, then a rename: readers and a crash never see half
    // a file.
    Atomically,
    // The same; but where the folder refuses the temporary file and the file itself is
    // writable (a read-only folder holding a writable file), the complete content is written
    // into the file itself, with room for it set aside first, so that a full disk fails before
    // anything is overwritten.
    AtomicallyOrInPlace,
};
using fileops::Durability;

// A file replaced whole by new content: written beside it and renamed over it by commit, so
// that readers, a crash and a full disk find the old content or the new one, never part of
// it. A file never committed is left as it was.
class SaveFile {
public:
    // Raises QvoraError "Cannot write file "<path>". <reason>" when nothing can be written.
    explicit SaveFile(const QString &path, Replace how = Replace::Atomically);
    ~SaveFile();
    SaveFile(const SaveFile &) = delete;
    SaveFile &operator=(const SaveFile &) = delete;
    // Raises QvoraError "Cannot write file "<path>". <reason>" on failure.
    void write(const QByteArray &bytes);
    // Puts the content in place; raises QvoraError "Cannot write file "<path>". <reason>" and
    // leaves the previous file as it was on failure.
    void commit(Durability durability = Durability::Cached);
    QString path() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Replaces the file's content as SaveFile does; the outcome, never raising.
fileops::Status replaceContent(const QString &path, const QByteArray &bytes, Replace how = Replace::Atomically,
                               Durability durability = Durability::Cached);
// The lines as SaveFile writes them; raises QvoraError "Cannot write file "<path>". <reason>".
void writeLines(const QString &path, const QStringList &lines, Replace how = Replace::Atomically,
                Durability durability = Durability::Cached);

// A file written one line at a time, each line handed to the system as soon as it is added,
// so that an interruption of the program leaves exactly the lines written so far.
class LineWriter {
public:
    enum Mode { Truncate, Append };
    // Creates the file, or truncates it or appends to it; raises QvoraError naming the file on
    // failure. Anything but a regular file is refused without waiting (a FIFO never blocks),
    // and a link is never followed.
    explicit LineWriter(const QString &path, Mode mode = Truncate);
    ~LineWriter();
    LineWriter(const LineWriter &) = delete;
    LineWriter &operator=(const LineWriter &) = delete;
    // Raises QvoraError "Cannot write file "<path>". <reason>" when the line cannot be written.
    void append(const QString &line);
    // Several lines in one write.
    void append(const QStringList &lines);
    // Puts the lines written so far on the disk, so that they also survive a power cut.
    void sync();
    // Synced by default: a finished file (an install log) is part of what the next commit
    // point makes count, and must be on the disk before it.
    void close(Durability durability = Durability::Synced);
    QString path() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace textfile
