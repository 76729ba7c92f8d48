/*
 * Sends application state events to the running application and checks which activation
 * notifications come out and what isActive answers. The observers write into one list that is
 * cleared before each step, so every step is judged on its own notices.
 */
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/ApplicationActivation.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

using namespace Platform;

// Qt's application state becomes the two notifications, each once per
// crossing between active and not active. The changes are sent as Qt sends
// them (the offscreen platform never leaves the active state by itself).
TEST(ApplicationActivation, StateChangesPostWillResignAndWillBecome)
{
    QStringList seen;
    auto& center = NotificationCenter::defaultCenter();
    // Both observers write to the local list by reference, so they have to be removed before the
    // test returns.
    const quint64 resign = center.addObserver(nullptr, ApplicationWillResignActiveNotification, QVariant(),
                                              [&](const Notification& n) {
                                                  seen << QStringLiteral("resign");
                                                  EXPECT_EQ(n.object.value<QObject*>(), qApp);
                                              });
    const quint64 become = center.addObserver(nullptr, ApplicationWillBecomeActiveNotification, QVariant(),
                                              [&](const Notification&) { seen << QStringLiteral("become"); });
    const auto change = [](Qt::ApplicationState state) {
        QApplicationStateChangeEvent event(state);
        QCoreApplication::sendEvent(qApp, &event);
    };
    // Starts from a known active state. Whatever this first change posts is thrown away.
    change(Qt::ApplicationActive);
    seen.clear();

    struct Step {
        Qt::ApplicationState state;
        QStringList expected;
        bool active;
    };
    // Inactive, hidden and suspended all count as not active, so moving among them posts nothing.
    // Going from active straight to hidden posts the resign notice without passing through
    // inactive.
    const Step steps[] = {
        {Qt::ApplicationActive, {}, true},
        {Qt::ApplicationInactive, {QStringLiteral("resign")}, false},
        {Qt::ApplicationHidden, {}, false},
        {Qt::ApplicationSuspended, {}, false},
        {Qt::ApplicationActive, {QStringLiteral("become")}, true},
        {Qt::ApplicationHidden, {QStringLiteral("resign")}, false},
        {Qt::ApplicationActive, {QStringLiteral("become")}, true},
    };
    for (const Step& step : steps) {
        seen.clear();
        change(step.state);
        EXPECT_EQ(seen, step.expected) << int(step.state);
        EXPECT_EQ(ApplicationActivation::isActive(), step.active) << int(step.state);
    }

    // A second installation follows nothing twice.
    ApplicationActivation::install();
    seen.clear();
    change(Qt::ApplicationInactive);
    EXPECT_EQ(seen, QStringList({QStringLiteral("resign")}));
    // Sends the state Qt itself reports, so the tests that follow do not find the application
    // marked inactive by the events sent here.
    change(QGuiApplication::applicationState());
    center.removeObserver(resign);
    center.removeObserver(become);
}
