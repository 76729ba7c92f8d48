#pragma once

#include <QColor>
#include <QObject>

#include <memory>

namespace Platform {

// Fades every screen to a colour and back (a camera flash, the way into and
// out of full screen), through a frameless overlay above all windows on each
// screen. The overlay lets input through to nothing: the pointer and keys
// reach the windows below as usual.
//
// A fade happens under a reservation of the displays, which lasts at most
// the seconds given. However the reservation ends (released, destroyed by
// an error unwinding past it, or lapsed on the run loop's clock) the screens
// are cleared at once, so an error between fading out and fading in never
// leaves them covered. One reservation at a time: a second one made while
// one is held is invalid and fades nothing.
class DisplayFadeReservation {
public:
    explicit DisplayFadeReservation(double seconds);
    ~DisplayFadeReservation();
    DisplayFadeReservation(const DisplayFadeReservation&) = delete;
    DisplayFadeReservation& operator=(const DisplayFadeReservation&) = delete;

    // Held and not lapsed.
    bool isValid() const;

    // Blends the screens from one amount of colour to another (0 clear, 1
    // covered) over seconds. Waiting: returns when the fade has ended (user
    // input waits meanwhile); under the virtual clock the fade ends at once.
    // Not waiting: the fade runs on the run loop. False, and nothing done,
    // when the reservation is not valid.
    bool fade(double seconds, double fromBlend, double toBlend, const QColor& color, bool wait = true);

    // Ends the reservation now; the screens are cleared.
    void release();

private:
    quint64 token_ = 0;
};

namespace DisplayFade {
// How far the screens are covered now (0...1), and with what colour.
double currentBlend();
QColor currentColor();
// Whether a reservation is held.
bool isReserved();
} // namespace DisplayFade

} // namespace Platform
