#pragma once
// The activation record "QVORA.ini" in the mods folder: section "MODS" (the activated list
// in order) and section "DEPENDANCIES" (for each mod, the later mods that overwrote it).
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IniDocument;
class TWriterLock;

// Direction "t": mod name to key form ("=" -> ":", leading "[" -> "<"); "f": back.
// Any other direction returns the text unchanged.
QString ConvertModKey(const QString &text, const QString &direction);

class TActivationRecord {
public:
    explicit TActivationRecord(const QString &modsFolder);
    // Activated mod names in the order of the "MODS" keys, each once (ModsEntries).
    QStringList ActivatedInOrder() const;
    // The integer value of the mod's key in "MODS" (0 when absent or not an integer); of a
    // duplicated key, the first value.
    int ModsValue(const QString &modName) const;
    // Every "MODS" key as (mod name, value) in file order, from one reading of the file. By
    // the INI rule a key written twice (letter case aside) is one key, placed and valued by
    // its first line.
    QList<QPair<QString, int>> ModsEntries() const;
    // Erases "MODS" and writes one key per mod with its position counted from 1.
    void RewriteMods(const QStringList &activated);
    // The overwriter list as read (outer quotes gone), whole however long: empty when none.
    QString Overwriters(const QString &modName) const;
    void AddOverwriter(const QString &modName, const QString &laterMod);
    // Deletes laterMod from every list (without regard to case), then laterMod's own key.
    void RemoveFromOverwriters(const QString &modName);
    // The commit of an enable, in one atomic replacement of the file: "MODS" rewritten from
    // the activated list (which ends with modName), modName added to each conflicting mod's list.
    void CommitEnable(const QStringList &activated, const QString &modName, const QStringList &conflicting);
    // The commit of a disable, in one atomic replacement: "MODS" rewritten from the activated
    // list (without modName), modName removed from every list, its own key deleted.
    void CommitDisable(const QStringList &activated, const QString &modName);
    // The commit of a disable that changes no file (the mod has no install log), held back
    // while a TLockedRecord holds the record: made in memory, where every reading of the record
    // sees it, and written with the others of its run in one replacement of the file before the
    // record's next write or at the end of the hold, "MODS" then rewritten from the hold's
    // activated list. The file ends as after one CommitDisable per mod. False when nothing was
    // done: no hold, or a record where a later rewrite of "MODS" would not simply replace this
    // one (a second "MODS" section, a name that cannot be written); commit with CommitDisable then.
    bool DisableWithoutLog(const QString &modName);
    // Writes the disables held back so far (nothing when there are none). Raises QvoraError when
    // the write fails; the file then keeps the record as it was before them.
    void WriteDisablesWithoutLog();
    // "ModB""ModC" -> "\"ModB\", \"ModC\"".
    static QString ShowList(const QString &readValue);

private:
    // The record's content: the file, or the held copy with the deferred disables in "MODS".
    IniDocument Content() const;
    // Applies the edits in one atomic replacement of the file, after writing the deferred disables.
    void Write(const std::function<void(IniDocument &)> &edit);

    QString FPath;
};

struct THeldRecord;

// Keeps the activation record of a mods folder in memory through one command that disables or
// enables many mods in a row, with the writer lock held all along, so nothing else writes the
// record meanwhile. Every TActivationRecord of that folder on this thread then reads the copy
// instead of reading the file for each mod; each write still replaces the file and the copy
// follows it. A hold taken inside another one of the same folder adds nothing.
class TLockedRecord {
public:
    // activated: the activated list as it stands, asked when deferred disables are written.
    // lost: called when writing deferred disables fails, before the error is raised; the file
    // then still lists those mods (the caller brings its lists back in line with it).
    TLockedRecord(TWriterLock &lock, const QString &modsFolder, std::function<QStringList()> activated,
                std::function<void()> lost);
    // Ends the hold like Release; only reached with something deferred when an error is
    // already on its way (every write and every file change before it writes them first).
    ~TLockedRecord();
    TLockedRecord(const TLockedRecord &) = delete;
    TLockedRecord &operator=(const TLockedRecord &) = delete;
    // Writes the deferred disables and ends the hold. Raises QvoraError when the write fails.
    void Release();

private:
    TWriterLock &FLock;
    QString FModsFolder;
    std::unique_ptr<THeldRecord> FHeld; // empty inside another hold and after Release
};
