#pragma once

#include <QPointF>

// Drawing shared by the picture and chart editors.
class MediaEditingUtilities {
public:
    // The round drag handle centred on point: a shadowed 12-point white disc
    // shaded to grey at the bottom, with a 4-point dark dot in its middle.
    static void drawHandleAtPoint(const QPointF& point);
};
