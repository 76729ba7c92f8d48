#pragma once

#include <QCursor>

// The standard cursors by their desktop names, and the application-wide
// cursor stack (a cursor pushed shows everywhere until popped, as while a
// picture is dragged by hand).
namespace Platform::Cursors {

QCursor arrowCursor();
QCursor openHandCursor();
QCursor closedHandCursor();
QCursor pointingHandCursor();
QCursor IBeamCursor();
QCursor crosshairCursor();

// Shows cursor over every window until the matching pop.
void push(const QCursor& cursor);
// Takes the last pushed cursor away; nothing when none is pushed.
void pop();
// The cursor the stack shows now, arrow-shaped when it is empty.
Qt::CursorShape currentShape();

} // namespace Platform::Cursors
