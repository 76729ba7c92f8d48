#pragma once

#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Object.h"
#include "Platform/Services/Maps/MapView.h"
#include "Platform/UI/Layer.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <memory>

class BaseObject;
class MapsController;

namespace Platform {
class ManagedObjectContext;
}

// A legend drawn into a layer: what the pins and lines of a selection mean
// (the panel under the maps chart), or what lies at one pin (its popover).
class BaseMapsControllerLegendLayer : public Platform::Layer {
public:
    // Whole points: the height the legend needs at width.
    virtual qint64 requiredHeightForWidth(qint64 width) const = 0;
    // False for a legend with nothing to say (the panel hides then).
    virtual bool hasAnyInformation() const = 0;
    // True when the current bounds cut the legend short, so a larger copy
    // would show more.
    virtual bool canShowMoreInformationForCurrentBounds() const = 0;
};
using BaseMapsControllerLegendLayerRef = Platform::Ref<BaseMapsControllerLegendLayer>;

// One selection of the tree's events that the map can show (births, deaths,
// marriages, residences, life paths, ...), with its years and its legends.
// Years are -1 when there are none. "legendLayer" is observable: the data
// source replaces its legend when its content changes.
class BaseMapsControllerDataSource : public QObject, public Platform::KeyValueCoding {
    Q_OBJECT

public:
    explicit BaseMapsControllerDataSource(MapsController* controller);
    ~BaseMapsControllerDataSource() override;

    MapsController* mapsController() const;

    qint64 minYear() const;
    qint64 maxYear() const;
    qint64 fromYear() const;
    qint64 toYear() const;
    // Clamped to minYear…maxYear; the controller rebuilds the map and tells
    // its delegate mapsControllerDidFromAndToYear.
    void setFromYear(qint64 year);
    void setToYear(qint64 year);

    // Stable across launches (stored by the pane).
    virtual QString dataSourceIdentifier() const = 0;
    virtual QString displayName() const = 0;
    virtual QString displayExplanation() const = 0;
    virtual QImage displayPlatformImage() const = 0;

    BaseMapsControllerLegendLayer* legendLayer() const;
    // The legend of one pin of this selection (the events at that place), or
    // null for an annotation this data source did not make.
    virtual BaseMapsControllerLegendLayerRef legendLayerForAnnotation(Platform::MapAnnotation* annotation) = 0;

    QVariant valueForKey(const QString& key) const override;

protected:
    void setLegendLayer(BaseMapsControllerLegendLayer* layer);
    // For subclasses when they (re)read the tree.
    void setYearRange(qint64 minYear, qint64 maxYear);

private:
    friend class MapsController;
    struct Private;
    std::unique_ptr<Private> d;
};

// What the maps controller asks of and tells its owner (the maps chart pane).
class MapsControllerDelegate {
public:
    virtual ~MapsControllerDelegate() = default;
    // A null rect: no preference (the controller fits what it shows).
    virtual QRectF mapsControllerRequestsMapRectToDisplayFirst(MapsController* controller) = 0;
    // Null: no preference (the controller takes its first data source).
    virtual BaseMapsControllerDataSource* mapsControllerRequestsDataSourceToSelectFirst(MapsController* controller) = 0;
    virtual void mapsControllerDidChangeCurrentDataSourceTo(MapsController* controller,
                                                            BaseMapsControllerDataSource* dataSource) = 0;
    virtual void mapsControllerDidMinAndMaxYearForDataSource(MapsController* controller,
                                                             BaseMapsControllerDataSource* dataSource) = 0;
    virtual void mapsControllerDidFromAndToYearForDataSource(MapsController* controller,
                                                             BaseMapsControllerDataSource* dataSource) = 0;
    virtual void mapsControllerDidFinishInitialRebuildForDataSource(MapsController* controller,
                                                                    BaseMapsControllerDataSource* dataSource) = 0;
    virtual void mapsControllerDidFinishRebuildForDataSource(MapsController* controller,
                                                             BaseMapsControllerDataSource* dataSource) = 0;
    virtual void mapsControllerDidSelectAnnotation(MapsController* controller, Platform::MapAnnotation* annotation,
                                                   Platform::MapAnnotationView* annotationView) = 0;
    virtual void mapsControllerRequestsEditForObject(MapsController* controller, BaseObject* object) = 0;
    // An empty string removes the message.
    virtual void mapsControllerDisplayMessage(MapsController* controller, const QString& message) = 0;
    virtual void mapsControllerDidStartSlideshow(MapsController* controller) = 0;
    virtual void mapsControllerDidStopSlideshow(MapsController* controller) = 0;
};

// Shows a tree's geolocated events on a map it owns: one data source at a
// time, limited to its from and to years, with connection lines and legends,
// and plays the years as a slideshow on the run loop's timers. Follows the
// tree's changes (coalesced). Observable keys "slideshowRunning",
// "slideshowPossible" and "currentDataSource". Main thread only.
class MapsController : public QObject, public Platform::KeyValueCoding {
    Q_OBJECT

public:
    explicit MapsController(Platform::ManagedObjectContext* context, QObject* parent = nullptr);
    ~MapsController() override;

    Platform::ManagedObjectContext* managedObjectContext() const;
    MapsControllerDelegate* delegate() const;
    void setDelegate(MapsControllerDelegate* delegate);

    // Builds the data sources, chooses the first one (the delegate's choice,
    // else the first) and shows it. Called once, after setDelegate.
    void start();

    Platform::MapView* mapView() const;

    QList<BaseMapsControllerDataSource*> availableDataSources() const;
    BaseMapsControllerDataSource* dataSourceForIdentifier(const QString& identifier) const;
    BaseMapsControllerDataSource* currentDataSource() const;
    void setCurrentDataSource(BaseMapsControllerDataSource* dataSource);

    bool slideshowRunning() const;
    bool slideshowPossible() const;
    void startSlideshow();
    void stopSlideshow();
    // Widens the current data source to all its years.
    void showAllYears();
    // Fits the camera to what is shown.
    void sizeToFit();

    void setSlideshowYearStep(qint64 years);
    void setSlideshowStepDelay(double seconds);
    void setShowUserPosition(bool show);
    void setDisplayConnectionLinesIfPresent(bool display);
    void setAlwaysSizeToFitForNewDatasource(bool sizeToFit);
    void setDisplayMinimalOrMaximalValuesIfPresent(bool display);
    void setSlideshowJumpOverYearsWithoutEvents(bool jump);
    void setSlideshowOnlyIncreaseToYear(bool onlyIncrease);
    void setSlideshowSizeToFitWithEachStep(bool sizeToFit);
    void setSlideshowAlwaysStartsAtCurrentFromYear(bool startAtFromYear);

    QVariant valueForKey(const QString& key) const override;

private:
    friend class BaseMapsControllerDataSource;
    struct Private;
    std::unique_ptr<Private> d;
};
