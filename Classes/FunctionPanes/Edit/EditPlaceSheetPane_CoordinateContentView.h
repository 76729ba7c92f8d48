#pragma once

#include "Classes/EditSheet/BaseEditSheetControlMatrixContentSubView.h"
#include "OrvantaCore/Model/Place.h"

#include <QPointer>
#include <QString>

class CoordinateControlView;

namespace Platform {
class Button;
} // namespace Platform

// The coordinate form of a place's sheet, half the sheet's width: the
// latitude and the longitude of the place (the page's root object), each a
// cell that shows its axis and opens its own editor. Nothing is bound: the
// cells observe the place themselves.
//
// Title-strip buttons: look up, which opens the coordinate lookup for the
// place's names, and remove, enabled exactly while the place has a
// coordinate.
//
// A lookup stores its selected result's coordinate, also one on the equator
// or the prime meridian; a lookup without a selected result stores nothing.
// The place's coordinate is updated in place, never doubled. When the user
// asked to take the result's names as well, each part the result has
// replaces the place's; a part the result lacks leaves the place's text
// alone. One lookup is one undo step. Main thread only.
class EditPlaceSheetPane_CoordinateContentView : public BaseEditSheetControlMatrixContentSubView {
    Q_OBJECT
public:
    static inline const QString StringsTable = QStringLiteral("EditPlaceSheetPane");

    EditPlaceSheetPane_CoordinateContentView();
    ~EditPlaceSheetPane_CoordinateContentView() override;

    // Keeps the page's root object as the place before the base builds the form.
    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    Place* place() const { return place_.get(); }
    Platform::Button* lookupCoordinateButton() const { return lookupCoordinateButton_.data(); }
    Platform::Button* deleteCoordinateButton() const { return deleteCoordinateButton_.data(); }
    // The cell of an axis (0 latitude, 1 longitude); null before the form is built.
    CoordinateControlView* coordinateControlViewAtRow(qint64 row) const;

    // --- Section -----------------------------------------------------------------
    QString title() const override;
    float percentageOfContentViewWidth(qint64 contentWidth) const override;
    Platform::ManagedObjectContext* managedObjectContext() const override;
    // After the base's buttons: look up, then remove.
    void buildButtons() override;
    // Enables remove exactly while the place has a coordinate.
    void updateButtons() override;

    // --- Control matrix ------------------------------------------------------------
    qint64 numberOfControlRows() const override { return 2; }
    qint64 numberOfControlColumns() const override { return 2; }
    QWidget* controlForRow(qint64 row, qint64 column) override;
    void bindControl(QWidget*, qint64, qint64) override {}
    void unbindControl(QWidget*, qint64, qint64) override {}
    float percentageWidthOfColumn(qint64 column, qint64 width) override;
    QRectF controlFrameOfControl(QWidget* control, const QRectF& bounds, qint64 row, qint64 column) override;

    // --- Actions ---------------------------------------------------------------
    // Opens the lookup below the sender (else the section) for the place's
    // place, country, state and county.
    Q_INVOKABLE void lookupCoordinate(QObject* sender = nullptr);
    // The lookup's commit (see above).
    Q_INVOKABLE void coordinatesWidgetDidCommit(QObject* widget);
    // Removes the place's coordinate; nothing without one.
    Q_INVOKABLE void deleteCoordinate(QObject* sender = nullptr);

private:
    Platform::Ref<Place> place_;
    QPointer<Platform::Button> lookupCoordinateButton_;
    QPointer<Platform::Button> deleteCoordinateButton_;
};
