/*
 * Paints a bar's gradient and edge lines through one background layer that fills the view's host
 * layer. The bar holds the settings; the layer has just a back-pointer and reads them when it
 * draws, so the style and line setters store a value and then mark the layer for redisplay. The
 * bar holds a reference to the layer and clears the back-pointer when it is destroyed.
 */
#include "Classes/Foundation/CALayerBar.h"

#include "Classes/Foundation/CocoaAdditions.h"

#include "OrvantaCore/Drawing/CommonColorsHelper.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Gradient.h"
#include "Platform/UI/GraphicsContext.h"

using namespace Platform;

CALayerBarBackground::CALayerBarBackground(CALayerBar* layerBar)
    : layerBar_(layerBar)
{
    // The gradient and the lines are laid out from the bounds, so a resize through the
    // autoresizing mask has to repaint them.
    setNeedsDisplayOnBoundsChange(true);
}

void CALayerBarBackground::drawInContext(GraphicsContext& context)
{
    // A layer that outlives its bar has a null back-pointer and paints nothing.
    if (!layerBar_)
        return;
    const QRectF rect = bounds();
    // The layer's own space is y up even when the context it is rendered
    // into is flipped (the tree is mirrored), so the bar draws unflipped.
    Q_UNUSED(context);
    GraphicsContext::saveGraphicsState();
    const qint64 style = layerBar_->style();
    if (style != 0) {
        QColor base;
        double reflection = 0;
        if (style == 1) {
            base = Colors::colorWithCalibratedWhite(0.0, 1);
            reflection = 0.1;
        } else if (style == 2) {
            base = Colors::colorWithCalibratedWhite(0.5, 1);
            reflection = 0.2;
        }
        NSGradientAdditions::fillRectInSpace(false, rect, base, reflection, layerBar_->hasTopShadow(), false,
                                            layerBar_->hasBlackLineBelow());
    }
    // A strip one point wide just inside the right edge: with bounds 200 wide from x 0, it starts
    // at x 199.
    if (layerBar_->hasBlackLineAtRight()) {
        const Gradient gradient({Colors::clearColor(), CommonColorsHelper::separatorColor()}, {0.0, 1.0});
        gradient.drawInRect(QRectF(rect.x() + rect.width() - 1, rect.y(), 1, rect.height()), -90);
    }
    if (layerBar_->hasBlackLineBelow()) {
        Colors::set(Colors::colorWithCalibratedWhite(0, 0.25));
        // With y up, the half-point offset puts the line's centre in the middle of the lowest
        // one-point row instead of on the edge itself.
        BezierPath::strokeLineFromPoint(QPointF(rect.x(), rect.y() + 0.5), QPointF(rect.x() + rect.width(), rect.y() + 0.5));
    }
    GraphicsContext::restoreGraphicsState();
}

CALayerBar::CALayerBar(const QRectF& frame, QWidget* parent)
    : BaseCALayerNSView(frame, parent)
{
    style_ = 1;
    backgroundLayer_ = CALayerBarBackground::initWithLayerBar(this);
    backgroundLayer_->setAutoresizingMask(kCALayerWidthSizable | kCALayerHeightSizable);
    backgroundLayer_->setFrame(QRectF(QPointF(0, 0), bounds().size()));
    hostLayer()->addSublayer(backgroundLayer_.get());
    backgroundLayer_->setNeedsDisplay();
}

CALayerBar::~CALayerBar()
{
    // The layer may outlive the bar in someone else's hands: cut the back-pointer.
    if (backgroundLayer_) {
        backgroundLayer_->layerBar_ = nullptr;
        backgroundLayer_->removeFromSuperlayer();
    }
}

void CALayerBar::setStyle(qint64 style)
{
    style_ = style;
    backgroundLayer_->setNeedsDisplay();
}

void CALayerBar::setHasBlackLineBelow(bool on)
{
    hasBlackLineBelow_ = on;
    backgroundLayer_->setNeedsDisplay();
}

void CALayerBar::setHasBlackLineAtRight(bool on)
{
    hasBlackLineAtRight_ = on;
    backgroundLayer_->setNeedsDisplay();
}

#include "moc_CALayerBar.cpp"
