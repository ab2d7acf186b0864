// Start-up in a game folder: first run, settings, folders, geometry, translation.
#include "support/fixture.h"

#include "app/modfldrsel.h"
#include "i18n/translate.h"
#include "i18n/xl8.h"
#include "platform/ini.h"
#include "support/permissions.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Answers the first-run window once it is shown: runs tryFirst (if set) and notes whether the
// window is still open after it, then sets the text and presses OK.
struct FirstRunAnswer {
    // Typed just before OK is pressed; "Chosen" in one test, "MODS" otherwise.
    QString text = "MODS";
    // Optional; when set, it runs before the text is typed and is expected to leave the first-run
    // window open.
    std::function<void(TfrmMFNm *)> tryFirst;
    bool seen = false;
    // Whether the main window was already visible while the first-run window was up.
    bool mainVisibleMeanwhile = false;
    // Whether the window was still open and still the active modal window after tryFirst.
    bool openAfterTries = false;
    QTimer timer; // stops with this object

    // The first-run window is modal and is shown inside the main window's constructor, which
    // blocks the test. A timer ticking every 10 ms keeps firing in that modal loop, so the window
    // can be answered there.
    void Arm()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { Poll(); });
        timer.start();
    }
    void Poll()
    {
        // Any tick without the first-run window as the active modal widget does nothing.
        auto *dialog = qobject_cast<TfrmMFNm *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped first so that the window is answered only once.
        timer.stop();
        seen = true;
        mainVisibleMeanwhile = frmMainForm && frmMainForm->isVisible();
        if (tryFirst) {
            tryFirst(dialog);
            // Lets the key press, close or reject take effect before the window's state is read.
            QCoreApplication::processEvents();
            openAfterTries = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
        }
        // Typing the name and pressing OK lets the start-up continue past the first-run window.
        dialog->txtMFNm->setText(text);
        dialog->cmdOK->click();
    }
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void firstStartAsksAndCreatesFolders();
    void firstRunLeftOnlyWithOkAndName_data();
    void firstRunLeftOnlyWithOkAndName();
    void secondStartSkipsFirstRunAndRewritesFullPath();
    void missingFoldersAreRecreated();
    void geometry_data();
    void geometry();
    void closingMinimizedStoresState();
    void firstRunFilter();
    void firstRunTextsFromGameFolder();
    void translationReachesMainWindow();
    void readOnlyGameFolder_data();
    void readOnlyGameFolder();
    void scriptWithoutScreenWatchesNothing_data();
    void scriptWithoutScreenWatchesNothing();
};

void TestStartup::firstStartAsksAndCreatesFolders()
{
    QTemporaryDir dir;
    const QString game = dir.path() + "/";
    const QString oldCwd = QDir::currentPath();
    // The empty temporary folder becomes the current folder, and the main window uses it as the
    // game folder.
    QDir::setCurrent(game);
    FirstRunAnswer answer;
    answer.Arm();
    TScriptedDialogs dialogs;
    {
        TfrmMainForm form(&dialogs);
        // The first-run window was shown and answered during construction, before the main window
        // became visible.
        QVERIFY(answer.seen);
        QVERIFY(!answer.mainVisibleMeanwhile);
        QVERIFY(QFileInfo(game + "MODS").isDir());
        QVERIFY(QFileInfo(game + "MODS/!BACKUP").isDir());
        QVERIFY(QFileInfo(game + "MODS/!INSTLOGS").isDir());
        QCOMPARE(IniFile(game + "QVORA.ini").readString("MODS FOLDER", "Name", ""), QString("MODS"));
        QCOMPARE(form.Folders().Mods, game + "MODS/");
        QCOMPARE(form.lblAppPath->text(), "[" + game + "MODS]");
        QVERIFY(dialogs.shown.isEmpty());
    }
    QDir::setCurrent(oldCwd);
}

void TestStartup::firstRunLeftOnlyWithOkAndName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::function<void(TfrmMFNm *)>>("attempt");

    const auto esc = [](TfrmMFNm *w) { QTest::keyClick(w->txtMFNm, Qt::Key_Escape); };
    const auto enter = [](TfrmMFNm *w) { QTest::keyClick(w->txtMFNm, Qt::Key_Return); };
    const auto close = [](TfrmMFNm *w) { w->close(); };
    const auto reject = [](TfrmMFNm *w) { w->reject(); };
    const auto accept = [](TfrmMFNm *w) { w->accept(); };
    // Esc, closing and rejecting are each tried with an empty field and with a name. Enter and
    // accept are tried only with an empty field, where they must not leave either.
    for (const QString typed : {"", "Mine"}) {
        const QByteArray field = typed.isEmpty() ? "empty" : "with a name";
        QTest::addRow("Esc, %s", field.constData()) << typed << std::function<void(TfrmMFNm *)>(esc);
        QTest::addRow("close, %s", field.constData()) << typed << std::function<void(TfrmMFNm *)>(close);
        QTest::addRow("reject, %s", field.constData()) << typed << std::function<void(TfrmMFNm *)>(reject);
    }
    QTest::newRow("Enter, empty") << "" << std::function<void(TfrmMFNm *)>(enter);
    QTest::newRow("accept, empty") << "" << std::function<void(TfrmMFNm *)>(accept);
}

void TestStartup::firstRunLeftOnlyWithOkAndName()
{
    QFETCH(QString, typed);
    QFETCH(std::function<void(TfrmMFNm *)>, attempt);
    QTemporaryDir dir;
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    FirstRunAnswer answer;
    answer.text = "Chosen";
    // Each attempt runs on the real window with the row's text in the field.
    answer.tryFirst = [&](TfrmMFNm *window) {
        window->txtMFNm->setText(typed);
        attempt(window);
    };
    answer.Arm();
    TScriptedDialogs dialogs;
    {
        TfrmMainForm form(&dialogs);
        QVERIFY(answer.seen);
        // After the attempt the window is still open and modal; only the later OK with "Chosen"
        // ends it.
        QVERIFY(answer.openAfterTries);
        QCOMPARE(IniFile(dir.path() + "/QVORA.ini").readString("MODS FOLDER", "Name", ""), QString("Chosen"));
        QVERIFY(QFileInfo(dir.path() + "/Chosen/!BACKUP").isDir());
    }
    QDir::setCurrent(oldCwd);
}

void TestStartup::secondStartSkipsFirstRunAndRewritesFullPath()
{
    TGameFixture fx;
    // A stored folder name skips the first run; the stale FullPath is expected to be replaced by
    // this program's path.
    WriteBytes(fx.game + "QVORA.ini",
              "[MODS FOLDER]\r\nName=Mine\r\n[QVORA DETAILS]\r\nFullPath=C:\\old\\qvora.exe\r\n");
    FirstRunAnswer answer;
    answer.Arm();
    fx.Open();
    // Gives the answer's timer a chance to tick; it must find no first-run window.
    QCoreApplication::processEvents();
    QVERIFY(!answer.seen);
    QCOMPARE(IniFile(fx.game + "QVORA.ini").readString("QVORA DETAILS", "FullPath", ""),
             QCoreApplication::applicationFilePath());
    QVERIFY(QFileInfo(fx.game + "Mine/!INSTLOGS").isDir());
}

void TestStartup::missingFoldersAreRecreated()
{
    TGameFixture fx;
    // With the mods folder gone, opening creates it again together with both of its subfolders.
    QDir(fx.mods).removeRecursively();
    fx.Open();
    QVERIFY(QFileInfo(fx.mods + "!BACKUP").isDir());
    QVERIFY(QFileInfo(fx.mods + "!INSTLOGS").isDir());
}

void TestStartup::geometry_data()
{
    QTest::addColumn<QByteArray>("formSize");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QSize>("size");
    QTest::newRow("restored") << QByteArray("[FORM SIZE]\r\nMain Height=600\r\nMain Left=10\r\n"
                                            "Main Top=20\r\nMain Width=700\r\n")
                              << false << QSize(700, 600);
    // WindowState=1 opens maximized whatever the stored size, so no size is compared.
    QTest::newRow("state 1 wins") << QByteArray("[FORM SIZE]\r\nMain WindowState=1\r\nMain Height=600\r\n"
                                                "Main Width=700\r\n")
                                  << true << QSize();
    // With no FORM SIZE section, or with a width that is not a number, the designed 660 by 490 is
    // used.
    QTest::newRow("designed size") << QByteArray() << false << QSize(660, 490);
    QTest::newRow("unparsable") << QByteArray("[FORM SIZE]\r\nMain Width=wide\r\n") << false
                                << QSize(660, 490);
}

void TestStartup::geometry()
{
    QFETCH(QByteArray, formSize);
    QFETCH(bool, maximized);
    QFETCH(QSize, size);
    TGameFixture fx;
    WriteBytes(fx.game + "QVORA.ini", "[MODS FOLDER]\r\nName=MODS\r\n" + formSize);
    TfrmMainForm *f = fx.Open();
    QCOMPARE(f->isMaximized(), maximized);
    if (!maximized)
        QCOMPARE(f->size(), size);
    // Closing writes the state back to the settings file, which is read below.
    f->close();
    // Closing in the normal state writes all four keys back.
    if (!maximized) {
        const IniFile ini(fx.game + "QVORA.ini");
        QCOMPARE(ini.readInt("FORM SIZE", "Main WindowState", -1), 0);
        QCOMPARE(ini.readInt("FORM SIZE", "Main Width", -1), size.width());
        QCOMPARE(ini.readInt("FORM SIZE", "Main Height", -1), size.height());
    }
}

void TestStartup::closingMinimizedStoresState()
{
    TGameFixture fx;
    WriteBytes(fx.game + "QVORA.ini",
              "[MODS FOLDER]\r\nName=MODS\r\n[FORM SIZE]\r\nMain Width=700\r\nMain Height=500\r\n");
    TfrmMainForm *f = fx.Open();
    // A window closed while minimized stores WindowState 1 and keeps the earlier width of 700;
    // reopening then gives a maximized window.
    f->setWindowState(Qt::WindowMinimized);
    f->close();
    const IniFile ini(fx.game + "QVORA.ini");
    QCOMPARE(ini.readInt("FORM SIZE", "Main WindowState", -1), 1);
    QCOMPARE(ini.readInt("FORM SIZE", "Main Width", -1), 700);
    // Destroying the first window before reopening means the second one reads the file as the
    // first one left it.
    fx.form.reset();
    TfrmMainForm *again = fx.Open();
    QVERIFY(again->isMaximized());
}

void TestStartup::firstRunFilter()
{
    QTemporaryDir dir;
    // The window takes the game folder and starts with "MODS", which enables OK; clearing the
    // field disables it.
    TfrmMFNm window(dir.path() + "/");
    window.show();
    QCOMPARE(window.txtMFNm->text(), QString("MODS"));
    QVERIFY(window.cmdOK->isEnabled());
    window.txtMFNm->clear();
    QVERIFY(!window.cmdOK->isEnabled());
    QTest::keyClicks(window.txtMFNm, "a?b:c\"d*e/f<g>h\\i|j");
    QCOMPARE(window.txtMFNm->text(), QString("abcdefghij"));
    QVERIFY(window.cmdOK->isEnabled());
    // Pasted text is taken as it is.
    window.txtMFNm->insert("?");
    QCOMPARE(window.txtMFNm->text(), QString("abcdefghij?"));
}

void TestStartup::firstRunTextsFromGameFolder()
{
    QTemporaryDir dir;
    // The language file is read from the game folder; its three label captions are joined with
    // blank lines into one text.
    WriteBytes(dir.path() + "/QVORA.lng",
              "[frmMFNm]\r\nfrmMFNm.Caption=Dossier des mods\r\nfrmMFNm.Label1.Caption=Bienvenue\r\n"
              "frmMFNm.Label2.Caption=Deux\r\nfrmMFNm.Label3.Caption=Trois\r\nfrmMFNm.cmdOK.Caption=D'accord\r\n");
    TfrmMFNm window(dir.path() + "/");
    QCOMPARE(window.windowTitle(), QString("Dossier des mods"));
    QCOMPARE(window.mmoText->toPlainText(), QString("Bienvenue\n\nDeux\n\nTrois"));
    QCOMPARE(window.cmdOK->text(), QString("D'accord"));
}

void TestStartup::translationReachesMainWindow()
{
    TGameFixture fx;
    TfrmMainForm *f = fx.Open();
    // A Caption on the list widget is ignored and is not checked below; a Hint becomes the
    // button's tool tip.
    const TLanguageFile file = TLanguageFile::Parse(
        "[frmMainForm]\n"
        "frmMainForm.Caption=Gestionnaire\n"
        "frmMainForm.cmdClose.Caption=Fermer\n"
        "frmMainForm.pumRefresh.Caption=Actualiser\n"
        "frmMainForm.cmdDisableAll.Hint=Tout desactiver\n"
        "frmMainForm.lvAvail.Caption=ignored\n");
    TranslateForms({f}, file);
    QCOMPARE(f->windowTitle(), QString("Gestionnaire"));
    QCOMPARE(f->cmdClose->text(), QString("Fermer"));
    QCOMPARE(f->pumRefresh->text(), QString("Actualiser"));
    QCOMPARE(f->cmdDisableAll->toolTip(), QString("Tout desactiver"));
}

void TestStartup::readOnlyGameFolder_data()
{
    QTest::addColumn<bool>("settingsWritable");
    QTest::newRow("settings file writable") << true;
    QTest::newRow("settings file read-only") << false;
}

void TestStartup::readOnlyGameFolder()
{
    QFETCH(bool, settingsWritable);
    TGameFixture fx;
    const QString settings = fx.game + "QVORA.ini";
    // The settings file is left writable or made read-only, while the game folder itself loses
    // write permission.
    QVERIFY(QFile::setPermissions(settings, settingsWritable ? QFile::ReadOwner | QFile::WriteOwner
                                                             : QFile::ReadOwner));
    QVERIFY(QFile::setPermissions(fx.game, QFile::ReadOwner | QFile::ExeOwner));
    // Restores write permission when the test ends, so that the temporary folder can be removed.
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(fx.game, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    const TPermissionsEnforced enforced;
    // When this user can still create a file in the folder, as a privileged user might, the test
    // cannot check anything and is skipped.
    if (TPermissionsEnforced::OpensFor(fx.game + "probe", O_WRONLY | O_CREAT))
        QSKIP("Permissions do not stop this user from writing into folders.");

    TfrmMainForm *f = fx.Open();
    // Read before close, since closing may stop the watcher.
    const bool watching = f->FDirectoryWatch && f->FDirectoryWatch->Running();
    // Moving to a known place lets the test check what the close writes.
    f->move(30, 40);
    const QPoint place = f->pos();
    f->close();

    QStringList reports;
    for (const TScriptedDialogs::Shown &shown : fx.dialogs.shown)
        reports << shown.text;
    const IniFile ini(settings);
    if (settingsWritable) {
        QCOMPARE(reports, QStringList());
        QVERIFY(watching);
        QCOMPARE(ini.readString("QVORA DETAILS", "FullPath", ""), QCoreApplication::applicationFilePath());
        QCOMPARE(ini.readInt("FORM SIZE", "Main Left", -1), place.x());
        QCOMPARE(ini.readInt("FORM SIZE", "Main Top", -1), place.y());
        // The window keeps its designed width, and that is the value stored.
        QCOMPARE(ini.readInt("FORM SIZE", "Main Width", -1), int(TfrmMainForm::DesignedWidth));
    } else {
        // The start-up and the close each say so; the watcher comes after the failing write.
        const QString unable = "Unable to write to " + settings + ". Permission denied";
        QCOMPARE(reports, QStringList({unable, unable}));
        QVERIFY(!watching);
        QCOMPARE(ini.readString("QVORA DETAILS", "FullPath", ""), QString());
    }
    // In both cases nothing else is created in the game folder, such as a temporary file for a
    // replacing write.
    QCOMPARE(QDir(fx.game).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"MODS", "QVORA.ini"}));
}

void TestStartup::scriptWithoutScreenWatchesNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("watching");
    // Only a command line that ends with /x closes the window when done, and only then is nothing
    // watched and the window hidden.
    QTest::newRow("no command line") << QStringList() << true;
    QTest::newRow("command, window stays") << QStringList{"/da"} << true;
    QTest::newRow("command, then close") << QStringList{"/da", "/x"} << false;
}

// Without a screen, a command line that closes the window when done leaves nobody to see the
// lists change; every other start watches the mods folder.
void TestStartup::scriptWithoutScreenWatchesNothing()
{
    QFETCH(QStringList, args);
    QFETCH(bool, watching);
    TGameFixture fx;
    TfrmMainForm *f = fx.Open(args);
    // The watcher state is checked at once, and visibility is waited for, since the closing
    // command may end the window after opening.
    QCOMPARE(f->FDirectoryWatch && f->FDirectoryWatch->Running(), watching);
    QTRY_COMPARE(f->isVisible(), watching);
}

QTEST_MAIN(TestStartup)
#include "test_startup_window.moc"
