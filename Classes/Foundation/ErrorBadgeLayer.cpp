/*
 * Draws an error badge as a layer with two sublayers, a text and a warning sign. The constructor
 * measures the text and fixes the badge's size and both sublayer frames from it. showInLayer then
 * places the finished badge in a host, hands the host's contents scale down the tree and starts
 * the pop-up animation. The static helpers do both steps in one call.
 */
#include "Classes/Foundation/ErrorBadgeLayer.h"

#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "Platform/UI/Fonts.h"

#include <cmath>

using namespace Platform;

namespace ErrorBadgeLayerFile {
// Goes through the whole tree depth first, because setting the scale on one layer is not relied on
// to reach its sublayers.
void propagateScale(Layer* layer, double scale)
{
    layer->setContentsScale(scale);
    for (const Ref<Layer>& sublayer : layer->sublayers())
        propagateScale(sublayer.get(), scale);
}
} // namespace ErrorBadgeLayerFile

void ErrorBadgeLayerAdditions::inheritContentScaleFromLayerAndPropagateToSelfSublayers(Layer* layer, const Layer* source)
{
    if (layer && source)
        ErrorBadgeLayerFile::propagateScale(layer, source->contentsScale());
}

QRectF ErrorBadgeLayerAdditions::integralRect(const QRectF& rect)
{
    // An empty or negative rectangle gives a null one, and its position is lost.
    if (rect.width() <= 0 || rect.height() <= 0)
        return QRectF();
    // Edges are rounded outward, not the size: x 10.2 with width 20.5 ends at 30.7, so the result
    // runs from 10 to 31 and is 21 wide.
    const double left = std::floor(rect.left());
    const double bottom = std::floor(rect.top()); // min y
    const double right = std::ceil(rect.right());
    const double top = std::ceil(rect.bottom()); // max y
    return QRectF(left, bottom, right - left, top - bottom);
}

ErrorBadgeLayer::ErrorBadgeLayer(const QString& errorString, const QColor& textColor)
    : textLayer_(AdvancedTextLayer::layer())
{
    textLayer_->setString(errorString);
    textLayer_->setFont(Fonts::systemFontOfSize(14));
    textLayer_->setAlignment(1);
    textLayer_->setTextShadowOpacity(0);
    textLayer_->setColor(textColor);

    // The badge's height is 25 margin, the text's h, a gap of 10, 100 for the sign and 15 margin,
    // hence h + 150. A measured 40.7 is cut to 40: the badge is 190 high, the text spans 25 to 65
    // and the sign 75 to 175. The same width of 300 must be used for measuring and for the text
    // frame.
    const double h = std::trunc(textLayer_->calculateMinimumRequiredHeightForWidth(300));
    setBounds(QRectF(0, 0, 350, h + 150));
    // All four margins are flexible and the size is not, so the badge keeps its size when the host
    // is resized.
    setAutoresizingMask(kCALayerMinXMargin | kCALayerMaxXMargin | kCALayerMinYMargin | kCALayerMaxYMargin);
    textLayer_->setFrame(QRectF(25, 25, 300, h));

    Ref<ImageLayer> sign = ImageLayer::layer();
    sign->setImage(VLDrawing_ImagesHelper::imageNamed(QStringLiteral("LargeWarningSign.png")));
    sign->setFrame(QRectF(25, h + 35, 300, 100));
    addSublayer(sign.get());
    addSublayer(textLayer_.get());
}

void ErrorBadgeLayer::showInLayer(Layer* layer)
{
    if (!layer)
        return;
    // Centred at its own size: its sublayers are laid out for that size and
    // would not follow a larger frame. A host too small shrinks it to fit.
    setFrame(ErrorBadgeLayerAdditions::integralRect(
        VLDrawing_GeometryHelper::fittedRectInBoundsWithoutEnlarging(layer->bounds(), bounds().size())));
    // Reaches the text and the sign because the constructor has already added them.
    ErrorBadgeLayerAdditions::inheritContentScaleFromLayerAndPropagateToSelfSublayers(this, layer);
    layer->addSublayer(this);
    addAnimation(BaseCALayerNSView::popUpAnimation().get(), QStringLiteral("popup"));
}

Ref<ErrorBadgeLayer> ErrorBadgeLayer::showErrorBadgeWithString(const QString& string, Layer* layer)
{
    return showErrorBadgeWithString(string, Qt::black, layer);
}

Ref<ErrorBadgeLayer> ErrorBadgeLayer::showErrorBadgeWithString(const QString& string, const QColor& textColor, Layer* layer)
{
    Ref<ErrorBadgeLayer> badge = initWithErrorString(string, textColor);
    // With a null layer nothing is shown, but the caller still gets the badge.
    badge->showInLayer(layer);
    return badge;
}
