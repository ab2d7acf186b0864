// What a new user meets first in the main window: double-clicks on mods, translated captions
// that are longer than the English ones, translated texts with line breaks or odd folder
// names, and the profile dialog's completion list.
#include "support/fixture.h"

#include "app/dialogs.h"
#include "engine/activationrecord.h"
#include "engine/filesaltered.h"
#include "i18n/translate.h"
#include "i18n/xl8.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

void DoubleClick(QListWidget *list, const QString &caption)
{
    const int index = TGameFixture::IndexOf(list, caption);
    QVERIFY2(index >= 0, qPrintable(caption));
    const QPoint at = list->visualItemRect(list->item(index)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// A language file for the length of a test.
struct TLanguage {
    explicit TLanguage(const QString &text)
    {
        LanguageFile = std::make_shared<TLanguageFile>(TLanguageFile::Parse(text));
    }
    ~TLanguage() { LanguageFile.reset(); }
};

} // namespace

class TestNewUser : public QObject {
    Q_OBJECT
private slots:
    void doubleClickMovesMods();
    void doubleClickAsksAndRefusesAsTheButtons();
    void translatedCaptionsGrow();
    void statusLineStaysOneLine();
    void newFolderTextLeavingTheModsFolder();
    void completionListClosesWithItsDialog();
};

void TestNewUser::doubleClickMovesMods()
{
    TGameFixture fx;
    fx.AddMod("ModA", {"a.txt"});
    fx.AddMod("ModB", {"b.txt"});
    TfrmMainForm *f = fx.Open();
    DoubleClick(f->lvAvail, "ModB");
    AwaitJobs(f);
    QCOMPARE(TGameFixture::Captions(f->lvActiv), QStringList{"ModB"});
    QCOMPARE(TGameFixture::Captions(f->lvAvail), QStringList{"ModA"});
    QVERIFY(QFileInfo::exists(fx.game + "b.txt"));
    // Never the start of a rename.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QVERIFY(!f->lvAvail->IsEditing());
    DoubleClick(f->lvActiv, "ModB");
    AwaitJobs(f);
    QVERIFY(TGameFixture::Captions(f->lvActiv).isEmpty());
    QVERIFY(!QFileInfo::exists(fx.game + "b.txt"));
    QVERIFY(fx.dialogs.shown.isEmpty());
}

void TestNewUser::doubleClickAsksAndRefusesAsTheButtons()
{
    TGameFixture fx;
    fx.AddMod("ModA", {"same.txt"});
    fx.AddMod("ModB", {"same.txt"});
    TfrmMainForm *f = fx.Open();
    DoubleClick(f->lvAvail, "ModA");
    AwaitJobs(f);
    // The warning before enabling a mod that changes ModA's file, declined.
    int warnings = 0;
    {
        TModalAnswer answer([&](QWidget *w) {
            auto *window = qobject_cast<TfrmFilesAltered *>(w);
            QVERIFY(window);
            ++warnings;
            window->cmdNo->click();
        });
        DoubleClick(f->lvAvail, "ModB");
        AwaitJobs(f);
    }
    QCOMPARE(warnings, 1);
    QCOMPARE(TGameFixture::Captions(f->lvActiv), QStringList{"ModA"});
    // A mod that a later one overwrote is refused.
    TActivationRecord(fx.mods).AddOverwriter("ModA", "ModC");
    DoubleClick(f->lvActiv, "ModA");
    AwaitJobs(f);
    QCOMPARE(fx.dialogs.shown.size(), 1);
    QVERIFY(fx.dialogs.shown.first().text.contains("cannot be disabled"));
    QCOMPARE(TGameFixture::Captions(f->lvActiv), QStringList{"ModA"});
}

// Captions longer than the designed 82 pixels are shown whole, centred between the lists.
void TestNewUser::translatedCaptionsGrow()
{
    TGameFixture fx;
    TfrmMainForm *f = fx.Open();
    TranslateForms({f}, TLanguageFile::Parse("[frmMainForm]\n"
                                             "frmMainForm.lblUpdates.Caption=Aktualisierungen suchen\n"
                                             "frmMainForm.lblTasks.Caption=Aufgaben\n"
                                             "frmMainForm.cmdClose.Caption=Programm schließen\n"));
    QTRY_VERIFY(f->lblUpdates->width() >= f->lblUpdates->sizeHint().width());
    QVERIFY(f->cmdClose->width() >= f->cmdClose->sizeHint().width());
    for (QWidget *w : std::initializer_list<QWidget *>{f->lblUpdates, f->lblTasks, f->cmdClose, f->cmdEnable}) {
        QVERIFY(qAbs(w->geometry().center().x() - f->width() / 2) <= 1);
        QVERIFY(w->x() > f->lvAvail->geometry().right());
        QVERIFY(w->geometry().right() < f->lvActiv->x());
    }
}

void TestNewUser::statusLineStaysOneLine()
{
    TGameFixture fx;
    fx.AddMod("ModA");
    const TLanguage language("[Messages]\nstrModSummary=%0:d Mods*|*%1:d aktiv\n");
    TfrmMainForm *f = fx.Open();
    QCOMPARE(f->StatusText(), QString("1 Mods 0 aktiv"));
}

// A translated new-folder text that would leave the mods folder is refused like a rename.
void TestNewUser::newFolderTextLeavingTheModsFolder()
{
    TGameFixture fx;
    const TLanguage language("[Messages]\nstrNewFldrNm=../../escape (%d)\n");
    TfrmMainForm *f = fx.Open();
    QTest::keyClick(f->lvAvail, Qt::Key_F7);
    QTRY_COMPARE(fx.dialogs.shown.size(), 1);
    QVERIFY(fx.dialogs.shown.first().text.contains("../../escape (1)"));
    QVERIFY(!QFileInfo::exists(fx.game + "../escape (1)"));
    QVERIFY(!QFileInfo::exists(fx.game + "escape (1)"));
    QCOMPARE(f->lvAvail->count(), 0);
}

void TestNewUser::completionListClosesWithItsDialog()
{
    QTemporaryDir dir;
    for (const char *name : {"profile one.qvp", "profile two.qvp"})
        WriteBytes(dir.path() + "/" + name, "");
    QFileDialog dialog(nullptr, "Load", dir.path(), "*.qvp");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *completer = dialog.findChild<QCompleter *>();
    QVERIFY(completer);
    auto *edit = dialog.findChild<QLineEdit *>("fileNameEdit");
    QVERIFY(edit);
    edit->setFocus();
    // The dialog's file list is read in the background; typing completes once it is there.
    QTRY_VERIFY_WITH_TIMEOUT((edit->clear(), QTest::keyClicks(edit, "pro"), completer->popup()->isVisible()), 10000);
    // Closing the dialog leaves the list open on its own.
    static_cast<QDialog &>(dialog).accept();
    QVERIFY(completer->popup()->isVisible());
    HideCompletionPopups(&dialog);
    QVERIFY(!completer->popup()->isVisible());
}

QTEST_MAIN(TestNewUser)
#include "test_newuser_window.moc"
