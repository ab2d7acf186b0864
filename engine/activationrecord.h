#pragma once
// The activation record "QVORA.ini" in the mods folder: section "MODS" (the activated list
// in order) and section "DEPENDANCIES" (for each mod, the later mods that overwrote it).
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IniDocument;
class TWriterLock;
struct TModFolders;

// Direction "t": mod name to key form ("=" -> ":", leading "[" -> "<"); "f": back.
// Any other direction returns the text unchanged.
QString ConvertModKey(const QString &text, const QString &direction);

// The record's overwriter lists by lookup key (OverwriterKey): true for a mod whose list is not
// empty. A key written twice counts by its first line, as every reading takes it.
QHash<QString, bool> OverwrittenByKey(const IniDocument &doc);
// The lookup key of modName in OverwrittenByKey: its key form as the INI rule matches it.
QString OverwriterKey(const QString &modName);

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
    // its first line. A key whose value reads 0 (ModsValue) is no activated mod and is left
    // out; the next rewrite of "MODS" drops it.
    QList<QPair<QString, int>> ModsEntries() const;
    // Erases "MODS" and writes one key per mod with its position counted from 1.
    void RewriteMods(const QStringList &activated);
    // The overwriter list as read (outer quotes gone), whole however long: empty when none.
    QString Overwriters(const QString &modName) const;
    // Every mod's overwriter list as OverwrittenByKey gives it, from one reading, commits applied.
    QHash<QString, bool> OverwrittenByKey() const;
    void AddOverwriter(const QString &modName, const QString &laterMod);
    // Deletes laterMod from every list (without regard to case), then laterMod's own key.
    void RemoveFromOverwriters(const QString &modName);
    // The commit of an enable, in one atomic replacement of the file: "MODS" rewritten from
    // the activated list (which ends with modName), modName added to each conflicting mod's list.
    void CommitEnable(const QStringList &activated, const QString &modName, const QStringList &conflicting);
    // The commit of a disable, in one atomic replacement: "MODS" rewritten from the activated
    // list (without modName), modName removed from every list, its own key deleted.
    void CommitDisable(const QStringList &activated, const QString &modName);
    // Writes what the commits that an interrupted command left in the commit list (commitlist.h)
    // leave into the file, in one replacement, then deletes the list; folding it again changes
    // nothing. False when there was none. folders are those of the record's mods folder;
    // underway as CheckCommitFold takes it. Raises QvoraError when the list cannot be read or
    // does not agree with the disk (CheckCommitFold; nothing is changed then) or the file
    // cannot be written (the list stays).
    bool FoldCommitList(const TModFolders &folders, const QString &underway);
    // "ModB""ModC" -> "\"ModB\", \"ModC\"".
    static QString ShowList(const QString &readValue);

private:
    // The record's content: the file with a command's commit list applied, so that every
    // reading sees what is committed while the command runs or after it was interrupted. A list
    // that cannot be read is left to the start-up repair, which reports it.
    IniDocument Content() const;
    // Applies the edits in one atomic replacement of the file.
    void Write(const std::function<void(IniDocument &)> &edit);

    friend class TLockedRecord;
    QString FModsFolder;
    QString FPath;
};

// The activation record of a mods folder held in memory through one command that enables and
// disables any number of mods, with the writer lock held all along, so nothing else writes the
// record meanwhile. The record is read once; each change is committed by a line in the commit
// list and made in the copy, and the file is written once, by Write. A record that the copy
// cannot stand for (a second "MODS" section, a name a key cannot carry) gets each change
// written to the file as it comes, with the error it always had.
class TLockedRecord {
public:
    // Takes the lock (TWriterLock::Acquire); the record is read at its first use.
    TLockedRecord(TWriterLock &lock, const QString &modsFolder);
    // Writes what is committed but not written yet, which is only left when an error is already
    // on its way: should that write fail too, the commit list stays, readers of the record
    // apply it, and the next start folds it in. Then lets go of the lock.
    ~TLockedRecord();
    TLockedRecord(const TLockedRecord &) = delete;
    TLockedRecord &operator=(const TLockedRecord &) = delete;

    // As TActivationRecord's, from the copy.
    QList<QPair<QString, int>> ModsEntries();
    QString Overwriters(const QString &modName);
    // The activated list as the commits so far leave it: the "MODS" names at first.
    const QStringList &Activated();
    // The commit of an enable: modName joins the end of the activated list and each
    // conflicting mod's overwriter list. Raises QvoraError when the commit cannot be written;
    // the copy is then as before.
    void CommitEnable(const QString &modName, const QStringList &conflicting);
    // The commit of a disable of the activated list's entry at: it leaves the list and every
    // overwriter list, and its own key goes.
    void CommitDisable(qsizetype at);
    // True while commits wait for Write.
    bool Pending() const;
    // Writes the copy to the file in one replacement and deletes the commit list. Raises
    // QvoraError when the write fails; the commits stay in the list then.
    void Write();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
