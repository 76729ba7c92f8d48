#pragma once

// Objects the controller and table model tests share.

#include <QAbstractItemModel>
#include <QList>
#include <QObject>
#include <QPair>

namespace ControllerTestObjects {

// What a model announced: changed, inserted and removed row ranges, resets.
struct ModelLog {
    explicit ModelLog(QAbstractItemModel* model)
    {
        QObject::connect(model, &QAbstractItemModel::dataChanged, &owner,
                         [this](const QModelIndex& a, const QModelIndex& b) { changed.append({a.row(), b.row()}); });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &owner,
                         [this](const QModelIndex&, int first, int last) { inserted.append({first, last}); });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &owner,
                         [this](const QModelIndex&, int first, int last) { removed.append({first, last}); });
        QObject::connect(model, &QAbstractItemModel::modelReset, &owner, [this] { ++resets; });
    }
    QObject owner;
    QList<QPair<int, int>> changed, inserted, removed;
    int resets = 0;
};

} // namespace ControllerTestObjects
