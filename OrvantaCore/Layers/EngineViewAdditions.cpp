/*
 * Sets a scale on a layer tree and snaps view rectangles to whole pixels; both functions are
 * stateless and accept null.
 */
#include "OrvantaCore/Layers/EngineViewAdditions.h"

#include "Platform/UI/Layer.h"
#include "Platform/UI/View.h"

#include <cmath>

namespace CALayerContentsScaleAdditions {

void setAndPropagateContentsScaleToSublayers(Platform::Layer* layer, double scale)
{
    if (layer) layer->setContentsScaleOfTree(scale);
}

} // namespace CALayerContentsScaleAdditions

namespace NSViewBackingStoreAdditions {

QRectF convertRectToRealBackingStoreRect(const Platform::View* view, const QRectF& rect)
{
    if (!view) return QRectF();
    const QRectF backing = view->convertRectToBacking(rect);
    // Edges are rounded instead of the size, so rectangles that share an edge still meet without
    // gap or overlap.
    const double left = std::round(backing.left()), top = std::round(backing.top());
    const double right = std::round(backing.right()), bottom = std::round(backing.bottom());
    return QRectF(left, top, right - left, bottom - top);
}

} // namespace NSViewBackingStoreAdditions
