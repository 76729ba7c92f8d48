#pragma once

#include <QList>

class QWidget;

namespace Platform {

// The key-view loop, for any widget (Views and plain Qt controls alike): the
// order in which Tab and Backtab move the keyboard focus through a window.
// View has members of the same names that call these.
//
// Links are weak. setNextKeyView(a, b) makes b follow a and a precede b (b's
// previous key view is the last view linked to it). A widget deleted from the
// middle of a loop leaves it closed: its previous key view is linked to its
// next. A Window follows the links on Tab and Backtab from the focused widget
// (or the nearest of its ancestors that is linked); from a widget without
// links Qt's own focus chain applies.
//
// Main thread only.

QWidget* nextKeyView(const QWidget* view);
// Null next removes view's link (and view as its former next's previous).
void setNextKeyView(QWidget* view, QWidget* next);
QWidget* previousKeyView(const QWidget* view);

// Whether view can take the focus by Tab now: a View answers its
// canBecomeKeyView(); any other widget when it accepts the focus by Tab, is
// enabled, is not hidden within its window and has no focus proxy (the
// proxy stands in for it).
bool canBecomeKeyView(const QWidget* view);
// What canBecomeKeyView answers for a widget that is no View, and for a View
// that does not override it.
bool defaultCanBecomeKeyView(const QWidget* view);

// The first view along the next (previous) links, starting after view, that
// can become key view; null when none does before the loop comes back to
// view or ends.
QWidget* nextValidKeyView(const QWidget* view);
QWidget* previousValidKeyView(const QWidget* view);

// The key-view-capable widgets inside root (root excluded), in geometric
// order: by their top edges in the window from top to bottom, then by their
// left edges from left to right; ties keep Qt's child order.
QList<QWidget*> keyViewsInGeometricOrder(const QWidget* root);

} // namespace Platform
