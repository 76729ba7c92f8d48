#include "Platform/UI/DisplayFade.h"

#include "Platform/Base/RunLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QList>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <algorithm>

namespace Platform {

namespace DisplayFadeDetail {

struct State {
    quint64 token = 0;     // the reservation held, 0 for none
    quint64 nextToken = 1;
    quint64 lapseCall = 0; // the run loop's call that ends the reservation
    double blend = 0;
    QColor color = Qt::black;
    QList<QPointer<QWidget>> overlays;
    std::shared_ptr<Timer> stepper; // a fade that does not wait
    QPointer<QObject> context;
};

State& state()
{
    static State s;
    if (!s.context) s.context = new QObject(qApp);
    return s;
}

QWidget* makeOverlay(QScreen* screen)
{
    auto* overlay = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool
                                             | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus
                                             | Qt::X11BypassWindowManagerHint);
    overlay->setAttribute(Qt::WA_ShowWithoutActivating);
    overlay->setAttribute(Qt::WA_DeleteOnClose);
    overlay->setAutoFillBackground(true);
    overlay->setGeometry(screen->geometry());
    return overlay;
}

// Shows the overlays at blend (creating one per screen), or takes them away at 0.
void apply(double blend, const QColor& color)
{
    State& s = state();
    s.blend = std::clamp(blend, 0.0, 1.0);
    s.color = color;
    s.overlays.removeAll(nullptr);
    if (s.blend <= 0) {
        for (const QPointer<QWidget>& overlay : std::as_const(s.overlays)) delete overlay.data();
        s.overlays.clear();
        return;
    }
    if (s.overlays.isEmpty())
        for (QScreen* screen : QGuiApplication::screens()) s.overlays << makeOverlay(screen);
    for (const QPointer<QWidget>& overlay : std::as_const(s.overlays)) {
        QPalette palette = overlay->palette();
        palette.setColor(QPalette::Window, color);
        overlay->setPalette(palette);
        overlay->setWindowOpacity(s.blend);
        overlay->show();
        overlay->raise();
    }
}

void stopStepping()
{
    State& s = state();
    if (s.stepper) s.stepper->invalidate();
    s.stepper.reset();
}

void end(quint64 token)
{
    State& s = state();
    if (!token || s.token != token) return;
    s.token = 0;
    if (s.lapseCall) RunLoop::main().cancel(s.lapseCall);
    s.lapseCall = 0;
    stopStepping();
    apply(0, s.color);
}

} // namespace DisplayFadeDetail

DisplayFadeReservation::DisplayFadeReservation(double seconds)
{
    using namespace DisplayFadeDetail;
    State& s = state();
    if (s.token) return; // one at a time
    token_ = s.token = s.nextToken++;
    const quint64 token = token_;
    s.lapseCall = RunLoop::main().performAfterDelay(s.context, std::max(0.0, seconds), [token] { end(token); },
                                                    RunLoopMode::Common);
}

DisplayFadeReservation::~DisplayFadeReservation()
{
    release();
}

bool DisplayFadeReservation::isValid() const
{
    return token_ && DisplayFadeDetail::state().token == token_;
}

void DisplayFadeReservation::release()
{
    DisplayFadeDetail::end(token_);
    token_ = 0;
}

bool DisplayFadeReservation::fade(double seconds, double fromBlend, double toBlend, const QColor& color, bool wait)
{
    using namespace DisplayFadeDetail;
    if (!isValid()) return false;
    stopStepping();
    RunLoop& loop = RunLoop::main();
    if (seconds <= 0 || (wait && loop.usesVirtualClock())) {
        apply(toBlend, color);
        return true;
    }
    apply(fromBlend, color);
    if (wait) {
        // The caller goes on only when the screens show the end of the fade.
        QElapsedTimer clock;
        clock.start();
        const quint64 token = token_;
        for (;;) {
            const double t = std::min(1.0, clock.elapsed() / 1000.0 / seconds);
            if (state().token != token) return false;
            apply(fromBlend + (toBlend - fromBlend) * t, color);
            if (t >= 1) break;
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QThread::msleep(10);
        }
        return true;
    }
    const double start = loop.now();
    const quint64 token = token_;
    state().stepper = loop.scheduleTimer(state().context, 1.0 / 60, true,
                                         [=](Timer& timer) {
                                             if (state().token != token) {
                                                 timer.invalidate();
                                                 return;
                                             }
                                             const double t = std::min(1.0, (RunLoop::main().now() - start) / seconds);
                                             apply(fromBlend + (toBlend - fromBlend) * t, color);
                                             if (t >= 1) timer.invalidate();
                                         },
                                         RunLoopMode::Common);
    return true;
}

namespace DisplayFade {

double currentBlend()
{
    return DisplayFadeDetail::state().blend;
}

QColor currentColor()
{
    return DisplayFadeDetail::state().color;
}

bool isReserved()
{
    return DisplayFadeDetail::state().token != 0;
}

} // namespace DisplayFade

} // namespace Platform
