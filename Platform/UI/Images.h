#pragma once

#include "Platform/UI/GraphicsContext.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Images by name and the image operations of the drawing code. An image's
// size in points is its size in pixels.
namespace Platform::Images {

// The image of that name from <resources>/images/<name>.svg or .png; an
// extension on the name (".png", ".icns", ...) is ignored. SVG images are
// rendered at their own size (32×32 when they name none). Cached. A missing
// name gives a neutral fallback (a light grey rounded square with a question
// mark) and logs "Image not found: <name>" once per name.
QImage imageNamed(const QString& name);
// The same rendered at size (SVG drawn sharp at that size).
QImage imageNamed(const QString& name, const QSizeF& size);
// Whether a resource of that name exists (no log, no fallback).
bool hasImageNamed(const QString& name);
// Every name asked for but not found so far, sorted.
QStringList missingImageNames();
// Forgets cached images and missing names (when resources change).
void clearCache();
// The fallback drawn for a missing name.
QImage fallbackImage(const QSizeF& size = QSizeF(32, 32));

// The whole image drawn into a new one of size (copy, fraction 1).
QImage scaledImageWithSize(const QImage& image, const QSizeF& size);
// The colour wherever the image has alpha, keeping the alpha; an invalid
// colour gives a copy of the image.
QImage imageTintedWithColor(const QImage& image, const QColor& color);
// Every pixel's hue turned by degrees; 0 gives a copy.
QImage imageByApplyingHue(const QImage& image, qreal degrees);

// Draws fromRect of the image (in the image's own AppKit space, origin at its
// bottom left; an empty rect means the whole image) into rect of the current
// context with the operation and opacity fraction. With respectFlipped the
// image is upright in a flipped context too; without it a flipped context
// shows it upside down, as AppKit does.
void drawInRect(const QImage& image, const QRectF& rect, const QRectF& fromRect = QRectF(),
                CompositingOperation operation = CompositingOperation::SourceOver, qreal fraction = 1.0,
                bool respectFlipped = true);
// At the image's own size (or fromRect's) with its bottom-left corner at
// point (top-left in a flipped context), upright.
void drawAtPoint(const QImage& image, const QPointF& point, const QRectF& fromRect = QRectF(),
                 CompositingOperation operation = CompositingOperation::SourceOver, qreal fraction = 1.0);
// Clips the current context to the image's alpha stretched over rect
// (upright); kept until the graphics state is restored. Both draw through
// Platform::Drawing, so the context's shadow falls under images too.
void clipToImageMask(const QImage& mask, const QRectF& rect);

// PNG data of the image, and an image from PNG (or other image) data; a null
// image for data that is not an image.
QByteArray pngRepresentation(const QImage& image);
QImage imageWithData(const QByteArray& data);

} // namespace Platform::Images
