/*
 * Tests TranslateForms and SetComponentStrProp, which apply a parsed language file to a tree of
 * widgets. AboutWindow builds one window holding each kind of component, and texts() records every
 * text it shows. withChanges turns the record taken before translation plus a row's expected
 * "name=value" entries into the record expected after it, so each row lists only what should
 * change. Rows show that keys take the form window.component.property under the window's own
 * section, matched ignoring case with blanks trimmed, and that empty values leave most texts
 * alone.
 */
#include "i18n/translate.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// A small about window with one component of every kind the translation handles.
struct AboutWindow {
    // Every component below is created with Form, or a child of Form, as its Qt parent, so
    // deleting Form through the unique_ptr deletes them all.
    std::unique_ptr<QWidget> Form = std::make_unique<QWidget>();
    QPushButton *cmdOK;
    QLabel *lblInfo;
    QGroupBox *grpLinks;
    QLabel *lblHomePage;
    QPlainTextEdit *mmoText;
    QMenu *mnuFile;
    QAction *pumOpen;
    QComboBox *cboKind;
    QListWidget *lstNames;
    QListView *lvMods;
    // This button has the same object name as cmdOK but sits under frmChild, so a key meant for
    // frmAbout's cmdOK must not reach it.
    QPushButton *childOK;

    AboutWindow()
    {
        Form->setObjectName(QStringLiteral("frmAbout"));
        Form->setWindowTitle(QStringLiteral("About"));
        cmdOK = named(new QPushButton(QStringLiteral("OK"), Form.get()), "cmdOK");
        cmdOK->setToolTip(QStringLiteral("Close"));
        lblInfo = named(new QLabel(QStringLiteral("Info"), Form.get()), "lblInfo");
        grpLinks = named(new QGroupBox(QStringLiteral("Links"), Form.get()), "grpLinks");
        lblHomePage = named(new QLabel(QStringLiteral("Home page"), grpLinks), "lblHomePage");
        mmoText = named(new QPlainTextEdit(Form.get()), "mmoText");
        // A final line end starts no further line.
        mmoText->setPlainText(QStringLiteral("one\ntwo\nthree\n"));
        mnuFile = named(new QMenu(QStringLiteral("File"), Form.get()), "mnuFile");
        pumOpen = named(mnuFile->addAction(QStringLiteral("Open")), "pumOpen");
        cboKind = named(new QComboBox(Form.get()), "cboKind");
        cboKind->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        lstNames = named(new QListWidget(Form.get()), "lstNames");
        lstNames->addItems({QStringLiteral("x"), QStringLiteral("y")});
        lvMods = named(new QListView(Form.get()), "lvMods");
        // A window parented to this one is translated through its own section.
        auto *child = named(new QDialog(Form.get()), "frmChild");
        childOK = named(new QPushButton(QStringLiteral("Child OK"), child), "cmdOK");
    }

    // named sets the object name that translation keys are matched against, and returns the same
    // pointer so that creation stays on one line.
    template <typename T>
    static T *named(T *object, const char *name)
    {
        object->setObjectName(QLatin1String(name));
        return object;
    }

    // Items are joined with "|", so an emptied item shows as two bars side by side.
    static QString items(const QStringList &list) { return list.join(u'|'); }

    // Every text the window shows, so that a test sees what changed and what did not.
    QStringList texts() const
    {
        QStringList combo;
        for (int i = 0; i < cboKind->count(); ++i)
            combo << cboKind->itemText(i);
        QStringList names;
        for (int i = 0; i < lstNames->count(); ++i)
            names << lstNames->item(i)->text();
        // The list view's dynamic property names are recorded to show whether translating a
        // Caption stored one on a component that has no caption.
        QStringList dynamic;
        for (const QByteArray &name : lvMods->dynamicPropertyNames())
            dynamic << QString::fromLatin1(name);
        return {
            "title=" + Form->windowTitle(),
            "cmdOK=" + cmdOK->text(),
            "cmdOK.hint=" + cmdOK->toolTip(),
            "lblInfo=" + lblInfo->text(),
            "grpLinks=" + grpLinks->title(),
            "lblHomePage=" + lblHomePage->text(),
            "mmoText=" + mmoText->toPlainText().replace(u'\n', u'|'),
            "mnuFile=" + mnuFile->title(),
            "pumOpen=" + pumOpen->text(),
            "pumOpen.hint=" + pumOpen->toolTip(),
            "cboKind=" + items(combo),
            "lstNames=" + items(names),
            "lvMods.hint=" + lvMods->toolTip(),
            "lvMods.properties=" + items(dynamic),
            "childOK=" + childOK->text(),
        };
    }
};

// Each change replaces the entry that starts with the same "name=". Including "=" keeps "cmdOK="
// from matching "cmdOK.hint=".
QStringList withChanges(QStringList texts, const QStringList &changes)
{
    for (const QString &change : changes) {
        // Only the text before the first "=" names the entry, so a value may itself contain "=".
        const QString name = change.section(u'=', 0, 0) + u'=';
        const auto it = std::find_if(texts.begin(), texts.end(),
                                     [&](const QString &t) { return t.startsWith(name); });
        // An unknown name aborts the test instead of silently adding nothing, so a misspelt
        // expectation cannot pass.
        if (it == texts.end())
            qFatal("No text named %s", qPrintable(name));
        *it = change;
    }
    return texts;
}

} // namespace

class TestTranslateWindow : public QObject {
    Q_OBJECT
private slots:
    void translates_data();
    void translates();
    void skipsEmptyPlacesAndKeepsSectionsApart();
    void setComponentStrProp_data();
    void setComponentStrProp();
};

void TestTranslateWindow::translates_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("changes");

    QTest::newRow("window caption") << "[frmAbout]\nfrmAbout.Caption=Über"
                                    << QStringList{"title=Über"};
    QTest::newRow("empty window caption leaves it") << "[frmAbout]\nfrmAbout.Caption="
                                                    << QStringList{};
    // Section and key are matched ignoring case, and blanks around the key and value are trimmed:
    // "  Schließen  " becomes "Schließen".
    QTest::newRow("button caption, other case and blanks")
        << "[FRMABOUT]\n  FRMABOUT.cmdok.CAPTION \t=  Schließen  "
        << QStringList{"cmdOK=Schließen"};
    QTest::newRow("hint becomes tool tip") << "[frmAbout]\nfrmAbout.cmdOK.Hint=Fenster schließen"
                                           << QStringList{"cmdOK.hint=Fenster schließen"};
    QTest::newRow("empty hint leaves it") << "[frmAbout]\nfrmAbout.cmdOK.Hint="
                                          << QStringList{};
    QTest::newRow("label") << "[frmAbout]\nfrmAbout.lblInfo.Caption=Auskunft"
                           << QStringList{"lblInfo=Auskunft"};
    QTest::newRow("group box and the label inside it")
        << "[frmAbout]\nfrmAbout.grpLinks.Caption=Verweise\nfrmAbout.lblHomePage.Caption=Startseite"
        << QStringList{"grpLinks=Verweise", "lblHomePage=Startseite"};
    QTest::newRow("menu and menu entry")
        << "[frmAbout]\nfrmAbout.mnuFile.Caption=&Datei\nfrmAbout.pumOpen.Caption=Ö&ffnen\n"
           "frmAbout.pumOpen.Hint=Eine Datei öffnen"
        << QStringList{"mnuFile=&Datei", "pumOpen=Ö&ffnen", "pumOpen.hint=Eine Datei öffnen"};
    // Lines[0] replaces the first line. Lines[5] lies past the last line and is ignored, so no
    // lines are added.
    QTest::newRow("memo lines 0 and 5")
        << "[frmAbout]\nfrmAbout.mmoText.Lines[0]=eins\nfrmAbout.mmoText.Lines[5]=sechs"
        << QStringList{"mmoText=eins|two|three|"};
    // A value of exactly "fsdef" in lower case counts as no entry. The next row shows "FSDEF" is
    // taken as text, so the check is case-sensitive.
    QTest::newRow("memo line fsdef is no entry") << "[frmAbout]\nfrmAbout.mmoText.Lines[1]=fsdef"
                                                 << QStringList{};
    QTest::newRow("memo line FSDEF is text") << "[frmAbout]\nfrmAbout.mmoText.Lines[1]=FSDEF"
                                             << QStringList{"mmoText=one|FSDEF|three|"};
    // Unlike a caption, an empty memo line value does empty that line.
    QTest::newRow("empty memo line value empties the line")
        << "[frmAbout]\nfrmAbout.mmoText.Lines[2]=" << QStringList{"mmoText=one|two||"};
    QTest::newRow("memo line after the last line") << "[frmAbout]\nfrmAbout.mmoText.Lines[3]=vier"
                                                   << QStringList{};
    // An empty Items[0] leaves "a", and Items[3] is past the last item, so only "b" changes.
    QTest::newRow("combo items")
        << "[frmAbout]\nfrmAbout.cboKind.Items[1]=B\nfrmAbout.cboKind.Items[0]=\n"
           "frmAbout.cboKind.Items[3]=D"
        << QStringList{"cboKind=a|B|c"};
    QTest::newRow("list widget items") << "[frmAbout]\nfrmAbout.lstNames.Items[0]=X"
                                       << QStringList{"lstNames=X|y"};
    // The list view has no caption, so its Caption key changes nothing and adds no dynamic
    // property, while its Hint still sets the tool tip.
    QTest::newRow("component without caption is skipped")
        << "[frmAbout]\nfrmAbout.lvMods.Caption=Mods\nfrmAbout.lvMods.Hint=Alle Mods"
        << QStringList{"lvMods.hint=Alle Mods"};
    QTest::newRow("component that does not exist")
        << "[frmAbout]\nfrmAbout.cmdMissing.Caption=X\nfrmAbout.cmdMissing.Hint=Y" << QStringList{};
    // Keys under another window's section never reach frmAbout.
    QTest::newRow("keys of another window")
        << "[frmFind]\nfrmFind.Caption=Suchen\nfrmFind.cmdOK.Caption=Los" << QStringList{};
    // A key without the window name in front is not matched.
    QTest::newRow("key without the window prefix") << "[frmAbout]\ncmdOK.Caption=Los"
                                                   << QStringList{};
    // Only frmAbout's own cmdOK changes. The child window's caption and its "Child OK" button
    // would come from a frmChild section, which this file lacks.
    QTest::newRow("child window keeps its components")
        << "[frmAbout]\nfrmAbout.cmdOK.Caption=Los\nfrmAbout.frmChild.Caption=Kind"
        << QStringList{"cmdOK=Los"};
}

void TestTranslateWindow::translates()
{
    QFETCH(QString, file);
    QFETCH(QStringList, changes);
    AboutWindow window;
    const QStringList before = window.texts();
    // Parse builds the language file from text, so no file on disk is needed.
    TranslateForms({window.Form.get()}, TLanguageFile::Parse(file));
    QCOMPARE(window.texts(), withChanges(before, changes));
}

void TestTranslateWindow::skipsEmptyPlacesAndKeepsSectionsApart()
{
    AboutWindow about;
    QWidget find;
    find.setObjectName(QStringLiteral("frmFind"));
    auto *findOK = AboutWindow::named(new QPushButton(QStringLiteral("OK"), &find), "cmdOK");
    const TLanguageFile file = TLanguageFile::Parse(QStringLiteral(
        "[frmFind]\nfrmFind.Caption=Suchen\nfrmFind.cmdOK.Caption=Los\n"
        "[frmAbout]\nfrmAbout.Caption=Über\nfrmAbout.cmdOK.Caption=Schließen"));

    // Null entries are skipped. Each window reads only its own section, even though both windows
    // contain a component named cmdOK.
    TranslateForms({nullptr, &find, nullptr, about.Form.get(), nullptr}, file);

    QCOMPARE(find.windowTitle(), QStringLiteral("Suchen"));
    QCOMPARE(findOK->text(), QStringLiteral("Los"));
    QCOMPARE(about.Form->windowTitle(), QStringLiteral("Über"));
    QCOMPARE(about.cmdOK->text(), QStringLiteral("Schließen"));
}

// kind picks the component to build. expected is text and tool tip joined by "|", or, for the list
// view, its dynamic property names and tool tip.
void TestTranslateWindow::setComponentStrProp_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("propName");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("button caption") << "button" << "Caption" << "Go" << "Go|old tip";
    QTest::newRow("button hint") << "button" << "Hint" << "Tip" << "old|Tip";
    // An empty value leaves both the caption and the tool tip as they were.
    QTest::newRow("empty value") << "button" << "Caption" << "" << "old|old tip";
    // Property names other than Caption and Hint are ignored.
    QTest::newRow("unknown property") << "button" << "Text" << "Go" << "old|old tip";
    QTest::newRow("action caption") << "action" << "Caption" << "Go" << "Go|old tip";
    QTest::newRow("action hint") << "action" << "Hint" << "Tip" << "old|Tip";
    // Setting Caption on a list view adds no dynamic property, so the part before "|" stays empty.
    QTest::newRow("list view caption") << "listview" << "Caption" << "Go" << "|old tip";
}

void TestTranslateWindow::setComponentStrProp()
{
    QFETCH(QString, kind);
    QFETCH(QString, propName);
    QFETCH(QString, value);
    QFETCH(QString, expected);

    // The component is created with form as its parent, so it is deleted with form at the end of
    // the test.
    QWidget form;
    QObject *component = nullptr;
    std::function<QString()> read;
    if (kind == u"button") {
        auto *button = new QPushButton(QStringLiteral("old"), &form);
        button->setToolTip(QStringLiteral("old tip"));
        component = button;
        read = [button] { return button->text() + u'|' + button->toolTip(); };
    } else if (kind == u"action") {
        auto *action = new QAction(QStringLiteral("old"), &form);
        action->setToolTip(QStringLiteral("old tip"));
        component = action;
        read = [action] { return action->text() + u'|' + action->toolTip(); };
    } else {
        auto *view = new QListView(&form);
        view->setToolTip(QStringLiteral("old tip"));
        component = view;
        read = [view] {
            return QString::fromLatin1(view->dynamicPropertyNames().join(',')) + u'|'
                + view->toolTip();
        };
    }
    SetComponentStrProp(component, propName, value);
    QCOMPARE(read(), expected);
}

QTEST_MAIN(TestTranslateWindow)
#include "test_translate_window.moc"
