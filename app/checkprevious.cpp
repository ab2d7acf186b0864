#include "app/checkprevious.h"

#include "base/console.h"
#include "platform/instancerecord.h"
#include "platform/sessionbus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QtEndian>

#include <memory>
#include <utility>

namespace {

constexpr int ConnectTimeoutMs = 2000;
// A running instance takes a command line at once, before carrying it out; one that does not
// within this time is stuck (or stopped), and the later start gives up instead of waiting.
// The reply's first word (1, handled) is therefore sent as the command is taken, its second
// (the result) when the command has been carried out.
constexpr int TakeTimeoutMs = 5000;
// How long a start waits for an instance that is ending to let go of the record.
constexpr int HandoverTimeoutMs = 30000;
constexpr qsizetype FrameHeaderSize = 8;
constexpr qsizetype ReplySize = 8;
// Far above any command line the system can pass; refuses a peer that announces gigabytes.
constexpr quint32 MaxBlockSize = 16u * 1024 * 1024;

// The module's program-wide state: the record's name, whether this process counts in it,
// the server that receives forwarded command lines, and the window's hook.
struct TInstanceState {
    QString blockName;
    bool registered = false;
    QPointer<QLocalServer> server;
    std::function<void()> raiseWindow;
    TForwardedParams processParams;
};

TInstanceState &instanceState()
{
    static TInstanceState state;
    return state;
}

void appendLe32(QByteArray &bytes, quint32 value)
{
    uchar raw[4];
    qToLittleEndian<quint32>(value, raw);
    bytes.append(reinterpret_cast<const char *>(raw), 4);
}

quint32 readLe32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// The reply, or only its result when the command was taken (its first word already sent).
void answer(QLocalSocket *socket, const TCopyDataReply &reply, bool taken = false)
{
    // A sender that went away during the command gets no answer.
    if (socket->state() != QLocalSocket::ConnectedState) {
        socket->deleteLater();
        return;
    }
    QByteArray bytes;
    if (!taken)
        appendLe32(bytes, reply.handled);
    appendLe32(bytes, quint32(reply.result));
    if (!reply.messages.isEmpty()) {
        const QByteArray text = reply.messages.toUtf8();
        appendLe32(bytes, quint32(text.size()));
        bytes += text;
    }
    socket->write(bytes);
    socket->flush();
    socket->disconnectFromServer();
    if (socket->state() == QLocalSocket::UnconnectedState)
        socket->deleteLater();
}

struct TConnection {
    QByteArray buffer;
    bool busy = false;
    bool done = false;
};

void serveConnection(QLocalSocket *socket)
{
    auto connection = std::make_shared<TConnection>();
    const auto onData = [socket, connection] {
        if (connection->busy || connection->done)
            return;
        connection->buffer += socket->readAll();
        if (connection->buffer.size() < FrameHeaderSize)
            return;
        TCopyData message;
        message.dwData = readLe32(connection->buffer, 0);
        message.cbData = readLe32(connection->buffer, 4);
        if (message.dwData != ForwardedParamsMagic || message.cbData > MaxBlockSize) {
            connection->done = true;
            answer(socket, {});
            return;
        }
        if (connection->buffer.size() < FrameHeaderSize + qsizetype(message.cbData))
            return;
        message.lpData = connection->buffer.mid(FrameHeaderSize, message.cbData);
        connection->done = true;
        QStringList params;
        if (!instanceState().processParams || ReceiveForwardedParams(message, params) == fkInvalid) {
            answer(socket, {});
            return;
        }
        QByteArray taken;
        appendLe32(taken, 1);
        socket->write(taken);
        socket->flush();
        // The command waits behind the work already under way and is answered when it has
        // been carried out: the socket must outlive it.
        connection->busy = true;
        const QPointer<QLocalSocket> alive(socket);
        CopyDataHook(message, [alive, connection](const TCopyDataReply &reply) {
            connection->busy = false;
            if (alive)
                answer(alive, reply, true);
        });
    };
    QObject::connect(socket, &QLocalSocket::readyRead, socket, onData);
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, connection] {
        if (!connection->busy)
            socket->deleteLater();
    });
    onData();
}

void takePendingConnections()
{
    const TInstanceState &state = instanceState();
    while (state.processParams && state.server && state.server->hasPendingConnections())
        serveConnection(state.server->nextPendingConnection());
}

void startListening(const QString &socketPath)
{
    auto server = std::make_unique<QLocalServer>(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // An instance that crashed left its socket file behind.
    QLocalServer::removeServer(socketPath);
    if (!server->listen(socketPath)) {
        // Never keep the user out: run on, only later starts cannot reach this instance.
        PrintError(QStringLiteral("Unable to receive command lines from later starts on \"%1\": %2")
                       .arg(socketPath, server->errorString()));
        return;
    }
    QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), takePendingConnections);
    instanceState().server = server.release();
}

// Waits until the instance instanceId no longer holds the record name: it has released it
// (or ended without doing so), or another start has claimed it meanwhile.
void waitForRecordRelease(const QString &name, quint32 instanceId, const QDeadlineTimer &deadline)
{
    while (!deadline.hasExpired()) {
        {
            const InstanceRecord record(name);
            if (record.count() <= 0 || record.id() != instanceId || !instancerecord::processAlive(instanceId))
                return;
        }
        QThread::msleep(10);
    }
}

} // namespace

void PrepareRuntimeFolder()
{
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(instancerecord::runtimeFolder()));
}

bool ClaimInstance(const QString &exePath, const QString &gameFolder, int limit,
                   const QStringList &args, int &forwardedResult)
{
    TInstanceState &state = instanceState();
    const QString name = instancerecord::blockName(exePath, gameFolder);
    const QString socketPath = instancerecord::socketPath(name);
    // An instance on its way out takes no command: this start waits for it to end and then
    // becomes the instance itself, so no command is lost between two starts.
    const QDeadlineTimer handover(HandoverTimeoutMs);
    for (;;) {
        auto record = std::make_unique<InstanceRecord>(name);
        const bool running = record->count() > 0 && instancerecord::processAlive(record->id());
        if (running && limit <= record->count()) {
            QLocalSocket socket;
            socket.connectToServer(socketPath);
            if (socket.waitForConnected(ConnectTimeoutMs)) {
                const quint32 instanceId = record->id();
                // Other starts may go on while the running instance carries the command out.
                record.reset();
                state.registered = false;
                QString failure;
                bool declined = false;
                QString messages;
                const bool answered = SendParamsToInstance(socket, args, forwardedResult, failure, &declined, &messages);
                // What the command said reaches this start's standard error too.
                if (!messages.isEmpty())
                    for (const QString &message : messages.split(u'\n'))
                        PrintError(message);
                if (answered)
                    return true;
                if (declined && !handover.hasExpired()) {
                    waitForRecordRelease(name, instanceId, handover);
                    continue;
                }
                forwardedResult = -1;
                PrintError(QStringLiteral("The running instance did not carry out the command line: %1").arg(failure));
                return true;
            }
        }
        // A record whose process is gone or whose socket does not answer counts as absent.
        const bool joins = running && limit > record->count();
        record->setId(quint32(instancerecord::currentProcessId()));
        record->setCount(joins ? record->count() + 1 : 1);
        state.blockName = name;
        state.registered = true;
        // Listening while the record is still locked: nobody can find it without the socket.
        startListening(socketPath);
        return false;
    }
}

bool SendParamsToInstance(QLocalSocket &socket, const QStringList &args, int &result, QString &failure,
                          bool *declined, QString *messages)
{
    if (declined)
        *declined = false;
    const QByteArray block = EncodeForwardedParams(args);
    QByteArray frame;
    appendLe32(frame, ForwardedParamsMagic);
    appendLe32(frame, quint32(block.size()));
    frame += block;
    socket.write(frame);
    QDeadlineTimer takeDeadline(TakeTimeoutMs);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(takeDeadline.remainingTime()))) {
            failure = socket.errorString();
            return false;
        }
    }
    // The first word as the command is taken, then the result once it has been carried out
    // (as long as that takes: the work itself may be long).
    QByteArray reply;
    const auto readUpTo = [&](qsizetype size, QDeadlineTimer deadline) {
        while (reply.size() < size) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
                return false;
            reply += socket.read(size - reply.size());
        }
        return true;
    };
    if (!readUpTo(4, takeDeadline)) {
        const bool hangs = socket.error() == QLocalSocket::SocketTimeoutError;
        failure = hangs ? QStringLiteral("it did not take the command within %1 seconds, so it seems to "
                                         "hang; nothing was done")
                              .arg(TakeTimeoutMs / 1000)
                        : socket.errorString();
        // Closed without taking it: the instance is ending.
        if (declined && !hangs)
            *declined = true;
        return false;
    }
    if (readLe32(reply, 0) != 1) {
        failure = QStringLiteral("it is ending and took no command; nothing was done");
        if (declined)
            *declined = true;
        return false;
    }
    if (!readUpTo(ReplySize, QDeadlineTimer::Forever)) {
        failure = socket.errorString();
        return false;
    }
    result = qint32(readLe32(reply, 4));
    // Then what the command said, if anything: the instance ends the connection after it.
    if (messages) {
        const QDeadlineTimer messagesDeadline(TakeTimeoutMs);
        QByteArray rest = socket.readAll();
        while (socket.state() == QLocalSocket::ConnectedState && !messagesDeadline.hasExpired() &&
               socket.waitForReadyRead(int(messagesDeadline.remainingTime())))
            rest += socket.readAll();
        rest += socket.readAll();
        if (rest.size() >= 4) {
            const quint32 size = readLe32(rest, 0);
            *messages = QString::fromUtf8(rest.mid(4, qMin<qsizetype>(size, rest.size() - 4)));
        }
    }
    return true;
}

void ReleaseInstance()
{
    TInstanceState &state = instanceState();
    const QString name = std::exchange(state.blockName, QString());
    const bool registered = std::exchange(state.registered, false);
    std::unique_ptr<QLocalServer> server(state.server.data());
    state.server.clear();
    if (!registered)
        return;
    InstanceRecord record(name);
    // Closing removes the socket file; done under the record's lock so that a start
    // claiming the name meanwhile cannot lose its fresh socket.
    server.reset();
    const qint32 count = record.count() - 1;
    record.setCount(qMax(count, 0));
    if (count <= 0)
        record.unlink();
}

void InstallCopyDataHook(std::function<void()> raiseWindow,
                         std::function<int(const QStringList &)> processParams)
{
    InstallCopyDataHook(std::move(raiseWindow),
                        TForwardedParams([processParams = std::move(processParams)](
                                             const QStringList &params, const TForwardedDone &done) {
                            done(processParams(params), QString());
                        }));
}

void InstallCopyDataHook(std::function<void()> raiseWindow, TForwardedParams processParams)
{
    TInstanceState &state = instanceState();
    state.raiseWindow = std::move(raiseWindow);
    state.processParams = std::move(processParams);
    // Command lines that waited are carried out from the event loop, as they would arrive.
    if (state.server)
        QMetaObject::invokeMethod(state.server, takePendingConnections, Qt::QueuedConnection);
}

void RemoveCopyDataHook()
{
    TInstanceState &state = instanceState();
    state.raiseWindow = nullptr;
    state.processParams = nullptr;
}

void CopyDataHook(const TCopyData &message, const std::function<void(const TCopyDataReply &)> &answered)
{
    const TInstanceState &state = instanceState();
    // Copies: the window may remove its hook while the command runs.
    const auto raiseWindow = state.raiseWindow;
    const auto processParams = state.processParams;
    if (!processParams) {
        answered({});
        return;
    }
    QStringList params;
    const TForwardKind kind = ReceiveForwardedParams(message, params);
    if (kind == fkInvalid) {
        answered({});
        return;
    }
    if (raiseWindow)
        raiseWindow();
    if (kind == fkRaiseOnly) {
        answered({1, -1, {}});
        return;
    }
    try {
        processParams(params, [answered](int result, const QString &messages) { answered({1, result, messages}); });
    } catch (const std::exception &error) {
        PrintError(QString::fromUtf8(error.what()));
        answered({});
    }
}

TForwardKind ReceiveForwardedParams(const TCopyData &message, QStringList &params)
{
    params.clear();
    if (message.dwData != ForwardedParamsMagic)
        return fkInvalid;
    const qsizetype size = qMin(qsizetype(message.cbData), message.lpData.size());
    const char *data = message.lpData.constData();
    QStringList strings;
    QString current;
    for (qsizetype at = 0; at + 1 < size; at += 2) {
        const char16_t unit = qFromLittleEndian<quint16>(data + at);
        if (unit != 0) {
            current.append(QChar(unit));
            continue;
        }
        if (current.isEmpty()) {
            if (strings.isEmpty())
                return fkRaiseOnly;
            for (const QString &string : std::as_const(strings)) {
                if (string.toLower() != QLatin1String("/x"))
                    params.append(string);
            }
            return fkParams;
        }
        strings.append(current);
        current.clear();
    }
    // No final empty string within the block: a cut-off command line is not carried out.
    return fkInvalid;
}

QByteArray EncodeForwardedParams(const QStringList &args)
{
    QByteArray block;
    const auto appendUnit = [&block](char16_t unit) {
        uchar raw[2];
        qToLittleEndian<quint16>(unit, raw);
        block.append(reinterpret_cast<const char *>(raw), 2);
    };
    for (const QString &arg : args) {
        for (const QChar ch : arg)
            appendUnit(ch.unicode());
        appendUnit(0);
    }
    appendUnit(0);
    return block;
}

void ReportCommandResult(int target, int result, bool printToStdout)
{
    if (printToStdout)
        PrintCommandResult(result);
    if (!sessionbus::mayExist())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/"), QStringLiteral("org.qvora.Command"), QStringLiteral("QVORA"));
    signal << qint32(target) << qint32(result);
    if (!bus.send(signal))
        PrintError(QStringLiteral("Unable to send the command result on the session bus: %1")
                       .arg(bus.lastError().message()));
}
