// The mods folder's name at start-up: names that are not a single folder inside the game
// folder are refused, typed or stored, and nobody is asked without a screen.
#include "support/fixture.h"

#include "app/modfldrsel.h"
#include "platform/ini.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Answers each first-run window shown with the next text and OK; records how many were shown.
struct TFirstRunAnswers {
    QStringList texts;
    int shown = 0;
    TModalAnswer answer{[this](QWidget *modal) {
        auto *window = qobject_cast<TfrmMFNm *>(modal);
        if (!window)
            return;
        ++shown;
        window->txtMFNm->setText(texts.isEmpty() ? QString("MODS") : texts.takeFirst());
        window->cmdOK->click();
    }};
};

QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Nothing was made beside the game folder (the fixture's folder lies in the shared temporary
// folder, where other programs come and go: look for what this program would have made).
void VerifyNothingOutside(const TGameFixture &fx)
{
    const QString parent = QFileInfo(fx.dir.path()).absolutePath() + "/";
    for (const char *name : {"outside", "!BACKUP", "!INSTLOGS", "escape"})
        QVERIFY2(!QFileInfo::exists(parent + name), name);
}

} // namespace

class TestFirstRun : public QObject {
    Q_OBJECT
private slots:
    void typedNameRefused_data();
    void typedNameRefused();
    void storedNameRefused_data();
    void storedNameRefused();
    void withoutScreenTakesDefault_data();
    void withoutScreenTakesDefault();
    void proposesTheGamesOwnFolder_data();
    void proposesTheGamesOwnFolder();
};

void TestFirstRun::typedNameRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("the game folder itself") << "." << "\".\"";
    QTest::newRow("its parent") << ".." << "\"..\"";
    QTest::newRow("pasted separator") << "../outside" << "\" * / : < > ? \\ |";
    QTest::newRow("blank at the end") << "MODS " << "blanks";
    QTest::newRow("a file") << "notes.txt" << "file";
}

// Refused with a message that says why; the window asks again and takes a good name.
void TestFirstRun::typedNameRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    TGameFixture fx;
    QFile::remove(fx.game + "QVORA.ini");
    WriteBytes(fx.game + "notes.txt", "notes");
    TFirstRunAnswers answers;
    answers.texts = {typed, "Mine"};
    fx.Open();
    QCOMPARE(answers.shown, 2);
    QCOMPARE(fx.dialogs.shown.size(), 1);
    QVERIFY2(fx.dialogs.shown.first().text.contains(reason), qPrintable(fx.dialogs.shown.first().text));
    QCOMPARE(IniFile(fx.game + "QVORA.ini").readString("MODS FOLDER", "Name", ""), QString("Mine"));
    QCOMPARE(fx.form->Folders().Mods, fx.game + "Mine/");
    QVERIFY(QFileInfo(fx.game + "Mine/!BACKUP").isDir());
    QVERIFY(!QFileInfo::exists(fx.game + "!BACKUP"));
    VerifyNothingOutside(fx);
}

void TestFirstRun::storedNameRefused_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("parent folder") << QByteArray("..");
    QTest::newRow("outside") << QByteArray("../outside");
    QTest::newRow("the game folder itself") << QByteArray(".");
    QTest::newRow("absolute") << QByteArray("/tmp");
    QTest::newRow("backslash") << QByteArray("..\\\\outside");
}

// A stored name the rule refuses is named in a message, then the first-run window asks.
void TestFirstRun::storedNameRefused()
{
    QFETCH(QByteArray, stored);
    TGameFixture fx;
    WriteBytes(fx.game + "QVORA.ini", "[MODS FOLDER]\r\nName=" + stored + "\r\n");
    TFirstRunAnswers answers;
    fx.Open();
    QCOMPARE(answers.shown, 1);
    QCOMPARE(fx.dialogs.shown.size(), 1);
    QVERIFY(fx.dialogs.shown.first().text.contains(fx.game + "QVORA.ini"));
    QCOMPARE(IniFile(fx.game + "QVORA.ini").readString("MODS FOLDER", "Name", ""), QString("MODS"));
    QCOMPARE(fx.form->Folders().Mods, fx.mods);
    QCOMPARE(Entries(fx.game), (QStringList{"MODS", "QVORA.ini"}));
    VerifyNothingOutside(fx);
}

void TestFirstRun::withoutScreenTakesDefault_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("taken");
    QTest::newRow("built-in") << QByteArray() << "MODS";
    QTest::newRow("the language file's") << QByteArray("[frmMFNm]\r\nfrmMFNm.txtMFNm.Text=Mods-DE\r\n")
                                         << "Mods-DE";
    QTest::newRow("a refused language text") << QByteArray("[frmMFNm]\r\nfrmMFNm.txtMFNm.Text=../escape\r\n")
                                             << "MODS";
}

// Nobody can answer: the window is not shown, its default text is taken and stored.
void TestFirstRun::withoutScreenTakesDefault()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, taken);
    TGameFixture fx;
    QFile::remove(fx.game + "QVORA.ini");
    if (!language.isEmpty())
        WriteBytes(fx.game + "QVORA.lng", language);
    fx.dialogs.headless = true;
    TFirstRunAnswers answers;
    fx.Open();
    QCOMPARE(answers.shown, 0);
    QCOMPARE(IniFile(fx.game + "QVORA.ini").readString("MODS FOLDER", "Name", ""), taken);
    QVERIFY(QFileInfo(fx.game + taken + "/!INSTLOGS").isDir());
    VerifyNothingOutside(fx);
}

void TestFirstRun::proposesTheGamesOwnFolder_data()
{
    QTest::addColumn<QStringList>("folders"); // the game folder's folders; "file:" a file
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("the game's Mods") << QStringList{"Mods", "Data"} << QByteArray() << "Mods";
    QTest::newRow("the game's mods, a language's name")
        << QStringList{"mods-de"} << QByteArray("[frmMFNm]\r\nfrmMFNm.txtMFNm.Text=Mods-DE\r\n") << "mods-de";
    QTest::newRow("the very name first") << QStringList{"Mods", "MODS"} << QByteArray() << "MODS";
    QTest::newRow("a file is no mods folder") << QStringList{"file:Mods"} << QByteArray() << "MODS";
}

// A game that ships its own folder of the proposed name in another letter case: the window
// proposes that folder as it is spelled, and taking it makes no second one beside it.
void TestFirstRun::proposesTheGamesOwnFolder()
{
    QFETCH(QStringList, folders);
    QFETCH(QByteArray, language);
    QFETCH(QString, proposed);
    TGameFixture fx;
    QFile::remove(fx.game + "QVORA.ini");
    QVERIFY(QDir(fx.mods).removeRecursively());
    for (const QString &folder : folders) {
        if (folder.startsWith("file:"))
            WriteBytes(fx.game + folder.mid(5), "a file");
        else
            WriteBytes(fx.game + folder + "/readme.txt", "the game's");
    }
    if (!language.isEmpty())
        WriteBytes(fx.game + "QVORA.lng", language);
    const QStringList before = QDir(fx.game).entryList({proposed}, QDir::AllEntries | QDir::NoDotAndDotDot);
    QString shown;
    TModalAnswer answer([&](QWidget *modal) {
        if (auto *window = qobject_cast<TfrmMFNm *>(modal)) {
            shown = window->txtMFNm->text();
            window->cmdOK->click();
        }
    });
    fx.Open();
    QCOMPARE(shown, proposed);
    QCOMPARE(IniFile(fx.game + "QVORA.ini").readString("MODS FOLDER", "Name", ""), proposed);
    QCOMPARE(fx.form->Folders().Mods, fx.game + proposed + "/");
    QVERIFY(QFileInfo(fx.game + proposed + "/!BACKUP").isDir());
    // No new entry differs from the game's own only in letter case.
    QStringList twins = before;
    if (!twins.contains(proposed))
        twins << proposed;
    twins.sort();
    QStringList after = QDir(fx.game).entryList({proposed}, QDir::AllEntries | QDir::NoDotAndDotDot);
    after.sort();
    QCOMPARE(after, twins);
}

QTEST_MAIN(TestFirstRun)
#include "test_firstrun_window.moc"
