// The main window follows the activation record: its colours and lists come from the record
// as last read, which is read again when another program or a hand edit changes it, once no
// job runs, and not again for the window's own writes.
#include "support/fixture.h"
#include "support/qvoraprocess.h"

#include "engine/activationrecord.h"
#include "engine/commitlist.h"
#include "platform/filelock.h"
#include "watch/directorywatch.h"

#include <QProcess>
#include <QSemaphore>

namespace {

QColor Grey(const TfrmMainForm *f)
{
    return f->lvActiv->palette().color(QPalette::Disabled, QPalette::Text);
}

QColor Normal(const TfrmMainForm *f)
{
    return f->lvActiv->palette().color(QPalette::Active, QPalette::Text);
}

QColor ColourOf(const TfrmMainForm *f, const QString &caption)
{
    return f->lvActivCustomDrawItem(caption, f->lvActiv->palette());
}

const QByteArray TwoActive = "[MODS]\r\nA=1\r\nB=2\r\n";
const QByteArray BOverA = TwoActive + "[DEPENDANCIES]\r\nA=\"B\"\r\n";

} // namespace

class TestRecordWindow : public QObject {
    Q_OBJECT
private slots:
    void anotherProgramsCommandShows();
    void editOutsideRecolours_data();
    void editOutsideRecolours();
    void ownWritesAreNotReadAgain();
    void changeDuringJobIsReadAfterIt();
    void coloursApplyTheCommitList();
};

// A second start of the program with a command line, while this window is open: the
// window's lists and colours follow what it wrote.
void TestRecordWindow::anotherProgramsCommandShows()
{
    TGameFixture fx;
    fx.AddMod("A", {"Data/x.dat"});
    fx.AddMod("B", {"Data/x.dat"});
    fx.AddMod("C", {"c.txt"});
    TfrmMainForm *f = fx.Open();
    QVERIFY(f->FRecordWatch && f->FRecordWatch->Running());
    QCOMPARE(Await([&](const TfrmMainForm::TResult &done) { f->EnableMods({"A", "B"}, true, done); }), 2);
    QCOMPARE(ColourOf(f, "A"), Grey(f));

    const TQvoraRun disable = RunQvora(fx.game, {"/d", "B", "/x"});
    QVERIFY2(disable.Finished, disable.Err.constData());
    QCOMPARE(disable.Out, QByteArray("1\n"));
    QTRY_COMPARE(TGameFixture::Captions(f->lvActiv), QStringList{"A"});
    QCOMPARE(ColourOf(f, "A"), Normal(f));
    QVERIFY(TGameFixture::IndexOf(f->lvAvail, "B") >= 0);

    const TQvoraRun enable = RunQvora(fx.game, {"/e", "C", "/x"});
    QVERIFY2(enable.Finished, enable.Err.constData());
    QCOMPARE(enable.Out, QByteArray("1\n"));
    QTRY_COMPARE(TGameFixture::Captions(f->lvActiv), (QStringList{"A", "C"}));
    QCOMPARE(TGameFixture::IndexOf(f->lvAvail, "C"), -1);
}

void TestRecordWindow::editOutsideRecolours_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("written in place, as an editor may") << true;
    QTest::newRow("replaced through a rename, as programs do") << false;
}

// Only the colours change: the lists stay as they are, with their selection.
void TestRecordWindow::editOutsideRecolours()
{
    QFETCH(bool, inPlace);
    TGameFixture fx;
    fx.AddMod("A");
    fx.AddMod("B");
    WriteBytes(fx.mods + "QVORA.ini", TwoActive);
    TfrmMainForm *f = fx.Open();
    QCOMPARE(ColourOf(f, "A"), Normal(f));
    f->lvActiv->item(1)->setSelected(true);

    if (inPlace) {
        WriteBytes(fx.mods + "QVORA.ini", BOverA);
    } else {
        WriteBytes(fx.mods + "QVORA.ini.new", BOverA);
        QCOMPARE(QProcess::execute("mv", {fx.mods + "QVORA.ini.new", fx.mods + "QVORA.ini"}), 0);
    }
    QTRY_COMPARE(ColourOf(f, "A"), Grey(f));
    QCOMPARE(ColourOf(f, "B"), Normal(f));
    QCOMPARE(f->lvActiv->selectedItems().size(), 1);
    QCOMPARE(f->lvActiv->selectedItems().first()->text(), QString("B"));
}

// Every job writes the record, and the lists are read after each one: the notices of those
// writes read nothing more.
void TestRecordWindow::ownWritesAreNotReadAgain()
{
    TGameFixture fx;
    const QStringList mods = {"M1", "M2", "M3", "M4"};
    for (const QString &mod : mods)
        fx.AddMod(mod, {mod + ".txt"});
    TfrmMainForm *f = fx.Open();
    const int atStart = f->RecordReadings();
    for (const QString &mod : mods)
        QCOMPARE(Await([&](const TfrmMainForm::TResult &done) { f->EnableMods({mod}, false, done); }), 1);
    QCOMPARE(Await([&](const TfrmMainForm::TResult &done) { f->DisableMods({"M2", "M4"}, done); }), 2);
    const int jobs = int(mods.size()) + 1;
    QCOMPARE(f->RecordReadings(), atStart + jobs);

    // Written after all of them: once the window shows it, the notices of the writes before
    // it have been handled too.
    TActivationRecord(fx.mods).AddOverwriter("M1", "M3");
    QTRY_COMPARE(ColourOf(f, "M1"), Grey(f));
    QCOMPARE(f->RecordReadings(), atStart + jobs + 1);
    QCOMPARE(TGameFixture::Captions(f->lvActiv), (QStringList{"M1", "M3"}));
}

// A change that arrives while a job runs is read when the job has ended, not while the
// record may be half way through a run of changes.
void TestRecordWindow::changeDuringJobIsReadAfterIt()
{
    TGameFixture fx;
    fx.AddMod("A");
    fx.AddMod("B");
    WriteBytes(fx.mods + "QVORA.ini", TwoActive);
    TfrmMainForm *f = fx.Open();
    const int before = f->RecordReadings();
    QSemaphore started, release;
    f->Jobs().Submit([&](const TJobContext &) {
        started.release();
        release.acquire();
    });
    started.acquire();
    TActivationRecord(fx.mods).AddOverwriter("A", "B");
    // The notice as the watcher delivers it, at a known moment.
    f->RecordWatcherNotify();
    QCoreApplication::processEvents();
    QCOMPARE(f->RecordReadings(), before);
    QCOMPARE(ColourOf(f, "A"), Normal(f));

    release.release();
    AwaitJobs(f);
    QTRY_COMPARE(ColourOf(f, "A"), Grey(f));
    QCOMPARE(f->RecordReadings(), before + 1);
}

// A command of another program under way (it holds the writer lock) has committed an enable
// in its commit list, not yet in the record: the colours show that commit, as the engine
// reads the record.
void TestRecordWindow::coloursApplyTheCommitList()
{
    TGameFixture fx;
    fx.AddMod("A", {"Data/x.dat"});
    fx.AddMod("B", {"Data/x.dat"});
    WriteBytes(fx.mods + "QVORA.ini", "[MODS]\r\nA=1\r\n");
    FileLock other(fx.mods + "QVORA.lock");
    QVERIFY(other.tryLock(0));
    QVERIFY(QDir().mkpath(fx.mods + "!INSTLOGS"));
    {
        TCommitListWriter commits(TModFolders::CommitListOf(fx.mods));
        commits.Add({true, "B", {"A"}});
    }
    TfrmMainForm *f = fx.Open();
    QCOMPARE(TGameFixture::Captions(f->lvActiv), (QStringList{"A", "B"}));
    QCOMPARE(ColourOf(f, "A"), Grey(f));
    QCOMPARE(ColourOf(f, "B"), Normal(f));
}

QTEST_MAIN(TestRecordWindow)
#include "test_record_window.moc"
