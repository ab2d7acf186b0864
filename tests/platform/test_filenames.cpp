// File names kept whole in a QString: any bytes survive the round trip, valid UTF-8 reads as
// text, and the form for messages keeps one name on one line.
#include "platform/filenames.h"

#include <QTest>

class TestFilenames : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
};

void TestFilenames::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ASCII") << QByteArray("plain.txt") << "plain.txt";
    QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9") << "caf\u00e9";
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xE9.txt") << "caf\\xE9.txt";
    QTest::newRow("cut short") << QByteArray("x\xC3") << "x\\xC3";
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << "\\xC0\\xAF";
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xB2\x80") << "\\xED\\xB2\\x80";
    QTest::newRow("four bytes beside a stray byte") << QByteArray("\xF0\x90\x82\x80\x80") << "\U00010080\\x80";
    QTest::newRow("control characters") << QByteArray("a\tb\nc\rd\x01") << "a\\tb\\nc\\rd\\x01";
}

void TestFilenames::roundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString name = filenames::decode(bytes);
    QCOMPARE(filenames::encode(name), bytes);
    QCOMPARE(filenames::display(name), shown);
    if (QUtf8StringView(bytes).isValidUtf8())
        QCOMPARE(name, QString::fromUtf8(bytes));
}

QTEST_GUILESS_MAIN(TestFilenames)
#include "test_filenames.moc"
