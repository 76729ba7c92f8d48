#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace Platform {
class Alert;
}

// Asks "delete?" with the shared Delete and Cancel buttons and a "do not ask
// again" check box, as a sheet on window (null: an application-modal look).
// While the setting suppressKey is on nothing is asked and onConfirm runs at
// once. Once an alert was shown, the state of its check box is stored under
// suppressKey whichever button ended it, so a tick with Cancel keeps the
// object and still asks no more.
//
// The alert belongs to owner; onAnswer (any button) and onConfirm run only
// while owner is alive, onAnswer first. Returns the alert shown, or null when
// nothing was asked.
//
// Main thread only.
Platform::Alert* askDeleteQuestion(QObject* owner, QWidget* window, const QString& message, const QString& suppressKey,
                                   std::function<void()> onConfirm, std::function<void()> onAnswer = {});
