#pragma once
// The items of a list found by caption without regard to case, so that a command naming many
// mods finds each one without going through the whole list.
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>

class QListWidget;
class QListWidgetItem;

class TCaptionIndex {
public:
    // Built at the first look-up; rows taken out of the list leave it as they go, any other
    // change of the list's rows, order or captions has it built again at the next look-up.
    explicit TCaptionIndex(QListWidget *list);
    ~TCaptionIndex();
    TCaptionIndex(const TCaptionIndex &) = delete;
    TCaptionIndex &operator=(const TCaptionIndex &) = delete;

    // The items whose caption equals name without regard to case, in list order.
    QList<QListWidgetItem *> Items(const QString &name);

private:
    void Invalidate();

    QListWidget *FList;
    bool FBuilt = false;
    QHash<QString, QList<QListWidgetItem *>> FItems; // case-folded caption -> items
    QList<QMetaObject::Connection> FConnections;
};
