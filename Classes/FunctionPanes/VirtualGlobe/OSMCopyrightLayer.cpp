#include "Classes/FunctionPanes/VirtualGlobe/OSMCopyrightLayer.h"

OSMCopyrightLayer::OSMCopyrightLayer(OSMOpenGLView* view)
    : view_(view)
{
}

QRectF OSMCopyrightLayer::frameForViewBounds(const QRectF& viewBounds) const
{
    return QRectF(viewBounds.right(), viewBounds.top(), 0, 0);
}
