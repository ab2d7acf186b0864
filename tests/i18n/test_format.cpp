/*
 * Checks that FormatMessage fills a printf-like format from a QVariantList. %s and %d take
 * arguments in turn, %N:s and %N:d take argument N, and %% gives one percent sign. A placeholder
 * without a matching argument, or with an unknown conversion, is copied unchanged. A single data
 * slot feeds every row to one comparison.
 */
#include "i18n/format.h"

#include <QtTest>

class TestFormat : public QObject {
    Q_OBJECT
private slots:
    void fills_data();
    void fills();
};

void TestFormat::fills_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text") << "Enabling %s..." << QVariantList{"My Mod"} << "Enabling My Mod...";
    QTest::newRow("number") << "New Folder (%d)" << QVariantList{42} << "New Folder (42)";
    QTest::newRow("negative number") << "%d" << QVariantList{-7} << "-7";
    QTest::newRow("two in order") << "%s, %s" << QVariantList{"a", "b"} << "a, b";
    QTest::newRow("indexed") << "%0:s %1:s" << QVariantList{"first", "second"}
                             << "first second";
    QTest::newRow("indexed reversed") << "%1:s before %0:s" << QVariantList{"a", "b"}
                                      << "b before a";
    QTest::newRow("indexed number") << "%1:d" << QVariantList{5, 9} << "9";
    QTest::newRow("summary") << "%0:d mods (%1:d active)" << QVariantList{12, 3}
                             << "12 mods (3 active)";
    // After an indexed placeholder, a plain one takes the argument that follows it: %1:s uses "b",
    // so the next %s uses "c".
    QTest::newRow("plain after indexed takes the next") << "%1:s %s" << QVariantList{"a", "b", "c"}
                                                        << "b c";
    QTest::newRow("percent") << "100%% done" << QVariantList{} << "100% done";
    QTest::newRow("percent before placeholder") << "%%%s" << QVariantList{"x"} << "%x";
    QTest::newRow("missing argument") << "%s and %s" << QVariantList{"one"} << "one and %s";
    QTest::newRow("missing indexed argument") << "%2:s/%0:s" << QVariantList{"a"} << "%2:s/a";
    QTest::newRow("no arguments at all") << "%0:d mods" << QVariantList{} << "%0:d mods";
    // The unknown "%x" stays as written and uses no argument, so the following %s still takes "y".
    QTest::newRow("unknown conversion") << "%x%s" << QVariantList{"y"} << "%xy";
    QTest::newRow("percent at end") << "50%" << QVariantList{} << "50%";
    // A lone "%" at the end and an index missing its conversion are both copied through as
    // written.
    QTest::newRow("unfinished index at end") << "a %1:" << QVariantList{"z"} << "a %1:";
}

void TestFormat::fills()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    QCOMPARE(FormatMessage(format, args), expected);
}

QTEST_GUILESS_MAIN(TestFormat)
#include "test_format.moc"
