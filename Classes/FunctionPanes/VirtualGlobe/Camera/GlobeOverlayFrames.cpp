/*
 * Computes the rectangles of the overlays from the view's bounds and the measured text sizes. The
 * outer frames are placed in the view, while the text and icon frames count from their own box, so
 * an inner frame has to be worked out with the same text size as its outer one to fit.
 */
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeOverlayFrames.h"

#include <algorithm>
#include <cmath>

namespace GlobeOverlayFrames {

QRectF infoFrame(const QRectF& viewBounds, double textHeight)
{
    // For a text 50 high this gives 100 + 30 + 50 = 180; in an 800 × 600 view at the origin the
    // box then sits at (250, 210).
    const double height = kInfoIconSize + 3 * kBorder + textHeight;
    const double width = std::ceil(2 * kBorder + kInfoTextWidth);
    return QRectF(std::round(viewBounds.x() + (viewBounds.width() - width) / 2),
                  std::round(viewBounds.y() + (viewBounds.height() - height) / 2), width, std::ceil(height));
}

QRectF infoTextFrame(double textHeight)
{
    return QRectF(std::round(kBorder), std::round(kBorder), kInfoTextWidth, textHeight);
}

QRectF infoIconFrame(const QRectF& boxBounds, double textHeight)
{
    // With that text the icon starts at 70 and ends at 170, one border below the top of the 180
    // high box.
    return QRectF(boxBounds.x() + (boxBounds.width() - kInfoIconSize) / 2, textHeight + 2 * kBorder, kInfoIconSize,
                  kInfoIconSize);
}

double connectionProblemWidth(bool showInfoText, double textWidth)
{
    return showInfoText ? kConnectionIconSize + textWidth + 2 * kBorder : kConnectionIconSize;
}

QRectF connectionProblemFrame(const QRectF& viewBounds, bool showInfoText, double textWidth)
{
    // As y points up, the border and the icon's height are taken off the top edge: a view 600 high
    // puts the notice at 526.
    return QRectF(viewBounds.x() + kBorder, viewBounds.y() + viewBounds.height() - kBorder - kConnectionIconSize,
                  connectionProblemWidth(showInfoText, textWidth), kConnectionIconSize);
}

QRectF connectionProblemIconFrame(const QRectF& bounds)
{
    return QRectF(bounds.x(), bounds.y(), kConnectionIconSize, kConnectionIconSize);
}

QRectF connectionProblemTextFrame(const QRectF& bounds, bool showInfoText, double textWidth, double textHeight)
{
    const double y = (bounds.y() + bounds.height() - textHeight) / 2;
    // Folded, the text keeps its height and y, so unfolding changes only its x, by one border, and
    // its width.
    if (!showInfoText) return QRectF(bounds.x() + kConnectionIconSize, y, 0, textHeight);
    return QRectF(bounds.x() + kConnectionIconSize + kBorder, y, textWidth, textHeight);
}

QRectF copyrightFrame(const QRectF& viewBounds, const QSizeF& textSize)
{
    // An invalid QSizeF has negative sides, which the clamp turns into 0.
    return QRectF(std::round(viewBounds.x() + kBorder), std::round(viewBounds.y() + kBorder),
                  std::ceil(std::max(0.0, textSize.width())), std::ceil(std::max(0.0, textSize.height())));
}

} // namespace GlobeOverlayFrames
