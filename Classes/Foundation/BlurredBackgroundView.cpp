/*
 * Provides a frosted background in two layers. BlurredBackgroundView hosts an effect view found by
 * class name at run time, passes it mode and state as properties, and fills itself white when
 * there is none. VisualEffectView does its own painting: if it counts as active, it renders the
 * views beneath it into an image, blurs that and covers it with a translucent grey. When inactive
 * it paints an opaque grey and skips the costly rendering.
 */
#include "Classes/Foundation/BlurredBackgroundView.h"

#include "Platform/Base/ClassRegistry.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Gradient.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Window.h"

#include <QPainter>

#include <algorithm>

using namespace Platform;

BlurredBackgroundView::BlurredBackgroundView(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
{
    if (const ClassObject* effectClass = ClassRegistry::shared().classNamed(QStringLiteral("NSVisualEffectView"))) {
        QObject* object = effectClass->createQObject(nullptr);
        if (View* effect = qobject_cast<View*>(object)) {
            effect->setFrame(bounds());
            effect->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
            addSubview(effect);
            backgroundView_ = effect;
        } else {
            // An object that is not a View cannot be added as a subview, so it is deleted here
            // rather than leaked.
            delete object;
        }
    }
    // Has to follow the creation of the effect view, since both setters forward values only once
    // backgroundView_ is set.
    setMode(1);
    setState(0);
}

// Mode 1 maps to material 1 and mode 0 to material 3. Other modes are remembered but leave the
// material as it was.
void BlurredBackgroundView::setMode(qint64 mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    if (!backgroundView_)
        return;
    if (mode == 1)
        backgroundView_->setProperty("material", qint64(1));
    else if (mode == 0)
        backgroundView_->setProperty("material", qint64(3));
}

// States other than 0 and 1 are stored without being forwarded.
void BlurredBackgroundView::setState(qint64 state)
{
    if (state == state_)
        return;
    state_ = state;
    if (backgroundView_ && (state == 0 || state == 1))
        backgroundView_->setProperty("state", state);
}

void BlurredBackgroundView::drawRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    if (backgroundView_)
        return;
    Colors::setFill(Colors::whiteColor());
    BezierPath::fillRect(bounds());
}

VisualEffectView::VisualEffectView(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
{
}

// A parent that is not a widget casts to null, leaving the view without a parent.
VisualEffectView::VisualEffectView(QObject* parent)
    : View(QRectF(), qobject_cast<QWidget*>(parent))
{
}

void VisualEffectView::setMaterial(qint64 material)
{
    material_ = material;
    setNeedsDisplay(true);
}

void VisualEffectView::setState(qint64 state)
{
    state_ = state;
    setNeedsDisplay(true);
}

// States 1 and 2 force the answer; other values follow the key window. A view whose top-level
// widget is not a Window then counts as inactive.
bool VisualEffectView::isShownActive() const
{
    if (state_ == 1)
        return true;
    if (state_ == 2)
        return false;
    const Window* window = qobject_cast<const Window*>(QWidget::window());
    return window && window->isKeyWindow();
}

// Repeated box blurs approximate a Gaussian one. The running sum makes the cost per pixel
// independent of the radius.
QImage VisualEffectView::blurredImage(const QImage& source, int radius)
{
    if (source.isNull() || radius <= 0)
        return source;
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    QImage scratch(w, h, QImage::Format_ARGB32_Premultiplied);
    // One horizontal and one vertical running-sum pass, clamped at the edges.
    const auto pass = [radius](const QImage& from, QImage& to, bool horizontal) {
        const int length = horizontal ? from.width() : from.height();
        const int lines = horizontal ? from.height() : from.width();
        const int window = 2 * radius + 1;
        for (int line = 0; line < lines; ++line) {
            const auto pixel = [&](int i) {
                // Repeats the edge pixel for positions outside the line, so each window has its
                // full 2 * radius + 1 samples.
                i = std::clamp(i, 0, length - 1);
                return horizontal ? from.pixel(i, line) : from.pixel(line, i);
            };
            int sum[4] = {0, 0, 0, 0};
            for (int i = -radius; i <= radius; ++i) {
                const QRgb p = pixel(i);
                sum[0] += qAlpha(p); sum[1] += qRed(p); sum[2] += qGreen(p); sum[3] += qBlue(p);
            }
            // Slides the window by adding the pixel that enters and dropping the one that leaves.
            // With radius 1 and values 0, 90, 0 the sum stays 90 and each output is 90 / 3 = 30.
            for (int i = 0; i < length; ++i) {
                const QRgb out = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
                if (horizontal) to.setPixel(i, line, out); else to.setPixel(line, i, out);
                const QRgb add = pixel(i + radius + 1);
                const QRgb drop = pixel(i - radius);
                sum[0] += qAlpha(add) - qAlpha(drop);
                sum[1] += qRed(add) - qRed(drop);
                sum[2] += qGreen(add) - qGreen(drop);
                sum[3] += qBlue(add) - qBlue(drop);
            }
        }
    };
    // Each round goes to scratch and back, so the result ends in image. Each pass overwrites its
    // whole target, so scratch needs no initial fill.
    for (int i = 0; i < 3; ++i) {
        pass(image, scratch, true);
        pass(scratch, image, false);
    }
    return image;
}

QImage VisualEffectView::backdrop() const
{
    // What lies beneath: at each level up to the window, the siblings drawn
    // before the branch that holds this view.
    if (width() <= 0 || height() <= 0)
        return QImage();
    const QWidget* top = QWidget::window();
    const QPoint origin = mapTo(top, QPoint(0, 0));
    const QRect own(origin, size());
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Deeper levels paint above shallower ones: the outermost level goes first.
    QList<View*> levels;
    // Stopping at the node leaves out the view's own branch and whatever lies in front of it. If
    // the outer view holds A and then P, and P holds B and then this view, the walk finds B first,
    // then puts A ahead of it, giving A, B.
    for (const View* node = this; node->superview(); node = node->superview()) {
        QList<View*> level;
        for (View* sibling : node->superview()->subviews()) {
            if (sibling == node)
                break;
            level << sibling;
        }
        levels = level + levels;
    }
    bool any = false;
    QPainter painter(&image);
    for (View* sibling : levels) {
        const QRect area(sibling->mapTo(top, QPoint(0, 0)), sibling->size());
        if (sibling->isHidden() || !area.intersects(own))
            continue;
        // The offset may be negative: a sibling at (10, 0) under a view at (50, 20) is drawn at
        // (-40, -20), so the overlapping part lands in the image.
        sibling->render(&painter, area.topLeft() - origin, QRegion(), QWidget::DrawChildren);
        any = true;
    }
    painter.end();
    // A null image tells drawRect() that there is nothing beneath to paint.
    return any ? blurredImage(image, 12) : QImage();
}

// While backdrop() renders, a nested draw of this view returns at once, so it can neither recurse
// nor appear in its own backdrop.
void VisualEffectView::drawRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    if (grabbing_)
        return;
    const QRectF rect = bounds();
    const bool active = isShownActive();
    if (active) {
        grabbing_ = true;
        const QImage behind = backdrop();
        grabbing_ = false;
        if (!behind.isNull())
            Images::drawInRect(behind, rect);
    }
    if (material_ == 3) {
        // Title bar: a soft grey from the top down.
        const QColor top = Colors::colorWithCalibratedWhite(active ? 0.93 : 0.96, active ? 0.9 : 1.0);
        const QColor bottom = Colors::colorWithCalibratedWhite(active ? 0.84 : 0.93, active ? 0.9 : 1.0);
        // The angle follows the coordinate direction, which keeps the lighter grey at the top
        // whether or not the view is flipped.
        Gradient(top, bottom).drawInRect(rect, isFlipped() ? 90 : -90);
    } else {
        // The active alpha of 0.78 lets the blurred image through; the inactive fill is opaque.
        Colors::setFill(Colors::colorWithCalibratedWhite(active ? 0.97 : 0.98, active ? 0.78 : 1.0));
        BezierPath::fillRect(rect);
    }
}

#include "moc_BlurredBackgroundView.cpp"
