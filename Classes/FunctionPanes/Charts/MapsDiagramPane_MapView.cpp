#include "Classes/FunctionPanes/Charts/MapsDiagramPane_MapView.h"

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ErrorBadgeLayer.h"
#include "OrvantaCore/Maps/MapsController.h"
#include "Platform/UI/ImageView.h"

MapsDiagramPane_MapView_LegendView::MapsDiagramPane_MapView_LegendView(const QRectF& frame, QWidget* parent)
    : BaseCALayerNSView(frame, parent)
{
    setContentsAreFlipped(true);
}

MapsDiagramPane_MapView_LegendView::~MapsDiagramPane_MapView_LegendView() { stopObserving(); }

void MapsDiagramPane_MapView_LegendView::updateWithDataSource(BaseMapsControllerDataSource* dataSource) { dataSource_ = dataSource; }
void MapsDiagramPane_MapView_LegendView::updateLayer() {}
BaseMapsControllerLegendLayer* MapsDiagramPane_MapView_LegendView::currentLegendLayer() const { return nullptr; }
ExternalViewWidget* MapsDiagramPane_MapView_LegendView::largeLegendWidget() const { return largeLegendWidget_.data(); }
qreal MapsDiagramPane_MapView_LegendView::panelHeightForLegendHeight(qint64 requiredHeight) { return qMin<qreal>(requiredHeight + 16, 100); }
void MapsDiagramPane_MapView_LegendView::mouseDown(const Platform::Event&) {}
void MapsDiagramPane_MapView_LegendView::mouseUp(const Platform::Event&) {}
void MapsDiagramPane_MapView_LegendView::mouseDragged(const Platform::Event&) {}
void MapsDiagramPane_MapView_LegendView::viewDidChangeBackingProperties() {}
void MapsDiagramPane_MapView_LegendView::drawRect(const QRectF& dirtyRect) { BaseCALayerNSView::drawRect(dirtyRect); }
void MapsDiagramPane_MapView_LegendView::stopObserving() {}

MapsDiagramPane_MapView::MapsDiagramPane_MapView(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

MapsDiagramPane_MapView::~MapsDiagramPane_MapView() = default;

void MapsDiagramPane_MapView::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    auto* content = new Platform::View(QRectF(0, 0, 100, 100));
    content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    content->setAutoresizesSubviews(true);
    legendView_ = new MapsDiagramPane_MapView_LegendView(QRectF(0, 10, 350, 60));
    content->addSubview(legendView_);
    setContentView(content);
    BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(containerView);
}

QVariant MapsDiagramPane_MapView::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(20, 20));
    if (key == QLatin1String("maxFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(10000, 10000));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

void MapsDiagramPane_MapView::displayWarningMessage(const QString&) {}
MapsController* MapsDiagramPane_MapView::mapsController() const { return nullptr; }
Platform::MapView* MapsDiagramPane_MapView::mapView() const { return nullptr; }
ErrorBadgeLayer* MapsDiagramPane_MapView::errorBadgeLayer() const { return nullptr; }
QList<Platform::ImageView*> MapsDiagramPane_MapView::edgeShadowViews() const { return {}; }
void MapsDiagramPane_MapView::removeErrorBadge() {}
