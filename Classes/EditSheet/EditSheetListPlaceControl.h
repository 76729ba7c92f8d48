#pragma once

#include "Classes/EditSheet/BaseEditSheetListControl.h"

#include "Platform/Store/ManagedObject.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QVariantMap>

class EditPlaceWidget;
class QFocusEvent;

// The place cell of the event lists: shows the event's place as text and
// edits it in an EditPlaceWidget below the cell. Its value is the event's
// place components dictionary (Event::placeComponentsDictionary); the cell
// displays only "locationString" and passes "assignedPlace" on to the sheet
// when the widget asks to edit the place.
//
// The widget opens when the user tabs into or clicks the cell (a click while
// the cell's widget is open opens no second one) and closes any other
// popover first. Every change the widget reports is handed to the row at
// once, and the final dictionary again when the widget closes. Callbacks of
// a widget that is not the cell's current one are ignored.
//
// Storing names that no place of the tree has makes a new place. While the
// widget is open the cell remembers the places its own edits made; one of
// them that no event refers to any more (the user went on typing after a
// Return or a Tab) is removed, so an edit leaves only the place of the text
// the user kept.
class EditSheetListPlaceControl : public BaseEditSheetListControl {
    Q_OBJECT
public:
    explicit EditSheetListPlaceControl(BaseEditSheetListContentSubViewRowView* rowView);
    ~EditSheetListPlaceControl() override;

    // Closes a widget still open, then opens a new one on a copy of the value.
    void openWidget();
    EditPlaceWidget* editPlaceWidget() const { return editPlaceWidget_.data(); }

    // Floating-widget delegate and place-widget delegate callbacks.
    Q_INVOKABLE void widgetWillClose(QObject* widget);
    Q_INVOKABLE void editPlaceWidgetDidChangeValue(QObject* widget);
    Q_INVOKABLE void editPlaceWidgetWantsToOpenEditMode(QObject* widget);

    // The components dictionary (a QVariantMap); anything else counts as empty.
    QVariant value() const override { return placeComponentsDictionary_; }
    void setValue(const QVariant& value) override;
    QWidget* keyView() const override;

    void drawRect(const QRectF& dirtyRect) override;
    void mouseDown(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;
    // The "locationString" wrapped within (width − 8, 1000), + 8; 24 without one.
    qint64 minimumRequiredHeightForWidth(qint64 width) const override;
    void prepareForAnimation() override;
    void unprepareForAnimation() override;

    bool becomeFirstResponder();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    QString locationString() const;
    // Hands the dictionary to the row and removes the places this editing
    // made that the text kept no longer names.
    void storeEdit();
    void removeAbandonedPlaces();

    QPointer<EditPlaceWidget> editPlaceWidget_;
    QList<Platform::ManagedObjectRef> placesMadeWhileEditing_;
    QVariantMap placeComponentsDictionary_;
    QFont font_;
};
