/*
 * Checks the mods folder's activation record: the ordered activated mods of its MODS section, the
 * overwriter lists of DEPENDANCIES, the key form of mod names, and the commit list that carries
 * changes made under the writer lock until they are written. Each case writes record bytes into a
 * temporary folder and builds a TActivationRecord or TLockedRecord over it. It then compares what
 * the record reads, and the file's bytes, with the expected ones. The held cases run each change
 * sequence twice, once committed straight to the file and once held in memory. Both runs must read
 * the same at every step and leave records with the same meaning. Commit-list cases check that
 * readers apply an interrupted run's list and that folding writes it once. A malformed list must
 * be refused with nothing changed.
 */
#include "engine/activationrecord.h"
#include "engine/folders.h"
#include "engine/writerlock.h"
#include "platform/inidocument.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Rows with this value write no record beforehand. Passed to ReadBytes, it is what an absent file
// reads as, so an expected NoFile means the file must not exist.
const QByteArray NoFile("<no file>");

// The record as its readers see it: each section's keys and values in order, sections sorted
// (where a rewritten section ends up in the file does not change what it says).
QStringList Meaning(const QByteArray &bytes)
{
    // The record is always written with CRLF line ends in these cases, so splitting on them gives
    // the file's lines.
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    const IniDocument doc(QStringLiteral("record"), lines);
    QStringList sections;
    // The section name is the bracketed line without its brackets. A section that appears twice is
    // listed once, so its entries are read by a single entries call.
    for (const QString &line : lines)
        if (line.startsWith(u'[') && line.endsWith(u']') && !sections.contains(line.mid(1).chopped(1)))
            sections << line.mid(1).chopped(1);
    // Sorting makes a rewritten section that moved to the end of the file compare equal to one
    // that stayed in place.
    sections.sort();
    QStringList meaning;
    for (const QString &section : sections)
        for (const QPair<QString, QString> &entry : doc.entries(section))
            meaning << section + u'/' + entry.first + u'=' + entry.second;
    return meaning;
}

} // namespace

class TestActivationRecord : public QObject {
    Q_OBJECT

private slots:
    void convertModKey_data();
    void convertModKey();
    void forGame_data();
    void forGame();
    void rewriteMods_data();
    void rewriteMods();
    void readMods_data();
    void readMods();
    void overwriters_data();
    void overwriters();
    void showList_data();
    void showList();
    void heldRecordIsReadOnce();
    void heldCommitsEqualDirectCommits_data();
    void heldCommitsEqualDirectCommits();
    void interruptedRunIsFoldedIn_data();
    void interruptedRunIsFoldedIn();
    void failedWriteKeepsTheCommits();
};

void TestActivationRecord::convertModKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("result");

    // Direction "t" turns every = into : and only a leading [ into <. Direction "f" does the
    // reverse.
    QTest::newRow("to: = becomes :") << "a=b" << "t" << "a:b";
    QTest::newRow("to: leading [ becomes <") << "[x]" << "t" << "<x]";
    QTest::newRow("to: every = but only the first [") << "[a=b=[c]" << "t" << "<a:b:[c]";
    QTest::newRow("to: plain name unchanged") << "HiRes Pack" << "t" << "HiRes Pack";
    QTest::newRow("from: : becomes =") << "a:b" << "f" << "a=b";
    QTest::newRow("from: leading < becomes [") << "<x]" << "f" << "[x]";
    QTest::newRow("from: every : but only the first <") << "<a:b:<c]" << "f" << "[a=b=<c]";
    // Directions are matched case-sensitively, and any other direction returns the text unchanged.
    QTest::newRow("upper-case T is no direction") << "a=b" << "T" << "a=b";
    QTest::newRow("upper-case F is no direction") << "<x]" << "F" << "<x]";
    QTest::newRow("other direction") << "[a=b]" << "x" << "[a=b]";
    QTest::newRow("empty direction") << "[a=b]" << "" << "[a=b]";
}

void TestActivationRecord::convertModKey()
{
    QFETCH(QString, text);
    QFETCH(QString, direction);
    QFETCH(QString, result);
    QCOMPARE(ConvertModKey(text, direction), result);
    // The "t" rows also round-trip. For example, "[a=b=[c]" becomes "<a:b:[c]", and "f" turns that
    // back, leaving the inner [ as it was.
    if (direction == u"t")
        QCOMPARE(ConvertModKey(result, QStringLiteral("f")), text);
}

void TestActivationRecord::forGame_data()
{
    QTest::addColumn<QString>("game");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mods");

    // Both inputs are normalised to one trailing slash: "/games/Vale" and "MODS" give
    // "/games/Vale/MODS/", and "My Mods/" gains no second slash.
    QTest::newRow("folders with slashes") << "/games/Vale/" << "MODS" << "/games/Vale/MODS/";
    QTest::newRow("game without slash") << "/games/Vale" << "MODS" << "/games/Vale/MODS/";
    QTest::newRow("name with slash") << "/games/Vale/" << "My Mods/" << "/games/Vale/My Mods/";
}

void TestActivationRecord::forGame()
{
    QFETCH(QString, game);
    QFETCH(QString, name);
    QFETCH(QString, mods);
    const TModFolders folders = TModFolders::ForGame(game, name);
    QVERIFY(folders.Game.endsWith(u'/'));
    QCOMPARE(folders.Mods, mods);
    // Backup, Logs, the record file and the install logs all derive from the mods folder path.
    QCOMPARE(folders.Backup, mods + "!BACKUP/");
    QCOMPARE(folders.Logs, mods + "!INSTLOGS/");
    QCOMPARE(folders.ActivationRecord(), mods + "QVORA.ini");
    QCOMPARE(folders.InstallLog(QStringLiteral("HiRes")), mods + "!INSTLOGS/HiRes install.log");
}

void TestActivationRecord::rewriteMods_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("activated");
    QTest::addColumn<QByteArray>("after");

    // Positions count from 1 in list order, whatever the names sort to. "a=b" is written as "a:b"
    // and "[x]" as "<x]".
    QTest::newRow("positions from 1 in list order, key form")
        << NoFile << QStringList{"Zeta", "Alpha", "a=b", "[x]"}
        << QByteArray("[MODS]\r\nZeta=1\r\nAlpha=2\r\na:b=3\r\n<x]=4\r\n");
    // The whole MODS section, with the blank line after it, is removed and written anew at the
    // end, while DEPENDANCIES keeps its content.
    QTest::newRow("rewritten whole at the end, other sections kept")
        << QByteArray("[MODS]\r\nOld=1\r\nAlpha=2\r\n\r\n[DEPENDANCIES]\r\nAlpha=\"Beta\"\r\n")
        << QStringList{"Alpha", "Beta"}
        << QByteArray("[DEPENDANCIES]\r\nAlpha=\"Beta\"\r\n[MODS]\r\nAlpha=1\r\nBeta=2\r\n");
    // An empty list removes the section header as well, not just its keys.
    QTest::newRow("empty list erases the section")
        << QByteArray("[MODS]\r\nAlpha=1\r\n[DEPENDANCIES]\r\n") << QStringList()
        << QByteArray("[DEPENDANCIES]\r\n");

    QStringList many;
    QByteArray manyBytes("[MODS]\r\n");
    // The names run from "Mod 1000" down to "Mod 1", so "Mod 1000" gets position 1 and "Mod 1"
    // gets 1000, replacing its old "Mod 1=1".
    for (int i = 1; i <= 1000; ++i) {
        many.append(QStringLiteral("Mod %1").arg(1001 - i));
        manyBytes += QStringLiteral("Mod %1=%2\r\n").arg(1001 - i).arg(i).toUtf8();
    }
    QTest::newRow("1000 mods") << QByteArray("[MODS]\r\nMod 1=1\r\n") << many << manyBytes;
}

void TestActivationRecord::rewriteMods()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, activated);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    const TModFolders folders = TModFolders::ForGame(dir.path(), QStringLiteral("MODS"));
    // QTemporaryDir only makes the game folder, and the record lives inside the mods folder, which
    // must exist before it is written.
    QVERIFY(QDir().mkpath(folders.Mods));
    if (before != NoFile)
        WriteBytes(folders.ActivationRecord(), before);

    TActivationRecord record(folders.Mods);
    record.RewriteMods(activated);
    QCOMPARE(ReadBytes(folders.ActivationRecord(), NoFile), after);
    // After a rewrite the record's own view matches the file: names in list order, each valued by
    // its 1-based position.
    QCOMPARE(record.ActivatedInOrder(), activated);
    const QList<QPair<QString, int>> entries = record.ModsEntries();
    QCOMPARE(entries.size(), activated.size());
    for (qsizetype i = 0; i < activated.size(); ++i)
        QCOMPARE(entries.at(i), qMakePair(activated.at(i), int(i + 1)));
    if (!activated.isEmpty())
        QCOMPARE(record.ModsValue(activated.last()), int(activated.size()));
}

void TestActivationRecord::readMods_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("mod");
    QTest::addColumn<int>("value");

    // A key whose value reads 0 is no activated mod.
    const QByteArray record("[mods]\r\nZ=2\r\nA=1\r\na:b=7\r\nOff=0\r\n<x]=3\r\nJunk=abc\r\n");
    // Order follows the file (Z before A), not the numbers. The lookup of "z" finds "Z" regardless
    // of case.
    QTest::newRow("file order, not the numbers") << record << QStringList{"Z", "A", "a=b", "[x]"} << "z" << 2;
    // "a=b" is looked up through its key form "a:b", so its value is 7.
    QTest::newRow("value through the key form") << record << QStringList{"Z", "A", "a=b", "[x]"} << "a=b" << 7;
    QTest::newRow("value of [x]") << record << QStringList{"Z", "A", "a=b", "[x]"} << "[x]" << 3;
    QTest::newRow("value 0: not activated") << record << QStringList{"Z", "A", "a=b", "[x]"} << "Off" << 0;
    QTest::newRow("not an integer reads 0") << record << QStringList{"Z", "A", "a=b", "[x]"} << "Junk" << 0;
    QTest::newRow("absent reads 0") << record << QStringList{"Z", "A", "a=b", "[x]"} << "Other" << 0;
    QTest::newRow("no file") << NoFile << QStringList() << "A" << 0;
    // "a=0" is a duplicate of "A" ignoring case, so A keeps its first value 1. "B=5" is dropped,
    // and B appears once with 2.
    const QByteArray twice("[MODS]\r\nA=1\r\nB=2\r\na=0\r\nB=5\r\n");
    QTest::newRow("duplicated key: its first value") << twice << QStringList{"A", "B"} << "A" << 1;
    QTest::newRow("duplicated key: listed once") << twice << QStringList{"A", "B"} << "b" << 2;
}

void TestActivationRecord::readMods()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, order);
    QFETCH(QString, mod);
    QFETCH(int, value);

    QTemporaryDir dir;
    if (before != NoFile)
        WriteBytes(dir.filePath(QStringLiteral("QVORA.ini")), before);
    // The record is built on the mods folder path with its trailing slash, the form that ForGame
    // produces.
    const TActivationRecord record(dir.path() + u'/');
    QCOMPARE(record.ActivatedInOrder(), order);
    QCOMPARE(record.ModsValue(mod), value);
    const QList<QPair<QString, int>> entries = record.ModsEntries();
    QStringList names;
    for (const auto &entry : entries) {
        names.append(entry.first);
        // Any listed entry whose name matches the looked-up mod ignoring case must carry the same
        // value that ModsValue returned.
        if (entry.first.compare(mod, Qt::CaseInsensitive) == 0)
            QCOMPARE(entry.second, value);
    }
    QCOMPARE(names, order);
}

void TestActivationRecord::overwriters_data()
{
    QTest::addColumn<QByteArray>("before");
    // "add:Mod:LaterMod" or "remove:LaterMod", in order.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("mod");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QByteArray>("after");

    // Each later mod is stored wrapped in quotes. Overwriters returns the value with only the
    // outer quotes removed.
    QTest::newRow("one later mod stored in quotes, read without")
        << NoFile << QStringList{"add:ModA:ModB"} << "ModA" << "ModB"
        << QByteArray("[DEPENDANCIES]\r\nModA=\"ModB\"\r\n");
    // "moda" finds ModA's key regardless of case. The new name is appended inside the quotes, so
    // the value reads ModB""ModC.
    QTest::newRow("a second one appended back to back")
        << QByteArray("[DEPENDANCIES]\r\nModA=\"ModB\"\r\n") << QStringList{"add:moda:ModC"} << "ModA"
        << "ModB\"\"ModC" << QByteArray("[DEPENDANCIES]\r\nModA=\"ModB\"\"ModC\"\r\n");
    // Removing the last name keeps the key with an empty value rather than deleting it.
    QTest::newRow("removing the only one reads empty")
        << QByteArray("[DEPENDANCIES]\r\nModA=\"ModB\"\r\n") << QStringList{"remove:ModB"} << "ModA" << ""
        << QByteArray("[DEPENDANCIES]\r\nModA=\r\n");
    // "modc" is removed from ModA's list, "MODC" from ModB's, and ModC's own key is deleted, all
    // ignoring case. ModE's list does not name it and is unchanged.
    QTest::newRow("removed from every list without regard to case, own key deleted")
        << QByteArray("[DEPENDANCIES]\r\nModA=\"ModB\"\"ModC\"\"ModD\"\r\nModB=\"MODC\"\r\nModC=\"ModD\"\r\nModE=\"ModD\"\r\n")
        << QStringList{"remove:modc"} << "ModA" << "ModB\"\"ModD"
        << QByteArray("[DEPENDANCIES]\r\nModA=\"ModB\"\"ModD\"\r\nModB=\r\nModE=\"ModD\"\r\n");
    // Only whole names match: "ModB" leaves "ModBB" alone, and "B" leaves "BB" alone, so the file
    // is unchanged.
    QTest::newRow("a name is removed whole, not inside another")
        << QByteArray("[DEPENDANCIES]\r\nModA=\"ModBB\"\"BB\"\r\n") << QStringList{"remove:ModB", "remove:B"}
        << "ModA" << "ModBB\"\"BB" << QByteArray("[DEPENDANCIES]\r\nModA=\"ModBB\"\"BB\"\r\n");
    // A value of two quotes reads as an empty list, and adding ModD replaces it rather than
    // appending after it.
    QTest::newRow("two quotes read as empty, then added to")
        << QByteArray("[DEPENDANCIES]\r\nModA=\"\"\r\n") << QStringList{"add:ModA:ModD"} << "ModA" << "ModD"
        << QByteArray("[DEPENDANCIES]\r\nModA=\"ModD\"\r\n");
    // [x]=y is stored under its key form, and removing it deletes that key as well as its entry in
    // ModA's list.
    QTest::newRow("names in key form")
        << NoFile << QStringList{"add:[x]=y:ModB", "add:ModA:[x]=y", "remove:[x]=y"} << "ModA" << ""
        << QByteArray("[DEPENDANCIES]\r\nModA=\r\n");
    QTest::newRow("other sections untouched")
        << QByteArray("[MODS]\r\nModA=1\r\nModB=2\r\n\r\n[DEPENDANCIES]\r\nModA=\"ModB\"\r\n")
        << QStringList{"remove:ModB"} << "ModA" << ""
        << QByteArray("[MODS]\r\nModA=1\r\nModB=2\r\n\r\n[DEPENDANCIES]\r\nModA=\r\n");
    // Key A appears on two lines (A and a), so two removals are made, both on the first line. The
    // value "B"B" loses both Bs and keeps one quote, while a="C" stays.
    QTest::newRow("a key on two lines: one removal per line, both through the first line")
        << QByteArray("[DEPENDANCIES]\r\nA=\"B\"B\"\r\nOther=\"B\"\r\na=\"C\"\r\n") << QStringList{"remove:B"}
        << "A" << "\"" << QByteArray("[DEPENDANCIES]\r\nA=\"\r\nOther=\r\na=\"C\"\r\n");
    // B's own key line is deleted, after which Overwriters("b") finds the later line b="D". A's
    // first line loses B, and a="B" is not touched.
    QTest::newRow("a key's second line read once its first is deleted")
        << QByteArray("[DEPENDANCIES]\r\nA=\"B\"\"C\"\r\na=\"B\"\r\nB=\"\"\r\nb=\"D\"\r\n")
        << QStringList{"remove:B"} << "b" << "D"
        << QByteArray("[DEPENDANCIES]\r\nA=\"C\"\r\na=\"B\"\r\nb=\"D\"\r\n");
    // With no record and nothing to remove, no file is created.
    QTest::newRow("nothing to remove writes nothing")
        << NoFile << QStringList{"remove:ModB"} << "ModA" << "" << NoFile;

    // Past the 2047 characters of an ordinary read: the whole list survives changes.
    QStringList names;
    // Each name has 20 characters, so the stored value is 120 * 20 + 119 * 2 separator characters
    // + 2 outer quotes = 2640 characters.
    for (int i = 0; i < 120; ++i)
        names.append(QStringLiteral("Later mod number %1").arg(i, 3, 10, QChar(u'0')));
    const QByteArray longBefore = "[DEPENDANCIES]\r\nBase=\"" + names.join(QStringLiteral("\"\"")).toUtf8() + "\"\r\n";
    // The expected list drops "Later mod number 060" and ends with "Last one", because an added
    // name goes at the end.
    const QString removed = names.takeAt(60);
    names.append(QStringLiteral("Last one"));
    QTest::newRow("long list kept whole")
        << longBefore << QStringList{"add:Base:Last one", "remove:" + removed} << "Base"
        << names.join(QStringLiteral("\"\""))
        << QByteArray("[DEPENDANCIES]\r\nBase=\"" + names.join(QStringLiteral("\"\"")).toUtf8() + "\"\r\n");
}

void TestActivationRecord::overwriters()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, steps);
    QFETCH(QString, mod);
    QFETCH(QString, list);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QVORA.ini"));
    if (before != NoFile)
        WriteBytes(path, before);
    TActivationRecord record(dir.path() + u'/');
    for (const QString &step : steps) {
        // Steps are split on ':', so the mod names used here contain none. Key-form names use '='
        // instead.
        const QStringList parts = step.split(u':');
        if (parts.at(0) == u"add")
            record.AddOverwriter(parts.at(1), parts.at(2));
        else
            record.RemoveFromOverwriters(parts.at(1));
    }
    QCOMPARE(record.Overwriters(mod), list);
    // An expected NoFile requires that no record was written at all.
    QCOMPARE(ReadBytes(path, NoFile), after);
}

void TestActivationRecord::showList_data()
{
    QTest::addColumn<QString>("readValue");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one") << "ModB" << "\"ModB\"";
    // The read value is split at each doubled quote, and every name is shown quoted and joined
    // with ", ".
    QTest::newRow("two") << "ModB\"\"ModC" << "\"ModB\", \"ModC\"";
    QTest::newRow("three") << "A\"\"B\"\"C" << "\"A\", \"B\", \"C\"";
}

void TestActivationRecord::showList()
{
    QFETCH(QString, readValue);
    QFETCH(QString, shown);
    QCOMPARE(TActivationRecord::ShowList(readValue), shown);
}

// While held, the record is read once: later reads come from memory, also when the file changes
// behind the hold's back; commits go to the commit list and the copy, and the file is written
// once, by Write, after which the list is gone.
void TestActivationRecord::heldRecordIsReadOnce()
{
    QTemporaryDir dir;
    const TModFolders folders = TModFolders::ForGame(dir.path(), QStringLiteral("MODS"));
    // Making the logs folder also makes the mods folder above it, where the record is written.
    QVERIFY(QDir().mkpath(folders.Logs));
    WriteBytes(folders.ActivationRecord(), "[MODS]\r\nA=1\r\nB=2\r\n[DEPENDANCIES]\r\nA=\"B\"\r\n");
    // The held record is built on the writer lock, which stays taken for the whole test.
    TWriterLock lock(folders);
    TLockedRecord held(lock, folders.Mods);
    QCOMPARE(held.Overwriters("a"), QString("B"));
    // The file is overwritten behind the hold's back. The held copy, read at construction, must
    // not see it.
    WriteBytes(folders.ActivationRecord(), "[MODS]\r\nC=1\r\n");
    QCOMPARE(held.Overwriters("A"), QString("B"));
    QCOMPARE(held.ModsEntries(), (QList<QPair<QString, int>>{{"A", 1}, {"B", 2}}));
    held.CommitEnable("C", {"B"});
    QCOMPARE(ReadBytes(folders.ActivationRecord()), QByteArray("[MODS]\r\nC=1\r\n"));
    // In memory, C now overwrites B, though the file still holds only the replacement bytes.
    QCOMPARE(held.Overwriters("B"), QString("C"));
    QVERIFY(held.Pending());
    QVERIFY(QFileInfo::exists(folders.CommitList()));
    held.Write();
    // Write starts from the held copy, not the replaced file. DEPENDANCIES gains B="C" and MODS is
    // rewritten at the end with C at position 3.
    QCOMPARE(ReadBytes(folders.ActivationRecord()),
             QByteArray("[DEPENDANCIES]\r\nA=\"B\"\r\nB=\"C\"\r\n[MODS]\r\nA=1\r\nB=2\r\nC=3\r\n"));
    QVERIFY(!QFileInfo::exists(folders.CommitList()));
    QVERIFY(!held.Pending());
}

void TestActivationRecord::heldCommitsEqualDirectCommits_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("activated");
    // "+Mod:Other,Other" enables Mod over those; "-Mod" disables it; in this order.
    QTest::addColumn<QStringList>("changes");
    // False where the case makes held commits write the file straight away, as for a second MODS
    // section or a name that cannot be a key.
    QTest::addColumn<bool>("heldBack"); // the file stays as it was until Write

    QTest::newRow("a run of disables")
        << QByteArray("[MODS]\r\nA=1\r\nB=2\r\nC=3\r\n") << QStringList{"A", "B", "C"} << QStringList{"-C", "-B"} << true;
    QTest::newRow("overwriter lists change at each step, in memory")
        << QByteArray("[MODS]\r\nA=1\r\nB=2\r\nC=3\r\n\r\n[DEPENDANCIES]\r\nA=\"B\"\"c\"\r\nB=\"C\"\r\nC=\r\n"
                      "[Other]\r\nx=1\r\n")
        << QStringList{"A", "B", "C"} << QStringList{"-C", "-B", "-A"} << true;
    QTest::newRow("enables and disables mixed, a mod back at the end")
        << QByteArray("[MODS]\r\nA=1\r\nB=2\r\n[DEPENDANCIES]\r\nA=\"B\"\r\n") << QStringList{"A", "B"}
        << QStringList{"+C:A,B", "+D:C", "-D", "-C", "-B", "+B:A", "+D:A,B"} << true;
    // Capital sharp s (U+1E9E) is the mod, while its overwriter list names small sharp s (U+00DF).
    // Both runs must treat the pair alike.
    QTest::newRow("a list names the mod in another letter case")
        << QByteArray("[MODS]\r\nA=1\r\n\u1E9E=2\r\n[DEPENDANCIES]\r\nA=\"\u00DF\"\r\n")
        << QStringList{"A", "\u1E9E"} << QStringList{"-\u1E9E", "-A"} << true;
    QTest::newRow("keys on several lines, stray quotes")
        << QByteArray("[DEPENDANCIES]\r\nA=\"C\"B\"\r\na=\"C\"\r\nB = \"C\"\"C\"\r\nC=\r\nc=\"A\"\r\n[MODS]\r\nA=1\r\nB=2\r\nC=3\r\n")
        << QStringList{"A", "B", "C"} << QStringList{"-C", "-B", "-A"} << true;
    // A second MODS section holds B and C. Both runs must still agree, with each change reaching
    // the file as it comes.
    QTest::newRow("a second MODS section: each change written as it comes")
        << QByteArray("[MODS]\r\nA=1\r\n[MODS]\r\nB=2\r\nC=3\r\n") << QStringList{"A"}
        << QStringList{"+D:A", "-A"} << false;
    // "x\ny" contains a line break and cannot be a key. Both runs must end with the same error
    // after the first enable.
    QTest::newRow("a name that cannot be a key: written at once, raising as before")
        << QByteArray("[MODS]\r\nA=1\r\n") << QStringList{"A"} << QStringList{"+B:A", "+x\ny:A"} << false;
    // The empty key under DEPENDANCIES stops the run with an error. The held run must raise the
    // same error at the same step.
    QTest::newRow("a list that cannot be written back raises as before")
        << QByteArray("[MODS]\r\nA=1\r\nB=2\r\nC=3\r\n[DEPENDANCIES]\r\n=\"B\"\r\n") << QStringList{"A", "B", "C"}
        << QStringList{"-C", "-B", "-A"} << true;
}

// Changes held in memory, committed by the commit list and written once leave the same record,
// and let every step read the same, as one commit per change written to the file.
void TestActivationRecord::heldCommitsEqualDirectCommits()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, activated);
    QFETCH(QStringList, changes);
    QFETCH(bool, heldBack);

    QTemporaryDir dir;
    const TModFolders folders = TModFolders::ForGame(dir.path(), QStringLiteral("MODS"));
    QVERIFY(QDir().mkpath(folders.Logs));
    TWriterLock lock(folders);
    // The steps, what each read before it, and the error that ended them.
    const auto run = [&](bool held) {
        // Each run restarts from the same bytes, so the direct and held runs see identical
        // starting records.
        WriteBytes(folders.ActivationRecord(), before);
        QStringList list = activated;
        QStringList seen;
        // The optional lets the held run create the hold and destroy it again inside the lambda,
        // releasing it before the runs are compared.
        std::optional<TLockedRecord> hold;
        if (held)
            hold.emplace(lock, folders.Mods);
        for (const QString &change : changes) {
            const QString mod = change.mid(1).section(u':', 0, 0);
            const QStringList over = change.section(u':', 1).split(u',', Qt::SkipEmptyParts);
            // A fresh record is built on each step, so the direct run reads the file as the
            // previous commit left it.
            TActivationRecord record(folders.Mods);
            // The overwriters read before each change are recorded, so every intermediate state is
            // compared, not just the end.
            seen << (held ? hold->Overwriters(mod) : record.Overwriters(mod));
            QStringList next = list;
            if (change.startsWith(u'+'))
                next << mod;
            else
                next.removeAt(list.indexOf(mod));
            const std::optional<QString> error = ErrorOf([&] {
                if (change.startsWith(u'+'))
                    held ? hold->CommitEnable(mod, over) : record.CommitEnable(next, mod, over);
                else
                    held ? hold->CommitDisable(list.indexOf(mod)) : record.CommitDisable(next, mod);
            });
            // An error from the commit ends the run and its text joins the recorded reads. The
            // list is not advanced to next.
            if (error) {
                seen << *error;
                break;
            }
            list = next;
        }
        if (held) {
            // Before writing, the run notes whether the file is still the starting bytes, which is
            // what heldBack predicts.
            seen << (ReadBytes(folders.ActivationRecord()) == before ? "held back" : "written");
            hold->Write();
            hold.reset();
        }
        return qMakePair(seen, ReadBytes(folders.ActivationRecord()));
    };
    const auto [directSteps, direct] = run(false);
    const auto [heldSteps, held] = run(true);
    // The held reads must equal the direct ones, with the held-back marker appended last.
    QCOMPARE(heldSteps, QStringList(directSteps) << (heldBack ? "held back" : "written"));
    // Only the meaning is compared, because held and direct writes may place sections in different
    // orders.
    QCOMPARE(Meaning(held), Meaning(direct));
    // Neither run may leave a commit list behind, including runs that stopped on an error.
    QVERIFY(!QFileInfo::exists(folders.CommitList()));
}

void TestActivationRecord::interruptedRunIsFoldedIn_data()
{
    QTest::addColumn<QByteArray>("commits");
    QTest::addColumn<QByteArray>("after"); // NoFile: refused, nothing changed

    // Each line after this header is tab-separated: a verb, the mod, and for ENABLE the mods it
    // overwrites.
    const QByteArray header("QVORA commits 1\r\n");
    QTest::newRow("enables and a disable")
        << header + "ENABLE\tC\tA\r\nENABLE\tD\r\nDISABLE\tB\r\n"
        << QByteArray("[DEPENDANCIES]\r\nA=\"C\"\r\n[MODS]\r\nA=1\r\nC=2\r\nD=3\r\n");
    QTest::newRow("a last line cut short counts for nothing")
        << header + "ENABLE\tC\tA\r\nDISABLE\tB" << QByteArray("[DEPENDANCIES]\r\nA=\"B\"\"C\"\r\n[MODS]\r\nA=1\r\nB=2\r\nC=3\r\n");
    QTest::newRow("a disable of the overwriter")
        << header + "DISABLE\tB\r\n" << QByteArray("[DEPENDANCIES]\r\nA=\r\n[MODS]\r\nA=1\r\n");
    // An empty expected result means FoldCommitList reports nothing folded and the record stays as
    // it was.
    QTest::newRow("a header cut short committed nothing") << QByteArray("QVORA comm") << QByteArray();
    QTest::newRow("not a commit list") << QByteArray("[MODS]\r\nX=1\r\n") << NoFile;
    // The ".." name, like any line that is not this program's form, makes the whole list refused.
    QTest::newRow("a name no folder could have") << header + "ENABLE\t..\r\n" << NoFile;
    QTest::newRow("a disable with a list") << header + "DISABLE\tB\tA\r\n" << NoFile;
}

// A command killed before it wrote the record leaves its commit list: every reading of the record
// applies it, and folding it in writes the same into the file and deletes the list. A list that
// is not one of this program's is refused with nothing changed, and readers ignore it.
void TestActivationRecord::interruptedRunIsFoldedIn()
{
    QFETCH(QByteArray, commits);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    const TModFolders folders = TModFolders::ForGame(dir.path(), QStringLiteral("MODS"));
    QVERIFY(QDir().mkpath(folders.Logs));
    // As the lists leave them: A, C and D enabled (C over A's file), B disabled.
    for (const char *mod : {"A", "B", "C", "D"})
        QVERIFY(QDir().mkpath(folders.ModFolder(mod)));
    // A and C share \x.dat in their install logs, matching the list's "C over A". D has a file of
    // its own.
    for (const auto &[mod, line] : {std::pair{"A", "\\x.dat\r\n"}, {"C", "\\x.dat\r\n"}, {"D", "\\d.dat\r\n"}}) {
        WriteBytes(folders.InstallLog(mod), line);
        WriteBytes(folders.InstallFacts(mod), "QVORA install facts 1\r\n");
    }
    const QByteArray before("[MODS]\r\nA=1\r\nB=2\r\n[DEPENDANCIES]\r\nA=\"B\"\r\n");
    WriteBytes(folders.ActivationRecord(), before);
    WriteBytes(folders.CommitList(), commits);
    TActivationRecord record(folders.Mods);
    if (after == NoFile) {
        // Readers ignore a refused list and see only the file's A and B.
        QCOMPARE(record.ActivatedInOrder(), (QStringList{"A", "B"}));
        const std::optional<QString> error = ErrorOf([&] { record.FoldCommitList(folders, {}); });
        // The refusal names the commit list's path and changes neither the record nor the list.
        QVERIFY(error && error->contains(folders.CommitList()));
        QCOMPARE(ReadBytes(folders.ActivationRecord()), before);
        QVERIFY(QFileInfo::exists(folders.CommitList()));
        return;
    }
    // Readers already apply the list, so what they see before the fold must equal what they see
    // after it.
    const QStringList seen = record.ActivatedInOrder();
    // The fold reports true only when the list committed something. The cut header gives false and
    // leaves the file as before.
    QCOMPARE(record.FoldCommitList(folders, {}), !after.isEmpty());
    const QByteArray expected = after.isEmpty() ? before : after;
    QCOMPARE(ReadBytes(folders.ActivationRecord()), expected);
    QCOMPARE(record.ActivatedInOrder(), seen);
    QVERIFY(!QFileInfo::exists(folders.CommitList()));
    // Folding the same list again into the record that holds it changes nothing.
    WriteBytes(folders.CommitList(), commits);
    // The record already contains the list's effect, so folding it a second time must not change
    // the file.
    record.FoldCommitList(folders, {});
    QCOMPARE(ReadBytes(folders.ActivationRecord()), expected);
}

void TestActivationRecord::failedWriteKeepsTheCommits()
{
    QTemporaryDir dir;
    const TModFolders folders = TModFolders::ForGame(dir.path(), QStringLiteral("MODS"));
    QVERIFY(QDir().mkpath(folders.Logs));
    WriteBytes(folders.ActivationRecord(), "[MODS]\r\nA=1\r\nB=2\r\n");
    TWriterLock lock(folders);
    TLockedRecord held(lock, folders.Mods);
    // Index 1 in the activated A, B is B. The commit goes to the list and memory only.
    held.CommitDisable(1);
    // A folder in the record's place: it can be neither read nor replaced.
    QVERIFY(QFile::remove(folders.ActivationRecord()));
    // A folder at the record's path makes the Write fail.
    QVERIFY(QDir().mkdir(folders.ActivationRecord()));
    const std::optional<QString> error = ErrorOf([&] { held.Write(); });
    QVERIFY(error && error->contains("QVORA.ini"));
    // After the failed write, the commit is still pending and the list on disk still holds its
    // single DISABLE line.
    QVERIFY(held.Pending());
    QCOMPARE(ReadBytes(folders.CommitList()), QByteArray("QVORA commits 1\r\nDISABLE\tB\r\n"));
}

QTEST_GUILESS_MAIN(TestActivationRecord)
#include "test_activationrecord.moc"
