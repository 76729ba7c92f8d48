#include "Platform/UI/Cursors.h"

#include <QGuiApplication>

namespace Platform::Cursors {

QCursor arrowCursor() { return QCursor(Qt::ArrowCursor); }
QCursor openHandCursor() { return QCursor(Qt::OpenHandCursor); }
QCursor closedHandCursor() { return QCursor(Qt::ClosedHandCursor); }
QCursor pointingHandCursor() { return QCursor(Qt::PointingHandCursor); }
QCursor IBeamCursor() { return QCursor(Qt::IBeamCursor); }
QCursor crosshairCursor() { return QCursor(Qt::CrossCursor); }

void push(const QCursor& cursor)
{
    QGuiApplication::setOverrideCursor(cursor);
}

void pop()
{
    if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

Qt::CursorShape currentShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

} // namespace Platform::Cursors
