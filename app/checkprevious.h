#pragma once
// One running instance per executable and game folder. A second start hands its command
// line to the running instance over a local socket and prints the result it gets back.
// Everything here needs a QCoreApplication (or QApplication) to exist.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QLocalSocket;

// Identifies a forwarded command line.
inline constexpr quint32 ForwardedParamsMagic = 0xDE1F1DABu;

// A forwarded command line as it travels: the identifying number, the size of the string
// block in bytes, and the block (UTF-16 LE strings, each ending in NUL, an empty one last).
// On the socket it is framed as u32 dwData, u32 cbData (little-endian), then cbData bytes;
// the answer is u32 handled (1 or 0) and i32 result, then, when the command said anything
// (errors, warnings, findings), u32 size and that many bytes of UTF-8 text, one message a line,
// for the sender's standard error.
struct TCopyData {
    quint32 dwData = 0;
    quint32 cbData = 0;
    QByteArray lpData;
};

struct TCopyDataReply {
    quint32 handled = 0;
    qint32 result = -1;
    QString messages; // what the command said, one message a line
};

enum TForwardKind {
    fkInvalid,   // wrong identifying number, or no final empty string within cbData
    fkRaiseOnly, // the sender sent no strings: raise the window only
    fkParams     // a command line (possibly empty after dropping "/x")
};

// Called before the application object exists. Without XDG_RUNTIME_DIR (a root shell, cron,
// ssh) Qt prints a warning that scripts reading both streams take for an error: the variable
// is set to the private folder that holds the instance record. Raises QvoraError when that
// folder is not private.
void PrepareRuntimeFolder();

// Called first thing at start. Becomes the first instance (false) when no live instance
// of this executable serves this game folder, or when the running one's socket does not
// answer. Otherwise (true) the running instance is asked to raise its window and to carry
// out args; forwardedResult is its result (-1 when it could not answer, reported on
// standard error), and this process must print it when args are not empty and end
// without creating windows. An instance that is ending declines the command: this start then
// waits for it to let go of the record and claims again. Raises QvoraError when the instance
// record is unusable.
bool ClaimInstance(const QString &exePath, const QString &gameFolder, int limit,
                   const QStringList &args, int &forwardedResult);
// Sends args over a connected socket. The running instance must take them within a few
// seconds (one that does not is stuck: false, with failure saying so); then this waits, as
// long as the work takes, until it has carried them out. True when it answered 1; result
// holds its result and messages what the command said (one message a line); failure says what
// went wrong otherwise, and declined (when given) is set when the instance closed the
// connection or answered 0 without taking the command: nothing was carried out, as by an
// instance that is ending.
bool SendParamsToInstance(QLocalSocket &socket, const QStringList &args, int &result, QString &failure,
                          bool *declined = nullptr, QString *messages = nullptr);
// At process exit: lowers the instance count when this process is registered, removes the
// record when the count reaches 0, and stops receiving command lines. Raises QvoraError
// when the record cannot be opened.
void ReleaseInstance();

// Carries out a forwarded command line, at once or later (behind work under way), and then
// calls done with its result and what it said (one message a line), on the same thread.
using TForwardedDone = std::function<void(int result, const QString &messages)>;
using TForwardedParams = std::function<void(const QStringList &, const TForwardedDone &done)>;

// Until a hook is installed, incoming command lines wait. processParams carries out a
// forwarded command line (the main window reports its result over D-Bus itself, without
// printing it); it must not raise. The sender waits for the result as long as that takes.
void InstallCopyDataHook(std::function<void()> raiseWindow, TForwardedParams processParams);
// The same for a command line carried out at once: processParams returns its result.
void InstallCopyDataHook(std::function<void()> raiseWindow,
                         std::function<int(const QStringList &)> processParams);
void RemoveCopyDataHook();
// Handles one forwarded command line with the installed hook: raises the window, then
// carries out the strings if any were sent, and calls answered with the reply once they have
// been. Handled is 0 when no hook is installed or the message is not a valid forwarded
// command line; nothing is carried out then.
void CopyDataHook(const TCopyData &message, const std::function<void(const TCopyDataReply &)> &answered);
// Unpacks the strings up to the first empty one, never reading beyond cbData bytes, and
// drops every "/x" (any case), so that a forwarded command line never closes the
// running instance.
TForwardKind ReceiveForwardedParams(const TCopyData &message, QStringList &params);
// The string block for args. An empty argument ends the list on the receiving side.
QByteArray EncodeForwardedParams(const QStringList &args);

// The result of a command this process carried out: printed when printToStdout, and
// emitted on the D-Bus session bus, when there is one, as the signal "QVORA" (object path
// "/", interface "org.qvora.Command") with target and result as two int32.
void ReportCommandResult(int target, int result, bool printToStdout);
