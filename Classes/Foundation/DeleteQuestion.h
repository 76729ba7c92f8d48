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
// once. A tick stores the setting only with a confirmed delete, so a cancelled
// question never switches itself off.
//
// The alert belongs to owner; onAnswer (any button) and onConfirm run only
// while owner is alive, onAnswer first. Returns the alert shown, or null when
// nothing was asked.
//
// Main thread only.
Platform::Alert* askDeleteQuestion(QObject* owner, QWidget* window, const QString& message, const QString& suppressKey,
                                   std::function<void()> onConfirm, std::function<void()> onAnswer = {});
