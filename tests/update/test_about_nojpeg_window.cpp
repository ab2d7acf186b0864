// The about window where Qt finds no JPEG decoder: plain texts in place of the pictures.
#include "support/fixture.h"
#include "base/version.h"
#include "update/about.h"

#include <QImageReader>
#include <QLabel>

class TestAboutNoJpeg : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void textsInPlaceOfPictures();

private:
    QTemporaryDir FNoPlugins;
};

void TestAboutNoJpeg::initTestCase()
{
    // Image plugins are looked up on first use; an empty plugin folder leaves only the
    // formats built into Qt itself.
    QCoreApplication::setLibraryPaths({FNoPlugins.path()});
    QVERIFY(!QImageReader::supportedImageFormats().contains("jpeg"));
}

void TestAboutNoJpeg::textsInPlaceOfPictures()
{
    TScriptedDialogs dialogs;
    TfrmAbout about(dialogs);
    about.show();
    QVERIFY(about.imgVostrel->pixmap().isNull());
    QCOMPARE(about.imgVostrel->text(), QString("Vostrel"));
    QVERIFY(about.imgPayPal->pixmap().isNull());
    QCOMPARE(about.imgPayPal->text(), QString("Donate"));
    QCOMPARE(about.imgPayPal->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QTest::mouseClick(about.imgPayPal, Qt::LeftButton);
    QCOMPARE(dialogs.openedUrls, QStringList{QVORA_DONATION_URL});
}

QTEST_MAIN(TestAboutNoJpeg)
#include "test_about_nojpeg_window.moc"
