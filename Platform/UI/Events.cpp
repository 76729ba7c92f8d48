#include "Platform/UI/Events.h"

#include "Platform/UI/View.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QWidget>

#include <unordered_map>

namespace Platform {

namespace EventsDetail {

// One notch of a wheel is 120 eighths of a degree in Qt and one line in AppKit.
constexpr double wheelNotch = 120.0;
// AppKit's line scroll of a scroll view, used for the point deltas of notched wheels.
constexpr double lineScroll = 10.0;

const std::unordered_map<int, quint16>& keyCodes()
{
    static const std::unordered_map<int, quint16> table = {
        {Qt::Key_A, 0}, {Qt::Key_S, 1}, {Qt::Key_D, 2}, {Qt::Key_F, 3}, {Qt::Key_H, 4},
        {Qt::Key_G, 5}, {Qt::Key_Z, 6}, {Qt::Key_X, 7}, {Qt::Key_C, 8}, {Qt::Key_V, 9},
        {Qt::Key_B, 11}, {Qt::Key_Q, 12}, {Qt::Key_W, 13}, {Qt::Key_E, 14}, {Qt::Key_R, 15},
        {Qt::Key_Y, 16}, {Qt::Key_T, 17}, {Qt::Key_1, 18}, {Qt::Key_2, 19}, {Qt::Key_3, 20},
        {Qt::Key_4, 21}, {Qt::Key_6, 22}, {Qt::Key_5, 23}, {Qt::Key_Equal, 24}, {Qt::Key_9, 25},
        {Qt::Key_7, 26}, {Qt::Key_Minus, 27}, {Qt::Key_8, 28}, {Qt::Key_0, 29},
        {Qt::Key_BracketRight, 30}, {Qt::Key_O, 31}, {Qt::Key_U, 32}, {Qt::Key_BracketLeft, 33},
        {Qt::Key_I, 34}, {Qt::Key_P, 35}, {Qt::Key_Return, KeyCodeReturn}, {Qt::Key_L, 37},
        {Qt::Key_J, 38}, {Qt::Key_Apostrophe, 39}, {Qt::Key_K, 40}, {Qt::Key_Semicolon, 41},
        {Qt::Key_Backslash, 42}, {Qt::Key_Comma, 43}, {Qt::Key_Slash, 44}, {Qt::Key_N, 45},
        {Qt::Key_M, 46}, {Qt::Key_Period, 47}, {Qt::Key_Tab, KeyCodeTab}, {Qt::Key_Backtab, KeyCodeTab},
        {Qt::Key_Space, KeyCodeSpace}, {Qt::Key_QuoteLeft, 50}, {Qt::Key_Backspace, KeyCodeDelete},
        {Qt::Key_Escape, KeyCodeEscape}, {Qt::Key_Enter, KeyCodeKeypadEnter},
        {Qt::Key_Home, KeyCodeHome}, {Qt::Key_PageUp, KeyCodePageUp},
        {Qt::Key_Delete, KeyCodeForwardDelete}, {Qt::Key_End, KeyCodeEnd},
        {Qt::Key_PageDown, KeyCodePageDown}, {Qt::Key_Left, KeyCodeLeftArrow},
        {Qt::Key_Right, KeyCodeRightArrow}, {Qt::Key_Down, KeyCodeDownArrow}, {Qt::Key_Up, KeyCodeUpArrow},
        {Qt::Key_F1, 122}, {Qt::Key_F2, 120}, {Qt::Key_F3, 99}, {Qt::Key_F4, 118},
        {Qt::Key_F5, 96}, {Qt::Key_F6, 97}, {Qt::Key_F7, 98}, {Qt::Key_F8, 100},
    };
    return table;
}

// The characters AppKit reports for keys whose Qt text differs.
QString appKitCharacters(quint16 keyCode, const QString& qtText)
{
    switch (keyCode) {
    case KeyCodeReturn: return QStringLiteral("\r");
    case KeyCodeKeypadEnter: return QString(QChar(0x03));
    case KeyCodeDelete: return QString(QChar(0x7F));
    case KeyCodeEscape: return QString(QChar(0x1B));
    case KeyCodeTab: return QStringLiteral("\t");
    case KeyCodeUpArrow: return QString(QChar(UpArrowFunctionKey));
    case KeyCodeDownArrow: return QString(QChar(DownArrowFunctionKey));
    case KeyCodeLeftArrow: return QString(QChar(LeftArrowFunctionKey));
    case KeyCodeRightArrow: return QString(QChar(RightArrowFunctionKey));
    case KeyCodeForwardDelete: return QString(QChar(0xF728));
    case KeyCodeHome: return QString(QChar(0xF729));
    case KeyCodeEnd: return QString(QChar(0xF72B));
    case KeyCodePageUp: return QString(QChar(0xF72C));
    case KeyCodePageDown: return QString(QChar(0xF72D));
    default: return qtText;
    }
}

} // namespace EventsDetail

Event Event::mouseEvent(EventType type, const QPointF& locationInWindow, quint64 modifierFlags,
                        double timestamp, QWidget* window, qint64 clickCount)
{
    Event e;
    e.type_ = type;
    e.location_ = locationInWindow;
    e.modifierFlags_ = modifierFlags;
    e.timestamp_ = timestamp;
    e.window_ = window;
    e.clickCount_ = clickCount;
    e.buttonNumber_ = (type == EventType::RightMouseDown || type == EventType::RightMouseUp
                       || type == EventType::RightMouseDragged) ? 1 : 0;
    return e;
}

Event Event::keyEvent(EventType type, quint64 modifierFlags, double timestamp, QWidget* window,
                      const QString& characters, quint16 keyCode, bool isARepeat)
{
    Event e;
    e.type_ = type;
    e.modifierFlags_ = modifierFlags;
    e.timestamp_ = timestamp;
    e.window_ = window;
    e.characters_ = characters;
    e.charactersIgnoringModifiers_ = characters;
    e.keyCode_ = keyCode;
    e.repeat_ = isARepeat;
    return e;
}

Event Event::enterExitEvent(EventType type, const QPointF& locationInWindow, double timestamp,
                            QWidget* window, TrackingArea* trackingArea)
{
    Event e;
    e.type_ = type;
    e.location_ = locationInWindow;
    e.timestamp_ = timestamp;
    e.window_ = window;
    e.trackingArea_ = trackingArea;
    return e;
}

QPointF Event::baseLocation(const QWidget* widget, const QPointF& widgetPoint)
{
    if (!widget) return widgetPoint;
    const QWidget* top = widget->window();
    const QPointF inWindow = widget->mapTo(top, widgetPoint);
    return QPointF(inWindow.x(), top->height() - inWindow.y());
}

quint64 Event::modifierFlagsFromQt(Qt::KeyboardModifiers modifiers)
{
    quint64 flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= EventModifierShift;
    if (modifiers & Qt::ControlModifier) flags |= EventModifierCommand;
    if (modifiers & Qt::MetaModifier) flags |= EventModifierControl;
    if (modifiers & Qt::AltModifier) flags |= EventModifierOption;
    return flags;
}

quint16 Event::keyCodeFromQt(int qtKey)
{
    const auto& table = EventsDetail::keyCodes();
    const auto it = table.find(qtKey);
    return it == table.end() ? quint16(0xFFFF) : it->second;
}

Event Event::fromMouseEvent(EventType type, const QMouseEvent& event, const QWidget* receiver, qint64 clickCount)
{
    Event e = mouseEvent(type, baseLocation(receiver, event.position()), modifierFlagsFromQt(event.modifiers()),
                         double(event.timestamp()) / 1000.0, receiver ? receiver->window() : nullptr, clickCount);
    return e;
}

Event Event::fromWheelEvent(const QWheelEvent& event, const QWidget* receiver)
{
    Event e;
    e.type_ = EventType::ScrollWheel;
    e.location_ = baseLocation(receiver, event.position());
    e.modifierFlags_ = modifierFlagsFromQt(event.modifiers());
    e.timestamp_ = double(event.timestamp()) / 1000.0;
    e.window_ = receiver ? receiver->window() : nullptr;
    const QPointF notches = QPointF(event.angleDelta()) / EventsDetail::wheelNotch;
    e.deltaX_ = notches.x();
    e.deltaY_ = notches.y();
    if (!event.pixelDelta().isNull()) {
        e.precise_ = true;
        e.scrollingDeltaX_ = event.pixelDelta().x();
        e.scrollingDeltaY_ = event.pixelDelta().y();
    } else {
        e.scrollingDeltaX_ = notches.x() * EventsDetail::lineScroll;
        e.scrollingDeltaY_ = notches.y() * EventsDetail::lineScroll;
    }
    return e;
}

Event Event::magnifyEvent(const QPointF& locationInWindow, quint64 modifierFlags, double timestamp, QWidget* window,
                          double magnification)
{
    Event e;
    e.type_ = EventType::Magnify;
    e.location_ = locationInWindow;
    e.modifierFlags_ = modifierFlags;
    e.timestamp_ = timestamp;
    e.window_ = window;
    e.magnification_ = magnification;
    return e;
}

Event Event::fromNativeGesture(const QNativeGestureEvent& event, const QWidget* receiver)
{
    // Qt reports a zoom gesture's step as the scale change, as AppKit does.
    return magnifyEvent(baseLocation(receiver, event.position()), modifierFlagsFromQt(event.modifiers()),
                        double(event.timestamp()) / 1000.0, receiver ? receiver->window() : nullptr, event.value());
}

Event Event::magnifyEventFromWheel(const QWheelEvent& event, const QWidget* receiver)
{
    const double notches = double(event.angleDelta().y()) / EventsDetail::wheelNotch;
    return magnifyEvent(baseLocation(receiver, event.position()), modifierFlagsFromQt(event.modifiers()),
                        double(event.timestamp()) / 1000.0, receiver ? receiver->window() : nullptr,
                        notches * kMagnificationPerWheelNotch);
}

Event Event::fromKeyEvent(EventType type, const QKeyEvent& event, const QWidget* receiver)
{
    const quint16 code = keyCodeFromQt(event.key());
    Event e = keyEvent(type, modifierFlagsFromQt(event.modifiers()), double(event.timestamp()) / 1000.0,
                       receiver ? receiver->window() : nullptr,
                       EventsDetail::appKitCharacters(code, event.text()), code, event.isAutoRepeat());
    // Ctrl+letter gives a control character in Qt's text; AppKit still names the letter here.
    if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) {
        const QChar letter(event.key());
        e.charactersIgnoringModifiers_ = (event.modifiers() & Qt::ShiftModifier) ? QString(letter) : QString(letter.toLower());
    }
    return e;
}

QVariantMap Event::userData() const
{
    return trackingArea_ ? trackingArea_->userInfo() : QVariantMap();
}

} // namespace Platform
