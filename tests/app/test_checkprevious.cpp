/*
 * Checks the single-instance machinery in four ways: packing forwarded command-line strings into a
 * block and reading them back, how the copy-data hook dispatches a block and what it replies, the
 * framing on the instance's local socket, and whole starts in separate processes. For the process
 * tests, main reruns this binary either as a first instance that claims the record and echoes what
 * its hook gets, or as a second start that forwards its arguments and prints the result. Instances
 * gives each test fresh paths and removes any record and socket left behind.
 */
#include "app/checkprevious.h"
#include "base/console.h"
#include "base/error.h"
#include "platform/instancerecord.h"
#include "platform/termsignals.h"

#include <QDBusConnection>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

// The test binary runs itself as the instances of the forwarding tests.
const QString FirstInstanceMode = QStringLiteral("--first-instance");
const QString SecondStartMode = QStringLiteral("--second-start");

void printLine(const QString &line)
{
    // Each line is flushed at once, because the parent test reads the child's stdout while the
    // child still runs.
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// A first instance whose window hook reports what it receives, one line each, and answers
// 40 + the number of strings it was handed; SIGTERM ends it as the close button would.
int runFirstInstance(const QString &exe, const QString &game)
{
    // ClaimInstance returns true when another instance already holds the record. Exit code 2 with
    // "not first" tells simultaneousStartsMakeOneInstance which starts handed over.
    int unused = 0;
    if (ClaimInstance(exe, game, 1, {}, unused)) {
        printLine(QStringLiteral("not first"));
        return 2;
    }
    // Quitting the event loop lets the hook and record be released below. A terminated instance
    // therefore leaves neither record nor socket and exits with 0.
    TermSignals closeOnSignal([] { QCoreApplication::quit(); });
    InstallCopyDataHook([] { printLine(QStringLiteral("raise")); },
                        [](const QStringList &params) {
                            // /crash ends the process mid-command without cleanup, for
                            // instanceEndingMidCommandGivesMinusOne.
                            if (params.value(0) == QLatin1String("/crash"))
                                std::_Exit(9);
                            printLine(QStringLiteral("params:") + params.join(QLatin1Char('|')));
                            const int result = 40 + int(params.size());
                            // Reported for target 7; forwardToRunningInstance expects exactly this
                            // pair on the session bus.
                            ReportCommandResult(7, result, false);
                            return result;
                        });
    printLine(QStringLiteral("ready"));
    QCoreApplication::exec();
    RemoveCopyDataHook();
    ReleaseInstance();
    return 0;
}

// What the program does at start: claim, and when another instance took over, print the
// result it sent back.
int runSecondStart(const QString &exe, const QString &game, const QStringList &args)
{
    int result = 0;
    // False means this process became the instance itself because nobody was running, so it
    // releases the record and fails with 3.
    if (!ClaimInstance(exe, game, 1, args, result)) {
        ReleaseInstance();
        return 3;
    }
    // With no arguments only a raise was forwarded, and nothing is printed.
    if (!args.isEmpty())
        PrintCommandResult(result);
    return 0;
}

// Builds a socket request: the magic and cbData as 32-bit little-endian words, then the block.
// cbData is passed separately so a frame can misstate the block's size.
QByteArray frame(quint32 magic, quint32 cbData, const QByteArray &block)
{
    QByteArray bytes;
    for (quint32 value : {magic, cbData}) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((value >> shift) & 0xFF));
    }
    return bytes + block;
}

QByteArray utf16(const char16_t *text, qsizetype units)
{
    // Each UTF-16 unit becomes two bytes in host order; units counts units, not bytes.
    return QByteArray(reinterpret_cast<const char *>(text), units * 2);
}

// Paths of a program copy and a game folder no other test uses. Whatever a failed test
// leaves behind (killed instances) is removed at the end.
class Instances {
public:
    ~Instances()
    {
        // Removes a record that a killed or failing instance left, and the socket file even when
        // no record exists.
        if (instancerecord::exists(name))
            InstanceRecord(name).unlink();
        QFile::remove(instancerecord::socketPath(name));
    }
    QTemporaryDir dir;
    QString exe = dir.filePath(QStringLiteral("bin/qvora"));
    QString game = dir.filePath(QStringLiteral("Game"));
    // The record's name, computed from these two paths; the socket path is derived from it.
    QString name = instancerecord::blockName(exe, game);
};

} // namespace

class TestCheckPrevious : public QObject {
    Q_OBJECT

public slots:
    // Receives the (target, result) pair that the first instance reports on the session bus.
    void onCommandResult(int target, int result) { FBusResults.append({target, result}); }

private:
    QList<QPair<int, int>> FBusResults;

    // A failed QVERIFY only returns from this helper, so callers check currentTestFailed before
    // going on. It waits up to 10 s for the child to print "ready", that is, to have claimed the
    // record and installed its hook.
    static void startFirst(QProcess &process, const Instances &instances)
    {
        process.start(QCoreApplication::applicationFilePath(),
                      {FirstInstanceMode, instances.exe, instances.game});
        QVERIFY(process.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += process.readAllStandardOutput()).contains("ready\n"), 10000);
    }

    // Sends raw bytes to the instance this process runs and waits for the answer to
    // arrive or the connection to end.
    static QByteArray exchange(const QString &socketPath, const QByteArray &bytes)
    {
        QLocalSocket client;
        client.connectToServer(socketPath);
        if (!client.waitForConnected(5000))
            return "<not connected>";
        client.write(bytes);
        QByteArray reply;
        // Stops at 8 bytes, the size of every expected reply, or when the server closes. No answer
        // within 5 s gives a marker that no comparison matches.
        const bool ended = QTest::qWaitFor([&] {
            reply += client.readAll();
            return reply.size() >= 8 || client.state() == QLocalSocket::UnconnectedState;
        }, 5000);
        // Bytes past the eighth are kept too, so an over-long reply fails the comparison.
        return ended ? reply + client.readAll() : QByteArray("<no answer>");
    }

private slots:
    void encodeLayout_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("block");
        QTest::newRow("two strings") << QStringList{"/e", "Ab"}
                                     << QByteArray::fromHex("2f00650000004100620000000000");
        QTest::newRow("no strings") << QStringList{} << QByteArray::fromHex("0000");
        QTest::newRow("non-ASCII") << QStringList{QStringLiteral("é")} << QByteArray::fromHex("e90000000000");
        // A character outside the BMP takes two UTF-16 units, which QString::size also counts as
        // two.
        QTest::newRow("surrogate pair") << QStringList{QString::fromUtf8("\xF0\x9F\x8E\xAE")}
                                        << QByteArray::fromHex("3cd8aedf00000000");
    }
    void encodeLayout()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, block);
        const QByteArray encoded = EncodeForwardedParams(args);
        QCOMPARE(encoded.toHex(), block.toHex());
        // One unit per character plus a terminator for each string, plus one for the final empty
        // string. {"/e", "Ab"} gives 1 + 3 + 3 = 7 units, 14 bytes; no strings give 1 unit, 2
        // bytes.
        qsizetype units = 1;
        for (const QString &arg : args)
            units += arg.size() + 1;
        QCOMPARE(encoded.size(), 2 * units);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("received");
        // kind is what ReceiveForwardedParams returns: fkParams when strings arrived or /x was
        // among them, fkRaiseOnly for an empty list.
        QTest::newRow("command") << QStringList{"/e", "ModA", "Mod B"} << int(fkParams)
                                 << QStringList{"/e", "ModA", "Mod B"};
        QTest::newRow("nothing: raise only") << QStringList{} << int(fkRaiseOnly) << QStringList{};
        QTest::newRow("only /x") << QStringList{"/x"} << int(fkParams) << QStringList{};
        // /x in either case is dropped from what arrives, while the near matches in the next row
        // stay.
        QTest::newRow("/x and /X dropped") << QStringList{"/e", "/X", "ModA", "/x"} << int(fkParams)
                                           << QStringList{"/e", "ModA"};
        QTest::newRow("near /x kept") << QStringList{"/xx", "x", "/x ", "\\x"} << int(fkParams)
                                      << QStringList{"/xx", "x", "/x ", "\\x"};
        QTest::newRow("non-ASCII") << QStringList{QStringLiteral("Žluťoučký kůň"), QString::fromUtf8("\xF0\x9F\x8E\xAE")}
                                   << int(fkParams)
                                   << QStringList{QStringLiteral("Žluťoučký kůň"), QString::fromUtf8("\xF0\x9F\x8E\xAE")};
        // An empty string reads as the end of the list, so whatever follows it is lost.
        QTest::newRow("empty argument ends the list") << QStringList{"/e", "", "ModA"} << int(fkParams)
                                                      << QStringList{"/e"};
    }
    void roundTrip()
    {
        QFETCH(QStringList, sent);
        QFETCH(int, kind);
        QFETCH(QStringList, received);
        const QByteArray block = EncodeForwardedParams(sent);
        // Starts non-empty to show that the output list is replaced, not appended to.
        QStringList params{"left over"};
        QCOMPARE(int(ReceiveForwardedParams({ForwardedParamsMagic, quint32(block.size()), block}, params)), kind);
        QCOMPARE(params, received);
    }

    void malformedPayloads_data()
    {
        static const char16_t command[] = u"/e\0ModA\0";
        QTest::addColumn<quint32>("magic");
        QTest::addColumn<quint32>("cbData");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("received");
        // The literal's own terminator makes 9 units: /e and ModA, each with its terminator, then
        // the final empty string.
        const QByteArray whole = utf16(command, 9); // with the final empty string
        QTest::newRow("wrong magic") << 0xDE1F1DACu << quint32(whole.size()) << whole << int(fkInvalid) << QStringList{};
        QTest::newRow("cut before the final empty string")
            << ForwardedParamsMagic << quint32(whole.size() - 2) << whole << int(fkInvalid) << QStringList{};
        QTest::newRow("cut inside a string")
            << ForwardedParamsMagic << 8u << whole << int(fkInvalid) << QStringList{};
        QTest::newRow("odd size") << ForwardedParamsMagic << quint32(whole.size() - 1) << whole << int(fkInvalid)
                                  << QStringList{};
        QTest::newRow("empty") << ForwardedParamsMagic << 0u << QByteArray() << int(fkInvalid) << QStringList{};
        // cbData claims more bytes than the block holds.
        QTest::newRow("size beyond the bytes") << ForwardedParamsMagic << 400u << utf16(command, 8) << int(fkInvalid)
                                               << QStringList{};
        QTest::newRow("bytes after the final empty string ignored")
            << ForwardedParamsMagic << quint32(whole.size() + 4) << whole + utf16(u"Zz", 2) << int(fkParams)
            << QStringList{"/e", "ModA"};
    }
    void malformedPayloads()
    {
        QFETCH(quint32, magic);
        QFETCH(quint32, cbData);
        QFETCH(QByteArray, block);
        QFETCH(int, kind);
        QFETCH(QStringList, received);
        QStringList params;
        QCOMPARE(int(ReceiveForwardedParams({magic, cbData, block}, params)), kind);
        QCOMPARE(params, received);
    }

    void hookDispatch_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<quint32>("magic");
        QTest::addColumn<bool>("raises");
        QTest::addColumn<int>("processCalls");
        QTest::addColumn<quint32>("handled");
        QTest::addColumn<int>("result");
        const QByteArray command = EncodeForwardedParams({"/e", "ModA"});
        // The command hook returns 10 plus the string count, so 10 + 2 = 12, and only /x reaches
        // it with an empty list, giving 10. A raise-only block never calls it and replies -1 while
        // still counting as handled.
        QTest::newRow("command") << true << command << ForwardedParamsMagic << true << 1 << 1u << 12;
        QTest::newRow("raise only") << true << EncodeForwardedParams({}) << ForwardedParamsMagic << true << 0 << 1u << -1;
        QTest::newRow("only /x") << true << EncodeForwardedParams({"/x"}) << ForwardedParamsMagic << true << 1 << 1u << 10;
        // Unhandled blocks, from a wrong magic or a missing hook, neither raise nor call the hook,
        // and they reply handled 0 with -1.
        QTest::newRow("wrong magic") << true << command << 0u << false << 0 << 0u << -1;
        QTest::newRow("no hook") << false << command << ForwardedParamsMagic << false << 0 << 0u << -1;
        // An exception from the command hook does not escape CopyDataHook: the window was raised,
        // but the reply is unhandled with -1.
        QTest::newRow("command raises an error") << true << EncodeForwardedParams({"/fail"}) << ForwardedParamsMagic
                                                 << true << 1 << 0u << -1;
    }
    void hookDispatch()
    {
        QFETCH(bool, installed);
        QFETCH(QByteArray, block);
        QFETCH(quint32, magic);
        QFETCH(bool, raises);
        QFETCH(int, processCalls);
        QFETCH(quint32, handled);
        QFETCH(int, result);
        int raiseCalls = 0;
        int calls = 0;
        if (installed) {
            InstallCopyDataHook([&] { ++raiseCalls; },
                                [&](const QStringList &params) {
                                    ++calls;
                                    if (params.value(0) == QLatin1String("/fail"))
                                        throw QvoraError(QStringLiteral("Scripted failure."));
                                    return 10 + int(params.size());
                                });
        }
        // The 99s show that the reply callback actually overwrote both fields.
        TCopyDataReply reply{99, 99, {}};
        CopyDataHook({magic, quint32(block.size()), block}, [&](const TCopyDataReply &answer) { reply = answer; });
        RemoveCopyDataHook();
        QCOMPARE(raiseCalls, raises ? 1 : 0);
        QCOMPARE(calls, processCalls);
        QCOMPARE(reply.handled, handled);
        QCOMPARE(reply.result, result);
    }

    void socketFrames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("carriedOut");
        const QByteArray command = EncodeForwardedParams({"/d", "ModA", "/X"});
        // The hook returns 3 plus the string count; /X is dropped, so it sees /d and ModA and
        // returns 3 + 2 = 5.
        QTest::newRow("command") << frame(ForwardedParamsMagic, command.size(), command)
                                 << QByteArray::fromHex("0100000005000000") << QStringList{"/d|ModA"};
        QTest::newRow("wrong magic") << frame(0x12345678u, command.size(), command)
                                     << QByteArray::fromHex("00000000ffffffff") << QStringList{};
        // A cbData larger than any command line is refused, and the hook is never called.
        QTest::newRow("size beyond any command line") << frame(ForwardedParamsMagic, 0x7FFFFFFFu, command)
                                                      << QByteArray::fromHex("00000000ffffffff") << QStringList{};
        const QByteArray cut = command.left(command.size() - 2);
        QTest::newRow("no final empty string") << frame(ForwardedParamsMagic, cut.size(), cut)
                                               << QByteArray::fromHex("00000000ffffffff") << QStringList{};
    }
    void socketFrames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, carriedOut);
        Instances instances;
        int unused = 0;
        // False: this process claims the instance itself and serves its socket.
        QVERIFY(!ClaimInstance(instances.exe, instances.game, 1, {}, unused));
        QStringList seen;
        InstallCopyDataHook([] {}, [&](const QStringList &params) {
            seen.append(params.join(QLatin1Char('|')));
            return 3 + int(params.size());
        });
        // The wait inside exchange runs the event loop, which lets this process's own server
        // answer.
        QCOMPARE(exchange(instancerecord::socketPath(instances.name), bytes).toHex(), reply.toHex());
        QCOMPARE(seen, carriedOut);
        RemoveCopyDataHook();
        ReleaseInstance();
        QVERIFY(!instancerecord::exists(instances.name));
    }

    void commandLinesWaitForTheHook()
    {
        Instances instances;
        int unused = 0;
        QVERIFY(!ClaimInstance(instances.exe, instances.game, 1, {}, unused));
        const QByteArray block = EncodeForwardedParams({"/da"});
        QLocalSocket client;
        client.connectToServer(instancerecord::socketPath(instances.name));
        QVERIFY(client.waitForConnected(5000));
        client.write(frame(ForwardedParamsMagic, block.size(), block));
        QVERIFY(client.waitForBytesWritten(5000));
        // Ten passes of the event loop give the server every chance to answer early; no answer may
        // come before a hook exists.
        for (int round = 0; round < 10; ++round)
            QCoreApplication::processEvents();
        QCOMPARE(client.bytesAvailable(), 0);
        int calls = 0;
        // Installing the hook carries out the held request; the hook returns ++calls, so the
        // result is 1.
        InstallCopyDataHook([] {}, [&](const QStringList &) { return ++calls; });
        QByteArray reply;
        QTRY_COMPARE((reply += client.readAll()).toHex(), QByteArray::fromHex("0100000001000000").toHex());
        QCOMPARE(calls, 1);
        RemoveCopyDataHook();
        ReleaseInstance();
    }

    void forwardToRunningInstance_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("firstSees");
        QTest::addColumn<QByteArray>("printed");
        QTest::addColumn<int>("busResult");
        QTest::newRow("command") << QStringList{"/e", "ModA", "/x"} << QByteArray("raise\nparams:/e|ModA\n")
                                 << QByteArray("42\n") << 42;
        QTest::newRow("only /X") << QStringList{"/X"} << QByteArray("raise\nparams:\n") << QByteArray("40\n") << 40;
        QTest::newRow("no arguments") << QStringList{} << QByteArray("raise\n") << QByteArray() << 0;
    }
    void forwardToRunningInstance()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, firstSees);
        QFETCH(QByteArray, printed);
        QFETCH(int, busResult);
        // The bus part is checked only when a session bus is available.
        QDBusConnection bus = QDBusConnection::sessionBus();
        FBusResults.clear();
        if (bus.isConnected())
            QVERIFY(bus.connect(QString(), QStringLiteral("/"), QStringLiteral("org.qvora.Command"),
                                QStringLiteral("QVORA"), this, SLOT(onCommandResult(int, int))));
        Instances instances;
        QProcess first;
        startFirst(first, instances);
        if (QTest::currentTestFailed())
            return;

        QProcess second;
        second.start(QCoreApplication::applicationFilePath(),
                     QStringList{SecondStartMode, instances.exe, instances.game} + args);
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.readAllStandardOutput(), printed);
        QByteArray seen;
        // The first instance raises once per start. With /x dropped its hook sees /e|ModA and
        // replies 40 + 2 = 42, which the second start prints.
        QTRY_COMPARE(seen += first.readAllStandardOutput(), firstSees);
        // Handing over did not change the record's count.
        QCOMPARE(InstanceRecord(instances.name).count(), 1);
        if (bus.isConnected() && busResult != 0)
            QTRY_COMPARE(FBusResults, (QList<QPair<int, int>>{{7, busResult}}));

        // SIGTERM goes through TermSignals, so a clean exit with code 0 and no record or socket
        // left shows that the normal shutdown path ran.
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(!instancerecord::exists(instances.name));
        QVERIFY(!QFile::exists(instancerecord::socketPath(instances.name)));
        if (bus.isConnected())
            bus.disconnect(QString(), QStringLiteral("/"), QStringLiteral("org.qvora.Command"),
                           QStringLiteral("QVORA"), this, SLOT(onCommandResult(int, int)));
    }

    void instanceEndingMidCommandGivesMinusOne()
    {
        Instances instances;
        QProcess first;
        startFirst(first, instances);
        if (QTest::currentTestFailed())
            return;
        QProcess second;
        second.start(QCoreApplication::applicationFilePath(),
                     {SecondStartMode, instances.exe, instances.game, "/crash"});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        // When the instance dies before replying, the second start prints -1 with a message on
        // stderr and still exits with 0.
        QCOMPARE(second.readAllStandardOutput(), QByteArray("-1\n"));
        QVERIFY(second.readAllStandardError().startsWith("qvora: The running instance did not carry out the command line"));
        QVERIFY(first.waitForFinished(10000));
        // 9 is the exit code that runFirstInstance uses for /crash.
        QCOMPARE(first.exitCode(), 9);
    }

    void simultaneousStartsMakeOneInstance()
    {
        Instances instances;
        constexpr int Starts = 4;
        QProcess starts[Starts];
        QByteArray outputs[Starts];
        for (QProcess &start : starts)
            start.start(QCoreApplication::applicationFilePath(), {FirstInstanceMode, instances.exe, instances.game});
        // One stays as the instance and is asked to raise its window by each of the others.
        const auto settled = [&] {
            int running = -1;
            int handedOver = 0;
            for (int i = 0; i < Starts; ++i) {
                outputs[i] += starts[i].readAllStandardOutput();
                // A start that is still running is the instance; the others must have exited with
                // 2 after printing only "not first".
                if (starts[i].state() == QProcess::Running)
                    running = i;
                else if (starts[i].exitCode() == 2 && outputs[i] == "not first\n")
                    ++handedOver;
            }
            // Settled when three starts handed over and the one left printed ready, then one raise
            // for each other start.
            return running >= 0 && handedOver == Starts - 1
                && outputs[running] == "ready\n" + QByteArray("raise\n").repeated(Starts - 1);
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        for (QProcess &start : starts)
            start.terminate();
        for (QProcess &start : starts) {
            // Starts that had already exited count as finished.
            QVERIFY(start.waitForFinished(10000) || start.state() == QProcess::NotRunning);
            QCOMPARE(start.exitStatus(), QProcess::NormalExit);
        }
        QVERIFY(!instancerecord::exists(instances.name));
    }

    void killedInstanceDoesNotLockOut()
    {
        Instances instances;
        QProcess first;
        startFirst(first, instances);
        if (QTest::currentTestFailed())
            return;
        // kill skips cleanup and leaves the record naming a dead process.
        first.kill();
        QVERIFY(first.waitForFinished(10000));
        QVERIFY(instancerecord::exists(instances.name));

        int result = 0;
        // The dead process's record does not stop this process from claiming.
        QVERIFY(!ClaimInstance(instances.exe, instances.game, 1, {"/e", "ModA"}, result));
        {
            InstanceRecord record(instances.name);
            QCOMPARE(qint64(record.id()), instancerecord::currentProcessId());
            QCOMPARE(record.count(), 1);
        }
        ReleaseInstance();
        QVERIFY(!instancerecord::exists(instances.name));
    }

    void silentRecordDoesNotLockOut_data()
    {
        QTest::addColumn<bool>("staleFile");
        QTest::newRow("no socket") << false;
        QTest::newRow("stale file in the socket's place") << true;
    }
    void silentRecordDoesNotLockOut()
    {
        QFETCH(bool, staleFile);
        Instances instances;
        const QString socketPath = instancerecord::socketPath(instances.name);
        // A plain file where the socket would be must not block the claim either.
        if (staleFile) {
            QFile file(socketPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        {
            // A live process (this one) recorded, but nobody answers on its socket.
            InstanceRecord record(instances.name);
            record.setId(quint32(instancerecord::currentProcessId()));
            record.setCount(1);
        }
        int result = 0;
        // The record names a live process, this one, yet nobody answers on its socket, so the
        // claim is taken over and the count stays at 1.
        QVERIFY(!ClaimInstance(instances.exe, instances.game, 1, {"/da"}, result));
        QCOMPARE(InstanceRecord(instances.name).count(), 1);
        InstallCopyDataHook([] {}, [](const QStringList &) { return 9; });
        const QByteArray block = EncodeForwardedParams({"/da"});
        // The socket now answers for this process, and the hook's 9 comes back.
        QCOMPARE(exchange(socketPath, frame(ForwardedParamsMagic, block.size(), block)).toHex(),
                 QByteArray::fromHex("0100000009000000").toHex());
        RemoveCopyDataHook();
        ReleaseInstance();
        QVERIFY(!instancerecord::exists(instances.name));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Child mode: argv[1] selects the role and argv[2] and argv[3] are exe and game; the second
    // start forwards any further arguments.
    if (args.size() >= 4 && args.at(1) == FirstInstanceMode)
        return runFirstInstance(args.at(2), args.at(3));
    if (args.size() >= 4 && args.at(1) == SecondStartMode)
        return runSecondStart(args.at(2), args.at(3), args.mid(4));
    // Without a mode argument this is the test run itself.
    TestCheckPrevious test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_checkprevious.moc"
