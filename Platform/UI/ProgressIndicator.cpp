#include "Platform/UI/ProgressIndicator.h"

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Platform {

namespace ProgressIndicatorDetail {

constexpr int spokeCount = 12;

qreal spinnerSide(ControlSize size)
{
    switch (size) {
    case ControlSize::Small: return 16;
    case ControlSize::Mini: return 10;
    case ControlSize::Regular: break;
    }
    return 32;
}

qreal barHeight(ControlSize size)
{
    switch (size) {
    case ControlSize::Small: return 12;
    case ControlSize::Mini: return 10;
    case ControlSize::Regular: break;
    }
    return 20;
}

// The point at distance radius from centre, degrees clockwise from the visual top.
QPointF pointOnCircle(const QPointF& centre, qreal radius, qreal degrees, bool flipped)
{
    const qreal radians = degrees * std::numbers::pi / 180;
    const qreal up = std::cos(radians) * radius;
    return QPointF(centre.x() + std::sin(radians) * radius, flipped ? centre.y() - up : centre.y() + up);
}

QColor accentColor()
{
    return Colors::colorWithCalibratedRed(0.24, 0.47, 0.85);
}

} // namespace ProgressIndicatorDetail

ProgressIndicator::ProgressIndicator(const QRectF& frame, QWidget* parent) : View(frame, parent) {}

ProgressIndicator::~ProgressIndicator()
{
    if (timer_) timer_->invalidate();
}

void ProgressIndicator::setStyle(ProgressIndicatorStyle style)
{
    style_ = style;
    setNeedsDisplay(true);
}

void ProgressIndicator::setControlSize(ControlSize size)
{
    controlSize_ = size;
    setNeedsDisplay(true);
}

void ProgressIndicator::setIndeterminate(bool indeterminate)
{
    indeterminate_ = indeterminate;
    setNeedsDisplay(true);
}

void ProgressIndicator::setMinValue(double value)
{
    minValue_ = value;
    setNeedsDisplay(true);
}

void ProgressIndicator::setMaxValue(double value)
{
    maxValue_ = value;
    setNeedsDisplay(true);
}

void ProgressIndicator::setDoubleValue(double value)
{
    doubleValue_ = value;
    setNeedsDisplay(true);
}

void ProgressIndicator::setDisplayedWhenStopped(bool displayed)
{
    displayedWhenStopped_ = displayed;
    setNeedsDisplay(true);
}

void ProgressIndicator::startAnimation(QObject* /*sender*/)
{
    if (timer_) return;
    timer_ = RunLoop::main().scheduleTimer(
        this, animationInterval, true,
        [this](Timer&) {
            ++step_;
            setNeedsDisplay(true);
        },
        RunLoopMode::Common);
    setNeedsDisplay(true);
}

void ProgressIndicator::stopAnimation(QObject* /*sender*/)
{
    if (!timer_) return;
    timer_->invalidate();
    timer_.reset();
    setNeedsDisplay(true);
}

void ProgressIndicator::sizeToFit()
{
    using namespace ProgressIndicatorDetail;
    if (style_ == ProgressIndicatorStyle::Spinning) {
        const qreal side = spinnerSide(controlSize_);
        setFrameSize(QSizeF(side, side));
    } else {
        setFrameSize(QSizeF(frameSize().width(), barHeight(controlSize_)));
    }
}

double ProgressIndicator::fraction() const
{
    if (maxValue_ <= minValue_) return 0;
    return std::clamp((doubleValue_ - minValue_) / (maxValue_ - minValue_), 0.0, 1.0);
}

void ProgressIndicator::drawRect(const QRectF& /*dirtyRect*/)
{
    if (!isAnimating() && !displayedWhenStopped_) return;
    if (style_ == ProgressIndicatorStyle::Spinning) drawSpinner(bounds());
    else drawBar(bounds());
}

void ProgressIndicator::drawSpinner(const QRectF& rect) const
{
    using namespace ProgressIndicatorDetail;
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    if (radius <= 0) return;
    const QPointF centre = rect.center();
    const bool flipped = isFlipped();

    if (!indeterminate_) {
        // A pie filled clockwise from the top, inside a thin ring.
        const qreal inner = radius - 1;
        Colors::setStroke(Colors::colorWithCalibratedWhite(0.45));
        BezierPath ring = BezierPath::bezierPathWithOvalInRect(
            QRectF(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner));
        ring.setLineWidth(1);
        ring.stroke();
        const double sweep = 360 * fraction();
        if (sweep <= 0) return;
        BezierPath pie;
        pie.moveToPoint(centre);
        const int segments = std::max(2, int(std::ceil(sweep / 5)));
        for (int i = 0; i <= segments; ++i)
            pie.lineToPoint(pointOnCircle(centre, inner - 1.5, sweep * i / segments, flipped));
        pie.closePath();
        Colors::setFill(Colors::colorWithCalibratedWhite(0.45));
        pie.fill();
        return;
    }

    // Twelve spokes; the leading one is darkest and the ones behind it fade.
    const qreal outer = radius - radius * 0.06;
    const qreal innerRadius = radius * 0.48;
    const qreal width = std::max<qreal>(1, radius * 0.17);
    const qreal alpha = isEnabled() ? 1.0 : 0.5;
    for (int k = 0; k < spokeCount; ++k) {
        const qreal degrees = qreal((step_ + spokeCount * 1000 - k) % spokeCount) * (360.0 / spokeCount);
        BezierPath spoke;
        spoke.setLineWidth(width);
        spoke.setLineCapStyle(LineCapStyle::Round);
        spoke.moveToPoint(pointOnCircle(centre, innerRadius + width / 2, degrees, flipped));
        spoke.lineToPoint(pointOnCircle(centre, outer - width / 2, degrees, flipped));
        Colors::setStroke(Colors::colorWithCalibratedWhite(0.25, alpha * (1.0 - 0.8 * k / (spokeCount - 1))));
        spoke.stroke();
    }
}

void ProgressIndicator::drawBar(const QRectF& rect) const
{
    using namespace ProgressIndicatorDetail;
    const qreal thickness = std::min(rect.height(), barHeight(controlSize_) / 2);
    const QRectF track(rect.x() + 0.5, rect.center().y() - thickness / 2, std::max<qreal>(0, rect.width() - 1),
                       thickness);
    const qreal radius = thickness / 2;
    const BezierPath trackPath = BezierPath::bezierPathWithRoundedRect(track, radius, radius);
    Colors::setFill(Colors::colorWithCalibratedWhite(0.9));
    trackPath.fill();

    GraphicsContext::saveGraphicsState();
    trackPath.addClip();
    if (indeterminate_) {
        // Slanted stripes that move one stripe width every four steps.
        const qreal period = 2 * thickness;
        const qreal offset = std::fmod(qreal(step_) * period / 4, period);
        Colors::setFill(accentColor());
        for (qreal x = track.left() - period + offset - thickness; x < track.right(); x += period) {
            BezierPath stripe;
            stripe.moveToPoint(QPointF(x, track.top()));
            stripe.lineToPoint(QPointF(x + thickness, track.top()));
            stripe.lineToPoint(QPointF(x + 2 * thickness, track.bottom()));
            stripe.lineToPoint(QPointF(x + thickness, track.bottom()));
            stripe.closePath();
            stripe.fill();
        }
    } else if (const double f = fraction(); f > 0) {
        Colors::setFill(accentColor());
        Drawing::rectFill(QRectF(track.x(), track.y(), track.width() * f, track.height()));
    }
    GraphicsContext::restoreGraphicsState();

    Colors::setStroke(Colors::colorWithCalibratedWhite(0.7));
    trackPath.stroke();
}

} // namespace Platform

#include "moc_ProgressIndicator.cpp"
