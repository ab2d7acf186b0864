#pragma once
// The commit list: while one command enables and disables many mods, each change is committed
// by one line here instead of a rewrite of the whole activation record, and the record is
// written once at the command's end, after which the list goes. A line counts once it is
// complete; readers of the record apply the list to it, and the next start folds a list left
// by an interrupted command into the record once the disk bears it out (commitcheck.h). The
// change of a line's mod is then complete on disk: every earlier step (copies, moves, its
// install log) was made before the line was added.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct TCommit {
    bool Enable = true;
    QString ModName;
    QStringList Conflicting; // an enable: the activated mods whose files it overwrote
};

// The largest list read: a command over thousands of mods writes well under a megabyte.
constexpr qint64 MaxCommitListBytes = qint64(32) << 20;

// Parses the list's bytes. A last line without its line end was cut off and is left out.
// Raises QvoraError naming the file at path when the content is not a commit list of this
// program: a name no mod folder could have, a name twice on one line, or more names on a line
// than maxNames (one enable names itself and the mods it overwrote, each a folder of its own).
QList<TCommit> ParseCommitList(const QByteArray &bytes, const QString &path, qsizetype maxNames);
// The commits in the commit list of the mods folder; none when there is no list. A link is
// never followed; a list larger than MaxCommitListBytes is refused unread, and a line may name
// no more mods than the mods folder holds entries.
QList<TCommit> ReadCommitList(const QString &modsFolder);

// What a mod is left as by a list: its last line decides.
struct TCommitOutcome {
    QString ModName; // as that line names it
    bool Enabled = false;
    qsizetype Line = 0;      // that line's commit, counted from 0
    QStringList Overwritten; // an enable: the mods it overwrote
};

// What a list leaves, found in one pass. An enable puts its mod at the end of the activated
// list, and a mod it overwrote leaves the activated list only by a later line that names it, so
// the outcome of each mod the list names says all the list does: applying it to the record it
// started from or to the record that already holds it gives the same.
class TCommitEffect {
public:
    explicit TCommitEffect(const QList<TCommit> &commits);
    // Each mod the list names once, in the order of their last lines.
    const QList<TCommitOutcome> &Mods() const { return FMods; }
    // The outcome of a mod (letter case aside); null when the list does not name it.
    const TCommitOutcome *Find(const QString &modName) const;

private:
    QList<TCommitOutcome> FMods;
    QHash<QString, qsizetype> FByFolded;
};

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
