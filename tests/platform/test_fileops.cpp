/*
 * Exercises the fileops and fileattr helpers on a fresh temporary folder for each test: moves that
 * never replace, also across file systems, copies that keep mode and modification time, copies
 * through already opened folders, deleting, the read-only attribute, folder listing and existence
 * checks. init builds a new FDir before every slot, and FBase ends with a slash so paths are made
 * by appending names. Results are checked through Qt's file classes and two helpers, entriesOf for
 * everything a folder holds and modeOf for the mode bits.
 */
#include "platform/fileattr.h"
#include "platform/fileops.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Hidden and system entries are listed too, so a leftover temporary file next to a target shows up
// in the comparison.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The mode bits alone: the "User" flags describe the running user's access, not the file.
QFile::Permissions modeOf(const QString &path)
{
    return QFileInfo(path).permissions()
           & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// A fixed time in UTC, so a copy that kept the source's modification time can be told apart from
// one stamped with the current time.
const QDateTime OldTime = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);

void setOldTime(const QString &path)
{
    QFile file(path);
    // setFileTime needs an open file, so the file is opened for read and write without changing
    // it.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(OldTime, QFileDevice::FileModificationTime));
}

} // namespace

class TestFileOps : public QObject {
    Q_OBJECT

private slots:
    void init();
    void moveNeverReplaces();
    void moveAcrossFileSystems();
    void copyKeepsModeAndTime_data();
    void copyKeepsModeAndTime();
    void copyReplacesReadOnlyTarget();
    void copyFailureLeavesTargetAlone();
    void copyBetweenOpenFolders();
    void deleteAndRemoveFolder();
    void readOnlyAttribute();
    void readFolder();
    void existence_data();
    void existence();

private:
    // Replaced in init before each slot; the previous folder is deleted as its QTemporaryDir is
    // destroyed.
    std::unique_ptr<QTemporaryDir> FDir;
    QString FBase;
};

void TestFileOps::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FBase = FDir->path() + u'/';
}

void TestFileOps::moveNeverReplaces()
{
    WriteBytes(FBase + "a", "source");
    WriteBytes(FBase + "b", "existing");
    // An existing target blocks the move and both files keep their content.
    QVERIFY(!fileops::moveFileNoReplace(FBase + "a", FBase + "b"));
    QCOMPARE(ReadBytes(FBase + "a"), QByteArray("source"));
    QCOMPARE(ReadBytes(FBase + "b"), QByteArray("existing"));

    // A missing parent folder makes the move fail without creating it.
    QVERIFY(!fileops::moveFileNoReplace(FBase + "a", FBase + "missing/c"));
    QCOMPARE(ReadBytes(FBase + "a"), QByteArray("source"));

    QVERIFY(fileops::moveFileNoReplace(FBase + "a", FBase + "c"));
    QVERIFY(!QFile::exists(FBase + "a"));
    QCOMPARE(ReadBytes(FBase + "c"), QByteArray("source"));
    // A missing source fails as well.
    QVERIFY(!fileops::moveFileNoReplace(FBase + "gone", FBase + "d"));
}

void TestFileOps::moveAcrossFileSystems()
{
    QTemporaryDir other(QStringLiteral("/dev/shm/qvora-test-XXXXXX"));
    // The test needs /dev/shm on another device than the temporary folder; otherwise it is
    // skipped.
    if (!other.isValid() || QStorageInfo(other.path()).device() == QStorageInfo(FBase).device())
        QSKIP("no second file system available");
    const QString from = other.path() + QStringLiteral("/x.dat");
    WriteBytes(from, QByteArray(300000, 'x'));
    setOldTime(from);
    // The source is read-only, yet it is moved and its mode is kept.
    QVERIFY(QFile::setPermissions(from, QFile::ReadOwner | QFile::ReadGroup));
    WriteBytes(FBase + "taken", "keep");

    // Even across file systems an existing target is never replaced, and the source stays.
    QVERIFY(!fileops::moveFileNoReplace(from, FBase + "taken"));
    QCOMPARE(ReadBytes(FBase + "taken"), QByteArray("keep"));
    QVERIFY(QFile::exists(from));

    QVERIFY(fileops::moveFileNoReplace(from, FBase + "x.dat"));
    QVERIFY(!QFile::exists(from));
    QCOMPARE(ReadBytes(FBase + "x.dat"), QByteArray(300000, 'x'));
    QCOMPARE(modeOf(FBase + "x.dat"), QFile::ReadOwner | QFile::ReadGroup);
    QCOMPARE(QFileInfo(FBase + "x.dat").lastModified().toUTC(), OldTime);
    // Only the two expected names are in the folder: no temporary file is left behind.
    QCOMPARE(entriesOf(FBase), QStringList({"taken", "x.dat"}));
}

void TestFileOps::copyKeepsModeAndTime_data()
{
    QTest::addColumn<int>("permissions");
    QTest::addColumn<int>("size");
    QTest::newRow("executable") << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                       | QFile::ReadGroup | QFile::ExeGroup)
                                << 10;
    QTest::newRow("read-only, empty") << int(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther) << 0;
    // An odd size a little over 5 MiB, so the copy has to handle a last partial chunk.
    QTest::newRow("large") << int(QFile::ReadOwner | QFile::WriteOwner) << 5 * 1024 * 1024 + 7;
}

void TestFileOps::copyKeepsModeAndTime()
{
    QFETCH(int, permissions);
    QFETCH(int, size);
    QByteArray bytes(size, Qt::Uninitialized);
    // A pattern that does not repeat on a short period, so a chunk written at the wrong offset
    // changes the bytes compared below.
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 31 + i / 977);
    QVERIFY(QDir(FBase).mkdir("to"));
    WriteBytes(FBase + "from", bytes);
    setOldTime(FBase + "from");
    QVERIFY(QFile::setPermissions(FBase + "from", QFile::Permissions(permissions)));

    QVERIFY(fileops::copyFileReplace(FBase + "from", FBase + "to/copy"));
    const QFileInfo copy(FBase + "to/copy");
    QCOMPARE(ReadBytes(copy.filePath()), bytes);
    QCOMPARE(modeOf(copy.filePath()), QFile::Permissions(permissions));
    QCOMPARE(copy.lastModified().toUTC(), OldTime);
    // The copy is the only entry, so no temporary file is left next to it.
    QCOMPARE(entriesOf(FBase + "to"), QStringList{"copy"});
}

void TestFileOps::copyReplacesReadOnlyTarget()
{
    WriteBytes(FBase + "from", "new");
    WriteBytes(FBase + "to", "old content");
    QVERIFY(fileattr::setReadOnly(FBase + "to"));
    // A read-only target is replaced, and the result takes the source's writable mode.
    QVERIFY(fileops::copyFileReplace(FBase + "from", FBase + "to"));
    QCOMPARE(ReadBytes(FBase + "to"), QByteArray("new"));
    QVERIFY(!fileattr::isReadOnly(FBase + "to"));
    QCOMPARE(entriesOf(FBase), QStringList({"from", "to"}));
}

void TestFileOps::copyFailureLeavesTargetAlone()
{
    WriteBytes(FBase + "to", "old");
    // Three failures follow: a missing source, a folder as source and a folder as target; the
    // checks below show that none of them changed anything.
    QVERIFY(!fileops::copyFileReplace(FBase + "missing", FBase + "to"));
    QVERIFY(QDir(FBase).mkdir("folder"));
    QVERIFY(!fileops::copyFileReplace(FBase + "folder", FBase + "to"));
    WriteBytes(FBase + "from", "new");
    QVERIFY(QDir(FBase).mkdir("target-folder"));
    QVERIFY(!fileops::copyFileReplace(FBase + "from", FBase + "target-folder"));
    QCOMPARE(ReadBytes(FBase + "to"), QByteArray("old"));
    QCOMPARE(entriesOf(FBase), QStringList({"folder", "from", "target-folder", "to"}));
    QVERIFY(entriesOf(FBase + "target-folder").isEmpty());
}

void TestFileOps::copyBetweenOpenFolders()
{
    QVERIFY(fileops::makePath(FBase + "mod/"));
    QVERIFY(fileops::makePath(FBase + "game/"));
    WriteBytes(FBase + "mod/new", "new");
    WriteBytes(FBase + "mod/other", "other");
    setOldTime(FBase + "mod/new");
    WriteBytes(FBase + "game/Other", "old");
    QVERIFY(QFile::link(FBase + "mod/new", FBase + "mod/link"));
    {
        const fileops::OpenFolder mod(FBase + "mod");
        const fileops::OpenFolder game(FBase + "game");
        // Both folders opened, so status() reports success for each.
        QVERIFY(mod.status() && game.status());
        // Once open, the folders are the ones copied into, whatever their paths name later.
        QVERIFY(QDir(FBase).rename("game", "moved"));
        QVERIFY(fileops::makePath(FBase + "game/"));
        filestat::Facts facts;
        // facts is filled in from the copied source, which is a regular file.
        QVERIFY(fileops::copyFileNew(mod, "new", game, "New", &facts));
        QCOMPARE(facts.Type, filestat::Facts::Regular);
        // copyFileNew refuses an existing name with EEXIST, where copyFileReplace overwrites it.
        QCOMPARE(fileops::copyFileNew(mod, "other", game, "Other").Error, EEXIST);
        QVERIFY(fileops::copyFileReplace(mod, "other", game, "Other"));
        // A link as source is refused with Status::Link instead of being followed.
        QCOMPARE(fileops::copyFileNew(mod, "link", game, "link").Error, fileops::Status::Link);
        QCOMPARE(fileops::copyFileReplace(mod, "missing", game, "Missing").Error, ENOENT);
    }
    QCOMPARE(ReadBytes(FBase + "moved/New"), QByteArray("new"));
    QCOMPARE(QFileInfo(FBase + "moved/New").lastModified().toUTC(), OldTime);
    QCOMPARE(ReadBytes(FBase + "moved/Other"), QByteArray("other"));
    QCOMPARE(entriesOf(FBase + "moved"), QStringList({"New", "Other"}));
    // The new folder named game gets nothing, since all copies went through the folder opened
    // before the rename.
    QVERIFY(entriesOf(FBase + "game").isEmpty());

    const fileops::OpenFolder missing(FBase + "missing");
    const fileops::OpenFolder game(FBase + "game");
    QCOMPARE(missing.status().Error, ENOENT);
    // Copying into a folder that failed to open reports that folder's ENOENT and writes nothing.
    QCOMPARE(fileops::copyFileNew(game, "x", missing, "x").Error, ENOENT);
    QVERIFY(entriesOf(FBase + "game").isEmpty());
}

void TestFileOps::deleteAndRemoveFolder()
{
    QVERIFY(fileops::makePath(FBase + "a/b/c/"));
    // makePath succeeds again on a path that already exists.
    QVERIFY(fileops::makePath(FBase + "a/b/c/"));
    QVERIFY(fileops::folderExists(FBase + "a/b/c"));
    QVERIFY(!fileops::fileExists(FBase + "a/b/c"));
    WriteBytes(FBase + "a/b/x", "x");
    QVERIFY(fileops::fileExists(FBase + "a/b/x"));
    // A path that runs through a file cannot be made.
    QVERIFY(!fileops::makePath(FBase + "a/b/x/y"));
    // A folder that still holds entries is not removed, and deleteFile does not remove a folder.
    QVERIFY(!fileops::removeEmptyFolder(FBase + "a/b"));
    QVERIFY(!fileops::deleteFile(FBase + "a/b/c"));
    QVERIFY(fileops::removeEmptyFolder(FBase + "a/b/c"));
    QVERIFY(fileops::deleteFile(FBase + "a/b/x"));
    QVERIFY(!fileops::deleteFile(FBase + "a/b/x"));
    // The trailing slash is accepted by removeEmptyFolder.
    QVERIFY(fileops::removeEmptyFolder(FBase + "a/b/"));
    QCOMPARE(entriesOf(FBase + "a"), QStringList());
}

void TestFileOps::readOnlyAttribute()
{
    WriteBytes(FBase + ".hidden", "x");
    // ExeGroup is set so the check at the end shows that clearing read-only restores the exact
    // earlier bits, not a default mode.
    QVERIFY(QFile::setPermissions(FBase + ".hidden", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeGroup));
    QVERIFY(!fileattr::isReadOnly(FBase + ".hidden"));
    QVERIFY(fileattr::setReadOnly(FBase + ".hidden"));
    QVERIFY(fileattr::isReadOnly(FBase + ".hidden"));
    QVERIFY(fileattr::clearReadOnly(FBase + ".hidden"));
    QVERIFY(!fileattr::isReadOnly(FBase + ".hidden"));
    QCOMPARE(modeOf(FBase + ".hidden"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeGroup);
    // A leading dot marks an entry as hidden, also for a folder path ending with a slash, whether
    // or not it exists.
    QVERIFY(fileattr::isHidden(FBase + ".hidden"));
    QVERIFY(fileattr::isHidden(FBase + ".folder/"));
    QVERIFY(!fileattr::isHidden(FBase + "visible"));
    // A missing file is not read-only, and clearing the flag on it fails.
    QVERIFY(!fileattr::isReadOnly(FBase + "missing"));
    QVERIFY(!fileattr::clearReadOnly(FBase + "missing"));
}

void TestFileOps::readFolder()
{
    QVERIFY(QDir(FBase).mkpath("sub/.hidden"));
    WriteBytes(FBase + "file", "x");
    WriteBytes(FBase + ".hiddenfile", "x");
    QVERIFY(QFile::link(FBase + "sub", FBase + "link"));
    QVERIFY(QFile::link(FBase + "nowhere", FBase + "dangling"));
    QList<fileops::FolderEntry> entries;
    QVERIFY(fileops::readFolder(FBase, entries));
    QMap<QString, bool> kinds;
    QMap<QString, fileops::FileId> ids;
    for (const fileops::FolderEntry &entry : entries) {
        kinds.insert(entry.Name, entry.IsFolder);
        ids.insert(entry.Name, entry.Id);
    }
    const QMap<QString, bool> expected{{".hiddenfile", false}, {"dangling", false}, {"file", false},
                                       {"link", true}, {"sub", true}};
    QCOMPARE(kinds, expected);
    // A link and its folder report the same FileId, so a folder reached twice can be recognised.
    QVERIFY(ids.value("sub") == ids.value("link"));
    fileops::FileId id;
    QVERIFY(fileops::folderId(FBase + "link/", id));
    QVERIFY(id == ids.value("sub"));
    QVERIFY(!fileops::readFolder(FBase + "missing", entries));
    // A failed read leaves the list empty instead of keeping the earlier entries.
    QVERIFY(entries.isEmpty());
    QVERIFY(!fileops::readFolder(FBase + "file", entries));
}

void TestFileOps::existence_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("entry");
    QTest::addColumn<bool>("file");
    QTest::addColumn<bool>("folder");
    QTest::newRow("file") << "file" << true << true << false;
    QTest::newRow("folder") << "sub" << true << false << true;
    QTest::newRow("link to a folder") << "link" << true << false << true;
    // A dangling link exists as an entry but is neither a file nor a folder.
    QTest::newRow("dangling link") << "dangling" << true << false << false;
    QTest::newRow("missing") << "missing" << false << false << false;
}

void TestFileOps::existence()
{
    QFETCH(QString, name);
    QFETCH(bool, entry);
    QFETCH(bool, file);
    QFETCH(bool, folder);
    QVERIFY(QDir(FBase).mkpath("sub"));
    WriteBytes(FBase + "file", "x");
    QVERIFY(QFile::link(FBase + "sub", FBase + "link"));
    QVERIFY(QFile::link(FBase + "nowhere", FBase + "dangling"));
    QCOMPARE(fileops::entryExists(FBase + name), entry);
    QCOMPARE(fileops::fileExists(FBase + name), file);
    QCOMPARE(fileops::folderExists(FBase + name), folder);
}

QTEST_GUILESS_MAIN(TestFileOps)
#include "test_fileops.moc"
