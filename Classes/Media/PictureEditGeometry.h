#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

// How the picture editor changed a picture's shape: first the picture handed
// in is turned by quarter turns, then the turned picture is cut to the crop
// rectangle. Coordinates are picture pixels with the origin at the lower
// left, y upwards (as the editor's view and the regions of a picture count).
struct PictureEdit {
    // The size of the picture handed to the editor, before any turn.
    QSize originalSize;
    // Net quarter turns, clockwise positive; kept in 0...3 by the setters of
    // the editor (three clockwise turns are one counter-clockwise turn).
    int quarterTurnsClockwise = 0;
    // The kept part of the turned picture; it always lies inside the turned
    // picture.
    QRectF cropRect;

    // The picture's size after the turns (width and height exchanged for an
    // odd number of turns).
    QSize turnedSize() const;
    // No turn, and the crop rectangle is the whole picture.
    bool isIdentity() const;
    // The crop rectangle in the top-down pixel rows of a QImage of the
    // turned picture, rounded to whole pixels and kept inside it.
    QRect imageCropRect() const;
};

namespace PictureEditGeometry {

// The crop rectangle's corners, numbered as the editor's view holds them.
enum Sector {
    NoSector = -1,
    LowerLeft = 0,
    LowerRight = 1,
    UpperRight = 2,
    UpperLeft = 3,
    WholeRectangle = 10,
};

// The smallest crop side, in picture pixels; a picture smaller than this on a
// side can only be cropped to its whole side.
inline constexpr double kMinimumCropSide = 32.0;

// The crop rectangle after its corner (or, for WholeRectangle, its origin) was
// dragged to q, in picture pixels of a picture of pictureSize. The corner
// opposite a dragged one stays put; the rectangle stays inside the picture
// and never gets smaller than kMinimumCropSide on a side, or the picture's
// side when that is smaller. Any other sector answers rect unchanged.
QRectF draggedCropRect(const QRectF& rect, int sector, const QPointF& q, const QSizeF& pictureSize);

// A normalised rectangle (fractions of the picture, origin lower left) after
// a quarter turn of the picture, clockwise or counter-clockwise.
QRectF turnedNormalizedRect(const QRectF& rect, bool clockwise);

// Where a region of the picture (normalised, origin lower left) lies in the
// edited picture: turned with it, cut by the crop rectangle and normalised to
// the cropped picture. Nothing when no part of it stays inside.
std::optional<QRectF> regionAfterEdit(const QRectF& region, const PictureEdit& edit);

} // namespace PictureEditGeometry
