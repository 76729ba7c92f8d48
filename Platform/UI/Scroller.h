#pragma once

#include "Platform/UI/ControlTypes.h"
#include "Platform/UI/View.h"

#include <QPointer>

namespace Platform {

// The parts of a scroller a press can hit (AppKit's numbers).
enum class ScrollerPart : int {
    NoPart = 0,
    DecrementPage = 1, // the track before the knob
    Knob = 2,
    IncrementPage = 3, // the track after the knob
    DecrementLine = 4,
    IncrementLine = 5,
    KnobSlot = 6,
};

// A thin scroller for views that scroll themselves: a slim rounded knob on a
// faint track, vertical when taller than wide. The value runs from 0 (knob
// at the top or the left) to 1 (bottom or right); the knob proportion is the
// visible share of what scrolls (1: everything shows, no knob is drawn).
//
// A press on the knob drags it: the value follows the pointer and the
// action is sent on every move with hitPart() Knob. A press on the track
// before or after the knob sends the action once with DecrementPage or
// IncrementPage and leaves the value to the target, which knows how far a
// page goes. performPart sends any part, the line parts included (keys,
// tests). The action goes to the target when there is one, else along the
// responder chain, with the scroller as sender. A disabled scroller, or one
// whose knob fills the track, takes no presses.
//
// The view is flipped (y grows downwards) as AppKit's controls are.
class Scroller : public View {
    Q_OBJECT
public:
    explicit Scroller(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~Scroller() override;

    // The thickness of a scroller of a size class (regular 15, small 11, mini 9).
    static qreal scrollerWidthForControlSize(ControlSize size);

    bool isVertical() const { return frame().height() >= frame().width(); }

    // 0...1; values outside are clamped.
    double doubleValue() const { return value_; }
    void setDoubleValue(double value);
    // 0...1; values outside are clamped.
    double knobProportion() const { return proportion_; }
    void setKnobProportion(double proportion);
    // QWidget's enabled flag, by AppKit's name.
    bool isEnabled() const { return QWidget::isEnabled(); }
    ControlSize controlSize() const { return controlSize_; }
    void setControlSize(ControlSize size);

    // The part the current (or last) press hit.
    ScrollerPart hitPart() const { return hitPart_; }

    QObject* target() const { return target_.data(); }
    void setTarget(QObject* target) { target_ = target; }
    QString action() const { return action_; }
    void setAction(const QString& action) { action_ = action; }
    // Sends the action; false when there is none or nobody took it.
    bool sendAction();
    // Acts as a press on part: hitPart becomes part and the action goes out
    // (nothing while disabled).
    void performPart(ScrollerPart part);

    // In bounds space: the track the knob runs in, and the parts on it
    // (empty when there is no knob to move).
    QRectF rectForPart(ScrollerPart part) const;
    // The part at a point of the bounds space (NoPart outside the track or
    // without a knob).
    ScrollerPart testPart(const QPointF& point) const;

    bool isFlipped() const override { return true; }
    void drawRect(const QRectF& dirtyRect) override;
    void mouseDown(const Event& event) override;
    void mouseDragged(const Event& event) override;
    void mouseUp(const Event& event) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    bool hasKnob() const;
    // Along the scroller's axis.
    qreal along(const QPointF& point) const { return isVertical() ? point.y() : point.x(); }

    double value_ = 0;
    double proportion_ = 1;
    ControlSize controlSize_ = ControlSize::Regular;
    ScrollerPart hitPart_ = ScrollerPart::NoPart;
    QPointer<QObject> target_;
    QString action_;
    bool tracking_ = false;
    qreal grabOffset_ = 0; // where the knob was grabbed, from its start
};

} // namespace Platform
