/*
 * Shows a row of pictures with one facing the user and the others turned aside, above a label with
 * a button at either end. Picture clicks, the buttons, arrow keys and sideways scrolling lead to
 * setFrontPictureIndex, which clamps the index, lays out the row and refreshes the label and
 * buttons. The layout queues nearby pictures that still need an image, and a repeating timer
 * fetches them from the data source one at a time. A picture layer draws from a prepared backing
 * image; large pictures are scaled on a worker thread whose result is taken over on the main
 * thread.
 */
#include "Classes/Media/ImagesViewer.h"

#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/DragAndDrop.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QThreadPool>

#include <atomic>
#include <cmath>

namespace ImagesViewerDetail {

const QString kReflectionKey = QStringLiteral("imagesViewerReflectionEnabled");

// Side pictures: turned by this many radians about the vertical axis, scaled
// and pushed outwards along their own x axis.
constexpr double kSideRotation = 1.2;
constexpr double kSideScale = 0.8;
constexpr double kSideTranslation = 40;
constexpr double kPerspective = -0.001;

// QMatrix4x4::rotate takes degrees, while the side angle above is in radians: 1.2 becomes about
// 68.75.
constexpr double kDegreesPerRadian = 180.0 / M_PI;

// rotation, then scale, then translation, each applied to the transform
// before (so a point is translated first, then scaled, then turned). The
// layers flatten each transform on its own, so the container's perspective
// cannot reach the depth a turn gives a picture: the side transform carries
// the same perspective itself, about the picture's centre, and the outer edge
// of a turned picture comes out taller than its inner edge.
QMatrix4x4 sideTransform(bool rightOfFront)
{
    QMatrix4x4 m;
    // The perspective entry has to go in before the turn, because it divides by the depth the turn
    // produces. For a picture right of the front, a point 60 right of its centre is pushed to 100,
    // scaled to 80 and turned to x 29, depth 75; the divisor is 1 - 0.075, so it is drawn about 8
    // percent larger.
    m(3, 2) = float(kPerspective);
    m.rotate(float((rightOfFront ? -kSideRotation : kSideRotation) * kDegreesPerRadian), 0, 1, 0);
    m.scale(float(kSideScale), float(kSideScale), 1);
    m.translate(float(rightOfFront ? kSideTranslation : -kSideTranslation), 0, 0);
    return m;
}

// Brightening of a picture: a white copy of the picture's silhouette laid
// over it, as opaque as the brightening, so that it fades with the
// transaction's animation. Never hit: clicks go to the picture beneath.
class WhiteVeilLayer : public Platform::Layer {
public:
    explicit WhiteVeilLayer(const QImage* silhouette) : silhouette_(silhouette) {}
    bool containsPoint(const QPointF& point) const override
    {
        Q_UNUSED(point);
        return false;
    }
    void drawInContext(Platform::GraphicsContext& context) override
    {
        Q_UNUSED(context);
        // Until a backing has been prepared, or after it was dropped off screen, the silhouette is
        // null and the veil paints nothing.
        if (silhouette_->isNull()) return;
        Platform::Drawing::drawImage(*silhouette_, bounds());
    }

private:
    const QImage* silhouette_; // the owning picture layer's
};

} // namespace ImagesViewerDetail

// MARK: - ImagesViewerPictureLayer

// A scaling of a large picture running on a worker thread. Only the worker
// touches source and result until it posts back; the layer pointer and the
// cancelled flag are used on the main thread only.
struct ImagesViewerPictureLayer::ScaleJob {
    QImage source;
    QSize size;
    ImagesViewerPictureLayer* layer = nullptr;
    bool cancelled = false;
};

ImagesViewerPictureLayer::ImagesViewerPictureLayer(ImagesViewer* viewer) : imagesViewer_(viewer)
{
    setNeedsDisplayOnBoundsChange(true);
    // The veil keeps a pointer to this layer's silhouette_ member, so the member may be reassigned
    // freely, but the veil must not be used once this layer is gone.
    whiteVeil_ = Platform::make<ImagesViewerDetail::WhiteVeilLayer>(&silhouette_);
    whiteVeil_->setAutoresizingMask(Platform::kCALayerWidthSizable | Platform::kCALayerHeightSizable);
    whiteVeil_->setOpacity(0.3);
    addSublayer(whiteVeil_.get());
}

ImagesViewerPictureLayer::~ImagesViewerPictureLayer()
{
    // The worker cannot be stopped, but it shares ownership of the job, so the job outlives this
    // layer. The flag makes the queued hand-back return before it touches the dead layer pointer.
    if (scaleJob_) scaleJob_->cancelled = true;
}

void ImagesViewerPictureLayer::setImagesViewer(ImagesViewer* viewer)
{
    // The viewer passes null when it drops a layer or is destroyed. From then on index() is -1, no
    // data source is asked and clicks are declined, so a layer still referenced elsewhere does not
    // reach a dead viewer.
    imagesViewer_ = viewer;
}

int ImagesViewerPictureLayer::index() const
{
    if (!imagesViewer_) return -1;
    // The position is searched for on each call instead of being stored, so it cannot go stale
    // when the viewer rebuilds its list.
    const auto& layers = imagesViewer_->pictureLayers();
    for (qsizetype i = 0; i < layers.size(); ++i)
        if (layers[i].get() == this) return int(i);
    return -1;
}

void ImagesViewerPictureLayer::queryImageFromDataSource()
{
    cachedImage_ = QImage();
    // The scaled copy must go together with the picture: prepareBacking() reuses it on matching
    // pixel size alone and would otherwise show the old picture for a new one of the same shape. A
    // running job is cancelled for the same reason, as its late result would replace the new
    // picture.
    scaledImage_ = QImage();
    if (scaleJob_) {
        scaleJob_->cancelled = true;
        scaleJob_.reset();
    }
    invalidateBacking();
    ImagesViewerProtocol* source = imagesViewer_ ? imagesViewer_->dataSource() : nullptr;
    const int i = index();
    if (source && i >= 0) cachedImage_ = source->imageForIndex(i);
    setNeedsDisplay();
}

void ImagesViewerPictureLayer::setWhitePointAdjustment(double adjustment)
{
    // The veil's opacity animates with the transaction, as the picture turns.
    whiteVeil_->setOpacity(adjustment);
}

void ImagesViewerPictureLayer::reflectionSettingDidChange()
{
    invalidateBacking();
    setNeedsDisplay();
}

void ImagesViewerPictureLayer::invalidateBacking()
{
    backingValid_ = false;
}

bool ImagesViewerPictureLayer::mouseDown(const Platform::Event& event)
{
    Q_UNUSED(event);
    if (!imagesViewer_) return false;
    // Bringing the picture to the front here is what lets mouseDoubleClick() report the front
    // index: the first click of the pair has already made this picture the front one.
    imagesViewer_->setFrontPictureIndex(index());
    return true;
}

bool ImagesViewerPictureLayer::mouseDoubleClick(const QPointF& point, bool inside, bool mouseDraggedAfterDown)
{
    Q_UNUSED(point);
    Q_UNUSED(inside);
    if (mouseDraggedAfterDown || !imagesViewer_) return false;
    ImagesViewerProtocol* source = imagesViewer_->dataSource();
    return source && source->imageAtIndexDoubleClicked(imagesViewer_->frontPictureIndex());
}

bool ImagesViewerPictureLayer::containsPoint(const QPointF& point) const
{
    // Once a picture or placeholder has been laid out, only its own rectangle takes clicks; the
    // empty space beside it and the reflection below let them through. Before that the layer's
    // whole area counts.
    if (usedRectForImageIsValid_) return usedRectForImage_.contains(point);
    return Layer::containsPoint(point);
}

QRectF ImagesViewerPictureLayer::pictureRectForImageSize(const QSizeF& size) const
{
    const QRectF b = bounds();
    const double w = b.width();
    const double h = b.height();
    // Pictures are fitted into the upper half of the layer, the lower half being left for the
    // reflection. The fitted y is then replaced by the middle line, so wide pictures stand on it
    // instead of floating. In bounds of 160 by 320, a 400 by 200 picture becomes 160 by 80 with
    // its lower edge at y 160.
    const QRectF fitted = VLDrawing_GeometryHelper::fittedRectInBounds(QRectF(0, h / 2, w, h / 2), size);
    return QRectF(std::round(fitted.x()), std::round(h / 2), std::round(fitted.width()), std::round(fitted.height()));
}

double ImagesViewerPictureLayer::backingScale() const
{
    // The window's backing scale, as every layer the viewer delegates for.
    return std::max(1.0, imagesViewer_ ? imagesViewer_->devicePixelRatioF() : contentsScale());
}

void ImagesViewerPictureLayer::prepareBacking()
{
    // Marked valid before anything can return early, so that a layer with empty bounds or an empty
    // picture rectangle counts as prepared. The reflection setting and scale are recorded too,
    // because drawInContext() compares them with the current ones to notice a change.
    backingValid_ = true;
    backingReflection_ = ImagesViewer::reflectionEnabled();
    backingScale_ = backingScale();
    backing_ = QImage();
    silhouette_ = QImage();
    const QRectF b = bounds();
    if (b.isEmpty()) return;
    const double scale = backingScale_;
    auto pixelsFor = [scale](const QRectF& rect) {
        // At least one pixel each way, since a very flat picture can round to zero and scaling to
        // an empty size gives a null image.
        return QSize(std::max(1, int(std::lround(rect.width() * scale))), std::max(1, int(std::lround(rect.height() * scale))));
    };

    QRectF rect;
    QImage scaled;
    if (!cachedImage_.isNull()) {
        rect = pictureRectForImageSize(cachedImage_.size());
        // The rectangle of the real picture is recorded even while only a placeholder can be
        // drawn, so hit testing already follows the final shape.
        usedRectForImage_ = rect;
        usedRectForImageIsValid_ = true;
        if (rect.isEmpty()) return;
        const QSize pixels = pixelsFor(rect);
        // A copy of the right size is reused, so switching the reflection on or off repaints the
        // backing without scaling again. This is also how a worker's result gets in: it is stored
        // in scaledImage_ and found here on the next draw.
        if (scaledImage_.size() == pixels) {
            scaled = scaledImage_;
        } else if (qint64(cachedImage_.width()) * cachedImage_.height() > kLargeImagePixels) {
            // Too large to scale in a frame: a worker makes the copy, and the
            // placeholder (if any) stands in until it arrives.
            if (!scaleJob_ || scaleJob_->size != pixels) {
                // This runs on each draw while scaling is under way, so a job of the same size is
                // left to finish. One for another size is cancelled and replaced, and its result
                // is ignored when it arrives.
                if (scaleJob_) scaleJob_->cancelled = true;
                auto job = std::make_shared<ScaleJob>();
                job->source = cachedImage_;
                job->size = pixels;
                job->layer = this;
                scaleJob_ = job;
                // The lambda captures the shared job and not this layer, so the layer may be
                // destroyed while the worker runs. The result is posted to the application object,
                // which makes the inner lambda run on the main thread, where the cancelled flag
                // can be tested without a lock.
                QThreadPool::globalInstance()->start([job] {
                    QImage result = job->source.scaled(job->size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [job, result] {
                            if (job->cancelled || !job->layer) return;
                            ImagesViewerPictureLayer* layer = job->layer;
                            // Cleared before the redraw is requested, so that the layer no longer
                            // counts as scaling. The job itself stays alive through the lambda's
                            // own reference.
                            layer->scaleJob_.reset();
                            layer->scaledImage_ = result;
                            layer->invalidateBacking();
                            layer->setNeedsDisplay();
                        },
                        Qt::QueuedConnection);
                });
            }
        } else {
            scaled = cachedImage_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            scaledImage_ = scaled;
        }
    }
    // Reached without a copy in two cases: there is no picture yet, or the worker is still busy.
    // If there is no placeholder either, the backing stays null and nothing is drawn.
    if (scaled.isNull()) {
        ImagesViewerProtocol* source = imagesViewer_ ? imagesViewer_->dataSource() : nullptr;
        const int i = index();
        const QImage placeholder = source && i >= 0 ? source->placeholderImageForIndex(i) : QImage();
        if (placeholder.isNull()) return;
        rect = pictureRectForImageSize(placeholder.size());
        // A placeholder sets the clickable rectangle only when there is no real picture, whose
        // shape would otherwise be overwritten.
        if (cachedImage_.isNull()) {
            usedRectForImage_ = rect;
            usedRectForImageIsValid_ = true;
        }
        if (rect.isEmpty()) return;
        scaled = placeholder.scaled(pixelsFor(rect), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    // The backing holds the layer's bounds in device pixels, top row first.
    const double w = b.width();
    const double h = b.height();
    backing_ = QImage(QSize(int(std::ceil(w * scale)), int(std::ceil(h * scale))), QImage::Format_ARGB32_Premultiplied);
    backing_.fill(Qt::transparent);
    QPainter p(&backing_);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture stands on the middle line (y up: from h/2 to h/2 + height).
    const QRectF picture(rect.x(), h - rect.y() - rect.height(), rect.width(), rect.height());
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(picture, scaled);
    if (backingReflection_) {
        // Its mirror image just below the middle line, under a white veil
        // that lets a quarter of the picture through.
        const QRectF mirror(rect.x(), h / 2, rect.width(), rect.height());
        p.save();
        // Moving by top plus bottom and then flipping maps y to top + bottom - y, which mirrors
        // within the same rectangle. For a mirror from 160 to 240, row 160 goes to 240 and back,
        // so the picture's lowest row touches the middle line.
        p.translate(0, mirror.top() + mirror.bottom());
        p.scale(1, -1);
        p.drawImage(mirror, scaled);
        p.restore();
        // SourceAtop keeps the transparency already there, so the white and the second, fainter
        // copy land only where the first mirrored copy left pixels. An opaque black pixel ends as
        // three quarters white, a light grey, and a transparent corner stays transparent.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(mirror, Qt::white);
        p.setOpacity(0.25);
        p.save();
        p.translate(0, mirror.top() + mirror.bottom());
        p.scale(1, -1);
        p.drawImage(mirror, scaled);
        p.restore();
        p.setOpacity(1);
    }
    p.end();
    // Set only after painting: the painter was scaled by hand, and a ratio on the image beforehand
    // would have scaled the drawing twice.
    backing_.setDevicePixelRatio(scale);
    // The white veil covers exactly what was drawn.
    silhouette_ = backing_.copy();
    QPainter veil(&silhouette_);
    // SourceIn replaces the colour by white but keeps each pixel's opacity, so the veil has soft
    // edges wherever the picture has them.
    veil.setCompositionMode(QPainter::CompositionMode_SourceIn);
    veil.fillRect(silhouette_.rect(), Qt::white);
    veil.end();
}

bool ImagesViewerPictureLayer::isOnScreen() const
{
    const Platform::Layer* container = superlayer();
    if (!container) return true;
    // The values now on show are used instead of the final ones, so a picture sliding through
    // during an animation is still drawn. The container's sideways shift is added because it moves
    // the whole row. With a container 400 wide and a layer of 160, centres between -160 and 560
    // count as on screen.
    const Platform::LayerValues own = presentationValues();
    const Platform::LayerValues shown = container->presentationValues();
    const double x = own.position.x() + shown.sublayerTransform(0, 3);
    const double width = shown.bounds.width();
    return std::abs(x - width / 2) < width / 2 + own.bounds.width();
}

void ImagesViewerPictureLayer::drawInContext(Platform::GraphicsContext& context)
{
    Q_UNUSED(context);
    if (!isOnScreen()) {
        // Pictures out of sight give up their two backing-sized images but keep the picture and
        // its scaled copy, so coming back needs a repaint and no new query.
        backing_ = QImage();
        silhouette_ = QImage();
        backingValid_ = false;
        return;
    }
    // Without a picture drawn the placeholder is asked for at every draw.
    if (!backingValid_ || needsToQueryImage() || isScalingImage() || backingReflection_ != ImagesViewer::reflectionEnabled()
        || backingScale_ != backingScale())
        prepareBacking();
    if (backing_.isNull()) return;
    Platform::GraphicsContext::saveGraphicsState();
    Platform::Drawing::drawImage(backing_, bounds());
    Platform::GraphicsContext::restoreGraphicsState();
}

// MARK: - ImagesViewer

ImagesViewer::ImagesViewer(const QRectF& frame, QWidget* parent) : BaseCALayerNSView(frame, parent)
{
    build();
}

ImagesViewer::ImagesViewer(QObject* parent)
    : BaseCALayerNSView(QRectF(0, 0, 400, 250), qobject_cast<QWidget*>(parent))
{
    build();
}

ImagesViewer::~ImagesViewer()
{
    stopCheckForLayersNeedingImagesTimer();
    picturesToQueryImages_.clear();
    // A layer may be referenced from elsewhere and outlive the viewer, so each is cut loose from
    // it here.
    for (const auto& layer : pictureLayers_) layer->setImagesViewer(nullptr);
}

void ImagesViewer::build()
{
    using namespace Platform;
    setFocusPolicy(Qt::ClickFocus); // accepts first responder: the arrow keys
    const QRectF b = bounds();
    const double w0 = b.width();
    const double h0 = b.height();

    picturesContainerLayer_ = Layer::layer();
    picturesContainerLayer_->setFrame(QRectF(0, 0, w0, h0));
    hostLayer()->addSublayer(picturesContainerLayer_.get());
    picturesContainerLayer_->setNeedsDisplay();

    labelLayer_ = AdvancedTextLayer::layer();
    // The label leaves 28 points free on either side, which the 24-point buttons with their
    // 4-point margin fill exactly.
    labelLayer_->setFrame(QRectF(28, 4, w0 - 56, 20));
    labelLayer_->setAutoresizingMask(kCALayerWidthSizable | kCALayerMaxYMargin);
    labelLayer_->setAlignment(1);
    labelLayer_->setLineBreakMode(5);
    labelLayer_->setFont(Fonts::systemFontOfSize(12));
    labelLayer_->setColor(Qt::black);
    labelLayer_->setTextShadowColor(Qt::black);
    labelLayer_->setTextShadowOffset(QSizeF(1, -1));
    labelLayer_->setTextShadowOpacity(0.25);
    labelLayer_->setTextShadowBlurRadius(2);
    labelLayer_->setDelegate(this);
    hostLayer()->addSublayer(labelLayer_.get());

    backButton_ = ButtonLayer::layer();
    backButton_->setImage(Images::imageNamed(QStringLiteral("SmallBackButton")));
    backButton_->setTarget(this);
    backButton_->setAction(QStringLiteral("backButtonClicked:"));
    backButton_->setFrame(QRectF(4, 4, 24, 24));
    forwardButton_ = ButtonLayer::layer();
    forwardButton_->setImage(Images::imageNamed(QStringLiteral("SmallForwardButton")));
    forwardButton_->setTarget(this);
    forwardButton_->setAction(QStringLiteral("forwardButtonClicked:"));
    forwardButton_->setFrame(QRectF(w0 - 28, 4, 24, 24));
    forwardButton_->setAutoresizingMask(kCALayerMinXMargin);
    for (ButtonLayer* button : {backButton_.get(), forwardButton_.get()}) {
        // Lifts the buttons far in front of the pictures, which share the depth order around zero.
        button->setZPosition(1000);
        button->setDelegate(this);
        hostLayer()->addSublayer(button);
    }

    // One observation per viewer redraws all its pictures when the setting changes.
    UserDefaults::standardUserDefaults()->addObserver(
        this, ImagesViewerDetail::kReflectionKey, KeyValueObservingOptionNew,
        [this](KeyValueCoding*, const QString&, const KeyValueChange&) {
            for (const auto& layer : pictureLayers_) layer->reflectionSettingDidChange();
        });
}

bool ImagesViewer::reflectionEnabled()
{
    // On unless switched off (the application registers the same default).
    const QVariant value = Platform::UserDefaults::standardUserDefaults()->objectForKey(ImagesViewerDetail::kReflectionKey);
    return !value.isValid() || value.toBool();
}

void ImagesViewer::setDataSource(ImagesViewerProtocol* dataSource)
{
    // Only stores the source. Label, splash layer and drag types are asked for at the next
    // setFrontPictureIndex(), which setNumberOfPictures() also calls, so set the source before the
    // count.
    dataSource_ = dataSource;
}

void ImagesViewer::viewFrameDidChange(const QRectF& frame)
{
    Q_UNUSED(frame);
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    // The container must have its new size first, as updateLayerPositions() derives all measures
    // from its bounds.
    picturesContainerLayer_->setFrame(bounds());
    updateLayerPositions();
    Platform::Transaction::commit();
}

void ImagesViewer::setNumberOfPictures(int count)
{
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    numberOfPictures_ = count;
    // All layers are replaced even when the count is unchanged, which drops their images, so this
    // also serves to reload. The queue is emptied too, or the timer would go on querying detached
    // layers.
    for (const auto& layer : pictureLayers_) {
        layer->removeFromSuperlayer();
        layer->setImagesViewer(nullptr);
    }
    pictureLayers_.clear();
    picturesToQueryImages_.clear();
    for (int i = 0; i < count; ++i) {
        auto layer = ImagesViewerPictureLayer::initWithImagesViewer(this);
        layer->setDelegate(this);
        layer->setContentsScale(devicePixelRatioF());
        pictureLayers_.append(layer);
        picturesContainerLayer_->addSublayer(layer.get());
        layer->setNeedsDisplay();
    }
    // The old index is passed through the setter again, so that it is clamped to the new count and
    // the label and buttons follow.
    setFrontPictureIndex(frontPictureIndex_);
    updateLayerPositions();
    Platform::Transaction::commit();
}

void ImagesViewer::setFrontPictureIndex(int index)
{
    // Observers are told by hand around the change, and they are told even if clamping leaves the
    // index as it was. Callers may pass values out of range: with five pictures, 7 becomes 4 and
    // -1 becomes 0.
    willChangeValueForKey(QStringLiteral("frontPictureIndex"));
    frontPictureIndex_ = index;
    const int count = int(pictureLayers_.size());
    if (frontPictureIndex_ >= count) frontPictureIndex_ = count - 1;
    else if (frontPictureIndex_ < 0) frontPictureIndex_ = 0;
    updateLayerPositions();
    updateLabelAndButtons();
    didChangeValueForKey(QStringLiteral("frontPictureIndex"));
}

void ImagesViewer::backButtonClicked(Platform::Layer* sender)
{
    Q_UNUSED(sender);
    setFrontPictureIndex(frontPictureIndex_ - 1);
}

void ImagesViewer::forwardButtonClicked(Platform::Layer* sender)
{
    Q_UNUSED(sender);
    setFrontPictureIndex(frontPictureIndex_ + 1);
}

void ImagesViewer::updateLayerPositions()
{
    using namespace ImagesViewerDetail;
    const QRectF container = picturesContainerLayer_->bounds();
    const double height = container.height();
    const double width = container.width();

    Platform::Transaction::begin();
    Platform::Transaction::setAnimationDuration(0.4);
    // The whole layout follows from the height. At 250 high w is 200, the front picture takes 200
    // along the row and each side picture 40, so they overlap. With five pictures and the third in
    // front, the centres fall at 20, 60, 180, 300 and 340.
    const double w = std::round(0.8 * height);
    double x = 0;
    ImagesViewerPictureLayer* frontLayer = nullptr;
    for (int k = 0; k < pictureLayers_.size(); ++k) {
        ImagesViewerPictureLayer* layer = pictureLayers_[k].get();
        // Twice as high as wide: a square for the picture and one below it for the reflection.
        layer->setBounds(QRectF(0, 0, w, 2 * w));
        const int d = std::abs(k - frontPictureIndex_);
        double step;
        if (k == frontPictureIndex_) {
            layer->setTransform(QMatrix4x4());
            layer->setZPosition(0);
            step = w;
            frontLayer = layer;
        } else {
            layer->setTransform(sideTransform(k > frontPictureIndex_));
            layer->setZPosition(d - 30);
            step = w / 5;
        }
        layer->setPosition(QPointF(std::round(x + step / 2), std::round(height / 2 - w / 2.1)));
        x += step;
        // The veil grows with the distance from the front: none at the front, 0.1 for its
        // neighbours, and 0.5 from the fifth picture on.
        layer->setWhitePointAdjustment(std::min(0.5, d / 10.0));
    }
    Platform::Transaction::commit();

    Platform::Transaction::begin();
    Platform::Transaction::setAnimationDuration(1.0);
    QMatrix4x4 sublayer;
    sublayer(3, 2) = float(kPerspective);
    // Shifts the entire row so that the front picture comes to the middle. In a container 400 wide
    // with the front centre at 180 the shift is 20. It has a transaction of its own so that it can
    // glide for longer than the pictures take to turn.
    sublayer.translate(float(width / 2 - (frontLayer ? frontLayer->position().x() : 0)), 0, 0);
    picturesContainerLayer_->setSublayerTransform(sublayer);
    Platform::Transaction::commit();

    // Has to come last, because it judges which pictures are near by the positions just set.
    checkForLayersNeedingImages();
}

void ImagesViewer::updateLabelAndButtons()
{
    checkForRegisteredDraggedTypes();

    QString label;
    // An index of -1 asks the source for the text to show when there are no pictures. If it has
    // none, the label is emptied.
    if (dataSource_)
        if (std::optional<QString> text = dataSource_->labelForImageAtIndex(numberOfPictures_ != 0 ? frontPictureIndex_ : -1))
            label = *text;
    labelLayer_->setString(label);

    // The splash layer is asked for only while none is shown; a source that returns null is asked
    // again at the next update.
    if (pictureLayers_.isEmpty() && !noImagesPresentLayer_ && dataSource_) {
        if (Platform::Ref<Platform::Layer> splash = dataSource_->noImagesPresentSplashLayer()) {
            noImagesPresentLayer_ = splash;
            splash->setContentsScale(hostLayer()->contentsScale());
            splash->setFrame(hostLayer()->bounds().adjusted(40, 40, -40, -40));
            splash->setAutoresizingMask(Platform::kCALayerWidthSizable | Platform::kCALayerHeightSizable);
            hostLayer()->addSublayer(splash.get());
        }
    } else if (!pictureLayers_.isEmpty() && noImagesPresentLayer_) {
        noImagesPresentLayer_->removeFromSuperlayer();
        noImagesPresentLayer_ = nullptr;
    }

    forwardButton_->setEnabled(frontPictureIndex_ < pictureLayers_.size() - 1);
    backButton_->setEnabled(frontPictureIndex_ > 0);
}

void ImagesViewer::checkForRegisteredDraggedTypes()
{
    if (didRegisterForDraggedTypes_ || !dataSource_) return;
    // The types are asked for once in the viewer's life, from the first source present here; a
    // source set later is not asked.
    didRegisterForDraggedTypes_ = true;
    const QStringList types = dataSource_->fileTypesForDragDropOnImagesViewer(this);
    if (!types.isEmpty()) registerForDraggedTypes(types);
}

bool ImagesViewer::isPictureVisible(const ImagesViewerPictureLayer* layer) const
{
    if (!layer || frontPictureIndex_ < 0 || frontPictureIndex_ >= pictureLayers_.size()) return false;
    const double distance = layer->position().x() - pictureLayers_[frontPictureIndex_]->position().x();
    // The front picture ends in the middle, so a full container width either way also takes in
    // pictures up to half a width beyond the edges, which are thus fetched early. At width 400 and
    // steps of 40, that is seven on each side.
    return std::trunc(std::abs(distance)) < picturesContainerLayer_->bounds().width();
}

QList<ImagesViewerPictureLayer*> ImagesViewer::visiblePictures() const
{
    QList<ImagesViewerPictureLayer*> result;
    if (numberOfPictures_ <= 0 || frontPictureIndex_ < 0 || frontPictureIndex_ >= pictureLayers_.size()) return result;
    // The order matters, as it becomes the order of loading: the front picture, then those to the
    // right, then those to the left, nearest first. Centres move steadily away from the front, so
    // the first one too far ends each loop.
    result.append(pictureLayers_[frontPictureIndex_].get());
    for (int k = frontPictureIndex_ + 1; k < pictureLayers_.size(); ++k) {
        if (!isPictureVisible(pictureLayers_[k].get())) break;
        result.append(pictureLayers_[k].get());
    }
    for (int k = frontPictureIndex_ - 1; k >= 0; --k) {
        if (!isPictureVisible(pictureLayers_[k].get())) break;
        result.append(pictureLayers_[k].get());
    }
    return result;
}

void ImagesViewer::checkForLayersNeedingImages()
{
    // The queue is built afresh at each layout, so pictures that have moved out of reach are no
    // longer fetched.
    picturesToQueryImages_.clear();
    for (ImagesViewerPictureLayer* layer : visiblePictures())
        if (layer->needsToQueryImage()) picturesToQueryImages_.append(Platform::Ref<ImagesViewerPictureLayer>(layer));
    if (!picturesToQueryImages_.isEmpty()) startCheckForLayersNeedingImagesTimer();
}

void ImagesViewer::startCheckForLayersNeedingImagesTimer()
{
    // Restarting puts the first query off by another 0.1 seconds, so while the user flicks quickly
    // through the row nothing is loaded until it pauses.
    stopCheckForLayersNeedingImagesTimer();
    picturesToQueryImagesTimer_ = Platform::RunLoop::main().scheduleTimer(
        this, 0.1, true, [this](Platform::Timer&) { queryImageTimerFired(); });
}

void ImagesViewer::stopCheckForLayersNeedingImagesTimer()
{
    if (picturesToQueryImagesTimer_) picturesToQueryImagesTimer_->invalidate();
    picturesToQueryImagesTimer_.reset();
}

void ImagesViewer::queryImageTimerFired()
{
    if (!picturesToQueryImages_.isEmpty()) {
        // One picture per tick, so that a slow data source does not hold up the main thread for
        // the whole queue at once. The reference keeps the layer alive during the query even if
        // the source changes the pictures meanwhile.
        Platform::Ref<ImagesViewerPictureLayer> layer = picturesToQueryImages_.takeFirst();
        layer->queryImageFromDataSource();
    }
    if (picturesToQueryImages_.isEmpty()) stopCheckForLayersNeedingImagesTimer();
}

QList<ImagesViewerPictureLayer*> ImagesViewer::picturesToQueryImages() const
{
    QList<ImagesViewerPictureLayer*> result;
    for (const auto& layer : picturesToQueryImages_) result.append(layer.get());
    return result;
}

bool ImagesViewer::isQueryImagesTimerRunning() const
{
    return picturesToQueryImagesTimer_ && picturesToQueryImagesTimer_->isValid();
}

bool ImagesViewer::mouseDoubleClickInLayer(const Platform::Event& event, Platform::Layer* layer, bool inside,
                                           bool mouseDraggedAfterDown)
{
    auto* picture = dynamic_cast<ImagesViewerPictureLayer*>(CALayerResponder::responderFor(layer));
    if (!picture) return false;
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    return picture->mouseDoubleClick(point, inside, mouseDraggedAfterDown);
}

void ImagesViewer::scrollWheel(const Platform::Event& event)
{
    const double dx = event.deltaX();
    if (dx == 0) {
        // Vertical scrolling belongs to the enclosing view.
        Platform::View::scrollWheel(event);
        return;
    }
    // Small movements add up until they make a whole step. Two events of 2 give 0.67 and then
    // 1.33, which moves by one picture; the remainder is dropped. A single event of 9 moves by
    // three.
    accumulatedScrollWheelDeltaX_ += dx / 3;
    if (std::abs(accumulatedScrollWheelDeltaX_) >= 1) {
        const int steps = int(std::lround(accumulatedScrollWheelDeltaX_));
        accumulatedScrollWheelDeltaX_ = 0;
        setFrontPictureIndex(frontPictureIndex_ - steps);
    }
}

void ImagesViewer::keyDown(const Platform::Event& event)
{
    switch (event.keyCode()) {
    case Platform::KeyCodeLeftArrow:
    case Platform::KeyCodeUpArrow:
        setFrontPictureIndex(frontPictureIndex_ - 1);
        break;
    case Platform::KeyCodeRightArrow:
    case Platform::KeyCodeDownArrow:
        setFrontPictureIndex(frontPictureIndex_ + 1);
        break;
    default:
        break;
    }
}

void ImagesViewer::rightMouseDown(const Platform::Event& event)
{
    if (Platform::Menu* menu = menuForEvent(event)) Platform::Menu::popUpContextMenu(menu, event, this);
}

Platform::Menu* ImagesViewer::menuForEvent(const Platform::Event& event)
{
    if (!dataSource_) return nullptr;
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    auto* picture = dynamic_cast<ImagesViewerPictureLayer*>(CALayerResponder::responderFor(layerAtPoint(point)));
    if (!picture) return nullptr;
    // Gives -1 for a layer that is not among the current pictures, and then no menu is shown.
    const int index = int(pictureLayers_.indexOf(Platform::Ref<ImagesViewerPictureLayer>(picture)));
    if (index < 0) return nullptr;
    return dataSource_->menuForImageAtIndex(index);
}

void ImagesViewer::viewWillMoveToSuperview(QWidget* newSuperview)
{
    if (!newSuperview) stopCheckForLayersNeedingImagesTimer();
}

bool ImagesViewer::event(QEvent* event)
{
    // Qt sends this event after the parent has changed, so parentWidget() is already the new one.
    // Without a parent the image timer stops; the next layout starts it again if pictures are
    // still waiting.
    if (event->type() == QEvent::ParentChange) viewWillMoveToSuperview(parentWidget());
    return BaseCALayerNSView::event(event);
}

QStringList ImagesViewer::draggedFileNames(Platform::DraggingInfo& info)
{
    const QVariant list = info.draggingPasteboard().propertyListForType(Platform::Pasteboard::FilenamesPboardType);
    // Gives an empty list when the pasteboard holds no file names.
    return list.toStringList();
}

Platform::DragOperation ImagesViewer::draggingEntered(Platform::DraggingInfo& info)
{
    if (dataSource_ && !dataSource_->areFilesNamesValidForDrop(draggedFileNames(info), this))
        return Platform::DragOperationNone;
    return Platform::DragOperationCopy;
}

void ImagesViewer::draggingExited(Platform::DraggingInfo& info)
{
    Q_UNUSED(info);
}

bool ImagesViewer::performDragOperation(Platform::DraggingInfo& info)
{
    if (!dataSource_) return false;
    return dataSource_->filesNamesDropped(draggedFileNames(info), this);
}

QVariant ImagesViewer::actionForLayer(Platform::Layer* layer, QString key)
{
    // The null action suppresses the default animation, so a new label text appears at once
    // instead of fading in. For other layers and keys the empty value leaves the usual behaviour.
    if (layer == labelLayer_.get() && key == QLatin1String("contents")) return Platform::Layer::nullAction();
    return {};
}

QVariant ImagesViewer::valueForKey(const QString& key) const
{
    if (key == QLatin1String("numberOfPictures")) return numberOfPictures_;
    if (key == QLatin1String("frontPictureIndex")) return frontPictureIndex_;
    return KeyValueCoding::valueForKey(key);
}

bool ImagesViewer::automaticallyNotifiesObserversForKey(const QString& key) const
{
    // setFrontPictureIndex() sends its own notifications, and automatic ones would tell observers
    // twice.
    if (key == QLatin1String("frontPictureIndex")) return false;
    return KeyValueCoding::automaticallyNotifiesObserversForKey(key);
}

#include "moc_ImagesViewer.cpp"
