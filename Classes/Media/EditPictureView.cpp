#include "Classes/Media/EditPictureView.h"

#include "Classes/Foundation/CocoaAdditions.h"
#include "Classes/Foundation/MediaEditingUtilities.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/ImageFilters.h"
#include "Platform/UI/Images.h"

#include <QTransform>

#include <cstring>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace EditPictureViewDetail {

constexpr double redrawInterval = 0.05;
constexpr double imageInset = 20.0;
constexpr double handleSide = 32.0;
// The reduced copy every preview is made from: large enough for a big
// sheet on a high-resolution screen, small enough that the neighbourhood
// filters stay well within a slider step.
constexpr int reducedImageSide = 1600;
// How long after the last adjustment the preview is made at full size again.
constexpr double refinePreviewDelay = 0.15;

bool sameValue(float a, float b)
{
    return std::fabs(a - b) < 1e-6f;
}

// Shrinks in two steps: a fast pass down to twice the target, then a smooth
// one, which looks the same as one smooth pass from a large picture at a
// fraction of the cost.
QImage reducedCopy(const QImage& image, const QSize& target)
{
    if (image.isNull() || target.isEmpty())
        return QImage();
    if (image.width() <= target.width() && image.height() <= target.height())
        return image;
    const QSize bound = image.size().scaled(target, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QImage source = image;
    if (source.width() > 2 * bound.width() && source.height() > 2 * bound.height())
        source = source.scaled(bound * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return source.scaled(bound, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// How far the adjustments read around a pixel: noise reduction averages the
// 3 by 3 neighbourhood and the sharpening after it does so again.
constexpr int filterReach = 2;
// Below this many rows a picture is filtered in one piece.
constexpr int rowsPerStrip = 48;

// Runs filter over bands of rows on several threads and joins the bands.
// Each band is filtered with filterReach rows of picture around it, which
// are then dropped, so the result equals the filter over the whole image.
QImage filteredInStrips(const QImage& image, const std::function<QImage(const QImage&)>& filter)
{
    const int height = image.height();
    const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    const int strips = std::clamp(height / rowsPerStrip, 1, threads);
    if (strips <= 1)
        return filter(image);
    std::vector<QImage> parts(static_cast<size_t>(strips));
    std::vector<int> firstRows(static_cast<size_t>(strips) + 1);
    for (int i = 0; i <= strips; ++i)
        firstRows[size_t(i)] = int(qint64(height) * i / strips);
    const auto work = [&](int i) {
        const int from = std::max(0, firstRows[size_t(i)] - filterReach);
        const int to = std::min(height, firstRows[size_t(i) + 1] + filterReach);
        const QImage band = filter(image.copy(0, from, image.width(), to - from));
        parts[size_t(i)] = band.copy(0, firstRows[size_t(i)] - from, image.width(),
                                     firstRows[size_t(i) + 1] - firstRows[size_t(i)]);
    };
    std::vector<std::thread> workers;
    workers.reserve(size_t(strips) - 1);
    for (int i = 1; i < strips; ++i)
        workers.emplace_back(work, i);
    work(0);
    for (std::thread& worker : workers)
        worker.join();
    QImage result(image.size(), parts.front().format());
    result.setDevicePixelRatio(image.devicePixelRatio());
    const qsizetype lineBytes = qsizetype(result.bytesPerLine());
    for (int i = 0; i < strips; ++i) {
        const QImage& part = parts[size_t(i)];
        if (part.format() != result.format() || part.width() != result.width())
            return filter(image); // a filter that changed the format: no shortcut
        for (int y = 0; y < part.height(); ++y)
            std::memcpy(result.scanLine(firstRows[size_t(i)] + y), part.constScanLine(y),
                        size_t(std::min(lineBytes, qsizetype(part.bytesPerLine()))));
    }
    return result;
}

// The drag handle drawn once into an image (its shadow included), so the
// crop line's animation does not blur four shadows at every step.
QImage handleImage(qreal devicePixelRatio)
{
    static QImage cached;
    if (cached.isNull() || !qFuzzyCompare(cached.devicePixelRatio(), devicePixelRatio)) {
        const QSize pixels(int(std::ceil(handleSide * devicePixelRatio)), int(std::ceil(handleSide * devicePixelRatio)));
        Platform::ImageFocus focus(pixels);
        focus.context().painter()->scale(devicePixelRatio, devicePixelRatio);
        focus.context().setBaseTransformToCurrent();
        MediaEditingUtilities::drawHandleAtPoint(QPointF(handleSide / 2, handleSide / 2));
        cached = focus.image();
        cached.setDevicePixelRatio(devicePixelRatio);
    }
    return cached;
}

} // namespace EditPictureViewDetail

EditPictureView::EditPictureView(const QRectF& frame, QWidget* parent) : Platform::View(frame, parent)
{
    setPostsFrameChangedNotifications(true);
}

EditPictureView::~EditPictureView()
{
    if (redrawTimer_)
        redrawTimer_->invalidate();
}

void EditPictureView::setImage(const QImage& image)
{
    originalSize_ = image.size();
    quarterTurnsClockwise_ = 0;
    takeImage(image);
}

void EditPictureView::takeImage(const QImage& image)
{
    if (redrawTimer_) {
        redrawTimer_->invalidate();
        redrawTimer_.reset();
    }
    image_ = image;
    reducedImage_ = EditPictureViewDetail::reducedCopy(image_, QSize(EditPictureViewDetail::reducedImageSide,
                                                                     EditPictureViewDetail::reducedImageSide));
    preview_ = QImage();
    previewIsCurrent_ = false;
    clickedSector_ = PictureEditGeometry::NoSector;
    if (!image_.isNull()) {
        rectToCrop_ = QRectF(0, 0, image_.width(), image_.height());
        redrawTimer_ = Platform::RunLoop::main().scheduleTimer(this, EditPictureViewDetail::redrawInterval, true,
                                                               [this](Platform::Timer&) { redraw(); });
    }
    setNeedsDisplay(true);
}

void EditPictureView::rotateLeft(QObject*)
{
    turn(false);
}

void EditPictureView::rotateRight(QObject*)
{
    turn(true);
}

void EditPictureView::turn(bool clockwise)
{
    if (image_.isNull())
        return;
    // QImage rows run downwards, so a positive angle turns clockwise on
    // screen; quarter turns are exact, no pixel is resampled.
    const QImage turned = image_.transformed(QTransform().rotate(clockwise ? 90 : -90));
    quarterTurnsClockwise_ = (quarterTurnsClockwise_ + (clockwise ? 1 : 3)) % 4;
    takeImage(turned);
}

void EditPictureView::setHueAngle(float radians)
{
    hueAngle_ = float(Platform::ImageFilters::hueAngleRange.clamped(radians));
    adjustmentsChanged();
}

void EditPictureView::setBrightness(float power)
{
    brightness_ = float(Platform::ImageFilters::gammaPowerRange.clamped(power));
    adjustmentsChanged();
}

void EditPictureView::setSharpness(float sharpness)
{
    sharpness_ = float(Platform::ImageFilters::sharpnessRange.clamped(sharpness));
    adjustmentsChanged();
}

void EditPictureView::setNoiseReduction(float level)
{
    noiseReduction_ = float(Platform::ImageFilters::noiseLevelRange.clamped(level));
    adjustmentsChanged();
}

void EditPictureView::adjustmentsChanged()
{
    // While a slider moves the preview is made at half the size, so each step
    // shows at once; once it rests, the full preview follows.
    previewIsCurrent_ = false;
    adjustingPreview_ = true;
    Platform::RunLoop::main().performAfterDelay(this, QStringLiteral("refinePreview"),
                                                EditPictureViewDetail::refinePreviewDelay, [this] {
                                                    adjustingPreview_ = false;
                                                    previewIsCurrent_ = false;
                                                    setNeedsDisplay(true);
                                                });
    setNeedsDisplay(true);
}

bool EditPictureView::hasNeutralAdjustments() const
{
    using namespace Platform::ImageFilters;
    return EditPictureViewDetail::sameValue(hueAngle_, float(hueAngleRange.start))
        && EditPictureViewDetail::sameValue(brightness_, float(gammaPowerRange.start))
        && EditPictureViewDetail::sameValue(sharpness_, float(sharpnessRange.start))
        && EditPictureViewDetail::sameValue(noiseReduction_, float(noiseLevelRange.start));
}

void EditPictureView::setRectToCrop(const QRectF& rect)
{
    if (image_.isNull())
        return;
    // Moving the whole rectangle to its own origin applies the clamps alone.
    rectToCrop_ = PictureEditGeometry::draggedCropRect(rect.normalized(), PictureEditGeometry::WholeRectangle,
                                                       rect.normalized().topLeft(), QSizeF(image_.size()));
    setNeedsDisplay(true);
}

QImage EditPictureView::filteredImage(const QImage& image) const
{
    if (image.isNull() || hasNeutralAdjustments())
        return image;
    // Hue, then gamma, then noise reduction with sharpening; each filter at
    // its neutral value hands its input through untouched.
    const float hue = hueAngle_;
    const float power = brightness_;
    const float noise = noiseReduction_;
    const float sharpness = sharpness_;
    return EditPictureViewDetail::filteredInStrips(image, [=](const QImage& part) {
        QImage result = Platform::ImageFilters::hueRotation(part, hue);
        result = Platform::ImageFilters::gamma(result, power);
        return Platform::ImageFilters::noiseReduction(result, noise, sharpness);
    });
}

PictureEdit EditPictureView::pictureEdit() const
{
    PictureEdit edit;
    edit.originalSize = originalSize_;
    edit.quarterTurnsClockwise = quarterTurnsClockwise_;
    edit.cropRect = rectToCrop_;
    // The crop in whole pixels, as the result is cut: regions then move by
    // exactly what the picture lost, and a crop within a pixel of the whole
    // picture is no crop.
    const QRect rows = edit.imageCropRect();
    if (!rows.isEmpty())
        edit.cropRect = QRectF(rows.x(), image_.height() - rows.y() - rows.height(), rows.width(), rows.height());
    return edit;
}

bool EditPictureView::pictureHasBeenAltered() const
{
    if (image_.isNull())
        return false;
    return !pictureEdit().isIdentity() || !hasNeutralAdjustments();
}

QImage EditPictureView::croppedImage() const
{
    if (image_.isNull())
        return QImage();
    const QRect crop = pictureEdit().imageCropRect();
    if (crop.isEmpty())
        return QImage();
    // The neighbourhood filters read the pixels around each pixel: filter the
    // crop with a margin of picture around it, so its edges come out as in
    // the whole filtered picture, then cut the margin off.
    const int reach = EditPictureViewDetail::filterReach;
    const QRect withMargin = crop.adjusted(-reach, -reach, reach, reach).intersected(image_.rect());
    const QImage filtered = filteredImage(image_.copy(withMargin));
    return filtered.copy(crop.translated(-withMargin.topLeft()));
}

QRectF EditPictureView::rectForImage() const
{
    if (image_.isNull())
        return QRectF();
    const double inset = EditPictureViewDetail::imageInset;
    return VLDrawing_GeometryHelper::fittedRectInBounds(bounds().adjusted(inset, inset, -inset, -inset),
                                                       QSizeF(image_.size()));
}

double EditPictureView::imageScaling() const
{
    if (image_.isNull() || image_.width() <= 0)
        return 1.0;
    return rectForImage().width() / double(image_.width());
}

QRectF EditPictureView::cropRectInView() const
{
    const QRectF r = rectForImage();
    const double u = imageScaling();
    return QRectF(r.x() + u * rectToCrop_.x(), r.y() + u * rectToCrop_.y(), u * rectToCrop_.width(),
                  u * rectToCrop_.height());
}

QRectF EditPictureView::rectForSector(int corner) const
{
    const QRectF crop = cropRectInView();
    QPointF point;
    switch (corner) {
    case PictureEditGeometry::LowerLeft:
        point = crop.topLeft(); // the smaller y: the lower edge in this space
        break;
    case PictureEditGeometry::LowerRight:
        point = crop.topRight();
        break;
    case PictureEditGeometry::UpperRight:
        point = crop.bottomRight();
        break;
    case PictureEditGeometry::UpperLeft:
        point = crop.bottomLeft();
        break;
    default:
        return QRectF();
    }
    const double half = EditPictureViewDetail::handleSide / 2;
    return QRectF(point.x() - half, point.y() - half, EditPictureViewDetail::handleSide,
                  EditPictureViewDetail::handleSide);
}

bool EditPictureView::isAnimatingSelection() const
{
    return redrawTimer_ && redrawTimer_->isValid();
}

QSize EditPictureView::previewPixelSize() const
{
    const qreal scale = adjustingPreview_ ? devicePixelRatioF() / 2 : devicePixelRatioF();
    const QSizeF shown = rectForImage().size() * scale;
    const QSize size(int(std::ceil(shown.width())), int(std::ceil(shown.height())));
    return size.boundedTo(reducedImage_.size()).expandedTo(QSize(1, 1));
}

QImage EditPictureView::previewImage() const
{
    if (reducedImage_.isNull())
        return QImage();
    // Kept by the size asked for: the reduced copy may come out a pixel
    // narrower than asked, which must not make every redraw filter anew.
    const QSize size = previewPixelSize();
    if (!previewIsCurrent_ || previewRequestedSize_ != size) {
        preview_ = filteredImage(EditPictureViewDetail::reducedCopy(reducedImage_, size));
        previewRequestedSize_ = size;
        previewIsCurrent_ = true;
    }
    return preview_;
}

void EditPictureView::redraw()
{
    ++selectionPhase_;
    // Only around the crop line: the dashes travel, the picture stays.
    const QRectF dirty = Platform::Drawing::integralRect(cropRectInView()).adjusted(-10, -10, 10, 10);
    setNeedsDisplayInRect(dirty);
}

void EditPictureView::drawRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    drawBackground();
    drawImage();
    drawSelection();
}

void EditPictureView::drawBackground() const
{
    NSBezierPathAdditions::fillPath(Platform::BezierPath::bezierPathWithRect(bounds()),
                                    Platform::Colors::colorWithCalibratedWhite(0.6, 1.0),
                                    Platform::Colors::whiteColor());
}

void EditPictureView::drawImage()
{
    const QImage preview = previewImage();
    if (preview.isNull())
        return;
    Platform::Images::drawInRect(preview, rectForImage(), QRectF(), Platform::CompositingOperation::SourceAtop, 1.0);
}

void EditPictureView::drawSelection() const
{
    if (image_.isNull())
        return;
    const QRectF crop = cropRectInView();
    const double cx = std::ceil(crop.x());
    const double cy = std::ceil(crop.y());
    const double cw = std::ceil(crop.width());
    const double ch = std::ceil(crop.height());
    const double B = bounds().width();
    const double H = bounds().height();

    Platform::GraphicsContext* context = Platform::GraphicsContext::current();
    if (!context)
        return;
    Platform::GraphicsContext::saveGraphicsState();
    context->setCompositingOperation(Platform::CompositingOperation::SourceOver);
    Platform::Colors::setFill(Platform::Colors::colorWithCalibratedWhite(0.0, 0.55));
    const QRectF bands[] = {
        QRectF(0, 0, B, cy),
        QRectF(0, cy + ch, B, std::ceil(H - (cy + ch))),
        QRectF(0, cy, cx, ch),
        QRectF(cx + cw, cy, std::ceil(B - (cx + cw)), ch),
    };
    for (const QRectF& band : bands)
        if (band.width() > 0 && band.height() > 0)
            Platform::Drawing::rectFill(band);

    // The line's shadow (black at 0.4, one point right and down, softened by
    // a point) is the same dashes stroked a point wider underneath: a blurred
    // layer would cost the whole picture's area at every animation step.
    const QRectF lineRect(cx, cy, cw, ch);
    Platform::BezierPath shadowLine = Platform::BezierPath::bezierPathWithRect(lineRect.translated(1, -1));
    shadowLine.setLineWidth(4);
    shadowLine.setLineDash({8, 8}, selectionPhase_);
    Platform::Colors::setStroke(Platform::Colors::colorWithCalibratedWhite(0.0, 0.4));
    shadowLine.stroke();
    Platform::BezierPath line = Platform::BezierPath::bezierPathWithRect(lineRect);
    line.setLineWidth(3);
    line.setLineDash({8, 8}, selectionPhase_);
    Platform::Colors::setStroke(Platform::Colors::whiteColor());
    line.stroke();

    const QImage handle = EditPictureViewDetail::handleImage(devicePixelRatioF());
    const double half = EditPictureViewDetail::handleSide / 2;
    for (const QPointF& corner : {QPointF(cx, cy), QPointF(cx, cy + ch), QPointF(cx + cw, cy + ch), QPointF(cx + cw, cy)})
        Platform::Images::drawInRect(handle, QRectF(corner.x() - half, corner.y() - half, 2 * half, 2 * half));
    Platform::GraphicsContext::restoreGraphicsState();
}

QPointF EditPictureView::pointForEvent(const Platform::Event& event) const
{
    return convertPointFromView(event.locationInWindow(), nullptr);
}

void EditPictureView::mouseDown(const Platform::Event& event)
{
    clickedSector_ = PictureEditGeometry::NoSector;
    if (image_.isNull())
        return;
    const QPointF point = pointForEvent(event);
    // Handles first: a handle square reaching into the rectangle holds the
    // corner, not the rectangle.
    for (int corner = PictureEditGeometry::LowerLeft; corner <= PictureEditGeometry::UpperLeft; ++corner) {
        const QRectF square = rectForSector(corner);
        if (square.contains(point)) {
            clickedSector_ = corner;
            clickDelta_ = point - square.center();
            return;
        }
    }
    const QRectF crop = cropRectInView();
    if (crop.contains(point)) {
        clickedSector_ = PictureEditGeometry::WholeRectangle;
        clickDelta_ = point - crop.topLeft();
    }
}

void EditPictureView::mouseDragged(const Platform::Event& event)
{
    if (image_.isNull() || clickedSector_ == PictureEditGeometry::NoSector)
        return;
    const double u = imageScaling();
    if (u <= 0)
        return;
    const QPointF q = (pointForEvent(event) - rectForImage().topLeft() - clickDelta_) / u;
    rectToCrop_ = PictureEditGeometry::draggedCropRect(rectToCrop_, clickedSector_, q, QSizeF(image_.size()));
    setNeedsDisplay(true);
}

void EditPictureView::mouseUp(const Platform::Event& event)
{
    Q_UNUSED(event);
    clickedSector_ = PictureEditGeometry::NoSector;
}

#include "moc_EditPictureView.cpp"
