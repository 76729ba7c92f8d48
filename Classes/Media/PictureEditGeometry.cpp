#include "Classes/Media/PictureEditGeometry.h"

#include <QtGlobal>

#include <algorithm>

QSize PictureEdit::turnedSize() const
{
    return (quarterTurnsClockwise % 2) != 0 ? originalSize.transposed() : originalSize;
}

bool PictureEdit::isIdentity() const
{
    return (quarterTurnsClockwise % 4) == 0 && cropRect == QRectF(QPointF(0, 0), QSizeF(originalSize));
}

QRect PictureEdit::imageCropRect() const
{
    const QSize size = turnedSize();
    const QRectF picture(QPointF(0, 0), QSizeF(size));
    const QRectF crop = cropRect.normalized().intersected(picture);
    if (crop.isEmpty())
        return QRect();
    // Whole pixels: the edges round to the nearest pixel boundary, at least one
    // pixel kept on each side.
    const int left = std::clamp(qRound(crop.left()), 0, size.width() - 1);
    const int right = std::clamp(qRound(crop.right()), left + 1, size.width());
    const int bottom = std::clamp(qRound(crop.top()), 0, size.height() - 1);
    const int top = std::clamp(qRound(crop.bottom()), bottom + 1, size.height());
    // QRectF's top() is the smaller y, which here is the lower edge.
    return QRect(left, size.height() - top, right - left, top - bottom);
}

namespace PictureEditGeometry {

QRectF draggedCropRect(const QRectF& rect, int sector, const QPointF& q, const QSizeF& pictureSize)
{
    const double W = pictureSize.width();
    const double H = pictureSize.height();
    const double minW = std::min(kMinimumCropSide, W);
    const double minH = std::min(kMinimumCropSide, H);
    double x = rect.x();
    double y = rect.y();
    double w = rect.width();
    double h = rect.height();

    switch (sector) {
    case LowerLeft:
        // The upper right corner stays.
        w += x - q.x();
        h += y - q.y();
        x = q.x();
        y = q.y();
        if (x < 0) {
            w += x;
            x = 0;
        }
        if (y < 0) {
            h += y;
            y = 0;
        }
        if (w < minW) {
            x -= minW - w;
            w = minW;
        }
        if (h < minH) {
            y -= minH - h;
            h = minH;
        }
        break;
    case LowerRight:
        // The upper left corner stays.
        h += y - q.y();
        y = q.y();
        w = q.x() - x;
        if (x + w > W)
            w = W - x;
        if (w < minW)
            w = minW;
        if (y < 0) {
            h += y;
            y = 0;
        }
        if (h < minH) {
            y -= minH - h;
            h = minH;
        }
        break;
    case UpperRight:
        // The lower left corner stays.
        w = q.x() - x;
        h = q.y() - y;
        if (y + h > H)
            h = H - y;
        if (h < minH)
            h = minH;
        if (x + w > W)
            w = W - x;
        if (w < minW)
            w = minW;
        break;
    case UpperLeft:
        // The lower right corner stays.
        w += x - q.x();
        x = q.x();
        h = q.y() - y;
        if (y + h > H)
            h = H - y;
        if (h < minH)
            h = minH;
        if (x < 0) {
            w += x;
            x = 0;
        }
        if (w < minW) {
            x -= minW - w;
            w = minW;
        }
        break;
    case WholeRectangle:
        x = q.x();
        y = q.y();
        break;
    default:
        return rect;
    }

    // The minimum size can push the rectangle over an edge (a corner dragged
    // past its opposite one near the picture's border): slide it back in, so
    // the rectangle always lies inside the picture.
    w = std::clamp(w, minW, std::max(minW, W));
    h = std::clamp(h, minH, std::max(minH, H));
    x = std::clamp(x, 0.0, std::max(0.0, W - w));
    y = std::clamp(y, 0.0, std::max(0.0, H - h));
    return QRectF(x, y, w, h);
}

QRectF turnedNormalizedRect(const QRectF& rect, bool clockwise)
{
    // y upwards: a clockwise turn takes the left edge to the top, so (x, y)
    // goes to (y, 1 - x); counter-clockwise (x, y) goes to (1 - y, x).
    if (clockwise)
        return QRectF(rect.y(), 1.0 - rect.x() - rect.width(), rect.height(), rect.width());
    return QRectF(1.0 - rect.y() - rect.height(), rect.x(), rect.height(), rect.width());
}

std::optional<QRectF> regionAfterEdit(const QRectF& region, const PictureEdit& edit)
{
    QRectF r = region.normalized();
    const int turns = ((edit.quarterTurnsClockwise % 4) + 4) % 4;
    for (int i = 0; i < turns; ++i)
        r = turnedNormalizedRect(r, true);

    const QSizeF size(edit.turnedSize());
    if (size.isEmpty())
        return std::nullopt;
    const QRectF inPixels(r.x() * size.width(), r.y() * size.height(), r.width() * size.width(),
                          r.height() * size.height());
    const QRectF crop = edit.cropRect.normalized().intersected(QRectF(QPointF(0, 0), size));
    if (crop.isEmpty())
        return std::nullopt;
    const QRectF kept = inPixels.intersected(crop);
    if (kept.width() <= 0 || kept.height() <= 0)
        return std::nullopt;
    return QRectF((kept.x() - crop.x()) / crop.width(), (kept.y() - crop.y()) / crop.height(),
                  kept.width() / crop.width(), kept.height() / crop.height());
}

} // namespace PictureEditGeometry
