/*
 * Lays out the place-name fields of one record in a grid, with the coordinate of its assigned
 * place beside them. Initialisation takes the sheet's root object and observes its
 * "assignedPlace"; the grid then asks for controls cell by cell and binds the name fields to the
 * record through PlaceNameParts. The coordinate controls and two of the buttons depend on an
 * assigned place, and updateCoordinatePart() brings them in line once the grid is built and again
 * whenever the assignment changes. The buttons open floating widgets or request an edit sheet, and
 * the commit handlers write only to the model. Name fields edit the record itself, whereas a
 * committed coordinate goes to the assigned place.
 */
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_PlaceContentView.h"

#include "Classes/EditSheet/BaseEditSheetListContentSubViewObjectsChangeObserver.h"
#include "Classes/EditSheet/CoordinateWidgets.h"
#include "Classes/EditSheet/CoordinatesSelectionWidget.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/PlaceNameParts.h"
#include "Classes/EditSheet/SharedSections/SharedSectionTexts.h"
#include "Classes/Foundation/AutoCompletition.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/SharedSubViews/PlaceSelectionWidget.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Button.h"

namespace SharedEditSheetContentSubView_PlaceContentViewDetail {

using Section = SharedEditSheetContentSubView_PlaceContentView;

inline QString text(const char* key)
{
    return SharedSectionTexts::sectionText(key);
}

// A reference: the store keeps the place only while someone holds it.
Platform::Ref<Place> assignedPlaceOf(const Platform::ManagedObject* object)
{
    // A null object gives an empty reference, so callers can pass objectForPlace_.get() without a
    // test of their own.
    if (!object) return {};
    return Platform::Ref<Place>(Platform::objectFromVariant<Place>(object->valueForKey(QStringLiteral("assignedPlace"))));
}

} // namespace SharedEditSheetContentSubView_PlaceContentViewDetail

SharedEditSheetContentSubView_PlaceContentView::SharedEditSheetContentSubView_PlaceContentView() = default;

SharedEditSheetContentSubView_PlaceContentView::~SharedEditSheetContentSubView_PlaceContentView()
{
    // The observer's callback captures this object. The pointer is already null if
    // contentSubViewWillBeRemoved() ran before.
    if (placeWatch_) placeWatch_->setTarget(nullptr);
}

QString SharedEditSheetContentSubView_PlaceContentView::keyOfRow(qint64 row)
{
    return PlaceNameParts::keyOfRow(row);
}

void SharedEditSheetContentSubView_PlaceContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                           EditSheetViewContentView* contentView)
{
    // Set before the base initialisation at the end, so that buttons and controls built during
    // that call already find their record.
    if (contentView)
        objectForPlace_ = Platform::ManagedObjectRef(Platform::objectFromVariant<Platform::ManagedObject>(contentView->rootObject()));
    // Only the coordinate part is refreshed here; the name fields have bindings of their own.
    placeWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(
        this, [this](const QVariant&, const QString&) { updateCoordinatePart(); });
    if (objectForPlace_) placeWatch_->setObjectsToObserve({Platform::toVariant(objectForPlace_)}, {QStringLiteral("assignedPlace")});
    BaseEditSheetControlMatrixContentSubView::initWithEditSheetView(editSheetView, contentView);
}

void SharedEditSheetContentSubView_PlaceContentView::contentSubViewWillBeRemoved()
{
    BaseEditSheetControlMatrixContentSubView::contentSubViewWillBeRemoved();
    if (placeWatch_) {
        // Detached before the flush, so nothing the flush sets off can reach
        // updateCoordinatePart() on a section that is going.
        placeWatch_->setTarget(nullptr);
        placeWatch_->flushObservedObjects();
        placeWatch_.reset();
    }
}

Platform::ManagedObjectContext* SharedEditSheetContentSubView_PlaceContentView::managedObjectContext() const
{
    // Without a record there is no context, and selectExistingPlace() then does nothing.
    return objectForPlace_ ? objectForPlace_->managedObjectContext() : nullptr;
}

QString SharedEditSheetContentSubView_PlaceContentView::title() const
{
    return SharedEditSheetContentSubView_PlaceContentViewDetail::text("_SharedEditSheetContentSubView_PlaceContentView_Title");
}

void SharedEditSheetContentSubView_PlaceContentView::buildButtons()
{
    using namespace SharedEditSheetContentSubView_PlaceContentViewDetail;
    BaseEditSheetControlMatrixContentSubView::buildButtons();
    const auto make = [this](const char* key, const char* action) {
        return addStandardButton(text(key), QString::fromLatin1(action));
    };
    // This button is not kept in a member, as choosing a place makes sense with or without an
    // assigned one and its state never changes here.
    make("_SharedEditSheetContentSubView_PlaceContentView_SelectExistingPlace", "selectExistingPlace:");
    editPlaceButton_ = make("_SharedEditSheetContentSubView_PlaceContentView_EditPlace", "editPlace:");
    lookupCoordinateButton_ = make("_SharedEditSheetContentSubView_PlaceContentView_LookupCoordinate", "lookupCoordinate:");
    // Sets the starting state of the two buttons that need a place; later changes arrive through
    // updateCoordinatePart().
    const bool hasPlace = assignedPlaceOf(objectForPlace_.get()) != nullptr;
    editPlaceButton_->setEnabled(hasPlace);
    lookupCoordinateButton_->setEnabled(hasPlace);
}

// ---------------------------------------------------------------- matrix

QWidget* SharedEditSheetContentSubView_PlaceContentView::controlForRow(qint64 row, qint64 column)
{
    using namespace SharedEditSheetContentSubView_PlaceContentViewDetail;
    // Columns 0 and 1 hold a label and its field in each row, column 2 stays empty as a gap, and
    // columns 3 and 4 are filled only in rows 0 (latitude) and 1 (longitude). A null result means
    // an empty cell.
    if (row < 0 || row >= numberOfControlRows()) return nullptr;
    switch (column) {
    case 0: return standardLabelTextFieldWithLabel(text(PlaceNameParts::labelKeyOfRow(row)));
    case 1: {
        auto* box = new LightBorderedAutoCompletitionComboBox(QRectF(0, 0, 100, 24));
        box->setName(QStringLiteral("Place"), keyOfRow(row), managedObjectContext());
        return box;
    }
    case 3:
        if (row > 1) return nullptr;
        {
            QWidget* label = standardLabelTextFieldWithLabel(
                text(row == 0 ? "_CoordinateLatitudeTextField" : "_CoordinateLongitudeTextField"));
            (row == 0 ? latitudeLabel_ : longitudeLabel_) = label;
            // The label is remembered as well as returned, because updateCoordinatePart() has to
            // hide it while no place is assigned.
            return label;
        }
    case 4:
        if (row > 1) return nullptr;
        {
            // Made without a place; finishedAddingControlsToControlMatrix() supplies it through
            // updateCoordinatePart() once the grid is complete.
            auto* coordinate = new CoordinateControlView(QRectF(0, 0, 100, 24), qint32(row));
            (row == 0 ? latitudeControlView_ : longitudeControlView_) = coordinate;
            return coordinate;
        }
    default: return nullptr;
    }
}

void SharedEditSheetContentSubView_PlaceContentView::bindControl(QWidget* control, qint64 row, qint64 column)
{
    // Every keystroke writes through: the event's place text is what the user sees.
    PlaceNameParts::bindField(control, row, column, objectForPlace_.get());
}

void SharedEditSheetContentSubView_PlaceContentView::unbindControl(QWidget* control, qint64 row, qint64 column)
{
    // Counterpart of bindControl(), for the same control and cell.
    PlaceNameParts::unbindField(control, row, column);
}

float SharedEditSheetContentSubView_PlaceContentView::percentageWidthOfColumn(qint64 column, qint64 width)
{
    const float w = float(std::max<qint64>(width, 1));
    // Without a width the label share is 0 and the field takes its whole half; a negative optimal
    // width counts as 0 too.
    const float a = width > 0 ? float(std::max<qint64>(0, optimalWidthOfColumn(0))) / w : 0.0f;
    const float b = width > 0 ? float(std::max<qint64>(0, optimalWidthOfColumn(3))) / w : 0.0f;
    switch (column) {
    case 0: return a;
    case 1: return 0.45f - a;
    case 2: return 0.1f;
    case 3: return b;
    case 4: return 0.45f - b;
    default: return BaseEditSheetControlMatrixContentSubView::percentageWidthOfColumn(column, width);
    }
}

QRectF SharedEditSheetContentSubView_PlaceContentView::controlFrameOfControl(QWidget* control, const QRectF& bounds,
                                                                            qint64 row, qint64 column)
{
    // Name labels are fitted to their text; the other columns keep the base class's frame.
    if (column == 0) return sizeToFitStandardTextFieldLabel(control, bounds);
    return BaseEditSheetControlMatrixContentSubView::controlFrameOfControl(control, bounds, row, column);
}

void SharedEditSheetContentSubView_PlaceContentView::finishedAddingControlsToControlMatrix()
{
    BaseEditSheetControlMatrixContentSubView::finishedAddingControlsToControlMatrix();
    // Has to wait until here, since controlForRow() fills in the coordinate members this call
    // works on.
    updateCoordinatePart();
}

LightBorderedAutoCompletitionComboBox* SharedEditSheetContentSubView_PlaceContentView::comboBoxAtRow(qint64 row) const
{
    // An empty key marks a row without a name field, and before the grid exists there is no
    // control to fetch.
    if (!hasControlMatrix() || keyOfRow(row).isEmpty()) return nullptr;
    return qobject_cast<LightBorderedAutoCompletitionComboBox*>(getControlAtRow(row, 1));
}

void SharedEditSheetContentSubView_PlaceContentView::updateCoordinatePart()
{
    using namespace SharedEditSheetContentSubView_PlaceContentViewDetail;
    // Holding the reference until the end keeps the place alive while its plain pointer is handed
    // to the coordinate controls.
    const Platform::Ref<Place> place = assignedPlaceOf(objectForPlace_.get());
    // Buttons and grid controls are built at different times, so each pointer here is tested on
    // its own.
    for (QWidget* widget : {latitudeLabel_.data(), longitudeLabel_.data(), static_cast<QWidget*>(latitudeControlView_.data()),
                            static_cast<QWidget*>(longitudeControlView_.data())})
        if (widget) widget->setHidden(!place);
    for (Platform::Button* button : {editPlaceButton_.data(), lookupCoordinateButton_.data()})
        if (button) button->setEnabled(place != nullptr);
    // Without an assigned place the controls are given null, so they don't go on working with the
    // previous one.
    for (CoordinateControlView* coordinate : {latitudeControlView_.data(), longitudeControlView_.data()})
        if (coordinate) coordinate->setPlace(place.get());
}

// ---------------------------------------------------------------- actions

void SharedEditSheetContentSubView_PlaceContentView::selectExistingPlace(QObject* sender)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    auto* anchor = qobject_cast<Platform::View*>(sender);
    // A sender that is not a view can't serve as an anchor, so the widget attaches to the section
    // itself.
    if (!anchor) anchor = this;
    BaseFloatingWidget::closeCurrentTopmostWidget();
    auto* widget = new PlaceSelectionWidget(context);
    widget->setCommitTarget(this);
    // The commit comes back by name to placeWidgetDidCommit(), with the widget as its argument.
    widget->setCommitAction(QStringLiteral("placeWidgetDidCommit:"));
    widget->showAttachedToView(anchor, QSizeF(0, 0), Platform::RectEdge::MinY);
    // The creating reference is given up only once the widget is on show.
    widget->release();
}

void SharedEditSheetContentSubView_PlaceContentView::placeWidgetDidCommit(QObject* widget)
{
    auto* picker = qobject_cast<PlaceSelectionWidget*>(widget);
    auto* event = dynamic_cast<Event*>(objectForPlace_.get());
    // Only an Event takes the chosen place; a record of another kind is left as it is. The event
    // may also have been deleted while the picker was open.
    if (!picker || !event || event->isDeleted()) return;
    const QVariantList chosen = picker->selectedPlaces();
    if (chosen.isEmpty()) return;
    // If several places are selected, the last one counts: from A and B, B is assigned. The
    // observer on "assignedPlace" then refreshes the coordinate part.
    if (auto* place = Platform::objectFromVariant<Place>(chosen.last())) event->setAssignedPlace(place);
}

void SharedEditSheetContentSubView_PlaceContentView::editPlace(QObject*)
{
    using namespace SharedEditSheetContentSubView_PlaceContentViewDetail;
    EditSheetView* sheet = editSheetView();
    if (!sheet || !objectForPlace_) return;
    // For an event the sheet is asked to edit its assigned place; for another kind of record, the
    // record itself.
    if (dynamic_cast<Event*>(objectForPlace_.get())) {
        if (const Platform::Ref<Place> place = assignedPlaceOf(objectForPlace_.get()))
            sheet->requestEditForObject(Platform::toVariant(Platform::ManagedObjectRef(place)));
        // Returns even if no place is assigned, so the event itself is not opened in the place's
        // stead.
        return;
    }
    sheet->requestEditForObject(Platform::toVariant(objectForPlace_));
}

void SharedEditSheetContentSubView_PlaceContentView::lookupCoordinate(QObject* sender)
{
    if (!objectForPlace_) return;
    auto* anchor = qobject_cast<Platform::View*>(sender);
    if (!anchor) anchor = this;
    // Reads the names from the record, not from its assigned place, so the lookup starts with what
    // the fields show.
    const auto value = [this](const char* key) { return objectForPlace_->valueForKey(QString::fromLatin1(key)).toString(); };
    BaseFloatingWidget::closeCurrentTopmostWidget();
    // All four names are plain strings, so the compiler won't catch a swap: the order is place,
    // country, state, county.
    auto* widget = new CoordinatesSelectionWidget(value("place"), value("country"), value("state"), value("county"),
                                                  managedObjectContext());
    widget->setCommitTarget(this);
    widget->setCommitAction(QStringLiteral("coordinatesWidgetDidCommit:"));
    widget->showAttachedToView(anchor, QSizeF(0, 0), Platform::RectEdge::MinY);
    widget->release();
}

void SharedEditSheetContentSubView_PlaceContentView::coordinatesWidgetDidCommit(QObject* widget)
{
    using namespace SharedEditSheetContentSubView_PlaceContentViewDetail;
    auto* lookup = qobject_cast<CoordinatesSelectionWidget*>(widget);
    // Only a lookup without a result stores nothing: 0 is a real latitude and longitude.
    if (!lookup || !lookup->hasSelectedResult()) return;
    // Reads the assignment at commit time: if it changed while the widget was open, the result
    // goes to the place assigned now.
    const Platform::Ref<Place> place = assignedPlaceOf(objectForPlace_.get());
    if (!place || place->isDeleted()) return;
    Platform::Ref<Coordinate> coordinate = place->coordinate();
    // An existing coordinate is updated in place; a new one is made only if the place has none.
    if (!coordinate) coordinate = place->createCoordinate();
    if (!coordinate) return;
    coordinate->setLatitude(lookup->selectedLatitude());
    coordinate->setLongitude(lookup->selectedLongitude());
    // Optional, and it replaces all four names of the place together. The record's own name fields
    // are not written here.
    if (lookup->shouldAlsoSetPlaceNameComponents()) {
        place->setPlace(lookup->selectedPlaceName());
        place->setState(lookup->selectedStateName());
        place->setCounty(lookup->selectedCountyName());
        place->setCountry(lookup->selectedCountryName());
    }
}

#include "moc_SharedEditSheetContentSubView_PlaceContentView.cpp"
