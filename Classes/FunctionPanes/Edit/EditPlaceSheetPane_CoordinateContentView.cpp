/*
 * Builds a two-by-two form of axis labels and coordinate cells for one place and runs the two
 * commands that change its coordinate. The place is taken from the content view's root object at
 * initialisation, and the cells, the buttons and the actions then work on that one reference. A
 * lookup runs in two halves: lookupCoordinate() opens a floating widget and returns, and the
 * widget's commit action later brings control back to coordinatesWidgetDidCommit(), which stores
 * the result. Storing and removing both end in updateButtons(), so that the remove button follows
 * the place's new state.
 */
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane_CoordinateContentView.h"

#include "Classes/EditSheet/CoordinateWidgets.h"
#include "Classes/EditSheet/CoordinatesSelectionWidget.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/Sound.h"

#include <algorithm>
#include <cmath>

namespace EditPlaceSheetPane_CoordinateContentViewDetail {

QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), EditPlaceSheetPane_CoordinateContentView::StringsTable);
}

// Indexed by row, and the same row is handed to the coordinate cell as its axis, so the order must
// stay latitude, longitude and the length must match numberOfControlRows().
constexpr const char* labelKeys[] = {"_LatitudeLabel", "_LongitudeLabel"};

} // namespace EditPlaceSheetPane_CoordinateContentViewDetail

EditPlaceSheetPane_CoordinateContentView::EditPlaceSheetPane_CoordinateContentView() = default;

// The coordinate cells stop observing the place when the base deletes them.
EditPlaceSheetPane_CoordinateContentView::~EditPlaceSheetPane_CoordinateContentView() = default;

void EditPlaceSheetPane_CoordinateContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                     EditSheetViewContentView* contentView)
{
    // controlForRow() and updateButtons() read place_ while the form is being built, so assigning
    // it after the base call would leave the cells without a place.
    if (contentView) place_ = Platform::Ref<Place>(Platform::objectFromVariant<Place>(contentView->rootObject()));
    BaseEditSheetControlMatrixContentSubView::initWithEditSheetView(editSheetView, contentView);
}

QString EditPlaceSheetPane_CoordinateContentView::title() const
{
    return EditPlaceSheetPane_CoordinateContentViewDetail::text("_CoordinateContentView_Title");
}

float EditPlaceSheetPane_CoordinateContentView::percentageOfContentViewWidth(qint64) const
{
    return 0.5f;
}

Platform::ManagedObjectContext* EditPlaceSheetPane_CoordinateContentView::managedObjectContext() const
{
    return place_ ? place_->managedObjectContext() : nullptr;
}

void EditPlaceSheetPane_CoordinateContentView::buildButtons()
{
    using EditPlaceSheetPane_CoordinateContentViewDetail::text;
    BaseEditSheetControlMatrixContentSubView::buildButtons();
    // The action strings are method names with a trailing colon; renaming lookupCoordinate() or
    // deleteCoordinate() means changing them here too.
    lookupCoordinateButton_ = addStandardButton(text("_LookupCoordinate"), QStringLiteral("lookupCoordinate:"));
    deleteCoordinateButton_ = addStandardButton(text("_RemoveCoordinate"), QStringLiteral("deleteCoordinate:"));
    updateButtons();
}

void EditPlaceSheetPane_CoordinateContentView::updateButtons()
{
    // The null test covers a call that comes before buildButtons() has made the button.
    if (deleteCoordinateButton_)
        deleteCoordinateButton_->setEnabled(place_ && !place_->isDeleted() && place_->hasCoordinate());
    BaseEditSheetControlMatrixContentSubView::updateButtons();
}

// ---------------------------------------------------------------- matrix

QWidget* EditPlaceSheetPane_CoordinateContentView::controlForRow(qint64 row, qint64 column)
{
    using namespace EditPlaceSheetPane_CoordinateContentViewDetail;
    // This check also keeps labelKeys[row] within its two entries.
    if (row < 0 || row >= numberOfControlRows()) return nullptr;
    switch (column) {
    case 0: return standardLabelTextFieldWithLabel(text(labelKeys[row]));
    case 1: {
        auto* cell = new CoordinateControlView(QRectF(0, 0, 100, 24), qint32(row));
        cell->setPlace(place_.get());
        return cell;
    }
    default: return nullptr;
    }
}

float EditPlaceSheetPane_CoordinateContentView::percentageWidthOfColumn(qint64 column, qint64 width)
{
    // The labels get the share their optimal width needs and the cells the rest: an optimal width
    // of 80 in 400 gives 0.2 and 0.8. A width of 0 gives 0 and 1 instead of a division by zero.
    const float labels = width > 0 ? float(std::max<qint64>(0, optimalWidthOfColumn(0))) / float(width) : 0.0f;
    switch (column) {
    case 0: return labels;
    case 1: return 1.0f - labels;
    default: return BaseEditSheetControlMatrixContentSubView::percentageWidthOfColumn(column, width);
    }
}

QRectF EditPlaceSheetPane_CoordinateContentView::controlFrameOfControl(QWidget* control, const QRectF& bounds,
                                                                       qint64 row, qint64 column)
{
    if (column == 0) return sizeToFitStandardTextFieldLabel(control, bounds);
    return BaseEditSheetControlMatrixContentSubView::controlFrameOfControl(control, bounds, row, column);
}

CoordinateControlView* EditPlaceSheetPane_CoordinateContentView::coordinateControlViewAtRow(qint64 row) const
{
    if (!hasControlMatrix() || row < 0 || row >= numberOfControlRows()) return nullptr;
    return qobject_cast<CoordinateControlView*>(getControlAtRow(row, 1));
}

// ---------------------------------------------------------------- actions

void EditPlaceSheetPane_CoordinateContentView::lookupCoordinate(QObject* sender)
{
    if (!place_ || place_->isDeleted()) return;
    auto* anchor = qobject_cast<Platform::View*>(sender);
    // Without a view as sender the widget is attached to the look-up button, and to the section
    // itself once that button is gone.
    if (!anchor) anchor = lookupCoordinateButton_ ? static_cast<Platform::View*>(lookupCoordinateButton_.data()) : this;
    BaseFloatingWidget::closeCurrentTopmostWidget();
    auto* widget = new CoordinatesSelectionWidget(place_->place(), place_->country(), place_->state(), place_->county(),
                                                  managedObjectContext());
    // Target and action are set before the widget is shown, so a commit finds its way back here.
    widget->setCommitTarget(this);
    widget->setCommitAction(QStringLiteral("coordinatesWidgetDidCommit:"));
    widget->showAttachedToView(anchor, QSizeF(0, 0), Platform::RectEdge::MinY);
    widget->release();
}

void EditPlaceSheetPane_CoordinateContentView::coordinatesWidgetDidCommit(QObject* widget)
{
    // The place is checked again below because it can be deleted while the widget is open; in that
    // case the commit ends without a beep.
    auto* lookup = qobject_cast<CoordinatesSelectionWidget*>(widget);
    // Only a lookup without a result stores nothing: 0 is a real latitude and longitude.
    if (!lookup || !lookup->hasSelectedResult()) return;
    // A damaged answer stores nothing and says so.
    if (!lookup->storeSelectedResultInPlace(place_.get()) && place_ && !place_->isDeleted()) Platform::beep();
    updateButtons();
}

void EditPlaceSheetPane_CoordinateContentView::deleteCoordinate(QObject*)
{
    if (!place_ || place_->isDeleted() || !place_->hasCoordinate()) return;
    {
        // The inner block ends the undo group before the buttons are updated, so the group holds
        // the removal alone.
        Platform::UndoGrouping group(place_->managedObjectContext());
        place_->removeCoordinate();
    }
    updateButtons();
}

#include "moc_EditPlaceSheetPane_CoordinateContentView.cpp"
