/*
 * Extends an array controller with a sort order kept in the user defaults and an object to be
 * selected by the next fetch. Giving it a defaults key reads the stored order back, and the
 * destructor writes the current order under that key. While a fetch with a pending object runs,
 * notices about selectedObjects are muted; afterwards the object is selected or the change is
 * announced by hand, so observers are spared the states in between.
 */
#include "Classes/Foundation/PreferenceSavingArrayController.h"

#include "Platform/Base/Log.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/TableModels.h"

#include <QAbstractItemModel>

using namespace Platform;

namespace PreferenceSavingArrayControllerFile {

const QString kKey = QStringLiteral("key");
const QString kAscending = QStringLiteral("ascending");
const QString kSelector = QStringLiteral("selector");

struct ComparisonName {
    SortDescriptor::Comparison comparison;
    const char* selector;
};

// These strings are what gets stored, so renaming one makes every order saved with it unreadable.
// The first entry is also the fallback for a comparison that is not in the table.
constexpr ComparisonName kComparisons[] = {
    {SortDescriptor::Compare, "compare:"},
    {SortDescriptor::CaseInsensitiveCompare, "caseInsensitiveCompare:"},
    {SortDescriptor::LocalizedCompare, "localizedCompare:"},
    {SortDescriptor::LocalizedCaseInsensitiveCompare, "localizedCaseInsensitiveCompare:"},
    {SortDescriptor::LocalizedStandardCompare, "localizedStandardCompare:"},
    {SortDescriptor::NumericCompare, "numericCompare:"},
};

QString selectorForComparison(SortDescriptor::Comparison comparison)
{
    for (const ComparisonName& c : kComparisons)
        if (c.comparison == comparison) return QString::fromLatin1(c.selector);
    return QString::fromLatin1(kComparisons[0].selector);
}

// Leaves *comparison untouched when the selector is unknown.
bool comparisonForSelector(const QString& selector, SortDescriptor::Comparison* comparison)
{
    for (const ComparisonName& c : kComparisons) {
        if (selector == QLatin1String(c.selector)) {
            *comparison = c.comparison;
            return true;
        }
    }
    return false;
}

} // namespace PreferenceSavingArrayControllerFile

PreferenceSavingArrayController::PreferenceSavingArrayController(const QVariantList& content, QObject* parent)
    : ArrayController(content, parent)
{
}

PreferenceSavingArrayController::~PreferenceSavingArrayController()
{
    objectToSelectFirst_ = QVariant();
    // The base part is still alive in this destructor body, so sortDescriptors() can still be
    // read.
    saveToUserDefaults();
}

void PreferenceSavingArrayController::setObjectToSelectFirst(const QVariant& object)
{
    // An invalid variant means that nothing is pending, so passing one cancels an earlier request.
    objectToSelectFirst_ = object;
}

void PreferenceSavingArrayController::scrollRowToVisibleInTableViewWhenSettingFirstSelection(QAbstractItemView* tableView)
{
    // Used only by a fetch that has an object to select first; until such a fetch comes, the table
    // stays remembered.
    tableViewToScrolLWhenSettingFirstSelection_ = tableView;
}

void PreferenceSavingArrayController::willChangeValueForKey(const QString& key)
{
    // This test and the one in didChangeValueForKey() must match, and the flag must not change
    // between the two calls, or observers would get one half of a pair.
    if (disableSelectedObjectChanges_ && key == QLatin1String("selectedObjects")) return;
    ArrayController::willChangeValueForKey(key);
}

void PreferenceSavingArrayController::didChangeValueForKey(const QString& key)
{
    if (disableSelectedObjectChanges_ && key == QLatin1String("selectedObjects")) return;
    ArrayController::didChangeValueForKey(key);
}

// Sends the pair with no change in between, which prompts observers to read the selection again.
void PreferenceSavingArrayController::announceSelectedObjectsChange()
{
    willChangeValueForKey(QStringLiteral("selectedObjects"));
    didChangeValueForKey(QStringLiteral("selectedObjects"));
}

bool PreferenceSavingArrayController::fetchWithRequest(const FetchRequest* request, bool merge, Error* error)
{
    const bool pending = objectToSelectFirst_.isValid();
    if (pending) disableSelectedObjectChanges_ = true;

    const bool result = ArrayController::fetchWithRequest(request, merge, error);

    // An empty result cannot contain the pending object, so the branch below has already announced
    // it; this flag keeps the final check from doing so again.
    bool announced = false;
    if (pending) {
        // Cleared before the selection is handled, because announceSelectedObjectsChange() passes
        // through the muted methods and would otherwise have no effect.
        disableSelectedObjectChanges_ = false;
        const QVariant object = objectToSelectFirst_;
        const qint64 arrangedIndex = indexOfArrangedObject(object);
        bool alreadySelected = false;
        for (const QVariant& selected : selectedObjects()) {
            if (isSameObject(selected, object)) {
                alreadySelected = true;
                break;
            }
        }
        // An object that is already selected or was not fetched needs no new selection, but the
        // notices muted during the fetch still have to be made up for.
        if (alreadySelected || arrangedIndex < 0) {
            announceSelectedObjectsChange();
            announced = true;
        } else {
            setSelectedObjects({object});
        }
        if (tableViewToScrolLWhenSettingFirstSelection_ && arrangedIndex >= 0) {
            QAbstractItemView* table = tableViewToScrolLWhenSettingFirstSelection_;
            if (QAbstractItemModel* model = table->model()) {
                int row = int(arrangedIndex);
                // The table model can map an arranged index to a different row, so it is asked;
                // with another kind of model the index itself serves as the row.
                if (auto* arrayModel = dynamic_cast<ArrayControllerTableModel*>(model))
                    row = arrayModel->rowForArrangedIndex(arrangedIndex);
                const QModelIndex index = model->index(row, 0);
                if (index.isValid()) table->scrollTo(index);
            }
        }
        // The preselection applies to this one fetch.
        objectToSelectFirst_ = QVariant();
        tableViewToScrolLWhenSettingFirstSelection_ = nullptr;
    }

    // Observers catch up with an empty result, once per fetch.
    if (arrangedObjects().isEmpty() && !announced) announceSelectedObjectsChange();
    return result;
}

void PreferenceSavingArrayController::setKeyForSavingUserDefaults(const QString& key)
{
    // Kept even if the stored value is missing or unreadable, so the next save writes the current
    // order under this key. An empty key turns off both reading and saving.
    keyForSavingUserDefaults_ = key;
    if (key.isEmpty()) return;
    const QVariant stored = UserDefaults::standardUserDefaults()->objectForKey(key);
    if (!stored.isValid()) return;
    QList<SortDescriptor> descriptors;
    if (!sortDescriptorsFromPropertyList(stored, &descriptors)) {
        logf("PreferenceSavingArrayController: ignoring the unreadable sort order stored under \"%@\"", key);
        return;
    }
    // A stored empty list is readable but leaves the present sort order as it is.
    if (!descriptors.isEmpty()) setSortDescriptors(descriptors);
}

void PreferenceSavingArrayController::saveToUserDefaults()
{
    if (keyForSavingUserDefaults_.isEmpty()) return;
    UserDefaults::standardUserDefaults()->setObject(propertyListFromSortDescriptors(sortDescriptors()),
                                                    keyForSavingUserDefaults_);
}

// An ascending descriptor on "name" with the plain comparison becomes {"key": "name", "ascending":
// true, "selector": "compare:"}, the form that sortDescriptorsFromPropertyList() reads back.
QVariantList PreferenceSavingArrayController::propertyListFromSortDescriptors(const QList<SortDescriptor>& descriptors)
{
    using namespace PreferenceSavingArrayControllerFile;
    QVariantList list;
    for (const SortDescriptor& d : descriptors) {
        list.append(QVariantMap{
            {kKey, d.key()},
            {kAscending, d.ascending()},
            {kSelector, selectorForComparison(d.comparison())},
        });
    }
    return list;
}

// Accepts all or nothing: the result is gathered locally and copied out at the end, so one bad
// element leaves the caller's list unchanged.
bool PreferenceSavingArrayController::sortDescriptorsFromPropertyList(const QVariant& value,
                                                                      QList<SortDescriptor>* descriptors)
{
    using namespace PreferenceSavingArrayControllerFile;
    if (value.typeId() != QMetaType::QVariantList) return false;
    QList<SortDescriptor> result;
    for (const QVariant& element : value.toList()) {
        if (element.typeId() != QMetaType::QVariantMap) return false;
        const QVariantMap map = element.toMap();
        const QVariant key = map.value(kKey);
        const QVariant ascending = map.value(kAscending);
        if (key.typeId() != QMetaType::QString || key.toString().isEmpty()) return false;
        // The stored type is compared without conversion, so a number 1 in place of true makes the
        // whole list unreadable.
        if (ascending.typeId() != QMetaType::Bool) return false;
        SortDescriptor::Comparison comparison = SortDescriptor::Compare;
        // A map without a selector gets the plain comparison, whereas one with an unknown selector
        // is refused.
        if (map.contains(kSelector)) {
            const QVariant selector = map.value(kSelector);
            if (selector.typeId() != QMetaType::QString || !comparisonForSelector(selector.toString(), &comparison))
                return false;
        }
        result.append(SortDescriptor(key.toString(), ascending.toBool(), comparison));
    }
    *descriptors = result;
    return true;
}
