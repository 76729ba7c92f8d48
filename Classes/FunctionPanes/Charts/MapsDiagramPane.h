#pragma once

#include "Classes/FunctionPanes/BaseOptionsFunctionPaneController.h"
#include "Classes/FunctionPanes/Charts/MapsDiagramPaneTimeframeControl.h"
#include "OrvantaCore/Maps/MapsController.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

class ButtonBarButton;
class ButtonBarPopUpButton;
class ExternalViewWidget;
class MapsDiagramPane_MapView;

namespace Platform {
class ClassRegistry;
class MenuItem;
}

// The maps chart: the tree's geolocated events on a map, one event selection
// (data source of the maps controller) at a time, limited to a range of years
// set with the timeframe control of the bottom bar, playable year by year as
// a slideshow. A multi-view pane: the map at the left
// ("MapsDiagramPane_MapView" at "L;0.99;V") and the list of selections at the
// right ("MapsDiagramPane_EventSelectionView" at "R"). The controller is made
// and started with the pane; the ten slideshow and display settings are
// handed to it when the pane is live and again on every change.
class MapsDiagramPane : public BaseOptionsFunctionPaneController,
                        public MapsControllerDelegate,
                        public MapsDiagramPaneTimeframeControlDelegate {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("MapsDiagramPane");
    static inline const QString MapSubViewName = QStringLiteral("MapsDiagramPane_MapView");
    static inline const QString EventSelectionSubViewName = QStringLiteral("MapsDiagramPane_EventSelectionView");
    // A pin's legend popover: this wide, and scrolling beyond this height.
    static constexpr qint64 LegendPopoverWidth = 400;
    static constexpr qint64 LegendPopoverMaximumHeight = 500;

    explicit MapsDiagramPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~MapsDiagramPane() override;

    // --- class operations
    static QString nameForSavingPreferences() { return QStringLiteral("MapsDiagramPaneV2"); }
    static QVariant classDefaultValueForKey(const QString& key);
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static bool displayLoadingScreenPriorToOpen() { return true; }
    // The keys handed to the controller, in the order they are handed over.
    static QStringList controllerSettingKeys();
    // Registers the pane and its options presenter and nib.
    static void registerClasses(Platform::ClassRegistry& registry);

    // --- pane framework
    QString nibName() const override { return QStringLiteral("MapsDiagramPane.nib"); }
    QString optionsNibName() const override { return QStringLiteral("MapsDiagramOptionsPresenter.nib"); }
    const OptionsPresenterClass* optionsPresenterClass() const override;
    void nibDidLoad() override;
    bool outerScrollViewForPane() const override { return false; }
    void populateBottomButtonBar(ButtonBar* bar) override;
    void pathPaneContainerControllerDidFinishAddingPane() override;
    void preferenceValueForKeyHasBeenChanged(const QString& key) override;

    // --- parts
    MapsController* mapsController() const;
    // The map sub-view of the content view (not the map itself); null until
    // the container has made it.
    MapsDiagramPane_MapView* mapView() const;
    MapsDiagramPaneTimeframeControl* timeframeControl() const { return timeframeControl_.data(); }
    ButtonBarButton* slideshowButton() const { return slideshowButton_.data(); }
    ButtonBarButton* showAllYearsButton() const { return showAllYearsButton_.data(); }
    ButtonBarButton* sizeToFitButton() const { return sizeToFitButton_.data(); }
    ButtonBarPopUpButton* mapTypeButton() const { return mapTypeButton_.data(); }
    // The popover of the last selected pin's legend (null before one).
    ExternalViewWidget* legendWidget() const { return legendWidget_.data(); }
    // What that popover shows for a legend (null for none): the legend in a
    // flipped layer-hosting view LegendPopoverWidth wide and as high as the
    // legend needs, inside a scroll view of the maximum height with a
    // vertical scroller when it is taller. The caller owns the view.
    static Platform::View* legendPopoverContentView(BaseMapsControllerLegendLayer* legend);

    // --- actions
    Q_INVOKABLE void showAllYears(QObject* sender);
    Q_INVOKABLE void toggleSlideshow(QObject* sender);
    Q_INVOKABLE void sizeToFit(QObject* sender);
    Q_INVOKABLE void mapTypeChanged(QObject* sender);
    void updateMapType();
    void updateSlideshowButton();
    void updateShowAllYearsButton();

    // --- MapsControllerDelegate
    QRectF mapsControllerRequestsMapRectToDisplayFirst(MapsController* controller) override;
    BaseMapsControllerDataSource* mapsControllerRequestsDataSourceToSelectFirst(MapsController* controller) override;
    void mapsControllerDidChangeCurrentDataSourceTo(MapsController* controller,
                                                    BaseMapsControllerDataSource* dataSource) override;
    void mapsControllerDidMinAndMaxYearForDataSource(MapsController* controller,
                                                     BaseMapsControllerDataSource* dataSource) override;
    void mapsControllerDidFromAndToYearForDataSource(MapsController* controller,
                                                     BaseMapsControllerDataSource* dataSource) override;
    void mapsControllerDidFinishInitialRebuildForDataSource(MapsController* controller,
                                                            BaseMapsControllerDataSource* dataSource) override;
    void mapsControllerDidFinishRebuildForDataSource(MapsController* controller,
                                                     BaseMapsControllerDataSource* dataSource) override;
    void mapsControllerDidSelectAnnotation(MapsController* controller, Platform::MapAnnotation* annotation,
                                           Platform::MapAnnotationView* annotationView) override;
    void mapsControllerRequestsEditForObject(MapsController* controller, BaseObject* object) override;
    void mapsControllerDisplayMessage(MapsController* controller, const QString& message) override;
    void mapsControllerDidStartSlideshow(MapsController* controller) override;
    void mapsControllerDidStopSlideshow(MapsController* controller) override;

    // --- MapsDiagramPaneTimeframeControlDelegate
    void timeframeControlDidChangeFromYearTo(MapsDiagramPaneTimeframeControl* control, qint64 year) override;
    void timeframeControlDidChangeToYearTo(MapsDiagramPaneTimeframeControl* control, qint64 year) override;
    bool canTimeframeControlChangeTimeframe(MapsDiagramPaneTimeframeControl* control) override;

private:
    void controllerPropertyChanged(const QString& key);

    QPointer<MapsController> mapsController_;
    QPointer<MapsDiagramPaneTimeframeControl> timeframeControl_;
    QPointer<ButtonBarButton> slideshowButton_;
    QPointer<ButtonBarButton> showAllYearsButton_;
    QPointer<ButtonBarButton> sizeToFitButton_;
    QPointer<ButtonBarPopUpButton> mapTypeButton_;
    QPointer<ExternalViewWidget> legendWidget_;
    quint64 observationToken_ = 0;
};
