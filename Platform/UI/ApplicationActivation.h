#pragma once

#include <QString>

namespace Platform {

// Posted when the application stops being the active one (its last window
// lost the focus to another program, or was hidden) and when it becomes
// active again; object = the application (QObject*). Qt reports a change of
// its application state only after it happened, so "will" means: before
// anyone else hears of it from us (the application delegate's
// applicationDidBecomeActive follows).
inline const QString ApplicationWillResignActiveNotification = QStringLiteral("NSApplicationWillResignActiveNotification");
inline const QString ApplicationWillBecomeActiveNotification = QStringLiteral("NSApplicationWillBecomeActiveNotification");

namespace ApplicationActivation {
// Starts following Qt's application state (once; later calls do nothing).
// Needs the application object; registerPlatformUIClasses calls it.
void install();
// Whether the application was active at the last change followed.
bool isActive();
} // namespace ApplicationActivation

} // namespace Platform
