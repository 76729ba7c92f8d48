/*
 * Stacks the controller's map, a legend panel, four edge shadows and, on demand, a warning badge
 * in one content view. The map is borrowed from the controller, so it is detached rather than
 * destroyed at the end. The legend panel observes its data source and rebuilds itself in
 * updateLayer on each change of the legend layer. Panel and popover trade that layer: a click
 * moves it to the popover, and closing the popover leads back to updateLayer. A controller from
 * outside must be set before initWithFunctionPaneContainerView, which embeds the map and gives the
 * legend its first data source.
 */
#include "Classes/FunctionPanes/Charts/MapsDiagramPane_MapView.h"

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ErrorBadgeLayer.h"
#include "Classes/FunctionPanes/Charts/MapsDiagramPane.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Platform/Services/Maps/MapView.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Popover.h"
#include "Platform/UI/Shadow.h"
#include "Platform/UI/ViewAnimation.h"

#include <cmath>

namespace MapsDiagramPane_MapViewFile {

constexpr qreal LegendWidth = 350;
// A placeholder height; updateLayer replaces it once a legend's real need is known.
constexpr qreal LegendStartHeight = 60;
constexpr qreal LegendBottomGap = 10;
// Counts both vertical insets, so at most 100 - 2 * 8 = 84 points are left for the legend itself.
constexpr qreal LegendMaximumHeight = 100;
constexpr qreal LegendInsetX = 16;
constexpr qreal LegendInsetY = 8;
constexpr qint64 LargeLegendWidth = 600;
constexpr qreal BadgeSide = 400;
constexpr qreal ShadowThickness = 4;

} // namespace MapsDiagramPane_MapViewFile

// --- MapsDiagramPane_MapView_LegendView -----------------------------------------

MapsDiagramPane_MapView_LegendView::MapsDiagramPane_MapView_LegendView(const QRectF& frame, QWidget* parent)
    : BaseCALayerNSView(frame, parent)
{
    // The popover's content view is flipped too, so the legend layer keeps its orientation when it
    // moves between the two.
    setContentsAreFlipped(true);
}

MapsDiagramPane_MapView_LegendView::~MapsDiagramPane_MapView_LegendView()
{
    stopObserving();
    // The Ref may not be the last one to this layer, so dropping it alone could leave the layer in
    // a layer tree.
    if (currentLegendLayer_) currentLegendLayer_->removeFromSuperlayer();
}

void MapsDiagramPane_MapView_LegendView::stopObserving()
{
    // Token 0 means no observation. It is reset even when the data source is already gone, so that
    // an old token is not used on the next one.
    if (dataSource_ && observationToken_) dataSource_->removeObserver(observationToken_);
    observationToken_ = 0;
}

void MapsDiagramPane_MapView_LegendView::updateWithDataSource(BaseMapsControllerDataSource* dataSource)
{
    // Must come before the assignment below, because the observer is removed from whatever
    // dataSource_ points to.
    stopObserving();
    dataSource_ = dataSource;
    if (!dataSource) {
        updateLayer();
        return;
    }
    // The initial option runs the callback during this call, so dataSource_ has to be set by now.
    // The null case above has no observer to do this and calls updateLayer itself.
    observationToken_ = dataSource->addObserver(this, QStringLiteral("legendLayer"), Platform::KeyValueObservingOptionInitial,
                                                [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                                                    updateLayer();
                                                });
}

BaseMapsControllerLegendLayer* MapsDiagramPane_MapView_LegendView::currentLegendLayer() const
{
    // The cast holds because updateLayer alone fills the Ref, with the result of the data source's
    // legendLayer().
    return static_cast<BaseMapsControllerLegendLayer*>(currentLegendLayer_.get());
}

ExternalViewWidget* MapsDiagramPane_MapView_LegendView::largeLegendWidget() const { return largeLegendWidget_.data(); }

qreal MapsDiagramPane_MapView_LegendView::panelHeightForLegendHeight(qint64 requiredHeight)
{
    using namespace MapsDiagramPane_MapViewFile;
    // A legend needing 40 points gives 40 + 16 = 56; one needing 90 would give 106 and is cut to
    // 100.
    return std::min<qreal>(qreal(requiredHeight) + 2 * LegendInsetY, LegendMaximumHeight);
}

void MapsDiagramPane_MapView_LegendView::updateLayer()
{
    using namespace MapsDiagramPane_MapViewFile;
    // A legend still shown in the popover is left there; the panel takes it
    // back when the popover closes.
    if (currentLegendLayer_ && currentLegendLayer_->superlayer() == hostLayer()) currentLegendLayer_->removeFromSuperlayer();
    currentLegendLayer_ = dataSource_ ? dataSource_->legendLayer() : nullptr;
    BaseMapsControllerLegendLayer* legend = currentLegendLayer();
    if (!legend) {
        setHidden(true);
        return;
    }
    // Measures at the width left between the side insets, 350 - 32 = 318 points in a panel of the
    // starting width. Rounding down keeps the legend from being measured wider than it will be.
    const qint64 required = legend->requiredHeightForWidth(qint64(std::floor(hostLayer()->bounds().width() - 2 * LegendInsetX)));
    const QRectF old = frame();
    // Origin and width stay, so in the unflipped content view the panel grows upwards from its
    // fixed bottom gap.
    animator().setFrame(QRectF(old.x(), old.y(), old.width(), panelHeightForLegendHeight(required)));

    legend->setContentsScale(hostLayer()->contentsScale());
    // Frame, scale and mask are set on each pass because mouseDown changes them for the popover.
    // If the bounds still have the old height here, the mask lets the legend follow the resizing.
    legend->setFrame(hostLayer()->bounds().adjusted(LegendInsetX, LegendInsetY, -LegendInsetX, -LegendInsetY));
    legend->setAutoresizingMask(Platform::kCALayerWidthSizable | Platform::kCALayerHeightSizable);
    hostLayer()->addSublayer(legend);
    legend->setNeedsDisplay();
    // A legend without information is still installed and measured; just the panel is hidden.
    setHidden(!legend->hasAnyInformation());
    setNeedsDisplay(true);
}

void MapsDiagramPane_MapView_LegendView::mouseDown(const Platform::Event& event)
{
    using namespace MapsDiagramPane_MapViewFile;
    Q_UNUSED(event);
    BaseMapsControllerLegendLayer* current = currentLegendLayer();
    // A click does nothing unless the legend reports that its present bounds leave something out.
    if (!current || !current->canShowMoreInformationForCurrentBounds() || !dataSource_) return;
    BaseMapsControllerLegendLayer* legend = dataSource_->legendLayer();
    if (!legend) return;
    // Unlike the panel, the popover has no height limit: it takes whatever the legend needs at 600
    // points wide.
    const qint64 height = legend->requiredHeightForWidth(LargeLegendWidth);
    auto* content = new BaseCALayerNSView(QRectF(0, 0, LargeLegendWidth, qreal(height)));
    content->setContentsAreFlipped(true);
    // The legend gets a fixed frame here, so the panel's sizable mask is taken off; updateLayer
    // puts it back.
    legend->setAutoresizingMask(Platform::kCALayerNotSizable);
    legend->setFrame(content->hostLayer()->bounds());
    legend->setContentsScale(content->hostLayer()->contentsScale());
    content->hostLayer()->addSublayer(legend);
    legend->setNeedsDisplay();

    if (ExternalViewWidget* old = largeLegendWidget_.data()) old->close();
    auto* widget = new ExternalViewWidget(content);
    // Being the delegate is what brings widgetDidClose here, and with it the legend's return to
    // the panel.
    widget->setDelegate(this);
    largeLegendWidget_ = widget;
    widget->showAttachedToView(this, QSizeF(0, 0), Platform::RectEdge::MinY);
    // The widget keeps itself while shown; the view goes with the popover's container.
    widget->release();
}

void MapsDiagramPane_MapView_LegendView::widgetDidClose(QObject* sender)
{
    Q_UNUSED(sender);
    // The popover borrowed the panel's legend layer: show it here again.
    updateLayer();
}

// This and mouseDragged do not call the base class, so its handling of releases and drags does not
// run for the panel.
void MapsDiagramPane_MapView_LegendView::mouseUp(const Platform::Event& event) { Q_UNUSED(event); }

void MapsDiagramPane_MapView_LegendView::mouseDragged(const Platform::Event& event) { Q_UNUSED(event); }

void MapsDiagramPane_MapView_LegendView::viewDidChangeBackingProperties()
{
    // A new scale does not redraw what a layer has already rendered, so the legend is asked to
    // draw again afterwards.
    adjustContentScaleOfAllCALayers();
    if (currentLegendLayer_) currentLegendLayer_->setNeedsDisplay();
}

void MapsDiagramPane_MapView_LegendView::drawRect(const QRectF& dirtyRect)
{
    // The inset leaves room for the shadow inside the view: blur 3 plus offset 1 makes 4 points.
    const QRectF box = bounds().adjusted(4, 4, -4, -4);
    const Platform::BezierPath path = Platform::BezierPath::bezierPathWithRoundedRect(box, 16, 16);
    Platform::GraphicsContext::saveGraphicsState();
    Platform::Shadow shadow;
    shadow.setShadowBlurRadius(3);
    shadow.setShadowOffset(QSizeF(0, -1));
    shadow.setShadowColor(QColor::fromRgbF(0, 0, 0, 0.4));
    shadow.set();
    // The first fill is opaque so that the shadow gets its full strength. The second, with the
    // shadow cleared, uses Copy to replace that white with 90 percent white; drawn normally over
    // it, the box would stay opaque.
    Platform::Colors::setFill(Qt::white);
    path.fill();
    Platform::Shadow::clear();
    if (Platform::GraphicsContext* context = Platform::GraphicsContext::current())
        context->setCompositingOperation(Platform::CompositingOperation::Copy);
    Platform::Colors::setFill(QColor::fromRgbF(1, 1, 1, 0.9));
    path.fill();
    // Puts back fill, shadow and compositing mode before the base class draws.
    Platform::GraphicsContext::restoreGraphicsState();
    BaseCALayerNSView::drawRect(dirtyRect);
}

// --- MapsDiagramPane_MapView -----------------------------------------------------

MapsDiagramPane_MapView::MapsDiagramPane_MapView(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

MapsDiagramPane_MapView::~MapsDiagramPane_MapView()
{
    removeErrorBadge();
    // The map belongs to the controller: it must not go with the content view.
    if (Platform::MapView* map = embeddedMapView_.data()) {
        // The map may have been moved to another view meanwhile, and is then left where it is.
        if (map->superview() == contentView()) map->removeFromSuperview();
    }
}

// Just stores the pointer. After initialisation this changes what mapsController() and mapView()
// answer, but neither the embedded map nor the legend's data source.
void MapsDiagramPane_MapView::setMapsController(MapsController* controller) { mapsController_ = controller; }

MapsController* MapsDiagramPane_MapView::mapsController() const
{
    // A stored controller wins over the pane's; the pane is asked when none was stored or the
    // stored one is gone.
    if (mapsController_) return mapsController_.data();
    auto* pane = qobject_cast<MapsDiagramPane*>(functionPane());
    return pane ? pane->mapsController() : nullptr;
}

Platform::MapView* MapsDiagramPane_MapView::mapView() const
{
    MapsController* controller = mapsController();
    return controller ? controller->mapView() : nullptr;
}

void MapsDiagramPane_MapView::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    using namespace MapsDiagramPane_MapViewFile;
    // The container is asked directly because the base class receives it at the very end of this
    // method.
    if (!mapsController_ && containerView) {
        if (auto* pane = qobject_cast<MapsDiagramPane*>(containerView->functionPaneController()))
            mapsController_ = pane->mapsController();
    }

    // A provisional size: the frames below are computed for 400 by 300, and their autoresizing
    // masks carry them to the real size.
    auto* content = new BaseCALayerNSView(QRectF(0, 0, 400, 300));
    content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    content->setAutoresizesSubviews(true);
    content->setIgnoreScrollWheelEvents(true);
    const QSizeF size = content->bounds().size();

    // Added first so that legend and shadows lie above it. Without a controller the rest is still
    // built, just without a map.
    if (Platform::MapView* map = mapView()) {
        map->setFrame(content->bounds());
        map->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        map->setShowsCompass(true);
        map->setShowsZoomControls(true);
        content->addSubview(map);
        embeddedMapView_ = map;
    }

    // With the provisional width x is 200 - 175 = 25. The flexible side margins keep the panel
    // centred, and the flexible top margin keeps its distance from the bottom.
    auto* legend = new MapsDiagramPane_MapView_LegendView(
        QRectF(std::round(size.width() / 2 - LegendWidth / 2), LegendBottomGap, LegendWidth, LegendStartHeight));
    legend->setAutoresizingMask(Platform::ViewMinXMargin | Platform::ViewMaxXMargin | Platform::ViewMaxYMargin);
    content->addSubview(legend);
    legendView_ = legend;

    struct Edge {
        const char* image;
        QRectF frame;
        quint64 mask;
        qreal alpha;
    };
    const qreal t = ShadowThickness;
    // y counts from the bottom: the bottom strip starts at 0, the top one at 300 - 4 = 296. The
    // order here is the order edgeShadowViews() returns.
    const Edge edges[] = {
        {"PartialLeftShadow20", QRectF(0, 0, t, size.height()), Platform::ViewHeightSizable | Platform::ViewMaxXMargin, 0.15},
        {"PartialRightShadow20", QRectF(size.width() - t, 0, t, size.height()), Platform::ViewHeightSizable | Platform::ViewMinXMargin, 0.1},
        {"PartialBottomShadow20", QRectF(0, 0, size.width(), t), Platform::ViewWidthSizable | Platform::ViewMaxYMargin, 0.1},
        {"PartialTopShadow20", QRectF(0, size.height() - t, size.width(), t), Platform::ViewWidthSizable | Platform::ViewMinYMargin, 0.1},
    };
    for (const Edge& edge : edges) {
        auto* shadow = new Platform::ImageView(edge.frame);
        shadow->setImage(Platform::Images::imageNamed(QString::fromLatin1(edge.image)));
        shadow->setImageScaling(Platform::ImageScaling::AxesIndependently);
        shadow->setAutoresizingMask(edge.mask);
        shadow->setAlphaValue(edge.alpha);
        // The strips lie over the map, so mouse events must pass through them.
        shadow->setAttribute(Qt::WA_TransparentForMouseEvents);
        content->addSubview(shadow);
        shadowViews_.append(shadow);
    }

    // The controller may have shown its first selection before this view
    // existed; its later rebuilds reach the panel through the pane.
    if (MapsController* controller = mapsController()) legend->updateWithDataSource(controller->currentDataSource());

    setContentView(content);
    BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(containerView);
}

QVariant MapsDiagramPane_MapView::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(20, 20));
    if (key == QLatin1String("maxFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(10000, 10000));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

ErrorBadgeLayer* MapsDiagramPane_MapView::errorBadgeLayer() const
{
    return static_cast<ErrorBadgeLayer*>(errorBadgeLayer_.get());
}

QList<Platform::ImageView*> MapsDiagramPane_MapView::edgeShadowViews() const
{
    QList<Platform::ImageView*> views;
    // Destroyed views are skipped, so the list can be shorter and positions can then shift.
    for (const QPointer<Platform::ImageView>& view : shadowViews_)
        if (view) views.append(view.data());
    return views;
}

// Does nothing when no badge exists, so the destructor and displayWarningMessage call it
// unconditionally. Deleting the view also clears its QPointer.
void MapsDiagramPane_MapView::removeErrorBadge()
{
    if (errorBadgeLayer_) errorBadgeLayer_->removeFromSuperlayer();
    errorBadgeLayer_ = nullptr;
    if (BaseCALayerNSView* view = errorBadgeView_.data()) {
        view->removeFromSuperview();
        delete view;
    }
}

void MapsDiagramPane_MapView::displayWarningMessage(const QString& message)
{
    using namespace MapsDiagramPane_MapViewFile;
    // Repeating the shown text returns early and avoids rebuilding the badge.
    if (ErrorBadgeLayer* badge = errorBadgeLayer(); badge && badge->errorString() == message) return;
    removeErrorBadge();
    Platform::View* content = contentView();
    // The old badge is gone by now. A message arriving before there is a content view is not kept
    // for later.
    if (message.isEmpty() || !content) return;

    const QSizeF size = content->bounds().size();
    auto* view = new BaseCALayerNSView(
        QRectF(std::round(size.width() / 2 - BadgeSide / 2), std::round(size.height() / 2 - BadgeSide / 2), BadgeSide, BadgeSide));
    view->setAutoresizingMask(Platform::ViewMinXMargin | Platform::ViewMaxXMargin | Platform::ViewMinYMargin
                              | Platform::ViewMaxYMargin);
    // The badge tells; it does not stop the map below from being dragged.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    content->addSubview(view);
    errorBadgeView_ = view;

    Platform::Ref<ErrorBadgeLayer> badge = ErrorBadgeLayer::showErrorBadgeWithString(message, view->hostLayer());
    badge->setCornerRadius(16);
    badge->setBackgroundColor(Qt::white);
    badge->setShadowOpacity(0.35);
    badge->setShadowOffset(QSizeF(0, -1));
    badge->setShadowRadius(3);
    // Kept for comparing the next message's text and for removing the layer.
    errorBadgeLayer_ = badge;
}
