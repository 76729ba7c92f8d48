#pragma once

#include "Platform/Store/ManagedObjectContext.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// Told the number of objects of an entity whenever it changes (the sidebar's
// counts). Items are QObjects that also derive from this protocol.
class CoreDataCountObserverItemProtocol {
public:
    virtual ~CoreDataCountObserverItemProtocol() = default;
    virtual void objectCountForEntityName(const QString& entityName, qint64 count) = 0;
};

// Live counts of entities of one context, subentities included (so
// "BaseMedia" counts every kind of media). It follows the context's
// objects-did-change notices and recounts only the entities an insert or a
// delete touched, one count query each; changes of values cost nothing.
// Items hear about a count on the main thread, only when it changed.
class CoreDataCountObserver : public QObject {
public:
    explicit CoreDataCountObserver(Platform::ManagedObjectContext* context, QObject* parent = nullptr);
    ~CoreDataCountObserver() override;

    // item must derive from CoreDataCountObserverItemProtocol; it is not owned
    // and drops out when destroyed.
    void addItemToNotifyForChanges(QObject* item, const QString& entityName);
    void removeItem(QObject* item);

    // Counts every observed entity and tells each item its count.
    void initialQueryCounts();
    // The current count (counted now when not known yet); -1 for an unknown entity.
    qint64 countForEntityName(const QString& entityName);

    Platform::ManagedObjectContext* managedObjectContext() const { return context_; }

private:
    struct Observed {
        const Platform::EntityDescription* entity = nullptr;
        qint64 count = -1;
        QList<QPointer<QObject>> items;
    };
    void contextObjectsDidChange(const QVariantMap& userInfo);
    qint64 queryCount(const QString& entityName) const;
    void tellItems(const QString& entityName, const Observed& observed);

    QPointer<Platform::ManagedObjectContext> context_;
    QHash<QString, Observed> observed_;
    quint64 token_ = 0;
};
