#pragma once

#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Object.h"
#include "Platform/Services/Maps/MapView.h"
#include "Platform/UI/Layer.h"

#include <QColor>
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

// The legend of a selection: one entry per kind of event (a colour dot, the
// kind and how many of its events the range shows) and one per kind of line,
// flowing left to right in rows.
class MapsControllerDataSourceLegendLayer : public BaseMapsControllerLegendLayer {
public:
    struct Item {
        QColor color;
        QString text; // "Births: 12"
        qint64 count = 0;
        bool isLine = false;
    };
    explicit MapsControllerDataSourceLegendLayer(const QList<Item>& items = {});
    const QList<Item>& items() const { return items_; }

    static constexpr qint64 RowHeight = 18;
    qint64 requiredHeightForWidth(qint64 width) const override;
    bool hasAnyInformation() const override;
    bool canShowMoreInformationForCurrentBounds() const override;
    void drawInContext(Platform::GraphicsContext& context) override;

private:
    // Each item's rectangle (top-down) when laid out at width.
    QList<QRectF> layoutForWidth(qreal width) const;
    QList<Item> items_;
};

// The legend of one pin: the place's name, then one row per event shown
// there (date, type, person or family), in date order.
class MapsControllerAnnotationLegendLayer : public BaseMapsControllerLegendLayer {
public:
    struct Row {
        QString date;
        QString type;
        QString name;
        QColor color;
    };
    MapsControllerAnnotationLegendLayer(const QString& title, const QList<Row>& rows);
    QString title() const { return title_; }
    const QList<Row>& rows() const { return rows_; }

    static constexpr qint64 TitleHeight = 22;
    static constexpr qint64 RowHeight = 17;
    qint64 requiredHeightForWidth(qint64 width) const override;
    bool hasAnyInformation() const override { return !title_.isEmpty() || !rows_.isEmpty(); }
    bool canShowMoreInformationForCurrentBounds() const override;
    void drawInContext(Platform::GraphicsContext& context) override;

private:
    QString title_;
    QList<Row> rows_;
};

// A pin of the maps controller: one place with the events of the current
// selection shown there (in date order). Kept while its place stays in the
// range, so moving the range changes only the pins that come and go.
class MapsControllerAnnotation : public Platform::MapPointAnnotation {
public:
    explicit MapsControllerAnnotation(Place* place);
    Place* place() const { return place_.get(); }
    const QList<EventRef>& events() const { return events_; }
    // The place's location string and "3 events, 1850–1901", made when first
    // asked for (a map asks only for the pin whose callout it shows).
    QString title() const override;
    QString subtitle() const override;
    QVariant valueForKey(const QString& key) const override;
    // The selection's colour for the kinds shown here (a neutral one for mixed kinds).
    QColor tintColor() const { return tintColor_; }
    // The number drawn on the pin when it marks the most or the fewest
    // events of the range; 0 for a plain pin.
    qint64 badgeCount() const { return badgeCount_; }
    bool isMaximal() const { return badgeCount_ > 0 && maximal_; }

private:
    friend class MapsController;
    void setEvents(QList<EventRef> events, QList<qint64> indexes, qint64 firstYear, qint64 lastYear);
    void placeDidChange();
    Platform::Ref<Place> place_;
    QList<EventRef> events_;
    QList<qint64> eventIndexes_; // into the controller's records, for the diff
    qint64 firstYear_ = -1;
    qint64 lastYear_ = -1;
    mutable QString titleCache_;
    mutable QString subtitleCache_;
    QColor tintColor_;
    qint64 badgeCount_ = 0;
    bool maximal_ = false;
};
using MapsControllerAnnotationRef = Platform::Ref<MapsControllerAnnotation>;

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

    // The colour of its pins and lines.
    virtual QColor displayColor() const { return QColor(); }

    QVariant valueForKey(const QString& key) const override;

protected:
    void setLegendLayer(BaseMapsControllerLegendLayer* layer);
    // For subclasses when they (re)read the tree: the shown range becomes
    // all years.
    void setYearRange(qint64 minYear, qint64 maxYear);
    // Sets the shown range as it stands (no clamping, no rebuild).
    void setFromAndToYear(qint64 fromYear, qint64 toYear);
    // Called before the years or the legend are read or set, for a data
    // source that reads the tree only when first asked.
    virtual void willReadValues() const {}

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
    qint64 slideshowYearStep() const;
    double slideshowStepDelay() const;
    bool showUserPosition() const;
    bool displayConnectionLinesIfPresent() const;
    bool alwaysSizeToFitForNewDatasource() const;
    bool displayMinimalOrMaximalValuesIfPresent() const;
    bool slideshowJumpOverYearsWithoutEvents() const;
    bool slideshowOnlyIncreaseToYear() const;
    bool slideshowSizeToFitWithEachStep() const;
    bool slideshowAlwaysStartsAtCurrentFromYear() const;

    // What the map shows of the current data source.
    QList<MapsControllerAnnotation*> shownAnnotations() const;
    QList<Platform::MapPolyline*> shownConnectionLines() const;
    // Follows the tree's changes now instead of at the end of the pass.
    void rebuildDataSourcesNow();

    QVariant valueForKey(const QString& key) const override;
    bool automaticallyNotifiesObserversForKey(const QString& key) const override;

private:
    friend class BaseMapsControllerDataSource;
    void rangeOfDataSourceDidChange(BaseMapsControllerDataSource* dataSource);
    struct Private;
    std::unique_ptr<Private> d;
};
