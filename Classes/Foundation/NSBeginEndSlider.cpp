#include "Classes/Foundation/NSBeginEndSlider.h"

#include "Platform/UI/Menu.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

using namespace Platform;

namespace NSBeginEndSliderDetail {

// Counts a user event while it is handled, so value changes made by it send
// the action and changes made by code do not.
class UserEventScope {
public:
    explicit UserEventScope(int& depth) : depth_(depth) { ++depth_; }
    ~UserEventScope() { --depth_; }
    UserEventScope(const UserEventScope&) = delete;
    UserEventScope& operator=(const UserEventScope&) = delete;

private:
    int& depth_;
};

} // namespace NSBeginEndSliderDetail

NSBeginEndSlider::NSBeginEndSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent)
{
    connect(this, &QAbstractSlider::valueChanged, this, [this](int) { valueDidChange(); });
}

NSBeginEndSlider::~NSBeginEndSlider() = default;

void NSBeginEndSlider::valueDidChange()
{
    if (userEventDepth_ > 0 && target_ && !action_.isEmpty())
        Menu::sendAction(action_, target_.data(), this);
}

int NSBeginEndSlider::valueAtPosition(const QPointF& position) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    int length, start, end, pixel;
    if (orientation() == Qt::Horizontal) {
        length = handle.width();
        start = groove.x();
        end = groove.right() - length + 1;
        pixel = int(position.x()) - length / 2;
    } else {
        length = handle.height();
        start = groove.y();
        end = groove.bottom() - length + 1;
        pixel = int(position.y()) - length / 2;
    }
    return QStyle::sliderValueFromPosition(minimum(), maximum(), pixel - start, end - start, option.upsideDown);
}

void NSBeginEndSlider::mousePressEvent(QMouseEvent* event)
{
    NSBeginEndSliderDetail::UserEventScope scope(userEventDepth_);
    if (event->button() != Qt::LeftButton || tracking_) {
        QSlider::mousePressEvent(event);
        return;
    }
    tracking_ = true;
    if (beginTarget_ && !beginAction_.isEmpty())
        Menu::sendAction(beginAction_, beginTarget_.data(), this);

    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    if (!handle.contains(event->position().toPoint())) {
        // The knob jumps under the pointer, then the drag starts from there.
        // A non-continuous slider keeps the knob down so that the value is
        // committed (and the action sent) on release only.
        if (!hasTracking())
            setSliderDown(true);
        setSliderPosition(valueAtPosition(event->position()));
    }
    QSlider::mousePressEvent(event);
}

void NSBeginEndSlider::mouseMoveEvent(QMouseEvent* event)
{
    NSBeginEndSliderDetail::UserEventScope scope(userEventDepth_);
    QSlider::mouseMoveEvent(event);
}

void NSBeginEndSlider::mouseReleaseEvent(QMouseEvent* event)
{
    NSBeginEndSliderDetail::UserEventScope scope(userEventDepth_);
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && tracking_) {
        if (isSliderDown())
            setSliderDown(false);   // commits a non-continuous value
        endTracking();
    }
}

void NSBeginEndSlider::endTracking()
{
    tracking_ = false;
    if (endTarget_ && !endAction_.isEmpty())
        Menu::sendAction(endAction_, endTarget_.data(), this);
}

void NSBeginEndSlider::keyPressEvent(QKeyEvent* event)
{
    NSBeginEndSliderDetail::UserEventScope scope(userEventDepth_);
    QSlider::keyPressEvent(event);
}

void NSBeginEndSlider::wheelEvent(QWheelEvent* event)
{
    NSBeginEndSliderDetail::UserEventScope scope(userEventDepth_);
    QSlider::wheelEvent(event);
}

void NSBeginEndSlider::hideEvent(QHideEvent* event)
{
    // A drag cut short by hiding still ends, so the begin notice is never
    // left without its end.
    if (tracking_) {
        NSBeginEndSliderDetail::UserEventScope scope(userEventDepth_);
        if (isSliderDown())
            setSliderDown(false);
        endTracking();
    }
    QSlider::hideEvent(event);
}

#include "moc_NSBeginEndSlider.cpp"
