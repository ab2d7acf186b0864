// The find window over a real main window: searching both lists, going to a hit, and living
// beside the main window without blocking it.
#include "support/fixture.h"

#include "i18n/translate.h"
#include "i18n/xl8.h"
#include "library/find.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QWindow>

// A Qt Test case: init builds a new fixture and opens the main window before each test function,
// and cleanup destroys both. Every slot reaches the find window through the frmFind pointer that
// F3 or the Tasks menu fills in.
class TestFindWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensBesideMainWindow_data();
    void opensBesideMainWindow();
    void mainWindowStaysUsable();
    void closingHidesAndKeepsSearch_data();
    void closingHidesAndKeepsSearch();
    void search_data();
    void search();
    void emptyTextKeepsResults();
    void noHitPanelUntilNextHit();
    void goToHit_data();
    void goToHit();
    void doubleClickWithoutRowOnlyClearsSelections();
    void hitThatLeftTheLists_data();
    void hitThatLeftTheLists();
    void comingBackRefreshesHits();
    void languageFileTranslates();

private:
    // Recreated in init and reset in cleanup, so no mods, lists or windows carry over from one
    // test function to the next.
    std::unique_ptr<TGameFixture> fx;
    // The main window returned by fx->Open(). It is only used while fx is alive.
    TfrmMainForm *f = nullptr;

    // Waits until the window has the keyboard. (QWindow counts a window active also while
    // a window it owns has the keyboard.)
    static bool WaitActive(QWidget *window)
    {
        // activateWindow only asks for activation, which arrives asynchronously, so the result
        // comes from polling QApplication::activeWindow().
        window->activateWindow();
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
    }
    // Opens the find window with F3 in the main window and waits until it has the keyboard.
    TfrmFind *OpenFind()
    {
        // F3 is sent to the focused widget, so the main window must hold the keyboard first or the
        // key would land elsewhere.
        if (!WaitActive(f))
            return nullptr;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        // Returns nullptr if F3 made no find window or it never became active, so every caller
        // wraps OpenFind in QVERIFY.
        if (!frmFind || !QTest::qWaitFor([] { return QApplication::activeWindow() == frmFind; }))
            return nullptr;
        return frmFind;
    }
    // Types the text as the user would and presses Enter.
    void Search(const QString &text)
    {
        // Clearing first makes the new text replace the last search instead of being appended to
        // it.
        frmFind->txtFindTxt->clear();
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, frmFind->txtFindTxt, Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
        // Enter runs the search the same way the Find button does; emptyTextKeepsResults relies on
        // this when Find is disabled.
        QTest::keyClick(frmFind->txtFindTxt, Qt::Key_Return);
    }
    // An index outside the model is invalid and reads back as an empty string, so a missing row
    // compares unequal instead of crashing.
    static QString Cell(int row, int column)
    {
        return frmFind->lvFound->model()->index(row, column).data().toString();
    }
    // "Mod|Status" per row, top to bottom.
    static QStringList Rows()
    {
        QStringList rows;
        // Leaves out the hidden Posn column. For example, one hit gives {"Gamma|Available"}.
        for (int r = 0; r < frmFind->lvFound->model()->rowCount(); ++r)
            rows << Cell(r, TfrmFind::colMod) + "|" + Cell(r, TfrmFind::colStatus);
        return rows;
    }
    // Returns the first row whose Mod cell matches exactly, or -1 when no row matches.
    static int RowOf(const QString &mod)
    {
        for (int r = 0; r < frmFind->lvFound->model()->rowCount(); ++r)
            if (Cell(r, TfrmFind::colMod) == mod)
                return r;
        return -1;
    }
    static QPoint RowCentre(int row)
    {
        // Uses column 0 because Posn is hidden. The centre is only clickable while the row is
        // inside the viewport.
        return frmFind->lvFound->visualRect(frmFind->lvFound->model()->index(row, 0)).center();
    }
    // The events of a real double-click: the first press chooses the row.
    static void DoubleClick(QPoint pos)
    {
        QWidget *viewport = frmFind->lvFound->viewport();
        // The press and release come before the double-click event so the row is already current
        // and selected when the double-click handler runs, as it is with a real mouse.
        QTest::mousePress(viewport, Qt::LeftButton, {}, pos);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, pos);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, pos);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, pos);
    }
    // Returns an empty list when nothing in the list is selected.
    static QStringList Selected(const QListWidget *list)
    {
        QStringList names;
        for (const QListWidgetItem *item : list->selectedItems())
            names << item->text();
        return names;
    }
};

void TestFindWindow::init()
{
    fx = std::make_unique<TGameFixture>();
    // The mixed case, umlauts, accents and Cyrillic serve the case-insensitive search rows.
    // Exactly five names contain "alpha", which is why a search for "alpha" gives five rows.
    for (const char *name : {"Alpha Tweaks", "Mid alpha", "Zz Far Alpha", "Kleiner Ärger",
                             "École Map", "Русский мод", "Gamma", "Zulu Alpha", "Großer ÄRGER",
                             "Big Alpha Pack", "Delta"})
        fx->AddMod(name, {"readme.txt"});
    // Enough mods that the lists scroll.
    QByteArray record = "[MODS]\r\nZulu Alpha=1\r\nGroßer ÄRGER=1\r\n";
    // With 40 fillers and 40 active mods both lists scroll. This puts "Big Alpha Pack" and
    // "Delta", which are appended after the loop, far down the activated list.
    for (int i = 0; i < 40; ++i) {
        // Pads to two digits, so i = 7 gives "Filler 07". That keeps "Filler 07" before "Filler
        // 10" in name order.
        const QString filler = QString("Filler %1").arg(i, 2, 10, QChar('0'));
        const QString active = QString("Active %1").arg(i, 2, 10, QChar('0'));
        fx->AddMod(filler);
        fx->AddMod(active);
        // Only the "Active" names go into the record, so each "Filler" mod stays on the available
        // side.
        record += active.toUtf8() + "=1\r\n";
    }
    record += "Big Alpha Pack=1\r\nDelta=1\r\n";
    // The record has to be on disk before Open, because the main window builds its activated list
    // from it when it opens.
    WriteBytes(fx->mods + "QVORA.ini", record);
    f = fx->Open();
    // Waits until the window is exposed, since key and mouse events sent earlier could be lost.
    QVERIFY(QTest::qWaitForWindowExposed(f));
}

void TestFindWindow::cleanup()
{
    // Drops any language file set by languageFileTranslates, so later tests see the English
    // captions again.
    LanguageFile.reset();
    fx.reset();
    // Destroying the fixture must also end the find window and clear frmFind. A leftover window
    // would leak into the next test.
    QVERIFY(!frmFind);
}

void TestFindWindow::opensBesideMainWindow_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("F3") << true;
    QTest::newRow("tasks menu") << false;
}

void TestFindWindow::opensBesideMainWindow()
{
    // Both ways of opening the window must give the same result, so the same checks run for each.
    QFETCH(bool, byKey);
    if (byKey)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    else
        f->pumFind->trigger();
    // The window must exist as soon as the key or the menu action has been handled; only its
    // activation is awaited.
    QVERIFY(frmFind);
    QTRY_COMPARE(QApplication::activeWindow(), frmFind);

    QCOMPARE(frmFind->size(), QSize(473, 284));
    QCOMPARE(frmFind->windowTitle(), QString("Find mod"));
    QCOMPARE(frmFind->Label1->text(), QString("Enter all or part of the mod name:"));
    QCOMPARE(frmFind->Label2->text(), QString("Results (double-click to goto):"));
    QCOMPARE(frmFind->cmdFind->text(), QString("Find"));
    QVERIFY(frmFind->cmdFind->isDefault());
    // Find stays disabled while the text box is empty.
    QVERIFY(!frmFind->cmdFind->isEnabled());
    QCOMPARE(frmFind->cmdClose->text(), QString("Close"));
    QCOMPARE(frmFind->pnlNoFind->text(), QString("No mods found!"));
    QVERIFY(!frmFind->pnlNoFind->isVisible());
    QCOMPARE(QApplication::focusWidget(), frmFind->txtFindTxt);
    const QAbstractItemModel *model = frmFind->lvFound->model();
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString("Mod"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QString("Status"));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QString("Posn"));
    QCOMPARE(frmFind->lvFound->columnWidth(TfrmFind::colMod), 350);
    QCOMPARE(frmFind->lvFound->columnWidth(TfrmFind::colStatus), 85);
    // Posn is hidden but still present in the model. The search test reads it to locate each hit
    // in its list.
    QVERIFY(frmFind->lvFound->isColumnHidden(TfrmFind::colPosn));
    QVERIFY(!frmFind->lvFound->header()->sectionsClickable());
    QCOMPARE(frmFind->lvFound->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(frmFind->lvFound->selectionBehavior(), QAbstractItemView::SelectRows);

    // Centred on the main window, owned by it, above it, and not modal.
    QVERIFY((frmFind->geometry().center() - f->geometry().center()).manhattanLength() <= 2);
    QCOMPARE(frmFind->parentWidget(), f);
    // Setting the transient parent makes the window manager keep the find window with the main
    // window.
    QCOMPARE(frmFind->windowHandle()->transientParent(), f->windowHandle());
    QVERIFY(frmFind->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!frmFind->isModal());
    // No modal widget is active, so the main window keeps getting input.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // Asking again shows the same window.
    TfrmFind *first = frmFind;
    // A second request reuses the existing window instead of creating another one.
    f->pumFind->trigger();
    QCOMPARE(frmFind, first);
}

void TestFindWindow::mainWindowStaysUsable()
{
    QVERIFY(OpenFind());
    // "Gamma" is the only mod name containing "gamma", so exactly one row is expected.
    Search("gamma");
    // A click in the main window reaches its list while the find window is open.
    const int gamma = TGameFixture::IndexOf(f->lvAvail, "Gamma");
    // The lists scroll, so the item is brought into view before its rectangle is clicked.
    f->lvAvail->scrollToItem(f->lvAvail->item(gamma));
    QTest::mouseClick(f->lvAvail->viewport(), Qt::LeftButton, {},
                      f->lvAvail->visualItemRect(f->lvAvail->item(gamma)).center());
    QCOMPARE(Selected(f->lvAvail), QStringList{"Gamma"});
    // The Enable button reacting shows that the main window handled the click as usual.
    QVERIFY(f->cmdEnable->isEnabled());
    QVERIFY(WaitActive(f));
    QVERIFY(frmFind->isVisible());
    // The keys of the main window work too; the search stays as it was.
    QTest::keyClick(f->lvAvail, Qt::Key_F5);
    // The results did not change after the main window's key was pressed.
    QCOMPARE(Rows(), QStringList{"Gamma|Available"});
}

void TestFindWindow::closingHidesAndKeepsSearch_data()
{
    QTest::addColumn<bool>("byEsc");
    QTest::newRow("Close button") << false;
    QTest::newRow("Esc") << true;
}

void TestFindWindow::closingHidesAndKeepsSearch()
{
    QFETCH(bool, byEsc);
    TfrmFind *find = OpenFind();
    QVERIFY(find);
    // "ärger" matches one activated name and one available name regardless of case.
    Search("ärger");
    if (byEsc)
        QTest::keyClick(find->txtFindTxt, Qt::Key_Escape);
    else
        QTest::mouseClick(find->cmdClose, Qt::LeftButton);
    // Closing only hides the window: frmFind still points at the same object.
    QVERIFY(!find->isVisible());
    QCOMPARE(frmFind, find);
    QCOMPARE(OpenFind(), find);
    QCOMPARE(find->txtFindTxt->text(), QString("ärger"));
    // Rows are ordered by name, which is why "Großer" comes before "Kleiner".
    QCOMPARE(Rows(), (QStringList{"Großer ÄRGER|Activated", "Kleiner Ärger|Available"}));
}

void TestFindWindow::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    // Hits from both lists are merged and sorted by name, so "Big Alpha Pack|Activated" sits
    // between two available rows.
    QTest::newRow("capitals, both lists, sorted by name")
        << "ALPHA"
        << QStringList{"Alpha Tweaks|Available", "Big Alpha Pack|Activated", "Mid alpha|Available",
                       "Zulu Alpha|Activated", "Zz Far Alpha|Available"};
    // The space must match too, so "Alpha Tweaks" drops out because "Alpha" starts its name.
    QTest::newRow("a leading space takes part")
        << " alpha"
        << QStringList{"Big Alpha Pack|Activated", "Mid alpha|Available", "Zulu Alpha|Activated",
                       "Zz Far Alpha|Available"};
    QTest::newRow("umlaut in any case")
        << "äRGER" << QStringList{"Großer ÄRGER|Activated", "Kleiner Ärger|Available"};
    QTest::newRow("accented capital") << "éCOLE" << QStringList{"École Map|Available"};
    QTest::newRow("Cyrillic capitals") << "МОД" << QStringList{"Русский мод|Available"};
    // "*" is matched literally, and no name contains "Alpha*".
    QTest::newRow("no wildcards") << "Alpha*" << QStringList{};
    QTest::newRow("no hit") << "zzz" << QStringList{};
}

void TestFindWindow::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QVERIFY(OpenFind());
    Search(text);
    QCOMPARE(Rows(), rows);
    // The no-hit panel is shown exactly when there are no rows.
    QCOMPARE(frmFind->pnlNoFind->isVisible(), rows.isEmpty());
    // Each Posn is the index of the hit's own item in its own list.
    for (int r = 0; r < rows.size(); ++r) {
        const QListWidget *list =
            Cell(r, TfrmFind::colStatus) == "Available" ? f->lvAvail : f->lvActiv;
        const int posn = Cell(r, TfrmFind::colPosn).toInt();
        QCOMPARE(list->item(posn)->text(), Cell(r, TfrmFind::colMod));
    }
}

void TestFindWindow::emptyTextKeepsResults()
{
    QVERIFY(OpenFind());
    Search("gamma");
    QVERIFY(frmFind->cmdFind->isEnabled());
    frmFind->txtFindTxt->clear();
    QVERIFY(!frmFind->cmdFind->isEnabled());
    // With empty text, Enter neither clears the last results nor shows the no-hit panel.
    QTest::keyClick(frmFind->txtFindTxt, Qt::Key_Return);
    QCOMPARE(Rows(), QStringList{"Gamma|Available"});
    QVERIFY(!frmFind->pnlNoFind->isVisible());
}

void TestFindWindow::noHitPanelUntilNextHit()
{
    QVERIFY(OpenFind());
    Search("zzz");
    const QLabel *panel = frmFind->pnlNoFind;
    QVERIFY(panel->isVisible());
    QCOMPARE(frmFind->lvFound->model()->rowCount(), 0);
    // It lies over the upper part of the empty results, below their header.
    const QRect list = frmFind->lvFound->geometry();
    QVERIFY(list.contains(panel->geometry()));
    // The panel must start below the header so the column titles stay readable.
    QVERIFY(panel->geometry().top() >= list.top() + frmFind->lvFound->header()->height());
    QVERIFY(panel->geometry().bottom() < list.center().y());
    // The panel uses the window's own background colour.
    QCOMPARE(panel->palette().color(panel->backgroundRole()),
             frmFind->palette().color(QPalette::Window));
    // A later search with a hit hides the panel again.
    Search("gamma");
    QVERIFY(!panel->isVisible());
    QCOMPARE(Rows(), QStringList{"Gamma|Available"});
}

void TestFindWindow::goToHit_data()
{
    QTest::addColumn<QString>("mod");
    QTest::addColumn<bool>("activated");
    QTest::addColumn<bool>("byEnter");
    // Covers each list reached both by double-click and by Enter.
    QTest::newRow("available, double-click") << "Zz Far Alpha" << false << false;
    QTest::newRow("available, Enter") << "Zz Far Alpha" << false << true;
    QTest::newRow("activated, double-click") << "Big Alpha Pack" << true << false;
    QTest::newRow("activated, Enter") << "Big Alpha Pack" << true << true;
}

void TestFindWindow::goToHit()
{
    QFETCH(QString, mod);
    QFETCH(bool, activated);
    QFETCH(bool, byEnter);
    QListWidget *target = activated ? f->lvActiv : f->lvAvail;
    QListWidget *other = activated ? f->lvAvail : f->lvActiv;
    // Selecting an item in each list first shows that going to a hit clears any selection that was
    // already there.
    f->lvAvail->item(0)->setSelected(true);
    f->lvActiv->item(0)->setSelected(true);
    QVERIFY(OpenFind());
    Search("alpha");
    const int row = RowOf(mod);
    QVERIFY(row >= 0);
    // Far down its list: out of sight until the window goes to it.
    const QListWidgetItem *item = target->item(TGameFixture::IndexOf(target, mod));
    // The item lies outside the viewport, so the later intersect check proves the list scrolled to
    // it.
    QVERIFY(!target->viewport()->rect().intersects(target->visualItemRect(item)));

    if (byEnter) {
        // The click selects the row, so Enter goes to the results view with a chosen row.
        QTest::mouseClick(frmFind->lvFound->viewport(), Qt::LeftButton, {}, RowCentre(row));
        QTest::keyClick(frmFind->lvFound, Qt::Key_Return);
    } else {
        DoubleClick(RowCentre(row));
    }
    QCOMPARE(Selected(target), QStringList{mod});
    QCOMPARE(Selected(other), QStringList{});
    QCOMPARE(target->currentItem(), item);
    QVERIFY(target->viewport()->rect().intersects(target->visualItemRect(item)));
    // Activation is asynchronous, hence QTRY_COMPARE.
    QTRY_COMPARE(QApplication::activeWindow(), f);
    QCOMPARE(QApplication::focusWidget(), target);
    QVERIFY(frmFind->isVisible());
    // Enter went to the hit, not to a new search: the chosen row is still chosen.
    QCOMPARE(frmFind->lvFound->selectionModel()->selectedRows().value(0).row(), row);
}

void TestFindWindow::doubleClickWithoutRowOnlyClearsSelections()
{
    f->lvAvail->item(0)->setSelected(true);
    f->lvActiv->item(0)->setSelected(true);
    QVERIFY(OpenFind());
    Search("alpha");
    // A search leaves no row selected, so a double-click has no hit to go to.
    QVERIFY(frmFind->lvFound->selectionModel()->selectedRows().isEmpty());
    // Below the last row.
    const QPoint empty(20, frmFind->lvFound->viewport()->height() - 5);
    QVERIFY(!frmFind->lvFound->indexAt(empty).isValid());
    // Even without a row, the double-click clears the selections in both main lists.
    DoubleClick(empty);
    QCOMPARE(Selected(f->lvAvail), QStringList{});
    QCOMPARE(Selected(f->lvActiv), QStringList{});
    // The results stay as they were and the find window keeps the keyboard.
    QCOMPARE(frmFind->lvFound->model()->rowCount(), 5);
    QVERIFY(frmFind->isActiveWindow());
}

void TestFindWindow::hitThatLeftTheLists_data()
{
    QTest::addColumn<QString>("searched");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QStringList>("selected");
    QTest::newRow("removed from the end") << "мод" << "Русский мод" << "" << QStringList{};
    // Another mod now sits at the hit's old place: it must not be chosen instead.
    QTest::newRow("removed, place taken") << "alpha tw" << "Alpha Tweaks" << "" << QStringList{};
    // Removing "Alpha Tweaks" moves "Zz Far Alpha" to a new place in its list, yet the
    // double-click must still select it.
    QTest::newRow("moved up") << "Zz Far" << "Alpha Tweaks" << "" << QStringList{"Zz Far Alpha"};
    // "Gamma" was listed as Available but is now activated, so neither list gets a selection.
    QTest::newRow("activated meanwhile") << "Gamma" << "" << "Gamma" << QStringList{};
}

void TestFindWindow::hitThatLeftTheLists()
{
    QFETCH(QString, searched);
    QFETCH(QString, removed);
    QFETCH(QString, enabled);
    QFETCH(QStringList, selected);
    // The lists change while the find window stays in front; here by hand, not by the watcher.
    f->FDirectoryWatch->Stop();
    QVERIFY(OpenFind());
    Search(searched);
    // Each searched text gives exactly one hit, which row 0 then refers to.
    QCOMPARE(frmFind->lvFound->model()->rowCount(), 1);
    if (!removed.isEmpty()) {
        QVERIFY(QDir(fx->mods + removed).removeRecursively());
        f->RefreshLists();
    }
    if (!enabled.isEmpty())
        QCOMPARE(Await([&](const auto &done) { f->EnableMods({enabled}, true, done); }), 1);
    // Selecting an item in each list first shows whether the double-click clears them or selects
    // something in their place.
    f->lvAvail->item(0)->setSelected(true);
    f->lvActiv->item(0)->setSelected(true);
    DoubleClick(RowCentre(0));
    QCOMPARE(Selected(f->lvAvail), selected);
    QCOMPARE(Selected(f->lvActiv), QStringList{});
}

void TestFindWindow::comingBackRefreshesHits()
{
    QVERIFY(OpenFind());
    Search("alpha tw");
    QCOMPARE(Rows(), QStringList{"Alpha Tweaks|Available"});
    // The main window is activated before the mod is enabled, so the find window is left and later
    // re-entered.
    QVERIFY(WaitActive(f));
    QCOMPARE(Await([&](const auto &done) { f->EnableMods({"Alpha Tweaks"}, true, done); }), 1);
    QVERIFY(WaitActive(frmFind));
    // Returning to the find window reruns the search, so the hit's status is now Activated.
    QCOMPARE(Rows(), QStringList{"Alpha Tweaks|Activated"});
    // The newly enabled mod is last in the activated list. With N items there, its Posn is N - 1.
    QCOMPARE(Cell(0, TfrmFind::colPosn).toInt(), f->lvActiv->count() - 1);
    // Focus goes back to the text box when the find window is re-entered.
    QCOMPARE(QApplication::focusWidget(), frmFind->txtFindTxt);
    DoubleClick(RowCentre(0));
    QCOMPARE(Selected(f->lvActiv), QStringList{"Alpha Tweaks"});
}

void TestFindWindow::languageFileTranslates()
{
    // Each form has its own section, and the Messages section supplies the status words shown in
    // the Status column.
    LanguageFile = std::make_shared<TLanguageFile>(TLanguageFile::Parse(
        "[frmMainForm]\nfrmMainForm.Label1.Caption=Verfügbare Mods:\n"
        "[frmFind]\nfrmFind.Caption=Mod suchen\nfrmFind.Label1.Caption=Name oder Teil davon:\n"
        "frmFind.cmdFind.Caption=Suchen\nfrmFind.pnlNoFind.Caption=Keine Mods gefunden!\n"
        "[Messages]\nstrAvail=Verfügbar\nstrActiv=Aktiviert\n"));
    QVERIFY(OpenFind());
    // The translation runs after OpenFind, so the find window exists when it is applied.
    TranslateForms({f, frmFind}, *LanguageFile);
    QCOMPARE(frmFind->windowTitle(), QString("Mod suchen"));
    // Each window keeps its own components: the main window's Label1 is not this one.
    QCOMPARE(f->Label1->text(), QString("Verfügbare Mods:"));
    QCOMPARE(frmFind->Label1->text(), QString("Name oder Teil davon:"));
    QCOMPARE(frmFind->cmdFind->text(), QString("Suchen"));
    Search("zzz");
    QCOMPARE(frmFind->pnlNoFind->text(), QString("Keine Mods gefunden!"));
    Search("ärger");
    // The status words come from strActiv and strAvail.
    QCOMPARE(Rows(), (QStringList{"Großer ÄRGER|Aktiviert", "Kleiner Ärger|Verfügbar"}));
    // Row 1 is "Kleiner Ärger", the available hit, because rows are ordered by name.
    DoubleClick(RowCentre(1));
    QCOMPARE(Selected(f->lvAvail), QStringList{"Kleiner Ärger"});
}

// QTEST_MAIN creates a full QApplication, which these window tests need.
QTEST_MAIN(TestFindWindow)
#include "test_find_window.moc"
