/*
 * Builds a bordered notice from an icon layer and a text layer, starting hidden, and keeps its
 * measures and frames. The text is measured once it is set, and the folded or unfolded width comes
 * from that measurement. Connection changes switch visibility and ask the view to place its
 * overlays again; hover changes resize the notice directly. Both end in the same sublayer
 * placement, which runs with animation when folding and without it during a normal layout pass.
 */
#include "Classes/FunctionPanes/VirtualGlobe/OSMConnectionProblemLayer.h"

#include "Classes/Foundation/CocoaAdditions.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeOverlayFrames.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "OrvantaCore/Layers/ContentLayers.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/TextLayer.h"

namespace OSMConnectionProblemLayerFile {

constexpr double kTextSize = 16;

} // namespace OSMConnectionProblemLayerFile

OSMConnectionProblemLayer::OSMConnectionProblemLayer(OSMOpenGLView* view)
    : view_(view)
    , iconLayer_(ImageLayer::layer())
    , infoTextLayer_(Platform::TextLayer::layer())
{
    setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.2f));
    setOpacity(0);
    // Matches the initial disconnected_ of false. A first setDisconnected(false) returns early, so
    // the hidden state has to be set here.
    setHidden(true);
    setBorderColor(QColor::fromRgbF(0.7f, 0.7f, 0.7f, 0.8f));
    setShadowColor(Qt::black);
    setShadowOpacity(0.8);

    static_cast<ImageLayer*>(iconLayer_.get())
        ->setImage(VLDrawing_ImagesHelper::imageNamed(QStringLiteral("OSMConnectionProblem2.png")));
    addSublayer(iconLayer_.get());

    infoTextLayer_->setNeedsDisplayOnBoundsChange(true);
    // Folded, the text has no width: nothing of it may show beside the icon.
    infoTextLayer_->setMasksToBounds(true);
    infoTextLayer_->setString(Platform::localizedString(QStringLiteral("_VirtualGlobePane_NoConnectionToTileServer"),
                                                        QStringLiteral("VirtualGlobePane")));
    addSublayer(infoTextLayer_.get());
    // Must follow setString: updateSizes reads the text back from the layer to measure it, and the
    // unfolded width depends on the result.
    updateSizes();
}

OSMConnectionProblemLayer::~OSMConnectionProblemLayer() = default;

// The cast holds because the constructor creates this layer as an ImageLayer. It lives here
// because the header only forward-declares that type.
ImageLayer* OSMConnectionProblemLayer::iconLayer() const
{
    return static_cast<ImageLayer*>(iconLayer_.get());
}

Platform::TextLayer* OSMConnectionProblemLayer::infoTextLayer() const
{
    return infoTextLayer_.get();
}

void OSMConnectionProblemLayer::setDisconnected(bool disconnected)
{
    // Every failed tile reports; only a change shows or hides the notice
    // (and a fold running meanwhile is not cut short).
    if (disconnected == disconnected_) return;
    disconnected_ = disconnected;
    setHidden(!disconnected);
    setOpacity(disconnected ? 1 : 0);
    if (view_) view_->adjustLayerFrames();
}

void OSMConnectionProblemLayer::setShowInfoText(bool show)
{
    if (show == showInfoText_) return;
    showInfoText_ = show;
    // The top-left corner stays put, so only the right edge moves as the notice folds. Actions
    // stay enabled here, unlike in layoutSublayers.
    setFrame(QRectF(frame().topLeft(), QSizeF(GlobeOverlayFrames::connectionProblemWidth(show, textWidth_),
                                               GlobeOverlayFrames::kConnectionIconSize)));
    // Called directly, after the new frame is set, so that the icon and text are placed from the
    // new bounds in the same animated transaction as the frame.
    updateSublayerLayout();
}

void OSMConnectionProblemLayer::updateSizes()
{
    setCornerRadius(5);
    setBorderWidth(2);
    setShadowRadius(2);
    setShadowOffset(QSizeF(2, -2));
    const QFont font = Platform::Fonts::systemFontOfSize(OSMConnectionProblemLayerFile::kTextSize);
    infoTextLayer_->setFont(font);
    infoTextLayer_->setFontSize(OSMConnectionProblemLayerFile::kTextSize);
    const QVariantMap attributes = {{Platform::AttributeName::Font, font}};
    const QString text = infoTextLayer_->string();
    textWidth_ = NSStringAdditions::widthOfStringWithAttributes(text, attributes);
    // The height is taken at the width just measured, so textWidth_ must be assigned first.
    textHeight_ = NSStringAdditions::heightOfStringWhenDrawingWithWidth(text, textWidth_, attributes);
    border_ = GlobeOverlayFrames::kBorder;
    iconSize_ = GlobeOverlayFrames::kConnectionIconSize;
}

QRectF OSMConnectionProblemLayer::frameForViewBounds(const QRectF& viewBounds)
{
    updateSizes();
    return GlobeOverlayFrames::connectionProblemFrame(viewBounds, showInfoText_, textWidth_);
}

void OSMConnectionProblemLayer::layoutSublayers()
{
    // Suppresses the implicit animations, so that the sublayers take their places at once.
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    updateSublayerLayout();
    Platform::Transaction::commit();
}

void OSMConnectionProblemLayer::updateSublayerLayout()
{
    const QRectF b = bounds();
    iconLayer_->setFrame(GlobeOverlayFrames::connectionProblemIconFrame(b));
    infoTextLayer_->setFrame(
        GlobeOverlayFrames::connectionProblemTextFrame(b, showInfoText_, textWidth_, textHeight_));
}
