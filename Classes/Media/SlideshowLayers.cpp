/*
 * Draws the parts of a slideshow as layers: the backdrop, the control box, one framed picture per
 * medium and the caption box. The slideshow view is the shared state. The layers read its options,
 * index and pause state through a guarded pointer, and the control box sends button presses back
 * to it as calls. Control box and caption change only when told to, through update, setObject or
 * updateContentsAndSize. The picture layer works out its place on each drawing and reads the
 * caption layer's box to stay clear of it. Coordinates have y growing upwards, so a rectangle's
 * top() is its lower edge on screen.
 */
#include "Classes/Media/SlideshowLayers.h"

#include "Classes/Media/SlideshowView.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/NarrativeReportGenerator.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Gradient.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Shadow.h"

#include <algorithm>
#include <cmath>

namespace SlideshowLayersDetail {

QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key));
}

QImage image(const QString& name)
{
    return Platform::Images::imageNamed(name);
}

// Alpha runs from 0 (clear) to 1 (opaque).
QColor blackWithAlpha(double alpha)
{
    QColor color(Qt::black);
    color.setAlphaF(float(alpha));
    return color;
}

QColor whiteWithAlpha(double alpha)
{
    QColor color(Qt::white);
    color.setAlphaF(float(alpha));
    return color;
}

// Saves the current context's state for one drawing pass and restores it
// whichever way the pass ends.
struct GraphicsStateScope {
    GraphicsStateScope() { Platform::GraphicsContext::saveGraphicsState(); }
    ~GraphicsStateScope() { Platform::GraphicsContext::restoreGraphicsState(); }
    // A copy would restore the same saved state twice and unbalance the context's stack, so
    // copying is ruled out.
    GraphicsStateScope(const GraphicsStateScope&) = delete;
    GraphicsStateScope& operator=(const GraphicsStateScope&) = delete;
};

} // namespace SlideshowLayersDetail

// MARK: - SlideshowBackgroundLayer

SlideshowBackgroundLayer::SlideshowBackgroundLayer(SlideshowView* slideshowView) : slideshowView_(slideshowView)
{
    // The shading spans the whole bounds, so a new size needs a new drawing rather than a
    // stretched old one.
    setNeedsDisplayOnBoundsChange(true);
}

void SlideshowBackgroundLayer::drawInContext(Platform::GraphicsContext& context)
{
    using namespace SlideshowLayersDetail;
    GraphicsStateScope state;
    // The value -1 means not drawn yet. The first drawing settles the choice for the life of the
    // layer, and without a view it settles on dark grey.
    if (drawnBackground_ < 0)
        drawnBackground_ = slideshowView_ ? slideshowView_->background() : int(SlideshowView::BackgroundDarkGrey);
    const int background = drawnBackground_;
    const QRectF rect = bounds();
    // Plain black gets no shading, which would not show on it. The early return still restores the
    // graphics state through the scope object.
    if (background == SlideshowView::BackgroundBlack) {
        Platform::Colors::setFill(Qt::black);
        Platform::Drawing::rectFill(rect);
        return;
    }
    // Any value other than black or white ends up as dark grey, so an unexpected stored number
    // still gives a backdrop.
    Platform::Colors::setFill(background == SlideshowView::BackgroundWhite ? QColor(Qt::white) : QColor(64, 64, 64));
    Platform::Drawing::rectFill(rect);
    // At -90 degrees location 0 is the top edge and 1 the bottom one.
    const Platform::Gradient shading({blackWithAlpha(0.25), blackWithAlpha(0), blackWithAlpha(0.5)}, {0, 0.5, 1});
    // The black tint lies over the fill: grey 64 becomes about 48 at the top edge, stays 64 in the
    // middle and falls to 32 at the bottom.
    shading.drawInRect(rect, -90, &context);
}

// MARK: - SlideshowControllerLayer

SlideshowControllerLayer::SlideshowControllerLayer(SlideshowView* slideshowView) : slideshowView_(slideshowView)
{
    using namespace SlideshowLayersDetail;
    // The bounds must be set before buildButtonLayers runs, because it places every button from
    // their width and height.
    setBounds(QRectF(0, 0, kWidth, kHeight));
    setBackgroundColor(blackWithAlpha(0.5));
    setCornerRadius(10);
    setBorderColor(whiteWithAlpha(0.75));
    setBorderWidth(2);
    setShadowColor(Qt::black);
    setShadowOpacity(1);
    setShadowRadius(5);
    // With y growing upwards the negative height drops the shadow downwards, to the lower right.
    setShadowOffset(QSizeF(5, -5));
    buildButtonLayers();
}

// Lays the sublayers out from the box's size. For 300 by 100 the three picture buttons sit at y 42
// to 74, with previous at x 16, play or pause at 134 and next at 252, which leaves 16 points free
// at both sides. The play or pause button gets no picture and the counter no text here; the first
// update supplies both.
void SlideshowControllerLayer::buildButtonLayers()
{
    using namespace SlideshowLayersDetail;
    const double w = bounds().width();
    const double h = bounds().height();

    closeButtonLayer_ = TextButtonLayer::layer();
    closeButtonLayer_->setFrame(QRectF(w / 2 - 100, 10, 200, 12));
    closeButtonLayer_->setTitle(text("_SlideshowControllerLayer_QuitFullscreen"));
    closeButtonLayer_->setTitleFontSize(11);
    closeButtonLayer_->setTitleColor(Qt::white);
    // The flexible margins left, right and above keep the button centred and at its fixed distance
    // from the bottom edge if the box is resized.
    closeButtonLayer_->setAutoresizingMask(Platform::kCALayerMinXMargin | Platform::kCALayerMaxXMargin
                                           | Platform::kCALayerMaxYMargin);
    // The handlers capture a plain pointer to this layer, so the buttons must not be pressed once
    // it is gone.
    closeButtonLayer_->setActionHandler([this](Platform::Layer*) { closeButtonPressed(); });
    addSublayer(closeButtonLayer_.get());

    nextButtonLayer_ = ButtonLayer::layer();
    nextButtonLayer_->setFrame(QRectF(w - 48, h / 2 - 8, 32, 32));
    nextButtonLayer_->setImage(image(QStringLiteral("SlideshowNextButton")));
    nextButtonLayer_->setActionHandler([this](Platform::Layer*) { nextButtonPressed(); });
    addSublayer(nextButtonLayer_.get());

    previousButtonLayer_ = ButtonLayer::layer();
    previousButtonLayer_->setFrame(QRectF(16, h / 2 - 8, 32, 32));
    previousButtonLayer_->setImage(image(QStringLiteral("SlideshowPreviousButton")));
    previousButtonLayer_->setActionHandler([this](Platform::Layer*) { previousButtonPressed(); });
    addSublayer(previousButtonLayer_.get());

    playPauseButtonLayer_ = ButtonLayer::layer();
    playPauseButtonLayer_->setFrame(QRectF(w / 2 - 16, h / 2 - 8, 32, 32));
    playPauseButtonLayer_->setActionHandler([this](Platform::Layer*) { playPauseButtonPressed(); });
    addSublayer(playPauseButtonLayer_.get());

    countLayer_ = Platform::TextLayer::layer();
    countLayer_->setFrame(QRectF(w / 2 - 100, h - 18, 200, 12));
    countLayer_->setFont(Platform::Fonts::systemFontOfSize(12));
    countLayer_->setFontSize(12);
    countLayer_->setForegroundColor(Qt::white);
    countLayer_->setAlignmentMode(Platform::kCAAlignmentCenter);
    addSublayer(countLayer_.get());
}

// Copies the view's present state into the controls. The press methods below do not call it, so it
// has to run after a change of object or pause state for the box to show it.
void SlideshowControllerLayer::update()
{
    using namespace SlideshowLayersDetail;
    SlideshowView* view = slideshowView_.data();
    if (!view) return;
    // The index counts from 0 and the display from 1: index 0 of 12 objects gives the numbers 1
    // and 12. Both are widened to 64 bits for the format call.
    countLayer_->setString(Platform::format(text("_SlideshowControllerLayer_CountString"),
                                            qint64(view->currentObjectIndex() + 1), qint64(view->objects().size())));
    nextButtonLayer_->setEnabled(view->canShowNextObject());
    previousButtonLayer_->setEnabled(view->canShowPreviousObject());
    const QString name = view->isPaused() ? QStringLiteral("SlideshowPlayButton") : QStringLiteral("SlideshowPauseButton");
    // The remembered name starts empty, so the first call sets a picture; later calls load one
    // only when the state has flipped.
    if (name != playPauseImageName_) {
        playPauseImageName_ = name;
        playPauseButtonLayer_->setImage(image(name));
    }
}

// Like the other presses, does nothing once the view is gone.
void SlideshowControllerLayer::closeButtonPressed()
{
    if (SlideshowView* view = slideshowView_.data()) view->closeFullscreenWindow();
}

void SlideshowControllerLayer::nextButtonPressed()
{
    if (SlideshowView* view = slideshowView_.data()) view->showNextObject();
}

void SlideshowControllerLayer::previousButtonPressed()
{
    if (SlideshowView* view = slideshowView_.data()) view->showPreviousObject();
}

void SlideshowControllerLayer::playPauseButtonPressed()
{
    SlideshowView* view = slideshowView_.data();
    if (!view) return;
    if (!view->isPaused()) {
        view->stopNextObjectTimer();
        return;
    }
    // The step back to the first object comes before the timer starts, so that the timer begins
    // with an object that can have a successor.
    if (!view->canShowNextObject()) view->showFirstObject();
    view->startNextObjectTimer();
}

// MARK: - SlideshowPictureLayer

SlideshowPictureLayer::SlideshowPictureLayer(BaseMedia* object, SlideshowView* slideshowView)
    : object_(object), slideshowView_(slideshowView), upscale_(!slideshowView || slideshowView->upscaleImages())
{
    setNeedsDisplayOnBoundsChange(true);
}

QImage SlideshowPictureLayer::pictureFromObject() const
{
    // Read once, when first drawn: a slideshow of many pictures holds only
    // those on screen.
    if (!pictureLoaded_) {
        // Set before the attempt, so a medium that is no picture, or whose picture comes back
        // null, is not tried again on every drawing.
        pictureLoaded_ = true;
        if (auto* picture = dynamic_cast<MediaPicture*>(object_.get())) picture_ = picture->picture();
    }
    return picture_;
}

// Computed anew on each call, so a caption that has grown, moved or been hidden counts from the
// next drawing. The result is the outer edge of the white mat; the picture itself lies kMat
// further in.
QRectF SlideshowPictureLayer::frameRect() const
{
    const QImage picture = pictureFromObject();
    if (picture.isNull()) return QRectF();
    // In bounds of 1440 by 900 the area is 1340 by 800, starting at 50, 50.
    const QRectF area = bounds().adjusted(kInset, kInset, -kInset, -kInset);
    const bool upscale = upscale_;
    // Fitted without enlarging: a size 100 times the picture's always fills
    // the area, so upscaling fills it and no upscaling keeps a small picture's size.
    QSizeF size = picture.size();
    // A 400 by 300 picture becomes 40000 by 30000 for the fitting, which yields about 1067 by 800
    // in that area; without upscaling it stays 400 by 300.
    if (upscale) size *= 100;
    const QRectF whole = VLDrawing_GeometryHelper::fittedRectInBoundsWithoutEnlarging(area, size);
    // The caption box must not cover the picture: where it would, the
    // picture takes the part of the area below the caption or the part beside
    // it, whichever shows it larger.
    const QRectF caption = captionRect();
    const double gap = kCaptionGap;
    // The caption is widened by the gap on all sides, so a frame that merely comes too close
    // counts as covered too.
    if (caption.isEmpty() || !whole.intersects(caption.adjusted(-gap, -gap, gap, gap))) return whole;
    QRectF below = area;
    // Since y grows upwards, the caption's top() is its lower edge on screen, and lowering the
    // part's bottom() cuts off the strip beside and above it. A caption at x 20 to 336 and y 700
    // to 880 leaves y 50 to 684.
    below.setBottom(std::min(area.bottom(), caption.top() - gap));
    QRectF beside = area;
    // The same caption leaves x 352 to 1390 here. The 4 to 3 picture fits at about 845 by 634
    // below and 1038 by 778 beside, so beside wins.
    beside.setLeft(std::max(area.left(), caption.right() + gap));
    QRectF best;
    for (const QRectF& part : {below, beside}) {
        // A part of 40 points or less either way has no room inside the mat; this also drops parts
        // turned negative by a large caption. If both go, the result is empty and nothing is
        // drawn.
        if (part.width() <= 2 * kMat || part.height() <= 2 * kMat) continue;
        const QRectF fitted = VLDrawing_GeometryHelper::fittedRectInBoundsWithoutEnlarging(part, size);
        // The strict comparison lets the part below win a tie, as it is tried first.
        if (fitted.width() * fitted.height() > best.width() * best.height()) best = fitted;
    }
    return best;
}

QRectF SlideshowPictureLayer::captionRect() const
{
    // Read while this is the picture on show; a picture fading out keeps the
    // place it had, whatever caption the next one brings.
    SlideshowView* view = slideshowView_.data();
    if (view && view->currentLayer() == this) {
        const SlideshowInformationLayer* caption = view->informationLayer();
        // The conversion needs both layers placed in a layer tree. A hidden or unplaced caption
        // clears the kept box, which gives the picture the full area again.
        captionRect_ = caption && !caption->isHidden() && superlayer() && caption->superlayer()
                           ? convertRectFromLayer(caption->bounds(), caption)
                           : QRectF();
    }
    return captionRect_;
}

void SlideshowPictureLayer::drawInContext(Platform::GraphicsContext&)
{
    const QImage picture = pictureFromObject();
    if (picture.isNull()) return;
    const QRectF frame = frameRect();
    const QRectF pictureRect = frame.adjusted(kMat, kMat, -kMat, -kMat);
    // Also covers the empty frame returned when the caption leaves no usable part.
    if (pictureRect.isEmpty()) return;
    // Scaled once to the pixels of its place at the layer's scale; the
    // entry animation's zoom and the tilt do not scale it again.
    const QSizeF pixels = pictureRect.size() * std::max(1.0, contentsScale());
    // A 4000 by 3000 picture shown at 1000 by 750 points with scale 2 needs 2000 by 1500 pixels.
    // Rounding up and the floor of 1 keep the target size from reaching zero.
    QSize wanted = picture.size().scaled(QSize(std::max(1, int(std::ceil(pixels.width()))),
                                               std::max(1, int(std::ceil(pixels.height())))),
                                         Qt::KeepAspectRatio);
    // Never enlarges the stored copy: an 800 by 600 picture in the same place stays 800 by 600,
    // and the drawing call stretches it.
    wanted = wanted.boundedTo(picture.size());
    // The size alone can serve as the key, because the object and its loaded picture do not change
    // during the layer's life.
    if (scaled_.size() != wanted)
        scaled_ = wanted == picture.size() ? picture : picture.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    SlideshowLayersDetail::GraphicsStateScope state;
    {
        // The inner scope ends the shadow after the mat is filled; otherwise the picture would
        // cast one onto its own mat.
        SlideshowLayersDetail::GraphicsStateScope shadowState;
        Platform::Shadow shadow;
        shadow.setShadowColor(Qt::black);
        shadow.setShadowOffset(QSizeF(3, -3));
        shadow.setShadowBlurRadius(8);
        shadow.set();
        Platform::Colors::setFill(Qt::white);
        Platform::Drawing::rectFill(frame);
    }
    Platform::Drawing::drawImage(scaled_, pictureRect, QRectF(), Platform::CompositingOperation::SourceOver, 1.0);
}

// MARK: - SlideshowInformationLayer

SlideshowInformationLayer::SlideshowInformationLayer(SlideshowView* slideshowView) : slideshowView_(slideshowView)
{
    using namespace SlideshowLayersDetail;
    // Anchors the box at its upper left corner, so a new size from updateContentsAndSize extends
    // it to the right and downwards while that corner stays put.
    setAnchorPoint(QPointF(0, 1));
    setCornerRadius(12);
    setMasksToBounds(true);
    setBorderColor(blackWithAlpha(0.4));
    setBorderWidth(3);
    setBackgroundColor(blackWithAlpha(0.25));
    setNeedsDisplayOnBoundsChange(true);
}

void SlideshowInformationLayer::setObject(BaseMedia* object)
{
    object_ = BaseMediaRef(object);
    updateContentsAndSize();
}

// Builds the text from the medium, measures it and sizes the box to match. The text is a snapshot:
// a later change to the medium or to the narrative option shows only after another call. Without
// an object the text is empty.
void SlideshowInformationLayer::updateContentsAndSize()
{
    using namespace SlideshowLayersDetail;
    const QVariantMap titleAttributes{{Platform::AttributeName::Font, Platform::Fonts::boldSystemFontOfSize(16)},
                                      {Platform::AttributeName::ForegroundColor, QColor(Qt::white)}};
    const QVariantMap recordsAttributes{{Platform::AttributeName::Font, Platform::Fonts::systemFontOfSize(14)},
                                        {Platform::AttributeName::ForegroundColor, QColor(Qt::white)}};
    const QVariantMap narrativeAttributes{{Platform::AttributeName::Font, Platform::Fonts::systemFontOfSize(10)},
                                          {Platform::AttributeName::ForegroundColor, QColor(Qt::white)}};
    Platform::MutableAttributedString string;
    if (BaseMedia* medium = object_.get()) {
        const QString title = medium->title();
        const QString records = medium->objectDescriptionsForAllRelatedMediaContainers();
        if (!title.isEmpty()) string.appendAttributedString(Platform::AttributedString(title, titleAttributes));
        // The blank line is added only between two present parts, so a medium without a title does
        // not begin with a gap.
        if (!title.isEmpty() && !records.isEmpty())
            string.appendAttributedString(Platform::AttributedString(QStringLiteral("\r\r"), titleAttributes));
        if (!records.isEmpty()) string.appendAttributedString(Platform::AttributedString(records, recordsAttributes));
        if (slideshowView_ && slideshowView_->showNarrativeReportInDescription()) {
            for (const MediaRelationRef& relation : medium->mediaContainerRelations()) {
                // This reference holds the record while the plain person pointer taken from it is
                // in use. Records that are not persons are passed over.
                const BaseObjectRef record = relation->mediaContainer();
                auto* person = dynamic_cast<Person*>(record.get());
                if (!person) continue;
                const Platform::Ref<NarrativeReportGenerator> generator(new NarrativeReportGenerator(person->managedObjectContext()));
                generator->setPerson(person);
                // The paragraph break comes also when the generator has nothing to say.
                string.appendAttributedString(
                    Platform::AttributedString(QStringLiteral("\r\r") + generator->personNarrativeString(), narrativeAttributes));
            }
        }
    }
    stringForObject_ = string;
    // Only the width limits the text; the height is large enough to let long narratives wrap
    // freely.
    const QRectF textRect = stringForObject_.boundingRectWithSize(QSizeF(kTextWidth, 100000), Platform::UsesLineFragmentOrigin);
    // A text measuring 284 by 57.4 gives a box of 300 by 73.
    setBounds(QRectF(0, 0, std::round(textRect.width() + 2 * kPadding), std::round(textRect.height() + 2 * kPadding)));
    // Needed besides the redraw on a size change, because a new text can measure the same as the
    // old one.
    setNeedsDisplay();
}

void SlideshowInformationLayer::drawInContext(Platform::GraphicsContext&)
{
    if (stringForObject_.isEmpty()) return;
    SlideshowLayersDetail::GraphicsStateScope state;
    // Padding and layout option must match those used for measuring, or the lines would break
    // differently and no longer fit the box.
    stringForObject_.drawWithRect(bounds().adjusted(kPadding, kPadding, -kPadding, -kPadding),
                                  Platform::UsesLineFragmentOrigin);
}
