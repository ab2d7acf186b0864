// The command line parsed into its parts: command, names or profile, target, "/x".
#include "app/commandline.h"

#include <QTest>

// Registers std::optional<QString> with the meta-type system so that parse_data can use it as a
// column type and QFETCH can read it back.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void invalidTarget_data();
    void invalidTarget();
    void noArguments();
};

void TestCommandLine::parse_data()
{
    using Profile = std::optional<QString>;
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<Profile>("profile");
    // When no /h switch is given, the expected target is 0xFFFF.
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("close");

    // A name may hold blanks ("mod b"). Names stop at the first switch, so "ModC" after "/x" is
    // not collected, but "/x" still sets the close flag.
    QTest::newRow("enable, names end at a switch")
        << QStringList{"/e", "ModA", "mod b", "/x", "ModC"} << "/e" << QStringList{"ModA", "mod b"}
        << Profile() << 0xFFFF << true;
    // The command is stored in lower case. The names keep their case as given.
    QTest::newRow("disable, command in capitals")
        << QStringList{"/D", "moda", "ModB"} << "/d" << QStringList{"moda", "ModB"} << Profile()
        << 0xFFFF << false;
    QTest::newRow("disable all, switches in capitals") << QStringList{"/DA", "/X"} << "/da"
                                                       << QStringList() << Profile() << 0xFFFF << true;
    // The argument after /l is taken as the profile path even though it begins with a slash.
    QTest::newRow("load: the file name is no switch")
        << QStringList{"/l", "/home/xavier/missing.qvp"} << "/l" << QStringList()
        << Profile("/home/xavier/missing.qvp") << 0xFFFF << false;
    QTest::newRow("load with /x")
        << QStringList{"/l", "/home/xavier/p.qvp", "/x"} << "/l" << QStringList()
        << Profile("/home/xavier/p.qvp") << 0xFFFF << true;
    QTest::newRow("save with /h after the file")
        << QStringList{"/s", "/home/x/p.qvp", "/h12"} << "/s" << QStringList()
        << Profile("/home/x/p.qvp") << 12 << false;
    // A "/x" right after /l is read as the close switch, not as the path, so no profile is set.
    QTest::newRow("load without a file, only /x")
        << QStringList{"/l", "/x"} << "/l" << QStringList() << Profile() << 0xFFFF << true;
    QTest::newRow("save without anything") << QStringList{"/s"} << "/s" << QStringList() << Profile()
                                           << 0xFFFF << false;
    QTest::newRow("decimal target") << QStringList{"/e", "ModA", "/h4660"} << "/e"
                                    << QStringList{"ModA"} << Profile() << 4660 << false;
    // Blanks after "/H" are skipped, and a "$" prefix reads the digits as hex (0x1234).
    QTest::newRow("dollar hex, blanks first") << QStringList{"/e", "/H  $1234"} << "/e" << QStringList()
                                              << Profile() << 0x1234 << false;
    // Eight hex digits are read as a 32-bit pattern, so all ones gives -1 in the int target.
    QTest::newRow("0x hex as a 32-bit pattern") << QStringList{"/da", "/h0xFFFFFFFF"} << "/da"
                                                << QStringList() << Profile() << -1 << false;
    QTest::newRow("negative") << QStringList{"/da", "/h-5"} << "/da" << QStringList() << Profile()
                              << -5 << false;
    // A "/x" between two /h switches does not stop parsing, so the second value (2) replaces the
    // first.
    QTest::newRow("last target wins") << QStringList{"/da", "/h1", "/x", "/h2"} << "/da"
                                      << QStringList() << Profile() << 2 << true;
    QTest::newRow("/x inside a longer switch") << QStringList{"/e", "A", "/xyz"} << "/e"
                                               << QStringList{"A"} << Profile() << 0xFFFF << true;
    // An unknown command is kept as given, and the argument after it is not collected as a name.
    QTest::newRow("unknown command") << QStringList{"/q", "A"} << "/q" << QStringList() << Profile()
                                     << 0xFFFF << false;
}

// Every valid row must give a line that is not Empty and has no TargetError.
void TestCommandLine::parse()
{
    QFETCH(QStringList, args);
    QFETCH(QString, command);
    QFETCH(QStringList, names);
    QFETCH(std::optional<QString>, profile);
    QFETCH(int, target);
    QFETCH(bool, close);
    const TCommandLine line = ParseCommandLine(args);
    QVERIFY(!line.Empty);
    QCOMPARE(line.Command, command);
    QCOMPARE(line.Names, names);
    QCOMPARE(line.ProfilePath, profile);
    QCOMPARE(line.Target, target);
    QCOMPARE(line.TargetError, QString());
    QCOMPARE(line.CloseAfterwards, close);
}

// The error quotes the text after "/h" unchanged, and an empty value is quoted as "".
void TestCommandLine::invalidTarget_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("letters") << QStringList{"/e", "ModA", "/hxyz", "/x"}
                             << "\"xyz\" is not a valid integer value for the /h switch.";
    QTest::newRow("nothing") << QStringList{"/da", "/h"}
                             << "\"\" is not a valid integer value for the /h switch.";
    // The decimal value 99999999999 is too large for 32 bits and is rejected, while the hex
    // all-ones pattern is accepted.
    QTest::newRow("beyond 32 bits") << QStringList{"/da", "/h99999999999"}
                                    << "\"99999999999\" is not a valid integer value for the /h switch.";
}

void TestCommandLine::invalidTarget()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    QCOMPARE(ParseCommandLine(args).TargetError, error);
}

// An empty argument list is the only case that sets Empty. It keeps the defaults: no command,
// target 0xFFFF, and no close.
void TestCommandLine::noArguments()
{
    const TCommandLine line = ParseCommandLine({});
    QVERIFY(line.Empty);
    QCOMPARE(line.Command, QString());
    QCOMPARE(line.Target, 0xFFFF);
    QVERIFY(!line.CloseAfterwards);
    // A single empty argument still counts as a command line.
    QVERIFY(!ParseCommandLine({""}).Empty);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
