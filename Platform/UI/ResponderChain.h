#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace Platform {

class MenuItem;
class Window;

// Actions sent without a target go to the first object of the responder chain
// that answers them (the action's method, see Menu::methodForAction):
//   1. the key window's first responder, then its parent widgets up to the
//      window, then the window's controller and document;
//   2. the same for the main window, when it is another window;
//   3. the application delegate.
// Menu items are validated along the same chain: an item's target (its own,
// or the chain's for an item without one) decides through a Q_INVOKABLE
// `validateMenuItem(Platform::MenuItem*)` when it has one; an item whose
// action nobody answers is disabled. install() makes menus use this.
namespace ResponderChain {

void install();

QObject* applicationDelegate();
void setApplicationDelegate(QObject* delegate);

// The chain as it stands, first responder first.
QList<QObject*> chain();
// The object that would receive action: to when it answers it, else the
// first of the chain that does; null when none.
QObject* targetForAction(const QString& action, QObject* to = nullptr, QObject* sender = nullptr);
// Sends action to targetForAction with sender; false when nobody took it.
bool sendAction(const QString& action, QObject* to, QObject* sender);
// Whether item would be enabled by the chain.
bool validateMenuItem(MenuItem* item);

} // namespace ResponderChain

} // namespace Platform
