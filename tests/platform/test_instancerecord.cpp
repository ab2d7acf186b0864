#include "platform/instancerecord.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

#include <climits>

class TestInstanceRecord : public QObject {
    Q_OBJECT

private:
    // A name no other test run or real instance uses.
    static QString uniqueName()
    {
        return instancerecord::blockName(QStringLiteral("/test/qvora"),
                                         QStringLiteral("/games/") + QUuid::createUuid().toString(QUuid::Id128));
    }

private slots:
    void readablePartKeepsCaseWithoutSlashes_data()
    {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("readable");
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
        QTest::newRow("other game folder") << "/bin/qvora" << "/g/one" << "/bin/qvora" << "/g/two" << false;
        QTest::newRow("other case") << "/bin/qvora" << "/g/Game" << "/bin/qvora" << "/g/game" << false;
        QTest::newRow("other copy") << "/a/qvora" << "/g/x" << "/b/qvora" << "/g/x" << false;
        QTest::newRow("slash moved") << "/bin/qvora" << "/g/ab" << "/bin/qvora" << "/g/a/b" << false;
        QTest::newRow("slash between") << "/bin/qvora" << "/g" << "/bin/qvora/g" << "" << false;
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
        QTest::addColumn<QString>("component");
        QTest::newRow("ASCII") << QString(300, QLatin1Char('a'));
        QTest::newRow("two-byte") << QString(200, QChar(0x017D));
        QTest::newRow("surrogate pairs") << QString::fromUtf8("\xF0\x9F\x8E\xAE").repeated(100);
    }
    void longNamesFitTheSystemLimit()
    {
        QFETCH(QString, component);
        const QString exe = QStringLiteral("/usr/bin/qvora");
        const QString nameA = instancerecord::blockName(exe, QStringLiteral("/g/") + component + QStringLiteral("/A"));
        const QString nameB = instancerecord::blockName(exe, QStringLiteral("/g/") + component + QStringLiteral("/B"));
        QVERIFY(nameA != nameB);
        QVERIFY(nameA.toUtf8().size() <= 255);
        QVERIFY(!nameA.contains(QLatin1Char('/')));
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
            QCOMPARE(record.id(), 0u);
            QCOMPARE(record.count(), 0);
            record.setId(0x01020304u);
            record.setCount(-2);
        }
        QVERIFY(instancerecord::exists(name));
        QFile raw(QStringLiteral("/dev/shm/") + name);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QCOMPARE(raw.readAll(), QByteArray("\x04\x03\x02\x01\xFE\xFF\xFF\xFF", 8));
        {
            InstanceRecord record(name);
            QCOMPARE(record.id(), 0x01020304u);
            QCOMPARE(record.count(), -2);
            record.unlink();
        }
        QVERIFY(!instancerecord::exists(name));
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
        QProcess child;
        qint64 pid = 0;
        if (which == QLatin1String("self")) {
            pid = instancerecord::currentProcessId();
        } else if (which == QLatin1String("running") || which == QLatin1String("killed")) {
            child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
            QVERIFY(child.waitForStarted());
            pid = child.processId();
            if (which == QLatin1String("killed")) {
                child.kill();
                QVERIFY(child.waitForFinished());
            }
        } else if (which == QLatin1String("negative")) {
            pid = -1;
        } else if (which == QLatin1String("huge")) {
            pid = qint64(INT_MAX) + 1;
        }
        QCOMPARE(instancerecord::processAlive(pid), alive);
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            QVERIFY(child.waitForFinished());
        }
    }

    void socketPathIsPrivateAndShort()
    {
        const QString name = uniqueName();
        const QString path = instancerecord::socketPath(name);
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty())
            QVERIFY2(path.startsWith(runtime + QLatin1Char('/')), qPrintable(path));
        QVERIFY(path.toUtf8().size() < 108);
        QCOMPARE(instancerecord::socketPath(name), path);
        QVERIFY(instancerecord::socketPath(uniqueName()) != path);
    }
};

QTEST_GUILESS_MAIN(TestInstanceRecord)
#include "test_instancerecord.moc"
