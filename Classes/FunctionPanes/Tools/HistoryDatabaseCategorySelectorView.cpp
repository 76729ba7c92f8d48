/*
 * Shows the history database's categories as tickable rows, with the ticks held in wrapper objects
 * inside an array controller. Ticking a box changes a wrapper through the table model, while the
 * buttons and the binding go through the selector's setters; these paths meet in
 * enabledHistoryCategoriesChanged, which sends the action and then writes the list to the binding.
 * The constructor has to load the nib before it lists the categories, because the nib's builder
 * supplies the array controller. A change of the database replaces the wrappers and carries the
 * ticks over by name, without that reporting step.
 */
#include "Classes/FunctionPanes/Tools/HistoryDatabaseCategorySelectorView.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/ListAboveButtonsView.h"
#include "Classes/Foundation/NibCache.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/SortDescriptor.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/TableModels.h"

#include <QHeaderView>
#include <QSet>

#include <algorithm>

using namespace Platform;

namespace HistoryDatabaseCategorySelectorViewDetail {


QString text(const char* key)
{
    return localizedString(QString::fromLatin1(key), QStringLiteral("HistoryDatabaseCategorySelectorView"));
}

// The table's model: a box the user ticks sends the selector its changes
// action, as the check column's cell does.
class CategoryTableModel : public ArrayControllerTableModel {
public:
    CategoryTableModel(ArrayController* controller, QList<TableColumn> columns, HistoryDatabaseCategorySelectorView* selector,
                       QObject* parent)
        : ArrayControllerTableModel(controller, std::move(columns), parent), selector_(selector)
    {
    }

    // The base class stores the value first, so the new tick already counts when the selector
    // collects its names. A refused edit returns before anything is reported.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!ArrayControllerTableModel::setData(index, value, role)) return false;
        // The column is found by its identifier, so the check does not depend on the order in
        // which the nib lists the columns.
        const bool boxColumn = index.column() == columnForIdentifier(HistoryDatabaseCategorySelectorView::EnabledColumn);
        if (boxColumn && selector_) selector_->enabledHistoryCategoriesChanged(selector_.data());
        return true;
    }

private:
    // A QPointer turns null when the selector is destroyed, so a late edit through the model skips
    // the report.
    QPointer<HistoryDatabaseCategorySelectorView> selector_;
};

} // namespace HistoryDatabaseCategorySelectorViewDetail

// --- Category wrapper --------------------------------------------------------------

HistoryDatabaseCategorySelectorViewCategoryWrapper::HistoryDatabaseCategorySelectorViewCategoryWrapper(HistoryCategoryRef category)
    : historyCategory_(std::move(category)), name_(historyCategory_ ? historyCategory_->name() : QString())
{
}

void HistoryDatabaseCategorySelectorViewCategoryWrapper::setEnabled(bool enabled)
{
    // An unchanged value sends no notice, so callers can run over all rows and only those that
    // flip are announced.
    if (enabled == enabled_) return;
    changeValueForKey(QStringLiteral("enabled"), [&] { enabled_ = enabled; });
}

// Read from the category at each call, unlike the stored name_; a wrapper without a category gives
// an empty string.
QString HistoryDatabaseCategorySelectorViewCategoryWrapper::localizedName() const
{
    return historyCategory_ ? historyCategory_->localizedName() : QString();
}

// The table and the sort descriptor read the rows through these keys. The icon column's path
// "historyCategory.icon" takes its first step here and asks the returned category for the rest.
QVariant HistoryDatabaseCategorySelectorViewCategoryWrapper::valueForKey(const QString& key) const
{
    if (key == QLatin1String("enabled")) return enabled_;
    if (key == QLatin1String("localizedName")) return localizedName();
    if (key == QLatin1String("historyCategory")) return toVariant(historyCategory_);
    return Object::valueForKey(key);
}

// Writes the field directly, since calling setEnabled here would announce one change twice.
void HistoryDatabaseCategorySelectorViewCategoryWrapper::applyValueForKey(const QVariant& value, const QString& key)
{
    // setValueForKey already wraps the change in its notices.
    if (key == QLatin1String("enabled"))
        enabled_ = value.toBool();
    else
        Object::applyValueForKey(value, key);
}

// --- Selector ----------------------------------------------------------------------

HistoryDatabaseCategorySelectorView::HistoryDatabaseCategorySelectorView(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
{
    if (!contentView_) {
        registerNib();
        // Instantiating runs the builder from registerNib, which sets the outlets on this view. If
        // the nib is not found they stay null, and the guarded steps below leave an empty
        // selector.
        if (const std::shared_ptr<Nib> nib = NibCache::nibNamed(NibName))
            nib->instantiateWithOwner(this, &topLevelObjectsFromNib_);
        else
            logf(QStringLiteral("Widget NIB %@ not found"), NibName + QStringLiteral(".nib"));
        if (View* content = contentView_.data()) {
            content->setFrame(QRectF(0, 0, frame.width(), frame.height()));
            content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
            addSubview(content);
        }
        if (tableView_) tableView_->setHeaderImage(IconColumn, QStringLiteral("PersonEventTableHeader"));
    }
    rebuildCategories();
    // A rebuilt database deletes its categories: the rows must not outlive them.
    NotificationCenter::defaultCenter().addObserver(this, HistoryDatabaseDidChangeNotification, QVariant(),
                                                    [this](const Notification&) {
                                                        // Collected before the rebuild, which replaces the
                                                        // wrappers with ticked ones. Remembering the
                                                        // unticked names is what lets new categories come in
                                                        // ticked: with A, B, C and only B off, a rebuild to
                                                        // A, B, D leaves B off and A and D on.
                                                        QSet<QString> disabled;
                                                        for (const auto& wrapper : categoryWrappers())
                                                            if (!wrapper->enabled()) disabled.insert(wrapper->categoryName());
                                                        rebuildCategories();
                                                        for (const auto& wrapper : categoryWrappers())
                                                            if (disabled.contains(wrapper->categoryName())) wrapper->setEnabled(false);
                                                    });
}

HistoryDatabaseCategorySelectorView::~HistoryDatabaseCategorySelectorView()
{
    // Unbound in the destructor's body, while the members that hold the list still exist.
    unbind(this, EnabledHistoryCategoriesBinding);
}

void HistoryDatabaseCategorySelectorView::setTableView(QObject* table)
{
    tableView_ = qobject_cast<AquaSelectionContextualTableView*>(table);
}

void HistoryDatabaseCategorySelectorView::setCategoriesArrayController(QObject* controller)
{
    categoriesArrayController_ = dynamic_cast<ArrayController*>(controller);
}

void HistoryDatabaseCategorySelectorView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    // Content that has been moved into another view is left alone, as its frame would then refer
    // to that view's coordinates.
    if (contentView_ && contentView_->superview() == this)
        contentView_->setFrame(QRectF(0, 0, frame().width(), frame().height()));
}

// Ticks are lost here, so a caller that wants to keep them must save and restore them. Without a
// database or context the list stays empty, and setting it still clears the old rows.
void HistoryDatabaseCategorySelectorView::rebuildCategories()
{
    QVariantList wrappers;
    if (HistoryDatabase* database = HistoryDatabase::sharedHistoryDatabase())
        if (ManagedObjectContext* context = database->managedObjectContext())
            for (const ManagedObjectRef& object : context->executeFetchRequest(FetchRequest(QStringLiteral("HistoryCategory"))))
                if (auto* category = dynamic_cast<HistoryCategory*>(object.get()))
                    wrappers.append(toVariant(make<HistoryDatabaseCategorySelectorViewCategoryWrapper>(HistoryCategoryRef(category))));
    if (ArrayController* controller = categoriesArrayController_.data()) {
        controller->setContent(wrappers);
        controller->setSortDescriptors(
            {SortDescriptor(QStringLiteral("localizedName"), true, SortDescriptor::LocalizedCaseInsensitiveCompare)});
    }
}

QList<HistoryDatabaseCategorySelectorViewCategoryWrapperRef> HistoryDatabaseCategorySelectorView::categoryWrappers() const
{
    QList<HistoryDatabaseCategorySelectorViewCategoryWrapperRef> result;
    if (const ArrayController* controller = categoriesArrayController_.data())
        for (const QVariant& value : controller->contentArray())
            if (auto* wrapper = objectFromVariant<HistoryDatabaseCategorySelectorViewCategoryWrapper>(value))
                result.append(HistoryDatabaseCategorySelectorViewCategoryWrapperRef(wrapper));
    return result;
}

// Worked out from the rows at each call, so there is no second copy of the selection to keep in
// step.
QStringList HistoryDatabaseCategorySelectorView::enabledHistoryCategories() const
{
    QStringList names;
    for (const auto& wrapper : categoryWrappers())
        if (wrapper->enabled()) names.append(wrapper->categoryName());
    return names;
}

// With rows A, B, C and the names C and X, A and B go off, C goes on and X has no effect; the list
// then reported is just C. An empty list unticks every row. The report follows the loop, so
// listeners get one call with the finished state.
void HistoryDatabaseCategorySelectorView::setEnabledHistoryCategories(const QStringList& names)
{
    const QSet<QString> wanted(names.begin(), names.end());
    for (const auto& wrapper : categoryWrappers()) wrapper->setEnabled(wanted.contains(wrapper->categoryName()));
    enabledHistoryCategoriesChanged(this);
}

void HistoryDatabaseCategorySelectorView::setEnabledHistoryCategories(const QVariant& names)
{
    bool isList = false;
    // The flag decides, not the number of values: an empty list is a real value that unticks
    // everything, while a non-list leaves the rows alone.
    const QVariantList values = listFromVariant(names, &isList);
    if (!isList) {
        // None (or a controller's marker): the ticks stay, the change is still reported.
        enabledHistoryCategoriesChanged(this);
        return;
    }
    QStringList strings;
    // Compares the exact type because toString would also convert numbers: a 5 would become "5"
    // and could match a category's name.
    for (const QVariant& value : values)
        if (value.metaType() == QMetaType::fromType<QString>()) strings.append(value.toString());
    setEnabledHistoryCategories(strings);
}

void HistoryDatabaseCategorySelectorView::setEnabledStateForAllEvents(bool enabled)
{
    for (const auto& wrapper : categoryWrappers()) wrapper->setEnabled(enabled);
}

void HistoryDatabaseCategorySelectorView::activateAll(QObject*)
{
    setEnabledStateForAllEvents(true);
    // The rows were switched silently, so this single call reports the whole change.
    enabledHistoryCategoriesChanged(this);
}

void HistoryDatabaseCategorySelectorView::deactivateAll(QObject*)
{
    setEnabledStateForAllEvents(false);
    enabledHistoryCategoriesChanged(this);
}

// The action goes out before the write-back. For a change made in this view, a target should
// therefore read the list from the sender, as the bound key path still holds the previous value at
// that moment.
void HistoryDatabaseCategorySelectorView::enabledHistoryCategoriesChanged(QObject*)
{
    if (changesTarget_ && !changesAction_.isEmpty() && Menu::answersAction(changesTarget_.data(), changesAction_))
        Menu::sendAction(changesAction_, changesTarget_.data(), this);
    // While the binding itself delivers a value the write-back is refused,
    // so a bound value never echoes back to the controller.
    if (!infoForBinding(this, EnabledHistoryCategoriesBinding).isNull())
        writeBackBindingValue(this, EnabledHistoryCategoriesBinding, QVariant(enabledHistoryCategories()));
}

// --- Nib -------------------------------------------------------------------------

void HistoryDatabaseCategorySelectorView::registerNib()
{
    using namespace HistoryDatabaseCategorySelectorViewDetail;
    // Each constructor calls this, so a repeated call must return early. The builder takes its
    // owner from the context and captures nothing, which lets one registration serve every
    // selector.
    if (Nib::hasNib(NibName)) return;
    Nib::registerNib(NibName, [](NibContext& nib) {
        auto* owner = qobject_cast<HistoryDatabaseCategorySelectorView*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no HistoryDatabaseCategorySelectorView"));
            return;
        }
        // A provisional size; the constructor fits the content to its own frame afterwards.
        auto* content = nib.make<ListAboveButtonsView>(QRectF(0, 0, 260, 240));
        auto* controller = new ArrayController(QVariantList(), content);
        controller->setAvoidsEmptySelection(false);

        // The identifier is what CategoryTableModel looks for to report a tick, and the key
        // "enabled" is the wrapper's flag. Changing either one alone breaks the link between box
        // and selection.
        TableColumn box(EnabledColumn, QString(), QStringLiteral("enabled"));
        box.dataCellKind = TableCellKind::CheckBox;
        box.editable = true;
        box.alignment = Qt::AlignCenter;
        box.width = box.minWidth = box.maxWidth = 24;
        box.resizingMask = TableColumnNoResizing;
        TableColumn icon(IconColumn, QString(), QStringLiteral("historyCategory.icon"));
        icon.dataCellKind = TableCellKind::Image;
        icon.width = icon.minWidth = icon.maxWidth = 24;
        icon.resizingMask = TableColumnNoResizing;
        TableColumn name(NameColumn, text("_HistoryDatabaseCategorySelectorView_CategoryColumn"), QStringLiteral("localizedName"));
        name.width = 200;
        name.minWidth = 80;

        auto* table = new AquaSelectionContextualTableView(content);
        table->setTableModel(new CategoryTableModel(controller, {box, icon, name}, owner, table));
        table->verticalHeader()->hide();
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setAllowsMultipleSelection(false);
        table->setRowHeight(18);
        // The name column comes last, so it takes up the spare width while the box and icon
        // columns stay at 24.
        table->horizontalHeader()->setStretchLastSection(true);
        content->list = table;
        // Last among the content's children, so that it goes after the table that shows it.
        controller->setParent(nullptr);
        // Setting the same parent again would do nothing in Qt; the detour through null moves the
        // controller to the end of the child list, and children are deleted in list order.
        controller->setParent(content);

        const std::pair<const char*, const char*> buttons[] = {
            {"_HistoryDatabaseCategorySelectorView_ActivateAll", "activateAll:"},
            {"_HistoryDatabaseCategorySelectorView_DeactivateAll", "deactivateAll:"}};
        for (const auto& [title, action] : buttons) {
            auto* button = new Button(QRectF(0, 0, 80, 24), content);
            button->setBezelStyle(BezelStyle::Rounded);
            button->setControlSize(ControlSize::Small);
            button->setTitle(text(title));
            button->setTarget(owner);
            // The trailing colon marks an action that takes the sender, matching the invokable
            // methods activateAll and deactivateAll.
            button->setAction(QString::fromLatin1(action));
            // Comes after the title and control size, on which the fitting width depends; 80 is
            // only a starting value.
            button->sizeToFit();
            content->buttons.append(button);
        }
        // Runs once the table and both fitted buttons are in place, since it arranges what has
        // been added so far.
        content->layOut();
        nib.addTopLevelObject(content);
        // These calls fill the outlets the constructor uses as soon as instantiation returns: the
        // content to embed, the table for its header image and the controller for the rows.
        owner->setContentView(content);
        owner->setTableView(table);
        owner->setCategoriesArrayController(controller);
    });
}

#include "moc_HistoryDatabaseCategorySelectorView.cpp"
