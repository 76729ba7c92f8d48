/*
 * Keeps a count per observed entity name and passes changes on to the registered items. A change
 * notice from the context leads to a set of touched entities, then to one count query for each
 * observed entity affected, and finally to the items. A count of -1 stands for not known, either
 * because nothing was counted yet or because the query failed.
 */
#include "OrvantaCore/Services/CoreDataCountObserver.h"

#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Object.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>

CoreDataCountObserver::CoreDataCountObserver(Platform::ManagedObjectContext* context, QObject* parent)
    : QObject(parent), context_(context)
{
    // Without a context nothing is observed and token_ stays 0, which the destructor takes as
    // nothing to remove.
    if (!context) return;
    token_ = Platform::NotificationCenter::defaultCenter().addObserver(
        this, Platform::ManagedObjectContextObjectsDidChangeNotification, QVariant::fromValue<QObject*>(context),
        [this](const Platform::Notification& n) { contextObjectsDidChange(n.userInfo); });
}

CoreDataCountObserver::~CoreDataCountObserver()
{
    if (token_) Platform::NotificationCenter::defaultCenter().removeObserver(token_);
}

// Adding an item does not tell it a count. It hears one from initialQueryCounts or at the next
// change, and adding it twice under one name has no effect.
void CoreDataCountObserver::addItemToNotifyForChanges(QObject* item, const QString& entityName)
{
    if (!item || !context_) return;
    Observed& observed = observed_[entityName];
    if (!observed.entity) observed.entity = context_->entity(entityName);
    for (const QPointer<QObject>& existing : std::as_const(observed.items))
        if (existing == item) return;
    observed.items.append(QPointer<QObject>(item));
}

void CoreDataCountObserver::removeItem(QObject* item)
{
    for (Observed& observed : observed_) observed.items.removeAll(QPointer<QObject>(item));
}

qint64 CoreDataCountObserver::queryCount(const QString& entityName) const
{
    if (!context_ || !context_->entity(entityName)) return -1;
    Platform::FetchRequest request(entityName);
    request.includesSubentities = true;
    Platform::Error error;
    const qint64 n = context_->countForFetchRequest(request, &error);
    return error.isNull() ? n : -1;
}

void CoreDataCountObserver::initialQueryCounts()
{
    for (auto it = observed_.begin(); it != observed_.end(); ++it) {
        it->count = queryCount(it.key());
        tellItems(it.key(), it.value());
    }
}

qint64 CoreDataCountObserver::countForEntityName(const QString& entityName)
{
    auto it = observed_.find(entityName);
    if (it != observed_.end()) {
        // A negative count is asked for again at each call, so a failed query is not remembered as
        // an answer.
        if (it->count < 0) it->count = queryCount(entityName);
        return it->count;
    }
    return queryCount(entityName);
}

void CoreDataCountObserver::contextObjectsDidChange(const QVariantMap& userInfo)
{
    // Only inserts and deletes change counts; one pass may bring many of them
    // for few entities, so gather the entities first.
    QSet<const Platform::EntityDescription*> touched;
    for (const QString& key : {Platform::InsertedObjectsKey, Platform::DeletedObjectsKey}) {
        for (const QVariant& v : userInfo.value(key).toList()) {
            const auto* object = Platform::objectFromVariant<Platform::ManagedObject>(v);
            if (object && object->entity()) touched.insert(object->entity());
        }
    }
    if (touched.isEmpty()) return;
    QStringList changed;
    for (auto it = observed_.begin(); it != observed_.end(); ++it) {
        if (!it->entity) continue;
        bool affected = false;
        // An insert of a subentity also changes its parents' counts: a new object whose entity
        // descends from "BaseMedia" makes "BaseMedia" recount.
        for (const Platform::EntityDescription* e : std::as_const(touched))
            if (e->isKindOfEntity(it->entity)) { affected = true; break; }
        if (!affected) continue;
        const qint64 count = queryCount(it.key());
        if (count == it->count) continue;
        it->count = count;
        changed.append(it.key());
    }
    // Items are told after the loop, from a copy of the entry, so an item that adds or removes
    // observers in its answer does not disturb the iteration.
    for (const QString& name : std::as_const(changed)) tellItems(name, observed_.value(name));
}

void CoreDataCountObserver::tellItems(const QString& entityName, const Observed& observed)
{
    const qint64 count = observed.count;
    const QList<QPointer<QObject>> items = observed.items;
    // Everything is captured by value because a queued delivery may run after this observer is
    // gone. Items destroyed by then have become null and are skipped.
    auto deliver = [entityName, count, items] {
        for (const QPointer<QObject>& item : items)
            if (auto* target = dynamic_cast<CoreDataCountObserverItemProtocol*>(item.data()))
                target->objectCountForEntityName(entityName, count);
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) deliver();
    else QMetaObject::invokeMethod(app, deliver, Qt::QueuedConnection);
}
