#include "Classes/FunctionPanes/VirtualGlobe/OSMTimelineLayer.h"

OSMTimelineLayer::OSMTimelineLayer(int firstEventYear, int lastEventYear, OSMOpenGLView* view)
    : firstEventYear_(firstEventYear)
    , lastEventYear_(lastEventYear)
    , view_(view)
{
    setHidden(true);
}

QRectF OSMTimelineLayer::frameForViewBounds(const QRectF& viewBounds) const
{
    return QRectF(viewBounds.x(), viewBounds.y(), viewBounds.width(), 0);
}
