#pragma once
// The commit list: while one command enables and disables many mods, each change is committed
// by one line here instead of a rewrite of the whole activation record, and the record is
// written once at the command's end, after which the list goes. A line counts once it is
// complete; readers of the record apply the list to it, and the next start folds a list left
// by an interrupted command into the record. The change of a line's mod is then complete on
// disk: every earlier step (copies, moves, its install log) was made before the line was added.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct TCommit {
    bool Enable = true;
    QString ModName;
    QStringList Conflicting; // an enable: the activated mods whose files it overwrote
};

// Parses the list's bytes. A last line without its line end was cut off and is left out.
// Raises QvoraError naming the file at path when the content is not a commit list of this
// program or names a mod no folder could have.
QList<TCommit> ParseCommitList(const QByteArray &bytes, const QString &path);
// The commits in the file at path; none when there is no file. A link is never followed.
QList<TCommit> ReadCommitList(const QString &path);

// Replaces the list with these commits, on the disk when this returns; none removes it.
void WriteCommitList(const QString &path, const QList<TCommit> &commits);

// Appends commits to the list, creating it at the first one.
class TCommitListWriter {
public:
    explicit TCommitListWriter(const QString &path);
    ~TCommitListWriter();
    TCommitListWriter(const TCommitListWriter &) = delete;
    TCommitListWriter &operator=(const TCommitListWriter &) = delete;
    // Raises QvoraError naming the file when the line cannot be written; a write that failed
    // may have left part of a line, so every later Add raises too.
    void Add(const TCommit &commit);
    bool Empty() const;
    // Deletes the list once the record holds its commits; raises QvoraError when it cannot.
    void Remove();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
