/*
 * Runs a sectioned list inside a pane: it connects an outline, a fetch controller, a search field
 * and the user defaults, and leaves what is listed to its subclasses. Work comes in two stages.
 * Set-up finds the outline and starts observing the sections setting; once the pane has been
 * added, the fetch controller is built, configured by the subclass and told to fetch. From then on
 * typed text, the setting and selection changes all pass through that controller. The destructor
 * undoes the connections before it drops the controller.
 */
#include "Classes/SharedSubViews/SharedSubView_SectionedObjectList.h"

#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Platform/Base/InformalProtocol.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"

#include <QResizeEvent>
#include <cfloat>

using namespace Platform;

namespace SharedSubView_SectionedObjectListFile {

// The nib's content view: its outline always fills it.
class ListContentView : public View {
public:
    using View::View;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        View::resizeEvent(event);
        // Only direct children are resized, so an outline nested deeper would keep its own
        // geometry.
        for (auto* outline : findChildren<AquaSelectionContextualOutlineView*>(Qt::FindDirectChildrenOnly))
            outline->setGeometry(rect());
    }
};

} // namespace SharedSubView_SectionedObjectListFile

using namespace SharedSubView_SectionedObjectListFile;

SharedSubView_SectionedObjectList::SharedSubView_SectionedObjectList(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

SharedSubView_SectionedObjectList::~SharedSubView_SectionedObjectList()
{
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    if (sectionsObserverToken_) defaults->removeObserver(sectionsObserverToken_);
    if (SectionedFetchController* controller = sectionedFetchController_.get()) {
        // The subclass part is already destroyed at this point, so a selection notice arriving now
        // would call the pure virtual selectedObjectDidChange. The observation therefore ends
        // before the controller is reset.
        if (selectionObserverToken_) controller->removeObserver(selectionObserverToken_);
    }
    // The field is not owned and may have been given another delegate since, so the delegate is
    // cleared only while it is still this list.
    if (TextField* field = externalProvidedSearchField_.data(); field && field->delegate() == this)
        field->setDelegate(nullptr);
    if (AquaSelectionContextualOutlineView* outline = outlineView_.data()) {
        outline->setContextualMenuDelegate(nullptr);
        outline->setKeyboardDelegate(nullptr);
        outline->setTarget(nullptr);
    }
    // The controller is the outline's data source: it goes first.
    sectionedFetchController_.reset();
}

void SharedSubView_SectionedObjectList::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(containerView);
    // Without a content view or an outline in it the pointer stays null, and
    // pathPaneContainerControllerDidFinishAddingPane then builds no fetch controller.
    if (View* content = contentView()) outlineView_ = content->findChild<AquaSelectionContextualOutlineView*>();
    if (AquaSelectionContextualOutlineView* outline = outlineView_.data()) {
        outline->setContextualMenuDelegate(this);
        outline->setKeyboardDelegate(this);
        outline->setTarget(this);
        outline->setDoubleAction(QStringLiteral("rowDoubleClicked:"));
    }
    // The key comes from the subclass's listKey, so this cannot move into the constructor, where
    // that override is not yet reachable. No first notice is asked for, because the setting is
    // read when the controller is made.
    sectionsObserverToken_ = UserDefaults::standardUserDefaults()->addObserver(
        this, usesSectionsKey(), 0, [this](KeyValueCoding*, const QString&, const KeyValueChange&) { sectionsSettingDidChange(); });
}

void SharedSubView_SectionedObjectList::sectionsSettingDidChange()
{
    SectionedFetchController* controller = sectionedFetchController_.get();
    if (!controller) return;
    // The setting says whether to use sections and the controller whether not to, hence the
    // negation: true in the defaults becomes false here. The fetch that follows rebuilds the list
    // under the new choice.
    controller->setDoNotUseSections(
        !UserDefaults::standardUserDefaults()->boolForKey(usesSectionsKey()));
    controller->performInitialFetchRequest();
}

void SharedSubView_SectionedObjectList::setExternalProvidedSearchField(TextField* field)
{
    if (externalProvidedSearchField_ == field) return;
    // The old field is let go before the new one is taken. A null field just releases the old one.
    if (TextField* old = externalProvidedSearchField_.data(); old && old->delegate() == this) old->setDelegate(nullptr);
    externalProvidedSearchField_ = field;
    if (field) field->setDelegate(this);
}

void SharedSubView_SectionedObjectList::controlTextDidChange(QObject* notification)
{
    Q_UNUSED(notification);
    SectionedFetchController* controller = sectionedFetchController_.get();
    TextField* field = externalProvidedSearchField_.data();
    if (!controller || !field) return;
    applySearchText(*controller, field->stringValue());
}

void SharedSubView_SectionedObjectList::applySearchText(SectionedFetchController& controller, const QString& text)
{
    controller.setSearchString(text);
}

void SharedSubView_SectionedObjectList::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseFunctionPaneContainerSubViewController::pathPaneContainerControllerDidFinishAddingPane();
    AquaSelectionContextualOutlineView* outline = outlineView_.data();
    ManagedObjectContext* context = managedObjectContext();
    // The last condition keeps a second call from replacing a controller that is already observed
    // and in use.
    if (!outline || !context || sectionedFetchController_) return;
    configureColumns();
    const QList<SectionedFetchController::ColumnInformation> columns = makeColumnInformation();
    // Everything up to the fetch below prepares the controller: columns, default sort, preferences
    // key, sections and search keys have to be in place before the first rows are loaded.
    sectionedFetchController_ = std::make_unique<SectionedFetchController>(context, entityName(), outline, columns);
    SectionedFetchController& controller = *sectionedFetchController_;
    controller.setColumnForGroupHeaders(columns.value(defaultColumnIndex()));
    controller.setDefaultSortColumn(columns.value(defaultColumnIndex()));
    controller.setKeyForPreferences(listKey());
    controller.setDoNotUseSections(
        !UserDefaults::standardUserDefaults()->boolForKey(usesSectionsKey()));
    configureFetchController(controller);
    // Observing starts after the subclass's configuration but before the fetch, so the selection
    // made by the first fetch is reported to the subclass.
    selectionObserverToken_ = controller.addObserver(
        this, QStringLiteral("selectedObject"), 0, [this](KeyValueCoding*, const QString&, const KeyValueChange&) {
            // The controller is looked up through the member at each notice instead of being
            // captured, so a notice without a controller is ignored.
            if (SectionedFetchController* c = sectionedFetchController_.get()) selectedObjectDidChange(c->selectedObject().get());
        });
    if (const ManagedObjectRef first = objectToSelectInitiallyFromPane()) controller.setObjectToSelectInitially(first.get());
    outline->sizeToFit();
    if (usesDelayedInitialFetch())
        controller.performDelayedInitialFetchRequest();
    else
        controller.performInitialFetchRequest();
}

void SharedSubView_SectionedObjectList::subViewWillBeRemoved()
{
    BaseFunctionPaneContainerSubViewController::subViewWillBeRemoved();
    // The controller still exists here, as only the destructor drops it. A list whose controller
    // was never built has nothing to save.
    if (SectionedFetchController* controller = sectionedFetchController_.get()) controller->savePreferences();
}

bool SharedSubView_SectionedObjectList::aquaSelectionContextualTableViewPerformDeleteAction()
{
    performDelete();
    return true;
}

Menu* SharedSubView_SectionedObjectList::menuForSelectedObjects(const QVariantList& objects)
{
    QList<ManagedObjectRef> selected;
    for (const QVariant& item : objects) {
        // Items that are not managed objects are left out. If nothing remains, no menu is built,
        // so buildMenuForSelectedObjects can count on at least one object.
        if (auto* object = objectFromVariant<ManagedObject>(item)) selected << ManagedObjectRef(object);
    }
    if (selected.isEmpty()) return nullptr;
    return buildMenuForSelectedObjects(selected);
}

// The result follows the rows from top to bottom, not the order of selecting. Selected rows
// without a managed object are skipped: with a section row 0 and families in rows 1 and 2 all
// selected, two objects come back.
QList<ManagedObjectRef> SharedSubView_SectionedObjectList::selectedObjects() const
{
    QList<ManagedObjectRef> result;
    AquaSelectionContextualOutlineView* outline = outlineView_.data();
    if (!outline || !outline->selectionModel()) return result;
    QList<int> rows;
    for (int row = 0; row < outline->numberOfRows(); ++row) {
        if (outline->selectionModel()->isSelected(outline->indexOfRow(row))) rows << row;
    }
    for (int row : std::as_const(rows)) {
        if (auto* object = objectFromVariant<ManagedObject>(outline->itemAtRow(row))) result << ManagedObjectRef(object);
    }
    return result;
}

QVariant SharedSubView_SectionedObjectList::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(250, 120));
    if (key == QLatin1String("maxFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(2000, FLT_MAX));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

bool SharedSubView_SectionedObjectList::paneAnswers(const char* name, int argumentCount) const
{
    return respondsToInformalMethod(functionPane(), name, argumentCount);
}

bool SharedSubView_SectionedObjectList::paneAnswersYes(const char* name) const
{
    QVariant answer;
    // A missing method ends the expression before the answer is read, and an empty answer converts
    // to false, so only a real yes counts.
    return callPane(name, {}, &answer) && answer.toBool();
}

bool SharedSubView_SectionedObjectList::callPane(const char* name, const QVariantList& args, QVariant* result) const
{
    return callInformalMethod(functionPane(), name, args, result);
}

void SharedSubView_SectionedObjectList::registerNib(const QString& nibName, const QList<TableColumn>& columns)
{
    // The block runs later, when a nib is loaded, so it holds its own copy of the columns instead
    // of a reference to the caller's list.
    Nib::registerNib(nibName, [columns](NibContext& context) {
        auto* content = context.make<ListContentView>(QRectF(0, 0, 300, 400));
        content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        auto* outline = new AquaSelectionContextualOutlineView(content);
        outline->setGeometry(content->rect());
        outline->setAllowsMultipleSelection(true);
        for (const TableColumn& column : columns) outline->addTableColumn(column);
        // The columns share what the pane gives the list, so that all of them stay in sight.
        outline->setColumnAutoresizingStyle(TableColumnAutoresizingStyle::Uniform);
        context.addTopLevelObject(content);
        // This outlet gives the owner its content view, in which initWithFunctionPaneContainerView
        // then looks for the outline.
        context.connectOutlet(context.owner(), QStringLiteral("contentView"), content);
    });
}

#include "moc_SharedSubView_SectionedObjectList.cpp"
