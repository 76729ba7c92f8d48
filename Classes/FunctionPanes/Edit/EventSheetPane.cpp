/*
 * Builds the pane for one event, shared by several kinds of event through a traits record that
 * supplies the strings, section classes, attribute key and owner functions. The pane finds its
 * event in the description's local attributes and hands it as root object to the edit sheet, whose
 * title and properties sections keep a reference and observe it. Bound controls write to the
 * event; a changed type then redraws the title and rebuilds the form. Deletion runs in a fixed
 * order: the sheet lets go of the event, the pane leaves its path, and then the event is removed.
 */
#include "Classes/FunctionPanes/Edit/EventSheetPane.h"

#include "Classes/Application/MainWindow.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/SharedSubView_EditSheetView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/DatePickerWidget.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/Foundation/LightBorderedDateCheckTextField.h"
#include "Classes/FunctionPanes/Edit/BasePersonAwareEditPane.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/SharedSubViews/EventMenus.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"

#include <algorithm>

namespace EventSheetPaneFile {

// One line of the form: the key of its label text and the event property its control is bound to.
// The position in the table is the row number, so the order has to agree with the TypeRow,
// DateRow, TempleRow and StatusRow constants, and the length with rowsWithLDS.
struct Row {
    const char* labelKey;
    const char* key;
};

// In row order; the last two only for LDS ordinances.
constexpr Row rows[] = {
    {"_TypeTextField", "type"},       {"_DateTextField", "date"},       {"_DescriptionTextField", "userDescription"},
    {"_AddressTextField", "address"}, {"_AgencyTextField", "agency"},   {"_CauseTextField", "cause"},
    {"_LDSTemplePopUp", "templeCodeIndex"}, {"_LDSStatusPopUp", "ldsStatus"},
};

// A reference can keep a deleted event in memory, so a pointer that is not null is not enough; the
// object must also still belong to a context.
bool isLive(const Platform::ManagedObject* object) { return object && !object->isDeleted() && object->managedObjectContext(); }

// Tells rows bound by selected tag from rows bound by value. bindControl and unbindControl must
// agree on this, or a binding would be left behind on a control that is going away.
bool isPopUpRow(qint64 row)
{
    using R = BaseEventSheetPane_EventPropertiesContentView;
    return row == R::TypeRow || row == R::TempleRow || row == R::StatusRow;
}

const Platform::BindingOptions& continuous()
{
    // One shared set of options, built on first use. With it a control writes to the event while
    // the user is still editing, not just when editing ends.
    static const Platform::BindingOptions options{{Platform::ContinuouslyUpdatesValueBindingOption, true}};
    return options;
}

} // namespace EventSheetPaneFile

namespace ESPF = EventSheetPaneFile;

// ---------------------------------------------------------------- the pane

BaseEventSheetPane::BaseEventSheetPane(FunctionPaneDescription* description, QObject* parent)
    : BaseFunctionPaneController(description, parent)
{
    // No nib: the sub-view container is the whole content.
    auto* content = new FunctionPaneContainerView(QRectF(0, 0, 300, 300));
    content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    content->setFunctionPaneController(this);
    setContentView(content);
}

BaseEventSheetPane::~BaseEventSheetPane() = default;

// Takes the traits as an argument so that the name and icon functions can find the event from a
// description alone, with no pane at hand. The result is null without a description, and callers
// have to allow for that.
Event* BaseEventSheetPane::eventOfDescription(const EventSheetPaneTraits& traits, FunctionPaneDescription* description)
{
    return description ? Platform::objectFromVariant<Event>(description->localFunctionPaneAttributes().value(traits.eventAttribute))
                       : nullptr;
}

Event* BaseEventSheetPane::event() const { return eventOfDescription(traits(), functionPaneDescription()); }

ButtonBarPopUpButton* BaseEventSheetPane::furtherActionsButton() const { return furtherActionsButton_.data(); }

ButtonBarButton* BaseEventSheetPane::showMapWidgetButton() const { return showMapWidgetButton_.data(); }

QString BaseEventSheetPane::displayNameFor(const EventSheetPaneTraits& traits, FunctionPaneDescription* description)
{
    QString name = Platform::localizedString(traits.displayNameKey, traits.displayNameTable);
    // The kind's name, then a space and the event's own type; without an event the kind's name
    // stands alone.
    if (Event* event = eventOfDescription(traits, description)) name += QLatin1Char(' ') + event->localizedEventTypeString();
    return name;
}

QImage BaseEventSheetPane::displayIconFor(const EventSheetPaneTraits& traits, FunctionPaneDescription* description)
{
    Event* event = eventOfDescription(traits, description);
    return event ? EventMenus::iconForEventKey(traits.kind, event->eventKey(), QSizeF(32, 32)) : QImage();
}

QVariant BaseEventSheetPane::classDefaultFor(const QString& key)
{
    // The edit sheet is the only sub-view, so the available and the open list are the same. The
    // layout key below is formed from the sub-view's name, and other keys go to the base class.
    if (key == QLatin1String("availableFunctionPaneNames") || key == QLatin1String("openFunctionPaneNames"))
        return QStringList{EditSheetSubViewName};
    if (key == EditSheetSubViewName + QLatin1String("_layoutGridPath")) return QStringLiteral("L;1.0;V");
    return BaseFunctionPaneController::classDefaultValueForKey(key);
}

bool BaseEventSheetPane::isPaneValidFor(const EventSheetPaneTraits& traits, FunctionPaneDescription* description)
{
    return BasePersonAwareEditPane::attributeIsLiveObject(description, traits.eventAttribute, traits.entityName);
}

EditSheetView* BaseEventSheetPane::editSheetView() const
{
    // Null as long as the container has no edit sheet under that name, so each caller tests the
    // result.
    auto* container = qobject_cast<FunctionPaneContainerView*>(contentView());
    auto* host = container ? dynamic_cast<SharedSubView_EditSheetView*>(container->functionPaneSubViewControllerWithName(EditSheetSubViewName))
                           : nullptr;
    return host ? host->editSheetView() : nullptr;
}

void BaseEventSheetPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    // The sheet gets its root object only now that the pane has been added. Without an event it is
    // rebuilt with an empty root.
    if (EditSheetView* sheet = editSheetView()) {
        Event* shown = event();
        sheet->rebuildWithRootObject(shown ? Platform::toVariant(shown) : QVariant());
    }
    // Counts every opening of the pane, even when there was no sheet or no event to show.
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(traits().paneName);
}

QVariant BaseEventSheetPane::objectToObserveForDisplayNameChange() const
{
    // The display name includes the event's type, so the event is the object whose changes can
    // make the name out of date.
    Event* shown = event();
    return shown ? Platform::toVariant(shown) : QVariant();
}

QList<Platform::ManagedObjectRef> BaseEventSheetPane::objectsToAddToToDo() const
{
    if (Event* shown = event()) return {Platform::ManagedObjectRef(shown)};
    return {};
}

void BaseEventSheetPane::populateBottomButtonBar(ButtonBar* bar)
{
    if (!bar) return;
    // The map widget reports itself unavailable on this system, so there is no map button.
    const QString table = traits().stringsTable;
    auto* actions = new ButtonBarPopUpButton(Platform::Images::imageNamed(QStringLiteral("EditObjectButton")),
                                             Platform::localizedString(QStringLiteral("_FurtherActionsButton"), table), QString(),
                                             nullptr, QString());
    furtherActionsButton_ = actions;
    bar->addView(actions, true, int(ButtonBarPositionCenter));
    auto* menu = new Platform::Menu(QString(), actions);
    // The item is aimed at this pane, so choosing it runs deleteEvent here.
    menu->addItemWithTitle(Platform::localizedString(QStringLiteral("_DeleteEvent"), table), QStringLiteral("deleteEvent:"))
        ->setTarget(this);
    actions->setMenu(menu);
    // The base class comes last, so whatever it adds follows the actions button.
    BaseFunctionPaneController::populateBottomButtonBar(bar);
}

QStringList BaseEventSheetPane::contentSubViewClassNamesForEditSheetView(EditSheetView*)
{
    const EventSheetPaneTraits& t = traits();
    // Only the first two sections depend on the kind of event; the other seven are the same for
    // all kinds.
    return {t.titleSectionClass,
            t.propertiesSectionClass,
            QStringLiteral("SharedEditSheetContentSubView_LabelsContentView"),
            QStringLiteral("SharedEditSheetContentSubView_PlaceContentView"),
            QStringLiteral("SharedEditSheetContentSubView_MediaContentView"),
            QStringLiteral("SharedEditSheetContentSubView_NotesContentView"),
            QStringLiteral("SharedEditSheetContentSubView_SourcesContentView"),
            QStringLiteral("SharedEditSheetContentSubView_ChangeAndCreationDate"),
            QStringLiteral("SharedEditSheetContentSubView_ToDosContentView")};
}

void BaseEventSheetPane::editSheetViewRequestsEditForObject(QObject*, QVariant object)
{
    const FunctionPaneDescriptionRef description =
        ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(Platform::objectFromVariant<BaseObject>(object));
    // An object with no edit pane of its own, or a pane outside a path, makes the request do
    // nothing.
    if (description && pathPaneContainerController()) pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

void BaseEventSheetPane::deleteEvent(QObject*)
{
    const EventSheetPaneTraits& t = traits();
    // Keeps the event in memory through the whole method, although the sheet and the pane give it
    // up on the way.
    const EventRef held(event());
    if (!ESPF::isLive(held.get())) return;
    // Looked up before anything is removed, while the event still leads to its owner. The traits
    // may have no such function; the owner is then null.
    const BaseObjectRef owner = t.ownerOfEvent ? t.ownerOfEvent(held.get()) : BaseObjectRef();
    // Fetched now because a deleted event may no longer name its context, and the context is
    // needed to the end.
    Platform::ManagedObjectContext* context = held->managedObjectContext();
    // The pane goes at the end of this pass at the earliest (the path retires
    // it), but nothing below may rely on it once it has left the path.
    const QPointer<BaseEventSheetPane> self(this);
    // The sheet is told first, so that it does not go on showing an event that is about to
    // disappear.
    if (EditSheetView* sheet = editSheetView()) sheet->currentRootObjectHasBecomeInvalid();
    if (PathPaneContainerController* path = pathPaneContainerController()) path->removeLastFunctionPane();
    {
        // The removal (the owner's cached dates included) is one undo step.
        Platform::UndoGrouping group(context);
        // The owner's own removal is tried first. If there is no owner, no removal function, or
        // the function returns false, the event is deleted directly from the context.
        if (!owner || !t.removeEventFromOwner || !t.removeEventFromOwner(owner.get(), held.get())) context->deleteObject(held.get());
        // Processed inside the group, so that the resulting changes are recorded in the same undo
        // step.
        context->processPendingChanges();
    }
    // A pane that could not leave the path (the first one) shows nothing.
    if (self && self->pathPaneContainerController())
        if (EditSheetView* sheet = self->editSheetView()) sheet->rebuildWithRootObject(QVariant());
}

void BaseEventSheetPane::openMapWidget(QObject*)
{
    // The map widget is not available on this system (no map button is made).
    BaseFloatingWidget::closeCurrentTopmostWidget();
}

// ---------------------------------------------------------------- the title section

BaseEventSheetPane_TitleContentView::BaseEventSheetPane_TitleContentView() = default;

BaseEventSheetPane_TitleContentView::~BaseEventSheetPane_TitleContentView()
{
    // The observer's callback captures this and the event can outlive the section, so the
    // observation has to end here.
    if (event_) event_->removeObserver(this);
}

void BaseEventSheetPane_TitleContentView::initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView)
{
    // Taken before the base class sets itself up, so that title() already has its event if it is
    // asked for during that time.
    if (contentView) event_ = EventRef(Platform::objectFromVariant<Event>(contentView->rootObject()));
    BaseLargeTitleContentSubView::initWithEditSheetView(editSheetView, contentView);
    if (!event_) return;
    // The title is the type with the date: both retitle it.
    for (const QString& key : {QStringLiteral("type"), QStringLiteral("date")})
        event_->addObserver(this, key, Platform::KeyValueObservingOptionNew,
                            [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                                if (!ESPF::isLive(event_.get())) return;   // on its way out with its page
                                ++observedChanges_;
                                // title() reads the event afresh on each call, so no text has to
                                // be updated here.
                                setNeedsDisplay(true);
                            });
}

QString BaseEventSheetPane_TitleContentView::title() const { return event_ ? event_->objectDescription() : QString(); }

BaseObjectRef BaseEventSheetPane_TitleContentView::objectForMedia() const { return BaseObjectRef(event_.get()); }

// ---------------------------------------------------------------- the properties form

BaseEventSheetPane_EventPropertiesContentView::BaseEventSheetPane_EventPropertiesContentView() = default;

BaseEventSheetPane_EventPropertiesContentView::~BaseEventSheetPane_EventPropertiesContentView()
{
    if (event_) event_->removeObserver(this);
    // unbindControl reaches the date field's inner field: run it while this class still exists.
    releaseAllControls();
}

void BaseEventSheetPane_EventPropertiesContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                          EditSheetViewContentView* contentView)
{
    // The event must be known before the base class runs: without it there are no controls, and
    // the number of rows depends on it too.
    if (contentView) event_ = EventRef(Platform::objectFromVariant<Event>(contentView->rootObject()));
    BaseEditSheetControlMatrixContentSubView::initWithEditSheetView(editSheetView, contentView);
    if (!event_) return;
    // The type decides whether the two LDS rows exist and which status menu fits, so a change
    // rebuilds the whole form and not just one control.
    event_->addObserver(this, QStringLiteral("type"), Platform::KeyValueObservingOptionNew,
                        [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                            // After the change has been handled: the type pop-up's own binding is
                            // still writing it, and the rebuild unbinds that pop-up. Dies with the section.
                            Platform::RunLoop::main().callAtEndOfPass(this, QStringLiteral("rebuildForType"), [this] {
                                // A deleted event (its type is cleared on removal) keeps its form until the page goes.
                                if (ESPF::isLive(event_.get())) rebuildControls();
                            });
                        });
}

QString BaseEventSheetPane_EventPropertiesContentView::keyOfRow(qint64 row)
{
    // Checked against the full table, not against the rows now shown, so the temple and status
    // rows have a key even while the event is not an LDS one.
    return row >= 0 && row < rowsWithLDS ? QString::fromLatin1(ESPF::rows[row].key) : QString();
}

QString BaseEventSheetPane_EventPropertiesContentView::title() const
{
    return Platform::localizedString(traits().propertiesTitleKey, traits().stringsTable);
}

qint64 BaseEventSheetPane_EventPropertiesContentView::numberOfControlRows() const
{
    // Without an event the shorter form is assumed.
    return event_ && event_->isLDSEvent() ? rowsWithLDS : rowsWithoutLDS;
}

QWidget* BaseEventSheetPane_EventPropertiesContentView::controlForRow(qint64 row, qint64 column)
{
    // Null means no control at this place: a row beyond the present form, a missing event or,
    // further down, a column other than label and control.
    if (row < 0 || row >= numberOfControlRows() || !event_) return nullptr;
    if (column == 0)
        return standardLabelTextFieldWithLabel(Platform::localizedString(QString::fromLatin1(ESPF::rows[row].labelKey), traits().stringsTable));
    if (column != 1) return nullptr;
    switch (row) {
    case TypeRow:
        return standardPopUpButtonWithMenu(EventMenus::eventMenu(traits().kind));
    case DateRow:
        return new LightBorderedDateCheckTextField(QRectF(0, 0, 200, 24));
    case TempleRow:
    case StatusRow: {
        // The temple menu is the same for every event, but the status menu is made for the event's
        // key and would be wrong after a change of type without a rebuild.
        auto* button = new LightBorderedPopUpButton(QRectF(0, 0, 200, 24));
        button->setMenu(row == TempleRow ? EventLDSSupportMenus::ldsTempleMenu()
                                         : EventLDSSupportMenus::ldsStatusMenuForEventKey(event_->eventKey()));
        return button;
    }
    default:
        return standardTextField();
    }
}

void BaseEventSheetPane_EventPropertiesContentView::bindControl(QWidget* control, qint64 row, qint64 column)
{
    // Labels in column 0 are never bound.
    if (!control || column != 1 || !event_ || row < 0 || row >= numberOfControlRows()) return;
    const QVariant observed = Platform::toVariant(event_.get());
    const QString key = keyOfRow(row);
    if (row == DateRow) {
        // The date control wraps a text field, and the binding belongs to that inner field;
        // unbindControl has to reach for the same one.
        if (auto* date = qobject_cast<LightBorderedDateCheckTextField*>(control))
            date->textFieldForBindings()->bind(Platform::ValueBinding, observed, key, ESPF::continuous());
        return;
    }
    // Pop-ups exchange the tag of the chosen item, the remaining rows their value. Of the pop-ups
    // only the type asks for continuous updates.
    if (row == TypeRow)
        Platform::bind(control, Platform::SelectedTagBinding, observed, key, ESPF::continuous());
    else if (ESPF::isPopUpRow(row))
        Platform::bind(control, Platform::SelectedTagBinding, observed, key);
    else
        Platform::bind(control, Platform::ValueBinding, observed, key, ESPF::continuous());
}

void BaseEventSheetPane_EventPropertiesContentView::unbindControl(QWidget* control, qint64 row, qint64 column)
{
    if (!control || column != 1) return;
    if (row == DateRow) {
        if (auto* date = qobject_cast<LightBorderedDateCheckTextField*>(control))
            Platform::unbind(date->textFieldForBindings(), Platform::ValueBinding);
        return;
    }
    // Tested against the full table on purpose. When an LDS event changes to another type,
    // numberOfControlRows has already dropped the last two rows, yet their old controls are still
    // bound and must be released in the rebuild.
    if (row < 0 || row >= rowsWithLDS) return;
    Platform::unbind(control, ESPF::isPopUpRow(row) ? Platform::SelectedTagBinding : Platform::ValueBinding);
}

QRectF BaseEventSheetPane_EventPropertiesContentView::controlFrameOfControl(QWidget* control, const QRectF& bounds, qint64 row,
                                                                            qint64 column)
{
    // Labels are fitted to their text; controls keep the standard frame of the base class.
    if (column == 0) return sizeToFitStandardTextFieldLabel(control, bounds);
    return BaseEditSheetControlMatrixContentSubView::controlFrameOfControl(control, bounds, row, column);
}

float BaseEventSheetPane_EventPropertiesContentView::percentageWidthOfColumn(qint64 column, qint64 width)
{
    // Columns 0 and 1 share the width: with 400 in all and labels that need 100, the result is
    // 0.25 for the labels and 0.75 for the controls. Other columns are left to the base class.
    if (column != 0 && column != 1) return BaseEditSheetControlMatrixContentSubView::percentageWidthOfColumn(column, width);
    // Without a width (or a label) the labels get nothing and the controls everything.
    const float labels = width > 0 ? float(std::max<qint64>(0, optimalWidthOfColumn(0))) / float(width) : 0.0f;
    // The second share is the remainder of the first, so that the two add up to the whole width.
    return column == 0 ? labels : 1.0f - labels;
}

QWidget* BaseEventSheetPane_EventPropertiesContentView::controlOfRow(qint64 row) const
{
    // Null until the matrix has been built, and also for a row outside it or a matrix without a
    // control column.
    if (!hasControlMatrix() || row < 0 || row >= numberOfRows() || numberOfColumns() < 2) return nullptr;
    return getControlAtRow(row, 1);
}

LightBorderedPopUpButton* BaseEventSheetPane_EventPropertiesContentView::popUpOfRow(qint64 row) const
{
    // Null as well when the row holds another kind of control, such as the date field.
    return qobject_cast<LightBorderedPopUpButton*>(controlOfRow(row));
}

#include "moc_EventSheetPane.cpp"
