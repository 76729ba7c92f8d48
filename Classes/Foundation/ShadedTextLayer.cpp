/*
 * Paints a string as outlines instead of drawing it as text, so that a gradient can fill the
 * glyphs. Changing the string, a colour or the font requests a redraw, and the path is built
 * afresh in each draw. The drop shadow is configured once on the layer.
 */
#include "Classes/Foundation/ShadedTextLayer.h"

#include "Classes/Foundation/CocoaAdditions.h"

#include "Platform/UI/AffineTransform.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Gradient.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/StringDrawing.h"

#include <QPainterPath>
#include <cmath>

using namespace Platform;

ShadedTextLayer::ShadedTextLayer()
    : fromColor_(Colors::lightGrayColor())
    , toColor_(Colors::whiteColor())
    , font_(Fonts::boldSystemFontOfSize(24))
{
    setShadowColor(Colors::colorWithGenericGray(0, 1));
    setShadowOpacity(1.0);
    setShadowRadius(2.0);
    // With y pointing up, -2 puts the shadow below the text, and 2 to its right.
    setShadowOffset(QSizeF(2, -2));
}

void ShadedTextLayer::setString(const QString& string)
{
    string_ = string;
    setNeedsDisplay();
}

void ShadedTextLayer::setFromColor(const QColor& color)
{
    fromColor_ = color;
    setNeedsDisplay();
}

void ShadedTextLayer::setToColor(const QColor& color)
{
    toColor_ = color;
    setNeedsDisplay();
}

void ShadedTextLayer::setFont(const QFont& font)
{
    font_ = font;
    setNeedsDisplay();
}

QSizeF ShadedTextLayer::requiredSize() const
{
    // The shadow is not included, so a layer of exactly this size has no room reserved for it.
    return StringDrawing::sizeWithAttributes(string_, {{AttributeName::Font, QVariant::fromValue(font_)}});
}

void ShadedTextLayer::drawInContext(GraphicsContext& context)
{
    Q_UNUSED(context);
    GraphicsContext::saveGraphicsState();
    if (!string_.isNull()) {
        BezierPath path = NSBezierPathAdditions::bezierPathForString(string_, font_);
        // The outlines come for a flipped space; the layer draws y up, so the
        // text is turned over within its own height to stand upright.
        path.transformUsingAffineTransform(AffineTransform(QTransform(1, 0, 0, -1, 0, path.bounds().height())));
        // Rounded down to a whole unit: a layer 40 high with a path 25 high gives 7.5, hence 7.
        const double dy = std::floor(bounds().height() / 2 - path.bounds().height() / 2);
        AffineTransform move;
        move.translateXBy(0.5, dy);
        path.transformUsingAffineTransform(move);
        NSBezierPathAdditions::fillPath(path, fromColor_, toColor_);
    }
    GraphicsContext::restoreGraphicsState();
}
