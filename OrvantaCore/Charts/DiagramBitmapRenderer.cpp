#include "OrvantaCore/Charts/DiagramBitmapRenderer.h"

#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/PngStreamWriter.h"

#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace DiagramBitmapRendererDetail {
// White space around the chart, in points.
constexpr qreal kMargin = 10;
// Rows rendered and written at a time: a few megabytes even for wide charts.
constexpr qint64 kStripBytes = 32 * 1024 * 1024;
// A strip is shared among threads in parts of at least this size.
constexpr qint64 kMinimumPartBytes = 512 * 1024;
// Objects may draw a hair beyond their frames (antialiased edges).
constexpr qreal kObjectSlop = 2;

// The chart's area in object space that the image shows.
QRectF imageArea(DiagramObjectsContainer* container)
{
    const QRectF bounds = container ? container->boundsForAllObjects() : QRectF();
    return bounds.adjusted(-kMargin, -kMargin, kMargin, kMargin);
}

Platform::Error writeError(const QString& path, qint64 code, const QString& reason)
{
    return Platform::Error(Platform::CocoaErrorDomain, code,
                           QStringLiteral("The PNG file “%1” could not be written: %2")
                               .arg(QFileInfo(path).fileName(), reason),
                           {}, {{Platform::FilePathErrorKey, path}, {Platform::LocalizedFailureReasonErrorKey, reason}});
}
// What every strip of one image shares: its size, the chart's area, the
// scale and the objects in z order, gathered once.
struct Plan {
    QSize full;
    QRectF area;
    double scale;
    QList<BaseDiagramObject*> ordered;

    Plan(DiagramObjectsContainer* container, float scalingFactor, const QSize& size)
        : full(size), area(imageArea(container)), scale(scalingFactor > 0 ? scalingFactor : 1.0)
    {
        if (container) ordered = container->zOrderedObjects();
    }

    // The rows [y, y + height) of the image. Safe on any thread: objects
    // draw only from their own values.
    QImage strip(int y, int height) const
    {
        if (full.isEmpty() || y < 0 || y >= full.height() || height <= 0) return QImage();
        QImage image(full.width(), qMin(height, full.height() - y), QImage::Format_RGB32);
        if (image.isNull()) return QImage();
        draw(image, y);
        return image;
    }

    // Draws the rows from y on into image (as many as it has), reusing it.
    void draw(QImage& image, int y) const
    {
        const int height = image.height();
        image.fill(Qt::white);
        // The strip's rows in object space (y up: the image's top row is
        // the chart's highest point).
        const qreal stripTop = area.top() + (full.height() - y) / scale;
        const qreal stripBottom = area.top() + (full.height() - y - height) / scale;
        const QRectF stripArea(area.left(), stripBottom, area.width(), stripTop - stripBottom);

        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        {
            Platform::GraphicsContext context(&painter, false, height);
            // The context is the strip's own space, y up from its bottom
            // row: the whole image's bottom lies (full height - y - strip
            // height) rows below. Whole rows only, so strips join without a
            // seam.
            painter.translate(0, -(full.height() - y - height));
            painter.scale(scale, scale);
            painter.translate(-area.left(), -area.top());
            for (BaseDiagramObject* object : ordered) {
                const QRectF frame = object->frame().adjusted(-kObjectSlop, -kObjectSlop, kObjectSlop, kObjectSlop);
                if (!frame.intersects(stripArea)) continue;
                painter.save();
                painter.setWorldTransform(object->affineTransformForViewDrawing(), true);
                object->drawObjectWithMode(DiagramDrawingModeOutput, 1.0, context);
                painter.restore();
            }
        } // the context restores the painter before it ends
        painter.end();
    }
};
} // namespace DiagramBitmapRendererDetail

DiagramBitmapRenderer::DiagramBitmapRenderer(DiagramObjectsContainer* container) : container_(container) {}

DiagramBitmapRenderer::~DiagramBitmapRenderer() = default;

QSize DiagramBitmapRenderer::resultImageSize() const
{
    const QRectF area = DiagramBitmapRendererDetail::imageArea(container_.get());
    const double scale = scalingFactorForImage > 0 ? scalingFactorForImage : 1.0;
    // A hair of tolerance: 150/72 of a whole number of points must not
    // gain a pixel from rounding noise.
    const double w = std::ceil(area.width() * scale - 1e-6);
    const double h = std::ceil(area.height() * scale - 1e-6);
    if (!(w > 0 && h > 0) || w > INT_MAX || h > INT_MAX) return QSize();
    return QSize(int(w), int(h));
}

QImage DiagramBitmapRenderer::generateImage() const
{
    return generateImageStrip(0, resultImageSize().height());
}

QImage DiagramBitmapRenderer::generateImageStrip(int y, int height) const
{
    const DiagramBitmapRendererDetail::Plan plan(container_.get(), scalingFactorForImage, resultImageSize());
    return plan.strip(y, height);
}

bool DiagramBitmapRenderer::writePNG(const QString& path, int dotsPerInch, Platform::Error* error) const
{
    using namespace DiagramBitmapRendererDetail;
    const QSize size = resultImageSize();
    if (size.isEmpty()) {
        if (error) *error = writeError(path, Platform::FileWriteUnknownError, QStringLiteral("the chart has no size."));
        return false;
    }
    // Written beside the target and renamed over it at the end, so a
    // failure leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) {
            const qint64 code = file.error() == QFileDevice::PermissionsError ? Platform::FileWriteNoPermissionError
                                                                                : Platform::FileWriteUnknownError;
            *error = writeError(path, code, file.errorString());
        }
        return false;
    }
    auto failed = [&](qint64 code, const QString& reason) {
        file.cancelWriting();
        if (error) *error = writeError(path, code, reason);
        return false;
    };

    // Each strip is shared out among threads that draw and compress their
    // rows; the pieces are then written in order. Memory: one strip.
    const Plan plan(container_.get(), scalingFactorForImage, size);
    Platform::PngStreamWriter writer(&file, size, Platform::PngStreamWriter::Format::RGB, dotsPerInch);
    const qint64 rowBytes = qint64(size.width()) * 4;
    const int stripHeight = int(std::clamp<qint64>(kStripBytes / rowBytes, 1, size.height()));
    const int threads = qBound(1, QThread::idealThreadCount(), 8);
    std::vector<QImage> buffers;
    // Threads that live through the whole image: each keeps its fonts and
    // glyphs from strip to strip.
    QThreadPool pool;
    pool.setMaxThreadCount(threads - 1 > 0 ? threads - 1 : 1);
    for (int y = 0; y < size.height(); y += stripHeight) {
        const int height = qMin(stripHeight, size.height() - y);
        const int parts = int(std::clamp<qint64>(qMin<qint64>(threads, height * rowBytes / kMinimumPartBytes), 1, height));
        const int step = (height + parts - 1) / parts;
        std::vector<Platform::PngStreamWriter::Piece> pieces;
        pieces.resize(size_t(parts));
        std::vector<char> drawn(size_t(parts), 0);
        buffers.resize(qMax(buffers.size(), size_t(parts)));
        auto work = [&](int i) {
            const int top = y + i * step;
            const int rows = qMin(step, y + height - top);
            if (rows <= 0) {
                drawn[size_t(i)] = 1;
                return;
            }
            // Each part keeps its image from strip to strip: fresh large
            // allocations cost more in page faults than the drawing.
            QImage& image = buffers[size_t(i)];
            if (image.height() != rows) image = QImage(size.width(), rows, QImage::Format_RGB32);
            if (image.isNull()) return;
            plan.draw(image, top);
            pieces[size_t(i)] = writer.compressRows(image);
            drawn[size_t(i)] = 1;
        };
        QSemaphore done;
        for (int i = 1; i < parts; ++i) {
            pool.start([&work, &done, i] {
                work(i);
                done.release();
            });
        }
        work(0);
        done.acquire(parts - 1);
        for (int i = 0; i < parts; ++i) {
            if (!drawn[size_t(i)])
                return failed(Platform::FileWriteOutOfSpaceError, QStringLiteral("there is not enough memory to draw the chart."));
            if (pieces[size_t(i)].rows > 0 && !writer.appendPiece(pieces[size_t(i)]))
                return failed(Platform::FileWriteUnknownError, writer.errorString());
        }
    }
    if (!writer.finish()) return failed(Platform::FileWriteUnknownError, writer.errorString());
    if (!file.commit()) {
        if (error) *error = writeError(path, Platform::FileWriteUnknownError, file.errorString());
        return false;
    }
    return true;
}
