/*
 * Shows soft round blobs drifting over a linear gradient, as two sibling layers under the host
 * layer. updateRunning() compares mayAnimate() with running_ and starts or stops the drift when
 * they differ. While running, each blob follows its own chain: startLeg() animates it to a random
 * frame, animationDidStop() finds the blob through legs_, and scheduleNextLeg() starts the next
 * leg from the run loop. Blobs are not made by the constructor; restartAnimations() or
 * forceGenerateBlobsIfNoBlobsPresent() has to be called, and the view needs a size by then.
 */
#include "OrvantaCore/Layers/BlobsBackgroundView.h"

#include "OrvantaCore/Drawing/VLDrawing_CGContextDrawingHelper.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Gradient.h"
#include "Platform/UI/GraphicsContext.h"

#include <QEvent>

#include <algorithm>

namespace BlobsBackgroundViewFile {

// Legs are added, looked up and removed under this one key.
const QString kDriftKey = QStringLiteral("drift");

// The linear gradient behind the blobs.
class GradientLayer : public Platform::Layer {
public:
    GradientLayer() { setNeedsDisplayOnBoundsChange(true); }

    // A plain field, like the anchors below: changing it does not redraw, so the view's setters
    // ask for display themselves.
    QList<QColor> colors;
    QPointF anchor1;
    QPointF anchor2;

    void drawInContext(Platform::GraphicsContext& context) override
    {
        const QRectF rect = bounds();
        // Leaving early without colours also protects the colors.first() below.
        if (colors.isEmpty() || rect.isEmpty()) return;
        // Anchors are fractions of the bounds: (0.5, 0) in a layer of 200 by 100 at the origin
        // gives the point (100, 0).
        const QPointF from(rect.left() + anchor1.x() * rect.width(), rect.top() + anchor1.y() * rect.height());
        const QPointF to(rect.left() + anchor2.x() * rect.width(), rect.top() + anchor2.y() * rect.height());
        Platform::GraphicsContext::saveGraphicsState();
        if (QPainter* painter = context.painter()) painter->setClipRect(rect, Qt::IntersectClip);
        // A single colour, or two anchors at the same point, gives no direction to blend along, so
        // the first colour fills the whole layer.
        if (colors.size() == 1 || from == to) {
            if (QPainter* painter = context.painter()) painter->fillRect(rect, colors.first());
        } else {
            VLDrawing_CGContextDrawingHelper::drawGradientFromPoint(from, to, colors, {}, &context);
        }
        Platform::GraphicsContext::restoreGraphicsState();
    }
};

// One soft round blob: the tint fading out from the centre to the rim.
class BlobLayer : public Platform::Layer {
public:
    explicit BlobLayer(const QColor& tint) : tint_(tint) { setNeedsDisplayOnBoundsChange(true); }

    void drawInContext(Platform::GraphicsContext& context) override
    {
        const QRectF rect = bounds();
        if (rect.isEmpty()) return;
        // The rim keeps the tint's own colour with alpha 0, so the blob fades out without shifting
        // towards another colour.
        QColor clear = tint_;
        clear.setAlphaF(0);
        QColor middle = tint_;
        // A tint with alpha 0.5 has 0.3 here, placed at 45% of the radius.
        middle.setAlphaF(tint_.alphaF() * 0.6);
        const Platform::Gradient gradient({tint_, middle, clear}, {0.0, 0.45, 1.0});
        // The shorter side decides, so the blob stays round and inside its layer: 80 by 60 gives a
        // radius of 30.
        const double radius = std::min(rect.width(), rect.height()) / 2;
        gradient.drawFromCenter(rect.center(), 0, rect.center(), radius, Platform::Gradient::None, &context);
    }

private:
    QColor tint_;
};

} // namespace BlobsBackgroundViewFile

using namespace BlobsBackgroundViewFile;

BlobsBackgroundView::BlobsBackgroundView(const QColor& blobTintColor, const QRectF& frame, QWidget* parent)
    : BaseCALayerNSView(frame, parent), tint_(blobTintColor), random_(QRandomGenerator::global()->generate())
{
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    auto gradient = Platform::make<GradientLayer>();
    gradient->anchor1 = anchor1_;
    gradient->anchor2 = anchor2_;
    gradient->setFrame(hostLayer()->bounds());
    gradient->setAutoresizingMask(Platform::kCALayerWidthSizable | Platform::kCALayerHeightSizable);
    // The setters cast this member back to GradientLayer without a check, so no other kind of
    // layer may be stored in it.
    gradientLayer_ = gradient;
    hostLayer()->addSublayer(gradientLayer_.get());
    blobsLayer_ = Platform::Layer::layer();
    blobsLayer_->setFrame(hostLayer()->bounds());
    blobsLayer_->setAutoresizingMask(Platform::kCALayerWidthSizable | Platform::kCALayerHeightSizable);
    // Added after the gradient, so the blobs lie above it.
    hostLayer()->addSublayer(blobsLayer_.get());
    Platform::Transaction::commit();
}

BlobsBackgroundView::~BlobsBackgroundView()
{
    // Waiting legs hold a bare pointer to this view, so they are withdrawn before it goes away.
    Platform::RunLoop::main().cancelPreviousPerformRequests(this);
    // The legs' delegate goes away with the view; stop them quietly.
    stopped_ = true;
    for (const auto& blob : blobs_) blob->removeAllAnimations();
}

void BlobsBackgroundView::setMaximumBlobsCount(qint64 count)
{
    // A negative count becomes 0, which makes no blobs. The limit is read when blobs are
    // generated; those already present stay.
    maximumBlobsCount_ = std::max<qint64>(0, count);
}

void BlobsBackgroundView::setMaxWidthBlobSizeFactor(double factor)
{
    // Read whenever a random frame is picked, so blobs already drifting take the new size with
    // their next leg.
    maxWidthBlobSizeFactor_ = std::max(0.0, factor);
}

void BlobsBackgroundView::setOpacityFactor(double factor)
{
    // Applied when a blob is made; existing blobs keep their opacity.
    opacityFactor_ = std::clamp(factor, 0.0, 1.0);
}

void BlobsBackgroundView::setBackgroundGradientAnchorPoint1(const QPointF& point)
{
    anchor1_ = point;
    static_cast<GradientLayer*>(gradientLayer_.get())->anchor1 = point;
    gradientLayer_->setNeedsDisplay();
}

void BlobsBackgroundView::setBackgroundGradientAnchorPoint2(const QPointF& point)
{
    anchor2_ = point;
    static_cast<GradientLayer*>(gradientLayer_.get())->anchor2 = point;
    gradientLayer_->setNeedsDisplay();
}

void BlobsBackgroundView::setBackgroundColors(const QList<QColor>& colors)
{
    backgroundColors_ = colors;
    static_cast<GradientLayer*>(gradientLayer_.get())->colors = colors;
    gradientLayer_->setNeedsDisplay();
}

QList<Platform::Layer*> BlobsBackgroundView::blobLayers() const
{
    // The pointers are borrowed from blobs_, so a caller should not keep them past
    // removeAllBlobsAndStopAnimation().
    QList<Platform::Layer*> layers;
    for (const auto& blob : blobs_) layers.append(blob.get());
    return layers;
}

void BlobsBackgroundView::restartAnimations()
{
    stopped_ = false;
    if (blobs_.isEmpty()) generateBlobs();
    // Stopping first clears running_, so updateRunning() sees a fresh start and gives each blob a
    // new leg. Existing blobs are kept and set off from their current frames.
    stopAllLegs();
    updateRunning();
}

void BlobsBackgroundView::forceGenerateBlobsIfNoBlobsPresent()
{
    if (!blobs_.isEmpty()) return;
    // Cleared before updateRunning(), since mayAnimate() refuses while it is set.
    stopped_ = false;
    generateBlobs();
    updateRunning();
}

void BlobsBackgroundView::removeAllBlobsAndStopAnimation()
{
    // Stays set until one of the two starting methods clears it, so showing the view again does
    // not bring the drift back.
    stopped_ = true;
    stopAllLegs();
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    for (const auto& blob : blobs_) blob->removeFromSuperlayer();
    Platform::Transaction::commit();
    blobs_.clear();
}

void BlobsBackgroundView::setVisible(bool visible)
{
    // The base class goes first so that mayAnimate() sees the new visibility; event() keeps the
    // same order.
    BaseCALayerNSView::setVisible(visible);
    updateRunning();
}

bool BlobsBackgroundView::event(QEvent* event)
{
    const bool result = BaseCALayerNSView::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        updateRunning();
        break;
    default:
        break;
    }
    return result;
}

bool BlobsBackgroundView::mayAnimate() const
{
    if (stopped_ || blobs_.isEmpty() || bounds().isEmpty()) return false;
    if (isHiddenOrHasHiddenAncestor()) return false;
    // In a view hierarchy, or a window of its own that shows.
    return superview() || isVisible();
}

// Acts on a change only, so several events for one showing, such as Show and ShowToParent, start
// the legs once.
void BlobsBackgroundView::updateRunning()
{
    const bool may = mayAnimate();
    if (may && !running_) startAllLegs();
    else if (!may && running_) stopAllLegs();
}

void BlobsBackgroundView::generateBlobs()
{
    const qint64 maximum = maximumBlobsCount_;
    // Without a size there is nowhere to place blobs; blobs_ stays empty and mayAnimate() keeps
    // answering false.
    if (maximum <= 0 || bounds().isEmpty()) return;
    // Picks between half the maximum and the maximum: for 10 it is 5 plus 0 to 5. For 1 the sum
    // can be 0, which is raised to 1.
    const qint64 count = std::max<qint64>(1, maximum / 2 + qint64(random_.bounded(quint32(maximum - maximum / 2 + 1))));
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    for (qint64 i = 0; i < std::min(count, maximum); ++i) {
        auto blob = Platform::make<BlobLayer>(tint_);
        blob->setFrame(randomBlobFrame());
        // With an opacity factor of 0.5 the blobs lie between 0.2 and 0.5.
        blob->setOpacity(randomBetween(0.4, 1.0) * opacityFactor_);
        blobsLayer_->addSublayer(blob.get());
        blobs_.append(blob);
    }
    Platform::Transaction::commit();
}

void BlobsBackgroundView::startAllLegs()
{
    // Set before the loop because a leg can finish while it is being added, and animationDidStop()
    // drops a stop that arrives when running_ is false.
    running_ = true;
    // Each blob runs its own chain; the random leg durations keep them from
    // turning all at once.
    for (const auto& blob : blobs_) startLeg(blob.get());
}

void BlobsBackgroundView::stopAllLegs()
{
    // Cleared before the animations are removed, so a stop reported by the removal does not
    // schedule another leg.
    running_ = false;
    Platform::RunLoop::main().cancelPreviousPerformRequests(this);
    for (const auto& blob : blobs_) blob->removeAnimationForKey(kDriftKey);
    legs_.clear();
}

void BlobsBackgroundView::startLeg(Platform::Layer* blob)
{
    // The leg may have waited in the run loop, and the view may have been hidden or emptied since.
    if (!mayAnimate()) {
        if (running_) stopAllLegs();
        return;
    }
    const QRectF target = randomBlobFrame();
    const double duration = randomBetween(kMinimumLegDuration, kMaximumLegDuration);
    // The start values are read before setFrame() and the end values after it; in another order
    // both ends would be equal and nothing would move.
    const QPointF fromPosition = blob->position();
    const QRectF fromBounds = blob->bounds();

    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    // The layer itself gets the final frame now, so it stays there when the animation ends instead
    // of jumping back.
    blob->setFrame(target);
    auto position = Platform::BasicAnimation::animationWithKeyPath(QStringLiteral("position"));
    position->setFromValue(fromPosition);
    position->setToValue(blob->position());
    auto bounds = Platform::BasicAnimation::animationWithKeyPath(QStringLiteral("bounds"));
    bounds->setFromValue(fromBounds);
    bounds->setToValue(blob->bounds());
    auto group = Platform::AnimationGroup::animation();
    group->setAnimations({position, bounds});
    group->setDuration(duration);
    group->setTimingFunction(Platform::MediaTimingFunction::functionWithName(Platform::kCAMediaTimingFunctionEaseInEaseOut));
    group->setDelegate(this);
    // A leg may finish as it is added (animations switched to finish at once).
    addingLegTo_ = blob;
    addingLegDuration_ = duration;
    Platform::Ref<Platform::Animation> run = blob->addAnimation(group.get(), kDriftKey);
    addingLegTo_ = nullptr;
    // Recorded only if this run is still on the layer. One that finished during the add has
    // already been reported, and its entry would stay behind.
    if (blob->animationForKey(kDriftKey) == run.get()) legs_.insert(run.get(), blob);
    Platform::Transaction::commit();
}

void BlobsBackgroundView::animationDidStop(Platform::Animation* animation, bool finished)
{
    // take() removes the entry as it finds it, and gives null for an animation not in the map.
    Platform::Layer* blob = legs_.take(animation);
    double delay = 0;
    if (!blob && addingLegTo_) {
        blob = addingLegTo_;
        // Finished at once: keep the drift's pace so that a run loop driven
        // until idle still comes to an end.
        delay = addingLegDuration_;
    }
    // The chain ends here for an interrupted leg or a stopped view; updateRunning() starts it
    // anew.
    if (!blob || !finished || !running_) return;
    scheduleNextLeg(blob, delay);
}

void BlobsBackgroundView::scheduleNextLeg(Platform::Layer* blob, double delay)
{
    // From the run loop, never from inside the stop of the previous leg.
    Platform::Ref<Platform::Layer> held(blob);
    // Passing this as the owner lets cancelPreviousPerformRequests(this) withdraw the call.
    Platform::RunLoop::main().performAfterDelay(
        this, delay,
        [this, held] {
            // The blob may have been removed during the wait; the held reference keeps the layer
            // valid for this test.
            if (running_ && blobs_.contains(held)) startLeg(held.get());
        },
        Platform::RunLoopMode::Common);
}

double BlobsBackgroundView::randomBetween(double low, double high)
{
    // generateDouble() lies from 0 up to but not including 1, so low can come out and high is the
    // open end.
    return low + random_.generateDouble() * (high - low);
}

QRectF BlobsBackgroundView::randomBlobFrame()
{
    const QRectF area = hostLayer()->bounds();
    // The size follows the width alone: 400 wide with a factor of 0.5 gives at most 200, so blobs
    // of 60 to 200. The floor of 4 keeps a blob from vanishing at a factor of 0.
    const double largest = std::max(4.0, area.width() * maxWidthBlobSizeFactor_);
    const double size = randomBetween(0.3, 1.0) * largest;
    // The centre lies within the area, so up to half of a blob's width or height can hang over an
    // edge.
    const QPointF centre(randomBetween(area.left(), area.right()), randomBetween(area.top(), area.bottom()));
    return QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size);
}

#include "moc_BlobsBackgroundView.cpp"
