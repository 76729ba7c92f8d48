#pragma once

#include "Platform/Store/SortDescriptor.h"
#include "Platform/UI/ObjectController.h"

#include <QList>

namespace Platform {

struct EntityChanges;
struct Notification;

// A controller of a list of objects with a filtered, sorted arrangement and a
// selection, with the defaults of its classic desktop twin.
//
// Content is a QVariantList whose elements are objects (Ref<Object> or a
// QObject* that mixes in KeyValueCoding) or plain values; identity is that of
// isSameObject. In entity mode (entityName + managedObjectContext) fetch()
// takes the entity's objects matching the fetch predicate; from then on the
// controller follows the context: objects of the entity inserted there (and
// matching the fetch predicate) are added, deleted ones leave, and changes of
// the keys the sort descriptors and the filter predicate read are followed
// through the store's per-entity observation.
//
// Selection indexes are indexes into arrangedObjects, ascending, without
// duplicates; selectionIndex() is -1 when nothing is selected.
//
// Observable keys: "content", "arrangedObjects", "selectionIndexes",
// "selectionIndex", "selectedObjects", "selection", "canAdd", "canInsert",
// "canRemove", "canSelectNext", "canSelectPrevious", "filterPredicate",
// "sortDescriptors", "editable". Each is announced once per change, and only
// when its value changed (the "selection" proxy is announced whenever the
// selected objects change).
class ArrayController : public ObjectController {
public:
    explicit ArrayController(const QVariantList& content = {}, QObject* parent = nullptr);
    ~ArrayController() override;

    // --- content
    QVariant content() const override { return content_; }
    // Accepts a list (or a single object, taken as a list of one; invalid: empty).
    void setContent(const QVariant& content) override;
    const QVariantList& contentArray() const { return content_; }

    // --- arranging
    const QVariantList& arrangedObjects() const { return arranged_; }
    // Filters and sorts objects (stable); subclasses may arrange otherwise.
    virtual QVariantList arrangeObjects(const QVariantList& objects) const;
    // Arranges the content anew; the selection follows preservesSelection.
    Q_INVOKABLE virtual void rearrangeObjects();

    const Predicate& filterPredicate() const { return filterPredicate_; }
    void setFilterPredicate(const Predicate& predicate);
    const QList<SortDescriptor>& sortDescriptors() const { return sortDescriptors_; }
    void setSortDescriptors(const QList<SortDescriptor>& sortDescriptors);

    // Off by default: a changed object keeps its place until rearrangeObjects().
    bool automaticallyRearrangesObjects() const { return automaticallyRearrangesObjects_; }
    void setAutomaticallyRearrangesObjects(bool flag);
    bool preservesSelection() const { return preservesSelection_; }
    void setPreservesSelection(bool flag) { preservesSelection_ = flag; }
    bool avoidsEmptySelection() const { return avoidsEmptySelection_; }
    void setAvoidsEmptySelection(bool flag);
    bool selectsInsertedObjects() const { return selectsInsertedObjects_; }
    void setSelectsInsertedObjects(bool flag) { selectsInsertedObjects_ = flag; }
    bool alwaysUsesMultipleValuesMarker() const { return alwaysUsesMultipleValuesMarker_; }
    void setAlwaysUsesMultipleValuesMarker(bool flag);
    // On by default: inserting an object clears the filter so that it shows.
    bool clearsFilterPredicateOnInsertion() const { return clearsFilterPredicateOnInsertion_; }
    void setClearsFilterPredicateOnInsertion(bool flag) { clearsFilterPredicateOnInsertion_ = flag; }

    // --- selection
    const QList<qint64>& selectionIndexes() const { return selection_; }
    // Indexes out of range are dropped. Answers whether the selection changed.
    bool setSelectionIndexes(const QList<qint64>& indexes);
    qint64 selectionIndex() const { return selection_.isEmpty() ? -1 : selection_.first(); }
    bool setSelectionIndex(qint64 index);
    bool addSelectionIndexes(const QList<qint64>& indexes);
    bool removeSelectionIndexes(const QList<qint64>& indexes);
    QVariantList selectedObjects() const override;
    // Objects not among the arranged objects are ignored.
    bool setSelectedObjects(const QVariantList& objects);
    bool addSelectedObjects(const QVariantList& objects);
    bool removeSelectedObjects(const QVariantList& objects);
    Q_INVOKABLE void selectNext(QObject* sender = nullptr);
    Q_INVOKABLE void selectPrevious(QObject* sender = nullptr);
    bool canSelectNext() const;
    bool canSelectPrevious() const;

    // --- adding and removing
    bool canInsert() const { return canAdd(); }
    bool canRemove() const override;
    // Adds a new object at the end of the arrangement (and selects it).
    void addObject(const QVariant& object) override;
    void addObjects(const QVariantList& objects);
    // Inserts a new object before the first selected one (at the end when none).
    Q_INVOKABLE void insert(QObject* sender = nullptr);
    void insertObjectAtArrangedObjectIndex(const QVariant& object, qint64 index);
    // Removes the selected objects (entity mode: deletes them from the context).
    Q_INVOKABLE void remove(QObject* sender = nullptr) override;
    void removeObject(const QVariant& object) override;
    void removeObjects(const QVariantList& objects);
    void removeObjectAtArrangedObjectIndex(qint64 index);
    void removeObjectsAtArrangedObjectIndexes(const QList<qint64>& indexes);

    // Finds an object in arrangedObjects; -1 when absent.
    qint64 indexOfArrangedObject(const QVariant& object) const;

    QVariant valueForKey(const QString& key) const override;
    bool automaticallyNotifiesObserversForKey(const QString& key) const override;

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override;
    void didFetch() override;
    void takeFetchedObjects(const QVariantList& objects, bool merge) override;

    // Takes new content, arrangement and selection at once, announcing every
    // observable key whose value changes. fallback: the index selected when the
    // selection would become empty (avoidsEmptySelection).
    void changeState(const QVariantList* content, const QVariantList& arranged, QList<qint64> selection,
                     qint64 fallback = 0);

private:
    void followContext();
    void contextObjectsDidChange(const Notification& notification);
    void entityKeysDidChange(const EntityChanges& changes);
    QStringList keysAffectingArrangement() const;
    void observeContentObjects();
    void insertObjects(const QVariantList& objects, qint64 arrangedIndex);
    QList<qint64> indexesOfObjects(const QVariantList& among, const QVariantList& objects) const;
    QList<qint64> normalized(QList<qint64> indexes, qint64 count) const;

    QVariantList content_;
    QVariantList arranged_;
    QList<qint64> selection_;
    Predicate filterPredicate_;
    QList<SortDescriptor> sortDescriptors_;
    bool automaticallyRearrangesObjects_ = false;
    bool preservesSelection_ = true;
    bool avoidsEmptySelection_ = true;
    bool selectsInsertedObjects_ = true;
    bool clearsFilterPredicateOnInsertion_ = true;
    QPointer<ManagedObjectContext> followedContext_;
    quint64 notificationToken_ = 0;
    quint64 entityObserverToken_ = 0;
    QObject* contentObserverOwner_ = nullptr;
};

} // namespace Platform
