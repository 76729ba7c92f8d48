#include "Platform/UI/ArrayController.h"

#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/TextFolding.h"

#include <algorithm>

namespace Platform {

namespace ArrayControllerImpl {

bool sameList(const QVariantList& a, const QVariantList& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!isSameObject(a[i], b[i])) return false;
    return true;
}

// Finds elements by identity: objects through a hash of their pointers,
// plain values by a linear search.
class IdentityIndex {
public:
    explicit IdentityIndex(const QVariantList& list) : list_(list)
    {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (KeyValueCoding* o = kvcFromVariant(list[i]); o && !objects_.contains(o)) objects_.insert(o, i);
    }
    qint64 indexOf(const QVariant& v) const
    {
        if (KeyValueCoding* o = kvcFromVariant(v)) return objects_.value(o, -1);
        for (qsizetype i = 0; i < list_.size(); ++i)
            if (isSameObject(list_[i], v)) return i;
        return -1;
    }
    bool contains(const QVariant& v) const { return indexOf(v) >= 0; }

private:
    const QVariantList& list_;
    QHash<const KeyValueCoding*, qint64> objects_;
};

QVariantList without(const QVariantList& list, const IdentityIndex& removed)
{
    QVariantList result;
    result.reserve(list.size());
    for (const QVariant& v : list)
        if (!removed.contains(v)) result.append(v);
    return result;
}

QString firstKey(const QString& keyPath)
{
    return keyPath.section(QLatin1Char('.'), 0, 0);
}

bool allObjects(const QVariantList& list)
{
    for (const QVariant& v : list)
        if (!kvcFromVariant(v)) return false;
    return true;
}

} // namespace ArrayControllerImpl

using ArrayControllerImpl::IdentityIndex;

ArrayController::ArrayController(const QVariantList& content, QObject* parent) : ObjectController(QVariant(), parent)
{
    if (!content.isEmpty()) setContent(content);
}

ArrayController::~ArrayController()
{
    if (notificationToken_) NotificationCenter::defaultCenter().removeObserver(notificationToken_);
    if (entityObserverToken_ && followedContext_) followedContext_->removeEntityObserver(entityObserverToken_);
    delete contentObserverOwner_;
}

// ---------------------------------------------------------------- state

QList<qint64> ArrayController::normalized(QList<qint64> indexes, qint64 count) const
{
    indexes.erase(std::remove_if(indexes.begin(), indexes.end(), [count](qint64 i) { return i < 0 || i >= count; }),
                  indexes.end());
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

void ArrayController::changeState(const QVariantList* content, const QVariantList& arranged, QList<qint64> selection,
                                  qint64 fallback)
{
    const qint64 count = arranged.size();
    selection = normalized(std::move(selection), count);
    if (selection.isEmpty() && avoidsEmptySelection_ && count > 0) selection = {std::clamp<qint64>(fallback, 0, count - 1)};

    QVariantList newSelected;
    newSelected.reserve(selection.size());
    for (qint64 i : std::as_const(selection)) newSelected.append(arranged[i]);

    const bool contentChanged = content && !ArrayControllerImpl::sameList(*content, content_);
    const bool arrangedChanged = !ArrayControllerImpl::sameList(arranged, arranged_);
    const bool indexesChanged = selection != selection_;
    const bool selectedChanged = !ArrayControllerImpl::sameList(newSelected, selectedObjects());
    const qint64 newFirst = selection.isEmpty() ? -1 : selection.first();
    const bool newCanRemove = isEditable() && !selection.isEmpty();
    const bool newCanNext = newFirst >= 0 && newFirst < count - 1;
    const bool newCanPrevious = newFirst > 0;

    QStringList keys;
    if (contentChanged) keys << QStringLiteral("content");
    if (arrangedChanged) keys << QStringLiteral("arrangedObjects");
    if (indexesChanged) keys << QStringLiteral("selectionIndexes");
    if (newFirst != selectionIndex()) keys << QStringLiteral("selectionIndex");
    if (selectedChanged) keys << QStringLiteral("selectedObjects") << QStringLiteral("selection");
    if (newCanRemove != canRemove()) keys << QStringLiteral("canRemove");
    if (newCanNext != canSelectNext()) keys << QStringLiteral("canSelectNext");
    if (newCanPrevious != canSelectPrevious()) keys << QStringLiteral("canSelectPrevious");

    notifyingKeys(keys, [&] {
        if (content) content_ = *content;
        arranged_ = arranged;
        selection_ = selection;
    });
    if (contentChanged) observeContentObjects();
}

void ArrayController::setContent(const QVariant& content)
{
    bool isList = false;
    QVariantList list = listFromVariant(content, &isList);
    if (!isList && content.isValid()) list = {content};
    const QVariantList arranged = arrangeObjects(list);
    const QList<qint64> selection =
        preservesSelection_ ? indexesOfObjects(arranged, selectedObjects()) : selection_;
    changeState(&list, arranged, selection);
}

QVariantList ArrayController::arrangeObjects(const QVariantList& objects) const
{
    QVariantList result;
    if (filterPredicate_.isNull()) {
        result = objects;
    } else {
        result.reserve(objects.size());
        for (const QVariant& v : objects)
            if (filterPredicate_.evaluateWithObject(v)) result.append(v);
    }
    if (sortDescriptors_.isEmpty() || result.size() < 2) return result;
    if (ArrayControllerImpl::allObjects(result)) {
        // Lists of objects (thousands of persons): each key read and folded once,
        // then sorted in the order compared pairwise below.
        sortVariants(result, sortDescriptors_, true);
        return result;
    }
    std::stable_sort(result.begin(), result.end(), [this](const QVariant& a, const QVariant& b) {
        const KeyValueCoding* oa = kvcFromVariant(a);
        const KeyValueCoding* ob = kvcFromVariant(b);
        for (const SortDescriptor& d : sortDescriptors_) {
            int order = 0;
            if (oa || ob) {
                order = d.compareObjects(oa, ob);
            } else {
                order = SortDescriptor::compareValues(a, b, d.comparison());
                if (!d.ascending()) order = -order;
            }
            if (order != 0) return order < 0;
        }
        return false;
    });
    return result;
}

void ArrayController::rearrangeObjects()
{
    const QVariantList arranged = arrangeObjects(content_);
    const QList<qint64> selection = preservesSelection_ ? indexesOfObjects(arranged, selectedObjects()) : selection_;
    changeState(nullptr, arranged, selection);
}

void ArrayController::setFilterPredicate(const Predicate& predicate)
{
    if (predicate.isNull() && filterPredicate_.isNull()) return;
    notifyingKeys({QStringLiteral("filterPredicate")}, [&] { filterPredicate_ = predicate; });
    rearrangeObjects();
    observeContentObjects();
}

void ArrayController::setSortDescriptors(const QList<SortDescriptor>& sortDescriptors)
{
    notifyingKeys({QStringLiteral("sortDescriptors")}, [&] { sortDescriptors_ = sortDescriptors; });
    rearrangeObjects();
    observeContentObjects();
}

void ArrayController::setAutomaticallyRearrangesObjects(bool flag)
{
    if (flag == automaticallyRearrangesObjects_) return;
    automaticallyRearrangesObjects_ = flag;
    observeContentObjects();
}

void ArrayController::setAvoidsEmptySelection(bool flag)
{
    avoidsEmptySelection_ = flag;
    if (flag && selection_.isEmpty() && !arranged_.isEmpty()) changeState(nullptr, arranged_, {0});
}

void ArrayController::setAlwaysUsesMultipleValuesMarker(bool flag)
{
    notifyingKeys({QStringLiteral("selection")}, [&] { alwaysUsesMultipleValuesMarker_ = flag; });
}

// ---------------------------------------------------------------- selection

QList<qint64> ArrayController::indexesOfObjects(const QVariantList& among, const QVariantList& objects) const
{
    QList<qint64> result;
    if (objects.isEmpty()) return result;
    const IdentityIndex index(among);
    for (const QVariant& v : objects)
        if (const qint64 i = index.indexOf(v); i >= 0) result.append(i);
    return result;
}

bool ArrayController::setSelectionIndexes(const QList<qint64>& indexes)
{
    const QList<qint64> before = selection_;
    changeState(nullptr, arranged_, indexes);
    return before != selection_;
}

bool ArrayController::setSelectionIndex(qint64 index)
{
    return setSelectionIndexes(index < 0 ? QList<qint64>() : QList<qint64>{index});
}

bool ArrayController::addSelectionIndexes(const QList<qint64>& indexes)
{
    return setSelectionIndexes(selection_ + indexes);
}

bool ArrayController::removeSelectionIndexes(const QList<qint64>& indexes)
{
    QList<qint64> remaining = selection_;
    remaining.removeIf([&indexes](qint64 i) { return indexes.contains(i); });
    return setSelectionIndexes(remaining);
}

QVariantList ArrayController::selectedObjects() const
{
    QVariantList result;
    result.reserve(selection_.size());
    for (qint64 i : selection_) result.append(arranged_[i]);
    return result;
}

bool ArrayController::setSelectedObjects(const QVariantList& objects)
{
    return setSelectionIndexes(indexesOfObjects(arranged_, objects));
}

bool ArrayController::addSelectedObjects(const QVariantList& objects)
{
    return addSelectionIndexes(indexesOfObjects(arranged_, objects));
}

bool ArrayController::removeSelectedObjects(const QVariantList& objects)
{
    return removeSelectionIndexes(indexesOfObjects(arranged_, objects));
}

bool ArrayController::canSelectNext() const
{
    return !selection_.isEmpty() && selection_.first() < arranged_.size() - 1;
}

bool ArrayController::canSelectPrevious() const
{
    return !selection_.isEmpty() && selection_.first() > 0;
}

void ArrayController::selectNext(QObject* sender)
{
    Q_UNUSED(sender);
    if (canSelectNext()) setSelectionIndex(selection_.first() + 1);
}

void ArrayController::selectPrevious(QObject* sender)
{
    Q_UNUSED(sender);
    if (canSelectPrevious()) setSelectionIndex(selection_.first() - 1);
}

// ---------------------------------------------------------------- adding and removing

bool ArrayController::canRemove() const
{
    return isEditable() && !selection_.isEmpty();
}

qint64 ArrayController::indexOfArrangedObject(const QVariant& object) const
{
    for (qsizetype i = 0; i < arranged_.size(); ++i)
        if (isSameObject(arranged_[i], object)) return i;
    return -1;
}

void ArrayController::insertObjects(const QVariantList& objects, qint64 arrangedIndex)
{
    if (objects.isEmpty()) return;
    if (clearsFilterPredicateOnInsertion_ && !filterPredicate_.isNull()) setFilterPredicate(Predicate());
    QVariantList content = content_ + objects;
    QVariantList arranged;
    if (automaticallyRearrangesObjects_) {
        arranged = arrangeObjects(content);
    } else {
        arranged = arranged_;
        const qint64 at = arrangedIndex < 0 ? arranged.size() : std::min<qint64>(arrangedIndex, arranged.size());
        for (qsizetype i = 0; i < objects.size(); ++i) arranged.insert(at + i, objects[i]);
    }
    const QList<qint64> selection =
        indexesOfObjects(arranged, selectsInsertedObjects_ ? objects : selectedObjects());
    changeState(&content, arranged, selection);
}

void ArrayController::addObject(const QVariant& object)
{
    if (object.isValid()) insertObjects({object}, -1);
}

void ArrayController::addObjects(const QVariantList& objects)
{
    insertObjects(objects, -1);
}

void ArrayController::insert(QObject* sender)
{
    Q_UNUSED(sender);
    if (!canInsert()) return;
    const QVariant object = newObject();
    if (object.isValid()) insertObjectAtArrangedObjectIndex(object, selection_.isEmpty() ? -1 : selection_.first());
}

void ArrayController::insertObjectAtArrangedObjectIndex(const QVariant& object, qint64 index)
{
    if (object.isValid()) insertObjects({object}, index);
}

void ArrayController::remove(QObject* sender)
{
    Q_UNUSED(sender);
    if (canRemove()) removeObjects(selectedObjects());
}

void ArrayController::removeObject(const QVariant& object)
{
    removeObjects({object});
}

void ArrayController::removeObjects(const QVariantList& objects)
{
    QVariantList removed;
    for (const QVariant& v : objects) {
        // A refused delete (a deny rule) keeps the object where it is.
        if (usesEntityMode() && !deleteFromContext(v)) continue;
        removed.append(v);
    }
    if (removed.isEmpty()) return;
    const IdentityIndex removedIndex(removed);
    const QVariantList content = ArrayControllerImpl::without(content_, removedIndex);
    const QVariantList arranged = ArrayControllerImpl::without(arranged_, removedIndex);
    // When the selection goes away, the object that followed it is selected.
    const qint64 fallback = selection_.isEmpty() ? 0 : selection_.first();
    changeState(&content, arranged, indexesOfObjects(arranged, selectedObjects()), fallback);
}

void ArrayController::removeObjectAtArrangedObjectIndex(qint64 index)
{
    removeObjectsAtArrangedObjectIndexes({index});
}

void ArrayController::removeObjectsAtArrangedObjectIndexes(const QList<qint64>& indexes)
{
    QVariantList objects;
    for (qint64 i : normalized(indexes, arranged_.size())) objects.append(arranged_[i]);
    removeObjects(objects);
}

// ---------------------------------------------------------------- entity mode

void ArrayController::takeFetchedObjects(const QVariantList& objects, bool merge)
{
    if (!merge) {
        setContent(objects);
        return;
    }
    const IdentityIndex present(content_);
    QVariantList content = content_;
    for (const QVariant& v : objects)
        if (!present.contains(v)) content.append(v);
    setContent(content);
}

void ArrayController::didFetch()
{
    followContext();
}

void ArrayController::followContext()
{
    ManagedObjectContext* context = managedObjectContext();
    if (followedContext_ == context && notificationToken_) return;
    if (notificationToken_) NotificationCenter::defaultCenter().removeObserver(notificationToken_);
    notificationToken_ = 0;
    followedContext_ = context;
    if (!context) return;
    notificationToken_ = NotificationCenter::defaultCenter().addObserver(
        this, ManagedObjectContextObjectsDidChangeNotification, QVariant::fromValue<QObject*>(context),
        [this](const Notification& n) { contextObjectsDidChange(n); });
    observeContentObjects();
}

void ArrayController::contextObjectsDidChange(const Notification& notification)
{
    ManagedObjectContext* context = followedContext_;
    if (!context || entityName().isEmpty()) return;
    const EntityDescription* entity = context->entity(entityName());
    if (!entity) return;

    const QVariantList deleted = notification.userInfo.value(DeletedObjectsKey).toList();
    const IdentityIndex deletedIndex(deleted);
    const IdentityIndex present(content_);
    QVariantList inserted;
    for (const QVariant& v : notification.userInfo.value(InsertedObjectsKey).toList()) {
        auto* object = objectFromVariant<ManagedObject>(v);
        if (!object || object->isDeleted() || !object->entity() || !object->entity()->isKindOfEntity(entity)) continue;
        if (present.contains(v) || deletedIndex.contains(v)) continue;
        if (!fetchPredicate().isNull() && !fetchPredicate().evaluateWithObject(v)) continue;
        inserted.append(v);
    }
    bool anyDeleted = false;
    for (const QVariant& v : deleted)
        if (present.contains(v)) { anyDeleted = true; break; }
    if (inserted.isEmpty() && !anyDeleted) return;

    QVariantList content = ArrayControllerImpl::without(content_, deletedIndex) + inserted;
    QVariantList arranged;
    if (automaticallyRearrangesObjects_) {
        arranged = arrangeObjects(content);
    } else {
        // Objects made elsewhere show at the end when they pass the filter.
        arranged = ArrayControllerImpl::without(arranged_, deletedIndex);
        for (const QVariant& v : std::as_const(inserted))
            if (filterPredicate_.isNull() || filterPredicate_.evaluateWithObject(v)) arranged.append(v);
    }
    const qint64 fallback = selection_.isEmpty() ? 0 : selection_.first();
    changeState(&content, arranged, indexesOfObjects(arranged, selectedObjects()), fallback);
}

QStringList ArrayController::keysAffectingArrangement() const
{
    QStringList keys;
    for (const SortDescriptor& d : sortDescriptors_)
        if (!d.key().isEmpty() && d.key() != QLatin1String("self")) keys.append(d.key());
    if (!filterPredicate_.isNull()) keys += filterPredicate_.keyPaths();
    keys.removeDuplicates();
    return keys;
}

void ArrayController::observeContentObjects()
{
    delete contentObserverOwner_;
    contentObserverOwner_ = nullptr;
    if (entityObserverToken_ && followedContext_) followedContext_->removeEntityObserver(entityObserverToken_);
    entityObserverToken_ = 0;
    if (!automaticallyRearrangesObjects_) return;
    const QStringList keyPaths = keysAffectingArrangement();
    if (keyPaths.isEmpty()) return;

    if (followedContext_) {
        // Lists of thousands: one observation of the entity rather than one per object.
        QStringList keys;
        for (const QString& path : keyPaths) keys.append(ArrayControllerImpl::firstKey(path));
        keys.removeDuplicates();
        entityObserverToken_ = followedContext_->addEntityObserver(
            this, entityName(), keys, [this](const EntityChanges& changes) { entityKeysDidChange(changes); });
        return;
    }
    contentObserverOwner_ = new QObject(this);
    for (const QVariant& v : std::as_const(content_)) {
        KeyValueCoding* object = kvcFromVariant(v);
        if (!object) continue;
        for (const QString& path : keyPaths)
            object->addObserver(contentObserverOwner_, path, 0,
                                [this](KeyValueCoding*, const QString&, const KeyValueChange&) { rearrangeObjects(); });
    }
}

void ArrayController::entityKeysDidChange(const EntityChanges& changes)
{
    Q_UNUSED(changes);
    if (automaticallyRearrangesObjects_) rearrangeObjects();
}

// ---------------------------------------------------------------- key-value coding

QVariant ArrayController::valueForKey(const QString& key) const
{
    if (key == QLatin1String("arrangedObjects")) return arranged_;
    if (key == QLatin1String("selectionIndexes")) return QVariant::fromValue(selection_);
    if (key == QLatin1String("selectionIndex")) return selectionIndex();
    if (key == QLatin1String("canInsert")) return canInsert();
    if (key == QLatin1String("canSelectNext")) return canSelectNext();
    if (key == QLatin1String("canSelectPrevious")) return canSelectPrevious();
    if (key == QLatin1String("sortDescriptors")) return QVariant::fromValue(sortDescriptors_);
    if (key == QLatin1String("filterPredicate"))
        return filterPredicate_.isNull() ? QVariant() : QVariant(filterPredicate_.predicateFormat());
    if (key == QLatin1String("avoidsEmptySelection")) return avoidsEmptySelection_;
    if (key == QLatin1String("preservesSelection")) return preservesSelection_;
    if (key == QLatin1String("selectsInsertedObjects")) return selectsInsertedObjects_;
    if (key == QLatin1String("automaticallyRearrangesObjects")) return automaticallyRearrangesObjects_;
    if (key == QLatin1String("alwaysUsesMultipleValuesMarker")) return alwaysUsesMultipleValuesMarker_;
    return ObjectController::valueForKey(key);
}

bool ArrayController::automaticallyNotifiesObserversForKey(const QString& key) const
{
    static const QSet<QString> manual = {
        QStringLiteral("arrangedObjects"), QStringLiteral("selectionIndexes"), QStringLiteral("selectionIndex"),
        QStringLiteral("selectedObjects"), QStringLiteral("sortDescriptors"), QStringLiteral("filterPredicate"),
    };
    return !manual.contains(key) && ObjectController::automaticallyNotifiesObserversForKey(key);
}

void ArrayController::applyValueForKey(const QVariant& value, const QString& key)
{
    if (key == QLatin1String("selectionIndexes")) {
        bool isList = false;
        QList<qint64> indexes;
        for (const QVariant& v : listFromVariant(value, &isList)) indexes.append(v.toLongLong());
        setSelectionIndexes(indexes);
    } else if (key == QLatin1String("selectionIndex")) {
        setSelectionIndex(value.isValid() ? value.toLongLong() : -1);
    } else if (key == QLatin1String("selectedObjects")) {
        bool isList = false;
        setSelectedObjects(listFromVariant(value, &isList));
    } else if (key == QLatin1String("sortDescriptors")) {
        setSortDescriptors(value.value<QList<SortDescriptor>>());
    } else if (key == QLatin1String("avoidsEmptySelection")) {
        setAvoidsEmptySelection(value.toBool());
    } else if (key == QLatin1String("automaticallyRearrangesObjects")) {
        setAutomaticallyRearrangesObjects(value.toBool());
    } else {
        ObjectController::applyValueForKey(value, key);
    }
}

} // namespace Platform
