/*
 * Tests the instancerecord helpers. blockName builds a name from an executable path and a game
 * folder. socketPath and recordPath place a socket and a record file in a private folder chosen
 * from XDG_RUNTIME_DIR, or else from TMPDIR. InstanceRecord opens that record, holding an id and a
 * count, and unlink removes the file. Tests that change the environment do it through
 * TEnvironment, so later tests see the old values. Names come from uniqueName so runs do not
 * collide, and the records created are removed before a test ends.
 */
#include "platform/instancerecord.h"

#include "base/error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <climits>
#include <fcntl.h>
#include <initializer_list>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Sets environment variables (empty text: unset) for its lifetime.
class TEnvironment {
public:
    // Saves each variable's prior state before changing it, so the destructor can tell an unset
    // variable from one set to empty text and put back exactly that.
    TEnvironment(std::initializer_list<std::pair<const char *, QString>> values)
    {
        for (const auto &[name, value] : values) {
            // Values are stored through QFile::encodeName, the local file-name encoding, since
            // these variables hold folder paths.
            FSaved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            // Empty text unsets rather than setting an empty variable; a default-constructed
            // QString, as passed for XDG_RUNTIME_DIR below, takes this branch too.
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, QFile::encodeName(value));
        }
    }
    // Restores in list order. Names are kept as raw pointers, so callers pass string literals that
    // outlive the object.
    ~TEnvironment()
    {
        for (const TSaved &saved : FSaved) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

private:
    // One entry per variable: the name pointer is not copied, set records whether the variable
    // existed, and value holds its old bytes.
    struct TSaved {
        const char *name;
        bool set;
        QByteArray value;
    };
    QList<TSaved> FSaved;
};

} // namespace

// Each slot is a QtTest case; each _data slot feeds rows that the slot of the same name reads with
// QFETCH.
class TestInstanceRecord : public QObject {
    Q_OBJECT

private:
    // A name no other test run or real instance uses.
    static QString uniqueName()
    {
        // A fixed executable path and a game folder named after a random UUID give a different
        // name on each call; Id128 writes the UUID as 32 hex digits without braces or dashes.
        return instancerecord::blockName(QStringLiteral("/test/qvora"),
                                         QStringLiteral("/games/") + QUuid::createUuid().toString(QUuid::Id128));
    }

private slots:
    void readablePartKeepsCaseWithoutSlashes_data()
    {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("readable");
        // Slashes are dropped from both paths and the rest is joined as is, so /usr/bin/qvora with
        // /home/u/Games/X gives usrbinqvorahomeuGamesX, keeping case, spaces and non-ASCII
        // letters.
        QTest::newRow("plain") << "/usr/bin/qvora" << "/home/u/Games/X" << "usrbinqvorahomeuGamesX";
        QTest::newRow("trailing slash") << "/opt/Q/qvora" << "/g/Mods Game/" << "optQqvoragMods Game";
        QTest::newRow("non-ASCII") << "/usr/bin/qvora" << "/hry/Žluťoučký" << "usrbinqvorahryŽluťoučký";
    }
    void readablePartKeepsCaseWithoutSlashes()
    {
        QFETCH(QString, exe);
        QFETCH(QString, game);
        QFETCH(QString, readable);
        const QString name = instancerecord::blockName(exe, game);
        // The readable part must be followed by a dot, a decimal number, a dot and exactly sixteen
        // lowercase hex digits; escape keeps spaces in the expected part literal.
        QVERIFY2(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(readable)
                                    + QStringLiteral("\\.\\d+\\.[0-9a-f]{16}$"))
                     .match(name)
                     .hasMatch(),
                 qPrintable(name));
    }

    void namesTellPairsApart_data()
    {
        QTest::addColumn<QString>("exeA");
        QTest::addColumn<QString>("gameA");
        QTest::addColumn<QString>("exeB");
        QTest::addColumn<QString>("gameB");
        QTest::addColumn<bool>("same");
        // Pairs that differ in a way that changes the paths must get different names, even where
        // the readable parts, with slashes dropped, come out the same.
        QTest::newRow("other game folder") << "/bin/qvora" << "/g/one" << "/bin/qvora" << "/g/two" << false;
        QTest::newRow("other case") << "/bin/qvora" << "/g/Game" << "/bin/qvora" << "/g/game" << false;
        QTest::newRow("other copy") << "/a/qvora" << "/g/x" << "/b/qvora" << "/g/x" << false;
        QTest::newRow("slash moved") << "/bin/qvora" << "/g/ab" << "/bin/qvora" << "/g/a/b" << false;
        // The slash joining /bin/qvora and /g sits inside the executable argument here, so where
        // the two arguments split must count in the name.
        QTest::newRow("slash between") << "/bin/qvora" << "/g" << "/bin/qvora/g" << "" << false;
        // Trailing and doubled slashes do not change the folder, so these pairs must share one
        // name.
        QTest::newRow("trailing slash") << "/bin/qvora" << "/g/x/" << "/bin/qvora" << "/g/x" << true;
        QTest::newRow("doubled slash") << "/bin//qvora" << "/g//x" << "/bin/qvora" << "/g/x" << true;
    }
    void namesTellPairsApart()
    {
        QFETCH(QString, exeA);
        QFETCH(QString, gameA);
        QFETCH(QString, exeB);
        QFETCH(QString, gameB);
        QFETCH(bool, same);
        QCOMPARE(instancerecord::blockName(exeA, gameA) == instancerecord::blockName(exeB, gameB), same);
    }

    void longNamesFitTheSystemLimit_data()
    {
        // Each component overflows 255 UTF-8 bytes: 300 one-byte letters, 200 two-byte letters
        // (400 bytes), or 100 four-byte characters (400 bytes, 200 UTF-16 units as surrogate
        // pairs). A cut must therefore count bytes and must not split a pair.
        QTest::addColumn<QString>("component");
        QTest::newRow("ASCII") << QString(300, QLatin1Char('a'));
        QTest::newRow("two-byte") << QString(200, QChar(0x017D));
        QTest::newRow("surrogate pairs") << QString::fromUtf8("\xF0\x9F\x8E\xAE").repeated(100);
    }
    void longNamesFitTheSystemLimit()
    {
        QFETCH(QString, component);
        const QString exe = QStringLiteral("/usr/bin/qvora");
        // The two names differ only in the final letter, past any cut, yet must still differ.
        const QString nameA = instancerecord::blockName(exe, QStringLiteral("/g/") + component + QStringLiteral("/A"));
        const QString nameB = instancerecord::blockName(exe, QStringLiteral("/g/") + component + QStringLiteral("/B"));
        QVERIFY(nameA != nameB);
        QVERIFY(nameA.toUtf8().size() <= 255);
        QVERIFY(!nameA.contains(QLatin1Char('/')));
        // Fails if a cut lands between the two halves of a surrogate pair.
        QVERIFY(nameA.isValidUtf16());
        // The system takes it: created, reopened, removed.
        {
            InstanceRecord record(nameA);
            record.setCount(1);
            record.unlink();
        }
        QVERIFY(!instancerecord::exists(nameA));
    }

    void openSeesWhatCreateWrote()
    {
        const QString name = uniqueName();
        QVERIFY(!instancerecord::exists(name));
        {
            InstanceRecord record(name);
            // A record that did not exist yet reads id 0 and count 0.
            QCOMPARE(record.id(), 0u);
            QCOMPARE(record.count(), 0);
            record.setId(0x01020304u);
            record.setCount(-2);
        }
        QVERIFY(instancerecord::exists(name));
        // The record closed at the end of the scope has left its values on disk.
        QFile raw(instancerecord::recordPath(name));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // Eight bytes: the id lowest byte first, then the count as a 32-bit two's-complement
        // value, so -2 reads FE FF FF FF.
        QCOMPARE(raw.readAll(), QByteArray("\x04\x03\x02\x01\xFE\xFF\xFF\xFF", 8));
        {
            InstanceRecord record(name);
            QCOMPARE(record.id(), 0x01020304u);
            QCOMPARE(record.count(), -2);
            record.unlink();
        }
        QVERIFY(!instancerecord::exists(name));
        // After unlink the name is free, so a new record starts from count 0 instead of the old
        // -2.
        InstanceRecord fresh(name);
        QCOMPARE(fresh.count(), 0);
        fresh.unlink();
    }

    void liveness_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("alive");
        QTest::newRow("this process") << "self" << true;
        QTest::newRow("running child") << "running" << true;
        QTest::newRow("killed child") << "killed" << false;
        QTest::newRow("zero") << "zero" << false;
        QTest::newRow("negative") << "negative" << false;
        QTest::newRow("beyond any pid") << "huge" << false;
    }
    void liveness()
    {
        QFETCH(QString, which);
        QFETCH(bool, alive);
        // Declared outside the branches so the cleanup at the end sees it whether or not a child
        // was started.
        QProcess child;
        // The zero row leaves pid at 0, which must count as not alive.
        qint64 pid = 0;
        if (which == QLatin1String("self")) {
            pid = instancerecord::currentProcessId();
        } else if (which == QLatin1String("running") || which == QLatin1String("killed")) {
            // sleep 60 outlives the test, so the child is surely running when checked.
            child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
            QVERIFY(child.waitForStarted());
            pid = child.processId();
            if (which == QLatin1String("killed")) {
                // waitForFinished reaps the killed child, so its pid no longer names a process.
                child.kill();
                QVERIFY(child.waitForFinished());
            }
        } else if (which == QLatin1String("negative")) {
            pid = -1;
        } else if (which == QLatin1String("huge")) {
            // One past INT_MAX, a value no int can hold, must count as not alive.
            pid = qint64(INT_MAX) + 1;
        }
        QCOMPARE(instancerecord::processAlive(pid), alive);
        // Kills a still-running child so sleep does not outlast the test.
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            QVERIFY(child.waitForFinished());
        }
    }

    // Where the record and the socket go for each kind of runtime folder: inside a usable
    // one, else in a private folder of the user's own under the temporary folder.
    void runtimeFolderIsPrivateAndShort_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<bool>("inside");
        QTest::newRow("short and private") << "private" << true;
        QTest::newRow("the longest usable") << "longest" << true;
        QTest::newRow("one byte too long") << "toolong" << false;
        QTest::newRow("far too long") << "long" << false;
        QTest::newRow("open to others") << "open" << false;
        QTest::newRow("a link") << "link" << false;
        QTest::newRow("unset") << "" << false;
    }
    void runtimeFolderIsPrivateAndShort()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, inside);
        // Short templates under /tmp keep the paths short. base holds the runtime folder
        // candidates and temp becomes TMPDIR.
        QTemporaryDir base(QStringLiteral("/tmp/qvrt-XXXXXX"));
        QTemporaryDir temp(QStringLiteral("/tmp/qvtmp-XXXXXX"));
        QString folder;
        // The private and open rows share one path and differ only in the mode set below.
        if (runtime == QLatin1String("private") || runtime == QLatin1String("open")) {
            folder = base.path() + QStringLiteral("/run");
        } else if (runtime == QLatin1String("longest") || runtime == QLatin1String("toolong")) {
            // Pads with r until the whole folder path is 83 characters for the longest accepted
            // and 84 for one too many. The path is ASCII, so characters equal bytes.
            const qsizetype size = runtime == QLatin1String("longest") ? 83 : 84;
            folder = base.path() + QLatin1Char('/');
            folder += QString(size - folder.size(), QLatin1Char('r'));
        } else if (runtime == QLatin1String("long")) {
            folder = base.path() + QLatin1Char('/') + QString(150, QLatin1Char('r'));
        } else if (runtime == QLatin1String("link")) {
            folder = base.path() + QStringLiteral("/link");
            // The link's target is itself private (0700), so only being a link makes this folder
            // unusable.
            QVERIFY(QDir().mkpath(base.path() + QStringLiteral("/target")));
            QVERIFY(::chmod(QFile::encodeName(base.path() + QStringLiteral("/target")).constData(), 0700) == 0);
            QVERIFY(QFile::link(base.path() + QStringLiteral("/target"), folder));
        }
        // In the link row the folder is the link, already made; the unset row has no folder at
        // all.
        if (!folder.isEmpty() && runtime != QLatin1String("link")) {
            QVERIFY(QDir().mkpath(folder));
            const mode_t mode = runtime == QLatin1String("open") ? 0755 : 0700;
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode) == 0);
        }
        // Declared after both temporary folders, so it is destroyed first and restores the
        // variables before the folders are removed. An empty folder unsets XDG_RUNTIME_DIR.
        const TEnvironment env({{"XDG_RUNTIME_DIR", folder}, {"TMPDIR", temp.path()}});

        const QString name = uniqueName();
        const QString socket = instancerecord::socketPath(name);
        const QString record = instancerecord::recordPath(name);
        // A refused runtime folder falls back to qvora-<uid> under TMPDIR, for example qvora-1000
        // for uid 1000.
        const QString expected = inside ? folder : temp.path() + QStringLiteral("/qvora-%1").arg(::getuid());
        QCOMPARE(QFileInfo(socket).path(), expected);
        QCOMPARE(QFileInfo(record).path(), expected);
        // Even the 83-character row must leave the full socket path under 107 UTF-8 bytes.
        QVERIFY2(socket.toUtf8().size() < 107, qPrintable(socket));
        // The local server takes it as the program does (it binds beside it first).
        QLocalServer server;
        // UserAccessOption restricts the socket to the owning user.
        server.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY2(server.listen(socket), qPrintable(server.errorString()));
        server.close();
        // Binding and closing must not change the path, and another name must get another path.
        QCOMPARE(instancerecord::socketPath(name), socket);
        QVERIFY(instancerecord::socketPath(uniqueName()) != socket);
        struct stat info {};
        // lstat does not follow links, so the checks see the folder entry itself, whichever row
        // set it up.
        QCOMPARE(::lstat(QFile::encodeName(expected).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        // The record lives there, private too.
        {
            InstanceRecord opened(name);
            // The record is written before its mode is checked, then unlinked so the folder is
            // left empty.
            opened.setCount(1);
            QCOMPARE(::lstat(QFile::encodeName(record).constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
            opened.unlink();
        }
    }

    // A private folder that someone else prepared under the temporary folder is refused.
    void foreignTemporaryFolderIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link") << "link";
        QTest::newRow("open to others") << "open";
        QTest::newRow("a file") << "file";
        QTest::newRow("another user's") << "owner";
    }
    void foreignTemporaryFolderIsRefused()
    {
        QFETCH(QString, kind);
        // Handing a folder to another uid needs root, so this row is skipped otherwise.
        if (kind == QLatin1String("owner") && ::getuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QTemporaryDir temp(QStringLiteral("/tmp/qvtmp-XXXXXX"));
        // The fallback folder the code would choose, prepared below in a wrong shape before the
        // call.
        const QString own = temp.path() + QStringLiteral("/qvora-%1").arg(::getuid());
        const QByteArray encoded = QFile::encodeName(own);
        if (kind == QLatin1String("link")) {
            QVERIFY(QDir().mkpath(temp.path() + QStringLiteral("/elsewhere")));
            QVERIFY(QFile::link(temp.path() + QStringLiteral("/elsewhere"), own));
        } else if (kind == QLatin1String("file")) {
            QFile file(own);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(own));
            // 0777 for the open row; the owner row keeps 0700 so only ownership differs.
            QVERIFY(::chmod(encoded.constData(), kind == QLatin1String("open") ? 0777 : 0700) == 0);
            // Hands the folder to uid and gid 65534, not the test's own.
            if (kind == QLatin1String("owner"))
                QVERIFY(::chown(encoded.constData(), 65534, 65534) == 0);
        }
        // Unsetting XDG_RUNTIME_DIR forces the fallback under TMPDIR.
        const TEnvironment env({{"XDG_RUNTIME_DIR", QString()}, {"TMPDIR", temp.path()}});
        try {
            // The check runs when the path is asked for, before any record is opened.
            instancerecord::socketPath(uniqueName());
            QFAIL("a foreign folder was taken");
        } catch (const QvoraError &e) {
            // The error must name the refused folder and mention 0700.
            QVERIFY2(e.message().contains(own) && e.message().contains(QStringLiteral("0700")),
                     qPrintable(e.message()));
        }
    }

    // A record file that is not private (planted before the folder was made private, or by
    // root) is never used.
    void foreignRecordIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("readable by others") << "mode";
        QTest::newRow("a link") << "link";
        QTest::newRow("another user's") << "owner";
    }
    void foreignRecordIsRefused()
    {
        QFETCH(QString, kind);
        if (kind == QLatin1String("owner") && ::getuid() != 0)
            QSKIP("giving a file to another user needs root");
        const QString name = uniqueName();
        // Uses the runtime folder of the test run's own environment, so the planted file sits
        // exactly where the record would be opened.
        const QString path = instancerecord::recordPath(name);
        const QByteArray encoded = QFile::encodeName(path);
        // elsewhere is a separate temporary folder whose target file is never created, so the link
        // dangles.
        QTemporaryDir elsewhere;
        if (kind == QLatin1String("link")) {
            // Opening through this link with create would make elsewhere/target, which the check
            // after the refusal rules out.
            QVERIFY(QFile::link(elsewhere.path() + QStringLiteral("/target"), path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            // 0644 for the mode row; the owner row uses 0600 so only ownership is wrong.
            QVERIFY(::chmod(encoded.constData(), kind == QLatin1String("mode") ? 0644 : 0600) == 0);
            if (kind == QLatin1String("owner"))
                QVERIFY(::chown(encoded.constData(), 65534, 65534) == 0);
        }
        try {
            InstanceRecord record(name);
            QFAIL("a foreign record was opened");
        } catch (const QvoraError &e) {
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
        // Refusing must not have followed the link and created its target.
        QVERIFY(!QFileInfo::exists(elsewhere.path() + QStringLiteral("/target")));
        // The planted file is removed by hand, since no record took it.
        QVERIFY(QFile::remove(path));
    }

    // A record another process keeps locked is waited for within a bound, then refused.
    void lockedRecordIsWaitedForWithinABound()
    {
        const QString name = uniqueName();
        {
            // Creates the record file so it can be opened directly below; the record closes at the
            // end of the scope.
            InstanceRecord record(name);
        }
        const int holder = ::open(QFile::encodeName(instancerecord::recordPath(name)).constData(), O_RDWR);
        QVERIFY(holder >= 0);
        // A separate open takes an exclusive flock. flock locks belong to an open file
        // description, so one process can hold the lock against its own later open.
        QCOMPARE(::flock(holder, LOCK_EX), 0);
        QElapsedTimer timer;
        timer.start();
        try {
            InstanceRecord record(name);
            QFAIL("a locked record was opened");
        } catch (const QvoraError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("seconds")), qPrintable(e.message()));
        }
        // The refusal must come no sooner than 100 ms before LockTimeoutMs and no later than 3 s
        // after it.
        QVERIFY(timer.elapsed() >= InstanceRecord::LockTimeoutMs - 100);
        QVERIFY(timer.elapsed() < InstanceRecord::LockTimeoutMs + 3000);
        ::close(holder);
        // Closing the descriptor released its lock, so the record now opens.
        InstanceRecord record(name);
        record.unlink();
    }
};

// Creates a QCoreApplication, not a GUI one, and runs the slots.
QTEST_GUILESS_MAIN(TestInstanceRecord)
#include "test_instancerecord.moc"
