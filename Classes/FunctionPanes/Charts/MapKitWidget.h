#pragma once

#include "Platform/Base/Guarded.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "OrvantaCore/Model/Event.h"
#include "Platform/Base/Ref.h"
#include "Platform/Services/Maps/MapView.h"
#include "Platform/Store/ManagedObject.h"

#include <QList>
#include <QPointer>
#include <QString>

class MapKitWidget;
class Place;
class QLabel;

namespace Platform {
class ManagedObjectContext;
}

// One pin of the widget: a place (held) and whether person or family events
// took place there; a picture's pin has no place.
class MapKitWidgetPointAnnotation : public Platform::MapPointAnnotation {
public:
    Place* place() const { return place_.get(); }
    void setPlace(Place* place);
    bool hasPersonEvents() const { return hasPersonEvents_; }
    void setHasPersonEvents(bool flag) { hasPersonEvents_ = flag; }
    bool hasFamilyEvents() const { return hasFamilyEvents_; }
    void setHasFamilyEvents(bool flag) { hasFamilyEvents_ = flag; }

private:
    Platform::Ref<Place> place_;
    bool hasPersonEvents_ = false;
    bool hasFamilyEvents_ = false;
};
using MapKitWidgetPointAnnotationRef = Platform::Ref<MapKitWidgetPointAnnotation>;

// A popover map with a pin for every geolocated place of the objects it is
// given: the places of a person's events and family events, of the events of
// a family's partners and children and of the family itself, of a single
// event, a place itself, and the position stored in a picture's EXIF data.
// A pin's callout names the place and lists the events there ("date - type",
// ", " between them); its button hands the place to the delegate. Red pins
// have person events only, purple ones family events only, green ones both
// or neither (a place alone, a picture).
//
// The pins are built once, when the nib has loaded (on the first show); the
// widget does not follow later changes. With nothing to pin it shows a help
// text over a dimmed map that neither scrolls nor zooms. All pins are fitted
// into view, the camera standing at least 200,000 m high so that a single
// pin is not shown at street level. The map type is the setting
// "MapKitWidgetMapType" (0 standard, 1 satellite, 2 hybrid; absent: standard).
//
// Whether the widget is offered is the switch isMapKitWidgetAvailable(),
// false on this system: callers (in other libraries, through the class
// object "MapKitWidget", a MapKitWidgetClass that asks the switch) add their
// map buttons only while it answers true. The delegate interface is declared
// with the class object in ToolClassInterfaces.h.
//
// Main thread only.
class MapKitWidget : public BaseFloatingWidget, public Platform::MapViewDelegate {
    Q_OBJECT
public:
    static inline const QString ClassName = QStringLiteral("MapKitWidget");
    static inline const QString MapTypeKey = QStringLiteral("MapKitWidgetMapType");
    static inline const QString StringsTable = QStringLiteral("MapKitWidget");
    static inline const QString PinReuseIdentifier = QStringLiteral("Pin");
    static constexpr double MinimumCameraAltitude = 200000;
    static constexpr double EmptyMapAlpha = 0.1;

    static bool isMapKitWidgetAvailable() { return false; }

    // The places of objects (persons, families, events, places, pictures;
    // others are skipped) are resolved in context, which must outlive the
    // widget. The delegate is not held; a delegate that is a QObject is
    // forgotten when it goes.
    MapKitWidget(const QList<Platform::ManagedObjectRef>& objectsForPlaces, Platform::ManagedObjectContext* context,
                 MapKitWidgetDelegate* delegate, QObject* parent = nullptr);
    // An empty widget, as the class registry makes one.
    explicit MapKitWidget(QObject* parent = nullptr);
    ~MapKitWidget() override;

    static void registerNib();

    // The events of each geolocated place, by the place's object ID string,
    // places in the order they were first met and events in the order
    // collected (a person's own events in the set's order). A place given by
    // itself has an empty list.
    struct PlaceEvents {
        QString placeObjectIDString;
        QList<EventRef> events;
    };
    QList<PlaceEvents> generatePlaceObjectIDsToObjectsDictionary() const;
    // Replaces the map's pins with those of the objects, fits them into view
    // and shows the help text when there are none.
    void rebuildAnnotations();
    // "date - type" per event (the date, or the type, alone when the other is
    // empty), ", " between events.
    static QString subtitleForEvents(const QList<EventRef>& events);

    // --- BaseFloatingWidget
    QString nibName() const override { return QStringLiteral("MapKitWidget.nib"); }
    void nibDidLoad() override;
    void widgetWillClose() override;

    // The callout button: the place of the last selected pin goes to the delegate.
    Q_INVOKABLE void calloutButtonClicked(QObject* sender = nullptr);

    // --- Platform::MapViewDelegate
    Platform::MapAnnotationViewRef viewForAnnotation(Platform::MapView* mapView, Platform::MapAnnotation* annotation) override;

    // --- fields and outlets
    const QList<Platform::ManagedObjectRef>& objectsForPlaces() const { return objectsForPlaces_; }
    Platform::ManagedObjectContext* managedObjectContext() const { return context_.data(); }
    MapKitWidgetDelegate* mapKitWidgetDelegate() const;
    void setMapKitWidgetDelegate(MapKitWidgetDelegate* delegate);
    Platform::MapView* mapView() const { return mapView_.data(); }
    Q_INVOKABLE void setMapView(Platform::MapView* view) { mapView_ = view; }
    QLabel* noDataHelpLabel() const { return noDataHelpLabel_.data(); }
    Q_INVOKABLE void setNoDataHelpLabel(QLabel* label) { noDataHelpLabel_ = label; }

private:
    QList<Platform::ManagedObjectRef> objectsForPlaces_;
    QPointer<Platform::ManagedObjectContext> context_;
    Platform::Guarded<MapKitWidgetDelegate> delegate_;
    // Set when the delegate is a QObject: null once it is gone.
    QPointer<QObject> delegateObject_;
    bool delegateIsQObject_ = false;
    QPointer<Platform::MapView> mapView_;
    QPointer<QLabel> noDataHelpLabel_;
};

// Registers the widget's class ("MapKitWidget", a BaseFloatingWidget whose
// class object is a MapKitWidgetClass) and its nib.
void registerMapKitWidgetClass();
