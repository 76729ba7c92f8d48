#pragma once

#include <QRectF>

namespace Platform {
class Layer;
class View;
} // namespace Platform

// What the OpenGL engine views add to layers and views for sharp drawing on
// screens of any scale.

namespace CALayerContentsScaleAdditions {
// Sets the contents scale of layer and of every layer below it (sublayers
// and masks), which draw again at it. Nothing for a null layer; a scale
// below or at 0 counts as 1.
void setAndPropagateContentsScaleToSublayers(Platform::Layer* layer, double scale);
} // namespace CALayerContentsScaleAdditions

namespace NSViewBackingStoreAdditions {
// A rectangle of view's bounds space in the pixels of its backing store (the
// window's real backing scale), each edge rounded to the nearest whole pixel,
// as a viewport wants it. Empty for a null view.
QRectF convertRectToRealBackingStoreRect(const Platform::View* view, const QRectF& rect);
} // namespace NSViewBackingStoreAdditions
