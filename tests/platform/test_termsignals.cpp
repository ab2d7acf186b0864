/*
 * Checks TermSignals: while one exists, each raised SIGTERM or SIGINT becomes a call of its
 * callback on the thread that created it, more than once. When it is destroyed, the disposition in
 * effect before is back. A second live instance throws QvoraError.
 */
#include "base/error.h"
#include "platform/termsignals.h"

#include <QTest>
#include <QThread>

#include <csignal>

class TestTermSignals : public QObject {
    Q_OBJECT

private slots:
    void signalBecomesCallOnOwnThread_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void signalBecomesCallOnOwnThread()
    {
        QFETCH(int, signalNumber);
        // Ignored beforehand, so a handler left behind or a lost restore shows below.
        std::signal(signalNumber, SIG_IGN);
        int calls = 0;
        QThread *callThread = nullptr;
        {
            TermSignals handler([&] {
                ++calls;
                callThread = QThread::currentThread();
            });
            std::raise(signalNumber);
            // QTRY_COMPARE spins the event loop, which is where the raised signal has to turn into
            // the call.
            QTRY_COMPARE(calls, 1);
            QCOMPARE(callThread, QThread::currentThread());
            std::raise(signalNumber);
            QTRY_COMPARE(calls, 2);
        }
        QVERIFY(std::signal(signalNumber, SIG_DFL) == SIG_IGN);
    }

    void onlyOneAtATime()
    {
        TermSignals first([] {});
        QVERIFY_THROWS_EXCEPTION(QvoraError, TermSignals([] {}));
    }
};

QTEST_GUILESS_MAIN(TestTermSignals)
#include "test_termsignals.moc"
