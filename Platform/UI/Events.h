#pragma once

#include <QMetaType>
#include <QPointF>
#include <QString>
#include <QVariantMap>

class QKeyEvent;
class QMouseEvent;
class QNativeGestureEvent;
class QWheelEvent;
class QWidget;

namespace Platform {

class TrackingArea;

// Event types by their AppKit numbers.
enum class EventType {
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    RightMouseDragged = 7,
    MouseEntered = 8,
    MouseExited = 9,
    KeyDown = 10,
    KeyUp = 11,
    CursorUpdate = 17,
    ScrollWheel = 22,
    Magnify = 30,
};

// Modifier flags with AppKit's bits. On Linux the Ctrl key plays the part of
// the command key (it is what the shortcuts use), so Qt::ControlModifier maps
// to EventModifierCommand and the Meta (Super) key to EventModifierControl.
enum EventModifierFlags : quint64 {
    EventModifierCapsLock = 1ull << 16,
    EventModifierShift = 1ull << 17,
    EventModifierControl = 1ull << 18,
    EventModifierOption = 1ull << 19,
    EventModifierCommand = 1ull << 20,
};

// AppKit's virtual key codes of the keys callers test.
enum KeyCode : quint16 {
    KeyCodeReturn = 36,
    KeyCodeTab = 48,
    KeyCodeSpace = 49,
    KeyCodeDelete = 51,        // backspace
    KeyCodeEscape = 53,
    KeyCodeKeypadEnter = 76,
    KeyCodeHome = 115,
    KeyCodePageUp = 116,
    KeyCodeForwardDelete = 117,
    KeyCodeEnd = 119,
    KeyCodePageDown = 121,
    KeyCodeLeftArrow = 123,
    KeyCodeRightArrow = 124,
    KeyCodeDownArrow = 125,
    KeyCodeUpArrow = 126,
};

// AppKit's function-key characters for the arrows.
enum : char16_t {
    UpArrowFunctionKey = 0xF700,
    DownArrowFunctionKey = 0xF701,
    LeftArrowFunctionKey = 0xF702,
    RightArrowFunctionKey = 0xF703,
};

// A mouse, key, wheel or tracking event as the views see it. Locations are
// in the window's content base space: origin at the bottom left, y up.
class Event {
public:
    Event() = default;

    // A synthetic mouse event (as mouseEventWithType:location:...).
    static Event mouseEvent(EventType type, const QPointF& locationInWindow, quint64 modifierFlags,
                            double timestamp, QWidget* window, qint64 clickCount);
    static Event keyEvent(EventType type, quint64 modifierFlags, double timestamp, QWidget* window,
                          const QString& characters, quint16 keyCode, bool isARepeat = false);
    static Event enterExitEvent(EventType type, const QPointF& locationInWindow, double timestamp,
                                QWidget* window, TrackingArea* trackingArea);
    // A pinch: magnification is the change of scale it asks for (0.1 = 10 % larger, negative smaller).
    static Event magnifyEvent(const QPointF& locationInWindow, quint64 modifierFlags, double timestamp, QWidget* window,
                              double magnification);

    // Translations of Qt's events received by a widget (receiver gives the window).
    static Event fromMouseEvent(EventType type, const QMouseEvent& event, const QWidget* receiver, qint64 clickCount);
    static Event fromWheelEvent(const QWheelEvent& event, const QWidget* receiver);
    static Event fromKeyEvent(EventType type, const QKeyEvent& event, const QWidget* receiver);
    // A touchpad's zoom gesture as a magnify event.
    static Event fromNativeGesture(const QNativeGestureEvent& event, const QWidget* receiver);
    // A wheel turned with the command key (Ctrl) as a magnify event: one
    // notch away from the user magnifies by kMagnificationPerWheelNotch.
    static Event magnifyEventFromWheel(const QWheelEvent& event, const QWidget* receiver);
    static constexpr double kMagnificationPerWheelNotch = 0.1;

    // The point of a widget (in its Qt pixels) in the base space of its window.
    static QPointF baseLocation(const QWidget* widget, const QPointF& widgetPoint);
    static quint64 modifierFlagsFromQt(Qt::KeyboardModifiers modifiers);
    // AppKit's key code for a Qt key, 0xFFFF when there is none.
    static quint16 keyCodeFromQt(int qtKey);

    EventType type() const { return type_; }
    QPointF locationInWindow() const { return location_; }
    quint64 modifierFlags() const { return modifierFlags_; }
    double timestamp() const { return timestamp_; }   // seconds
    QWidget* window() const { return window_; }
    qint64 clickCount() const { return clickCount_; }
    qint64 buttonNumber() const { return buttonNumber_; }
    // Wheel: lines (AppKit's deltaX/deltaY; positive y scrolls up), and points.
    double deltaX() const { return deltaX_; }
    double deltaY() const { return deltaY_; }
    double scrollingDeltaX() const { return scrollingDeltaX_; }
    double scrollingDeltaY() const { return scrollingDeltaY_; }
    bool hasPreciseScrollingDeltas() const { return precise_; }
    QString characters() const { return characters_; }
    QString charactersIgnoringModifiers() const { return charactersIgnoringModifiers_; }
    quint16 keyCode() const { return keyCode_; }
    bool isARepeat() const { return repeat_; }
    // Magnify events: the change of scale asked for.
    double magnification() const { return magnification_; }
    // Entered/exited/cursor-update events: the area crossed and its user info.
    TrackingArea* trackingArea() const { return trackingArea_; }
    QVariantMap userData() const;

private:
    EventType type_ = EventType::MouseMoved;
    QPointF location_;
    quint64 modifierFlags_ = 0;
    double timestamp_ = 0;
    QWidget* window_ = nullptr;
    qint64 clickCount_ = 0;
    qint64 buttonNumber_ = 0;
    double deltaX_ = 0, deltaY_ = 0;
    double scrollingDeltaX_ = 0, scrollingDeltaY_ = 0;
    bool precise_ = false;
    QString characters_;
    QString charactersIgnoringModifiers_;
    quint16 keyCode_ = 0xFFFF;
    bool repeat_ = false;
    double magnification_ = 0;
    TrackingArea* trackingArea_ = nullptr;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::Event)
