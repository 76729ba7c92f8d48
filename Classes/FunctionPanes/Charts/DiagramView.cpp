/*
 * Shows a chart as layers that can be panned and zoomed, with scrollers beside the view. The
 * position is currentViewRect_, in object coordinates times zoomFactor_ with y up. Gestures,
 * scrollers, focus and zoom change it and then run updateContainerTransformAnimated, which
 * refreshes sizes, clamps the position, sets the scrollers, rebuilds the layers and shifts them,
 * in that order because each step reads earlier results. That update also closes an open pop-up,
 * so a pop-up must be presented after the chart has been moved. Mouse events on layers are traced
 * to their chart objects and handed to the delegate.
 */
#include "Classes/FunctionPanes/Charts/DiagramView.h"

#include "Classes/Foundation/ErrorBadgeLayer.h"
#include "Classes/FunctionPanes/Charts/BubbleLayer.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "Platform/Base/Log.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Scroller.h"

#include <QMatrix4x4>

#include <algorithm>
#include <typeinfo>
#include <cmath>

namespace DiagramViewDetail {

// Scroll-wheel zoom: the vertical delta over this is added to the zoom.
constexpr double wheelZoomDivisor = 100;
// Scroll-wheel panning moves the chart this many points per point of delta.
constexpr double wheelPanFactor = 1.5;
// A scroller's line step, times the zoom factor.
constexpr double scrollerLineStep = 0.005;

bool isHidden(const Platform::Scroller* scroller)
{
    // A scroller that has not been created counts as hidden, so its strip is reserved from the
    // start.
    return !scroller || scroller->isHidden();
}

// Whether an object's rectangle touches the visible one; edges count, so a
// line of no height still shows.
bool touches(const QRectF& object, const QRectF& visible)
{
    // A horizontal line with height 0 passes through its width, but a rectangle with neither width
    // nor height counts as not visible, and its layer contents are dropped.
    return object.left() <= visible.right() && object.right() >= visible.left() && object.top() <= visible.bottom()
           && object.bottom() >= visible.top() && (object.width() > 0 || object.height() > 0);
}

// One axis of the scroll position: centred on the area when the view is at
// least as long, else kept inside it.
double clampedOrigin(double origin, double extent, double areaOrigin, double areaExtent)
{
    // For an area from -50 with length 400, a view of 600 is centred at -50 + 200 - 300 = -150. A
    // view of 300 at 200 would end at 500, past the area's end at 350, so it is moved back to 50.
    if (extent >= areaExtent) return areaOrigin + areaExtent / 2 - extent / 2;
    if (origin < areaOrigin) origin = areaOrigin;
    if (origin + extent > areaOrigin + areaExtent) origin = areaOrigin + areaExtent - extent;
    return origin;
}

} // namespace DiagramViewDetail

DiagramView::DiagramView(const QRectF& frame, QWidget* parent)
    : BaseCALayerNSView(frame, parent), objectsContainerLayer_(Platform::Layer::layer())
{
    Platform::Layer* host = hostLayer();
    Platform::Transaction::begin();
    // Switches off implicit animations, so the container layer does not visibly grow into place.
    Platform::Transaction::setDisableActions(true);
    objectsContainerLayer_->setAnchorPoint(QPointF(0, 0));
    objectsContainerLayer_->setFrame(host->bounds());
    objectsContainerLayer_->setAutoresizingMask(Platform::kCALayerWidthSizable | Platform::kCALayerHeightSizable);
    // Chart objects outside the view are clipped; without this they would draw over neighbouring
    // parts of the host layer.
    objectsContainerLayer_->setMasksToBounds(true);
    objectsContainerLayer_->inheritContentScaleFromLayer(host);
    host->addSublayer(objectsContainerLayer_.get());
    Platform::Transaction::commit();
    // Gives currentViewRect_ a size even before a chart is set.
    updateViewFrameSize();
}

DiagramView::~DiagramView()
{
    if (objectsContainer_) {
        // The container may live on after the view, so it must neither call this delegate again
        // nor leave object layers hanging in the view's layer.
        objectsContainer_->removeDelegate(this);
        removeObjectLayersOfContainer(objectsContainer_.get());
    }
    // The scrollers sit in the superview, so destroying the view would not remove them. The
    // guarded pointers are null if the superview has already deleted them.
    for (Platform::Scroller* scroller : {verticalScroller_.data(), horizontalScroller_.data()}) {
        if (!scroller) continue;
        scroller->removeFromSuperview();
        delete scroller;
    }
}

Platform::Scroller* DiagramView::verticalScroller() const { return verticalScroller_.data(); }

Platform::Scroller* DiagramView::horizontalScroller() const { return horizontalScroller_.data(); }

DiagramViewDelegateProtocol* DiagramView::viewDelegate() const
{
    // Null when no delegate is set or when it does not implement the protocol, so callers test the
    // result.
    return dynamic_cast<DiagramViewDelegateProtocol*>(delegate_.data());
}

// MARK: - Chart

void DiagramView::setObjectsContainer(DiagramObjectsContainer* container)
{
    if (container == objectsContainer_.get()) return;
    Platform::Transaction::begin();
    // Changing charts happens at once: these disabled actions also hold for the nested update,
    // although objectsPropertiesDidChange asks for animation.
    Platform::Transaction::setDisableActions(true);
    if (objectsContainer_) {
        objectsContainer_->removeDelegate(this);
        // The old chart's layers would otherwise stay under the new one.
        removeObjectLayersOfContainer(objectsContainer_.get());
    }
    objectsContainer_ = container;
    if (objectsContainer_) objectsContainer_->addDelegate(this);
    // Also runs for a null container: the bounds become empty, and the position and scrollers are
    // reset to match.
    objectsPropertiesDidChange(objectsContainer_.get());
    Platform::Transaction::commit();
}

void DiagramView::removeObjectLayersOfContainer(DiagramObjectsContainer* container)
{
    for (const Platform::Ref<BaseDiagramObject>& object : container->objects()) {
        BaseDiagramObjectLayer* layer = object->existingLayer();
        // A layer that now hangs under another parent is left there. Objects that never got a
        // layer are skipped, as existingLayer does not create one.
        if (layer && layer->superlayer() == objectsContainerLayer_.get()) layer->removeFromSuperlayer();
    }
}

void DiagramView::objectsPropertiesDidChange(DiagramObjectsContainer* container)
{
    Q_UNUSED(container);
    // The bounds are cached unzoomed and everything scaled is derived from them, so a change in
    // the objects' extent shows only after this call.
    boundsOfObjects_ = objectsContainer_ ? objectsContainer_->boundsForAllObjects() : QRectF();
    updateContainerTransformAnimated(true);
}

// MARK: - Geometry

QRectF DiagramView::smallestScrollAreaRect() const
{
    return boundsOfObjects_.adjusted(-scrollAreaMargin, -scrollAreaMargin, scrollAreaMargin, scrollAreaMargin);
}

QPointF DiagramView::centerOfCurrentViewRectInObjectSpace() const
{
    // Dividing by the zoom leads back to unzoomed coordinates, which relies on setZoomFactor never
    // storing zero.
    return currentViewRect_.center() / zoomFactor_;
}

QRectF DiagramView::visibleRect() const
{
    // Adds back the strips that updateViewFrameSize took off for hidden scrollers. Objects under
    // those strips do show, and would lose their contents if currentViewRect_ alone were tested.
    QRectF rect = currentViewRect_;
    if (DiagramViewDetail::isHidden(verticalScroller_)) rect.setWidth(rect.width() + scrollerThickness);
    if (DiagramViewDetail::isHidden(horizontalScroller_)) rect.setHeight(rect.height() + scrollerThickness);
    return rect;
}

void DiagramView::updateViewFrameSize()
{
    // The scrollers' space is kept whether they show or not (the view
    // shrinks when one shows), so showing one never moves the chart.
    QSizeF size = objectsContainerLayer_->bounds().size();
    if (DiagramViewDetail::isHidden(verticalScroller_)) size.rwidth() -= scrollerThickness;
    if (DiagramViewDetail::isHidden(horizontalScroller_)) size.rheight() -= scrollerThickness;
    // Only the size changes here, the origin is the caller's business. A view narrower than a
    // scroller gets size 0 instead of a negative one.
    currentViewRect_.setSize(size.expandedTo(QSizeF(0, 0)));
    zoomedBoundsOfObjects_ = VLDrawing_GeometryHelper::scaleRect(boundsOfObjects_, zoomFactor_);
    // The scroll area is scaled with its margin included, so the margin grows and shrinks with the
    // zoom.
    currentScrollArea_ = VLDrawing_GeometryHelper::scaleRect(smallestScrollAreaRect(), zoomFactor_);
}

void DiagramView::updateContainerTransformAnimated(bool animated)
{
    using DiagramViewDetail::clampedOrigin;
    // The pop-up hangs in the host layer and would not follow the chart when it moves.
    removeCurrentPopup();
    updateViewFrameSize();
    QRectF& view = currentViewRect_;
    const QRectF& area = currentScrollArea_;
    // While the view is locked, its origin is kept even where it lies outside the scroll area.
    if (!currentViewIsLocked_) {
        view.moveLeft(clampedOrigin(view.x(), view.width(), area.x(), area.width()));
        view.moveTop(clampedOrigin(view.y(), view.height(), area.y(), area.height()));
    }

    // Strictly smaller, so an exact fit needs no scroller and the divisions by the difference in
    // length below never divide by zero.
    const bool horizontal = view.width() < area.width();
    const bool vertical = view.height() < area.height();
    if (Platform::Scroller* scroller = horizontalScroller_.data()) {
        if (!horizontal) {
            scroller->setKnobProportion(1);
            scroller->setEnabled(false);
        } else {
            scroller->setKnobProportion(view.width() / area.width());
            scroller->setDoubleValue((view.x() - area.x()) / (area.width() - view.width()));
            scroller->setEnabled(true);
        }
    }
    if (Platform::Scroller* scroller = verticalScroller_.data()) {
        if (!vertical) {
            scroller->setKnobProportion(1);
            scroller->setEnabled(false);
        } else {
            // y points up; the scroller's 0 is the top.
            scroller->setKnobProportion(view.height() / area.height());
            // With an area of height 1000 from 0 and a view of height 400 at y 150, the value is 1
            // - 150 / 600 = 0.75. verticalScrollerChanged reverses this: 600 * (1 - 0.75) = 150.
            scroller->setDoubleValue(1 - (view.y() - area.y()) / (area.height() - view.height()));
            scroller->setEnabled(true);
        }
    }
    // The scrollers show before the layers are rebuilt: the visible
    // rectangle depends on which of them show.
    updateScrollerVisibilityAndPositionsWithVerticalVisible(vertical, horizontal);
    rebuildLayersForObjects(nullptr, true);

    Platform::Transaction::begin();
    // Unless animated; an enclosing transaction that switched actions off keeps them off.
    if (!animated) Platform::Transaction::setDisableActions(true);
    QMatrix4x4 translation;
    // Moves the chart against the view's origin. Rounding keeps the shift on whole points; an x of
    // 12.6 shifts by -13.
    translation.translate(std::round(float(-view.x())), std::round(float(-view.y())), 0);
    objectsContainerLayer_->setSublayerTransform(translation);
    Platform::Transaction::commit();

    if (DiagramViewDelegateProtocol* delegate = viewDelegate()) delegate->diagramViewDidScroll(this);
}

void DiagramView::updateContainerTransformInTransaction(bool animated)
{
    // The outer transaction covers the layer and scroller changes as well as the final shift, so
    // they take effect together.
    Platform::Transaction::begin();
    if (!animated) Platform::Transaction::setDisableActions(true);
    updateContainerTransformAnimated(animated);
    Platform::Transaction::commit();
}

void DiagramView::updateScrollerVisibilityAndPositionsWithVerticalVisible(bool vertical, bool horizontal)
{
    Platform::Scroller* verticalScroller = verticalScroller_.data();
    Platform::Scroller* horizontalScroller = horizontalScroller_.data();
    Platform::View* container = superview();
    if (!container) return;
    const bool flippedSuperview = container->isFlipped();
    // The setFrame below can come back through viewFrameDidChange, which would start another
    // update in the middle of this one. The flag has to be cleared on every way out after this
    // point.
    viewFrameDidChangeSuspended_ = true;
    QRectF frame = this->frame();
    bool changed = false;
    if (verticalScroller) {
        const bool shown = !verticalScroller->isHidden();
        if (vertical != shown) {
            frame.setWidth(frame.width() + (vertical ? -scrollerThickness : scrollerThickness));
            changed = true;
        }
    }
    if (horizontalScroller) {
        const bool shown = !horizontalScroller->isHidden();
        if (horizontal != shown) {
            const qreal d = horizontal ? -scrollerThickness : scrollerThickness;
            // The scroller takes the bottom strip: in a flipped superview the
            // origin is the top and stays.
            if (flippedSuperview) frame.setHeight(frame.height() + d);
            else frame.adjust(0, -d, 0, 0);
            changed = true;
        }
    }
    if (verticalScroller && vertical) {
        // Computed from the new frame, which is not applied until further down. Scrollers that
        // were already showing are also moved along when the view has changed.
        const QRectF place(frame.x() + frame.width(), frame.y(), scrollerThickness, frame.height());
        if (verticalScroller->frame() != place) verticalScroller->setFrame(place);
    }
    if (horizontalScroller && horizontal) {
        const qreal y = flippedSuperview ? frame.y() + frame.height() : frame.y() - scrollerThickness;
        const QRectF place(frame.x(), y, frame.width(), scrollerThickness);
        if (horizontalScroller->frame() != place) horizontalScroller->setFrame(place);
    }
    if (changed) {
        if (verticalScroller) verticalScroller->setHidden(!vertical);
        if (horizontalScroller) horizontalScroller->setHidden(!horizontal);
        if (frame != this->frame()) setFrame(frame);
    }
    viewFrameDidChangeSuspended_ = false;
}

void DiagramView::rebuildLayersForObjects(const QList<BaseDiagramObject*>* objects, bool displayVisibleLayers)
{
    if (!objectsContainer_) return;
    QList<BaseDiagramObject*> all;
    // A null list stands for all objects of the chart, while an empty list touches none.
    if (!objects) {
        all.reserve(objectsContainer_->objects().size());
        for (const Platform::Ref<BaseDiagramObject>& object : objectsContainer_->objects()) all.append(object.get());
        objects = &all;
    }
    const QRectF visible = visibleRect();
    Platform::Layer* container = objectsContainerLayer_.get();
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    for (BaseDiagramObject* object : *objects) {
        if (!object) continue;
        // Asking for the layer at the current zoom comes first, so the later steps work on a layer
        // meant for that zoom.
        BaseDiagramObjectLayer* layer = object->layerForZoomFactor(zoomFactor_);
        // Only layers without a parent are added, so repeated calls do not add one twice.
        if (!layer->superlayer()) {
            container->addSublayer(layer);
            layer->inheritContentScaleFromLayer(container);
            layer->setDiagramLayerView(this);
        }
        // Without displayVisibleLayers the layers are only put in place; their contents are
        // neither drawn nor discarded.
        if (!displayVisibleLayers) continue;
        // Only what shows keeps drawn contents: memory stays bounded
        // however large the chart.
        if (DiagramViewDetail::touches(object->boundsForZoomFactor(zoomFactor_), visible)) object->displayLayer();
        else object->discardLayerContents();
    }
    Platform::Transaction::commit();
}

// MARK: - Zoom, fit and focus

void DiagramView::setZoomFactor(float zoom, bool animated)
{
    // A zoom of nothing would make every later zoom divide by zero.
    if (!(zoom > 0) || !std::isfinite(zoom)) return;
    const double oldZoom = zoomFactor_;
    const double halfWidth = currentViewRect_.width() / 2;
    const double halfHeight = currentViewRect_.height() / 2;
    // Keeps the middle of the view on the same chart point. Going from zoom 1 to 2 with x 100 and
    // width 200, the centre moves from 200 to 400 and x becomes 300. The clamp that follows may
    // still shift it near an edge.
    currentViewRect_.moveTo(zoom * ((currentViewRect_.x() + halfWidth) / oldZoom) - halfWidth,
                            zoom * ((currentViewRect_.y() + halfHeight) / oldZoom) - halfHeight);
    // Must be stored before the update, which scales the bounds and the scroll area by it.
    zoomFactor_ = zoom;
    updateContainerTransformInTransaction(animated);
    if (DiagramViewDelegateProtocol* delegate = viewDelegate()) delegate->zoomFactorChanged();
}

void DiagramView::setZoomFactorToFitWithMaxZoomFactor(float maximum, float minimum, int mode)
{
    // The ratios below need the view's current size, which may be out of date after a resize.
    updateViewFrameSize();
    const QRectF rect = smallestScrollAreaRect();
    if (mode == 0) currentViewRect_.moveTo(rect.center());
    const float widthRatio = float(currentViewRect_.width()) / float(rect.width());
    const float heightRatio = float(currentViewRect_.height()) / float(rect.height());
    // Mode 10 fits the width, mode 11 the height, anything else both. A view of 400 x 300 on an
    // unzoomed area of 800 x 1000 gives the ratios 0.5 and 0.3, so both fit at 0.3, before
    // fitFactor is applied. The result is an absolute zoom, independent of the present one.
    float zoom = mode == 10 ? widthRatio : mode == 11 ? heightRatio : std::min(widthRatio, heightRatio);
    zoom *= fitFactor;
    // Should the limits contradict each other, a zoom above the maximum ends at the maximum here,
    // whereas limitedGestureZoom applies the minimum last.
    if (zoom > maximum) zoom = maximum;
    else if (minimum > zoom) zoom = minimum;
    setZoomFactor(zoom, true);
}

void DiagramView::focusOnDiagramObject(BaseDiagramObject* object)
{
    if (!object) return;
    // The object's place at the current zoom (its layer may still be laid
    // out for another one).
    const QRectF frame = object->boundsForZoomFactor(zoomFactor_);
    // An object centred at x 500 in a view 200 wide puts the left edge at 400. Near the border of
    // the scroll area the clamp wins, and the object ends up off centre.
    currentViewRect_.moveTo(frame.center().x() - currentViewRect_.width() / 2,
                            frame.center().y() - currentViewRect_.height() / 2);
    updateContainerTransformInTransaction(true);
}

float DiagramView::limitedGestureZoom(float zoom) const
{
    DiagramViewDelegateProtocol* delegate = viewDelegate();
    // The limits are optional: without a delegate that offers them, the gesture's zoom passes
    // through and only setZoomFactor's own check remains.
    if (!delegate || !delegate->respondsToZoomLimits()) return zoom;
    zoom = std::min(zoom, delegate->maximumZoomFactor());
    const float minimum = delegate->minimumZoomFactor();
    if (minimum > zoom) zoom = minimum;
    return zoom;
}

// MARK: - Scrollers

void DiagramView::viewDidMoveToSuperview()
{
    Platform::View* container = superview();
    if (!container) {
        // Out of the window: the scrollers go with the view.
        for (Platform::Scroller* scroller : {verticalScroller_.data(), horizontalScroller_.data()})
            if (scroller) scroller->removeFromSuperview();
        return;
    }
    auto make = [this](const QRectF& frame, const char* action) {
        auto* scroller = new Platform::Scroller(frame);
        scroller->setTarget(this);
        scroller->setAction(QString::fromLatin1(action));
        scroller->setControlSize(Platform::ControlSize::Small);
        // Starts hidden, in line with the sizes computed while there was no scroller; the next
        // update shows and places it if the chart needs it.
        scroller->setHidden(true);
        return scroller;
    };
    if (!verticalScroller_) verticalScroller_ = make(QRectF(0, 0, scrollerThickness, 100), "verticalScrollerChanged:");
    if (!horizontalScroller_)
        horizontalScroller_ = make(QRectF(0, 0, 100, scrollerThickness), "horizontalScrollerChanged:");
    // Beside the view, not in it: the view's own drawing never covers them.
    for (Platform::Scroller* scroller : {verticalScroller_.data(), horizontalScroller_.data()})
        if (scroller->superview() != container) container->addSubview(scroller);
}

double DiagramView::scrollerValueAfterHit(Platform::Scroller* scroller) const
{
    // The value may leave the range 0 to 1; the clamp in the following update brings the position
    // back and writes the corrected value to the scroller.
    double value = scroller->doubleValue();
    switch (scroller->hitPart()) {
    // A page is the visible share of the area. With a view of 400 in an area of 1000 that is 0.4
    // of the 600 points of travel, so 240 points, and part of the old view stays in sight.
    case Platform::ScrollerPart::DecrementPage: value -= scroller->knobProportion(); break;
    case Platform::ScrollerPart::IncrementPage: value += scroller->knobProportion(); break;
    case Platform::ScrollerPart::DecrementLine: value -= DiagramViewDetail::scrollerLineStep * zoomFactor_; break;
    case Platform::ScrollerPart::IncrementLine: value += DiagramViewDetail::scrollerLineStep * zoomFactor_; break;
    default: break;
    }
    return value;
}

void DiagramView::horizontalScrollerChanged(QObject* sender)
{
    auto* scroller = qobject_cast<Platform::Scroller*>(sender);
    // A call without a scroller as sender falls back on the view's own.
    if (!scroller) scroller = horizontalScroller_.data();
    if (!scroller) return;
    const double value = scrollerValueAfterHit(scroller);
    currentViewRect_.moveLeft(currentScrollArea_.x() + (currentScrollArea_.width() - currentViewRect_.width()) * value);
    updateContainerTransformInTransaction(false);
}

void DiagramView::verticalScrollerChanged(QObject* sender)
{
    auto* scroller = qobject_cast<Platform::Scroller*>(sender);
    if (!scroller) scroller = verticalScroller_.data();
    if (!scroller) return;
    const double value = scrollerValueAfterHit(scroller);
    // Turns the value round, as the scroller counts from the top and y from the bottom.
    currentViewRect_.moveTop(currentScrollArea_.y()
                             + (currentScrollArea_.height() - currentViewRect_.height()) * (1 - value));
    updateContainerTransformInTransaction(false);
}

// MARK: - Framework callbacks

QRectF DiagramView::currentlyVisibleRectForDiagramObjectLayer(BaseDiagramObjectLayer* layer)
{
    Q_UNUSED(layer);
    // The same rectangle serves whichever layer asks, in the zoomed coordinates the object layers
    // are laid out in.
    return visibleRect();
}

QRectF DiagramView::onScreenRectOfDiagramObjectLayer(BaseDiagramObjectLayer* layer)
{
    if (!layer) return QRectF();
    return layer->convertRectToLayer(layer->bounds(), objectsContainerLayer_.get());
}

void DiagramView::viewFrameDidChange(const QRectF& frame)
{
    Q_UNUSED(frame);
    // Ignores the frame changes that updateScrollerVisibilityAndPositionsWithVerticalVisible makes
    // itself.
    if (viewFrameDidChangeSuspended_) return;
    updateContainerTransformInTransaction(false);
}

void DiagramView::viewDidChangeBackingProperties()
{
    // Contents drawn for the old scale are drawn again for the new one.
    adjustContentScaleOfAllCALayers();
    rebuildLayersForObjects(nullptr, true);
}

// MARK: - Gestures

void DiagramView::scrollWheel(const Platform::Event& event)
{
    if (event.modifierFlags() & Platform::EventModifierCommand) {
        // With Command held the wheel zooms: a delta of 25 adds 0.25 to the factor.
        const float zoom = zoomFactor_ + float(event.scrollingDeltaY() / DiagramViewDetail::wheelZoomDivisor);
        setZoomFactor(limitedGestureZoom(zoom), false);
    } else {
        const QRectF& area = currentScrollArea_;
        double x = currentViewRect_.x() - DiagramViewDetail::wheelPanFactor * event.scrollingDeltaX();
        double y = currentViewRect_.y() + DiagramViewDetail::wheelPanFactor * event.scrollingDeltaY();
        // Limits the pan here too, because the update skips its clamp while the view is locked. If
        // the chart is smaller than an unlocked view, the update centres it again.
        x = std::max(x, area.x());
        y = std::max(y, area.y());
        x = std::min(x, area.x() + area.width() - currentViewRect_.width());
        y = std::min(y, area.y() + area.height() - currentViewRect_.height());
        currentViewRect_.moveTo(x, y);
        updateContainerTransformInTransaction(false);
    }
    BaseCALayerNSView::scrollWheel(event);
}

void DiagramView::magnifyWithEvent(const Platform::Event& event)
{
    // The magnification is added to the zoom, not multiplied, so a pinch of 0.1 takes 2.0 to 2.1.
    setZoomFactor(limitedGestureZoom(zoomFactor_ + float(event.magnification())), false);
}

bool DiagramView::mouseDraggedWithoutResponderHit(const Platform::Event& event, const QPointF& delta)
{
    Q_UNUSED(event);
    // The delta grows downwards; the chart's y points up.
    currentViewRect_.translate(-delta.x(), delta.y());
    updateContainerTransformInTransaction(false);
    return true;
}

bool DiagramView::mouseDownWithoutResponderHit(const Platform::Event& event)
{
    // A press on the pop-up where none of its buttons is stays with it:
    // neither closed nor panning the chart under it.
    if (currentPopup_) {
        // The event carries window coordinates, while the layer search needs the view's own.
        const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
        for (Platform::Layer* layer = layerAtPoint(point); layer; layer = layer->superlayer())
            if (layer == currentPopup_.get()) return false;
    }
    removeCurrentPopup();
    return true;
}

// MARK: - Mouse on object layers

BaseDiagramObjectLayer* DiagramView::objectLayerFor(Platform::Layer* layer) const
{
    // The layer that was hit may be a part nested inside an object's layer, so the search climbs.
    // The nearest object layer decides, and one without an object ends the search with null.
    for (; layer && layer != objectsContainerLayer_.get(); layer = layer->superlayer())
        if (auto* objectLayer = dynamic_cast<BaseDiagramObjectLayer*>(layer))
            return objectLayer->diagramObject() ? objectLayer : nullptr;
    return nullptr;
}

bool DiagramView::mouseEnteredInLayer(Platform::Layer* layer)
{
    BaseDiagramObjectLayer* objectLayer = objectLayerFor(layer);
    if (!objectLayer) return false;
    if (DiagramViewDelegateProtocol* delegate = viewDelegate())
        delegate->mouseHasEnteredDiagramObject(objectLayer->diagramObject());
    // Reports the layer as handled even when no delegate is there to be told.
    return true;
}

bool DiagramView::mouseExitedInLayer(Platform::Layer* layer)
{
    BaseDiagramObjectLayer* objectLayer = objectLayerFor(layer);
    if (!objectLayer) return false;
    if (DiagramViewDelegateProtocol* delegate = viewDelegate())
        delegate->mouseHasExitedDiagramObject(objectLayer->diagramObject());
    return true;
}

bool DiagramView::mouseDownInLayer(const Platform::Event& event, Platform::Layer* layer)
{
    Q_UNUSED(event);
    // A press inside the pop-up belongs to its own buttons.
    for (Platform::Layer* l = layer; l && currentPopup_; l = l->superlayer())
        if (l == currentPopup_.get()) return false;
    // Closes the pop-up even if the press is then turned down below.
    removeCurrentPopup();
    BaseDiagramObjectLayer* objectLayer = objectLayerFor(layer);
    if (!objectLayer) return false;
    DiagramViewDelegateProtocol* delegate = viewDelegate();
    // The check is optional: a delegate that does not offer it accepts presses on any object.
    if (delegate && delegate->respondsToDiagramObjectValidForMouseDown()
        && !delegate->diagramObjectValidForMouseDown(objectLayer->diagramObject()))
        return false;
    return true;
}

bool DiagramView::mouseUpInLayer(const Platform::Event& event, Platform::Layer* layer, bool inside,
                                 bool mouseDraggedAfterDown)
{
    Q_UNUSED(event);
    Q_UNUSED(mouseDraggedAfterDown);
    BaseDiagramObjectLayer* objectLayer = objectLayerFor(layer);
    // Releasing the button outside the layer cancels the click.
    if (!objectLayer || !inside) return false;
    if (DiagramViewDelegateProtocol* delegate = viewDelegate())
        delegate->diagramObjectHasBeenClicked(objectLayer->diagramObject());
    return true;
}

bool DiagramView::mouseDoubleClickInLayer(const Platform::Event& event, Platform::Layer* layer, bool inside,
                                          bool mouseDraggedAfterDown)
{
    // The delegate hears of a double click through the same diagramObjectHasBeenClicked call as
    // for a single one.
    return mouseUpInLayer(event, layer, inside, mouseDraggedAfterDown);
}

// MARK: - Error badge and pop-up

void DiagramView::presentErrorBadgeWithError(const Platform::Error& error)
{
    // Removing the old badge first keeps badges from piling up, and lets a null error serve to
    // clear the display.
    removeErrorBadge();
    if (error.isNull()) return;
    // The badge goes into the host layer, outside the container layer whose transform pans the
    // chart, so it stays put while scrolling.
    errorBadgeLayer_ = ErrorBadgeLayer::showErrorBadgeWithString(error.localizedDescription(), hostLayer());
}

void DiagramView::removeErrorBadge()
{
    if (!errorBadgeLayer_) return;
    errorBadgeLayer_->removeFromSuperlayer();
    errorBadgeLayer_ = nullptr;
}

void DiagramView::presentPopup(Platform::Layer* popup, BaseDiagramObject* object)
{
    removeCurrentPopup();
    // Stored before its class is checked, so removeCurrentPopup also handles a layer that is not a
    // bubble. A null popup just closes the current one.
    currentPopup_ = popup;
    auto* bubble = dynamic_cast<BubbleLayer*>(popup);
    if (!bubble) {
        if (popup) Platform::log(QStringLiteral("Unkwown layer popup class in diagram: %1").arg(QString::fromLatin1(typeid(*popup).name())));
        return;
    }
    Platform::Layer* host = hostLayer();
    // Without an object the bubble points at the middle of the view.
    QRectF target(host->bounds().center(), QSizeF(0, 0));
    if (object) {
        BaseDiagramObjectLayer* layer = object->layerForZoomFactor(zoomFactor_);
        target = layer->convertRectToLayer(layer->bounds(), host);
    }
    bubble->openAtPointInRect(target, host, host->bounds());
}

void DiagramView::removeCurrentPopup()
{
    if (!currentPopup_) return;
    // The member is emptied before closing, so a nested call finds nothing left to close, while
    // the local reference keeps the layer alive until the end.
    const Platform::Ref<Platform::Layer> popup = std::move(currentPopup_);
    currentPopup_ = nullptr;
    Platform::Transaction::begin();
    if (auto* bubble = dynamic_cast<BubbleLayer*>(popup.get()))
        bubble->close();
    else
        popup->removeFromSuperlayer();
    Platform::Transaction::commit();
}

#include "moc_DiagramView.cpp"
