/*
 * Shows a place as text drawn by the cell itself and lets the user edit it in a floating widget
 * attached to the cell. A mouse-down or the Tab key opens the widget with the cell's dictionary;
 * each change it reports replaces that dictionary and is stored through the row. Storing can
 * insert new places into the context, so storeEdit records those and removes the ones no event
 * uses. Closing the widget stores once more and ends the record. Callbacks count only when they
 * come from the widget the cell currently points to.
 */
#include "Classes/EditSheet/EditSheetListPlaceControl.h"

#include "Classes/EditSheet/BaseEditSheetContentSubView.h"
#include "Classes/EditSheet/EditPlaceWidget.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/KeyViewLoop.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QFocusEvent>
#include <QSet>

EditSheetListPlaceControl::EditSheetListPlaceControl(BaseEditSheetListContentSubViewRowView* rowView)
    : BaseEditSheetListControl(rowView), font_(Platform::Fonts::systemFontOfSize(12))
{
    // The cell has no inner field, so it must take the focus itself for focusInEvent to see the
    // Tab key; keyView answers the cell for the same reason.
    setFocusPolicy(Qt::StrongFocus);
}

EditSheetListPlaceControl::~EditSheetListPlaceControl()
{
    // The widget may outlive the cell, so both delegate pointers are cleared to keep it from
    // calling a destroyed object.
    if (editPlaceWidget_) {
        editPlaceWidget_->setDelegate(nullptr);
        editPlaceWidget_->setEditPlaceWidgetDelegate(nullptr);
    }
}

void EditSheetListPlaceControl::setValue(const QVariant& value)
{
    // A value that is no map turns into an empty one, and the cell then shows no text.
    placeComponentsDictionary_ = value.toMap();
    setNeedsDisplay(true);
}

QWidget* EditSheetListPlaceControl::keyView() const
{
    return const_cast<EditSheetListPlaceControl*>(this);
}

QString EditSheetListPlaceControl::locationString() const
{
    return placeComponentsDictionary_.value(QStringLiteral("locationString")).toString();
}

void EditSheetListPlaceControl::openWidget()
{
    // Reached with a widget that is no longer open. The pointer is cleared before close(), so a
    // closing callback from the old widget fails the check in widgetWillClose and stores nothing.
    if (editPlaceWidget_) {
        EditPlaceWidget* old = editPlaceWidget_.data();
        editPlaceWidget_ = nullptr;
        old->close();
    }
    placesMadeWhileEditing_.clear();
    BaseFloatingWidget::closeCurrentTopmostWidget();
    BaseEditSheetContentSubView* section = EditSheetListControlsSupport::sectionOfControl(this);
    auto* widget =
        new EditPlaceWidget(placeComponentsDictionary_, section ? section->managedObjectContext() : nullptr);
    // Pointer and delegates are set before the widget is shown, so that a callback during showing
    // is already recognised as coming from the current one.
    editPlaceWidget_ = widget;
    widget->setDelegate(this);
    widget->setEditPlaceWidgetDelegate(this);
    widget->showAttachedToView(this, QSizeF(), Platform::RectEdge::MinY);
    // Tabbing past the widget's last place field goes on with the view after this cell.
    widget->setNextKeyViewAfterLastPlaceKeyView(Platform::nextKeyView(this));
    widget->release();
}

void EditSheetListPlaceControl::widgetWillClose(QObject* widget)
{
    // The null test matters: with no widget open, a null sender would equal the null pointer and
    // pass the comparison.
    if (!widget || widget != editPlaceWidget_.data()) return;
    editPlaceWidget_ = nullptr;
    // This last store also runs the last clean-up, so places still recorded afterwards are used by
    // an event and stay in the model.
    storeEdit();
    placesMadeWhileEditing_.clear();
}

void EditSheetListPlaceControl::editPlaceWidgetDidChangeValue(QObject* widget)
{
    if (!widget || widget != editPlaceWidget_.data()) return;
    // Taken over before storing, because the list stores the cell's value and knows nothing of the
    // widget.
    placeComponentsDictionary_ = editPlaceWidget_->placeComponentsDictionary();
    storeEdit();
}

void EditSheetListPlaceControl::storeEdit()
{
    BaseEditSheetContentSubView* section = EditSheetListControlsSupport::sectionOfControl(this);
    QPointer<Platform::ManagedObjectContext> context = section ? section->managedObjectContext() : nullptr;
    // The places the store makes are the ones inserted during it.
    const auto insertedPlaces = [&context] {
        QSet<Platform::ManagedObject*> places;
        if (context)
            for (const Platform::ManagedObjectRef& object : context->insertedObjects())
                if (dynamic_cast<Place*>(object.get())) places.insert(object.get());
        return places;
    };
    // New places are found by comparing the inserted ones before and after the store: with A
    // before and A and B after, only B is recorded. Places inserted earlier by something else are
    // thus never candidates for removal.
    const QSet<Platform::ManagedObject*> before = insertedPlaces();
    QPointer<EditSheetListPlaceControl> self(this);
    controlValueDidChange();
    // Reporting the value runs the list's own code, which may destroy the cell or the context, so
    // both are checked before members are touched again.
    if (!self || !context) return;
    for (Platform::ManagedObject* place : insertedPlaces())
        if (!before.contains(place)) placesMadeWhileEditing_.append(Platform::ManagedObjectRef(place));
    // Runs after every store, not just at closing. If one edit makes P1 and the next makes P2 and
    // moves the event there, P1 has no events left and is removed.
    removeAbandonedPlaces();
}

void EditSheetListPlaceControl::removeAbandonedPlaces()
{
    // Counting down keeps removeAt from shifting entries not visited yet.
    for (qsizetype i = placesMadeWhileEditing_.size() - 1; i >= 0; --i) {
        auto* place = dynamic_cast<Place*>(placesMadeWhileEditing_.at(i).get());
        // Null for a place that is already deleted or has left its context; such an entry is only
        // dropped from the record, without asking for its removal.
        Platform::ManagedObjectContext* context = place && !place->isDeleted() ? place->managedObjectContext() : nullptr;
        if (context && !place->events().isEmpty()) continue;
        placesMadeWhileEditing_.removeAt(i);
        if (context) ContextAdditions::removePlace(*context, place);
    }
}

void EditSheetListPlaceControl::editPlaceWidgetWantsToOpenEditMode(QObject* widget)
{
    if (!widget || widget != editPlaceWidget_.data()) return;
    // A place known only by its text has no record to open, so the request ends here.
    const QVariant place = placeComponentsDictionary_.value(QStringLiteral("assignedPlace"));
    if (!place.isValid() || place.isNull()) return;
    BaseEditSheetContentSubView* section = EditSheetListControlsSupport::sectionOfControl(this);
    if (EditSheetView* sheet = section ? section->editSheetView() : nullptr) sheet->requestEditForObject(place);
}

void EditSheetListPlaceControl::drawRect(const QRectF& dirtyRect)
{
    (void)dirtyRect;
    if (Platform::GraphicsContext* context = Platform::GraphicsContext::current()) context->setShouldAntialias(true);
    const QRectF content = rectForContent();
    // While animating, the background is left out and only the text is drawn.
    if (!isAnimating()) {
        Platform::Colors::setFill(Platform::Colors::whiteColor());
        Platform::Drawing::rectFill(content);
    }
    const QString text = locationString();
    if (!text.isEmpty()) VLDrawing_StringDrawingHelper::drawString(text, content, font_, 0, 0);
}

void EditSheetListPlaceControl::mouseDown(const Platform::Event& event)
{
    (void)event;
    // A click while the widget is open leaves it and its edit alone. Neither this event nor the
    // mouse-up is passed on to the base class.
    if (!editPlaceWidget_ || !editPlaceWidget_->isOpen()) openWidget();
}

void EditSheetListPlaceControl::mouseUp(const Platform::Event& event)
{
    (void)event;
}

qint64 EditSheetListPlaceControl::minimumRequiredHeightForWidth(qint64 width) const
{
    const QString text = locationString();
    if (text.isEmpty()) return BaseEditSheetListControl::minimumRequiredHeightForWidth(width);
    return qint64(VLDrawing_StringDrawingHelper::heightOfString(text, font_, qreal(width) - 8) + 8);
}

void EditSheetListPlaceControl::prepareForAnimation()
{
    BaseEditSheetListControl::prepareForAnimation();
    // drawRect depends on isAnimating(), so the cell must be redrawn both when an animation begins
    // and when it ends.
    setNeedsDisplay(true);
}

void EditSheetListPlaceControl::unprepareForAnimation()
{
    BaseEditSheetListControl::unprepareForAnimation();
    setNeedsDisplay(true);
}

bool EditSheetListPlaceControl::becomeFirstResponder()
{
    if (!editPlaceWidget_ || !editPlaceWidget_->isOpen()) openWidget();
    return true;
}

void EditSheetListPlaceControl::focusInEvent(QFocusEvent* event)
{
    BaseEditSheetListControl::focusInEvent(event);
    // Only the user's Tab opens the widget (a click opens it on mouse-down):
    // the focus coming back when the popover closes must not open it again.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) becomeFirstResponder();
}

#include "moc_EditSheetListPlaceControl.cpp"
