/*
 * Feeds an outline view with the objects of one entity, grouped into sections by a key path of the
 * sort column, and keeps rows, order and selection in step with the object context. A fetch builds
 * the tree and then reloads the outline, which reads the tree back through the data source
 * methods. Later, context notifications report inserted and deleted objects and entity changes
 * report changed keys; both edit the tree in place and reload the touched sections or the whole
 * outline. The section list, its two name indexes and the place of each object describe one tree
 * and have to change together. Several flags tell nested calls that a fetch, build, sort or reload
 * is running.
 */
#include "Classes/SharedSubViews/SectionedFetchController.h"

#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/ManagedObjectModel.h"
#include "Platform/UI/TableModels.h"

#include <QItemSelectionModel>
#include <QRegularExpression>

using namespace Platform;

namespace SectionedFetchControllerDetail {

const QString SelectedObjectKey = QStringLiteral("selectedObject");
const QString SearchStringKey = QStringLiteral("searchString");
const QString SearchPredicateKey = QStringLiteral("searchPredicate");
const QString FetchFailedKey = QStringLiteral("fetchFailed");

// Items in the outline come in two kinds: a section is its name as a string, a row is an object
// variant. The data source and selection code tell them apart by this type alone, so a row must
// not be handed out as a plain string.
bool isSectionItem(const QVariant& item)
{
    return item.metaType().id() == QMetaType::QString;
}

// The result is null when the item holds no managed object, as with a section name, so callers
// test it before use.
ManagedObject* managedObjectOf(const QVariant& item)
{
    return objectFromVariant<ManagedObject>(item);
}

} // namespace SectionedFetchControllerDetail

using namespace SectionedFetchControllerDetail;

// Sets up the columns, the outline and the context observer but fetches nothing. The first fetch
// comes from performInitialFetchRequest, or from setSelectedObject when an object is selected
// before then.
SectionedFetchController::SectionedFetchController(ManagedObjectContext* context, const QString& entityName,
                                                   OutlineView* outlineView,
                                                   const QList<ColumnInformation>& columnInformation, QObject* parent)
    : QObject(parent), context_(context), outlineView_(outlineView), entityName_(entityName),
      columnInformation_(columnInformation)
{
    // Null entries stay in the list but not in the dictionary, which is why the loops over the
    // list test each entry again.
    for (const ColumnInformation& info : columnInformation_)
        if (info) columnInformationDictionary_.insert(info->tableViewColumnIdentifier(), info);
    if (outlineView_) {
        outlineView_->setDataSource(this);
        outlineView_->setIndentationPerLevel(0);
        outlineView_->setAllowsEmptySelection(false);
        outlineView_->setRootIsDecorated(false);
    }
    // Used by restoreLastSortedTableColumn when no stored column can be found.
    if (!columnInformation_.isEmpty()) defaultSortColumn_ = columnInformation_.first();
    startObservingContext();
}

// The observers and the queued run loop calls hold lambdas that capture this object, so they are
// withdrawn before the members go away.
SectionedFetchController::~SectionedFetchController()
{
    savePreferences();
    stopObservingContext();
    removeAllObservers();
    RunLoop::main().cancelPreviousPerformRequests(this);
    // Another controller may have taken over the outline in the meantime; its data source is then
    // left in place.
    if (outlineView_ && outlineView_->dataSource() == this) outlineView_->setDataSource(nullptr);
}

SectionedFetchController::ColumnInformation
SectionedFetchController::columnInformationForIdentifier(const QString& identifier) const
{
    // An unknown identifier gives a null column.
    return columnInformationDictionary_.value(identifier);
}

// ---------------------------------------------------------------- sorting

void SectionedFetchController::resortGroups()
{
    // Sorts the section names with the group descriptors, then moves the sections into that order.
    // With no sort column, no group descriptors or fewer than two sections the order stays as it
    // is.
    if (!sortColumn_ || sortColumn_->sortDescriptorsForGroups().isEmpty() || sections_.size() < 2) return;
    // The former value is put back at the end, so a sort nested in another does not switch the
    // flag off early. While it is set, handleKeyChanges starts no regroup, resort or refetch for
    // keys reported during the sort.
    const bool was = isCurrentlyResortingItems_;
    isCurrentlyResortingItems_ = true;
    QVariantList names;
    names.reserve(qsizetype(sections_.size()));
    for (const auto& section : sections_) names << section->name;
    sortVariants(names, sortColumn_->sortDescriptorsForGroups());
    std::vector<std::unique_ptr<Section>> sorted;
    sorted.reserve(sections_.size());
    // Names can serve as keys because two sections never differ in case alone:
    // insertObjectIntoTree folds them into one. The hash points at the owning pointers inside
    // sections_, so it is valid just until the vector is replaced below.
    QHash<QString, std::unique_ptr<Section>*> byName;
    for (auto& section : sections_) byName.insert(section->name, &section);
    for (const QVariant& name : std::as_const(names)) sorted.push_back(std::move(*byName.value(name.toString())));
    // Only the owning pointers move; the Section objects keep their addresses, so the name
    // indexes, placeOfObject_ and lastSection_ need no update.
    sections_ = std::move(sorted);
    isCurrentlyResortingItems_ = was;
}

// Sorts in the unreversed order. A reversed list is not sorted differently: outlineViewChild
// mirrors the index when it reads.
void SectionedFetchController::resortSectionItems(QList<ObjectRef>& items)
{
    if (!sortColumn_ || sortColumn_->sortDescriptorsForItems().isEmpty() || items.size() < 2) return;
    const bool was = isCurrentlyResortingItems_;
    isCurrentlyResortingItems_ = true;
    sortObjects(items, sortColumn_->sortDescriptorsForItems());
    isCurrentlyResortingItems_ = was;
}

void SectionedFetchController::resortAllGroupItems()
{
    // Clears the unsorted marks as it goes, so a later resortTouchedGroupItems does not sort and
    // report these sections again.
    for (const auto& section : sections_) {
        resortSectionItems(section->objects);
        section->unsorted = false;
    }
    resortSectionItems(objectsWithoutSection_);
    unsectionedUnsorted_ = false;
}

// Sorts the sections passed in and also those marked unsorted by an earlier insert. It returns the
// names of the sorted sections, and the out parameter tells whether the rows without a section
// were sorted, so that the caller can reload just those parts.
QStringList SectionedFetchController::resortTouchedGroupItems(const QSet<Section*>& touched, bool unsectionedTouched,
                                                             bool* unsectionedSorted)
{
    QStringList sorted;
    for (const auto& section : sections_)
        if (section->unsorted || touched.contains(section.get())) {
            resortSectionItems(section->objects);
            section->unsorted = false;
            sorted << section->name;
        }
    const bool unsectioned = unsectionedUnsorted_ || unsectionedTouched;
    if (unsectioned) {
        resortSectionItems(objectsWithoutSection_);
        unsectionedUnsorted_ = false;
    }
    // Callers that do not need this answer pass no pointer, as updateObjectInTree does.
    if (unsectionedSorted) *unsectionedSorted = unsectioned;
    return sorted;
}

// ---------------------------------------------------------------- the tree

void SectionedFetchController::insertObjectIntoTree(ManagedObject* object, bool addObservers)
{
    // Appends the object to the section its group value names, creating the section if needed, or
    // to the rows without a section. It does not sort: it sets the unsorted mark, and the caller
    // or a later resort puts the rows in order.
    if (!object) return;
    Section* section = nullptr;
    const QString groupKey = sortColumn_ ? sortColumn_->keyPathToGroup() : QString();
    if (!groupKey.isEmpty() && !doNotUseSections_) {
        const QVariant value = object->valueForKeyPath(groupKey);
        // A missing, empty or non-string group value leaves the object without a section.
        if (value.metaType().id() == QMetaType::QString) {
            const QString name = value.toString();
            if (!name.isEmpty()) {
                // A spelling seen before finds its section without folding.
                section = sectionBySpelling_.value(name);
                if (!section) {
                    // Sections are matched without regard to case, and the first spelling becomes
                    // the title. If "Smith" comes first, a later "SMITH" misses by spelling, is
                    // found under "smith", joins the section titled "Smith", and is then recorded
                    // so that the next "SMITH" is found at once.
                    const QString key = name.toLower();
                    section = sectionByKey_.value(key);
                    if (!section) {
                        // The section is held through its own pointer, so growth of the vector
                        // does not move it and the raw pointers in the indexes stay valid.
                        sections_.push_back(std::make_unique<Section>());
                        section = sections_.back().get();
                        section->name = name;
                        sectionByKey_.insert(key, section);
                    }
                    sectionBySpelling_.insert(name, section);
                }
            }
        }
    }
    if (section) {
        section->objects.append(ObjectRef(object));
        section->unsorted = true;
    } else {
        objectsWithoutSection_.append(ObjectRef(object));
        unsectionedUnsorted_ = true;
    }
    // A null section here means that the object is listed without a section; an object that is not
    // in the tree has no entry at all. Code that has to tell the two apart must look for the entry
    // and not just read the value.
    placeOfObject_.insert(object, section);
    if (addObservers) startObservingObject(object);
}

void SectionedFetchController::deleteObjectFromTree(ManagedObject* object, bool removeObservers)
{
    // Uses the recorded place and not the object's group value, which may have changed already by
    // the time a regroup gets here.
    if (!object) return;
    auto place = placeOfObject_.constFind(object);
    if (place != placeOfObject_.constEnd()) {
        // Read before the erase, which invalidates the iterator.
        Section* section = place.value();
        placeOfObject_.erase(place);
        if (section) {
            section->objects.removeOne(ObjectRef(object));
            // A section goes with its last row, so the tree holds no empty sections, and
            // reloadOutlineView can take the first row of the first section.
            if (section->objects.isEmpty()) {
                sectionByKey_.remove(section->name.toLower());
                // Several spellings can lead to one section, so the entries are removed by section
                // and not by name. One left behind would point at a destroyed section and be found
                // by the next insert.
                sectionBySpelling_.removeIf([section](const auto& entry) { return entry.value() == section; });
                // The cache of sectionForItem may hold this section, so it is dropped before the
                // section is destroyed.
                lastSection_ = nullptr;
                sections_.erase(std::find_if(sections_.begin(), sections_.end(),
                                             [section](const auto& s) { return s.get() == section; }));
            }
        } else {
            objectsWithoutSection_.removeOne(ObjectRef(object));
        }
    }
    if (removeObservers) stopObservingObject(object);
}

void SectionedFetchController::updateObjectInTree(ManagedObject* object)
{
    // The tree may hold the last references to the object, so one is kept while it is out of the
    // tree.
    const ManagedObjectRef keep(object);
    deleteObjectFromTree(object, false);
    insertObjectIntoTree(object, true);
    // No section needs to be named here: the insert has marked the one that received the object.
    resortTouchedGroupItems({}, false);
    resortGroups();
}

// Replaces the whole tree with the given objects. The sort column has to be set before, since it
// supplies the group key and the descriptors. The outline is not told; the caller reloads it
// afterwards.
void SectionedFetchController::buildTreeAndFlatListFromObjects(const QList<ManagedObjectRef>& objects)
{
    // Makes handleKeyChanges return at once while the tree is half built.
    isCurrentlyBuildingTree_ = true;
    sections_.clear();
    sectionByKey_.clear();
    sectionBySpelling_.clear();
    // The sections were destroyed above, so the cached pointer must not outlive them.
    lastSection_ = nullptr;
    objectsWithoutSection_.clear();
    placeOfObject_.clear();
    placeOfObject_.reserve(objects.size());
    // No observers are added one by one, because setObjectsToObserve replaces the whole set below.
    for (const ManagedObjectRef& object : objects) insertObjectIntoTree(object.get(), false);
    QSet<ManagedObject*> observe;
    observe.reserve(objects.size());
    for (const ManagedObjectRef& object : objects) observe.insert(object.get());
    setObjectsToObserve(observe);
    resortGroups();
    if (sortColumn_ && !sortColumn_->sortDescriptorsForItems().isEmpty()) {
        // One sort of every row instead of one per section (a large tree
        // has thousands): each section then takes its rows in that order,
        // which is the order a stable sort of the section alone gives.
        QList<ObjectRef> sorted;
        sorted.reserve(objects.size());
        for (const ManagedObjectRef& object : objects) sorted.append(ObjectRef(object.get()));
        resortSectionItems(sorted);
        // Empties the sections but keeps them, because placeOfObject_ still points at them and
        // decides where each sorted row goes. With the order B1, A1, B2, A2, section A gets A1, A2
        // and section B gets B1, B2.
        for (const auto& section : sections_) {
            section->objects.clear();
            section->unsorted = false;
        }
        objectsWithoutSection_.clear();
        for (const ObjectRef& object : std::as_const(sorted)) {
            Section* section = placeOfObject_.value(static_cast<ManagedObject*>(object.get()), nullptr);
            (section ? section->objects : objectsWithoutSection_).append(object);
        }
        unsectionedUnsorted_ = false;
    }
    isCurrentlyBuildingTree_ = false;
}

QStringList SectionedFetchController::sectionNames() const
{
    QStringList names;
    for (const auto& section : sections_) names << section->name;
    return names;
}

QList<ObjectRef> SectionedFetchController::objectsInSection(const QString& name) const
{
    // The lookup ignores case, and an unknown name gives an empty list. The list is returned by
    // value, so the caller's list does not follow later changes of the tree.
    const Section* section = sectionByKey_.value(name.toLower());
    return section ? section->objects : QList<ObjectRef>();
}

SectionedFetchController::Section* SectionedFetchController::sectionForItem(const QVariant& item) const
{
    // The outline names the same section again for its count and for each child, so the last
    // answer is kept to spare folding the name and looking it up. Whoever destroys sections must
    // reset lastSection_; a null one is never taken as a hit.
    const QString name = item.toString();
    if (lastSection_ && name == lastSectionItem_) return lastSection_;
    lastSection_ = sectionByKey_.value(name.toLower());
    lastSectionItem_ = name;
    return lastSection_;
}

// ---------------------------------------------------------------- reloading

void SectionedFetchController::selectRow(int row)
{
    outlineView_->selectRowIndexes({row}, false);
}

void SectionedFetchController::clearOutlineSelection()
{
    // Not deselectAll: the outline disallows an empty selection.
    if (outlineView_ && outlineView_->selectionModel()) outlineView_->selectionModel()->clearSelection();
}

// A null list reloads the whole outline, otherwise the named sections alone are read again. The
// lambda holds the caller's pointer without copying the list, which works because
// reloadOutlineView runs it before returning.
void SectionedFetchController::reloadOutlineViewAndPreserveSelection(const QStringList* onlySections)
{
    reloadOutlineView([this, onlySections] {
        if (onlySections) {
            QVariantList sections;
            for (const QString& name : *onlySections) sections << QVariant(name);
            outlineView_->reloadItems(sections, true);
        } else {
            outlineView_->reloadData();
            // Sections are the only items with children.
            outlineView_->expandItem(QVariant());
        }
    });
}

void SectionedFetchController::reverseOutlineViewAndPreserveSelection()
{
    // outlineViewChild mirrors every index, so the rows mirror as they are.
    reloadOutlineView([this] { outlineView_->reverseItemOrder(); });
}

// Runs the given reload and then finds a row to select: the selected object first, then the object
// to select initially, then, with no search active, the first object. If none can be selected, the
// selection is cleared or the search is dropped.
void SectionedFetchController::reloadOutlineView(const std::function<void()>& reload)
{
    if (!outlineView_) return;
    // Also silences the selection callback while a row is being chosen in the first fetch. The
    // callback is then made once by hand below, when the choice is final.
    isInitialTableViewReload_ = isInitialFetchRequest_;
    // Without this flag, a selection change reported while the rows are being replaced would reach
    // outlineViewSelectionDidChange and change the selected object.
    isReloadingTableView_ = true;
    reload();
    isReloadingTableView_ = false;

    bool selected = false;
    QVariant candidate;
    bool tryCandidate = true;
    const int selectedRow = selectedObject_ ? outlineView_->rowForItem(toVariant(selectedObject_)) : -1;
    // In the first fetch the object to select initially wins over one already selected. After that
    // it is a fallback, used when the selected object has no row any more.
    if (selectedRow >= 0 && !(isInitialFetchRequest_ && objectToSelectInitially_)) {
        selectRow(selectedRow);
        selected = true;
        tryCandidate = false;
    } else if (objectToSelectInitially_) {
        candidate = toVariant(objectToSelectInitially_);
    }
    if (tryCandidate) {
        const int candidateRow = candidate.isValid() ? outlineView_->rowForItem(candidate) : -1;
        if (candidateRow >= 0) {
            selectRow(candidateRow);
            // A search whose result lacks the candidate does not move the selection to the first
            // hit, so this chain may end with nothing selected.
            selected = true;
        } else if (searchPredicate_.isNull()) {
            // Taken in the tree's own order, not in the mirrored one: the first row of the first
            // section, and a row without a section if there are no sections.
            ObjectRef first;
            if (!sections_.empty() && !sections_.front()->objects.isEmpty())
                first = sections_.front()->objects.first();
            else if (!objectsWithoutSection_.isEmpty())
                first = objectsWithoutSection_.first();
            const int firstRow = first ? outlineView_->rowForItem(toVariant(first)) : -1;
            if (firstRow >= 0) {
                // Cleared first, so that the outline reports a change.
                if (outlineView_->selectedRow() == firstRow) clearOutlineSelection();
                selectRow(firstRow);
                selected = true;
            }
        }
    }
    if (isInitialTableViewReload_) {
        // Cleared before the call, because outlineViewSelectionDidChange returns early while it is
        // set.
        isInitialTableViewReload_ = false;
        outlineViewSelectionDidChange(outlineView_);
    }
    if (selected) return;
    // With no search there is no row to offer, so the selected object is cleared. With a search
    // the filter is removed and everything fetched again, unless setSearchPredicate is just
    // applying it: a search without hits then keeps its empty list. The nested reload sees a null
    // predicate and so cannot come back to this branch.
    if (searchPredicate_.isNull())
        setSelectedObject(QVariant());
    else if (!doNotForcePreserveSelection_)
        applySearchPredicate(Predicate()); // drops the search, refetching everything
}

// ---------------------------------------------------------------- settings

void SectionedFetchController::savePreferences()
{
    // A controller without a preferences key stores nothing. The key is the prefix of both
    // entries, so lists that share one also share their sorting.
    if (keyForPreferences_.isEmpty()) return;
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    if (sortColumn_)
        defaults->setObject(sortColumn_->tableViewColumnIdentifier(),
                            keyForPreferences_ + QStringLiteral("_SortTableColumnIdentifier"));
    defaults->setBool(sortingOrderReversed_, keyForPreferences_ + QStringLiteral("_SortReverseOrder"));
}

void SectionedFetchController::restoreLastSortedTableColumn()
{
    // Falls back to the default column, unreversed, when nothing is stored or the stored
    // identifier matches none of the columns. Neither call asks for a refetch, because this runs
    // inside performInitialFetchRequest, which fetches next.
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    ColumnInformation stored;
    if (!keyForPreferences_.isEmpty()) {
        const QString identifier = defaults->stringForKey(keyForPreferences_ + QStringLiteral("_SortTableColumnIdentifier"));
        if (!identifier.isEmpty()) stored = columnInformationDictionary_.value(identifier);
    }
    if (stored)
        setSortColumn(stored, defaults->boolForKey(keyForPreferences_ + QStringLiteral("_SortReverseOrder")), false);
    else if (defaultSortColumn_)
        setSortColumn(defaultSortColumn_, false, false);
}

// ---------------------------------------------------------------- data source

int SectionedFetchController::outlineViewNumberOfChildrenOfItem(OutlineView*, const QVariant& item)
{
    // An invalid item stands for the root, whose children are the sections and the rows without a
    // section together.
    if (!item.isValid()) return int(sections_.size()) + int(objectsWithoutSection_.size());
    if (isSectionItem(item)) {
        const Section* section = sectionForItem(item);
        return section ? int(section->objects.size()) : 0;
    }
    return 0;
}

QVariant SectionedFetchController::outlineViewChild(OutlineView*, int index, const QVariant& item)
{
    // Unreversed, the rows without a section come before the sections; reversed, the whole list is
    // mirrored. With 2 sections and 3 such rows, indexes 0 to 2 are rows 0 to 2 and indexes 3 and
    // 4 are sections 0 and 1. Reversed, index 0 is section 1, index 1 is section 0, and indexes 2
    // to 4 are rows 2, 1 and 0.
    if (!item.isValid()) {
        const int s = int(sections_.size());
        const int u = int(objectsWithoutSection_.size());
        if (index < 0 || index >= s + u) return QVariant();
        if (!sortingOrderReversed_)
            return index < u ? toVariant(objectsWithoutSection_[index]) : QVariant(sections_[size_t(index - u)]->name);
        return index < s ? QVariant(sections_[size_t(s - 1 - index)]->name)
                         : toVariant(objectsWithoutSection_[u - 1 - (index - s)]);
    }
    if (!isSectionItem(item)) return QVariant();
    const Section* section = sectionForItem(item);
    if (!section) return QVariant();
    const int n = int(section->objects.size());
    if (index < 0 || index >= n) return QVariant();
    // Mirrored within the section in the same way: of 4 rows, index 0 gives row 3 when reversed.
    return toVariant(section->objects[sortingOrderReversed_ ? n - 1 - index : index]);
}

bool SectionedFetchController::outlineViewIsItemExpandable(OutlineView*, const QVariant& item)
{
    return isSectionItem(item);
}

QVariant SectionedFetchController::outlineViewObjectValue(OutlineView*, const TableColumn& column,
                                                          const QVariant& item)
{
    const ColumnInformation info = columnInformationDictionary_.value(column.identifier);
    // A section shows its name in the group header column alone; its cells in the other columns
    // stay empty.
    if (isSectionItem(item))
        return columnForGroupHeaders_ && info == columnForGroupHeaders_ ? item : QVariant();
    const ManagedObject* object = managedObjectOf(item);
    if (!object || !info || info->keyPathToDisplay().isEmpty()) return QVariant();
    return object->valueForKeyPath(info->keyPathToDisplay());
}

bool SectionedFetchController::outlineViewIsGroupItem(OutlineView*, const QVariant& item)
{
    return isSectionItem(item);
}

bool SectionedFetchController::outlineViewShouldSelectItem(OutlineView*, const QVariant& item)
{
    // Sections are headings, so the selection can land on objects alone.
    return !isSectionItem(item);
}

bool SectionedFetchController::outlineViewShouldShowOutlineCellForItem(OutlineView*, const QVariant&)
{
    return false;
}

void SectionedFetchController::outlineViewDidClickTableColumn(OutlineView*, const TableColumn& column)
{
    const ColumnInformation info = columnInformationDictionary_.value(column.identifier);
    // A click on the current sort column flips its direction; a click on another column starts
    // unreversed.
    const bool reversed = info && info == sortColumn_ ? !sortingOrderReversed_ : false;
    setSortColumn(info, reversed, true);
}

void SectionedFetchController::outlineViewSelectionDidChange(OutlineView*)
{
    // Changes made by a running reload are not the user's; reloadOutlineView deals with the
    // selection itself.
    if (isInitialTableViewReload_ || isReloadingTableView_ || !outlineView_) return;
    const int row = outlineView_->selectedRow();
    // An outline without a selected row leaves the selected object as it is. Clearing it takes a
    // call to setSelectedObject with an empty value.
    if (row < 0) return;
    outlineView_->scrollRowToVisible(row);
    const QVariant item = outlineView_->itemAtRow(row);
    // The first fetch sets the object at once, so that it is in place when the fetch returns.
    // Later changes are queued, and of a quick run of them the last one counts.
    if (isInitialFetchRequest_)
        setSelectedObject(item);
    else
        delayedSetSeletedObject(item);
}

// ---------------------------------------------------------------- observation

const QStringList& SectionedFetchController::allKeysToObserve()
{
    // Builds the list once and keeps it, without duplicates and in a fixed order. Key paths added
    // after that are not picked up while the built flag stays set.
    if (allKeysToObserveBuilt_) return allKeysToObserve_;
    allKeysToObserveBuilt_ = true;
    QSet<QString> seen;
    auto add = [&](const QString& key) {
        if (key.isEmpty() || seen.contains(key)) return;
        seen.insert(key);
        allKeysToObserve_ << key;
    };
    for (const ColumnInformation& info : std::as_const(columnInformation_)) {
        if (!info) continue;
        add(info->keyPathToDisplay());
        add(info->keyPathToGroup());
        QStringList sortKeys(info->keysAffectingSortDescriptorsForItems().begin(),
                             info->keysAffectingSortDescriptorsForItems().end());
        sortKeys.sort(); // a set has no order of its own
        for (const QString& key : std::as_const(sortKeys)) add(key);
    }
    for (const QString& key : std::as_const(additionalKeyPathsToObserve_)) add(key);
    return allKeysToObserve_;
}

void SectionedFetchController::ensureEntityObservation()
{
    // One observer serves the whole entity, and a token of zero means there is none. Changes of
    // objects that are not listed arrive too; handleKeyChanges sorts them out by means of
    // allObservedObjects_.
    if (entityObserverToken_ || !context_) return;
    entityObserverToken_ = context_->addEntityObserver(
        this, entityName_, allKeysToObserve(), [this](const EntityChanges& changes) { entityObjectsDidChange(changes); });
}

void SectionedFetchController::startObservingObject(ManagedObject* object)
{
    // Observing an object means no more than being in this set; there is no registration for each
    // object.
    if (!object || allObservedObjects_.contains(object)) return;
    ensureEntityObservation();
    allObservedObjects_.insert(object);
}

void SectionedFetchController::stopObservingObject(ManagedObject* object)
{
    allObservedObjects_.remove(object);
}

void SectionedFetchController::setObjectsToObserve(const QSet<ManagedObject*>& objects)
{
    ensureEntityObservation();
    allObservedObjects_.clear();
    allObservedObjects_.reserve(objects.size());
    for (ManagedObject* object : objects) allObservedObjects_.insert(object);
}

// Leaves the token at zero, so a later ensureEntityObservation can register again.
void SectionedFetchController::removeAllObservers()
{
    allObservedObjects_.clear();
    if (entityObserverToken_ && context_) context_->removeEntityObserver(entityObserverToken_);
    entityObserverToken_ = 0;
}

void SectionedFetchController::entityObjectsDidChange(const EntityChanges& changes)
{
    QList<QPair<ManagedObject*, QSet<QString>>> list;
    // Such a change lists keys but no objects, so it is applied to the objects now in the tree.
    if (changes.allObjects) {
        // A setting changed the keys of every object.
        for (const auto& [object, section] : placeOfObject_.asKeyValueRange())
            list.append({const_cast<ManagedObject*>(object), changes.allObjectsKeys});
    }
    for (qsizetype i = 0; i < changes.objects.size(); ++i) {
        ManagedObject* object = changes.objects[i].get();
        // contextDidChange has already placed these objects by their current values and reloaded
        // the outline for them.
        if (insertedThisPass_.contains(object)) continue;
        list.append({object, changes.keys[i]});
    }
    // The skip holds for one delivery; after it, changes of these objects are handled like those
    // of others.
    insertedThisPass_.clear();
    handleKeyChanges(list);
}

void SectionedFetchController::observeValueForKeyPath(const QString& keyPath, ManagedObject* object)
{
    handleKeyChanges({{object, QSet<QString>{keyPath}}});
}

// Sorts the changes into four kinds of work: move to another section, sort again, fetch again, or
// redraw a row. All changes are gathered first, so a batch leads to one reload at most and not to
// one for each object.
void SectionedFetchController::handleKeyChanges(const QList<QPair<ManagedObject*, QSet<QString>>>& changes)
{
    // The tree is incomplete during a build, and the build reads the current values anyway.
    if (isCurrentlyBuildingTree_) return;
    const QString groupKey = sortColumn_ ? sortColumn_->keyPathToGroup() : QString();
    const QSet<QString> sortKeys = sortColumn_ ? sortColumn_->keysAffectingSortDescriptorsForItems() : QSet<QString>();
    const bool searching = !searchPredicate_.isNull();
    QList<ManagedObject*> regroup;
    QSet<Section*> resortSections;
    bool resortUnsectioned = false;
    bool refetch = false;
    QList<ManagedObject*> redraw;
    for (const auto& [object, keys] : changes) {
        if (!object) continue;
        if (!allObservedObjects_.contains(object)) {
            // A hidden object whose searched key changed may match now.
            if (searching && !isCurrentlyResortingItems_) {
                for (const QString& key : keys) refetch = refetch || keyPathsAffectingSearchPredicate_.contains(key);
            }
            continue;
        }
        bool redrawOnly = false;
        for (const QString& key : keys) {
            // The first matching branch takes the key: group, then search, then sort, and what is
            // left affects nothing but the display of the row.
            if (!groupKey.isEmpty() && key == groupKey) {
                if (!isCurrentlyResortingItems_ && !regroup.contains(object)) regroup << object;
            } else if (searching && keyPathsAffectingSearchPredicate_.contains(key)) {
                if (!isCurrentlyResortingItems_) refetch = true;
            } else if (sortKeys.contains(key)) {
                if (!isCurrentlyResortingItems_) {
                    auto place = placeOfObject_.constFind(object);
                    if (place == placeOfObject_.constEnd()) continue;
                    if (place.value())
                        resortSections.insert(place.value());
                    else
                        resortUnsectioned = true;
                }
            } else {
                redrawOnly = true;
            }
        }
        if (redrawOnly) redraw << object;
    }
    bool reload = false;
    // The outline reads again only the sections whose rows changed, unless a
    // section came or went or a row without a section changed.
    QStringList touchedSections;
    // Rows without a section sit directly under the root, so there is no section item to reload
    // for them.
    bool wholeOutline = resortUnsectioned;
    bool sectionAdded = false;
    for (ManagedObject* object : std::as_const(regroup)) {
        // Moved into its new section; the section it left stays sorted.
        const ManagedObjectRef keep(object);
        const Section* from = placeOfObject_.value(object, nullptr);
        // Copied now, because the delete below may destroy the section together with its name.
        const QString fromName = from ? from->name : QString();
        const size_t before = sections_.size();
        deleteObjectFromTree(object, false);
        // Counted between the two steps, since a section can go and another come in one move. If a
        // row alone in its section moves to a new one, the counts run 5, 4, 5, and comparing the
        // first with the last would miss it.
        const size_t afterDelete = sections_.size();
        insertObjectIntoTree(object, true);
        sectionAdded = sectionAdded || sections_.size() > afterDelete;
        const Section* to = placeOfObject_.value(object, nullptr);
        if (!from || !to || afterDelete != before || sections_.size() != afterDelete)
            wholeOutline = true;
        else
            touchedSections << fromName << to->name;
        reload = true;
    }
    if (!regroup.isEmpty() || !resortSections.isEmpty() || resortUnsectioned) {
        // Sections may have gone since they were noted.
        QSet<Section*> alive;
        // The noted pointers are only compared with those of living sections, never followed,
        // because a regroup above may have destroyed what they pointed to.
        for (const auto& section : sections_)
            if (resortSections.contains(section.get())) alive.insert(section.get());
        // Sections that gained rows earlier are sorted too: the outline
        // reads every section whose order changed, or it would show (and
        // mirror on a reverse) an order the controller no longer has.
        bool unsectionedSorted = false;
        touchedSections << resortTouchedGroupItems(alive, resortUnsectioned, &unsectionedSorted);
        wholeOutline = wholeOutline || unsectionedSorted;
        // Sections stay in order when one goes; a new one joined at the end.
        if (sectionAdded) resortGroups();
        reload = true;
    }
    if (reload) {
        // A move within one section, or several moves that touch the same one, would otherwise
        // reload it more than once.
        touchedSections.removeDuplicates();
        reloadOutlineViewAndPreserveSelection(wholeOutline ? nullptr : &touchedSections);
    }
    // Queued and not run here, so that a series of changes ends in a single fetch.
    if (refetch) performDelayedInitialFetchRequest();
    if (!reload && outlineView_)
        for (ManagedObject* object : std::as_const(redraw)) outlineView_->reloadItem(toVariant(object));
}

void SectionedFetchController::startObservingContext()
{
    // The token keeps a second call from registering a second observer.
    if (contextObserverToken_ || !context_) return;
    contextObserverToken_ = NotificationCenter::defaultCenter().addObserver(
        this, ManagedObjectContextObjectsDidChangeNotification, QVariant::fromValue<QObject*>(context_.data()),
        [this](const Notification& notification) { contextDidChange(notification); });
}

void SectionedFetchController::stopObservingContext()
{
    if (contextObserverToken_) NotificationCenter::defaultCenter().removeObserver(contextObserverToken_);
    contextObserverToken_ = 0;
}

void SectionedFetchController::contextDidChange(const Notification& notification)
{
    // Drops what an earlier notification left behind if no entity change followed to use it up.
    insertedThisPass_.clear();
    if (isInitialFetchRequest_) return; // nothing listed yet; the first fetch reads everything
    bool changed = false;
    bool selectedDeleted = false;
    // The outline reads again only the sections that gained or lost rows,
    // unless a section came or went or a row without a section changed: a
    // person added to a list of 100,000 must not reload all of them.
    QStringList touchedSections;
    bool wholeOutline = false;
    for (const QVariant& value : notification.userInfo.value(InsertedObjectsKey).toList()) {
        // The notification covers the whole context, so objects of other entities are passed over,
        // as are those the tree already holds.
        ManagedObject* object = managedObjectOf(value);
        if (!object || !object->entity() || object->entity()->name() != entityName_ || placeOfObject_.contains(object))
            continue;
        // A new section shows as a higher count after the insert. The outline does not have it as
        // an item yet, so it has to be read as a whole.
        const size_t before = sections_.size();
        insertObjectIntoTree(object, true);
        const Section* to = placeOfObject_.value(object, nullptr);
        if (!to || sections_.size() != before)
            wholeOutline = true;
        else
            touchedSections << to->name;
        insertedThisPass_.insert(object);
        changed = true;
    }
    for (const QVariant& value : notification.userInfo.value(DeletedObjectsKey).toList()) {
        ManagedObject* object = managedObjectOf(value);
        if (!object || !object->entity() || object->entity()->name() != entityName_) continue;
        if (!placeOfObject_.contains(object)) continue;
        // Keeps the object alive after the tree lets go of it, since it is still compared with the
        // selected object below.
        const ManagedObjectRef keep(object);
        const Section* from = placeOfObject_.value(object, nullptr);
        // The name is copied while the section exists; deleting its last row destroys it.
        const QString fromName = from ? from->name : QString();
        const size_t before = sections_.size();
        deleteObjectFromTree(object, true);
        if (!from || sections_.size() != before)
            wholeOutline = true;
        else
            touchedSections << fromName;
        if (object == selectedObject_.get()) selectedDeleted = true;
        changed = true;
    }
    if (changed) {
        touchedSections.removeDuplicates();
        // A whole reload expands every section itself.
        reloadOutlineViewAndPreserveSelection(wholeOutline ? nullptr : &touchedSections);
    }
    // The reload above may have selected another row, and this takes over the object in that row
    // in place of the deleted one.
    if (selectedDeleted) outlineViewSelectionDidChange(outlineView_);
}

// ---------------------------------------------------------------- selection

void SectionedFetchController::setSelectedObject(const QVariant& value)
{
    // A queued selection is older than this one and must not replace it afterwards.
    RunLoop::main().cancelPreviousPerformRequests(this);
    ManagedObject* object = managedObjectOf(value);
    // Only none (an invalid value or a null object) clears the selection.
    const bool empty = !value.isValid() || (value.metaType().id() == qMetaTypeId<ObjectRef>() && !objectFromVariant(value));
    if (!empty) {
        // A value that is neither empty nor a managed object, such as a section name, is ignored.
        // So is the object already selected, and observers hear nothing in these cases.
        if (!object || object == selectedObject_.get()) return;
        if (!object->entity() || object->entity()->name() != entityName_) return;
    }
    // Selecting an object before the first fetch starts that fetch, so that its row can be found.
    // Within a fetch this is skipped, or the reload of the first fetch would start another one.
    if (isInitialFetchRequest_ && !isCurrentlyFetchingWithRequest_) performInitialFetchRequest();
    // automaticallyNotifiesObserversForKey turns automatic notices off for this key, so the change
    // is announced by hand, and only once the early returns are passed.
    willChangeValueForKey(SelectedObjectKey);
    selectedObject_ = object;
    if (outlineView_) {
        const int row = object ? outlineView_->rowForItem(toVariant(object)) : -1;
        if (row >= 0) {
            selectRow(row);
            outlineView_->scrollRowToVisible(row);
        } else {
            // An object without a row, for instance one hidden by the search, still becomes the
            // selected object; just the outline shows no selection.
            clearOutlineSelection();
        }
    }
    didChangeValueForKey(SelectedObjectKey);
}

void SectionedFetchController::innerDelayedSetSeletedObject(const QVariant& object)
{
    setSelectedObject(object);
}

void SectionedFetchController::delayedSetSeletedObject(const QVariant& object)
{
    // Replaces a selection that is still waiting, so only the latest one is carried out.
    RunLoop::main().cancelPreviousPerformRequests(this);
    RunLoop::main().performAfterDelay(this, 0, [this, object] { innerDelayedSetSeletedObject(object); });
}

// ---------------------------------------------------------------- search

void SectionedFetchController::setSearchPredicate(const Predicate& predicate)
{
    // Without a predicate there is no search, so the text goes too and whoever shows it sees it
    // empty.
    if (predicate.isNull() && !searchString_.isEmpty()) {
        willChangeValueForKey(SearchStringKey);
        searchString_.clear();
        didChangeValueForKey(SearchStringKey);
    }
    // Holds during the fetch below. Without it a search that finds nothing would be dropped by
    // reloadOutlineView as soon as it was applied.
    doNotForcePreserveSelection_ = true;
    willChangeValueForKey(SearchPredicateKey);
    searchPredicate_ = predicate;
    didChangeValueForKey(SearchPredicateKey);
    performInitialFetchRequest();
    // Brings the selected object in line with the row that is selected after the fetch.
    outlineViewSelectionDidChange(outlineView_);
    doNotForcePreserveSelection_ = false;
}

void SectionedFetchController::applySearchPredicate(const Predicate& predicate)
{
    // Step 7 of a reload runs inside a search being applied only when
    // doNotForcePreserveSelection is off, so the nested set is safe.
    setSearchPredicate(predicate);
}

void SectionedFetchController::setSearchKeyPaths(const QStringList& nameKeyPaths, const QStringList& identifierKeyPaths)
{
    searchNameKeyPaths_ = nameKeyPaths;
    searchIdentifierKeyPaths_ = identifierKeyPaths;
}

void SectionedFetchController::setSearchString(const QString& text)
{
    // Text of blanks alone becomes empty and gives a null predicate, which lists everything again.
    // The same text given twice sends no second notice for the string but does fetch again.
    const QString trimmed = text.trimmed();
    const Predicate predicate = searchPredicateForString(trimmed, searchNameKeyPaths_, searchIdentifierKeyPaths_);
    if (trimmed != searchString_) {
        willChangeValueForKey(SearchStringKey);
        searchString_ = trimmed;
        didChangeValueForKey(SearchStringKey);
    }
    // Comes after the string is stored: if there are no key paths to search, the predicate is null
    // and this call clears the string again.
    setSearchPredicate(predicate);
}

Predicate SectionedFetchController::searchPredicateForString(const QString& text, const QStringList& nameKeyPaths,
                                                             const QStringList& identifierKeyPaths)
{
    // Runs of white space count as one separator, so "Ann   Lee" gives the two words "Ann" and
    // "Lee".
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty() || (nameKeyPaths.isEmpty() && identifierKeyPaths.isEmpty())) return Predicate();
    // The key paths are the list's own (never typed), so they stand in the formats.
    QStringList formats;
    // In predicate syntax [cd] ignores case and accents, so "muller" is found in "Müller" anywhere
    // in a name. Identifiers are matched from their start, and there [c] ignores case alone. Two
    // name paths and one identifier path make three formats.
    for (const QString& keyPath : nameKeyPaths) formats << keyPath + QStringLiteral(" CONTAINS[cd] %@");
    for (const QString& keyPath : identifierKeyPaths) formats << keyPath + QStringLiteral(" BEGINSWITH[c] %@");
    return Predicate::predicateMatchingEveryWord(words, formats);
}

// ---------------------------------------------------------------- fetching

void SectionedFetchController::setFetchFailed(bool failed, const QString& description)
{
    if (failed) logf(QStringLiteral("Fetching the %@ objects of the list failed: %@"), entityName_, description);
    auto* info = dynamic_cast<AquaSelectionInfoOutlineView*>(outlineView_.data());
    // The outline's own text is saved on the first failure alone. Saved again on a second one, it
    // would be the failure text, and that would stay after a later success.
    if (info && failed && !showsFetchFailure_) {
        emptyListTextBeforeFailure_ = info->emptyListInformativeString();
        info->setEmptyListInformativeString(
            localizedStringFromTable(QStringLiteral("SectionedFetchController_FetchFailed"),
                                     QStringLiteral("SectionedFetchController")));
        showsFetchFailure_ = true;
    } else if (info && !failed && showsFetchFailure_) {
        info->setEmptyListInformativeString(emptyListTextBeforeFailure_);
        showsFetchFailure_ = false;
    }
    // Observers are told when the state changes, not at each failure; the log line above is
    // written each time.
    if (failed == fetchFailed_) return;
    willChangeValueForKey(FetchFailedKey);
    fetchFailed_ = failed;
    didChangeValueForKey(FetchFailedKey);
}

// Fetches with the current search, rebuilds the tree and reloads the outline. It serves the first
// fetch and later ones alike, and it can be entered again from its own reload, when that drops a
// search.
void SectionedFetchController::performInitialFetchRequest()
{
    const bool wasFetching = isCurrentlyFetchingWithRequest_;
    isCurrentlyFetchingWithRequest_ = true;
    // Has to come before the build, which groups and sorts by the restored column.
    if (isInitialFetchRequest_) restoreLastSortedTableColumn();
    QList<ManagedObjectRef> objects;
    if (context_) {
        FetchRequest request(entityName_, searchPredicate_);
        request.relationshipKeyPathsForPrefetching = relationshipKeyPathsForPrefetching_;
        Error error;
        objects = context_->executeFetchRequest(request, &error);
        // A failed fetch shows an empty list with the failure text, not part of a result.
        if (error) objects.clear();
        // Results narrowed by a search are not kept here, so the kept list stands for the whole
        // entity as last read.
        if (!error && searchPredicate_.isNull()) objectsOfLastFullFetch_ = objects;
        setFetchFailed(bool(error), error.description());
    } else {
        setFetchFailed(true, QStringLiteral("the tree is closed"));
    }
    buildTreeAndFlatListFromObjects(objects);
    reloadOutlineViewAndPreserveSelection();
    // Stays set until the reload is over, because the reload chooses its row differently in the
    // first fetch and sets the selected object at once.
    isInitialFetchRequest_ = false;
    // The former value is put back, so an inner fetch does not end the state of the outer one.
    isCurrentlyFetchingWithRequest_ = wasFetching;
}

void SectionedFetchController::performDelayedInitialFetchRequest()
{
    // A newer request replaces the waiting one, so changes that follow each other within the delay
    // of 0.01 share one fetch.
    RunLoop::main().cancelPreviousPerformRequests(this);
    RunLoop::main().performAfterDelay(this, 0.01, [this] { performInitialFetchRequest(); });
}

// Stores the column and direction, then does the least that shows them: a new column needs a fetch
// and a new tree, a flipped direction just mirrors the rows. Without refetch nothing is reloaded,
// and the caller has to do it.
void SectionedFetchController::setSortColumn(const ColumnInformation& column, bool reversed, bool refetch)
{
    const bool changed = column != sortColumn_;
    // Must be worked out before the members are overwritten below.
    const bool mirrored = !changed && reversed != sortingOrderReversed_;
    sortColumn_ = column;
    sortingOrderReversed_ = reversed;
    if (refetch) {
        if (changed)
            performInitialFetchRequest();
        else if (mirrored && !isInitialFetchRequest_)
            reverseOutlineViewAndPreserveSelection();
        else
            reloadOutlineViewAndPreserveSelection();
    }
    if (column && !column->sortDescriptorsForItems().isEmpty() && outlineView_) {
        const SortDescriptor& first = column->sortDescriptorsForItems().first();
        // Tells the outline the direction in use. The descriptor is made ascending when the list
        // is not reversed, whatever direction the column's own descriptor has, and the column's
        // further descriptors are left out.
        outlineView_->setSortDescriptors({SortDescriptor(first.key(), !reversed, first.comparison())});
    }
}

// ---------------------------------------------------------------- key-value coding

bool SectionedFetchController::automaticallyNotifiesObserversForKey(const QString& key) const
{
    // setSelectedObject announces this key itself; an automatic notice would come on top of its
    // own.
    return key != SelectedObjectKey;
}

QVariant SectionedFetchController::valueForKey(const QString& key) const
{
    // No selection is reported as an invalid value, which setSelectedObject also accepts as none.
    if (key == SelectedObjectKey) return selectedObject_ ? toVariant(selectedObject_) : QVariant();
    if (key == SearchStringKey) return searchString_;
    if (key == FetchFailedKey) return fetchFailed_;
    if (key == QLatin1String("sortingOrderReversed")) return sortingOrderReversed_;
    if (key == QLatin1String("keyForPreferences")) return keyForPreferences_;
    if (key == QLatin1String("doNotUseSections")) return doNotUseSections_;
    return KeyValueCoding::valueForKey(key);
}

#include "moc_SectionedFetchController.cpp"
