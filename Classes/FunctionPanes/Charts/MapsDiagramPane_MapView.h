#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "OrvantaCore/Maps/MapsController.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Services/Maps/MapView.h"
#include "Platform/UI/Layer.h"

#include <QPointer>
#include <QString>

class ErrorBadgeLayer;
class ExternalViewWidget;

namespace Platform {
class ImageView;
}

// The legend panel floating over the bottom of the maps chart: a translucent
// white rounded box showing the legend layer of the data source the map shows
// last. It grows with the legend up to 100 points and hides for a legend that
// says nothing. A click on a legend cut short opens a 600-point-wide copy in a
// popover. Flipped; the legend is a sublayer of its hosted tree.
class MapsDiagramPane_MapView_LegendView : public BaseCALayerNSView {
    Q_OBJECT
public:
    explicit MapsDiagramPane_MapView_LegendView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~MapsDiagramPane_MapView_LegendView() override;

    // Follows dataSource's "legendLayer" (at once and on every replacement);
    // null shows nothing.
    void updateWithDataSource(BaseMapsControllerDataSource* dataSource);
    // Rebuilds the panel from the data source's current legend layer.
    void updateLayer();

    BaseMapsControllerDataSource* dataSource() const { return dataSource_.data(); }
    BaseMapsControllerLegendLayer* currentLegendLayer() const;
    // The popover showing the large legend while it is open, else null.
    ExternalViewWidget* largeLegendWidget() const;

    // The panel's height for a legend needing requiredHeight points.
    static qreal panelHeightForLegendHeight(qint64 requiredHeight);

    void mouseDown(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;
    void mouseDragged(const Platform::Event& event) override;
    void viewDidChangeBackingProperties() override;
    void drawRect(const QRectF& dirtyRect) override;

    // The large legend's popover closed.
    Q_INVOKABLE void widgetDidClose(QObject* sender);

private:
    void stopObserving();

    QPointer<BaseMapsControllerDataSource> dataSource_;
    Platform::Ref<Platform::Layer> currentLegendLayer_;
    quint64 observationToken_ = 0;
    QPointer<ExternalViewWidget> largeLegendWidget_;
};

// The map side of the maps chart pane: the maps controller's map filling the
// sub-view, soft shadows along its edges, the legend panel centred 10 points
// above the bottom and, while the controller has one, a warning badge in the
// middle. No header tab.
class MapsDiagramPane_MapView : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    static inline const QString SubViewName = QStringLiteral("MapsDiagramPane_MapView");

    explicit MapsDiagramPane_MapView(QObject* parent = nullptr);
    ~MapsDiagramPane_MapView() override;

    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override;

    // "minFrameSize" {20, 20}, "maxFrameSize" {10000, 10000}; the rest as
    // every sub-view.
    static QVariant classDefaultValueForKey(const QString& key);
    static QString subViewDisplayNameForClass() { return QString(); }
    QString nibName() const override { return QString(); }
    bool showHeaderTab() const override { return false; }

    // An empty message removes the badge; the text the badge shows already
    // keeps it; any other replaces it.
    void displayWarningMessage(const QString& message);

    // The owning pane's controller (null outside a maps chart pane), or the
    // one given before initWithFunctionPaneContainerView by a host that is
    // not a maps chart pane.
    MapsController* mapsController() const;
    void setMapsController(MapsController* controller);
    Platform::MapView* mapView() const;
    MapsDiagramPane_MapView_LegendView* legendView() const { return legendView_.data(); }

    // The badge shown (null: none) and the view hosting it.
    ErrorBadgeLayer* errorBadgeLayer() const;
    BaseCALayerNSView* errorBadgeView() const { return errorBadgeView_.data(); }
    // Left, right, bottom, top.
    QList<Platform::ImageView*> edgeShadowViews() const;

private:
    void removeErrorBadge();

    QPointer<MapsController> mapsController_;
    QPointer<Platform::MapView> embeddedMapView_;
    QPointer<MapsDiagramPane_MapView_LegendView> legendView_;
    QPointer<BaseCALayerNSView> errorBadgeView_;
    Platform::Ref<Platform::Layer> errorBadgeLayer_;
    QList<QPointer<Platform::ImageView>> shadowViews_;
};
