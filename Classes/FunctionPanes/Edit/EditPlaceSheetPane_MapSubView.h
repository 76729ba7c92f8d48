#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane.h"
#include "Platform/Base/Ref.h"
#include "Platform/Services/Maps/MapView.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>

class Coordinate;
class CoordinatesSelectionWidget;
class Place;
class QLabel;

namespace Platform {
class Button;
class PopUpButton;
}

// The pin of one place on the place pane's map: a point annotation that
// remembers its place (held).
class EditPlaceSheetPane_MapSubViewAnnotation : public Platform::MapPointAnnotation {
public:
    Place* place() const { return place_.get(); }
    void setPlace(Place* place);

private:
    Platform::Ref<Place> place_;
};
using EditPlaceSheetPane_MapSubViewAnnotationRef = Platform::Ref<EditPlaceSheetPane_MapSubViewAnnotation>;

// The map of the place pane: a pin for every place of the tree that has a
// coordinate, the selected place's pin purple and the others red, the camera
// over the selected place. A selected place without a coordinate fades the
// map and offers a coordinate lookup; the accessory of a pin's callout
// selects its place in the pane's list.
//
// One annotation per place is kept (by the place's object ID string) and
// updated in place, so a rebuild adds and removes only the pins of places
// that gained or lost a coordinate; the pins of the selected and the
// previously selected place are added again so that they are drawn in their
// new colours. A coordinate of exactly 0 (the equator, the prime meridian) is
// a real position and has its pin.
//
// The map type is the setting "EditPlaceSheetMapType" (0 standard, 1
// satellite, 2 hybrid; absent: standard), followed while the sub-view lives
// and written by the pop-up in the map's top right corner.
//
// Main thread only.
class EditPlaceSheetPane_MapSubView : public BaseFunctionPaneContainerSubViewController, public Platform::MapViewDelegate {
    Q_OBJECT
public:
    static inline const QString SubViewName = QStringLiteral("EditPlaceSheetPane_MapSubView");
    static inline const QString MapTypeKey = QStringLiteral("EditPlaceSheetMapType");
    static inline const QString PinReuseIdentifier = QStringLiteral("Pin");
    // How high the camera stands over the selected place, in metres.
    static constexpr double CameraAltitude = 200000;
    // The map's alpha while the selected place has no coordinate.
    static constexpr double FadedMapAlpha = 0.15;

    explicit EditPlaceSheetPane_MapSubView(QObject* parent = nullptr);
    ~EditPlaceSheetPane_MapSubView() override;

    static void registerNib();

    // --- class operations
    // Whether a map can be shown: our own map view always can.
    static bool isMapSubViewAvailable() { return true; }
    // "minFrameSize" {100, 200}, "maxFrameSize" the largest float both ways.
    static QVariant classDefaultValueForKey(const QString& key);

    // --- BaseFunctionPaneContainerSubViewController
    QString nibName() const override { return QStringLiteral("EditPlaceSheetPane_MapSubView.nib"); }
    qint64 backgroundMode() const override { return 0; }
    bool showHeaderTab() const override { return false; }
    // Becomes the map's delegate, applies and follows the map type, rebuilds.
    void pathPaneContainerControllerDidFinishAddingPane() override;
    void subViewWillBeRemoved() override;

    // --- the selected place
    // As the pane hands it over (a place, or an empty value for none).
    Q_INVOKABLE void setSelectedPlace(const QVariant& place);
    // Nothing for the place already selected. Otherwise moves the
    // observation of the coordinate to the new place and, when asked,
    // rebuilds with the old one as the previously selected place.
    void setSelectedPlace(Place* place, bool rebuild = true);
    Place* selectedPlace() const { return selectedPlace_.get(); }

    // --- rebuilding
    void rebuildWithPreviouslySelectedPlace(Place* previous);
    // True until a rebuild showed a selected place with a coordinate.
    bool isInitialRebuild() const { return isInitialRebuild_; }
    // The annotation kept for the place (null: none, the place has no coordinate).
    EditPlaceSheetPane_MapSubViewAnnotation* annotationForPlace(const Place* place) const;
    qsizetype annotationCount() const { return placeObjectIDToAnnotationMap_.size(); }

    // --- commands
    // The coordinate lookup for the selected place, attached to sender (the
    // lookup button when there is none).
    Q_INVOKABLE void lookupCoordinates(QObject* sender = nullptr);
    // Stores the chosen result on the place the lookup was opened for.
    Q_INVOKABLE void findMissingCoordinatesForCurrentPlaceButtonWidgetDidCommit(QObject* widget);
    // The pin callout's accessory: selects the place of the last selected
    // annotation in the pane's place list.
    Q_INVOKABLE void calloutButtonClicked(QObject* sender = nullptr);
    // The map type pop-up: stores the chosen type.
    Q_INVOKABLE void mapTypePopUpChanged(QObject* sender = nullptr);

    // --- Platform::MapViewDelegate
    Platform::MapAnnotationViewRef viewForAnnotation(Platform::MapView* mapView, Platform::MapAnnotation* annotation) override;

    // --- outlets
    Platform::MapView* mapView() const { return mapView_.data(); }
    Q_INVOKABLE void setMapView(Platform::MapView* view) { mapView_ = view; }
    QLabel* noCoordinateAvailableLabel() const { return noCoordinateAvailableLabel_.data(); }
    Q_INVOKABLE void setNoCoordinateAvailableLabel(QLabel* label) { noCoordinateAvailableLabel_ = label; }
    Platform::Button* lookupCoordinatesButton() const { return lookupCoordinatesButton_.data(); }
    Q_INVOKABLE void setLookupCoordinatesButton(Platform::Button* button) { lookupCoordinatesButton_ = button; }
    Platform::PopUpButton* mapTypePopUp() const { return mapTypePopUp_.data(); }
    Q_INVOKABLE void setMapTypePopUp(Platform::PopUpButton* popUp) { mapTypePopUp_ = popUp; }

    // The lookup widget shown last (null once closed).
    CoordinatesSelectionWidget* coordinatesWidgetShown() const { return coordinatesWidget_.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startObservingPlace(Place* place);
    void stopObservingPlace(Place* place);
    // Moves the observation of latitude and longitude to the selected place's coordinate.
    static QStringList coordinateKeyPaths();
    void applyMapType(qint64 mapType);
    void layoutOverlays();

    Platform::Ref<Place> selectedPlace_;
    QHash<QString, EditPlaceSheetPane_MapSubViewAnnotationRef> placeObjectIDToAnnotationMap_;
    bool isInitialRebuild_ = true;
    bool observingMapType_ = false;
    QPointer<Platform::MapView> mapView_;
    QPointer<QLabel> noCoordinateAvailableLabel_;
    QPointer<Platform::Button> lookupCoordinatesButton_;
    QPointer<Platform::PopUpButton> mapTypePopUp_;
    // The place a coordinate lookup was opened for (null: none).
    Platform::ManagedObjectRef coordinateLookupPlace_;
    QPointer<CoordinatesSelectionWidget> coordinatesWidget_;
};

// The class object: a sub-view class that also answers whether a map can be shown.
class EditPlaceSheetPane_MapSubViewClass
    : public BaseFunctionPaneContainerSubViewControllerClassOf<EditPlaceSheetPane_MapSubView>,
      public EditPlaceSheetPaneMapSubViewClassInterface {
public:
    EditPlaceSheetPane_MapSubViewClass()
        : BaseFunctionPaneContainerSubViewControllerClassOf<EditPlaceSheetPane_MapSubView>(
              EditPlaceSheetPane_MapSubView::SubViewName, QStringLiteral("BaseFunctionPaneContainerSubViewController"))
    {
    }
    bool isMapSubViewAvailable() const override { return EditPlaceSheetPane_MapSubView::isMapSubViewAvailable(); }
};
