/*
 * Delivers notifications synchronously to handlers registered by name, sender and owner. An
 * observation is one shared record reached through indexes by token, by name and, if it has an
 * owner, by owner; they change together under one mutex. A post copies the records filed under its
 * name and under the empty name, releases the mutex, and checks removal flag and sender just
 * before each call. Removal by token, by owner or through the owner's destroyed signal takes the
 * record out of the indexes and sets that flag, so a post under way skips it.
 */
#include "Platform/Base/NotificationCenter.h"

#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Object.h"

#include <QHash>
#include <QMutex>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <map>
#include <unordered_map>
#include <vector>

namespace Platform {

namespace NotificationCenterDetail {

// How an observation names the sender it listens to.
enum class SenderKind { Any, ModelObject, QtObject, Value };

// Filled in by addObserver before an index holds it. Afterwards this code writes nothing but the
// removed flag, which is atomic because posts read it without the mutex.
struct Observation {
    quint64 token = 0;
    QObject* owner = nullptr; // identity only; may be dangling after destroyed() has run
    QString name;
    SenderKind senderKind = SenderKind::Any;
    const void* senderAddress = nullptr; // model objects: not retained
    QPointer<QObject> senderQObject;
    QVariant senderValue;
    NotificationHandler handler;
    std::atomic<bool> removed{false};
};

using ObservationPtr = std::shared_ptr<Observation>;

// The identity of a sender the way an observation stores it.
struct SenderIdentity {
    SenderKind kind = SenderKind::Any;
    // Set for the two object kinds; for Any and Value it stays null and says nothing.
    const void* address = nullptr;
};

SenderIdentity senderIdentity(const QVariant& value)
{
    if (!value.isValid()) return {};
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<ObjectRef>())
        return {SenderKind::ModelObject, qvariant_cast<ObjectRef>(value).get()};
    // The flag holds for pointers to QObject subclasses too, so these are all reduced to the
    // QObject address and compare equal whatever type they were posted as.
    if (type.flags().testFlag(QMetaType::PointerToQObject))
        return {SenderKind::QtObject, qvariant_cast<QObject*>(value)};
    return {SenderKind::Value, nullptr};
}

bool observationSenderMatches(const Observation& o, const QVariant& posted)
{
    switch (o.senderKind) {
    case SenderKind::Any:
        return true;
    case SenderKind::ModelObject: {
        const SenderIdentity id = senderIdentity(posted);
        return id.kind == SenderKind::ModelObject && id.address == o.senderAddress;
    }
    case SenderKind::QtObject: {
        const SenderIdentity id = senderIdentity(posted);
        // Null once the sender is destroyed. The check below keeps such an observation from
        // matching a posted null QObject pointer.
        QObject* wanted = o.senderQObject.data();
        return wanted && id.kind == SenderKind::QtObject && id.address == wanted;
    }
    case SenderKind::Value:
        return posted.isValid() && isSameObject(o.senderValue, posted);
    }
    return false;
}

// Whether an observation was registered with exactly this sender (removal).
bool observationSenderIs(const Observation& o, const QVariant& sender)
{
    if (!sender.isValid()) return true;
    // Must come before the match below, which accepts every sender for Any and would let a removal
    // for one sender take the catch-all observations too.
    if (o.senderKind == SenderKind::Any) return false;
    return observationSenderMatches(o, sender);
}

} // namespace NotificationCenterDetail

using namespace NotificationCenterDetail;

// The registry behind the centre. The mutex is not recursive, so the Locked methods expect it to
// be held and do not take it themselves.
struct NotificationCenter::Private {
    struct OwnerRecord {
        QMetaObject::Connection destroyedConnection;
        std::vector<quint64> tokens;
    };

    mutable QMutex mutex;
    // Starts at 1 so that 0 is never a token. Tokens only grow, so sorting by token gives
    // registration order, which the maps in byName and the merge in postNotification rely on.
    quint64 nextToken = 1;
    std::unordered_map<quint64, ObservationPtr> byToken;
    // Per name (empty = every notification), in registration order.
    QHash<QString, std::map<quint64, ObservationPtr>> byName;
    // The pointer serves as a key. An entry stays only while its owner has observations, and
    // carries one destroyed() connection for all of them.
    QHash<QObject*, OwnerRecord> byOwner;
    // Context for the owners' destroyed() connections; dies with the centre.
    QObject guard;

    // Caller holds the mutex.
    void removeLocked(quint64 token, bool fromOwnerIndex)
    {
        // An unknown or already removed token ends here, so removing twice does nothing. With
        // fromOwnerIndex false the caller looks after the owner's token list itself.
        auto it = byToken.find(token);
        if (it == byToken.end()) return;
        ObservationPtr o = it->second;
        byToken.erase(it);
        // A post that has already copied this record sees the flag and skips it. A handler already
        // running on another thread is not waited for.
        o->removed.store(true);
        auto nameIt = byName.find(o->name);
        if (nameIt != byName.end()) {
            nameIt->erase(token);
            // Emptied names are dropped, so hasObserversForName can go by the presence of an entry
            // alone.
            if (nameIt->empty()) byName.erase(nameIt);
        }
        if (fromOwnerIndex && o->owner) {
            auto ownerIt = byOwner.find(o->owner);
            if (ownerIt != byOwner.end()) {
                auto& tokens = ownerIt->tokens;
                tokens.erase(std::remove(tokens.begin(), tokens.end(), token), tokens.end());
                if (tokens.empty()) {
                    QObject::disconnect(ownerIt->destroyedConnection);
                    byOwner.erase(ownerIt);
                }
            }
        }
    }

    // Removes owner's observations for which pred holds. Caller holds the mutex.
    template <class Pred>
    void removeOwnerLocked(QObject* owner, Pred pred)
    {
        auto ownerIt = byOwner.find(owner);
        if (ownerIt == byOwner.end()) return;
        std::vector<quint64> kept;
        const std::vector<quint64> tokens = ownerIt->tokens;
        for (quint64 token : tokens) {
            auto it = byToken.find(token);
            if (it == byToken.end()) continue;
            // False, because removeLocked would otherwise edit the token list, or erase the entry
            // ownerIt points to, in the middle of this loop.
            if (pred(*it->second)) removeLocked(token, false);
            else kept.push_back(token);
        }
        // With tokens 3, 5 and 8 and a predicate true for 5, the list becomes 3, 8. If nothing is
        // kept, the entry and its connection go together.
        if (kept.empty()) {
            QObject::disconnect(ownerIt->destroyedConnection);
            byOwner.erase(ownerIt);
        } else {
            ownerIt->tokens = std::move(kept);
        }
    }
};

NotificationCenter::NotificationCenter()
    : d_(std::make_unique<Private>())
{
}

NotificationCenter::~NotificationCenter()
{
    // The connected lambdas hold a plain pointer to Private, so they are cut off before it is
    // destroyed.
    for (auto it = d_->byOwner.begin(); it != d_->byOwner.end(); ++it)
        QObject::disconnect(it->destroyedConnection);
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

quint64 NotificationCenter::addObserver(QObject* owner, const QString& name, const QVariant& sender, NotificationHandler handler)
{
    auto o = std::make_shared<Observation>();
    o->owner = owner;
    o->name = name;
    o->handler = std::move(handler);
    const SenderIdentity id = senderIdentity(sender);
    o->senderKind = id.kind;
    switch (id.kind) {
    case SenderKind::Any:
        break;
    case SenderKind::ModelObject:
        o->senderAddress = id.address;
        break;
    case SenderKind::QtObject:
        // Restores the type senderIdentity started from; the address was a QObject pointer before
        // it was stored as const void.
        o->senderQObject = static_cast<QObject*>(const_cast<void*>(id.address));
        break;
    case SenderKind::Value:
        o->senderValue = sender;
        break;
    }

    QMutexLocker lock(&d_->mutex);
    o->token = d_->nextToken++;
    d_->byToken.emplace(o->token, o);
    d_->byName[name].emplace(o->token, o);
    // Without an owner the record enters no owner list, so the removals by owner cannot reach it.
    if (owner) {
        auto ownerIt = d_->byOwner.find(owner);
        if (ownerIt == d_->byOwner.end()) {
            Private::OwnerRecord record;
            Private* d = d_.get();
            // Made on the owner's first observation only. The direct connection runs the removal
            // inside the owner's destruction, on that thread, so the address has left byOwner
            // before a new object can reuse it. By then the owner is partly destroyed, and the
            // lambda uses it as a key only.
            record.destroyedConnection = QObject::connect(
                owner, &QObject::destroyed, &d_->guard,
                [d, owner] {
                    QMutexLocker innerLock(&d->mutex);
                    d->removeOwnerLocked(owner, [](const Observation&) { return true; });
                },
                Qt::DirectConnection);
            ownerIt = d_->byOwner.insert(owner, std::move(record));
        }
        ownerIt->tokens.push_back(o->token);
    }
    return o->token;
}

void NotificationCenter::removeObserver(quint64 token)
{
    QMutexLocker lock(&d_->mutex);
    d_->removeLocked(token, true);
}

void NotificationCenter::removeObserver(QObject* owner)
{
    if (!owner) return;
    QMutexLocker lock(&d_->mutex);
    d_->removeOwnerLocked(owner, [](const Observation&) { return true; });
}

void NotificationCenter::removeObserver(QObject* owner, const QString& name, const QVariant& sender)
{
    if (!owner) return;
    QMutexLocker lock(&d_->mutex);
    // Both conditions must hold, and an empty name or invalid sender leaves its condition open.
    // The predicate runs with the mutex held.
    d_->removeOwnerLocked(owner, [&](const Observation& o) {
        return (name.isEmpty() || o.name == name) && observationSenderIs(o, sender);
    });
}

void NotificationCenter::postNotification(const Notification& notification)
{
    // Snapshot the candidates in registration order, then call them without the
    // lock so that handlers may add, remove and post freely.
    std::vector<ObservationPtr> candidates;
    {
        QMutexLocker lock(&d_->mutex);
        // A notification without a name goes to the catch-all list alone; finding it here as well
        // would call those observers twice.
        const auto named = notification.name.isEmpty() ? d_->byName.end() : d_->byName.find(notification.name);
        const auto every = d_->byName.find(QString());
        // Stands in for a missing list, so that the merge needs no special case.
        const std::map<quint64, ObservationPtr> empty;
        const auto& a = named != d_->byName.end() ? *named : empty;
        const auto& b = every != d_->byName.end() ? *every : empty;
        candidates.reserve(a.size() + b.size());
        auto ia = a.begin();
        auto ib = b.begin();
        // Merges the two sorted lists by token: named observers 2 and 5 with catch-all observer 3
        // are called as 2, 3, 5.
        while (ia != a.end() || ib != b.end()) {
            if (ib == b.end() || (ia != a.end() && ia->first < ib->first)) candidates.push_back((ia++)->second);
            else candidates.push_back((ib++)->second);
        }
    }
    for (const ObservationPtr& o : candidates) {
        // Tested right before the call, since an earlier handler in this loop may have removed
        // this observation. The copied pointer keeps the record and its handler alive even if the
        // handler removes itself while running.
        if (o->removed.load()) continue;
        if (!observationSenderMatches(*o, notification.object)) continue;
        if (o->handler) o->handler(notification);
    }
}

void NotificationCenter::postNotificationName(const QString& name, const QVariant& object, const QVariantMap& userInfo)
{
    postNotification(Notification{name, object, userInfo});
}

int NotificationCenter::observerCount() const
{
    QMutexLocker lock(&d_->mutex);
    return int(d_->byToken.size());
}

bool NotificationCenter::hasObserversForName(const QString& name) const
{
    QMutexLocker lock(&d_->mutex);
    // Catch-all observers sit under the empty name and hear every name, so they count here as
    // well.
    return d_->byName.contains(name) || d_->byName.contains(QString());
}

} // namespace Platform
