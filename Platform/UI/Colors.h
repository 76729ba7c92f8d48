#pragma once

#include <QColor>

// Colours as AppKit makes and reads them, over QColor (always kept in RGB).
//
// The current fill and stroke colours of a context live in its painter: the
// fill colour is the painter's brush colour and the stroke colour its pen
// colour. GraphicsContext::saveGraphicsState()/restoreGraphicsState() save and
// restore the painter's state, so the colours follow AppKit's saved states
// without a slot of their own. Both start black, as in AppKit.
namespace Platform::Colors {

// Makers. Components are clamped to 0...1; a hue wraps around.
QColor colorWithCalibratedWhite(qreal white, qreal alpha = 1.0);
QColor colorWithDeviceWhite(qreal white, qreal alpha = 1.0);
QColor colorWithGenericGray(qreal gray, qreal alpha = 1.0);
QColor colorWithCalibratedRed(qreal red, qreal green, qreal blue, qreal alpha = 1.0);
QColor colorWithDeviceRed(qreal red, qreal green, qreal blue, qreal alpha = 1.0);
QColor colorWithSRGBRed(qreal red, qreal green, qreal blue, qreal alpha = 1.0);
QColor colorWithCalibratedHue(qreal hue, qreal saturation, qreal brightness, qreal alpha = 1.0);
QColor colorWithDeviceHue(qreal hue, qreal saturation, qreal brightness, qreal alpha = 1.0);

// The named colours with AppKit's component values.
QColor clearColor();     // white 0, alpha 0
QColor blackColor();     // white 0
QColor whiteColor();     // white 1
QColor grayColor();      // white 0.5
QColor lightGrayColor(); // white 2/3
QColor darkGrayColor();  // white 1/3
QColor redColor();       // 1 0 0
QColor greenColor();     // 0 1 0
QColor blueColor();      // 0 0 1
QColor cyanColor();      // 0 1 1
QColor yellowColor();    // 1 1 0
QColor magentaColor();   // 1 0 1
QColor orangeColor();    // 1 0.5 0
QColor purpleColor();    // 0.5 0 0.5
QColor brownColor();     // 0.6 0.4 0.2

// Components (0...1).
qreal redComponent(const QColor& color);
qreal greenComponent(const QColor& color);
qreal blueComponent(const QColor& color);
qreal alphaComponent(const QColor& color);
// A grey's white value; for other colours the luminance-weighted grey.
qreal whiteComponent(const QColor& color);
// HSB; an achromatic colour has hue 0.
qreal hueComponent(const QColor& color);
qreal saturationComponent(const QColor& color);
qreal brightnessComponent(const QColor& color);
// True when red, green and blue are equal (a colour AppKit would keep as a grey).
bool isGray(const QColor& color);

// The colour with the given alpha. An invalid colour stays invalid.
QColor colorWithAlphaComponent(const QColor& color, qreal alpha);
// (1 - fraction) of color plus fraction of other, component by component in
// RGB, alpha included; fraction is clamped to 0...1. Invalid (AppKit: nil)
// when either colour is invalid.
QColor blendedColorWithFraction(const QColor& color, qreal fraction, const QColor& other);

// Onto the current context (nothing without one): set() makes the colour the
// fill and the stroke colour.
void set(const QColor& color);
void setFill(const QColor& color);
void setStroke(const QColor& color);
// The current context's colours (black without a context).
QColor currentFillColor();
QColor currentStrokeColor();

} // namespace Platform::Colors
