#pragma once
// The activation record "QVORA.ini" in the mods folder: section "MODS" (the activated list
// in order) and section "DEPENDANCIES" (for each mod, the later mods that overwrote it).
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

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
    // "ModB""ModC" -> "\"ModB\", \"ModC\"".
    static QString ShowList(const QString &readValue);

private:
    QString FPath;
};
