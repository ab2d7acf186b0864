// The checked writer and the reasons file operations give when they fail.
#include "platform/fileops.h"
#include "platform/filewriter.h"
#include "support/permissions.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Lists every entry of a folder, hidden and system ones included, so a leftover temporary file
// with a dot name would still show; sorting by name makes two listings equal only when the same
// entries exist.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Returns the permission bits of the path itself, not of a link's target (07777 keeps the set-id,
// sticky and rwx bits), or mode_t(-1) when lstat fails, so that a comparison with any real mode
// fails.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

} // namespace

class TestFileWriter : public QObject {
    Q_OBJECT

private slots:
    void init();
    void replaceKeepsTheTargetsPermissions_data();
    void replaceKeepsTheTargetsPermissions();
    void failedReplaceLeavesTheTarget();
    void openRefusesWhatIsNoRegularFile_data();
    void openRefusesWhatIsNoRegularFile();
    void makePathGivesTheReason_data();
    void makePathGivesTheReason();

private:
    // init replaces it before each test, and destroying the old QTemporaryDir deletes its folder,
    // so each test starts in an empty folder.
    std::unique_ptr<QTemporaryDir> FDir;
    QString FBase;
};

void TestFileWriter::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    // Ends with a slash so that file names can be appended directly.
    FBase = FDir->path() + u'/';
}

void TestFileWriter::replaceKeepsTheTargetsPermissions_data()
{
    QTest::addColumn<int>("mode"); // of the file replaced; 0: none there
    // Stored as an int so the column needs no registered type; it is cast back to
    // fileops::Durability when replace is called.
    QTest::addColumn<int>("durability");
    QTest::newRow("new file") << 0 << int(fileops::Durability::Cached);
    QTest::newRow("private file") << 0600 << int(fileops::Durability::Cached);
    QTest::newRow("read-only file, synced") << 0444 << int(fileops::Durability::Synced);
}

void TestFileWriter::replaceKeepsTheTargetsPermissions()
{
    QFETCH(int, mode);
    QFETCH(int, durability);
    const QString target = FBase + "QVORA.ini";
    // chmod is not subject to the umask, so the old file ends with exactly the row's mode.
    if (mode) {
        WriteBytes(target, "old");
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(mode)), 0);
    }
    // The umask can only be read by setting it, so it is set to 022 and the old mask is put back
    // at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const QStringList before = entriesOf(FBase);
    {
        // Given up: nothing changes.
        fileops::FileWriter dropped;
        QVERIFY(dropped.openBeside(target));
        QVERIFY(dropped.write(QByteArray("dropped")));
    }
    QCOMPARE(entriesOf(FBase), before);
    fileops::FileWriter file;
    QVERIFY(file.openBeside(target));
    QVERIFY(file.write(QByteArray("new")));
    // Until it is complete the new file has no name (ext4, btrfs, xfs, tmpfs): a kill now
    // would leave nothing behind.
    QCOMPARE(entriesOf(FBase), before);
    QVERIFY(file.replace(target, fileops::Durability(durability)));
    QCOMPARE(ReadBytes(target), QByteArray("new"));
    // An existing file's mode carries over, while a new file gets the default creation mode: with
    // a umask of 022 that is 0666 & ~022 = 0644.
    QCOMPARE(modeOf(target), mode ? mode_t(mode) : mode_t(0666 & ~mask));
    // Only the target remains, so a successful replace leaves no temporary file.
    QCOMPARE(entriesOf(FBase), QStringList{"QVORA.ini"});
}

// A replacement that cannot happen removes the new file and leaves the target alone.
void TestFileWriter::failedReplaceLeavesTheTarget()
{
    const QString target = FBase + "taken";
    // Making "inside" leaves the target a non-empty folder whose contents can be checked
    // afterwards.
    QVERIFY(QDir().mkpath(target + "/inside"));
    fileops::FileWriter file;
    QVERIFY(file.openBeside(target));
    QVERIFY(file.write(QByteArray("new")));
    const fileops::Status status = file.replace(target, fileops::Durability::Synced);
    QCOMPARE(status.Error, EISDIR);
    QCOMPARE(status.Reason(), QString("Is a directory"));
    // The new file is gone and only the folder remains.
    QCOMPARE(entriesOf(FBase), QStringList{"taken"});
    QCOMPARE(entriesOf(target), QStringList{"inside"});
}

void TestFileWriter::openRefusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    // Status::Error holds either an errno value such as EISDIR or a constant such as NotRegular,
    // so both kinds fit in one int column.
    QTest::newRow("FIFO without a reader") << "fifo" << fileops::Status::NotRegular;
    QTest::newRow("link to a file") << "link" << fileops::Status::NotRegular;
    QTest::newRow("folder") << "folder" << EISDIR;
}

// Opening never blocks and never writes through a link: what stands there is left as it was.
void TestFileWriter::openRefusesWhatIsNoRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(int, error);
    const QString path = FBase + "entry";
    WriteBytes(FBase + "real", "real");
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "link")
        QVERIFY(QFile::link(FBase + "real", path));
    else
        QVERIFY(QDir().mkpath(path));
    // Every open mode is tried on a fresh writer, and each must fail without leaving the writer
    // open.
    for (const fileops::FileWriter::Mode mode :
         {fileops::FileWriter::Truncate, fileops::FileWriter::Append, fileops::FileWriter::Existing}) {
        fileops::FileWriter file;
        QCOMPARE(file.open(path, mode).Error, error);
        QVERIFY(!file.isOpen());
    }
    // The link's target keeps its content, so nothing was written or truncated through the link.
    QCOMPARE(ReadBytes(FBase + "real"), QByteArray("real"));
}

void TestFileWriter::makePathGivesTheReason_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("one level") << "new";
    QTest::newRow("several levels") << "new/deeper/deepest";
}

// A folder that cannot be made inside a read-only one says so, at any depth.
void TestFileWriter::makePathGivesTheReason()
{
    QFETCH(QString, relative);
    const QString locked = FBase + "!BACKUP";
    QVERIFY(QDir().mkpath(locked));
    // The owner gets read and search but no write, so no entry can be created inside.
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    // Restores write permission on every exit, including a failure or a skip, so the temporary
    // folder can be removed.
    const auto unlock = qScopeGuard(
        [&] { QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
    const TPermissionsEnforced enforced;
    // If a probe file can be opened here, this user is not stopped by folder permissions and the
    // refusal the test expects cannot happen.
    if (TPermissionsEnforced::OpensFor(locked + "/probe", O_WRONLY | O_CREAT))
        QSKIP("Permissions do not stop this user from writing into folders.");
    const fileops::Status status = fileops::makePath(locked + u'/' + relative);
    QCOMPARE(status.Reason(), QString("Permission denied"));
    // Nothing was made, not even the first level of a deeper path.
    QCOMPARE(entriesOf(locked), QStringList());
}

QTEST_GUILESS_MAIN(TestFileWriter)
#include "test_filewriter.moc"
