/*
 * Keeps the latest picture a QVideoSink delivers and paints it fitted into the bounds; a new frame
 * replaces the kept one and requests a redraw, so frames arriving between two paints are not
 * queued.
 */
#include "Platform/Media/VideoView.h"

#include "Platform/Media/MediaBackend.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Images.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

namespace Platform {

// The comma expression runs MediaBackend::prepare() before the sink is constructed.
VideoView::VideoView(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
    , sink_((MediaBackend::prepare(), new QVideoSink(this)))
{
    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& videoFrame) {
        // An invalid frame ends a stream (stop, unload): keep the last picture.
        if (!videoFrame.isValid()) return;
        QImage image = videoFrame.toImage();
        // A failed conversion keeps the old picture and is not counted.
        if (image.isNull()) return;
        frame_ = std::move(image);
        ++frameCount_;
        setNeedsDisplay(true);
        emit frameChanged();
    });
}

VideoView::~VideoView() = default;

void VideoView::clear()
{
    frame_ = QImage();
    setNeedsDisplay(true);
    emit frameChanged();
}

void VideoView::setBackgroundColor(const QColor& color)
{
    background_ = color;
    setNeedsDisplay(true);
}

QRectF VideoView::frameRect() const
{
    if (frame_.isNull() || frame_.width() <= 0 || frame_.height() <= 0) return QRectF();
    const QRectF room = bounds();
    // A 1920x1080 frame in 800x800 bounds becomes 800x450, which leaves bars of 175 above and
    // below.
    QSizeF size = QSizeF(frame_.size()).scaled(room.size(), Qt::KeepAspectRatio);
    return QRectF(room.center().x() - size.width() / 2, room.center().y() - size.height() / 2, size.width(),
                  size.height());
}

void VideoView::drawRect(const QRectF& /*dirtyRect*/)
{
    if (background_.alpha() > 0) {
        Colors::setFill(background_);
        Drawing::rectFill(bounds());
    }
    const QRectF rect = frameRect();
    // Without a frame the rectangle is empty, and only the background has been painted.
    if (rect.isEmpty()) return;
    Images::drawInRect(frame_, rect);
}

} // namespace Platform

#include "moc_VideoView.cpp"
