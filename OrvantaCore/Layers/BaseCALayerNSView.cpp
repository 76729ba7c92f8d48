/*
 * Hosts a layer tree inside a view, draws it, and turns the view's pointer events into calls on
 * the layers. The press, move, enter and exit handlers run inside withCurrentEvent(), which
 * publishes the event while they work. A press picks its route in pressDown() and leaves it in
 * downLayer_ and pressWithoutResponder_; the drags and the release read those members and do not
 * choose again. Hover is kept apart in entered_ (a layer) and hovered_ (a responder), and both are
 * refreshed by hoverAt() on moves and after a release.
 */
#include "OrvantaCore/Layers/BaseCALayerNSView.h"

#include "Platform/UI/Animation.h"
#include "Platform/UI/GraphicsContext.h"


CALayerResponder* CALayerResponder::responderFor(Platform::Layer* layer)
{
    // A null layer skips the loop and gives null, so a hit test that found nothing can be passed
    // in unchecked.
    for (; layer; layer = layer->superlayer())
        if (auto* responder = dynamic_cast<CALayerResponder*>(layer)) return responder;
    return nullptr;
}

BaseCALayerNSView::BaseCALayerNSView(const QRectF& frame, QWidget* parent)
    : View(frame, parent), root_(Platform::Layer::layer())
{
    root_->setFrame(QRectF(QPointF(0, 0), frame.size()));
    QPointer<BaseCALayerNSView> self(this);
    // The root is reference counted and can outlive the view, so the handler holds a QPointer and
    // does nothing once that has turned null.
    root_->setDisplayRequestHandler([self] {
        if (self) self->setNeedsDisplay(true);
    });
    // A virtual call from a constructor runs this class's version, so a subclass's override does
    // not take part here.
    updateTrackingAreas();
}

BaseCALayerNSView::~BaseCALayerNSView()
{
    // The QPointer in the handler turns null only when the QWidget part is torn down, after this
    // destructor. Removing the handler here keeps a late request from reaching a half-destroyed
    // view.
    root_->setDisplayRequestHandler({});
}

void BaseCALayerNSView::resizeSubviewsWithOldSize(const QSizeF& oldSize)
{
    View::resizeSubviewsWithOldSize(oldSize);
    Platform::Transaction::begin();
    // With actions off the root takes its new frame at once instead of animating towards it during
    // a resize.
    Platform::Transaction::setDisableActions(true);
    root_->setFrame(bounds());
    Platform::Transaction::commit();
    // The hook runs after the root has its new size, so an override can lay out against
    // hostLayer(). It gets the frame in the superview's space, while the root was given the view's
    // bounds.
    viewFrameDidChange(frame());
}

void BaseCALayerNSView::drawRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    // The whole tree is rendered whatever the dirty rectangle is; without a current context
    // nothing is drawn.
    if (Platform::GraphicsContext* context = Platform::GraphicsContext::current()) root_->renderInContext(*context);
}

Platform::Layer* BaseCALayerNSView::layerAtPoint(const QPointF& point) const
{
    // The root lies in the view's bounds space, as a sublayer lies in its
    // superlayer's; a flipped view shows the tree mirrored about the root's
    // bounds (as drawing does), so the point is mirrored back.
    if (!isFlipped()) return root_->hitTest(point);
    const QRectF b = root_->bounds();
    // With bounds from y 0 to 100, a point at y 30 is tested at 70. Adding top and bottom keeps
    // this right when the bounds do not start at 0: from 10 to 110, y 30 becomes 90.
    return root_->hitTest(QPointF(point.x(), b.top() + b.bottom() - point.y()));
}

CALayerResponder* BaseCALayerNSView::responderAtPoint(const QPointF& pointInWindow) const
{
    return CALayerResponder::responderFor(layerAtPoint(convertPointFromView(pointInWindow, nullptr)));
}

void BaseCALayerNSView::setContentsAreFlipped(bool flipped)
{
    if (contentsAreFlipped_ == flipped) return;
    contentsAreFlipped_ = flipped;
    // The root's geometry and isFlipped(), which reads the member, have to change together,
    // because layerAtPoint() mirrors its point according to isFlipped().
    root_->setGeometryFlipped(flipped);
    setNeedsDisplay(true);
}

void BaseCALayerNSView::adjustContentScaleOfAllCALayers()
{
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    // A ratio below 1 is raised to 1 (0.75 gives 1.0), while 1.5 or 2 goes through as it is.
    root_->setContentsScaleOfTree(std::max(1.0, devicePixelRatioF()));
    Platform::Transaction::commit();
}

void BaseCALayerNSView::withCurrentEvent(const Platform::Event& event, const std::function<void()>& handle)
{
    // Handlers can nest when one of them causes another mouse event. The saved value gives the
    // outer handler its own event back, or none when there was no outer one.
    std::optional<Platform::Event> before = currentEvent_;
    currentEvent_ = event;
    handle();
    currentEvent_ = before;
}

bool BaseCALayerNSView::mouseDraggedInLayer(const Platform::Event& event, Platform::Layer* layer, const QPointF& point,
                                            const QPointF& delta)
{
    Q_UNUSED(event);
    Q_UNUSED(layer);
    Q_UNUSED(point);
    Q_UNUSED(delta);
    return false;
}

bool BaseCALayerNSView::mouseDownWithoutResponderHit(const Platform::Event& event)
{
    Q_UNUSED(event);
    return false;
}

bool BaseCALayerNSView::mouseDraggedWithoutResponderHit(const Platform::Event& event, const QPointF& delta)
{
    Q_UNUSED(event);
    Q_UNUSED(delta);
    return false;
}

bool BaseCALayerNSView::mouseUpWithoutResponderHit(const Platform::Event& event)
{
    Q_UNUSED(event);
    return false;
}

// Answering false offers the press to the nearest responder at or above the layer, and then to
// mouseDownWithoutResponderHit().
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

// Answering false goes on to the responder, not to mouseUpInLayer(). A subclass that wants the
// second release treated like the first has to do so here.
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
    withCurrentEvent(event, [&] { pressDown(event); });
}

void BaseCALayerNSView::mouseDragged(const Platform::Event& event)
{
    withCurrentEvent(event, [&] { pressDragged(event); });
}

void BaseCALayerNSView::mouseUp(const Platform::Event& event)
{
    withCurrentEvent(event, [&] { pressUp(event); });
}

void BaseCALayerNSView::pressDown(const Platform::Event& event)
{
    draggedAfterDown_ = false;
    pressWithoutResponder_ = false;
    lastDragLocation_ = event.locationInWindow();
    // The reference keeps the pressed layer alive until the release, even if a handler takes it
    // out of the tree. It may be null when nothing was hit.
    downLayer_ = Platform::Ref<Platform::Layer>(layerAtPoint(pointOf(event)));
    bool handled = mouseDownInLayer(event, downLayer_.get());
    if (!handled)
        if (CALayerResponder* responder = CALayerResponder::responderFor(downLayer_.get())) handled = responder->mouseDown(event);
    // The flag is set only when this hook was asked and answered true, and from then on it decides
    // where the drags and the release go.
    if (!handled) handled = pressWithoutResponder_ = mouseDownWithoutResponderHit(event);
    if (!handled) View::mouseDown(event);
}

void BaseCALayerNSView::pressDragged(const Platform::Event& event)
{
    draggedAfterDown_ = true;
    // Window base space is y up; the delta, like an event's, grows downwards.
    const QPointF location = event.locationInWindow();
    // From (50, 100) to (55, 90) in window space the delta is (5, 10): right and down.
    const QPointF delta(location.x() - lastDragLocation_.x(), lastDragLocation_.y() - location.y());
    lastDragLocation_ = location;
    bool handled = false;
    // The flag is tested first because downLayer_ can be set as well, when a layer was hit but
    // nobody took the press. A press nobody took still sends its drags to mouseDraggedInLayer() if
    // a layer was hit.
    if (pressWithoutResponder_) handled = mouseDraggedWithoutResponderHit(event, delta);
    else if (downLayer_) handled = mouseDraggedInLayer(event, downLayer_.get(), pointOf(event), delta);
    if (!handled) View::mouseDragged(event);
}

void BaseCALayerNSView::pressUp(const Platform::Event& event)
{
    if (pressWithoutResponder_) {
        // The press state is cleared before the hook runs, so a press begun from inside the hook
        // is not wiped out afterwards.
        pressWithoutResponder_ = false;
        downLayer_ = nullptr;
        if (!mouseUpWithoutResponderHit(event)) View::mouseUp(event);
        hoverAt(pointOf(event));
        return;
    }
    // The local reference keeps the layer alive through the callbacks below once the member has
    // been cleared.
    Platform::Ref<Platform::Layer> down = downLayer_;
    downLayer_ = nullptr;
    Platform::Layer* up = layerAtPoint(pointOf(event));
    // Inside: released over the layer pressed (or one of its sublayers).
    bool inside = false;
    for (Platform::Layer* layer = up; layer && down; layer = layer->superlayer())
        if (layer == down.get()) inside = true;
    // Only a count of exactly 2 is a double click; a third click, with a count of 3, is released
    // as a plain one.
    const bool second = event.clickCount() == 2;
    bool handled = second ? mouseDoubleClickInLayer(event, down.get(), inside, draggedAfterDown_)
                          : mouseUpInLayer(event, down.get(), inside, draggedAfterDown_);
    if (!handled)
        if (CALayerResponder* responder = CALayerResponder::responderFor(down.get())) {
            if (second) handled = responder->mouseDoubleClick(event, inside, draggedAfterDown_);
            if (!handled) handled = responder->mouseUp(event, inside, draggedAfterDown_);
        }
    if (!handled) View::mouseUp(event);
    // Dragging does not update hover, so it is brought up to date here, after the release has been
    // handled.
    hoverAt(pointOf(event));
}

void BaseCALayerNSView::rightMouseDown(const Platform::Event& event)
{
    // The answer is taken once per press, so the drags and the release follow the press even if
    // the subclass would answer differently by then.
    rightPressAsLeft_ = handleRightMouseDownAsMouseDown();
    if (rightPressAsLeft_) mouseDown(event);
    else View::rightMouseDown(event);
}

void BaseCALayerNSView::rightMouseDragged(const Platform::Event& event)
{
    if (rightPressAsLeft_) mouseDragged(event);
    else View::rightMouseDragged(event);
}

void BaseCALayerNSView::rightMouseUp(const Platform::Event& event)
{
    if (!rightPressAsLeft_) {
        View::rightMouseUp(event);
        return;
    }
    rightPressAsLeft_ = false;
    mouseUp(event);
}

void BaseCALayerNSView::mouseMoved(const Platform::Event& event)
{
    withCurrentEvent(event, [&] { hoverAt(pointOf(event)); });
}

void BaseCALayerNSView::mouseEntered(const Platform::Event& event)
{
    withCurrentEvent(event, [&] { hoverAt(pointOf(event)); });
}

void BaseCALayerNSView::mouseExited(const Platform::Event& event)
{
    withCurrentEvent(event, [&] {
        setEntered(nullptr);
        setHovered(nullptr);
    });
}

void BaseCALayerNSView::scrollWheel(const Platform::Event& event)
{
    if (ignoreScrollWheelEvents_) {
        View::scrollWheel(event);
        return;
    }
    CALayerResponder* responder = CALayerResponder::responderFor(layerAtPoint(pointOf(event)));
    if (!responder || !responder->scrollWheelChanged(QPointF(event.scrollingDeltaX(), event.scrollingDeltaY()))) View::scrollWheel(event);
}

void BaseCALayerNSView::updateTrackingAreas()
{
    View::updateTrackingAreas();
    // The old area goes first; otherwise two areas would report the same movement. On the first
    // call there is none yet.
    if (trackingArea_) removeTrackingArea(trackingArea_);
    trackingArea_ = Platform::TrackingArea::create(bounds(),
                                                   Platform::TrackingMouseEnteredAndExited | Platform::TrackingMouseMoved
                                                       | Platform::TrackingActiveAlways | Platform::TrackingInVisibleRect,
                                                   this);
    addTrackingArea(trackingArea_);
}

void BaseCALayerNSView::setEntered(Platform::Layer* layer)
{
    if (layer == root_.get()) layer = nullptr;
    if (entered_.get() == layer) return;
    // The member is switched before the hooks run, so enteredLayer() already gives the new layer
    // in both of them, and the local reference keeps the old layer alive during its exit hook.
    Platform::Ref<Platform::Layer> old = entered_;
    entered_ = Platform::Ref<Platform::Layer>(layer);
    if (old) mouseExitedInLayer(old.get());
    if (layer) mouseEnteredInLayer(layer);
}

void BaseCALayerNSView::hoverAt(const QPointF& point)
{
    setEntered(bounds().contains(point) ? layerAtPoint(point) : nullptr);
    // The layer is looked up a second time because the hooks run by setEntered() may have changed
    // the tree. A point outside the bounds, as after a drag released elsewhere, counts as over
    // nothing.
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
    // Values and key times pair up by position. Over 0.3 s the scale goes from 0 to 1.2 at 0.15 s,
    // back to 0.9 at 0.24 s and settles at 1.0.
    animation->setValues({0.0, 1.2, 0.9, 1.0});
    animation->setKeyTimes({0.0, 0.5, 0.8, 1.0});
    animation->setDuration(0.3);
    return animation;
}

#include "moc_BaseCALayerNSView.cpp"
