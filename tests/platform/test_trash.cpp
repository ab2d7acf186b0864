// The freedesktop.org trash: the info file's Path percent-encoded (names with "%", blanks,
// line breaks come back as they were), unique names, the trash of another file system, and a
// failure told in whole sentences.
#include "platform/trash.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The info file's keys, in file order.
QStringList InfoLines(const QString &infoFile)
{
    // Splitting on LF alone means a file ending in a newline yields a final empty entry, which
    // pathIsPercentEncoded counts as the fourth line.
    return QString::fromLatin1(ReadBytes(infoFile)).split(u'\n');
}

// The original path an info file names, as a program restoring the entry reads it.
QByteArray RestoredPath(const QString &infoFile, const QByteArray &base)
{
    // Uses the first Path= line only: mid(5) skips the key, the rest is percent-decoded and turned
    // back into UTF-8 bytes, and base is put in front. Gives empty when no Path line exists.
    for (const QString &line : InfoLines(infoFile))
        if (line.startsWith("Path="))
            return base + QUrl::fromPercentEncoding(line.mid(5).toLatin1()).toUtf8();
    return {};
}

// A folder on a file system other than the one of the temporary folder, or nothing.
QString OtherFileSystem()
{
    struct stat tmp, shm;
    // Gives /dev/shm only when both stat calls succeed, its device differs from the temporary
    // folder's and it is writable; any other case returns empty, so the caller skips.
    if (::stat(QFile::encodeName(QDir::tempPath()).constData(), &tmp) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        tmp.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0)
        return {};
    return QStringLiteral("/dev/shm");
}

} // namespace

class TestTrash : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pathIsPercentEncoded_data();
    void pathIsPercentEncoded();
    void sameNameTwice();
    void otherFileSystemHasItsOwnTrash();
    void failureIsSentences();

private:
    // Kept in an optional so init builds a fresh folder for each test function and cleanup removes
    // it.
    std::optional<QTemporaryDir> FDir;
    QString FRoot;
    QString FTrash;
    QByteArray FOldData;
};

void TestTrash::init()
{
    FDir.emplace();
    FRoot = FDir->path();
    FOldData = qgetenv("XDG_DATA_HOME");
    // Points the home trash into the temporary folder, so no test touches the user's own trash;
    // cleanup puts the old value back.
    qputenv("XDG_DATA_HOME", QFile::encodeName(FRoot + "/home/.local/share"));
    FTrash = FRoot + "/home/.local/share/Trash/";
}

void TestTrash::cleanup()
{
    qputenv("XDG_DATA_HOME", FOldData);
    FDir.reset();
}

void TestTrash::pathIsPercentEncoded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encoded"); // the Path value after the mods folder's own path
    // A blank becomes %20 and the percent sign itself %25, so %41 in the name stays literal after
    // decoding.
    QTest::newRow("percent and letters") << "AAA 100%41 Fix" << "AAA%20100%2541%20Fix";
    QTest::newRow("line break") << "Two\nLines" << "Two%0ALines";
    QTest::newRow("tab and carriage return") << "a\tb\rc" << "a%09b%0Dc";
    QTest::newRow("beyond ASCII") << "Caf\u00e9 \u00e9t\u00e9" << "Caf%C3%A9%20%C3%A9t%C3%A9";
    QTest::newRow("reserved characters") << "a#b?c[d]=e&f" << "a%23b%3Fc%5Bd%5D%3De%26f";
    QTest::newRow("plain") << "Plain_Mod-1.0~x" << "Plain_Mod-1.0~x";
}

void TestTrash::pathIsPercentEncoded()
{
    QFETCH(QString, name);
    QFETCH(QString, encoded);
    const QString mod = FRoot + "/mods/" + name;
    WriteBytes(mod + "/data/x.dat", "x");
    QCOMPARE(trash::moveToTrash(mod), QString());
    QVERIFY(!QFileInfo::exists(mod));
    QCOMPARE(ReadBytes(FTrash + "files/" + name + "/data/x.dat"), QByteArray("x"));

    const QString info = FTrash + "info/" + name + ".trashinfo";
    const QStringList lines = InfoLines(info);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QString("[Trash Info]"));
    // The mods folder's own path is encoded the same way with "/" kept, so the rows only spell out
    // the name's part.
    const QString modsPath = QString::fromLatin1(QUrl::toPercentEncoding(QFile::encodeName(FRoot + "/mods/"), "/"));
    QCOMPARE(lines.at(1), "Path=" + modsPath + encoded);
    QVERIFY2(QRegularExpression("^DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$").match(lines.at(2)).hasMatch(),
             qPrintable(lines.at(2)));
    // The text ends with a newline, which leaves an empty fourth entry after the split.
    QCOMPARE(lines.at(3), QString());
    QCOMPARE(RestoredPath(info, QByteArray()), QFile::encodeName(mod));
    // The home trash is the user's alone.
    QCOMPARE(QFileInfo(FTrash).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

void TestTrash::sameNameTwice()
{
    WriteBytes(FRoot + "/one/Mod/1.txt", "1");
    WriteBytes(FRoot + "/two/Mod/2.txt", "2");
    QCOMPARE(trash::moveToTrash(FRoot + "/one/Mod"), QString());
    QCOMPARE(trash::moveToTrash(FRoot + "/two/Mod"), QString());
    QCOMPARE(ReadBytes(FTrash + "files/Mod/1.txt"), QByteArray("1"));
    QCOMPARE(RestoredPath(FTrash + "info/Mod.trashinfo", QByteArray()), QFile::encodeName(FRoot + "/one/Mod"));
    const QStringList files = QDir(FTrash + "files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(files.size(), 2);
    // The second entry's name is not fixed; it is whichever of the two is not "Mod".
    const QString second = files.at(0) == "Mod" ? files.at(1) : files.at(0);
    QCOMPARE(ReadBytes(FTrash + "files/" + second + "/2.txt"), QByteArray("2"));
    QCOMPARE(RestoredPath(FTrash + "info/" + second + ".trashinfo", QByteArray()),
             QFile::encodeName(FRoot + "/two/Mod"));
    // Each entry under files has exactly one info file.
    QCOMPARE(QDir(FTrash + "info").entryList(QDir::Files).size(), 2);
}

void TestTrash::otherFileSystemHasItsOwnTrash()
{
    const QString other = OtherFileSystem();
    if (other.isEmpty())
        QSKIP("no second writable file system (/dev/shm) beside the temporary folder");
    // The per-user trash at the top of the other file system, named .Trash- followed by the
    // numeric user id.
    const QString topTrash = other + "/.Trash-" + QString::number(::getuid()) + "/";
    // Remembered so the test removes the trash folder afterwards only if the move created it.
    const bool trashExisted = QFileInfo::exists(topTrash);
    QTemporaryDir there(other + "/qvora-test-XXXXXX");
    QVERIFY(there.isValid());
    const QString name = "AAA 100%41 Fix\nnew";
    WriteBytes(there.path() + "/" + name + "/f.txt", "f");
    const QString result = trash::moveToTrash(there.path() + "/" + name);

    // Into the file system's own trash, under a name free there; Path relative to its top.
    QString entry;
    // Path in this trash is relative to the file system's top: the temporary folder's name, then
    // the item's name.
    const QString relative = QFileInfo(there.path()).fileName() + "/" + name;
    const QStringList infos = QDir(topTrash + "info").entryList(QDir::Files);
    for (const QString &info : infos)
        if (RestoredPath(topTrash + "info/" + info, QByteArray()) == relative.toUtf8())
            entry = info.chopped(QString(".trashinfo").size());
    const QByteArray moved = entry.isEmpty() ? QByteArray() : ReadBytes(topTrash + "files/" + entry + "/f.txt");
    const QFile::Permissions permissions = QFileInfo(topTrash).permissions();
    // Cleanup comes before the checks, because a failing check returns at once and would leave
    // entries in /dev/shm.
    if (!entry.isEmpty()) {
        QDir(topTrash + "files/" + entry).removeRecursively();
        QFile::remove(topTrash + "info/" + entry + ".trashinfo");
    }
    if (!trashExisted)
        QDir(topTrash).removeRecursively();

    QCOMPARE(result, QString());
    QVERIFY(!QFileInfo::exists(there.path() + "/" + name));
    QVERIFY2(!entry.isEmpty(), qPrintable(infos.join(", ")));
    QCOMPARE(moved, QByteArray("f"));
    QVERIFY(!QFileInfo::exists(FTrash + "files/" + name));
    // A trash the move created must be the owner's alone, with no rights for group or others.
    if (!trashExisted)
        QCOMPARE(permissions, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                  QFile::WriteUser | QFile::ExeUser);
}

void TestTrash::failureIsSentences()
{
    // A data folder that cannot exist (its parent is a file): no trash can be used.
    WriteBytes(FRoot + "/blocker", "x");
    // A data folder under a regular file cannot be made; the failure comes back as a sentence
    // naming the trash folder, and the item stays where it was.
    qputenv("XDG_DATA_HOME", QFile::encodeName(FRoot + "/blocker/share"));
    WriteBytes(FRoot + "/mods/M/m.txt", "m");
    const QString reason = trash::moveToTrash(FRoot + "/mods/M");
    QCOMPARE(reason, "The trash folder \"" + FRoot + "/blocker/share/Trash\" cannot be created. Not a directory.");
    QCOMPARE(ReadBytes(FRoot + "/mods/M/m.txt"), QByteArray("m"));
}

QTEST_GUILESS_MAIN(TestTrash)
#include "test_trash.moc"
