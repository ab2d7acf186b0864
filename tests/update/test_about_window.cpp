// The about window: layout, texts from the version strings, pictures, links, closing, and
// how the main window opens it.
#include "support/fixture.h"
#include "base/version.h"
#include "i18n/translate.h"
#include "update/about.h"
#include "update/getfileverinfo.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

// Tests of TfrmAbout. Each test builds its own window over a TScriptedDialogs, so that the
// addresses a click hands over can be read back from its openedUrls list.
class TestAboutWindow : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void textsFromVersionStrings();
    void emptyValuesShowUnknown();
    void pictures();
    void links_data();
    void links();
    void closes_data();
    void closes();
    void languageFileReplacesTexts();
    void captionOfPictureReplacesIt();
    void mainWindowShowsItCentred();
};

// Each row pairs a child's object name with the exact rectangle the window must give it. layout()
// looks the child up by that name, so a renamed widget fails at QVERIFY(component) rather than at
// the geometry comparison.
void TestAboutWindow::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("lblInfo") << "lblInfo" << QRect(8, 58, 361, 55);
    QTest::newRow("Bevel1") << "Bevel1" << QRect(6, 210, 364, 2);
    QTest::newRow("lblHomePage") << "lblHomePage" << QRect(229, 184, 140, 13);
    QTest::newRow("imgVostrel") << "imgVostrel" << QRect(232, 8, 136, 40);
    QTest::newRow("Bevel2") << "Bevel2" << QRect(6, 56, 364, 2);
    QTest::newRow("imgPayPal") << "imgPayPal" << QRect(8, 175, 62, 31);
    QTest::newRow("lblLicense") << "lblLicense" << QRect(8, 119, 361, 42);
    QTest::newRow("cmdOK") << "cmdOK" << QRect(295, 220, 75, 25);
}

void TestAboutWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    TScriptedDialogs dialogs;
    TfrmAbout about(dialogs);
    // The object name is also the section and key prefix that a language file uses (see
    // languageFileReplacesTexts).
    QCOMPARE(about.objectName(), QString("frmAbout"));
    QCOMPARE(about.size(), QSize(378, 258));
    // Equal minimum and maximum sizes make the 378x258 window fixed in size.
    QCOMPARE(about.minimumSize(), about.maximumSize());
    // findChild searches all descendants, so a widget nested in a frame is found as well as a
    // direct child.
    auto *component = about.findChild<QWidget *>(name);
    QVERIFY(component);
    QCOMPARE(component->geometry(), geometry);
}

void TestAboutWindow::textsFromVersionStrings()
{
    TScriptedDialogs dialogs;
    TfrmAbout about(dialogs);
    const QString exe = QCoreApplication::applicationFilePath();
    // The title is read from the running test program's own version strings. The second comparison
    // then pins that product name to a literal, so both the lookup and the data it reads are
    // checked.
    QCOMPARE(about.windowTitle(), "About " + GetVersionString(exe, vkProductName));
    QCOMPARE(about.windowTitle(), QString("About Modvane"));
    const QStringList lines = about.lblInfo->text().split('\n');
    QCOMPARE(lines, (QStringList{"Modvane v2.6.0.157", GetVersionString(exe, vkLegalCopyright),
                                 GetVersionString(exe, vkComments)}));
    QCOMPARE(about.lblLicense->text(), GetVersionString(exe, vkLegalTradeMarks));
    QVERIFY(about.lblInfo->wordWrap());
    QVERIFY(about.lblLicense->wordWrap());
    QCOMPARE(about.lblHomePage->text(), QString("Vostrel home page"));
    // Blue, underlined text makes the label look like a link, matching the pointing-hand cursor
    // checked in pictures().
    QCOMPARE(about.lblHomePage->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QVERIFY(about.lblHomePage->font().underline());
    QVERIFY(about.lblHomePage->alignment() & Qt::AlignRight);
    QCOMPARE(about.imgPayPal->toolTip(),
             QString("If you would like to contribute and help ensure further development of this "
                     "product, please make a donation via PayPal"));
}

void TestAboutWindow::emptyValuesShowUnknown()
{
    // A file without version information gives "(unknown)" for every key.
    QTemporaryDir dir;
    WriteBytes(dir.filePath("other"), "x");
    QStringList strings;
    GetVersionStrings(dir.filePath("other"), strings);
    TScriptedDialogs dialogs;
    TfrmAbout about(dialogs);
    // ShowVersionInfo takes the list that GetVersionStrings fills, so the window can show the
    // values of any file. With every entry "(unknown)", the first line still joins name and
    // version with " v", giving "(unknown) v(unknown)".
    about.ShowVersionInfo(strings);
    QCOMPARE(about.windowTitle(), QString("About (unknown)"));
    QCOMPARE(about.lblInfo->text(), QString("(unknown) v(unknown)\n(unknown)\n(unknown)"));
    QCOMPARE(about.lblLicense->text(), QString("(unknown)"));
}

void TestAboutWindow::pictures()
{
    TScriptedDialogs dialogs;
    TfrmAbout about(dialogs);
    // The pictures are set only when the window is shown (see captionOfPictureReplacesIt), so
    // show() has to come before the pixmaps are checked.
    about.show();
    QVERIFY(!about.imgVostrel->pixmap().isNull());
    // The picture's 136x40 size equals the label's rectangle in layout_data; scaled contents makes
    // it fill the label even if the label's size changes.
    QCOMPARE(about.imgVostrel->pixmap().size(), QSize(136, 40));
    QVERIFY(about.imgVostrel->hasScaledContents());
    QVERIFY(!about.imgPayPal->pixmap().isNull());
    QCOMPARE(about.imgPayPal->size(), QSize(62, 31));
    QCOMPARE(about.imgPayPal->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(about.lblHomePage->cursor().shape(), Qt::PointingHandCursor);
    // Pictures, not the fallback texts.
    QCOMPARE(about.imgVostrel->text(), QString());
    // An empty text means the picture took the label's place instead of the fallback text seen in
    // the no-JPEG test.
    QCOMPARE(about.imgPayPal->text(), QString());
}

// Each row names a clickable widget and the one address a left click on it must hand to the
// dialogs object.
void TestAboutWindow::links_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    QTest::newRow("home page") << "lblHomePage" << QVORA_HOME_URL;
    QTest::newRow("donation") << "imgPayPal" << QVORA_DONATION_URL;
}

void TestAboutWindow::links()
{
    QFETCH(QString, name);
    QFETCH(QString, url);
    TScriptedDialogs dialogs;
    TfrmAbout about(dialogs);
    about.show();
    QTest::mouseClick(about.findChild<QWidget *>(name), Qt::LeftButton);
    QCOMPARE(dialogs.openedUrls, QStringList{url});
    // Both addresses must use https.
    QVERIFY(url.startsWith("https://"));
    // Following a link leaves the about window open.
    QVERIFY(about.isVisible());
}

void TestAboutWindow::closes_data()
{
    // 0 stands for a click on cmdOK; the other rows hold the key to press in the window.
    QTest::addColumn<int>("key"); // 0: click OK
    QTest::newRow("OK clicked") << 0;
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void TestAboutWindow::closes()
{
    QFETCH(int, key);
    TScriptedDialogs dialogs;
    TfrmAbout about(dialogs);
    // The answer runs for each modal widget that appears. Any modal other than the about window is
    // closed, so a stray dialog cannot keep exec() from returning.
    TModalAnswer answer([&](QWidget *modal) {
        if (modal != &about)
            modal->close();
        else if (key == 0)
            QTest::mouseClick(about.cmdOK, Qt::LeftButton);
        else
            QTest::keyClick(modal, Qt::Key(key));
    });
    // exec() blocks in its own event loop until the window closes. A count of 1 proves the answer
    // ran once, and the hidden window proves OK, Enter and Escape each close it.
    about.exec();
    QCOMPARE(answer.count, 1);
    QVERIFY(!about.isVisible());
}

void TestAboutWindow::languageFileReplacesTexts()
{
    TScriptedDialogs dialogs;
    TfrmAbout about(dialogs);
    // Keys take the form Form.Component.Property under the form's section. Caption becomes the
    // window title or the text of a label or button, and Hint becomes the tooltip. The non-ASCII
    // letters check that the parsed text keeps them.
    const TLanguageFile file = TLanguageFile::Parse(
        "[frmAbout]\nfrmAbout.Caption=Über\nfrmAbout.lblInfo.Caption=Info\n"
        "frmAbout.lblLicense.Caption=Lizenz\nfrmAbout.lblHomePage.Caption=Startseite\n"
        "frmAbout.imgPayPal.Hint=Spenden\nfrmAbout.cmdOK.Caption=Schließen\n");
    TranslateForms({&about}, file);
    QCOMPARE(about.windowTitle(), QString("Über"));
    QCOMPARE(about.lblInfo->text(), QString("Info"));
    QCOMPARE(about.lblLicense->text(), QString("Lizenz"));
    QCOMPARE(about.lblHomePage->text(), QString("Startseite"));
    QCOMPARE(about.imgPayPal->toolTip(), QString("Spenden"));
    QCOMPARE(about.cmdOK->text(), QString("Schließen"));
}

// The pictures appear once the window is shown, after the language file was applied: a
// caption given to a picture's component still takes the picture's place.
void TestAboutWindow::captionOfPictureReplacesIt()
{
    TScriptedDialogs dialogs;
    TfrmAbout about(dialogs);
    // The translation is applied before show(), which is the order the comment above describes.
    TranslateForms({&about}, TLanguageFile::Parse("[frmAbout]\nfrmAbout.imgVostrel.Caption=Hersteller\n"));
    about.show();
    QCOMPARE(about.imgVostrel->text(), QString("Hersteller"));
    // Only the captioned picture gives way. The other picture is still set, at its usual size.
    QVERIFY(about.imgVostrel->pixmap().isNull());
    QVERIFY(!about.imgPayPal->pixmap().isNull());
    QCOMPARE(about.imgPayPal->size(), QSize(62, 31));
}

void TestAboutWindow::mainWindowShowsItCentred()
{
    // The fixture's Open() creates and returns the main window.
    TGameFixture fx;
    TfrmMainForm *f = fx.Open();
    // The main window's label uses the same version number as the about window's info line.
    QCOMPARE(f->lblAppNm->text(), QString("%1 - v2.6.0.157").arg(QApplication::applicationName()));
    // Two rounds: the second click must show the same frmAbout window again, and centre it again.
    for (int round = 0; round < 2; ++round) {
        QWidget *shown = nullptr;
        QPoint offset;
        TModalAnswer answer([&](QWidget *modal) {
            shown = modal;
            // The difference between the two windows' centres. Allowing a Manhattan length of up
            // to 4 pixels covers rounding when the sizes differ by an odd number.
            offset = modal->geometry().center() - f->geometry().center();
            modal->close();
        });
        QTest::mouseClick(f->lblAbout, Qt::LeftButton);
        QCOMPARE(answer.count, 1);
        // frmAbout is the single about window opened from the main window; the cast lets QCOMPARE
        // compare pointers of the same type.
        QCOMPARE(shown, static_cast<QWidget *>(frmAbout));
        QVERIFY2(offset.manhattanLength() <= 4, qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
    }
    // The window lives as long as the main window, and not longer.
    QVERIFY(frmAbout);
    // Resetting the fixture's form destroys the main window. frmAbout turning null shows the about
    // window went with it and that the pointer follows its destruction.
    fx.form.reset();
    QVERIFY(!frmAbout);
}

QTEST_MAIN(TestAboutWindow)
#include "test_about_window.moc"
