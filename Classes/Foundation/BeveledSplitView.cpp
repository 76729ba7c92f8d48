/*
 * Arranges subviews in a row or column, paints a divider in each gap and lets the pointer move it.
 * No divider position is stored: the subviews' frames are the sole record, and layout, drawing and
 * hit testing all derive from them. along() and start() pick the axis, so most code serves both
 * directions. A drag lives in dragged_ and grabOffset_ from mouse down to mouse up.
 */
#include "Classes/Foundation/BeveledSplitView.h"

#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Gradient.h"
#include "Platform/UI/GraphicsContext.h"

#include <algorithm>
#include <cmath>

using namespace Platform;

BeveledSplitView::BeveledSplitView(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
{
}

// The new shares come from sizes along the new axis. Two views 100 and 200 wide but both 200 high
// become equal halves when stacked.
void BeveledSplitView::setVertical(bool vertical)
{
    if (vertical == vertical_)
        return;
    vertical_ = vertical;
    adjustSubviews();
}

// An index without a following subview gives an empty rectangle, which contains no point.
QRectF BeveledSplitView::dividerRect(qsizetype index) const
{
    const QList<View*>& views = subviews();
    if (index < 0 || index + 1 >= views.size())
        return QRectF();
    const QRectF before = views.at(index)->frame();
    const QRectF b = bounds();
    const qreal at = start(before) + along(before);
    return vertical_ ? QRectF(at, b.y(), dividerThickness(), b.height())
                     : QRectF(b.x(), at, b.width(), dividerThickness());
}

// Scales present lengths to the space left after the dividers. Lengths 10 and 20 in a width of 306
// share 300: the first gets 100, the second starts at 106 and gets 200. If all lengths are zero
// the space is split evenly; otherwise a zero-length view stays at zero.
void BeveledSplitView::adjustSubviews()
{
    const QList<View*>& views = subviews();
    if (views.isEmpty())
        return;
    const QRectF b = bounds();
    const qreal available = std::max<qreal>(0, along(b) - dividerThickness() * qreal(views.size() - 1));
    qreal total = 0;
    for (View* view : views)
        total += std::max<qreal>(0, along(view->frame()));
    qreal position = start(b);
    for (qsizetype i = 0; i < views.size(); ++i) {
        View* view = views.at(i);
        const qreal share = total > 0 ? std::max<qreal>(0, along(view->frame())) / total : 1.0 / qreal(views.size());
        qreal length = std::round(available * share);
        // The last view takes what rounding left over: three equal views in 112 get 33, 33 and 34.
        if (i + 1 == views.size())
            length = std::max<qreal>(0, start(b) + along(b) - position);
        view->setFrame(vertical_ ? QRectF(position, b.y(), length, b.height())
                                 : QRectF(b.x(), position, b.width(), length));
        position += length + dividerThickness();
    }
    setNeedsDisplay(true);
}

// Trades space between the two neighbours and leaves the outer edges where they are. With views at
// 0 to 100 and 106 to 306, a position of 400 is clamped to 300 and the second view shrinks to
// nothing.
void BeveledSplitView::setPositionOfDivider(qreal position, qsizetype index)
{
    const QList<View*>& views = subviews();
    if (index < 0 || index + 1 >= views.size())
        return;
    View* before = views.at(index);
    View* after = views.at(index + 1);
    const QRectF a = before->frame();
    const QRectF c = after->frame();
    const qreal low = start(a);
    const qreal high = start(c) + along(c) - dividerThickness();
    // std::clamp needs its upper bound not below the lower one, which could fail when both views
    // together are thinner than a divider.
    const qreal p = std::clamp(position, low, std::max(low, high));
    const qreal afterStart = p + dividerThickness();
    const qreal afterEnd = start(c) + along(c);
    if (vertical_) {
        before->setFrame(QRectF(a.x(), a.y(), p - low, a.height()));
        after->setFrame(QRectF(afterStart, c.y(), afterEnd - afterStart, c.height()));
    } else {
        before->setFrame(QRectF(a.x(), a.y(), a.width(), p - low));
        after->setFrame(QRectF(c.x(), afterStart, c.width(), afterEnd - afterStart));
    }
    setNeedsDisplay(true);
}

// The old size is not needed, as the subviews' frames still hold the old proportions.
void BeveledSplitView::resizeSubviewsWithOldSize(const QSizeF& oldSize)
{
    Q_UNUSED(oldSize);
    adjustSubviews();
}

void BeveledSplitView::drawRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    for (qsizetype i = 0; i + 1 < subviews().size(); ++i)
        drawDividerInRect(dividerRect(i));
}

void BeveledSplitView::drawDividerInRect(const QRectF& rect)
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context)
        return;
    const qreal x = rect.x();
    const qreal y = rect.y();
    const qreal w = rect.width();
    const qreal h = rect.height();
    // The angle makes the gradient run across the divider's thickness in either orientation.
    Gradient(Colors::whiteColor(), Colors::colorWithCalibratedWhite(0.85, 1))
        .drawInBezierPath(BezierPath::bezierPathWithRect(rect), vertical_ ? 0 : 90);

    Colors::set(Colors::colorWithCalibratedWhite(0, 0.4));
    BezierPath::strokeLineFromPoint(QPointF(x, y), QPointF(x + w, y));
    BezierPath::strokeLineFromPoint(QPointF(x, y + h), QPointF(x + w, y + h));

    const qreal length = vertical_ ? h : w;
    // Left set for the rest of the pass, as the dots leave it.
    context->setCompositingOperation(CompositingOperation::SourceAtop);
    Colors::set(Colors::colorWithCalibratedWhite(0, 0.3));
    // Eight dots, 2 points wide with gaps of 2. For a horizontal divider 200 long they start at
    // 84, 88 and so on to 112; truncation keeps them on whole points. The offset of 2 centres them
    // in a thickness of 6.
    for (int i = 0; i <= 28; i += 4) {
        const qreal p = std::trunc(i + length / 2 - 16);
        const QRectF dot = vertical_ ? QRectF(x + 2, p - 2, 2, 2) : QRectF(p, y + 2, 2, 2);
        BezierPath::bezierPathWithOvalInRect(dot).fill();
    }
}

// The offset keeps the divider from jumping to the pointer: gripped at 153 on a divider starting
// at 150, it is 3, and dragging to 200 puts the divider at 197. A press elsewhere goes to the base
// class, as do its drag and release.
void BeveledSplitView::mouseDown(const Event& event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    dragged_ = -1;
    for (qsizetype i = 0; i + 1 < subviews().size(); ++i) {
        const QRectF divider = dividerRect(i);
        if (divider.contains(point)) {
            dragged_ = i;
            grabOffset_ = (vertical_ ? point.x() : point.y()) - start(divider);
            return;
        }
    }
    View::mouseDown(event);
}

void BeveledSplitView::mouseDragged(const Event& event)
{
    if (dragged_ < 0)
        return View::mouseDragged(event);
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    setPositionOfDivider((vertical_ ? point.x() : point.y()) - grabOffset_, dragged_);
}

void BeveledSplitView::mouseUp(const Event& event)
{
    if (dragged_ < 0)
        return View::mouseUp(event);
    dragged_ = -1;
}

#include "moc_BeveledSplitView.cpp"
