#pragma once
// Install-time facts: beside each install log, "<mod>.facts" (TModFolders::InstallFacts) says
// what the enable left at each path the log names: for a file it installed, the copy's size
// and modification time to the nanosecond and whether a game file stood there before (so that
// a backup of it is due); for a game file a removal marker took away, that nothing stands
// there. A disable and the deployment check compare the disk with them to tell a file that is
// still the mod's copy from one a game update, a tool or the user has changed since.
//
// The install log keeps its own format. A log written by an earlier version has no facts: its
// paths are "unknown", never "changed", and are treated as before. No digest is kept: the copy
// runs in the kernel and never reads the bytes, so a digest would cost a second read of every
// file; the copy keeps the mod file's modification time, so a copy is also tied to the mod
// file it came from. A game folder copied without its time stamps keeps sizes only: a file of
// its fact's size whose time alone differs is compared with the mod folder's file instead, a
// read that only such files cost.
#include "engine/folders.h"
#include "platform/filestat.h"

#include <QHash>
#include <QString>

#include <functional>

struct TInstalledFact {
    bool Absent = false;      // a removal marker took the game file away
    bool GameExisted = false; // a game file stood there before: a backup of it is due
    qint64 Size = 0;
    qint64 ModifiedNs = 0;
};

// A path as it is now against its fact.
enum TFactState {
    fsUnknown, // no fact for it (a log of an earlier version)
    fsSame,    // still what the enable left there
    fsChanged, // something else stands there (or it cannot be examined)
    fsMissing, // the installed file is gone
};

class TInstallFacts {
public:
    bool Present = false; // the facts file existed
    // The fact of the path a log line names, or null. The last fact given for a path counts:
    // a removal marker followed by the mod's own file of that name leaves the file.
    const TInstalledFact *Find(const QString &logLine) const;
    TFactState Compare(const QString &logLine, const filestat::Facts &now) const;
    // The same, and where a regular file has the fact's size and only its modification time
    // differs, its bytes (at path) against the mod folder's file it was copied from (modFile()
    // names it, asked only then): the same bytes are the same copy. A mod file that is gone or
    // differs leaves it changed. sameBytes, when given, tells whether the bytes were compared
    // and found the same. Reads only; safe on any thread.
    TFactState CompareBytes(const QString &logLine, const filestat::Facts &now, const QString &path,
                            const std::function<QString()> &modFile, bool *sameBytes = nullptr) const;
    void Add(const QString &logLine, const TInstalledFact &fact);
    qsizetype Count() const { return FFacts.size(); }

private:
    QHash<QString, TInstalledFact> FFacts; // by case-folded relative path
};

// The facts file's lines: a header, then one line per installed or removed file naming its
// install-log line ("FILE|<size>|<ns>|<1: a game file stood there, else 0>|<log line>",
// "GONE|<removal log line>").
QString FactsHeader();
QString InstalledFactLine(const QString &logLine, const filestat::Facts &copy, bool gameExisted);
QString RemovedFactLine(const QString &logLine);

// True when both are regular files (neither a link) of one size holding the same bytes.
bool SameFileBytes(const QString &path, const QString &other);

// The largest facts file read: far above what a mod of millions of files gives.
constexpr qint64 MaxFactsBytes = qint64(256) << 20;

// Reads the mod's facts file; without one, Present is false and every path unknown. The file
// is read as a regular file only, never through a link, and at most MaxFactsBytes of it; a
// line this program does not write (a wrong format, a path outside the game folder, in the
// mods folder or with a control character) raises QvoraError naming the file and the line
// before anything is touched.
TInstallFacts ReadInstallFacts(const TModFolders &folders, const QString &modName);
