#include "OrvantaCore/Layers/BaseCALayerNSView.h"

#include "Platform/UI/Animation.h"
#include "Platform/UI/GraphicsContext.h"


CALayerResponder* CALayerResponder::responderFor(Platform::Layer* layer)
{
    for (; layer; layer = layer->superlayer())
        if (auto* responder = dynamic_cast<CALayerResponder*>(layer)) return responder;
    return nullptr;
}

BaseCALayerNSView::BaseCALayerNSView(const QRectF& frame, QWidget* parent)
    : View(frame, parent), root_(Platform::Layer::layer())
{
    root_->setFrame(QRectF(QPointF(0, 0), frame.size()));
    QPointer<BaseCALayerNSView> self(this);
    root_->setDisplayRequestHandler([self] {
        if (self) self->setNeedsDisplay(true);
    });
    updateTrackingAreas();
}

BaseCALayerNSView::~BaseCALayerNSView()
{
    root_->setDisplayRequestHandler({});
}

void BaseCALayerNSView::resizeSubviewsWithOldSize(const QSizeF& oldSize)
{
    View::resizeSubviewsWithOldSize(oldSize);
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    root_->setFrame(bounds());
    Platform::Transaction::commit();
    viewFrameDidChange(frame());
}

void BaseCALayerNSView::drawRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    if (Platform::GraphicsContext* context = Platform::GraphicsContext::current()) root_->renderInContext(*context);
}

Platform::Layer* BaseCALayerNSView::layerAtPoint(const QPointF& point) const
{
    // The root lies in the view's bounds space, as a sublayer lies in its superlayer's.
    return root_->hitTest(point);
}

bool BaseCALayerNSView::mouseDownInLayer(const Platform::Event& event, Platform::Layer* layer)
{
    Q_UNUSED(event);
    Q_UNUSED(layer);
    return false;
}

bool BaseCALayerNSView::mouseUpInLayer(const Platform::Event& event, Platform::Layer* layer, bool inside, bool mouseDraggedAfterDown)
{
    Q_UNUSED(event);
    Q_UNUSED(layer);
    Q_UNUSED(inside);
    Q_UNUSED(mouseDraggedAfterDown);
    return false;
}

bool BaseCALayerNSView::mouseDoubleClickInLayer(const Platform::Event& event, Platform::Layer* layer, bool inside,
                                                bool mouseDraggedAfterDown)
{
    Q_UNUSED(event);
    Q_UNUSED(layer);
    Q_UNUSED(inside);
    Q_UNUSED(mouseDraggedAfterDown);
    return false;
}

void BaseCALayerNSView::mouseDown(const Platform::Event& event)
{
    draggedAfterDown_ = false;
    downLayer_ = Platform::Ref<Platform::Layer>(layerAtPoint(pointOf(event)));
    bool handled = mouseDownInLayer(event, downLayer_.get());
    if (!handled)
        if (CALayerResponder* responder = CALayerResponder::responderFor(downLayer_.get())) handled = responder->mouseDown(event);
    if (!handled) View::mouseDown(event);
}

void BaseCALayerNSView::mouseDragged(const Platform::Event& event)
{
    draggedAfterDown_ = true;
    View::mouseDragged(event);
}

void BaseCALayerNSView::mouseUp(const Platform::Event& event)
{
    Platform::Ref<Platform::Layer> down = downLayer_;
    downLayer_ = nullptr;
    Platform::Layer* up = layerAtPoint(pointOf(event));
    // Inside: released over the layer pressed (or one of its sublayers).
    bool inside = false;
    for (Platform::Layer* layer = up; layer && down; layer = layer->superlayer())
        if (layer == down.get()) inside = true;
    bool handled = event.clickCount() == 2 ? mouseDoubleClickInLayer(event, down.get(), inside, draggedAfterDown_)
                                           : mouseUpInLayer(event, down.get(), inside, draggedAfterDown_);
    if (!handled)
        if (CALayerResponder* responder = CALayerResponder::responderFor(down.get()))
            handled = responder->mouseUp(event, inside, draggedAfterDown_);
    if (!handled) View::mouseUp(event);
    hoverAt(pointOf(event));
}

void BaseCALayerNSView::mouseMoved(const Platform::Event& event)
{
    hoverAt(pointOf(event));
}

void BaseCALayerNSView::mouseEntered(const Platform::Event& event)
{
    hoverAt(pointOf(event));
}

void BaseCALayerNSView::mouseExited(const Platform::Event& event)
{
    Q_UNUSED(event);
    setHovered(nullptr);
}

void BaseCALayerNSView::scrollWheel(const Platform::Event& event)
{
    CALayerResponder* responder = CALayerResponder::responderFor(layerAtPoint(pointOf(event)));
    if (!responder || !responder->scrollWheelChanged(QPointF(event.scrollingDeltaX(), event.scrollingDeltaY()))) View::scrollWheel(event);
}

void BaseCALayerNSView::updateTrackingAreas()
{
    View::updateTrackingAreas();
    if (trackingArea_) removeTrackingArea(trackingArea_);
    trackingArea_ = Platform::TrackingArea::create(bounds(),
                                                   Platform::TrackingMouseEnteredAndExited | Platform::TrackingMouseMoved
                                                       | Platform::TrackingActiveAlways | Platform::TrackingInVisibleRect,
                                                   this);
    addTrackingArea(trackingArea_);
}

void BaseCALayerNSView::hoverAt(const QPointF& point)
{
    setHovered(bounds().contains(point) ? CALayerResponder::responderFor(layerAtPoint(point)) : nullptr);
}

void BaseCALayerNSView::setHovered(CALayerResponder* responder)
{
    if (hovered_.get() == responder) return;
    Platform::Ref<CALayerResponder> old = hovered_;
    hovered_ = Platform::Ref<CALayerResponder>(responder);
    if (old) old->mouseExited();
    if (responder) responder->mouseEntered();
}

Platform::Ref<Platform::Animation> BaseCALayerNSView::popUpAnimation()
{
    Platform::Ref<Platform::KeyframeAnimation> animation = Platform::KeyframeAnimation::animationWithKeyPath(QStringLiteral("transform.scale"));
    animation->setValues({0.0, 1.2, 0.9, 1.0});
    animation->setKeyTimes({0.0, 0.5, 0.8, 1.0});
    animation->setDuration(0.3);
    return animation;
}

#include "moc_BaseCALayerNSView.cpp"
