// Moving game files into the backup store when the two lie on different file systems (a game
// folder spread over mounts): links stay links, hard links are not split, and a set-id file
// keeps its owner or stays where it is.
#include "platform/fileops.h"
#include "support/testfiles.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder on a file system other than the one of the temporary folder, or nothing.
QString OtherFileSystem()
{
    struct stat tmp, shm;
    if (::stat(QDir::tempPath().toLocal8Bit().constData(), &tmp) != 0 || ::stat("/dev/shm", &shm) != 0
        || tmp.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0)
        return {};
    return QStringLiteral("/dev/shm");
}

} // namespace

class TestCrossFs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void linkMovesAsALink();
    void hardLinkRefused();
    void setIdFileKeepsItsOwner();

private:
    std::optional<QTemporaryDir> FThere;
    QTemporaryDir FHere;
    QString There, Here;
};

void TestCrossFs::init()
{
    const QString other = OtherFileSystem();
    if (other.isEmpty())
        QSKIP("no second writable file system (/dev/shm) beside the temporary folder");
    FThere.emplace(other + "/qvora-test-XXXXXX");
    QVERIFY(FThere->isValid());
    There = FThere->path() + u'/';
    Here = FHere.path() + u'/';
}

void TestCrossFs::linkMovesAsALink()
{
    WriteBytes(There + "real.dat", "real");
    QVERIFY(QFile::setPermissions(There + "real.dat", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(::symlink("real.dat", QFile::encodeName(There + "link.dat").constData()), 0);

    QVERIFY(fileops::moveFileNoReplace(There + "link.dat", Here + "link.dat.M"));
    QVERIFY(!fileops::entryExists(There + "link.dat"));
    QVERIFY(QFileInfo(Here + "link.dat.M").isSymLink());
    QCOMPARE(QFile::symLinkTarget(Here + "link.dat.M"), Here + "real.dat");

    // And back again, still the same link text.
    QVERIFY(fileops::moveFileNoReplace(Here + "link.dat.M", There + "link.dat"));
    QCOMPARE(QFile::symLinkTarget(There + "link.dat"), There + "real.dat");
    QCOMPARE(ReadBytes(There + "link.dat"), QByteArray("real"));
}

void TestCrossFs::hardLinkRefused()
{
    WriteBytes(There + "a.dat", "shared");
    QCOMPARE(::link(QFile::encodeName(There + "a.dat").constData(), QFile::encodeName(There + "b.dat").constData()), 0);

    const fileops::Status moved = fileops::moveFileNoReplace(There + "a.dat", Here + "a.dat.M");
    QVERIFY(!moved);
    QVERIFY2(moved.Reason().contains("hard links"), qPrintable(moved.Reason()));
    QCOMPARE(ReadBytes(There + "a.dat"), QByteArray("shared"));
    QVERIFY(!fileops::entryExists(Here + "a.dat.M"));
}

void TestCrossFs::setIdFileKeepsItsOwner()
{
    if (::geteuid() != 0)
        QSKIP("only the administrator can give a file another owner");
    const QByteArray file = QFile::encodeName(There + "tool");
    WriteBytes(There + "tool", "tool");
    QCOMPARE(::chown(file.constData(), 4321, 4321), 0);
    QCOMPARE(::chmod(file.constData(), 04750), 0);

    QVERIFY(fileops::moveFileNoReplace(There + "tool", Here + "tool.M"));
    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(Here + "tool.M").constData(), &st), 0);
    QCOMPARE(st.st_uid, uid_t(4321));
    QCOMPARE(st.st_gid, gid_t(4321));
    QCOMPARE(st.st_mode & 07777, mode_t(04750));
}

QTEST_GUILESS_MAIN(TestCrossFs)
#include "test_crossfs.moc"
