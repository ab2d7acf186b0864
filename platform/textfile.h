#pragma once
// Text files: written as UTF-8 without BOM with CR LF after every line; read with BOM
// detection (UTF-8, UTF-16 LE/BE), else UTF-8 when valid, else Windows-1252.
#include "platform/fileops.h"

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
// How writeLines replaces a file.
enum class Replace {
    // A temporary file in the same folder, then a rename: readers and a crash never see half
    // a file.
    Atomically,
    // The same; but where the folder refuses the temporary file and the file itself is
    // writable (a read-only folder holding a writable file), the complete content is written
    // into the file and flushed.
    AtomicallyOrInPlace,
};
// Raises QvoraError naming the file when it cannot be written.
void writeLines(const QString &path, const QStringList &lines, Replace how = Replace::Atomically);

// A file written one line at a time, each line flushed to the file as soon as it is added,
// so that an interruption leaves exactly the lines written so far.
class LineWriter {
public:
    enum Mode { Truncate, Append };
    // Creates the file, or truncates it or appends to it; raises QvoraError naming the file on
    // failure. Anything but a regular file is refused without waiting (a FIFO never blocks).
    explicit LineWriter(const QString &path, Mode mode = Truncate);
    ~LineWriter();
    LineWriter(const LineWriter &) = delete;
    LineWriter &operator=(const LineWriter &) = delete;
    // Raises QvoraError naming the file when the line cannot be written.
    void append(const QString &line);
    // Several lines in one write.
    void append(const QStringList &lines);
    void close();
    QString path() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace textfile
