#include "Classes/FunctionPanes/VirtualGlobe/OSMConnectionProblemLayer.h"

OSMConnectionProblemLayer::OSMConnectionProblemLayer(OSMOpenGLView* view)
    : view_(view)
{
    setHidden(true);
}

QRectF OSMConnectionProblemLayer::frameForViewBounds(const QRectF& viewBounds) const
{
    return QRectF(viewBounds.center(), QSizeF(0, 0));
}
