#pragma once

// A responder layer of the globe's overlays recording the points handed to it.

#include "Classes/FunctionPanes/VirtualGlobe/OSMResponderLayer.h"

#include <QPointF>
#include <QStringList>

namespace VirtualGlobeTesting {

class RecordingResponderLayer : public OSMResponderLayer {
public:
    QStringList calls; // "down x y", "dragged x y", "up x y"
    void selectionDownAtPoint(const QPointF& p) override { record("down", p); }
    void selectionDraggedToPoint(const QPointF& p) override { record("dragged", p); }
    void selectionUpAtPoint(const QPointF& p) override { record("up", p); }

private:
    void record(const char* what, const QPointF& p)
    {
        calls << QStringLiteral("%1 %2 %3").arg(QLatin1String(what)).arg(p.x()).arg(p.y());
    }
};

} // namespace VirtualGlobeTesting
