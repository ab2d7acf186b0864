/*
 * Tests the paths helpers against a small tree built once in a temporary folder. The tests cover
 * conversion between backslash-separated stored paths and native ones, and splitting off a path's
 * folder. They also cover case-insensitive lookup of paths and of names within a folder, checks
 * that a relative path stays inside or lies within a folder, and the collate orderings.
 * initTestCase must run first, since resolveNoCase and folderNames read the tree, and FDir keeps
 * the tree until the test object is destroyed.
 */
#include "platform/collate.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestPaths : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void conversion_data();
    void conversion();
    void folderOf_data();
    void folderOf();
    void resolveNoCase_data();
    void resolveNoCase();
    void folderNames();
    void folderNamesSpellings();
    void staysInside_data();
    void staysInside();
    void isWithin_data();
    void isWithin();
    void collation();

private:
    // Owns the tree for the object's lifetime and removes it on destruction.
    QTemporaryDir FDir;
    // The tree's path with a trailing slash, so relative names append directly.
    QString FBase;
};

void TestPaths::initTestCase()
{
    QVERIFY(FDir.isValid());
    FBase = FDir.path() + u'/';
    // Folder and file names whose case differs from the spellings the lookups below use.
    QVERIFY(QDir(FBase).mkpath(QStringLiteral("Data/Maps")));
    // Two folders that differ only in case, which needs a case-sensitive file system; they give
    // lookups two candidates for one name.
    QVERIFY(QDir(FBase).mkpath(QStringLiteral("Both")));
    QVERIFY(QDir(FBase).mkpath(QStringLiteral("both")));
    QFile file(FBase + QStringLiteral("Data/Maps/Level1.dat"));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void TestPaths::conversion_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("native");
    // Each row is checked both ways, so the conversion must round-trip: backslashes become slashes
    // and back, a trailing separator is kept, and empty stays empty.
    QTest::newRow("root folder") << "\\" << "/";
    QTest::newRow("folder") << "data\\maps\\" << "data/maps/";
    QTest::newRow("top file") << "\\readme.txt" << "/readme.txt";
    QTest::newRow("empty") << "" << "";
}

void TestPaths::conversion()
{
    QFETCH(QString, stored);
    QFETCH(QString, native);
    QCOMPARE(paths::storedToNative(stored), native);
    QCOMPARE(paths::nativeToStored(native), stored);
}

void TestPaths::folderOf_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("withSlash");
    // folderOf keeps the trailing slash and gives empty when there is no folder; withTrailingSlash
    // appends one only when missing, even after a file name.
    QTest::newRow("file") << "/g/data/x.dat" << "/g/data/" << "/g/data/x.dat/";
    QTest::newRow("folder") << "/g/data/" << "/g/data/" << "/g/data/";
    QTest::newRow("no folder") << "x.dat" << "" << "x.dat/";
}

void TestPaths::folderOf()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, withSlash);
    QCOMPARE(paths::folderOf(path), folder);
    QCOMPARE(paths::withTrailingSlash(path), withSlash);
}

void TestPaths::resolveNoCase_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("existing folders") << "data/maps/" << "Data/Maps/";
    QTest::newRow("existing file") << "DATA/maps/level1.DAT" << "Data/Maps/Level1.dat";
    // Once a part is missing, the rest keep their spelling: new and Sub match nothing, while Data
    // was still corrected.
    QTest::newRow("missing parts keep spelling") << "data/new/Sub/x.dat" << "Data/new/Sub/x.dat";
    QTest::newRow("leading slash ignored") << "/data/" << "Data/";
    // The leading slash is dropped, so / resolves to the base itself.
    QTest::newRow("root relative folder") << "/" << "";
    QTest::newRow("missing at top") << "/readme.TXT" << "readme.TXT";
    // With both and Both on disk an exact match wins; otherwise the first in code-point order
    // wins, and B (0x42) sorts before b (0x62), so BOTH gives Both.
    QTest::newRow("exact match preferred") << "both/" << "both/";
    QTest::newRow("first in code-point order") << "BOTH/" << "Both/";
}

void TestPaths::resolveNoCase()
{
    QFETCH(QString, relative);
    QFETCH(QString, resolved);
    // Results are absolute: the base followed by the corrected relative part.
    QCOMPARE(paths::resolveNoCase(FBase, relative), FBase + resolved);
}

void TestPaths::folderNames()
{
    // resolve returns the stored spelling, or the query unchanged when nothing matches, as new.dat
    // shows before and after add.
    paths::FolderNames names(FBase + QStringLiteral("Data/Maps/"));
    QCOMPARE(names.resolve(QStringLiteral("LEVEL1.dat")), QStringLiteral("Level1.dat"));
    QVERIFY(names.contains(QStringLiteral("level1.dat")));
    QCOMPARE(names.resolve(QStringLiteral("new.dat")), QStringLiteral("new.dat"));
    names.add(QStringLiteral("New.dat"));
    QCOMPARE(names.resolve(QStringLiteral("new.dat")), QStringLiteral("New.dat"));
    names.remove(QStringLiteral("Level1.dat"));
    QVERIFY(!names.contains(QStringLiteral("level1.dat")));
    // A missing folder gives an empty set rather than an error.
    QVERIFY(!paths::FolderNames(FBase + QStringLiteral("missing/")).contains(QStringLiteral("x")));
}

// Several spellings of one name in a folder: an exact match wins, else the first in code-point
// order, however the spellings came and went.
void TestPaths::folderNamesSpellings()
{
    paths::FolderNames names;
    // Ab is added twice, yet one remove takes it out, as the later checks show.
    for (const char *name : {"ab", "Ab", "AB", "Ab"})
        names.add(QString::fromLatin1(name));
    // Code-point order puts AB before Ab (B at 0x42, b at 0x62) and both before ab, so with no
    // exact match aB gives AB.
    QCOMPARE(names.resolve(QStringLiteral("aB")), QStringLiteral("AB"));
    QCOMPARE(names.resolve(QStringLiteral("ab")), QStringLiteral("ab"));
    QCOMPARE(names.resolve(QStringLiteral("Ab")), QStringLiteral("Ab"));
    names.remove(QStringLiteral("AB"));
    // With AB gone, Ab comes first.
    QCOMPARE(names.resolve(QStringLiteral("aB")), QStringLiteral("Ab"));
    names.remove(QStringLiteral("ab"));
    QCOMPARE(names.resolve(QStringLiteral("aB")), QStringLiteral("Ab"));
    names.remove(QStringLiteral("Ab"));
    QVERIFY(!names.contains(QStringLiteral("ab")));
    // With no spelling left, the query comes back unchanged.
    QCOMPARE(names.resolve(QStringLiteral("aB")), QStringLiteral("aB"));
    names.add(QStringLiteral("aB"));
    QCOMPARE(names.resolve(QStringLiteral("AB")), QStringLiteral("aB"));
}

void TestPaths::staysInside_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("inside");
    // Both separators count, so a parent step given with slashes is refused as with backslashes.
    QTest::newRow("top file") << "\\x" << true;
    QTest::newRow("nested") << "a\\b" << true;
    // Only a part made wholly of dots counts as a parent step; names that merely contain dots are
    // fine, and a part of three dots is refused like two.
    QTest::newRow("dots in names") << "a\\..b\\c..\\.x" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("parent inside") << "a\\..\\b" << false;
    QTest::newRow("parent alone") << ".." << false;
    QTest::newRow("parent with slash") << "a/../../x" << false;
    QTest::newRow("parent with trailing dots") << "a\\...\\x" << false;
    // A drive, absolute or drive-relative, a leading slash, or two leading backslashes all point
    // outside.
    QTest::newRow("drive letter") << "C:\\x" << false;
    QTest::newRow("drive relative") << "c:x" << false;
    QTest::newRow("absolute") << "/etc/x" << false;
    QTest::newRow("network path") << "\\\\server\\share\\x" << false;
}

void TestPaths::staysInside()
{
    QFETCH(QString, relative);
    QFETCH(bool, inside);
    QCOMPARE(paths::staysInside(relative), inside);
}

void TestPaths::isWithin_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("within");
    // Comparison goes by whole path parts: trailing slashes are ignored, a sibling sharing a
    // prefix is not within, and case must match exactly.
    QTest::newRow("the folder itself") << "/g/MODS" << "/g/MODS" << true;
    QTest::newRow("the folder itself, slashes differ") << "/g/MODS/" << "/g/MODS" << true;
    QTest::newRow("below") << "/g/MODS/a/b" << "/g/MODS/" << true;
    QTest::newRow("a sibling whose name begins alike") << "/g/MODSX" << "/g/MODS" << false;
    QTest::newRow("the parent") << "/g/" << "/g/MODS/" << false;
    QTest::newRow("letter case counts") << "/g/mods/a" << "/g/MODS" << false;
    QTest::newRow("everything is within the root") << "/g" << "/" << true;
}

void TestPaths::isWithin()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(bool, within);
    QCOMPARE(paths::isWithin(path, folder), within);
}

void TestPaths::collation()
{
    // Ordering ignores case: a before B before c.
    QVERIFY(collate::compareNoCase(QStringLiteral("a"), QStringLiteral("B")) < 0);
    QVERIFY(collate::compareNoCase(QStringLiteral("B"), QStringLiteral("c")) < 0);
    // Equal without regard to case, yet never reported equal: the order stays stable.
    const int ab = collate::compareNoCase(QStringLiteral("a"), QStringLiteral("A"));
    QVERIFY(ab != 0);
    // Checked both ways, so the tie-break is antisymmetric.
    QCOMPARE(collate::compareNoCase(QStringLiteral("A"), QStringLiteral("a")), -ab);
    QVERIFY(collate::equalNoCase(QStringLiteral("Data\\Maps"), QStringLiteral("data\\MAPS")));
    QVERIFY(!collate::equalNoCase(QStringLiteral("data"), QStringLiteral("date")));

    QStringList list{QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("a"),
                     QStringLiteral("C"), QStringLiteral("B")};
    // The list holds a and A, b and B, so it can be strictly ascending only if the tie-break
    // orders each pair; C comes last whatever the ties.
    collate::sortNoCase(list);
    for (qsizetype i = 1; i < list.size(); ++i)
        QVERIFY(collate::compareNoCase(list.at(i - 1), list.at(i)) < 0);
    QCOMPARE(list.at(0).toLower(), QStringLiteral("a"));
    QCOMPARE(list.at(4), QStringLiteral("C"));
    // Re-sorting the same list in list order must leave it strictly ascending under that order's
    // own comparison.
    collate::sortListOrder(list);
    for (qsizetype i = 1; i < list.size(); ++i)
        QVERIFY(collate::compareListOrder(list.at(i - 1), list.at(i)) < 0);
}

// Creates a QCoreApplication and runs the slots.
QTEST_GUILESS_MAIN(TestPaths)
#include "test_paths.moc"
