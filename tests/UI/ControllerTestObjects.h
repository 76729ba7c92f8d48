#pragma once

// Objects the controller, binding and table model tests share.

#include "Platform/Base/Object.h"

#include <QAbstractItemModel>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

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

// A model object with an observable name, age and group, and children (a
// list, read only) for outlines.
class Person : public Platform::Object {
public:
    Person(QString name, qint64 age, QString group = {})
        : name_(std::move(name)), age_(age), group_(std::move(group))
    {
    }
    QString className() const override { return QStringLiteral("ControllerTestPerson"); }
    QString name() const { return name_; }
    void setName(const QString& name) { setValueForKey(name, QStringLiteral("name")); }
    void setAge(qint64 age) { setValueForKey(age, QStringLiteral("age")); }
    void addChild(const Platform::Ref<Person>& child) { children_.append(Platform::toVariant(child)); }

    QVariant valueForKey(const QString& key) const override
    {
        if (key == QLatin1String("name")) return name_;
        if (key == QLatin1String("age")) return age_;
        if (key == QLatin1String("group")) return group_;
        if (key == QLatin1String("children")) return children_;
        return Object::valueForKey(key);
    }

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override
    {
        if (key == QLatin1String("name"))
            name_ = value.toString();
        else if (key == QLatin1String("age"))
            age_ = value.toLongLong();
        else if (key == QLatin1String("group"))
            group_ = value.toString();
        else
            Object::applyValueForKey(value, key);
    }

private:
    QString name_;
    qint64 age_;
    QString group_;
    QVariantList children_;
};

// A model object whose keys hold values of any type, all observable.
class ValuesObject : public Platform::Object {
public:
    explicit ValuesObject(const QVariantMap& values = {}) : values_(values) {}
    QString className() const override { return QStringLiteral("ControllerTestValuesObject"); }
    QVariant valueForKey(const QString& key) const override { return values_.value(key); }
    void set(const QString& key, const QVariant& value) { setValueForKey(value, key); }
    QVariant get(const QString& key) const { return values_.value(key); }

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override { values_.insert(key, value); }

private:
    QVariantMap values_;
};

} // namespace ControllerTestObjects
