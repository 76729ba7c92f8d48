#include "Platform/UI/ApplicationActivation.h"

#include "Platform/Base/NotificationCenter.h"

#include <QGuiApplication>
#include <QPointer>

namespace Platform::ApplicationActivation {

namespace {

// Qt sends the application object an ApplicationStateChange event on every
// change of its state, just before it emits applicationStateChanged; the
// filter sees it first.
class StateFilter : public QObject {
public:
    explicit StateFilter(QObject* app)
        : QObject(app), active_(QGuiApplication::applicationState() == Qt::ApplicationActive)
    {
    }
    bool active() const { return active_; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ApplicationStateChange && watched == parent())
            follow(static_cast<QApplicationStateChangeEvent*>(event)->applicationState());
        return false;
    }

private:
    // Qt goes through Inactive, Hidden and Suspended; only crossing the line
    // between active and not active is announced, once.
    void follow(Qt::ApplicationState state)
    {
        const bool active = state == Qt::ApplicationActive;
        if (active == active_) return;
        active_ = active;
        NotificationCenter::defaultCenter().postNotificationName(
            active ? ApplicationWillBecomeActiveNotification : ApplicationWillResignActiveNotification,
            QVariant::fromValue<QObject*>(parent()));
    }

    bool active_;
};

QPointer<StateFilter>& theFilter()
{
    static QPointer<StateFilter> filter;
    return filter;
}

} // namespace

void install()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || theFilter()) return;
    theFilter() = new StateFilter(app);
    app->installEventFilter(theFilter());
}

bool isActive()
{
    return theFilter() ? theFilter()->active() : QGuiApplication::applicationState() == Qt::ApplicationActive;
}

} // namespace Platform::ApplicationActivation
