/*
 * Tests the folder and file listing functions against real trees on disk, built fresh in a
 * temporary folder for every test function and data row. makeTree builds each tree, and relativeTo
 * strips the base so expected lists read as short relative paths. The rows pin down the contract:
 * folders come in pre-order with siblings sorted without regard to case; hidden folders are
 * skipped with their content; a missing folder still yields itself; links are never followed; and
 * a callback passed to ReadFolderTree sees folders in the same order as a plain read, with its
 * exception reaching the caller.
 */
#include "engine/allfilesiterator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace {

// Creates the entries, folders ending in "/", below base.
void makeTree(const QString &base, const QStringList &entries)
{
    // A QVERIFY failure here returns from makeTree only, so the calling test records the failure
    // and runs on.
    for (const QString &entry : entries) {
        if (entry.endsWith(u'/')) {
            QVERIFY(QDir(base).mkpath(entry));
        } else {
            // The parent folder is made first, so "root/a/x.txt" gets base + "root/a" before the
            // empty file is opened for writing.
            QVERIFY(QDir(base).mkpath(QFileInfo(base + entry).path()));
            QFile file(base + entry);
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(entry));
        }
    }
}

// Paths that do not start with base get an "<outside>" prefix, so a stray absolute path fails the
// comparison visibly instead of being cut short.
QStringList relativeTo(const QString &base, const QStringList &paths)
{
    QStringList relative;
    for (const QString &path : paths)
        relative.append(path.startsWith(base) ? path.mid(base.size()) : QStringLiteral("<outside>") + path);
    return relative;
}

} // namespace

class TestAllFilesIterator : public QObject {
    Q_OBJECT

private slots:
    void init();
    void folderTree_data();
    void folderTree();
    void fileTreeGroupsFilesByFolder();
    void oneLevelListings();
    void linkLoopEnds();
    void treeHandedOverFolderByFolder_data();
    void treeHandedOverFolderByFolder();

private:
    // init replaces this before every test function and data row, so each gets an empty folder and
    // the previous one is removed.
    std::unique_ptr<QTemporaryDir> FDir;
    QString FBase;
};

void TestAllFilesIterator::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // The trailing slash lets tests append relative entries such as "root/" directly.
    FBase = FDir->path() + QStringLiteral("/");
}

void TestAllFilesIterator::folderTree_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("folders");
    QTest::newRow("pre-order, siblings without regard to case")
        << QStringList{"root/b/", "root/A/z/", "root/A/Y/", "root/a.txt"} << "root/"
        << QStringList{"root/", "root/A/", "root/A/Y/", "root/A/z/", "root/b/"};
    QTest::newRow("hidden folder skipped with its content")
        << QStringList{"root/.git/objects/", "root/data/.cache/", "root/data/x/"} << "root/"
        << QStringList{"root/", "root/data/", "root/data/x/"};
    QTest::newRow("empty folder") << QStringList{"root/"} << "root/" << QStringList{"root/"};
    QTest::newRow("missing folder gives the root only") << QStringList{} << "missing/"
                                                        << QStringList{"missing/"};
    // The last path segment is dropped, so "root/sub" is listed starting from "root/".
    QTest::newRow("path without trailing slash lists its folder")
        << QStringList{"root/sub/"} << "root/sub" << QStringList{"root/", "root/sub/"};
}

void TestAllFilesIterator::folderTree()
{
    QFETCH(QStringList, tree);
    QFETCH(QString, path);
    QFETCH(QStringList, folders);
    makeTree(FBase, tree);
    // The list starts out non-empty, which proves the listing replaces its content rather than
    // appending to it.
    QStringList listed{"left over"};
    ListFolderTree(FBase + path, listed);
    QCOMPARE(relativeTo(FBase, listed), folders);

    QStringList files{"left over"};
    // This also checks that ListFileTree yields the same folder order as ListFolderTree, even
    // though listed is still filled from the call above.
    ListFileTree(FBase + path, files, listed);
    QCOMPARE(relativeTo(FBase, listed), folders);
}

void TestAllFilesIterator::fileTreeGroupsFilesByFolder()
{
    makeTree(FBase, {"b/2.txt", "b/1.txt", "A/z/last", "A/Mid", "A/first", "top.txt", ".hidden",
                     ".hiddenfolder/x", "Top2.txt"});
    QStringList files;
    QStringList folders;
    ListFileTree(FBase, files, folders);
    // The root lists as "" because the path equals FBase.
    QCOMPARE(relativeTo(FBase, folders), QStringList({"", "A/", "A/z/", "b/"}));
    // Files are grouped in folder order and sorted without regard to case within each folder.
    // ".hidden" is listed, but nothing below ".hiddenfolder" is.
    QCOMPARE(relativeTo(FBase, files), QStringList({".hidden", "top.txt", "Top2.txt", "A/first",
                                                    "A/Mid", "A/z/last", "b/1.txt", "b/2.txt"}));
    // Reusing the filled lists shows that a missing folder empties files and leaves only itself in
    // folders.
    ListFileTree(FBase + "missing/", files, folders);
    QVERIFY(files.isEmpty());
    QCOMPARE(relativeTo(FBase, folders), QStringList{"missing/"});
}

void TestAllFilesIterator::oneLevelListings()
{
    makeTree(FBase, {"c.qvora", "B.QVORA", "a.txt", "noext", ".h", "sub/", ".hid/", "Folder/"});
    QStringList list;
    // "*.*" also matches "noext" and the hidden ".h", but never a folder.
    ListFiles(FBase + "*.*", list);
    QCOMPARE(relativeTo(FBase, list), QStringList({".h", "a.txt", "B.QVORA", "c.qvora", "noext"}));
    list.clear();
    // The extension matches without regard to case, so "B.QVORA" is included.
    ListFiles(FBase + "*.qvora", list);
    QCOMPARE(relativeTo(FBase, list), QStringList({"B.QVORA", "c.qvora"}));
    list.clear();
    // Given a file path, ListSubFolders lists the subfolders of that file's folder and skips the
    // hidden ".hid/".
    ListSubFolders(FBase + "a.txt", list);
    QCOMPARE(relativeTo(FBase, list), QStringList({"Folder/", "sub/"}));
}

void TestAllFilesIterator::linkLoopEnds()
{
    makeTree(FBase, {"root/a/x.txt", "root/b/"});
    // "up" loops back to root, "again" points at a sibling, and "self" is a link to a link. None
    // of them appears in either list.
    QVERIFY(QFile::link(FBase + "root", FBase + "root/a/up"));
    QVERIFY(QFile::link(FBase + "root/a", FBase + "root/b/again"));
    QVERIFY(QFile::link(FBase + "root/b/again", FBase + "root/b/self"));
    QStringList files;
    QStringList folders;
    ListFileTree(FBase + "root/", files, folders);
    QCOMPARE(relativeTo(FBase, folders), QStringList({"root/", "root/a/", "root/b/"}));
    QCOMPARE(relativeTo(FBase, files), QStringList{"root/a/x.txt"});
}

void TestAllFilesIterator::treeHandedOverFolderByFolder_data()
{
    QTest::addColumn<int>("branches");
    QTest::addColumn<int>("stopAt"); // the folder whose handling raises; -1: none
    // Each branch holds 4 folders: small trees are read in place, larger ones
    // on a second thread.
    QTest::newRow("small tree") << 1 << -1;
    QTest::newRow("large tree") << 20 << -1;
    QTest::newRow("raise while reading in place") << 20 << 3;
    QTest::newRow("raise while the rest is read aside") << 20 << 30;
}

void TestAllFilesIterator::treeHandedOverFolderByFolder()
{
    QFETCH(int, branches);
    QFETCH(int, stopAt);
    QStringList entries{"root/top.txt"};
    for (int i = 0; i < branches; ++i) {
        // The prefixes alternate, as in "BBranch0" and "bBranch1", so a case-sensitive sort would
        // order them differently.
        const QString branch = QStringLiteral("root/%1Branch%2/").arg(i % 2 ? "b" : "B").arg(i);
        entries << branch + "f1" << branch + "Sub/f2" << branch + "Sub/deep/F3" << branch + "sub2/";
    }
    makeTree(FBase, entries);
    const TFolderTree expected = ReadFolderTree(FBase + "root/");
    // Each branch contributes itself, Sub, Sub/deep and sub2, plus one for root: 20 branches give
    // 81 folders.
    QCOMPARE(expected.Folders.size(), 1 + 4 * branches);

    QStringList handed;
    QList<QStringList> handedFiles;
    // The throw fires when folder index stopAt is reached; -1 never matches.
    const auto each = [&](const QString &folder, const QList<fileops::FolderEntry> &files) {
        if (handed.size() == stopAt)
            throw std::runtime_error("stop");
        handed.append(folder);
        handedFiles.append(QStringList());
        for (const fileops::FolderEntry &file : files)
            handedFiles.last().append(file.Name);
    };
    TFolderTree tree;
    try {
        tree = ReadFolderTree(FBase + "root/", each);
        QCOMPARE(stopAt, -1);
    } catch (const std::runtime_error &) {
        QCOMPARE(handed.size(), stopAt);
        // Exactly the folders before stopAt were handed over, in the plain read's order.
        QCOMPARE(handed, expected.Folders.mid(0, stopAt));
        return;
    }
    QCOMPARE(handed, expected.Folders);
    QCOMPARE(tree.Folders, expected.Folders);
    QCOMPARE(tree.Files.size(), expected.Files.size());
    // Files is indexed in step with Folders, so entry i holds the files of folder i.
    for (qsizetype i = 0; i < expected.Files.size(); ++i) {
        QStringList names;
        for (const fileops::FolderEntry &file : expected.Files.at(i))
            names.append(file.Name);
        QCOMPARE(handedFiles.at(i), names);
        QCOMPARE(tree.Files.at(i).size(), names.size());
        for (qsizetype j = 0; j < names.size(); ++j)
            QCOMPARE(tree.Files.at(i).at(j).Name, names.at(j));
    }
}

QTEST_GUILESS_MAIN(TestAllFilesIterator)
#include "test_allfilesiterator.moc"
