#pragma once

#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Object.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/Predicate.h"
#include "Platform/Store/SortDescriptor.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/TableDataSource.h"
#include "Platform/UI/TableModels.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace Platform {
class OutlineView;
}

// One column of a sectioned list: what it shows, how the list is grouped and
// sorted while it is the sort column, and which keys force a resort.
class SectionedFetchControllerColumnInformation : public Platform::Object {
public:
    // One column in one call; an empty keyPathToGroup gives no sections.
    static Platform::Ref<SectionedFetchControllerColumnInformation>
    make(const QString& identifier, const QString& keyPathToDisplay, const QString& keyPathToGroup,
         const QList<Platform::SortDescriptor>& sortDescriptorsForItems, const QSet<QString>& keysAffecting,
         const QList<Platform::SortDescriptor>& sortDescriptorsForGroups = {})
    {
        auto info = Platform::make<SectionedFetchControllerColumnInformation>();
        info->tableViewColumnIdentifier_ = identifier;
        info->keyPathToDisplay_ = keyPathToDisplay;
        info->keyPathToGroup_ = keyPathToGroup;
        info->sortDescriptorsForItems_ = sortDescriptorsForItems;
        info->keysAffectingSortDescriptorsForItems_ = keysAffecting;
        info->sortDescriptorsForGroups_ = sortDescriptorsForGroups;
        return info;
    }

    const QString& tableViewColumnIdentifier() const { return tableViewColumnIdentifier_; }
    void setTableViewColumnIdentifier(const QString& identifier) { tableViewColumnIdentifier_ = identifier; }
    const QString& keyPathToDisplay() const { return keyPathToDisplay_; }
    void setKeyPathToDisplay(const QString& keyPath) { keyPathToDisplay_ = keyPath; }
    // Empty: no sections while this column sorts.
    const QString& keyPathToGroup() const { return keyPathToGroup_; }
    void setKeyPathToGroup(const QString& keyPath) { keyPathToGroup_ = keyPath; }
    const QList<Platform::SortDescriptor>& sortDescriptorsForItems() const { return sortDescriptorsForItems_; }
    void setSortDescriptorsForItems(const QList<Platform::SortDescriptor>& d) { sortDescriptorsForItems_ = d; }
    const QSet<QString>& keysAffectingSortDescriptorsForItems() const { return keysAffectingSortDescriptorsForItems_; }
    void setKeysAffectingSortDescriptorsForItems(const QSet<QString>& keys) { keysAffectingSortDescriptorsForItems_ = keys; }
    // They apply to the section names themselves ("self", "self.intValue").
    const QList<Platform::SortDescriptor>& sortDescriptorsForGroups() const { return sortDescriptorsForGroups_; }
    void setSortDescriptorsForGroups(const QList<Platform::SortDescriptor>& d) { sortDescriptorsForGroups_ = d; }

private:
    QString tableViewColumnIdentifier_;
    QString keyPathToDisplay_;
    QString keyPathToGroup_;
    QList<Platform::SortDescriptor> sortDescriptorsForItems_;
    QSet<QString> keysAffectingSortDescriptorsForItems_;
    QList<Platform::SortDescriptor> sortDescriptorsForGroups_;
};
using SectionedFetchControllerColumnInformationRef = Platform::Ref<SectionedFetchControllerColumnInformation>;

// The model and controller of one sectioned object list: it fetches every
// object of one entity, arranges them as sections (rows named by the sort
// column's group value, compared case-insensitively and titled with the
// spelling of the object that opened the section) with their objects below,
// and objects without a group value at the top level; it sorts in memory per
// section, shows descending order by mirroring indexes (storage is always
// ascending), filters by a search predicate, remembers the sort column and
// direction in the user defaults under keyForPreferences, tracks the selected
// object and keeps the tree current.
//
// It is the data source and delegate of exactly one outline view, which it
// configures at creation (no indentation, no empty selection).
//
// Changes reach it without a registration per object: inserts and deletes
// through the context's objects-did-change notification, key changes through
// one per-entity observation of the columns' keys (and the extra keys given
// before the first fetch), delivered once per pass. Key changes of objects
// inserted in the same pass are ignored, so a new object shows at the end of
// its section until its group or sort key changes later.
//
// The selected object is observable as "selectedObject" (announced once per
// accepted setSelectedObject), the search text as "searchString" (cleared and
// announced when a refetch drops the search because neither the selected
// object nor objectToSelectInitially would remain visible), and a failed
// fetch as "fetchFailed" (also logged, and shown as the empty-list text of an
// outline that has one). Main thread only.
class SectionedFetchController : public QObject,
                                 public Platform::KeyValueCoding,
                                 public Platform::OutlineViewDataSource {
    Q_OBJECT
public:
    using ColumnInformation = SectionedFetchControllerColumnInformationRef;

    // The first column information becomes defaultSortColumn. Observes the
    // context's objects-did-change notification at once; fetches nothing
    // until performInitialFetchRequest (or the delayed one).
    SectionedFetchController(Platform::ManagedObjectContext* context, const QString& entityName,
                             Platform::OutlineView* outlineView, const QList<ColumnInformation>& columnInformation,
                             QObject* parent = nullptr);
    ~SectionedFetchController() override;

    Platform::ManagedObjectContext* context() const { return context_; }
    Platform::OutlineView* outlineView() const { return outlineView_; }
    const QString& entityName() const { return entityName_; }
    const QList<ColumnInformation>& columnInformation() const { return columnInformation_; }
    ColumnInformation columnInformationForIdentifier(const QString& identifier) const;

    // --- sorting
    void resortGroups();
    void resortSectionItems(QList<Platform::ObjectRef>& items);
    void resortAllGroupItems();

    // --- the tree
    void insertObjectIntoTree(Platform::ManagedObject* object, bool addObservers = true);
    void deleteObjectFromTree(Platform::ManagedObject* object, bool removeObservers = true);
    // Moves the object to the section of its present group value.
    void updateObjectInTree(Platform::ManagedObject* object);
    void buildTreeAndFlatListFromObjects(const QList<Platform::ManagedObjectRef>& objects);
    // Section names in storage (ascending) order, as displayed.
    QStringList sectionNames() const;
    // The objects of the section named name (any letter case), in storage order.
    QList<Platform::ObjectRef> objectsInSection(const QString& name) const;
    const QList<Platform::ObjectRef>& objectsWithoutSection() const { return objectsWithoutSection_; }
    bool containsObject(const Platform::ManagedObject* object) const { return placeOfObject_.contains(object); }
    // The objects in the tree (those the search lets through), section rows not counted.
    int numberOfObjects() const { return int(placeOfObject_.size()); }

    // Reloads the outline and selects, in this order: the selected object,
    // objectToSelectInitially, the first object of the first section (or the
    // first unsectioned one) when no search is set. With a search set and
    // nothing selectable the search is dropped (unless a search is being
    // applied), so that the list never hides the object the pane shows.
    // With onlySections, the outline reads again only those sections' rows
    // (the section rows themselves stay where they are).
    void reloadOutlineViewAndPreserveSelection(const QStringList* onlySections = nullptr);
    // The same after only the direction changed: the outline mirrors its
    // rows without reading them again.
    void reverseOutlineViewAndPreserveSelection();
    // "<keyForPreferences>_SortTableColumnIdentifier" and
    // "<keyForPreferences>_SortReverseOrder"; nothing without a key.
    void savePreferences();
    void restoreLastSortedTableColumn();

    // --- outline data source and delegate
    int outlineViewNumberOfChildrenOfItem(Platform::OutlineView* outlineView, const QVariant& item) override;
    QVariant outlineViewChild(Platform::OutlineView* outlineView, int index, const QVariant& item) override;
    bool outlineViewIsItemExpandable(Platform::OutlineView* outlineView, const QVariant& item) override;
    QVariant outlineViewObjectValue(Platform::OutlineView* outlineView, const Platform::TableColumn& column,
                                    const QVariant& item) override;
    bool outlineViewIsGroupItem(Platform::OutlineView* outlineView, const QVariant& item) override;
    // Section and object rows are equally high.
    bool outlineViewRowsHaveUniformHeight(Platform::OutlineView*) override { return true; }
    bool outlineViewShouldSelectItem(Platform::OutlineView* outlineView, const QVariant& item) override;
    bool outlineViewShouldShowOutlineCellForItem(Platform::OutlineView* outlineView, const QVariant& item) override;
    void outlineViewDidClickTableColumn(Platform::OutlineView* outlineView,
                                        const Platform::TableColumn& column) override;
    void outlineViewSelectionDidChange(Platform::OutlineView* outlineView) override;
    bool outlineViewShouldShowCellExpansionForTableColumn() const { return false; }

    // --- observation
    // Each key path once, in first-seen order: per column its display key,
    // its group key and its sort-affecting keys, then the extra keys.
    const QStringList& allKeysToObserve();
    void startObservingObject(Platform::ManagedObject* object);
    void stopObservingObject(Platform::ManagedObject* object);
    void setObjectsToObserve(const QSet<Platform::ManagedObject*>& objects);
    void removeAllObservers();
    // A change of keyPath on object. An object not listed is ignored, except
    // that a search key of it refetches under an active search (it may match now).
    void observeValueForKeyPath(const QString& keyPath, Platform::ManagedObject* object);
    void startObservingContext();
    void stopObservingContext();
    void contextDidChange(const Platform::Notification& notification);

    // --- selection
    Platform::ManagedObjectRef selectedObject() const { return selectedObject_; }
    // Ignores a non-null argument that is the selected object already, not a
    // managed object, or not of entityName. Runs the first fetch first when
    // none ran yet. An object without a row stays selected with no row shown.
    void setSelectedObject(const QVariant& object);
    void innerDelayedSetSeletedObject(const QVariant& object);
    // On the next pass of the run loop, replacing any pending deferred action.
    void delayedSetSeletedObject(const QVariant& object);

    // --- properties
    const QString& keyForPreferences() const { return keyForPreferences_; }
    void setKeyForPreferences(const QString& key) { keyForPreferences_ = key; }
    const Platform::Predicate& searchPredicate() const { return searchPredicate_; }
    // Refetches; the null predicate removes the filter.
    void setSearchPredicate(const Platform::Predicate& predicate);
    Platform::ManagedObjectRef objectToSelectInitially() const { return objectToSelectInitially_; }
    void setObjectToSelectInitially(Platform::ManagedObject* object) { objectToSelectInitially_ = object; }
    ColumnInformation columnForGroupHeaders() const { return columnForGroupHeaders_; }
    void setColumnForGroupHeaders(const ColumnInformation& column) { columnForGroupHeaders_ = column; }
    ColumnInformation defaultSortColumn() const { return defaultSortColumn_; }
    void setDefaultSortColumn(const ColumnInformation& column) { defaultSortColumn_ = column; }
    bool doNotUseSections() const { return doNotUseSections_; }
    void setDoNotUseSections(bool flag) { doNotUseSections_ = flag; }
    const QSet<QString>& keyPathsAffectingSearchPredicate() const { return keyPathsAffectingSearchPredicate_; }
    void setKeyPathsAffectingSearchPredicate(const QSet<QString>& keys) { keyPathsAffectingSearchPredicate_ = keys; }
    const QStringList& relationshipKeyPathsForPrefetching() const { return relationshipKeyPathsForPrefetching_; }
    void setRelationshipKeyPathsForPrefetching(const QStringList& keys) { relationshipKeyPathsForPrefetching_ = keys; }
    // Further key paths to observe, typically keys of related objects that
    // the search reads ("man.lastName" for a family); they act like search
    // keys when also in keyPathsAffectingSearchPredicate. Set before the
    // first fetch (the observed key list is made once).
    const QStringList& additionalKeyPathsToObserve() const { return additionalKeyPathsToObserve_; }
    void setAdditionalKeyPathsToObserve(const QStringList& keys) { additionalKeyPathsToObserve_ = keys; }

    // --- search by typed text
    // The fields the typed words are looked for in: names anywhere, ignoring
    // case and diacritics; identifiers at their start, ignoring case.
    void setSearchKeyPaths(const QStringList& nameKeyPaths, const QStringList& identifierKeyPaths);
    QString searchString() const { return searchString_; }
    // Builds the search from text (see searchPredicateForString) and applies
    // it; blank text removes the filter.
    void setSearchString(const QString& text);
    // Words split at blanks and combined with AND; each word must match one
    // of the fields. Words are values, never predicate text, so quotes,
    // percent signs and backslashes match literally. Null for blank text.
    static Platform::Predicate searchPredicateForString(const QString& text, const QStringList& nameKeyPaths,
                                                        const QStringList& identifierKeyPaths);

    // --- fetching
    void performInitialFetchRequest();
    // 0.01 seconds later, replacing any pending deferred action.
    void performDelayedInitialFetchRequest();
    void setSortColumn(const ColumnInformation& column, bool reversed, bool refetch);
    ColumnInformation sortColumn() const { return sortColumn_; }
    bool sortingOrderReversed() const { return sortingOrderReversed_; }
    // Whether the last fetch failed (logged; the list shows an empty tree
    // that says so instead of looking like an empty entity).
    bool fetchFailed() const { return fetchFailed_; }

    // --- key-value coding
    bool automaticallyNotifiesObserversForKey(const QString& key) const override;
    QVariant valueForKey(const QString& key) const override;

private:
    struct Section {
        QString name;
        QList<Platform::ObjectRef> objects;
        bool unsorted = false; // objects appended since the last sort
    };

    Section* sectionForItem(const QVariant& item) const;
    void ensureEntityObservation();
    void entityObjectsDidChange(const Platform::EntityChanges& changes);
    void handleKeyChanges(const QList<QPair<Platform::ManagedObject*, QSet<QString>>>& changes);
    // Sorts the sections touched and those holding appended objects; the
    // result equals resortAllGroupItems, since no other section changed.
    // Sorts the touched sections and those that gained rows since their last
    // sort; answers the names of the sections it sorted and whether it sorted
    // the rows without a section, so that the outline reads them again.
    QStringList resortTouchedGroupItems(const QSet<Section*>& touched, bool unsectionedTouched, bool* unsectionedSorted = nullptr);
    void selectRow(int row);
    // The reload's steps: the outline's rows made new by reload, then the
    // selection as reloadOutlineViewAndPreserveSelection keeps it.
    void reloadOutlineView(const std::function<void()>& reload);
    void clearOutlineSelection();
    void setFetchFailed(bool failed, const QString& description);
    void applySearchPredicate(const Platform::Predicate& predicate);

    QPointer<Platform::ManagedObjectContext> context_;
    QPointer<Platform::OutlineView> outlineView_;
    QString entityName_;
    QList<ColumnInformation> columnInformation_;
    QHash<QString, ColumnInformation> columnInformationDictionary_;
    ColumnInformation columnForGroupHeaders_;

    // Sections in the order of their names; looked up by lower-cased name.
    std::vector<std::unique_ptr<Section>> sections_;
    QHash<QString, Section*> sectionByKey_;
    QHash<QString, Section*> sectionBySpelling_; // every spelling met, as typed
    // The outline asks for a section's rows one by one: the last section
    // found answers again without folding its name (cleared when a section goes).
    mutable QString lastSectionItem_;
    mutable Section* lastSection_ = nullptr;
    QList<Platform::ObjectRef> objectsWithoutSection_;
    // Every object of the last fetch without a search, held while the list
    // lives: a search and its end find them in memory instead of reading
    // and building them again from the store.
    QList<Platform::ManagedObjectRef> objectsOfLastFullFetch_;
    bool unsectionedUnsorted_ = false;
    // Every object of the tree with its section (null: unsectioned).
    QHash<const Platform::ManagedObject*, Section*> placeOfObject_;
    bool doNotUseSections_ = false;

    bool isInitialFetchRequest_ = true;
    bool isInitialTableViewReload_ = false;
    bool isReloadingTableView_ = false;
    bool isCurrentlyResortingItems_ = false;
    bool isCurrentlyBuildingTree_ = false;
    bool isCurrentlyFetchingWithRequest_ = false;

    Platform::Predicate searchPredicate_;
    QSet<QString> keyPathsAffectingSearchPredicate_;
    QStringList searchNameKeyPaths_;
    QStringList searchIdentifierKeyPaths_;
    QString searchString_;

    QSet<const Platform::ManagedObject*> allObservedObjects_;
    QStringList allKeysToObserve_;
    bool allKeysToObserveBuilt_ = false;
    QStringList additionalKeyPathsToObserve_;
    quint64 entityObserverToken_ = 0;
    quint64 contextObserverToken_ = 0;
    // Inserted by the latest objects-did-change notice: their key changes of
    // the same pass are not regroupings.
    QSet<const Platform::ManagedObject*> insertedThisPass_;

    Platform::ManagedObjectRef selectedObject_;
    Platform::ManagedObjectRef objectToSelectInitially_;
    bool doNotForcePreserveSelection_ = false;

    ColumnInformation sortColumn_;
    ColumnInformation defaultSortColumn_;
    bool sortingOrderReversed_ = false;
    QStringList relationshipKeyPathsForPrefetching_;
    QString keyForPreferences_;

    bool fetchFailed_ = false;
    bool showsFetchFailure_ = false;
    QString emptyListTextBeforeFailure_;
};
