/*
 * Keeps a lazily built hash from case-folded caption to the list's items, so look-ups need no scan
 * of the list. Model signals keep it in step. Removals are applied in place while the rows still
 * exist. Inserts, moves, resets, layout changes and data changes drop the whole hash, and Items
 * rebuilds it at its next call.
 */
#include "app/captionindex.h"

#include <QAbstractItemModel>
#include <QListWidget>

TCaptionIndex::TCaptionIndex(QListWidget *list) : FList(list)
{
    const QAbstractItemModel *model = list->model();
    const auto invalidate = [this] { Invalidate(); };
    // Called while the rows are still in the list.
    FConnections << QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved,
                                     [this](const QModelIndex &, int first, int last) {
                                         // Before the first look-up there is nothing to patch: the
                                         // next Items call builds from the rows that remain.
                                         if (!FBuilt)
                                             return;
                                         for (int row = first; row <= last; ++row) {
                                             QListWidgetItem *item = FList->item(row);
                                             const auto it = FItems.find(item->text().toCaseFolded());
                                             // A caption whose last item went is erased, so
                                             // value() then returns an empty list.
                                             if (it != FItems.end() && it->removeOne(item) && it->isEmpty())
                                                 FItems.erase(it);
                                         }
                                     });
    FConnections << QObject::connect(model, &QAbstractItemModel::rowsInserted, invalidate)
                 << QObject::connect(model, &QAbstractItemModel::rowsMoved, invalidate)
                 << QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, invalidate)
                 << QObject::connect(model, &QAbstractItemModel::layoutChanged, invalidate)
                 << QObject::connect(model, &QAbstractItemModel::dataChanged, invalidate);
}

TCaptionIndex::~TCaptionIndex()
{
    // The lambdas capture this, so they must not fire after destruction even if the list lives on.
    for (const QMetaObject::Connection &connection : FConnections)
        QObject::disconnect(connection);
}

void TCaptionIndex::Invalidate()
{
    FBuilt = false;
    FItems.clear();
}

QList<QListWidgetItem *> TCaptionIndex::Items(const QString &name)
{
    if (!FBuilt) {
        for (int row = 0; row < FList->count(); ++row)
            FItems[FList->item(row)->text().toCaseFolded()].append(FList->item(row));
        FBuilt = true;
    }
    return FItems.value(name.toCaseFolded());
}
