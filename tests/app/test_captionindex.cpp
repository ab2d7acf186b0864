// Finding list items by caption without regard to case, while the list changes under the index.
#include "app/captionindex.h"

#include <QListWidget>
#include <QTest>

// Drives a real QListWidget and checks that TCaptionIndex's lookups match the list's current
// captions.
class TestCaptionIndex : public QObject {
    Q_OBJECT
private slots:
    void findsEveryCaseInListOrder();
    void followsTheList();
};

void TestCaptionIndex::findsEveryCaseInListOrder()
{
    QListWidget list;
    list.addItems({"Beta", "alpha", "ALPHA", "Alpha ", "straße"});
    TCaptionIndex index(&list);
    // Matching ignores case but not spaces, and results come in list order: rows 1 and 2, but not
    // the trailing-space caption in row 3.
    QCOMPARE(index.Items("Alpha"), (QList<QListWidgetItem *>{list.item(1), list.item(2)}));
    // No length-changing case folding: ß does not match SS, though upper-case STRAßE still matches
    // straße.
    QCOMPARE(index.Items("STRASSE"), QList<QListWidgetItem *>());
    QCOMPARE(index.Items("STRAßE"), QList<QListWidgetItem *>{list.item(4)});
    QCOMPARE(index.Items(""), QList<QListWidgetItem *>());
}

void TestCaptionIndex::followsTheList()
{
    QListWidget list;
    // With sorting on, items change rows as they are added, so every check below goes by item, not
    // by row.
    list.setSortingEnabled(true);
    list.addItems({"B", "C", "a"});
    TCaptionIndex index(&list);
    QListWidgetItem *c = index.Items("c").value(0);
    QCOMPARE(c->text(), QString("C"));
    // Taken out: gone from the index, before the item itself is deleted.
    delete list.takeItem(list.row(index.Items("b").value(0)));
    QCOMPARE(index.Items("B"), QList<QListWidgetItem *>());
    QCOMPARE(index.Items("C"), QList<QListWidgetItem *>{c});
    list.addItem("b");
    QCOMPARE(index.Items("B").value(0)->text(), QString("b"));
    // Renaming an item moves it from its old caption to its new one.
    c->setText("D");
    QCOMPARE(index.Items("c"), QList<QListWidgetItem *>());
    QCOMPARE(index.Items("d"), QList<QListWidgetItem *>{c});
    list.clear();
    QCOMPARE(index.Items("a"), QList<QListWidgetItem *>());
}

QTEST_MAIN(TestCaptionIndex)
#include "test_captionindex.moc"
