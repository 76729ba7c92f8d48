#pragma once

#include "Classes/EditSheet/BaseEditSheetControlMatrixContentSubView.h"
#include "Platform/Store/ManagedObject.h"

#include <QPointer>

#include <memory>

class BaseEditSheetListContentSubViewObjectsChangeObserver;
class CoordinateControlView;
class LightBorderedAutoCompletitionComboBox;

namespace Platform {
class Button;
} // namespace Platform

// The place form of an event's sheet: place, county, state and country, each a
// combo box completing from the tree's places and writing the event's key at
// every keystroke; beside them the latitude and longitude of the event's
// assigned place (hidden without one); and title-strip buttons to pick an
// existing place, open the assigned place and look its coordinates up. A
// looked-up coordinate is stored whenever the lookup selected a result, also
// on the equator or the prime meridian. Main thread only.
class SharedEditSheetContentSubView_PlaceContentView : public BaseEditSheetControlMatrixContentSubView {
    Q_OBJECT
public:
    static inline const QString StringsTable = QStringLiteral("SharedEditSheetContentSubViews");
    // The event's key a row of column 1 edits; empty outside the four rows.
    static QString keyOfRow(qint64 row);

    SharedEditSheetContentSubView_PlaceContentView();
    ~SharedEditSheetContentSubView_PlaceContentView() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    Platform::ManagedObject* objectForPlace() const { return objectForPlace_.get(); }
    Platform::Button* editPlaceButton() const { return editPlaceButton_.data(); }
    Platform::Button* lookupCoordinateButton() const { return lookupCoordinateButton_.data(); }
    CoordinateControlView* latitudeControlView() const { return latitudeControlView_.data(); }
    CoordinateControlView* longitudeControlView() const { return longitudeControlView_.data(); }
    QWidget* latitudeLabel() const { return latitudeLabel_.data(); }
    QWidget* longitudeLabel() const { return longitudeLabel_.data(); }
    LightBorderedAutoCompletitionComboBox* comboBoxAtRow(qint64 row) const;

    // Shows the coordinates of the assigned place (hidden without one) and
    // enables the edit and lookup buttons exactly when there is one.
    void updateCoordinatePart();

    // --- Section -----------------------------------------------------------------
    QString title() const override;
    void buildButtons() override;
    void contentSubViewWillBeRemoved() override;
    Platform::ManagedObjectContext* managedObjectContext() const override;

    // --- Control matrix ------------------------------------------------------------
    qint64 numberOfControlRows() const override { return 4; }
    qint64 numberOfControlColumns() const override { return 5; }
    QWidget* controlForRow(qint64 row, qint64 column) override;
    void bindControl(QWidget* control, qint64 row, qint64 column) override;
    void unbindControl(QWidget* control, qint64 row, qint64 column) override;
    float percentageWidthOfColumn(qint64 column, qint64 width) override;
    QRectF controlFrameOfControl(QWidget* control, const QRectF& bounds, qint64 row, qint64 column) override;
    void finishedAddingControlsToControlMatrix() override;

    // --- Actions ---------------------------------------------------------------
    Q_INVOKABLE void selectExistingPlace(QObject* sender = nullptr);
    Q_INVOKABLE void placeWidgetDidCommit(QObject* widget);
    Q_INVOKABLE void editPlace(QObject* sender = nullptr);
    Q_INVOKABLE void lookupCoordinate(QObject* sender = nullptr);
    Q_INVOKABLE void coordinatesWidgetDidCommit(QObject* widget);

private:
    Platform::ManagedObjectRef objectForPlace_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> placeWatch_;
    QPointer<Platform::Button> editPlaceButton_;
    QPointer<Platform::Button> lookupCoordinateButton_;
    QPointer<QWidget> latitudeLabel_;
    QPointer<QWidget> longitudeLabel_;
    QPointer<CoordinateControlView> latitudeControlView_;
    QPointer<CoordinateControlView> longitudeControlView_;
};
