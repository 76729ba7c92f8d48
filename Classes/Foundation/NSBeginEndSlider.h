#pragma once

#include <QPointer>
#include <QSlider>
#include <QString>

// A slider that tells a target when the user starts and when the user ends
// dragging it (the interactive tree editor's zoom slider turns the two
// notices into the beginning and the end of a zoom change).
//
// Qt's slider stands in for the system slider: values are whole numbers
// between minimum() and maximum(), setValue clamps to them, and the "value"
// binding of Platform/UI/Bindings.h binds it. Like a system control it sends
// its own action to its target (the slider as sender) when the user changes
// the value: on every change while continuous (the default), otherwise once
// when the mouse is released; setting the value in code sends nothing. A
// press outside the knob moves the knob there first, as the system slider
// does.
//
// Qt tracks a drag through the press, move and release events rather than
// in one modal loop, so the mouse-down of the system slider is split in two:
// the press sends the begin notice and starts the standard tracking, the
// release ends the tracking (sending a non-continuous action) and then sends
// the end notice. The order is the one of the system slider: begin, the
// slider's own actions, end. Each notice is skipped when its target or its
// action is not set. Actions are selectors: "zoomSliderBegan:" calls the
// target's Q_INVOKABLE zoomSliderBegan(NSBeginEndSlider*) (or (QObject*)).
class NSBeginEndSlider : public QSlider {
    Q_OBJECT
public:
    explicit NSBeginEndSlider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
    ~NSBeginEndSlider() override;

    // --- The slider's own action ------------------------------------------------
    QObject* target() const { return target_.data(); }
    void setTarget(QObject* target) { target_ = target; }
    QString action() const { return action_; }
    void setAction(const QString& action) { action_ = action; }
    bool isContinuous() const { return hasTracking(); }
    void setContinuous(bool continuous) { setTracking(continuous); }

    // --- The begin and end notices (targets not retained) ------------------------
    QObject* beginTarget() const { return beginTarget_.data(); }
    void setBeginTarget(QObject* target) { beginTarget_ = target; }
    QString beginAction() const { return beginAction_; }
    void setBeginAction(const QString& action) { beginAction_ = action; }
    QObject* endTarget() const { return endTarget_.data(); }
    void setEndTarget(QObject* target) { endTarget_ = target; }
    QString endAction() const { return endAction_; }
    void setEndAction(const QString& action) { endAction_ = action; }

    // Whether a mouse drag is being tracked (between the two notices).
    bool isTracking() const { return tracking_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void valueDidChange();
    void endTracking();
    int valueAtPosition(const QPointF& position) const;

    QPointer<QObject> target_;
    QString action_;
    QPointer<QObject> beginTarget_;
    QString beginAction_;
    QPointer<QObject> endTarget_;
    QString endAction_;
    bool tracking_ = false;
    int userEventDepth_ = 0;   // > 0 while a user event is handled
};
