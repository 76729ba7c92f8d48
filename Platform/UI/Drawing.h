#pragma once

#include "Platform/UI/GraphicsContext.h"

#include <QImage>
#include <QRectF>
#include <QVariantMap>

namespace Platform {

class BezierPath;
class Gradient;

// AppKit's drawing functions on the current context (nothing without one).
namespace Drawing {

// Fills with the current fill colour and the context's compositing operation
// (or the given one).
void rectFill(const QRectF& rect);
void rectFillUsingOperation(const QRectF& rect, CompositingOperation operation);
// A frame of the given width inside rect, in the current fill colour.
void frameRect(const QRectF& rect);
void frameRectWithWidth(const QRectF& rect, qreal width);
void frameRectWithWidthUsingOperation(const QRectF& rect, qreal width, CompositingOperation operation);
// Intersects the clip with rect.
void rectClip(const QRectF& rect);
// Fills with white, copying.
void eraseRect(const QRectF& rect);
// The smallest rectangle with whole-number edges that holds rect; the zero
// rectangle for an empty one.
QRectF integralRect(const QRectF& rect);

// Draws the part fromRect of image (in the image's own unflipped points: the
// origin at its bottom left; an empty rect means the whole image) into
// inRect, with the operation, its alpha multiplied by fraction. With
// respectFlipped the image stands upright in a flipped context too;
// without, a flipped context shows it upside down, as AppKit does. hints:
// "interpolation" false draws without smoothing. The context's shadow is
// drawn under it.
void drawImage(const QImage& image, const QRectF& inRect, const QRectF& fromRect = {},
               CompositingOperation operation = CompositingOperation::SourceOver, qreal fraction = 1.0,
               bool respectFlipped = true, const QVariantMap& hints = {});

// Intersects the clip with the opaque part of image (alpha of at least one
// half) laid upright into rect. Works in the device's axes: a rotated user
// space clips to the mask's bounding box.
void clipToImageMask(const QImage& image, const QRectF& rect);

// Everything drawn up to the matching end goes into a layer of its own,
// which is then composited as one with the shadow, compositing operation
// and clip of the context as they were at the begin. Inside, a context of
// the layer is current (no shadow, source-over, same space, colours, font
// and clip). bounds, when given, limits what the layer keeps.
void beginTransparencyLayer(const QRectF& bounds = {});
void endTransparencyLayer();

// Fills path (or rect) with a two-colour gradient at angle degrees.
void fillPathWithGradient(const BezierPath& path, const QColor& from, const QColor& to, qreal angle);
void fillRectWithGradient(const QRectF& rect, const QColor& from, const QColor& to, qreal angle);

} // namespace Drawing

} // namespace Platform
