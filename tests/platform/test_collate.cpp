// The lists' order and the case-insensitive comparison, whatever the process's locale is
// (registered twice: with the inherited locale and under LC_ALL=C).
#include "platform/collate.h"

#include <QTest>

class TestCollate : public QObject {
    Q_OBJECT
private slots:
    void listOrder_data()
    {
        QTest::addColumn<QStringList>("sorted");
        // The expected order ignores case, puts '_' before letters and sorts É beside E.
        QTest::newRow("case, punctuation and accents") << QStringList{
            "_underscore", "aardvark mod", "Éclair Mod", "zebra mod", "ZZZ Lower"};
        QTest::newRow("accents beside their letters") << QStringList{"abc", "ábd", "Abe", "eclair", "Éclaire", "zz"};
        QTest::newRow("case breaks ties only") << QStringList{"apple", "Apple", "apples", "Banana"};
    }
    void listOrder()
    {
        QFETCH(QStringList, sorted);
        // Sorting the reversed list has to restore the expected order.
        QStringList reversed(sorted.rbegin(), sorted.rend());
        collate::sortListOrder(reversed);
        QCOMPARE(reversed, sorted);
        // The two halves are swapped, and sortNoCase must agree with sortListOrder on the same
        // lists.
        QStringList shuffled{sorted.mid(sorted.size() / 2) + sorted.mid(0, sorted.size() / 2)};
        collate::sortNoCase(shuffled);
        QCOMPARE(shuffled, sorted);
    }

    void noCaseComparison_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("lower before upper letter") << "apple" << "Banana" << -1;
        QTest::newRow("upper before lower letter") << "APPLE" << "banana" << -1;
        QTest::newRow("accent") << "Éclair" << "zebra" << -1;
        QTest::newRow("same text") << "Mod" << "Mod" << 0;
    }
    void noCaseComparison()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        // Only the sign of a comparison is compared, since its size is not fixed.
        const auto signOf = [](int r) { return r < 0 ? -1 : r > 0 ? 1 : 0; };
        QCOMPARE(signOf(collate::compareNoCase(a, b)), sign);
        // Swapping the arguments has to flip the sign.
        QCOMPARE(signOf(collate::compareNoCase(b, a)), -sign);
        QCOMPARE(signOf(collate::compareListOrder(a, b)), sign);
    }
};

QTEST_GUILESS_MAIN(TestCollate)
#include "test_collate.moc"
