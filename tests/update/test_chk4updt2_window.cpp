// The update check against an HTTP server on 127.0.0.1 run by the test: every outcome of the
// comparison, failed downloads, the time limit, the size limit, refused download addresses,
// and the main window's link (busy pointer, own server from the settings file).
#include "support/fixture.h"
#include "update/chk4updt2.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Answers every request with the same bytes, or never answers (Response empty).
class TTestServer : public QObject {
public:
    // Listening on port 0 lets the system choose a free port, which Base() reads back.
    QTcpServer Server;
    QByteArray Response;
    QStringList Requests; // request lines in arrival order

    TTestServer()
    {
        QVERIFY(Server.listen(QHostAddress::LocalHost, 0));
        connect(&Server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = Server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request can arrive in several pieces. The bytes read so far are kept in a
                    // socket property and acted on only once the blank line ending the headers has
                    // arrived. The "answered" flag keeps later reads from answering twice.
                    const QByteArray seen = socket->property("request").toByteArray() + socket->readAll();
                    socket->setProperty("request", seen);
                    if (!seen.contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    // Only the request line, up to the first CRLF, is recorded.
                    Requests << QString::fromLatin1(seen.left(seen.indexOf("\r\n")));
                    // An empty Response parks the socket in Waiting, so the client waits until
                    // AnswerWaiting runs or its own time limit ends the attempt.
                    if (Response.isEmpty())
                        Waiting << socket;
                    else
                        Answer(socket);
                });
            }
        });
    }
    // Answers the requests that are still waiting.
    void AnswerWaiting()
    {
        // std::exchange empties Waiting before the loop. A QPointer turns null once its socket is
        // deleted, and such entries are skipped.
        for (QTcpSocket *socket : std::exchange(Waiting, {}))
            if (socket)
                Answer(socket);
    }
    // The base ends with "/qvora/", so the version file is requested as "GET
    // /qvora/products/versions.ini".
    QString Base() const { return QString("http://127.0.0.1:%1/qvora/").arg(Server.serverPort()); }

private:
    void Answer(QTcpSocket *socket)
    {
        // The close after the write ends the body. That is the only end marker a client has when
        // the answer carries no Content-Length.
        socket->write(Response);
        socket->disconnectFromHost();
    }
    QList<QPointer<QTcpSocket>> Waiting;
};

// Any status other than 200 is labelled "Not Found", and the check's message quotes that reason.
// With withLength false, the body runs until the connection closes.
QByteArray HttpAnswer(int status, const QByteArray &body, bool withLength)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") +
                      "\r\nContent-Type: text/plain\r\nConnection: close\r\n";
    if (withLength)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return head + "\r\n" + body;
}

// Renders a recorded dialog as "icon buttons: text", looking the names up by the numeric values of
// shown.icon and shown.buttons. The port is replaced by PORT, so the expected texts can be
// constants even though the port changes on each run.
QString Describe(const TScriptedDialogs::Shown &shown, quint16 port)
{
    static const char *const icons[] = {"information", "warning", "error", "question"};
    static const char *const buttons[] = {"ok", "ok/cancel", "yes/no"};
    QString text = shown.text;
    text.replace(QString::number(port), "PORT");
    return QString("%1 %2: %3").arg(icons[shown.icon], buttons[shown.buttons], text);
}

// Every failure message starts with this text; the particular reason follows the blank line.
const QString Failure = "error ok: Could not retrieve version information from the Vostrel server. "
                        "Ensure you are connected to the internet and try again.\r\n\r\n";
const QString Latest = "information ok: You have the latest version.";
QString Question(const QString &displayText)
{
    return "information yes/no: " + displayText + "\r\n\r\nWould you like to download now?";
}
// The version file's address as Describe renders it, with the port replaced.
const QString VersionFile = "http://127.0.0.1:PORT/qvora/products/versions.ini";

// The running program's section name: the executable's file name.
QByteArray OwnSection() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8(); }

QByteArray Entry(const QByteArray &section, const QByteArray &release, const QByteArray &location,
                 const QByteArray &fileName)
{
    // Each entry's DisplayText is "Release <release> is out.", which the yes/no question repeats.
    // The download address the check opens is Location followed directly by FileName.
    return "[" + section + "]\r\nRelease=" + release + "\r\nVersion=2.7.0\r\nDisplayText=Release " +
           release + " is out.\r\nLocation=" + location + "\r\nFileName=" + fileName + "\r\n";
}

} // namespace

class TestChk4Updt2Window : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void outcomes_data();
    void outcomes();
    void serverMustBeWebAddress();
    void neverTouchesUsersVersionFile();
    void windowKeepsWorkingWhileWaiting();
    void mainWindowLinkUsesOwnServer();
    void messagesArePlainText();
    void downloadEndsWithoutClosingTheWindow();

private:
    QTemporaryDir FTemp;
    QTemporaryDir FConfig;
};

void TestChk4Updt2Window::init()
{
    // The downloaded copy goes to the temporary folder; this one is the test's own, and so is
    // the user's configuration folder.
    QVERIFY(FTemp.isValid());
    // Before each test, the temporary folder and the user's configuration folder point at folders
    // of the test's own, and no server comes from the environment.
    qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(FConfig.path()));
    qunsetenv("QVORA_UPDATE_SERVER");
}

void TestChk4Updt2Window::cleanup()
{
    // Some tests write a user settings file naming a test server; removing it keeps the next test
    // on the default server.
    QFile::remove(UserConfigPath());
}

void TestChk4Updt2Window::outcomes_data()
{
    QTest::addColumn<int>("status");          // 0: the server never answers; -1: nobody listens
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("withLength");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("opened");

    // The section must be named after the running test executable, as OwnSection returns it.
    const QByteArray own = OwnSection();
    const QByteArray web = "https://vostrel.example/dl/";
    const QString download = "https://vostrel.example/dl/qvora-2.7.tar.gz";

    // The program itself counts as release 28: 28, 27 and 0X1c (also 28) report the latest
    // version, while 29 and 0x1D (29) ask.
    QTest::newRow("equal release")
        << 200 << Entry(own, "28", web, "qvora-2.7.tar.gz") << true << true << QStringList{Latest} << QStringList();
    QTest::newRow("older release")
        << 200 << Entry(own, "27", web, "qvora-2.7.tar.gz") << true << true << QStringList{Latest} << QStringList();
    QTest::newRow("newer release, yes")
        << 200 << Entry(own, "29", web, "qvora-2.7.tar.gz") << true << true
        << QStringList{Question("Release 29 is out.")} << QStringList{download};
    QTest::newRow("newer release, no")
        << 200 << Entry(own, "29", web, "qvora-2.7.tar.gz") << true << false
        << QStringList{Question("Release 29 is out.")} << QStringList();
    QTest::newRow("blank in the file name")
        << 200 << Entry(own, "29", web, "QVORA 2.7.tar.gz") << true << true
        << QStringList{Question("Release 29 is out.")} << QStringList{"https://vostrel.example/dl/QVORA%202.7.tar.gz"};
    QTest::newRow("hexadecimal newer release")
        << 200 << Entry(own, "0x1D", web, "qvora-2.7.tar.gz") << true << true
        << QStringList{Question("Release 0x1D is out.")} << QStringList{download};
    QTest::newRow("hexadecimal equal release, capital X")
        << 200 << Entry(own, "0X1c", web, "qvora-2.7.tar.gz") << true << true << QStringList{Latest} << QStringList();
    // A release that does not parse is treated as not newer, so the user sees the latest-version
    // message rather than an error.
    QTest::newRow("release not a number")
        << 200 << Entry(own, "soon", web, "qvora-2.7.tar.gz") << true << true << QStringList{Latest} << QStringList();
    // Sections named "qvora" and "qvora.exe" do not match the executable's name, so even release
    // 99 in them is ignored.
    QTest::newRow("missing section")
        << 200 << Entry("qvora", "99", web, "x") + Entry("qvora.exe", "99", web, "x") << true << true
        << QStringList{Latest} << QStringList();
    QTest::newRow("file-name section among others")
        << 200 << Entry("qvora", "99", web, "x") + Entry(own, "29", web, "qvora-2.7.tar.gz") << true << true
        << QStringList{Question("Release 29 is out.")} << QStringList{download};
    // Upper-case section and key names still match. The entry has no DisplayText, so the question
    // starts with empty text.
    QTest::newRow("section and keys in other case")
        << 200 << QByteArray("[" + own.toUpper() + "]\r\nRELEASE=29\r\nlocation=" + web + "\r\nFILENAME=qvora-2.7.tar.gz\r\n")
        << true << true << QStringList{Question("")} << QStringList{download};
    // The question still comes first. Only after yes does WebAddress refuse the joined address,
    // which brings a second, error message and opens nothing.
    QTest::newRow("file address refused")
        << 200 << Entry(own, "29", "file:///etc/", "passwd") << true << true
        << QStringList{Question("Release 29 is out."),
                       "error ok: The download address \"file:///etc/passwd\" is not an http or https "
                       "address; it was not opened."}
        << QStringList();
    QTest::newRow("program refused")
        << 200 << Entry(own, "29", "/usr/bin/", "xterm") << true << true
        << QStringList{Question("Release 29 is out."),
                       "error ok: The download address \"/usr/bin/xterm\" is not an http or https "
                       "address; it was not opened."}
        << QStringList();
    // With no Location or FileName, the joined address is empty and is refused like any other.
    QTest::newRow("empty address refused")
        << 200 << QByteArray("[" + own + "]\r\nRelease=29\r\n") << true << true
        << QStringList{Question(""), "error ok: The download address \"\" is not an http or https "
                                     "address; it was not opened."}
        << QStringList();
    // The 404 message names the full version file address and the server's reason.
    QTest::newRow("file not found")
        << 404 << QByteArray("gone") << true << true
        << QStringList{Failure + "Error transferring " + VersionFile + " - server replied: Not Found"}
        << QStringList();
    // The server is closed before the check starts, so the connection is refused.
    QTest::newRow("nobody listens")
        << -1 << QByteArray() << true << true << QStringList{Failure + "Connection refused"} << QStringList();
    // The message states the 500 ms limit that outcomes() sets for this row.
    QTest::newRow("server never answers")
        << 0 << QByteArray() << true << true
        << QStringList{Failure + "The server did not answer within 0.5 seconds."} << QStringList();
    // 9000 filler bytes push the body past 8192. Both rows expect the same message, so the limit
    // holds whether or not the length is announced.
    const QByteArray big = Entry(own, "29", web, "x") + QByteArray(9000, ';');
    const QString tooLarge = Failure + "The answer is larger than 8192 bytes, too large for a version file.";
    QTest::newRow("oversized answer with length")
        << 200 << big << true << true << QStringList{tooLarge} << QStringList();
    QTest::newRow("oversized answer without length")
        << 200 << big << false << true << QStringList{tooLarge} << QStringList();
    // A 200 answer whose content is not a version file is a failure, not "latest version".
    QTest::newRow("binary answer")
        << 200 << QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0[x]\0", 15) << true << true
        << QStringList{Failure + "The file at " + VersionFile + " is not a version file."} << QStringList();
    QTest::newRow("web page instead of version file")
        << 200 << QByteArray("<html><body>Sign in to the hotel network</body></html>") << false << true
        << QStringList{Failure + "The file at " + VersionFile + " is not a version file."} << QStringList();
}

void TestChk4Updt2Window::outcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, withLength);
    QFETCH(bool, answerYes);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, opened);

    TTestServer server;
    const quint16 port = server.Server.serverPort();
    // A positive status sets a response; 0 leaves Response empty, so the server never answers; a
    // negative status closes the listener.
    if (status > 0)
        server.Response = HttpAnswer(status, body, withLength);
    if (status < 0)
        server.Server.close();

    TScriptedDialogs dialogs;
    // Only rows with answerYes queue a Yes; the others queue no answer.
    if (answerYes)
        dialogs.answers << TDialogs::anYes;
    TUpdateCheck check(dialogs, nullptr, server.Base());
    // The short limit is used only where the server never answers, so slow answers in the other
    // rows are not cut off.
    check.Limits.TimeoutMs = status == 0 ? 500 : 10000;
    QSignalSpy finished(&check, &TUpdateCheck::finished);
    QSignalSpy quit(&check, &TUpdateCheck::quitRequested);
    QSignalSpy waiting(&check, &TUpdateCheck::waiting);
    check.Start();
    // Nothing is decided before the answer arrives.
    QVERIFY(dialogs.shown.isEmpty());
    QCOMPARE(finished.count(), 0);
    // QTRY_COMPARE_WITH_TIMEOUT keeps running the event loop for up to 15 seconds until finished
    // has been emitted once.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);

    QStringList shown;
    for (const TScriptedDialogs::Shown &s : dialogs.shown) {
        shown << Describe(s, port);
        // Every dialog, question or error, carries the same title.
        QCOMPARE(s.title, QString("Check for updates"));
    }
    QCOMPARE(shown, messages);
    QCOMPARE(dialogs.openedUrls, opened);
    // quitRequested is emitted once for each address opened, so only rows that open a download end
    // the program.
    QCOMPARE(quit.count(), opened.size());
    // waiting is emitted twice: true when the check starts and false when it ends.
    QCOMPARE(waiting.count(), 2);
    QCOMPARE(waiting.at(0).at(0).toBool(), true);
    QCOMPARE(waiting.at(1).at(0).toBool(), false);
    // The server is checked for one request whenever it was listening; with -1 nobody listened.
    if (status >= 0)
        QCOMPARE(server.Requests, QStringList{"GET /qvora/products/versions.ini HTTP/1.1"});
    // The downloaded copy is gone, whatever the outcome.
    QCOMPARE(QDir(FTemp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestChk4Updt2Window::serverMustBeWebAddress()
{
    TScriptedDialogs dialogs;
    // A server address with the file scheme ends the check with one failure message that names the
    // whole version file address.
    TUpdateCheck check(dialogs, nullptr, "file:///srv/qvora");
    QSignalSpy finished(&check, &TUpdateCheck::finished);
    check.Start();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(Describe(dialogs.shown.first(), 0),
             Failure + "\"file:///srv/qvora/products/versions.ini\" is not an http or https address.");
}

void TestChk4Updt2Window::neverTouchesUsersVersionFile()
{
    // A "versions.ini" of the user's beside the program and in the game folder stays as it is,
    // after a successful check and after a failed one.
    const QString besideProgram = QCoreApplication::applicationDirPath() + "/versions.ini";
    // A real versions.ini beside the program would be overwritten and then removed at the end, so
    // the test refuses to run.
    QVERIFY2(!QFile::exists(besideProgram), "a versions.ini is in the way of this test");
    WriteBytes(besideProgram, "[mine]\r\nkeep=1\r\n");
    QTemporaryDir game;
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(game.path());
    WriteBytes(game.filePath("versions.ini"), "[mine]\r\nkeep=2\r\n");

    // One successful check and one failed check; after each, the user's two files must be
    // unchanged.
    for (int status : {200, 404}) {
        TTestServer server;
        server.Response = HttpAnswer(status, Entry(OwnSection(), "29", "https://h/", "x"), true);
        TScriptedDialogs dialogs;
        TUpdateCheck check(dialogs, nullptr, server.Base());
        QSignalSpy finished(&check, &TUpdateCheck::finished);
        check.Start();
        QTRY_COMPARE(finished.count(), 1);
        // One dialog each time: the question after the 200 answer, the failure message after the
        // 404.
        QCOMPARE(dialogs.shown.size(), 1);
    }
    // The current folder is restored before the comparisons, so a failing one does not leave the
    // process in the game folder.
    QDir::setCurrent(oldCwd);
    QCOMPARE(ReadBytes(besideProgram), QByteArray("[mine]\r\nkeep=1\r\n"));
    QCOMPARE(ReadBytes(game.filePath("versions.ini")), QByteArray("[mine]\r\nkeep=2\r\n"));
    QVERIFY(QFile::remove(besideProgram));
}

void TestChk4Updt2Window::windowKeepsWorkingWhileWaiting()
{
    TTestServer server; // never answers
    TScriptedDialogs dialogs;
    TUpdateCheck check(dialogs, nullptr, server.Base());
    // With a limit of 1500 ms and a 50 ms ticker, about 30 ticks fit into the wait.
    check.Limits.TimeoutMs = 1500;
    QSignalSpy finished(&check, &TUpdateCheck::finished);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    QElapsedTimer clock;
    clock.start();
    check.Start();
    // Start() has to hand control back at once, not wait for the server.
    QVERIFY2(clock.elapsed() < 500, "Start waits for the server");
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    const qint64 took = clock.elapsed();
    qInfo("cut off after %lld ms, %d timer ticks meanwhile", took, ticks);
    // The lower bound leaves 100 ms for timer slack, and at least 10 ticks show that the event
    // loop kept running while the check waited.
    QVERIFY(took >= 1400 && took < 5000);
    QVERIFY(ticks >= 10);
}

void TestChk4Updt2Window::mainWindowLinkUsesOwnServer()
{
    TTestServer server;
    // Two servers: the one in the user's settings must be asked, and the one named by the game
    // folder's settings never.
    TTestServer shared; // named by the game folder's settings file, which travels with the game
    TGameFixture fx;
    WriteBytes(UserConfigPath(), "[UPDATE CHECK]\r\nServer=" + server.Base().toUtf8() + "\r\n");
    WriteBytes(fx.game + "QVORA.ini",
               "[MODS FOLDER]\r\nName=MODS\r\n[UPDATE CHECK]\r\nServer=" + shared.Base().toUtf8() + "\r\n");
    TfrmMainForm *f = fx.Open();
    QTest::mouseClick(f->lblUpdates, Qt::LeftButton);
    QTRY_COMPARE(server.Requests.size(), 1);
    // The main window shows the busy pointer while the check waits.
    QCOMPARE(f->cursor().shape(), Qt::BusyCursor);
    // A second click while the first check waits asks nothing more.
    QTest::mouseClick(f->lblUpdates, Qt::LeftButton);
    QTest::qWait(100);
    // The second click asked the server nothing, and no dialog appeared.
    QCOMPARE(server.Requests.size(), 1);
    QVERIFY(fx.dialogs.shown.isEmpty());

    server.Response = HttpAnswer(200, Entry(OwnSection(), "29", "https://h/", "x"), true);
    // The response is set first, then the request parked since the first click is answered.
    server.AnswerWaiting();
    QTRY_COMPARE(fx.dialogs.shown.size(), 1);
    QCOMPARE(Describe(fx.dialogs.shown.first(), 0), Question("Release 29 is out."));
    // The check is a child of the main window and is gone once it is over; the pointer then
    // returns to the arrow.
    QTRY_VERIFY(!f->findChild<TUpdateCheck *>());
    QCOMPARE(f->cursor().shape(), Qt::ArrowCursor);

    // Once it is over, the link starts a new check.
    server.Response = HttpAnswer(200, Entry(OwnSection(), "28", "https://h/", "x"), true);
    // Release 28 equals the running program's, so this check ends in the latest-version message.
    QTest::mouseClick(f->lblUpdates, Qt::LeftButton);
    QTRY_COMPARE(fx.dialogs.shown.size(), 2);
    QCOMPARE(Describe(fx.dialogs.shown.last(), 0), Latest);
    QCOMPARE(server.Requests.size(), 2);
    QCOMPARE(shared.Requests, QStringList());
}

void TestChk4Updt2Window::messagesArePlainText()
{
    // Markup from the server is shown as the characters it is made of, never as a link that
    // would open a local file or a share.
    const QByteArray link = "<a href=\"file:///etc/passwd\">Release notes</a>";
    // The markup sits inside a long DisplayText, so it has to survive as characters in the middle
    // of ordinary text.
    const QByteArray displayText =
        "Release 29 brings profiles per game, a faster snapshot and a great many fixes; read the " + link +
        " before you update, and keep your mods folder backed up while the new release settles in.";
    TTestServer server;
    // The same markup becomes the Location; joined with FileName "x", it forms an address that
    // WebAddress refuses.
    server.Response = HttpAnswer(200, "[" + OwnSection() + "]\r\nRelease=29\r\nDisplayText=" + displayText +
                                          "\r\nLocation=" + link + "\r\nFileName=x\r\n", true);
    TScriptedDialogs dialogs;
    dialogs.answers << TDialogs::anYes;
    TUpdateCheck check(dialogs, nullptr, server.Base());
    QSignalSpy finished(&check, &TUpdateCheck::finished);
    check.Start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
    QCOMPARE(dialogs.shown.size(), 2);
    // The DisplayText reaches the question unchanged, tags included.
    QCOMPARE(dialogs.shown.at(0).text, QString::fromUtf8(displayText) + "\r\n\r\nWould you like to download now?");
    QCOMPARE(dialogs.shown.at(1).text, "The download address \"" + QString::fromUtf8(link) +
                                           "x\" is not an http or https address; it was not opened.");
    QVERIFY(dialogs.openedUrls.isEmpty());

    for (const TScriptedDialogs::Shown &shown : dialogs.shown) {
        // MakeMessageBox builds a box from each recorded dialog. "qt_msgbox_label" is the object
        // name of the label in which a QMessageBox shows its text, and PlainText there means tags
        // appear as characters.
        const std::unique_ptr<QMessageBox> box =
            MakeMessageBox(nullptr, shown.text, shown.title, shown.buttons, shown.icon);
        auto *label = box->findChild<QLabel *>("qt_msgbox_label");
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), shown.text);
        QCOMPARE(box->windowTitle(), QString("Check for updates"));
    }
}

void TestChk4Updt2Window::downloadEndsWithoutClosingTheWindow()
{
    // Yes to the download opens the address and ends the program; the main window's close
    // handling does not run, so the game folder's settings file keeps no window size.
    TTestServer server;
    // The blank in the file name must reach the opened address as %20.
    server.Response = HttpAnswer(200, Entry(OwnSection(), "29", "https://h/dl/", "QVORA 2.7.tar.gz"), true);
    WriteBytes(UserConfigPath(), "[UPDATE CHECK]\r\nServer=" + server.Base().toUtf8() + "\r\n");
    TGameFixture fx;
    TfrmMainForm *f = fx.Open();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    // Before the check, the settings file holds no FORM SIZE entry.
    const QByteArray settings = ReadBytes(fx.game + "QVORA.ini");
    QVERIFY(!settings.contains("FORM SIZE"));
    fx.dialogs.answers << TDialogs::anYes;
    QTest::mouseClick(f->lblUpdates, Qt::LeftButton);
    // The program's own event loop, which the check ends; a minute at most on a busy machine.
    QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(2); });
    // The application's main loop, which the check's quit ends.
    const int code = QApplication::exec();
    QCOMPARE(ReadBytes(fx.game + "QVORA.ini"), settings);
    QCOMPARE(code, 0);
    QCOMPARE(fx.dialogs.openedUrls, QStringList{"https://h/dl/QVORA%202.7.tar.gz"});
    // The window is still visible, so it was never closed and its close handling wrote nothing.
    QVERIFY(f->isVisible());
}

QTEST_MAIN(TestChk4Updt2Window)
#include "test_chk4updt2_window.moc"
