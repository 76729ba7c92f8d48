/*
 * Animates and paints a ray spinner. A repeating timer on the main run loop steps the index of the
 * ray where the fade starts and marks the layer for display; the next draw reads that index and
 * the colour to stroke the rays. The colour goes through a mutex on both reading and writing,
 * while the index has no lock.
 */
#include "Classes/Foundation/ProgressIndicatorLayer.h"

#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "Platform/UI/GraphicsContext.h"

#include <QMutexLocker>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <numbers>

using namespace Platform;

ProgressIndicatorLayer::ProgressIndicatorLayer()
{
    // The timer holds the layer by a plain pointer; the destructor stops it.
    tickTimer_ = RunLoop::main().scheduleTimer(nullptr, kTickInterval, true, [this](Timer&) { timerFired(); });
}

ProgressIndicatorLayer::~ProgressIndicatorLayer()
{
    if (tickTimer_) tickTimer_->invalidate();
}

void ProgressIndicatorLayer::timerFired()
{
    // Counts 0 to 11 and wraps: 10 becomes 11, 11 becomes 0.
    currentHighlightedRay_ = currentHighlightedRay_ <= kRayCount - 2 ? currentHighlightedRay_ + 1 : 0;
    setNeedsDisplay();
}

QColor ProgressIndicatorLayer::color() const
{
    QMutexLocker locker(&colorMutex_);
    return color_;
}

void ProgressIndicatorLayer::setColor(const QColor& color)
{
    {
        // The lock ends before the redraw request, so nothing reached from there can block on it
        // through color().
        QMutexLocker locker(&colorMutex_);
        color_ = color;
    }
    setNeedsDisplay();
}

void ProgressIndicatorLayer::drawInContext(GraphicsContext& context)
{
    QPainter* painter = context.painter();
    if (!painter) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);

    const QRectF r = VLDrawing_GeometryHelper::fittedRectInBounds(bounds(), QSizeF(64, 64));
    const double cx = r.x() + r.width() / 2;
    const double cy = r.y() + r.height() / 2;
    const double inner = std::trunc(r.width() / 4);
    const double outer = std::trunc(r.width() / 2 - 3);
    const QColor base = color();
    const int c = currentHighlightedRay_;

    for (int i = c; i <= c + kRayCount - 1; ++i) {
        // Opacity climbs from 0 to 11/12. With c = 3, ray 3 is invisible and i = 14, which lands
        // on ray 2's angle, is brightest.
        const float alpha = float(i - c) / float(kRayCount);
        QColor stroke = base;
        stroke.setAlphaF(alpha);
        const float angle = -2.0f * std::numbers::pi_v<float> * float(i) / float(kRayCount);
        QPen pen(stroke, r.width() / 11);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        painter->drawLine(QPointF(cx + inner * std::cos(angle), cy + inner * std::sin(angle)),
                          QPointF(cx + outer * std::cos(angle), cy + outer * std::sin(angle)));
    }
    painter->restore();
}
