/*
 * Keeps a family list and an edit sheet in step, with the list's selection as the way in.
 * Commands, family bars, widgets, Handoff and new pane descriptions set the selected family of the
 * list; sectionedFamilyList then records history, stores the family in the pane description,
 * rebuilds the sheet and updates the buttons. Two members carry state into that callback: the
 * updating flag, which holds back the history snapshot, and the animation rectangle, which serves
 * one rebuild and is then cleared. Families are created and removed through ContextAdditions
 * inside an undo grouping.
 */
#include "Classes/FunctionPanes/Edit/EditFamilySheetPane.h"

#include "Classes/FunctionPanes/Edit/EditFamilySheetPaneNoFamilyPlaceholderView.h"
#include "Classes/FunctionPanes/Edit/EditFamilySheetPane_ChildsBorderBarView.h"
#include "Classes/FunctionPanes/Edit/EditFamilySheetPane_ParentsBorderBarView.h"

#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Application/MyDocumentController.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/SharedSubView_EditSheetView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

namespace EditFamilySheetPaneFile {

QString text(const QString& key) { return Platform::localizedString(key, EditFamilySheetPane::StringsTable); }

// These names are both the default sub-views and the keys by which editSheetView() and
// familyList() find their controllers. The layout keys in classDefaultValueForKey spell them out
// again, so a renamed sub-view needs a change there too.
const QString editSheetSubView = QStringLiteral("SharedSubView_EditSheetView");
const QString familyListSubView = QStringLiteral("SharedSubView_SectionedFamilyList");
// Shared by the section list and the width override, which compares names as text; two separate
// spellings could drift apart and lose the media section its width.
const QString mediaSection = QStringLiteral("SharedEditSheetContentSubView_MediaContentView");

Family* familyOf(const QVariant& value) { return Platform::objectFromVariant<Family>(value); }

// The null test has to stay first because it guards the two calls after it. A family that was
// deleted, or that no longer belongs to a context, does not count as live.
bool isLiveFamily(const Family* family) { return family && !family->isDeleted() && family->managedObjectContext(); }

} // namespace EditFamilySheetPaneFile

namespace EFSP = EditFamilySheetPaneFile;

using Platform::ManagedObjectRef;

EditFamilySheetPane::EditFamilySheetPane(FunctionPaneDescription* description, QObject* parent)
    : BasePersonAwareEditPane(description, parent)
{
}

EditFamilySheetPane::~EditFamilySheetPane() = default;

void EditFamilySheetPane::registerNib() { registerPaneNib(PaneName); }

// ---------------------------------------------------------------- class operations

QString EditFamilySheetPane::displayNameWithDescription(FunctionPaneDescription* description)
{
    // A null description, a missing family or an empty family name leaves the bare localized pane
    // name, with no trailing space.
    QString name = EFSP::text(QStringLiteral("_EditFamilySheetPaneName"));
    if (description)
        if (Family* family = EFSP::familyOf(description->localFunctionPaneAttributes().value(FamilyAttribute)))
            if (const QString familyName = family->familyName(); !familyName.isEmpty()) name += QLatin1Char(' ') + familyName;
    return name;
}

QImage EditFamilySheetPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("EditFamilyMaskIcon"));
}

QVariant EditFamilySheetPane::classDefaultValueForKey(const QString& key)
{
    // Both keys get the same list, so by default each available sub-view is also open.
    if (key == QLatin1String("availableFunctionPaneNames") || key == QLatin1String("openFunctionPaneNames"))
        return QStringList{EFSP::editSheetSubView, EFSP::familyListSubView};
    if (key == QLatin1String("SharedSubView_EditSheetView_layoutGridPath")) return QStringLiteral("L;0.8;V");
    if (key == QLatin1String("SharedSubView_SectionedFamilyList_layoutGridPath")) return QStringLiteral("R");
    // Keys without a default of their own here are answered by the base class.
    return BasePersonAwareEditPane::classDefaultValueForKey(key);
}

bool EditFamilySheetPane::isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description)
{
    return attributeIsLiveObject(description, FamilyAttribute, QStringLiteral("Family"));
}

Family* EditFamilySheetPane::familyForHandoffUserInformation(const QVariantMap& userInfo, Platform::ManagedObjectContext* context)
{
    return handoffObject<Family>(userInfo, QStringLiteral("familyID"), context, "family");
}

bool EditFamilySheetPane::canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document)
{
    // The cast gives null for a null document or one of another class, so the && stops before a
    // context is asked for.
    auto* myDocument = qobject_cast<MyDocument*>(document);
    return myDocument && familyForHandoffUserInformation(userInfo, myDocument->managedObjectContext());
}

// ---------------------------------------------------------------- sub-views

EditSheetView* EditFamilySheetPane::editSheetView() const
{
    // The cast turns a missing controller, or one of another class, into null, so callers must
    // test the sheet before using it.
    auto* host = dynamic_cast<SharedSubView_EditSheetView*>(subViewControllerNamed(EFSP::editSheetSubView));
    return host ? host->editSheetView() : nullptr;
}

SharedSubView_SectionedFamilyList* EditFamilySheetPane::familyList() const
{
    return dynamic_cast<SharedSubView_SectionedFamilyList*>(subViewControllerNamed(EFSP::familyListSubView));
}

Family* EditFamilySheetPane::selectedFamily() const
{
    // Asks the list and not currentFamily_. The two can differ: when the list loses its selection
    // in a tree that still has families, sectionedFamilyList returns early and currentFamily_
    // keeps the family on the sheet.
    SharedSubView_SectionedFamilyList* list = familyList();
    return list ? list->selectedFamily() : nullptr;
}

QList<ManagedObjectRef> EditFamilySheetPane::objectsToAddToToDo() const
{
    if (Family* family = selectedFamily()) return {ManagedObjectRef(family)};
    return {};
}

QVariant EditFamilySheetPane::objectToObserveForDisplayNameChange() const
{
    // Reads the family from the description, not from the list. The answer therefore changes as
    // soon as sectionedFamilyList writes the attribute, which is why the observer is removed
    // before that write and added again after it.
    Family* family = functionPaneDescription() ? EFSP::familyOf(functionPaneDescription()->localFunctionPaneAttributes().value(FamilyAttribute))
                                               : nullptr;
    return family ? Platform::toVariant(family) : QVariant();
}

QStringList EditFamilySheetPane::keysForObjectToObserveForDisplayNameChange() const
{
    return {QStringLiteral("man.fullName"), QStringLiteral("woman.fullName")};
}

// ---------------------------------------------------------------- bottom bar

void EditFamilySheetPane::populateBottomButtonBar(ButtonBar* bar)
{
    if (!bar) return;
    // Actions are given as text: the name of an invokable method of this pane, with a colon for
    // its sender argument. Renaming such a method means changing the text as well, as the compiler
    // does not check it.
    auto list = new ButtonBarButton(Platform::Images::imageNamed(QStringLiteral("OpenLargeFamiliesListWidget")),
                                    EFSP::text(QStringLiteral("_OpenLargeFamiliesListWidget")), QString(), this,
                                    QStringLiteral("openLargeFamiliesListWidget:"));
    // The button members are QPointers, which turn null when the button is destroyed, so each use
    // has to test them first.
    showLargeFamiliesListButton_ = list;
    bar->addView(list, true, int(ButtonBarPositionRight));
    // Kept for pathPaneContainerControllerDidFinishAddingPane, which hands it to the family list;
    // the list shows no search field of its own in this pane.
    searchField_ = addSearchFieldToBar(bar, 140);

    auto button = [this, bar](const char* image, const QString& label, const char* action) {
        auto* b = new ButtonBarButton(Platform::Images::imageNamed(QLatin1String(image)), label, QString(), this,
                                      QLatin1String(action));
        bar->addView(b, true, int(ButtonBarPositionCenter));
        return b;
    };
    showPersonContextWidgetButton_ =
        button("OpenPersonContextWidget", EFSP::text(QStringLiteral("_OpenPersonContextViewWidget")), "openPersonContextWidget:");
    // The registry is asked while the bar is being built. Without the class the member stays null,
    // and updateButtonsForSelection passes over it.
    if (Platform::ClassRegistry::shared().classNamed<HistoryWidgetClass>(QStringLiteral("HistoryWidget")))
        showHistoryWidgetButton_ = button("OpenHistoryWidget", EFSP::text(QStringLiteral("_OpenHistoryWidget")), "openHistoryWidget:");
    // The map widget reports itself unavailable on this system, so there is no map button.

    auto* actions = new ButtonBarPopUpButton(Platform::Images::imageNamed(QStringLiteral("FurtherActionsButton")),
                                             EFSP::text(QStringLiteral("_FurtherActionsButton")), QString(), nullptr, QString());
    furtherActionsButton_ = actions;
    bar->addView(actions, true, int(ButtonBarPositionCenter));
    auto* menu = new Platform::Menu(QString(), actions);
    // The target matters for more than the call: validateMenuItem judges only items whose target
    // is this pane and lets others through as enabled.
    menu->addItemWithTitle(EFSP::text(QStringLiteral("_AddNewFamily")), QStringLiteral("addFamily:"))->setTarget(this);
    menu->addItem(Platform::MenuItem::separatorItem());
    menu->addItemWithTitle(EFSP::text(QStringLiteral("_DeleteFamily")), QStringLiteral("deleteFamily:"))->setTarget(this);
    actions->setMenu(menu);

    // Runs before the button update so that buttons added by the base class also get the right
    // state from the start.
    BasePersonAwareEditPane::populateBottomButtonBar(bar);
    updateButtonsForSelection(selectedFamily() != nullptr);
}

void EditFamilySheetPane::updateButtonsForSelection(bool hasFamily)
{
    // The cast gives the braced list a single element type, which the loop needs. Null entries
    // stand for buttons the bar does not have.
    for (ButtonBarButton* button : {showPersonContextWidgetButton_.data(), showMapWidgetButton_.data(),
                                    showHistoryWidgetButton_.data(), static_cast<ButtonBarButton*>(furtherViewsButton())})
        if (button) button->setEnabled(hasFamily);
    if (ButtonBarButton* toDo = toDoButtonForBottomBar()) toDo->setEnabled(hasFamily);
    // Stays enabled without a family because its menu holds the command that adds one;
    // validateMenuItem then turns off the entries that need a selection.
    if (furtherActionsButton_) furtherActionsButton_->setEnabled(true);
}

bool EditFamilySheetPane::validateMenuItem(Platform::MenuItem* item)
{
    // Items aimed at another target are not this pane's to judge and stay enabled.
    if (!item || item->target() != this) return true;
    return selectedFamily() || item->action() == QLatin1String("addFamily:");
}

// ---------------------------------------------------------------- pane framework

bool EditFamilySheetPane::canUpdateWithFunctionPaneDescription(FunctionPaneDescription* description) const
{
    // The name is compared first, so a description meant for another pane is refused even when it
    // carries a live family.
    if (!description || description->functionPaneName() != PaneName) return false;
    return EFSP::isLiveFamily(EFSP::familyOf(description->localFunctionPaneAttributes().value(FamilyAttribute)));
}

void EditFamilySheetPane::updateWithFunctionPaneDescription(FunctionPaneDescription* description)
{
    // The flag covers both the base update and the selection in the list, so a selection callback
    // arriving in between takes no history snapshot. It is reset only by the last line, so an
    // early return added here would have to reset it too. The description must not be null;
    // canUpdateWithFunctionPaneDescription is the check to make beforehand.
    isCurrentlyUpdatingFunctionPaneDescription_ = true;
    BasePersonAwareEditPane::updateWithFunctionPaneDescription(description);
    if (SharedSubView_SectionedFamilyList* list = familyList())
        list->setSelectedFamily(EFSP::familyOf(description->localFunctionPaneAttributes().value(FamilyAttribute)));
    isCurrentlyUpdatingFunctionPaneDescription_ = false;
}

void EditFamilySheetPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BasePersonAwareEditPane::pathPaneContainerControllerDidFinishAddingPane();
    // The field exists only once populateBottomButtonBar has run; before that the list would be
    // given null.
    if (SharedSubView_SectionedFamilyList* list = familyList()) list->setExternalProvidedSearchField(searchField_.data());
    countPaneUse();
}

QVariantMap EditFamilySheetPane::handoffUserInformation() const
{
    QVariantMap info;
    // The key must stay the one that familyForHandoffUserInformation reads. With no family
    // selected the map stays empty.
    if (Family* family = selectedFamily()) info.insert(QStringLiteral("familyID"), family->objectIDString());
    return info;
}

void EditFamilySheetPane::updateWithHandoffUserInformation(const QVariantMap& userInfo)
{
    // The ID is looked up in this pane's own context. If it finds no family there, the present
    // selection stays.
    if (Family* family = familyForHandoffUserInformation(userInfo, managedObjectContext()))
        if (SharedSubView_SectionedFamilyList* list = familyList()) list->setSelectedFamily(family);
}

// ---------------------------------------------------------------- the sheet's delegate

QStringList EditFamilySheetPane::contentSubViewClassNamesForEditSheetView(EditSheetView*)
{
    return {QStringLiteral("EditFamilySheetPane_TitleContentView"),
            QStringLiteral("EditFamilySheetPane_ManContentView"),
            QStringLiteral("EditFamilySheetPane_WomanContentView"),
            QStringLiteral("EditFamilySheetPane_FamilyEventsContentView"),
            QStringLiteral("SharedEditSheetContentSubView_LabelsContentView"),
            EFSP::mediaSection,
            QStringLiteral("SharedEditSheetContentSubView_NotesContentView"),
            QStringLiteral("SharedEditSheetContentSubView_SourcesContentView"),
            QStringLiteral("SharedEditSheetContentSubView_Associates"),
            QStringLiteral("SharedEditSheetContentSubView_ChangeAndCreationDate"),
            QStringLiteral("SharedEditSheetContentSubView_ToDosContentView")};
}

BaseEditSheetBorderBarView* EditFamilySheetPane::topBorderViewForEditSheetView(EditSheetView* sheet)
{
    // The bar is made for the family selected in the list at this moment, so the list must already
    // hold the new family when the sheet asks for its bars.
    Family* family = selectedFamily();
    if (!family) return nullptr;
    auto* bar = BaseEditSheetBorderBarView::create<EditFamilySheetPane_ParentsBorderBarView>(sheet, this, family);
    bar->setBottomSpacing(2);
    return bar;
}

BaseEditSheetBorderBarView* EditFamilySheetPane::bottomBorderViewForEditSheetView(EditSheetView* sheet)
{
    Family* family = selectedFamily();
    if (!family) return nullptr;
    auto* bar = BaseEditSheetBorderBarView::create<EditFamilySheetPane_ChildsBorderBarView>(sheet, this, family);
    bar->setBottomSpacing(8);
    return bar;
}

float EditFamilySheetPane::overridePercentageWithOfContentSubViewClass(QString sectionClassName, qint64)
{
    return sectionClassName == EFSP::mediaSection ? 0.6f : -1.0f;
}

Platform::View* EditFamilySheetPane::placeholderViewForNoRootObject()
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    // A missing context is treated like a tree without families and also leads to the placeholder;
    // createFirstFamily then returns without doing anything.
    if (context && ContextAdditions::familyCountInContext(*context) > 0) return nullptr;
    return new EditFamilySheetPaneNoFamilyPlaceholderView(this, QStringLiteral("createFirstFamily:"),
                                                          EFSP::text(QStringLiteral("_EditFamilySheet_CreateFamilyButton")));
}

void EditFamilySheetPane::editSheetViewRequestsEditForObject(QObject*, QVariant object)
{
    // The object opens in a pane appended to the path, and the selection here is not touched. An
    // object without an edit description is ignored.
    const FunctionPaneDescriptionRef description =
        ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(Platform::objectFromVariant<BaseObject>(object));
    if (description && pathPaneContainerController()) pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

void EditFamilySheetPane::editSheetViewRequestsSelectionOfObjct(QObject*, QVariant object)
{
    // If the value holds no family, the list is given null, and sectionedFamilyList ignores an
    // empty selection as long as the tree has families.
    if (SharedSubView_SectionedFamilyList* list = familyList()) list->setSelectedFamily(EFSP::familyOf(object));
}

// ---------------------------------------------------------------- selection

QVariant EditFamilySheetPane::familyToSelectInitiallyForSectionedFamilyList(QObject*)
{
    // sectionedFamilyList writes each family it accepts back to this attribute, so a pane made
    // again from its description starts with the family last shown.
    return functionPaneDescription() ? functionPaneDescription()->localFunctionPaneAttributes().value(FamilyAttribute) : QVariant();
}

void EditFamilySheetPane::sectionedFamilyList(SharedSubView_SectionedFamilyList*, Family* family)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    // Nothing selected in a tree that has families: keep the sheet as it is.
    if (!family && context && ContextAdditions::familyCountInContext(*context) > 0) return;
    EditSheetView* sheet = editSheetView();
    PathPaneContainerController* path = pathPaneContainerController();
    // Has to come before the attribute is written below, or the snapshot would hold the new family
    // instead of the one to go back to. A sheet without a root has nothing to return to, so the
    // first selection takes no snapshot.
    if (!isCurrentlyUpdatingFunctionPaneDescription_ && sheet && sheet->currentRootObject().isValid() && path &&
        path->functionPaneDescriptionContainer())
        path->functionPaneDescriptionContainer()->takeHistorySnapshot();
    // The path observes the partners' names of the family in the description.
    if (path) path->removeObserverForDisplayNameForPane(this);
    // Between removing the observer above and adding it below, the attribute changes families.
    // Removal must still see the old family and adding must see the new one, so these steps cannot
    // be swapped.
    currentFamily_ = FamilyRef(family);
    if (functionPaneDescription())
        functionPaneDescription()->setLocalFunctionPaneAttribute(FamilyAttribute, family ? Platform::toVariant(family) : QVariant());
    if (path) {
        path->addObserverForDisplayNameForPane(this);
        // Switching to another family is not a change of either partner's name, so the observer
        // alone would not refresh the path's title.
        path->manualUpdateForDisplayNameChange();
    }
    // A null family gets this far only when the tree has no families or there is no context; the
    // sheet is then rebuilt without a root.
    if (sheet) sheet->rebuildWithRootObject(family ? Platform::toVariant(family) : QVariant(), rectForEditSheetAnimation_);
    // Cleared after one use, so that a later choice made in the list does not grow out of an old
    // position.
    rectForEditSheetAnimation_ = QRectF();
    updateButtonsForSelection(family != nullptr);
    // Comes after the selection has been taken over, since handoffUserInformation reports the
    // selected family.
    if (auto* controller = qobject_cast<MyDocumentController*>(Platform::DocumentController::sharedDocumentController()))
        controller->updateHandoffState();
}

void EditFamilySheetPane::selectFamily(Family* family, const QRectF& rect)
{
    // Must be set before the list changes, because the selection callback reads the rectangle and
    // clears it.
    rectForEditSheetAnimation_ = rect;
    if (SharedSubView_SectionedFamilyList* list = familyList()) list->setSelectedFamily(family);
}

void EditFamilySheetPane::deleteFamilyFromFamilyList(QVariant family) { deleteFamilyWithSafetyQuestion(EFSP::familyOf(family)); }

void EditFamilySheetPane::personContextWidgetDidSelectPerson(PersonContextWidget* widget, Person* person)
{
    // The reference declared in the condition lives until the end of the if statement, so it still
    // holds the family while the list selects it.
    if (FamilyRef family = person ? PersonRelatives::representativeFamily(person) : FamilyRef())
        if (SharedSubView_SectionedFamilyList* list = familyList()) list->setSelectedFamily(family.get());
    // Closes the widget even when the person is null or has no representative family; the
    // selection then stays as it was.
    if (widget) widget->close();
}

void EditFamilySheetPane::largeFamiliesListWidget(LargeFamiliesListWidget*, Family* family)
{
    // A null choice is dropped here and never reaches the list, so it cannot clear the selection.
    if (!family) return;
    if (SharedSubView_SectionedFamilyList* list = familyList()) list->setSelectedFamily(family);
}

// ---------------------------------------------------------------- commands

void EditFamilySheetPane::showWidget(BaseFloatingWidget* widget, QObject* sender, const QSizeF& size)
{
    // Takes over the caller's reference to the widget and gives it up at the end, so callers must
    // not use the widget afterwards. With no view to attach to, the widget is released without
    // being shown.
    if (!widget) return;
    auto* anchor = qobject_cast<Platform::View*>(sender);
    // A sender that is no view cannot serve as an anchor, so the widget is attached to the further
    // actions button.
    if (!anchor) anchor = furtherActionsButton_.data();
    if (anchor) widget->showAttachedToView(anchor, size, Platform::RectEdge::MinY);
    widget->release();
}

void EditFamilySheetPane::addFamily(QObject*)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    BaseObjectRef family;
    {
        // The inner block ends the grouping as soon as the family exists, so the undo step covers
        // its creation but not the selection that follows.
        Platform::UndoGrouping group(context);
        family = ContextAdditions::createNewFamily(*context);
    }
    // Lets the new family become known to observers of the context before the list is asked to
    // select it.
    context->processPendingChanges();
    if (SharedSubView_SectionedFamilyList* list = familyList()) list->setSelectedFamily(dynamic_cast<Family*>(family.get()));
}

void EditFamilySheetPane::createFirstFamily(QObject* sender)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    BaseObjectRef family;
    {
        Platform::UndoGrouping group(context);
        family = ContextAdditions::createNewFamily(*context);
    }
    context->processPendingChanges();
    QRectF rect;
    auto* view = qobject_cast<Platform::View*>(sender);
    // The button's bounds are in its own coordinates and the animation needs those of the sheet. A
    // button of 120 by 30 that sits at (200, 100) in the sheet gives the rectangle (200, 100, 120,
    // 30). Without a view or a sheet the rectangle stays empty.
    if (view && editSheetView()) rect = view->convertRectToView(view->bounds(), editSheetView());
    selectFamily(dynamic_cast<Family*>(family.get()), rect);
}

void EditFamilySheetPane::deleteFamily(QObject*) { deleteFamilyWithSafetyQuestion(selectedFamily()); }

void EditFamilySheetPane::deleteFamilyWithSafetyQuestion(Family* family)
{
    if (!family) return;
    const QString message = Platform::format(EFSP::text(QStringLiteral("_DeleteFamilyAlertMessage")), family->familyName());
    // The user may answer much later, so the block holds its own reference to the family and
    // checks again that it still has a context and is not deleted.
    deleteAfterSafetyQuestion(message, SuppressDeleteAlertKey, [this, held = ManagedObjectRef(family)] {
        Platform::ManagedObjectContext* context = held->managedObjectContext();
        if (!context || held->isDeleted()) return;
        // The selection is compared when the delete runs, not when the question was asked. The
        // sheet is told before the removal so that it can let go of the family while it still
        // exists; deleting a family that is not selected leaves the sheet alone.
        if (held.get() == selectedFamily())
            if (EditSheetView* sheet = editSheetView()) sheet->currentRootObjectHasBecomeInvalid();
        Platform::UndoGrouping group(context);
        ContextAdditions::removeFamily(*context, held.get());
    });
}

void EditFamilySheetPane::openPersonContextWidget(QObject* sender)
{
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Family* family = selectedFamily();
    // The widget is built around a person, so the family's representative person stands in for it.
    // Without one nothing opens, though a widget that was already open has been closed by then.
    auto* person = family ? dynamic_cast<Person*>(family->representativePerson().get()) : nullptr;
    if (!person) return;
    auto* widget = new PersonContextWidget(person);
    widget->setPersonContextWidgetDelegate(this);
    showWidget(widget, sender);
}

void EditFamilySheetPane::openHistoryWidget(QObject* sender)
{
    BaseFloatingWidget::closeCurrentTopmostWidget();
    // The class is looked up again on each call, so the command does nothing if the widget is not
    // registered at that time.
    const auto* widgetClass = Platform::ClassRegistry::shared().classNamed<HistoryWidgetClass>(QStringLiteral("HistoryWidget"));
    Family* family = selectedFamily();
    if (!widgetClass || !family) return;
    // The widget gets the partners' earliest and latest dates along with the family. showWidget
    // releases what is created here, so this call has to return a reference that the caller owns.
    showWidget(widgetClass->createWithObjectForHistory(family, FamilyDates::earliestDateOfPartners(family),
                                                       FamilyDates::latestDateOfPartners(family), this),
               sender);
}

void EditFamilySheetPane::openLargeFamiliesListWidget(QObject* sender)
{
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    // The selection may be null here, since updateButtonsForSelection does not disable this button
    // when no family is selected.
    auto* widget = new LargeFamiliesListWidget(context, selectedFamily());
    widget->setLargeFamiliesListWidgetDelegate(this);
    // Passes a size of its own, while the person and history widgets use the default QSizeF(),
    // which is an invalid size.
    showWidget(widget, sender, largeListWidgetSize());
}

void EditFamilySheetPane::openMapWidget(QObject*)
{
    // The map widget is not available on this system (no map button is made).
    BaseFloatingWidget::closeCurrentTopmostWidget();
}

#include "moc_EditFamilySheetPane.cpp"
