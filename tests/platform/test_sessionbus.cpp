/*
 * Checks sessionbus::mayExist against each way the environment can point at a session bus: an
 * explicit bus address, a "bus" entry in the runtime folder, an X display, or none of these. Each
 * row saves the three variables through TBusEnvironment, builds a fresh temporary runtime folder,
 * sets all three variables and compares the answer. The saved values are put back when the guard
 * leaves scope.
 */
#include "platform/sessionbus.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The environment the D-Bus library looks at, set for one test and put back afterwards.
class TBusEnvironment {
public:
    TBusEnvironment()
    {
        // Values are captured in the same order as Names, so the destructor can pair each saved
        // value with its variable by index; qgetenv gives an empty array for an unset variable.
        for (const char *name : Names)
            FSaved.append(qgetenv(name));
    }
    ~TBusEnvironment()
    {
        for (std::size_t i = 0; i < std::size(Names); ++i)
            Set(Names[i], FSaved.at(qsizetype(i)));
    }
    static void Set(const char *name, const QByteArray &value)
    {
        // An empty value unsets rather than sets to empty, so a variable that was unset before,
        // and was saved as empty, comes back unset.
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

private:
    static constexpr const char *Names[] = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "DISPLAY"};
    QList<QByteArray> FSaved;
};

class TestSessionBus : public QObject {
    Q_OBJECT

private slots:
    void mayExist_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("busSocket"); // "bus" in the runtime folder
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<bool>("expected");
        QTest::newRow("nothing") << QByteArray() << false << QByteArray() << false;
        QTest::newRow("address") << QByteArray("unix:path=/nowhere") << false << QByteArray() << true;
        QTest::newRow("runtime folder's bus") << QByteArray() << true << QByteArray() << true;
        QTest::newRow("X display") << QByteArray() << false << QByteArray(":0") << true;
    }
    void mayExist()
    {
        QFETCH(QByteArray, address);
        QFETCH(bool, busSocket);
        QFETCH(QByteArray, display);
        QFETCH(bool, expected);
        const TBusEnvironment restore;
        QTemporaryDir runtime;
        if (busSocket) {
            // The file is only created and closed, not made a socket; the row counts on its mere
            // presence.
            QFile bus(runtime.filePath("bus"));
            QVERIFY(bus.open(QIODevice::WriteOnly));
        }
        TBusEnvironment::Set("DBUS_SESSION_BUS_ADDRESS", address);
        // XDG_RUNTIME_DIR is always pointed at the fresh folder, so in rows without busSocket the
        // folder is empty and the user's own runtime bus cannot sway the result.
        TBusEnvironment::Set("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        TBusEnvironment::Set("DISPLAY", display);
        QCOMPARE(sessionbus::mayExist(), expected);
    }
};

QTEST_GUILESS_MAIN(TestSessionBus)
#include "test_sessionbus.moc"
