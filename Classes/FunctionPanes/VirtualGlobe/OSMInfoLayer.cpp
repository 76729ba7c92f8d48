/*
 * Presents a warning sign and a wrapped message in a box whose text width is fixed and whose
 * height follows the text. Setting the text updates visibility and asks for a frame, and computing
 * that frame measures the text and stores its height. The layout then places text and icon from
 * that stored height, so a frame must be computed after each text change before the layout is
 * right.
 */
#include "Classes/FunctionPanes/VirtualGlobe/OSMInfoLayer.h"

#include "Classes/Foundation/CocoaAdditions.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeOverlayFrames.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "OrvantaCore/Layers/ContentLayers.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/TextLayer.h"

#include <cmath>

namespace OSMInfoLayerFile {

constexpr double kTextSize = 16;

// Uses the same font and size as the text layer, so that the measured height fits what the layer
// draws.
QVariantMap textAttributes()
{
    return {{Platform::AttributeName::Font, Platform::Fonts::systemFontOfSize(kTextSize)}};
}

} // namespace OSMInfoLayerFile

OSMInfoLayer::OSMInfoLayer(OSMOpenGLView* view)
    : view_(view)
    , infoTextLayer_(Platform::TextLayer::layer())
    , iconLayer_(ImageLayer::layer())
{
    setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.4f));
    setBorderColor(QColor::fromRgbF(0.7f, 0.7f, 0.7f, 0.8f));
    setShadowColor(Qt::black);
    setShadowOpacity(0.8);
    // An empty box would show until the pin controller first says whether
    // persons are shown.
    setOpacity(0);
    setHidden(true);

    infoTextLayer_->setFont(Platform::Fonts::systemFontOfSize(OSMInfoLayerFile::kTextSize));
    infoTextLayer_->setAlignmentMode(Platform::kCAAlignmentCenter);
    infoTextLayer_->setWrapped(true);
    addSublayer(infoTextLayer_.get());

    static_cast<ImageLayer*>(iconLayer_.get())
        ->setImage(VLDrawing_ImagesHelper::imageNamed(QStringLiteral("LargeWarningSign.png")));
    addSublayer(iconLayer_.get());
    updateSizes();
}

OSMInfoLayer::~OSMInfoLayer() = default;

Platform::TextLayer* OSMInfoLayer::infoTextLayer() const
{
    return infoTextLayer_.get();
}

// The member is held as a plain Layer but created as an ImageLayer in the constructor, which makes
// the cast valid.
ImageLayer* OSMInfoLayer::iconLayer() const
{
    return static_cast<ImageLayer*>(iconLayer_.get());
}

void OSMInfoLayer::setInfoText(const QString& text)
{
    // Must be stored before frameForViewBounds runs below, since the height is measured from
    // infoText_.
    infoText_ = text;
    infoTextLayer_->setString(text);
    setHidden(text.isEmpty());
    setOpacity(text.isEmpty() ? 0 : 1);
    const QRectF viewBounds = view_ ? QRectF(QPointF(0, 0), view_->bounds().size()) : QRectF();
    // Without the disabled actions, the box would animate from its old frame to the new one.
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    setFrame(frameForViewBounds(viewBounds));
    Platform::Transaction::commit();
}

void OSMInfoLayer::updateSizes()
{
    setCornerRadius(5);
    setBorderWidth(2);
    setShadowRadius(2);
    setShadowOffset(QSizeF(2, -2));
    infoTextLayer_->setFontSize(OSMInfoLayerFile::kTextSize);
    border_ = GlobeOverlayFrames::kBorder;
    iconSize_ = GlobeOverlayFrames::kInfoIconSize;
}

QRectF OSMInfoLayer::frameForViewBounds(const QRectF& viewBounds)
{
    updateSizes();
    // Set before the height, which is measured by wrapping the text at this width. Both are
    // rounded to the nearest whole point: a height of 57.4 becomes 57, and 57.5 becomes 58. An
    // empty text skips the measurement and gives 0.
    textWidth_ = std::round(GlobeOverlayFrames::kInfoTextWidth);
    textHeight_ = infoText_.isEmpty() ? 0
                                      : std::round(NSStringAdditions::heightOfStringWhenDrawingWithWidth(
                                            infoText_, textWidth_, OSMInfoLayerFile::textAttributes()));
    return GlobeOverlayFrames::infoFrame(viewBounds, textHeight_);
}

void OSMInfoLayer::layoutSublayers()
{
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    // Both frames use the height left by the last frameForViewBounds call; nothing is measured
    // here.
    infoTextLayer_->setFrame(GlobeOverlayFrames::infoTextFrame(textHeight_));
    iconLayer_->setFrame(GlobeOverlayFrames::infoIconFrame(bounds(), textHeight_));
    Platform::Transaction::commit();
}
