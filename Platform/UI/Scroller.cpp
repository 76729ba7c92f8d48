/*
 * Draws a scroller and turns mouse presses and drags into an action for its target. Its state is a
 * position and a knob proportion, both kept between 0 and 1, and rectForPart() derives from them
 * the geometry that drawing, hit testing and dragging share. A press stores the part found by
 * testPart() in hitPart_; on the page areas it sends the action and leaves the value alone, while
 * on the knob it starts a drag, which sets the value before each action. The setters only redraw
 * and send nothing.
 */
#include "Platform/UI/Scroller.h"

#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/ResponderChain.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace ScrollerDetail {

constexpr qreal inset = 2;       // between the edges and the track
constexpr qreal minimumKnob = 18; // a knob stays long enough to grab

// std::clamp would let NaN through, so values that are not finite become 0; that includes positive
// infinity, which does not become 1.
double clamp01(double value)
{
    if (!std::isfinite(value)) return 0;
    return std::clamp(value, 0.0, 1.0);
}

} // namespace ScrollerDetail

Scroller::Scroller(const QRectF& frame, QWidget* parent) : View(frame, parent) {}

Scroller::~Scroller() = default;

qreal Scroller::scrollerWidthForControlSize(ControlSize size)
{
    switch (size) {
    case ControlSize::Small: return 11;
    case ControlSize::Mini: return 9;
    case ControlSize::Regular: break;
    }
    return 15;
}

// Clamping comes before the comparison, so that setting 1.5 on a scroller already at 1 does not
// redraw.
void Scroller::setDoubleValue(double value)
{
    value = ScrollerDetail::clamp01(value);
    if (value == value_) return;
    value_ = value;
    setNeedsDisplay(true);
}

void Scroller::setKnobProportion(double proportion)
{
    proportion = ScrollerDetail::clamp01(proportion);
    if (proportion == proportion_) return;
    proportion_ = proportion;
    setNeedsDisplay(true);
}

void Scroller::setControlSize(ControlSize size)
{
    if (size == controlSize_) return;
    controlSize_ = size;
    setNeedsDisplay(true);
}

bool Scroller::sendAction()
{
    if (action_.isEmpty()) return false;
    return ResponderChain::sendAction(action_, target_.data(), this);
}

// Sends the action as a press on the part would, but neither starts tracking nor changes the
// value. hitPart_ is set first so that it is already in place while the action runs.
void Scroller::performPart(ScrollerPart part)
{
    if (!QWidget::isEnabled()) return;
    hitPart_ = part;
    sendAction();
}

// A proportion of 1 means that there is nothing to scroll.
bool Scroller::hasKnob() const
{
    return QWidget::isEnabled() && proportion_ < 1;
}

QRectF Scroller::rectForPart(ScrollerPart part) const
{
    const QRectF b = bounds();
    const QRectF slot = b.adjusted(ScrollerDetail::inset, ScrollerDetail::inset, -ScrollerDetail::inset,
                                   -ScrollerDetail::inset);
    if (part == ScrollerPart::KnobSlot) return slot;
    if (!hasKnob() || slot.isEmpty()) return {};
    const bool vertical = isVertical();
    const qreal length = vertical ? slot.height() : slot.width();
    // In a slot 100 long a proportion of 0.05 would give 5, so the knob is held at 18. The outer
    // limit keeps it inside a slot shorter than that.
    const qreal knobLength = std::min(length, std::max(ScrollerDetail::minimumKnob, proportion_ * length));
    // The value spreads over the room the knob leaves free, not the whole slot. A vertical slot
    // from 2 to 102 with proportion 0.25 and value 0.5 has a knob of 25 and starts it at 2 + 0.5 *
    // 75 = 39.5; value 1 ends it exactly at 102.
    const qreal start = (vertical ? slot.top() : slot.left()) + value_ * (length - knobLength);
    const qreal end = start + knobLength;
    auto span = [&](qreal from, qreal to) {
        return vertical ? QRectF(slot.left(), from, slot.width(), to - from)
                        : QRectF(from, slot.top(), to - from, slot.height());
    };
    switch (part) {
    case ScrollerPart::Knob: return span(start, end);
    case ScrollerPart::DecrementPage: return span(vertical ? slot.top() : slot.left(), start);
    case ScrollerPart::IncrementPage: return span(end, vertical ? slot.bottom() : slot.right());
    default: return {};
    }
}

// Only the position along the scroller decides, so a press in the margin around the slot counts as
// well. The knob includes its start but not its end.
ScrollerPart Scroller::testPart(const QPointF& point) const
{
    if (!hasKnob() || !bounds().contains(point)) return ScrollerPart::NoPart;
    const QRectF knob = rectForPart(ScrollerPart::Knob);
    if (knob.isEmpty()) return ScrollerPart::NoPart;
    const qreal at = along(point);
    const qreal start = isVertical() ? knob.top() : knob.left();
    const qreal end = isVertical() ? knob.bottom() : knob.right();
    if (at < start) return ScrollerPart::DecrementPage;
    if (at >= end) return ScrollerPart::IncrementPage;
    return ScrollerPart::Knob;
}

void Scroller::drawRect(const QRectF& /*dirtyRect*/)
{
    GraphicsContext* context = GraphicsContext::current();
    QPainter* painter = context ? context->painter() : nullptr;
    if (!painter) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    // A faint track, so that the scroller's place reads even without a knob.
    const QRectF slot = rectForPart(ScrollerPart::KnobSlot);
    if (!slot.isEmpty()) {
        const qreal r = std::min(slot.width(), slot.height()) / 2;
        painter->setBrush(QColor(0, 0, 0, 14));
        painter->drawRoundedRect(slot, r, r);
    }
    const QRectF knob = rectForPart(ScrollerPart::Knob);
    if (!knob.isEmpty()) {
        // A slim knob: thinner than the track, darker while dragged.
        const bool vertical = isVertical();
        // An 11 point slot gives a knob 9 thick, and very narrow scrollers still get 3.
        const qreal thickness = std::max<qreal>(3, (vertical ? knob.width() : knob.height()) - 2);
        const QRectF slim = vertical ? QRectF(knob.center().x() - thickness / 2, knob.top(), thickness, knob.height())
                                     : QRectF(knob.left(), knob.center().y() - thickness / 2, knob.width(), thickness);
        const qreal r = thickness / 2;
        const bool dragging = tracking_ && hitPart_ == ScrollerPart::Knob;
        painter->setBrush(QColor(0, 0, 0, dragging ? 150 : 100));
        painter->drawRoundedRect(slim, r, r);
    }
    painter->restore();
}

void Scroller::mouseDown(const Event& event)
{
    if (!QWidget::isEnabled()) return;
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    const ScrollerPart part = testPart(point);
    if (part == ScrollerPart::NoPart) return;
    tracking_ = true;
    hitPart_ = part;
    if (part == ScrollerPart::Knob) {
        const QRectF knob = rectForPart(ScrollerPart::Knob);
        // Remembers where on the knob the press fell, so that the knob does not jump to the
        // pointer: a press at 45 on a knob starting at 39.5 stores 5.5. No action goes out until a
        // drag changes the value.
        grabOffset_ = along(point) - (isVertical() ? knob.top() : knob.left());
        setNeedsDisplay(true);
        return;
    }
    sendAction();
}

void Scroller::mouseDragged(const Event& event)
{
    if (!tracking_ || hitPart_ != ScrollerPart::Knob) return;
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    const QRectF slot = rectForPart(ScrollerPart::KnobSlot);
    const QRectF knob = rectForPart(ScrollerPart::Knob);
    const bool vertical = isVertical();
    const qreal room = vertical ? slot.height() - knob.height() : slot.width() - knob.width();
    // A knob that fills the slot has nowhere to go, and the division below needs a room above 0.
    if (room <= 0) return;
    // Reverses the formula in rectForPart(). With the slot at 2, a room of 75 and a grab offset of
    // 5.5, a pointer at 60 gives 52.5 / 75 = 0.7.
    const qreal start = along(point) - grabOffset_ - (vertical ? slot.top() : slot.left());
    const double value = ScrollerDetail::clamp01(start / room);
    // Dragging on past either end keeps the value at 0 or 1 and so sends no further actions.
    if (value == value_) return;
    setDoubleValue(value);
    sendAction();
}

// Sends no action, as the drag has already reported each change; the redraw takes away the darker
// knob.
void Scroller::mouseUp(const Event& /*event*/)
{
    if (!tracking_) return;
    tracking_ = false;
    setNeedsDisplay(true);
}

void Scroller::changeEvent(QEvent* event)
{
    View::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) return;
    // Disabling ends a drag under way, and enabling again does not resume it without a new press.
    // The redraw is needed because hasKnob() depends on the enabled state.
    if (!QWidget::isEnabled()) tracking_ = false;
    setNeedsDisplay(true);
}

} // namespace Platform

#include "moc_Scroller.cpp"
