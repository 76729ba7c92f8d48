#pragma once

#include <QRectF>
#include <QSizeF>

// Where the globe's small overlays go: the no-persons box, the connection
// notice and the map attribution. Pure functions of the view's bounds (in
// points, y up) and of the texts' measured sizes, so that the layers only
// measure and apply, and the placement is tested without a window.
namespace GlobeOverlayFrames {

// The space around and between an overlay's parts.
inline constexpr double kBorder = 10;

// --- The info box: a large warning sign above a wrapped text.
inline constexpr double kInfoIconSize = 100;
inline constexpr double kInfoBoxWidth = 300;
// The text's width inside the box: 280.
inline constexpr double kInfoTextWidth = kInfoBoxWidth - 2 * kBorder;

// The box for a text of that (rounded) height at kInfoTextWidth, centred in
// the view: kInfoBoxWidth wide, icon, text and three borders high.
QRectF infoFrame(const QRectF& viewBounds, double textHeight);
// In the box's bounds: the text at the bottom, one border in.
QRectF infoTextFrame(double textHeight);
// In the box's bounds: the icon centred above the text.
QRectF infoIconFrame(const QRectF& boxBounds, double textHeight);

// --- The connection notice: an icon in the top-left corner that unfolds
// its one-line explanation to its right.
inline constexpr double kConnectionIconSize = 64;

// The notice's width, folded (the icon alone) or unfolded (icon, border,
// text and border).
double connectionProblemWidth(bool showInfoText, double textWidth);
// The notice one border in from the view's top-left corner.
QRectF connectionProblemFrame(const QRectF& viewBounds, bool showInfoText, double textWidth);
// In the notice's bounds: the icon at the left.
QRectF connectionProblemIconFrame(const QRectF& bounds);
// In the notice's bounds: the text vertically centred right of the icon, or
// collapsed to no width at the icon's right edge while folded.
QRectF connectionProblemTextFrame(const QRectF& bounds, bool showInfoText, double textWidth, double textHeight);

// --- The attribution: its text one border in from the view's bottom-left
// corner, as large as the text (rounded up); no text (an empty or invalid
// size) takes no room.
QRectF copyrightFrame(const QRectF& viewBounds, const QSizeF& textSize);

} // namespace GlobeOverlayFrames
