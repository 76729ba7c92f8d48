/*
 * Runs a pane's list: one table over one array controller, with search, selection reports and
 * deletion passed to the pane. registerNib describes the views, and
 * initWithFunctionPaneContainerView finds the table and controller in them, hooks itself up and
 * fetches. From then on a search string becomes the controller's filter, the controller's
 * selection comes back through an observer, and selectedObjectsDidChange tells the pane when the
 * first selected object differs. Table, controller and search field are held in QPointers, and the
 * methods that use the controller do nothing without it. The destructor takes back the observer,
 * the binding and the delegates, which all refer to this object.
 */
#include "Classes/SharedSubViews/SharedSubView_ArrayControllerList.h"

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Platform/Base/InformalProtocol.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <cfloat>

namespace SharedSubView_ArrayControllerListFile {

// Must equal the name of the Q_PROPERTY: changes are announced under it, and applyValueForKey
// recognises writes to the search by it.
const QString searchStringKey = QStringLiteral("searchString");
const QString countBinding = QStringLiteral("numberOfItemsForDisplayName");

// The nib's content view: its table always fills it, and the table's
// columns share out the width of its viewport whenever that changes (as the
// columns of a table that autoresizes them do).
class ArrayControllerListContentView : public Platform::View {
public:
    using Platform::View::View;

    // Watches the viewport and not the table, because a vertical scroll bar that appears or goes
    // changes the viewport's width while the table keeps its size.
    void followTable(AquaSelectionContextualTableView* table)
    {
        table_ = table;
        table->viewport()->installEventFilter(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        Platform::View::resizeEvent(event);
        // Resize events may arrive before followTable has been called, when there is no table to
        // place yet.
        if (table_) table_->setGeometry(rect());
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (table_ && watched == table_->viewport() && event->type() == QEvent::Resize) table_->sizeToFit();
        // The resize is only observed: the event goes on to the base, so the viewport still
        // handles it.
        return Platform::View::eventFilter(watched, event);
    }

private:
    QPointer<AquaSelectionContextualTableView> table_;
};

} // namespace SharedSubView_ArrayControllerListFile

SharedSubView_ArrayControllerList::SharedSubView_ArrayControllerList(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

SharedSubView_ArrayControllerList::~SharedSubView_ArrayControllerList()
{
    // The observer's callback captures this, so it must not stay registered with a controller that
    // lives longer than the list.
    if (arrayController_ && selectionObserverToken_) arrayController_->removeObserver(selectionObserverToken_);
    if (countIsBound_) Platform::unbind(this, SharedSubView_ArrayControllerListFile::countBinding);
    // Another object may have become the field's delegate since; only a field that still points
    // here is cleared.
    if (Platform::TextField* field = externalProvidedSearchField_.data(); field && field->delegate() == this)
        field->setDelegate(nullptr);
    if (AquaSelectionContextualTableView* table = tableView_.data()) {
        table->setContextualMenuDelegate(nullptr);
        table->setKeyboardDelegate(nullptr);
        table->setTarget(nullptr);
    }
}

void SharedSubView_ArrayControllerList::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    // The base comes first because contentView() is searched for the table right after, and the
    // base is what loads the nib.
    BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(containerView);
    isFirstSelectionChange_ = true;
    Platform::View* content = contentView();
    tableView_ = content ? content->findChild<AquaSelectionContextualTableView*>() : nullptr;
    AquaSelectionContextualTableView* table = tableView_.data();
    if (!table || !table->tableModel()) return;
    // A controller of another class gives null here, and the method then returns before any
    // delegate, observer or binding is set, leaving the list inactive.
    arrayController_ = dynamic_cast<PreferenceSavingArrayController*>(table->tableModel()->controller());
    PreferenceSavingArrayController* controller = arrayController_.data();
    if (!controller) return;

    table->setContextualMenuDelegate(this);
    table->setKeyboardDelegate(this);
    table->setArrayControllerForContextualMenuSelection(controller);
    table->setTarget(this);
    table->setAutosaveName(tableAutosaveName());
    table->setAutosaveTableColumns(true);
    for (const auto& [identifier, image] : headerImages()) table->setHeaderImage(identifier, image);

    controller->setKeyForSavingUserDefaults(arrayControllerSettingsKey());
    controller->scrollRowToVisibleInTableViewWhenSettingFirstSelection(table);
    controller->setAvoidsEmptySelection(false);
    controller->setManagedObjectContext(managedObjectContext());
    // Checked only after the settings key is set, so that a sort stored under that key is found
    // and not replaced by the default.
    if (controller->sortDescriptors().isEmpty()) controller->setSortDescriptors({defaultSortDescriptor()});
    if (const Platform::ManagedObjectRef first = objectToSelectInitiallyFromPane())
        controller->setObjectToSelectFirst(Platform::toVariant(first.get()));

    // Registered before prepareContent, so that a selection made during the fetch already reaches
    // the pane. That report clears isFirstSelectionChange_, which keeps the explicit report
    // further down from repeating it.
    selectionObserverToken_ = controller->addObserver(
        this, QStringLiteral("selectedObjects"), 0,
        [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) { selectedObjectsDidChange(); });
    controller->prepareContent();
    // The controller's own first selection, made here: the controller keeps
    // an empty selection, so that selecting none from outside clears it.
    selectFirstWhenNothingIsSelected();
    // The pane hears of the first state once, whether or not the fetch
    // changed the selection.
    if (isFirstSelectionChange_) selectedObjectsDidChange();
    // The count follows the arranged objects, not the fetched ones: with 12 fetched and 5 passing
    // the filter it is 5. The result is kept so that unbinding is tried only after a successful
    // bind.
    countIsBound_ = Platform::bind(this, SharedSubView_ArrayControllerListFile::countBinding, controller,
                                   QStringLiteral("arrangedObjects.@count"));
    table->sizeToFit();
}

void SharedSubView_ArrayControllerList::subViewWillBeRemoved()
{
    BaseFunctionPaneContainerSubViewController::subViewWillBeRemoved();
    if (countIsBound_) Platform::unbind(this, SharedSubView_ArrayControllerListFile::countBinding);
    // Cleared so that the destructor does not unbind a second time. The selection observer and the
    // delegates stay in place until then.
    countIsBound_ = false;
}

// Compares only the first selected object: going from A, B to A, C reports nothing, going on to B,
// C reports B. When the pane does not adopt the protocol it returns early, and the first report
// stays pending.
void SharedSubView_ArrayControllerList::selectedObjectsDidChange()
{
    PreferenceSavingArrayController* controller = arrayController_.data();
    if (!controller || !paneAdoptsProtocol()) return;
    const QVariantList selected = controller->selectedObjects();
    Platform::ManagedObject* current =
        selected.isEmpty() ? nullptr : Platform::objectFromVariant<Platform::ManagedObject>(selected.first());
    // Once something is selected, a click into empty space keeps it.
    if (tableView_) tableView_->setAllowsEmptySelection(current == nullptr);
    // At the start both sides may be null and so equal; the flag lets that first "nothing
    // selected" through to the pane all the same.
    if (current == currentlySelected_.get() && !isFirstSelectionChange_) return;
    isFirstSelectionChange_ = false;
    // Flag and object are updated before the pane is called, so that a handler leading back here
    // with the same selection ends at the comparison above instead of reporting again.
    currentlySelected_ = Platform::ManagedObjectRef(current);
    reportSelectionToPane(current);
}

void SharedSubView_ArrayControllerList::storeSearchString(const QString& string)
{
    // QString treats null and empty as equal, so isNull is compared as well: going from a null
    // string to an empty one counts as a change and is announced.
    if (string == externalProvidedSearchString_ && string.isNull() == externalProvidedSearchString_.isNull()) return;
    changeValueForKey(SharedSubView_ArrayControllerListFile::searchStringKey,
                      [&] { externalProvidedSearchString_ = string; });
}

void SharedSubView_ArrayControllerList::setSearchString(const QString& string)
{
    storeSearchString(string);
    // A dropped search leaves the pane's field empty too.
    if (Platform::TextField* field = externalProvidedSearchField_.data(); field && field->stringValue() != string)
        field->setStringValue(string);
    // With null as the sender the field's text is not read back, so this only filters by the
    // string just stored.
    controlTextDidChange(nullptr);
}

void SharedSubView_ArrayControllerList::applyValueForKey(const QVariant& value, const QString& key)
{
    // Set by key-value coding (a binding): setValueForKey has announced it.
    if (key == SharedSubView_ArrayControllerListFile::searchStringKey) {
        // Assigned directly, since storeSearchString would announce the change a second time.
        externalProvidedSearchString_ = value.toString();
        if (Platform::TextField* field = externalProvidedSearchField_.data();
            field && field->stringValue() != externalProvidedSearchString_)
            field->setStringValue(externalProvidedSearchString_);
        updateFilterPredicate();
        return;
    }
    BaseFunctionPaneContainerSubViewController::applyValueForKey(value, key);
}

void SharedSubView_ArrayControllerList::setExternalProvidedSearchField(Platform::TextField* field)
{
    if (externalProvidedSearchField_ == field) return;
    // The former field lets go of the list only if it still points here. Passing null detaches the
    // present field and sets no new one.
    if (Platform::TextField* old = externalProvidedSearchField_.data(); old && old->delegate() == this)
        old->setDelegate(nullptr);
    externalProvidedSearchField_ = field;
    if (field) field->setDelegate(this);
}

void SharedSubView_ArrayControllerList::controlTextDidChange(QObject* notification)
{
    Platform::TextField* field = externalProvidedSearchField_.data();
    // Only the pane's own field may replace the stored string; a call from any other sender leaves
    // it as it is.
    if (field && notification == field) storeSearchString(field->stringValue());
    updateFilterPredicate();
}

void SharedSubView_ArrayControllerList::updateFilterPredicate()
{
    PreferenceSavingArrayController* controller = arrayController_.data();
    if (!controller) return;
    // Repeated blanks yield no empty words: "old  mill" gives "old" and "mill", which the title
    // "Mill by the Old Bridge" contains and "Old House" does not.
    const QStringList words = externalProvidedSearchString_.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<Platform::Predicate> parts;
    // Each word is the argument of the format: a value, never filter syntax.
    if (!words.isEmpty())
        parts.append(Platform::Predicate::predicateMatchingEveryWord(words, {QStringLiteral("title CONTAINS[cd] %@")}));
    if (const Platform::Predicate extra = additionalFilterPredicate(); !extra.isNull()) parts.append(extra);
    // Stays null when there are neither words nor a further condition, which leaves the list
    // unfiltered. A single part is used as it is, and only two are joined by andPredicate.
    Platform::Predicate filter;
    if (parts.size() == 1) filter = parts.first();
    else if (parts.size() > 1) filter = Platform::Predicate::andPredicate(parts);
    controller->setFilterPredicate(filter);
    // Filtering can take the selected object out of the list, so the first row is chosen only
    // after the new filter is in force.
    selectFirstWhenNothingIsSelected();
}

void SharedSubView_ArrayControllerList::selectFirstWhenNothingIsSelected()
{
    PreferenceSavingArrayController* controller = arrayController_.data();
    // An existing selection is left alone, and an empty list has no row 0 to select.
    if (!controller || !controller->selectedObjects().isEmpty() || controller->arrangedObjects().isEmpty()) return;
    controller->setSelectionIndex(0);
}

void SharedSubView_ArrayControllerList::selectObjectFromOutside(Platform::ManagedObject* object)
{
    PreferenceSavingArrayController* controller = arrayController_.data();
    if (!controller) return;
    const QVariant value = object ? Platform::toVariant(object) : QVariant();
    // A negative index means the object is not among the shown ones. A null object also drops the
    // search, so clearing the selection from outside brings the unsearched list back.
    if (!object || controller->indexOfArrangedObject(value) < 0) {
        setSearchString(QString());
        controller->rearrangeObjects();
    }
    // Must follow the dropping of the search: setSearchString filters again and may select the
    // first row on the way, which this call then replaces with the wanted object or with nothing.
    controller->setSelectedObjects(object ? QVariantList{value} : QVariantList());
    // Looked up again because dropping the search changes the positions. It can still be -1, for
    // instance when the subclass's further condition excludes the object, and then nothing is
    // scrolled.
    const qint64 index = object ? controller->indexOfArrangedObject(value) : -1;
    if (index >= 0 && tableView_) {
        // An index in the controller's arrangement need not be the table's row, so the model
        // translates it; without a model the index itself serves.
        const int row = tableView_->tableModel() ? tableView_->tableModel()->rowForArrangedIndex(index) : int(index);
        tableView_->scrollRowToVisible(row);
    }
}

void SharedSubView_ArrayControllerList::deleteSelectedObjects(const char* deleteCallback, const char* allowsDeletingQuestion)
{
    PreferenceSavingArrayController* controller = arrayController_.data();
    // The question is asked once for the whole selection, and the callback must exist with one
    // argument. With three records selected, a yes leads to three separate callbacks; a no, or a
    // missing method, leads to none.
    if (!controller || !paneAnswersYes(allowsDeletingQuestion) || !paneAnswers(deleteCallback, 1)) return;
    // Taken first: the pane's deleting changes the selection.
    const QVariantList selected = controller->selectedObjects();
    for (const QVariant& object : selected) {
        // Values that do not hold a managed object are skipped, and the pane gets each record as
        // an ObjectRef.
        if (auto* record = Platform::objectFromVariant<Platform::ManagedObject>(object))
            callPane(deleteCallback, {QVariant::fromValue(Platform::ObjectRef(record))});
    }
}

bool SharedSubView_ArrayControllerList::aquaSelectionContextualTableViewPerformDeleteAction()
{
    performDelete();
    return true;
}

Platform::Menu* SharedSubView_ArrayControllerList::menuForSelectedObjects(const QVariantList& objects)
{
    if (objects.isEmpty()) return nullptr;
    // Replacing the menu destroys the previous one, so a pointer returned earlier must not be used
    // after this. An empty selection returns before this point and leaves the last menu alive.
    menu_.reset(buildMenuForSelectedObjects(objects));
    return menu_.get();
}

QObject* SharedSubView_ArrayControllerList::document() const
{
    PathPaneContainerController* container = pathPaneContainerController();
    return container ? container->document() : nullptr;
}

void SharedSubView_ArrayControllerList::editLabels(QObject*)
{
    // Without a document, or with one that does not answer the action, the call has no effect.
    if (QObject* doc = document(); doc && Platform::Menu::answersAction(doc, QStringLiteral("openEditLabelsSheet:")))
        Platform::Menu::sendAction(QStringLiteral("openEditLabelsSheet:"), doc, this);
}

bool SharedSubView_ArrayControllerList::paneAnswers(const char* name, int argumentCount) const
{
    return Platform::respondsToInformalMethod(functionPane(), name, argumentCount);
}

bool SharedSubView_ArrayControllerList::paneAnswersYes(const char* name) const
{
    QVariant answer;
    // A pane that lacks the method counts as answering no, because callPane then returns false and
    // the empty answer is not looked at.
    return callPane(name, {}, &answer) && answer.toBool();
}

bool SharedSubView_ArrayControllerList::callPane(const char* name, const QVariantList& args, QVariant* result) const
{
    return Platform::callInformalMethod(functionPane(), name, args, result);
}

QVariant SharedSubView_ArrayControllerList::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(250, 120));
    // FLT_MAX leaves the height practically unlimited, while the width stays between 250 and 400.
    if (key == QLatin1String("maxFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(400, FLT_MAX));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

void SharedSubView_ArrayControllerList::registerNib(const QString& nibName, const QString& entityName,
                                                    const QList<Platform::TableColumn>& columns)
{
    // The lambda runs later, when the nib is loaded, so it copies the entity name and the columns;
    // references would point to arguments that are long gone.
    Platform::Nib::registerNib(nibName, [entityName, columns](Platform::NibContext& context) {
        using namespace SharedSubView_ArrayControllerListFile;
        auto* content = context.make<ArrayControllerListContentView>(QRectF(0, 0, 300, 400));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        auto* controller = new PreferenceSavingArrayController({}, content);
        controller->setEntityName(entityName);
        controller->setAutomaticallyRearrangesObjects(true);
        auto* table = new AquaSelectionContextualTableView(content);
        table->setGeometry(content->rect());
        table->setTableModel(new Platform::ArrayControllerTableModel(controller, columns, table));
        table->setAllowsMultipleSelection(true);
        table->verticalHeader()->hide();
        content->followTable(table);
        // Last among the content's children, so that it goes after the table that shows it.
        controller->setParent(nullptr);
        // The controller was created under content before the table and would be destroyed before
        // it. Detaching and attaching again puts it behind the table, whose model still refers to
        // it.
        controller->setParent(content);
        context.addTopLevelObject(content);
        // This outlet is what contentView() relies on when the list looks for its table during
        // set-up.
        context.connectOutlet(context.owner(), QStringLiteral("contentView"), content);
    });
}

#include "moc_SharedSubView_ArrayControllerList.cpp"
