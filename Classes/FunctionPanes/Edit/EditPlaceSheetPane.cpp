/*
 * Runs the pane that edits one place: a place list supplies the selection, a sheet shows the place
 * in sections, an optional map follows along, and a bottom bar starts merging, deleting,
 * coordinate lookups and a large list. The list's report arrives in sectionedPlaceList, which
 * passes the place to the base class, the buttons and the map. Floating widgets answer later by
 * action name or delegate call, so the pane remembers each one and detaches it on destruction.
 * Since the selection can change while a widget is open, the answering methods work out again, or
 * have stored beforehand, which place they act on.
 */
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane.h"

#include "Classes/FunctionPanes/Edit/EditPlaceSheetPaneNoPlacePlaceholderView.h"

// MyDocument.h reaches MainWindowFunctionsList.h, whose inline code needs the whole MainWindow.
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/EditSheet/CoordinatesSelectionWidget.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/DeleteQuestion.h"
#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/SharedSubViews/PlaceSelectionWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/InformalProtocol.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

namespace EditPlaceSheetPaneFile {

QString text(const QString& key) { return Platform::localizedString(key, EditPlaceSheetPane::StringsTable); }

// These names serve both as entries in the default pane lists and, for the list, as the lookup key
// in placeList. The layout keys in classDefaultValueForKey spell them out again with
// "_layoutGridPath" appended, so a renamed sub-view needs both changed.
const QString editSheetSubView = QStringLiteral("SharedSubView_EditSheetView");
const QString placeListSubView = QStringLiteral("SharedSubView_SectionedPlaceList");

Place* placeOf(const QVariant& value) { return Platform::objectFromVariant<Place>(value); }

// The tests run left to right, so a null pointer is accepted and gives false. A place marked as
// deleted fails the second test, and one that belongs to no context fails the third.
bool isLivePlace(const Place* place) { return place && !place->isDeleted() && place->managedObjectContext(); }

Place* describedPlace(FunctionPaneDescription* description)
{
    // A described record of another type becomes null here, just like a missing one, so callers
    // need only one test.
    return dynamic_cast<Place*>(BaseRecordListSheetPane::describedRecord(description, EditPlaceSheetPane::PlaceAttribute));
}

} // namespace EditPlaceSheetPaneFile

// The base class gets the same attribute that describedPlace reads, so the static checks and the
// running pane look for the place under one key.
EditPlaceSheetPane::EditPlaceSheetPane(FunctionPaneDescription* description, QObject* parent)
    : BaseRecordListSheetPane(description, PlaceAttribute, parent)
{
}

EditPlaceSheetPane::~EditPlaceSheetPane()
{
    // A widget still open must not call back into a pane that is gone.
    if (coordinatesWidget_) coordinatesWidget_->setCommitTarget(nullptr);
    // Each pointer is tested because the pane may go without that widget ever having been opened.
    if (mergeWidget_) mergeWidget_->setCommitTarget(nullptr);
    // The large list reports through a delegate instead of a commit target, so it is detached by a
    // different setter.
    if (largeListWidget_) largeListWidget_->setLargePlacesListWidgetDelegate(nullptr);
}

void EditPlaceSheetPane::registerNib() { registerPaneNib(PaneName); }

// ---------------------------------------------------------------- class operations

QString EditPlaceSheetPane::displayNameWithDescription(FunctionPaneDescription* description)
{
    // The localised title stands alone when there is no place or its location is empty. For a
    // location of "Rome" the result is the title, one space and "Rome".
    QString name = EditPlaceSheetPaneFile::text(QStringLiteral("_EditPlaceSheetPane"));
    if (Place* place = EditPlaceSheetPaneFile::describedPlace(description))
        if (const QString location = place->locationString(); !location.isEmpty()) name += QLatin1Char(' ') + location;
    return name;
}

QImage EditPlaceSheetPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("EditPlaceMaskIcon"));
}

bool EditPlaceSheetPane::isMapSubViewAvailable()
{
    // The map class is found by name at run time, so this code needs only its interface. An
    // unregistered class and one without the interface both cast to null, and both count as no
    // map.
    const auto* mapClass = dynamic_cast<const EditPlaceSheetPaneMapSubViewClassInterface*>(
        Platform::ClassRegistry::shared().classNamed(MapSubViewName));
    return mapClass && mapClass->isMapSubViewAvailable();
}

QVariant EditPlaceSheetPane::classDefaultValueForKey(const QString& key)
{
    // Both keys get the same list, so by default every available sub-view is also open.
    if (key == QLatin1String("availableFunctionPaneNames") || key == QLatin1String("openFunctionPaneNames")) {
        QStringList names = {EditPlaceSheetPaneFile::editSheetSubView, EditPlaceSheetPaneFile::placeListSubView};
        // The map's name must stay out of the list while the map is unavailable, because the list
        // is meant to name only sub-views that can be shown.
        if (isMapSubViewAvailable()) names.append(MapSubViewName);
        return names;
    }
    if (key == QLatin1String("SharedSubView_EditSheetView_layoutGridPath")) return QStringLiteral("L;0.8;V");
    if (key == QLatin1String("SharedSubView_SectionedPlaceList_layoutGridPath")) return QStringLiteral("R");
    if (key == QLatin1String("EditPlaceSheetPane_MapSubView_layoutGridPath")) return QStringLiteral("L/R;0.6;H");
    return BaseFunctionPaneController::classDefaultValueForKey(key);
}

bool EditPlaceSheetPane::isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description)
{
    // A description may outlive its place. Once the place is deleted or has left its context, the
    // description no longer counts as valid.
    return EditPlaceSheetPaneFile::isLivePlace(EditPlaceSheetPaneFile::describedPlace(description));
}

Place* EditPlaceSheetPane::placeForHandoffUserInformation(const QVariantMap& userInfo, Platform::ManagedObjectContext* context)
{
    // The static check and handoffRecordForUserInformation both come through here, so what is
    // accepted for a document is looked up in the same way when the pane takes it over.
    return handoffObject<Place>(userInfo, HandoffIDKey, context, "place");
}

bool EditPlaceSheetPane::canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document)
{
    // The document arrives as a plain QObject. Null or another document type fails the cast and
    // gives false before any context is asked for.
    auto* myDocument = qobject_cast<MyDocument*>(document);
    return myDocument && placeForHandoffUserInformation(userInfo, myDocument->managedObjectContext());
}

// ---------------------------------------------------------------- sub-views

SharedSubView_SectionedPlaceList* EditPlaceSheetPane::placeList() const
{
    // Null when the list is not among the sub-views or is of another type, so selectedPlace and
    // selectRecordInList test it first.
    return dynamic_cast<SharedSubView_SectionedPlaceList*>(subViewControllerNamed(EditPlaceSheetPaneFile::placeListSubView));
}

BaseFunctionPaneContainerSubViewController* EditPlaceSheetPane::mapView() const { return subViewControllerNamed(MapSubViewName); }

Place* EditPlaceSheetPane::selectedPlace() const
{
    // Reads the list's own selection, whereas currentPlace reads the record held by the base
    // class. Merging relies on both: this one when the widget opens, the other when it commits.
    SharedSubView_SectionedPlaceList* list = placeList();
    return list ? list->selectedPlace() : nullptr;
}

Place* EditPlaceSheetPane::currentPlace() const { return dynamic_cast<Place*>(currentRecord()); }

BaseObject* EditPlaceSheetPane::selectedRecord() const { return selectedPlace(); }

void EditPlaceSheetPane::selectRecordInList(BaseObject* record)
{
    // A record that is not a place reaches the list as null, the same as passing no record.
    if (SharedSubView_SectionedPlaceList* list = placeList()) list->setSelectedPlace(dynamic_cast<Place*>(record));
}

BaseObject* EditPlaceSheetPane::handoffRecordForUserInformation(const QVariantMap& userInfo) const
{
    return placeForHandoffUserInformation(userInfo, managedObjectContext());
}

// The display name is built from locationString, so that is the property to watch. If
// displayNameWithDescription comes to use another property, it has to be added here.
QStringList EditPlaceSheetPane::keysForObjectToObserveForDisplayNameChange() const { return {QStringLiteral("locationString")}; }

// ---------------------------------------------------------------- bottom bar

void EditPlaceSheetPane::populateBottomButtonBar(ButtonBar* bar)
{
    if (!bar) return;
    // The action strings name methods of this class, with a colon at the end for the sender
    // argument. The compiler does not check them, so renaming a method means changing its string
    // here as well.
    auto button = [this, bar](const char* image, const char* label, const char* action, int position) {
        auto* b = new ButtonBarButton(Platform::Images::imageNamed(QLatin1String(image)),
                                      EditPlaceSheetPaneFile::text(QLatin1String(label)), QString(), this, QLatin1String(action));
        bar->addView(b, true, position);
        return b;
    };
    findMissingCoordinatesButton_ = button("LookingGlassButton", "_FindMissingCoordinatesForCurrentPlace",
                                           "findMissingCoordinatesForCurrentPlaceButton:", int(ButtonBarPositionCenter));
    // Without the registered sheet class the button is left out altogether. Its action method
    // makes the same lookup again before it opens anything.
    if (Platform::ClassRegistry::shared().classNamed<ContextSheetClass>(FindMissingCoordinatesSheetClassName))
        findMissingCoordinatesForAllPlacesButton_ =
            button("LookingGlassButton", "_FindMissingCoordinatesForAllPlace", "findMissingCoordinatesForAllPlacesButton:",
                   int(ButtonBarPositionCenter));
    mergePlacesButton_ = button("MergeButton", "_MergePlaces", "mergePlaces:", int(ButtonBarPositionCenter));
    removeButton_ = button("LargeRemoveButton", "_RemoveButton", "removePlace:", int(ButtonBarPositionCenter));
    showLargePlacesListButton_ = button("OpenLargePersonsListWidget", "_OpenLargePlacesListWidget", "openLargePlacesListWidget:",
                                        int(ButtonBarPositionRight));

    Platform::TextField* field = addSearchFieldToBar(bar, 140);
    field->setDelegate(this); // until the place list takes it over

    // Sets the starting state only; from then on sectionedPlaceList switches these two buttons
    // with each reported selection.
    const bool hasPlace = currentPlace() != nullptr;
    mergePlacesButton_->setEnabled(hasPlace);
    removeButton_->setEnabled(hasPlace);
}

// ---------------------------------------------------------------- pane framework

void EditPlaceSheetPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    // The list becomes the field's delegate and searches what is typed.
    handSearchFieldToList(placeList(), false);
    countPaneUse();
}

// ---------------------------------------------------------------- the sheet's delegate

QStringList EditPlaceSheetPane::contentSubViewClassNamesForEditSheetView(EditSheetView*)
{
    // The sections are named by class name, in the order given. Media and labels have to stay
    // neighbours, as overridePercentageWithOfContentSubViewClass makes them share a row.
    return {QStringLiteral("EditPlaceSheetPane_TitleContentView"),
            QStringLiteral("EditPlaceSheetPane_NameContentView"),
            QStringLiteral("EditPlaceSheetPane_CoordinateContentView"),
            QStringLiteral("SharedEditSheetContentSubView_MediaContentView"),
            QStringLiteral("SharedEditSheetContentSubView_LabelsContentView"),
            QStringLiteral("EditPlaceSheetPane_EventsContentView"),
            QStringLiteral("SharedEditSheetContentSubView_NotesContentView"),
            QStringLiteral("SharedEditSheetContentSubView_SourcesContentView"),
            QStringLiteral("SharedEditSheetContentSubView_ToDosContentView")};
}

float EditPlaceSheetPane::overridePercentageWithOfContentSubViewClass(QString sectionClassName, qint64)
{
    // Media beside labels; every other section keeps its own share.
    if (sectionClassName == QLatin1String("SharedEditSheetContentSubView_MediaContentView")) return 0.6f;
    // Together with the 0.6 for media this makes 1.0, one full row, so changing one share means
    // adjusting the other.
    if (sectionClassName == QLatin1String("SharedEditSheetContentSubView_LabelsContentView")) return 0.4f;
    return -1;
}

Platform::View* EditPlaceSheetPane::placeholderViewForNoRootObject()
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    // Null means no placeholder. It therefore appears only when the context holds no place at all,
    // not when places exist but none is selected.
    if (!context || ContextAdditions::placeCountInContext(*context) > 0) return nullptr;
    // Places come from events and imports: there is nothing to add here.
    return new EditPlaceSheetPaneNoPlacePlaceholderView(nullptr, QString(), QString());
}

// ---------------------------------------------------------------- selection

QVariant EditPlaceSheetPane::placeToSelectInitiallyForSectionedPlaceList(QObject*)
{
    Place* place = EditPlaceSheetPaneFile::describedPlace(functionPaneDescription());
    // A deleted place, or one without a context, gives an empty variant, so the list is never
    // asked to select a dead object.
    return EditPlaceSheetPaneFile::isLivePlace(place) ? Platform::toVariant(place) : QVariant();
}

void EditPlaceSheetPane::sectionedPlaceList(SharedSubView_SectionedPlaceList*, Place* place)
{
    // A place just deleted is no longer shown: it leaves no step back.
    beginShowingRecord(place, true);
    // A null place means nothing is selected, which disables both buttons and sends the map an
    // empty variant.
    if (mergePlacesButton_) mergePlacesButton_->setEnabled(place != nullptr);
    if (removeButton_) removeButton_->setEnabled(place != nullptr);
    // The map is known here only as a general sub-view controller, so the method is called by its
    // name, with the place wrapped in a variant.
    if (BaseFunctionPaneContainerSubViewController* map = mapView())
        Platform::callInformalMethod(map, "setSelectedPlace", {place ? Platform::toVariant(place) : QVariant()});
    // Comes last, so the buttons and the map already match the new place when the base class
    // completes the change.
    finishShowingRecord();
}

void EditPlaceSheetPane::deletePlaceFromPlaceList(Platform::ObjectRef place)
{
    // The list hands over a general object reference. Anything that is not a place becomes null
    // and is turned away by the check in deletePlaceWithSafetyQuestion.
    deletePlaceWithSafetyQuestion(dynamic_cast<Place*>(place.get()));
}

void EditPlaceSheetPane::largePlacesListWidget(LargePlacesListWidget*, Place* place)
{
    // The widget stays open on its own, so the place it reports may have been deleted meanwhile.
    if (!EditPlaceSheetPaneFile::isLivePlace(place)) return;
    // Goes through the list instead of showing the place directly, so the list's selection and the
    // sheet do not drift apart.
    if (SharedSubView_SectionedPlaceList* list = placeList()) list->setSelectedPlace(place);
}

// ---------------------------------------------------------------- deleting

void EditPlaceSheetPane::removePlace(QObject*) { deletePlaceWithSafetyQuestion(selectedPlace()); }

void EditPlaceSheetPane::deletePlaceWithSafetyQuestion(Place* place)
{
    if (!EditPlaceSheetPaneFile::isLivePlace(place)) return;
    // The closure captures nothing and works on the context and record handed to it, so it does
    // not depend on the local pointer while the question is open. In the message each "%@" gives
    // way to the location: "Delete %@?" with "Rome" would read "Delete Rome?".
    deleteRecordAfterQuestion(place,
                              EditPlaceSheetPaneFile::text(QStringLiteral("_DeletePlaceAlertMessage"))
                                  .replace(QLatin1String("%@"), place->locationString()),
                              SuppressDeleteAlertKey, [](Platform::ManagedObjectContext& context, BaseObject* held) {
                                  Platform::Error error;
                                  if (!ContextAdditions::removePlace(context, held, &error))
                                      Platform::log(QStringLiteral("The place could not be deleted: %1").arg(error.localizedDescription()));
                              });
}

// ---------------------------------------------------------------- widgets

void EditPlaceSheetPane::mergePlaces(QObject* sender)
{
    // Closes the topmost widget before another one opens; the other two widget openers start the
    // same way.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    QVariantList excluded;
    // The selected place is the one the others are merged into, so it is not offered as a choice.
    if (Place* place = selectedPlace()) excluded.append(Platform::toVariant(place));
    auto* widget = new PlaceSelectionWidget(context, excluded);
    widget->setSupportsMultiselection(true);
    widget->setCommitButtonTitle(EditPlaceSheetPaneFile::text(QStringLiteral("_MergeWidgetButton")));
    widget->setCommitTarget(this);
    widget->setCommitAction(QStringLiteral("mergeWidgetDidSelectPlace:"));
    // Remembered so that the destructor can clear the commit target if the widget is still open
    // then.
    mergeWidget_ = widget;
    showAttached(widget, {sender, mergePlacesButton_.data(), contentView()}, QSizeF(0, 0));
    // Gives up the reference held since creation, so this comes after the widget is shown and
    // nothing here uses it afterwards.
    widget->release();
}

void EditPlaceSheetPane::mergeWidgetDidSelectPlace(QObject* sender)
{
    auto* widget = qobject_cast<PlaceSelectionWidget*>(sender);
    // The place to keep is the current one at the moment of the commit, not the one selected when
    // the widget was opened.
    Place* kept = currentPlace();
    if (!widget || !EditPlaceSheetPaneFile::isLivePlace(kept)) return;
    QList<Place*> places;
    // The widget's exclusion was fixed when it opened. If the selection has moved since, the kept
    // place may be among the chosen ones, and it is dropped here so that it does not enter the
    // list twice.
    for (const QVariant& value : widget->selectedPlaces())
        if (Place* place = EditPlaceSheetPaneFile::placeOf(value); place && place != kept) places.append(place);
    // With nothing left besides the kept place there is nothing to merge.
    if (places.isEmpty()) return;
    // The list passed on includes the kept place as its last entry: choosing A and B while K is
    // current gives A, B, K, with K named again as the one to keep.
    places.append(kept);
    Place::mergePlaces(places, kept);
}

void EditPlaceSheetPane::findMissingCoordinatesForCurrentPlaceButton(QObject* sender)
{
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Place* place = selectedPlace();
    // Stored before the widget opens, because the answer arrives later and the selection may be
    // different by then.
    coordinateLookupPlace_ = Platform::ManagedObjectRef(place);
    // Without a selected place the lookup still opens, with four empty search terms.
    auto* widget = new CoordinatesSelectionWidget(place ? place->place() : QString(), place ? place->country() : QString(),
                                                  place ? place->state() : QString(), place ? place->county() : QString(),
                                                  managedObjectContext());
    widget->setCommitTarget(this);
    widget->setCommitAction(QStringLiteral("findMissingCoordinatesForCurrentPlaceButtonWidgetDidCommit:"));
    coordinatesWidget_ = widget;
    showAttached(widget, {sender, findMissingCoordinatesButton_.data(), contentView()}, QSizeF(0, 0));
    widget->release();
}

void EditPlaceSheetPane::findMissingCoordinatesForCurrentPlaceButtonWidgetDidCommit(QObject* sender)
{
    auto* lookup = qobject_cast<CoordinatesSelectionWidget*>(sender);
    // The place the lookup searched for, even when the list moved on since.
    auto* place = dynamic_cast<Place*>(coordinateLookupPlace_.get());
    // Cleared as soon as it has been read, so the remembered place serves one commit only.
    coordinateLookupPlace_ = Platform::ManagedObjectRef();
    // Only a lookup without a chosen result stores nothing: 0 is a real
    // latitude (the equator) and longitude (the prime meridian).
    if (lookup) lookup->storeSelectedResultInPlace(place);
}

void EditPlaceSheetPane::findMissingCoordinatesForAllPlacesButton(QObject*)
{
    const auto* sheetClass = Platform::ClassRegistry::shared().classNamed<ContextSheetClass>(FindMissingCoordinatesSheetClassName);
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!sheetClass || !context) return;
    // The factory may return an empty pointer, in which case no sheet opens.
    if (std::shared_ptr<BaseSheet> sheet = sheetClass->createWithManagedObjectContext(context))
        sheet->openAsSheetModalForWindow(paneWindow());
}

void EditPlaceSheetPane::openLargePlacesListWidget(QObject* sender)
{
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    // The selected place may be null here; only a missing context prevents the list from opening.
    auto* widget = new LargePlacesListWidget(context, selectedPlace(), paneWindow());
    widget->setLargePlacesListWidgetDelegate(this);
    // Kept for the destructor, which takes the pane away as delegate if the widget outlives it.
    largeListWidget_ = widget;
    showAttached(widget, {sender, showLargePlacesListButton_.data(), contentView()}, largeListWidgetSize());
    widget->release();
}

#include "moc_EditPlaceSheetPane.cpp"
