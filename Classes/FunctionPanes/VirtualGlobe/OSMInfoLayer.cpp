#include "Classes/FunctionPanes/VirtualGlobe/OSMInfoLayer.h"

OSMInfoLayer::OSMInfoLayer(OSMOpenGLView* view)
    : view_(view)
{
}

QRectF OSMInfoLayer::frameForViewBounds(const QRectF& viewBounds) const
{
    // No text: no room, at the top left.
    return QRectF(viewBounds.left(), viewBounds.bottom(), 0, 0);
}

void OSMInfoLayer::setInfoText(const QString& text)
{
    infoText_ = text;
    setHidden(text.isEmpty());
}
