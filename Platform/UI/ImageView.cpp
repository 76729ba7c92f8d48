#include "Platform/UI/ImageView.h"

#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Images.h"

namespace Platform {

namespace ImageViewDetail {

constexpr qreal framedInset = 3;

} // namespace ImageViewDetail

ImageView::ImageView(const QRectF& frame, QWidget* parent) : View(frame, parent) {}

void ImageView::setImage(const QImage& image)
{
    image_ = image;
    setNeedsDisplay(true);
}

void ImageView::setImageScaling(ImageScaling scaling)
{
    scaling_ = scaling;
    setNeedsDisplay(true);
}

void ImageView::setImageAlignment(ImageAlignment alignment)
{
    alignment_ = alignment;
    setNeedsDisplay(true);
}

void ImageView::setImageFrameStyle(ImageFrameStyle style)
{
    frameStyle_ = style;
    setNeedsDisplay(true);
}

QRectF ImageView::rectForImageSize(const QSizeF& imageSize, const QRectF& room, ImageScaling scaling,
                                   ImageAlignment alignment, bool flipped)
{
    if (imageSize.isEmpty()) return QRectF();
    QSizeF size = imageSize;
    switch (scaling) {
    case ImageScaling::AxesIndependently: return room;
    case ImageScaling::None: break;
    case ImageScaling::ProportionallyDown:
        if (size.width() > room.width() || size.height() > room.height())
            size = imageSize.scaled(room.size().expandedTo(QSizeF(0, 0)), Qt::KeepAspectRatio);
        break;
    case ImageScaling::ProportionallyUpOrDown:
        size = imageSize.scaled(room.size().expandedTo(QSizeF(0, 0)), Qt::KeepAspectRatio);
        break;
    }

    bool left = false, right = false, top = false, bottom = false;
    switch (alignment) {
    case ImageAlignment::Center: break;
    case ImageAlignment::Top: top = true; break;
    case ImageAlignment::TopLeft: top = left = true; break;
    case ImageAlignment::TopRight: top = right = true; break;
    case ImageAlignment::Left: left = true; break;
    case ImageAlignment::Bottom: bottom = true; break;
    case ImageAlignment::BottomLeft: bottom = left = true; break;
    case ImageAlignment::BottomRight: bottom = right = true; break;
    case ImageAlignment::Right: right = true; break;
    }
    const qreal x = left ? room.left() : right ? room.right() - size.width() : room.center().x() - size.width() / 2;
    // The visual top is min y in a flipped space and max y in an unflipped one.
    const qreal minY = room.top();
    const qreal maxY = room.bottom() - size.height();
    qreal y = room.center().y() - size.height() / 2;
    if (top) y = flipped ? minY : maxY;
    else if (bottom) y = flipped ? maxY : minY;
    return QRectF(QPointF(x, y), size);
}

QRectF ImageView::imageRoom() const
{
    if (frameStyle_ == ImageFrameStyle::None) return bounds();
    using ImageViewDetail::framedInset;
    return bounds().adjusted(framedInset, framedInset, -framedInset, -framedInset);
}

QRectF ImageView::imageRect() const
{
    if (image_.isNull()) return QRectF();
    return rectForImageSize(QSizeF(image_.size()), imageRoom(), scaling_, alignment_, isFlipped());
}

void ImageView::drawRect(const QRectF& /*dirtyRect*/)
{
    if (frameStyle_ != ImageFrameStyle::None) {
        Colors::setStroke(Colors::colorWithCalibratedWhite(0.7));
        BezierPath::bezierPathWithRect(bounds().adjusted(0.5, 0.5, -0.5, -0.5)).stroke();
    }
    const QRectF rect = imageRect();
    if (rect.isEmpty()) return;
    GraphicsContext::saveGraphicsState();
    Drawing::rectClip(imageRoom());
    Images::drawInRect(image_, rect);
    GraphicsContext::restoreGraphicsState();
}

} // namespace Platform

#include "moc_ImageView.cpp"
