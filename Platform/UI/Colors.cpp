#include "Platform/UI/Colors.h"

#include "Platform/UI/GraphicsContext.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace Platform::Colors {

namespace ColorsDetail {

qreal unit(qreal value)
{
    if (std::isnan(value)) return 0;
    return std::clamp(value, qreal(0), qreal(1));
}

QColor rgb(qreal r, qreal g, qreal b, qreal a)
{
    return QColor::fromRgbF(float(unit(r)), float(unit(g)), float(unit(b)), float(unit(a)));
}

QColor hsb(qreal h, qreal s, qreal v, qreal a)
{
    if (std::isnan(h)) h = 0;
    h = std::fmod(h, 1.0);
    if (h < 0) h += 1.0;
    return QColor::fromHsvF(float(h), float(unit(s)), float(unit(v)), float(unit(a))).toRgb();
}

QColor gray(qreal w, qreal a) { return rgb(w, w, w, a); }

} // namespace ColorsDetail

using ColorsDetail::gray;
using ColorsDetail::rgb;

QColor colorWithCalibratedWhite(qreal white, qreal alpha) { return gray(white, alpha); }
QColor colorWithDeviceWhite(qreal white, qreal alpha) { return gray(white, alpha); }
QColor colorWithGenericGray(qreal g, qreal alpha) { return gray(g, alpha); }
QColor colorWithCalibratedRed(qreal r, qreal g, qreal b, qreal a) { return rgb(r, g, b, a); }
QColor colorWithDeviceRed(qreal r, qreal g, qreal b, qreal a) { return rgb(r, g, b, a); }
QColor colorWithSRGBRed(qreal r, qreal g, qreal b, qreal a) { return rgb(r, g, b, a); }
QColor colorWithCalibratedHue(qreal h, qreal s, qreal b, qreal a) { return ColorsDetail::hsb(h, s, b, a); }
QColor colorWithDeviceHue(qreal h, qreal s, qreal b, qreal a) { return ColorsDetail::hsb(h, s, b, a); }

QColor clearColor() { return gray(0, 0); }
QColor blackColor() { return gray(0, 1); }
QColor whiteColor() { return gray(1, 1); }
QColor grayColor() { return gray(0.5, 1); }
QColor lightGrayColor() { return gray(2.0 / 3.0, 1); }
QColor darkGrayColor() { return gray(1.0 / 3.0, 1); }
QColor redColor() { return rgb(1, 0, 0, 1); }
QColor greenColor() { return rgb(0, 1, 0, 1); }
QColor blueColor() { return rgb(0, 0, 1, 1); }
QColor cyanColor() { return rgb(0, 1, 1, 1); }
QColor yellowColor() { return rgb(1, 1, 0, 1); }
QColor magentaColor() { return rgb(1, 0, 1, 1); }
QColor orangeColor() { return rgb(1, 0.5, 0, 1); }
QColor purpleColor() { return rgb(0.5, 0, 0.5, 1); }
QColor brownColor() { return rgb(0.6, 0.4, 0.2, 1); }

qreal redComponent(const QColor& color) { return color.toRgb().redF(); }
qreal greenComponent(const QColor& color) { return color.toRgb().greenF(); }
qreal blueComponent(const QColor& color) { return color.toRgb().blueF(); }
qreal alphaComponent(const QColor& color) { return color.alphaF(); }

bool isGray(const QColor& color)
{
    const QColor c = color.toRgb();
    return c.red() == c.green() && c.green() == c.blue();
}

qreal whiteComponent(const QColor& color)
{
    const QColor c = color.toRgb();
    if (isGray(c)) return c.redF();
    return 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF();
}

qreal hueComponent(const QColor& color)
{
    const float h = color.toHsv().hsvHueF();
    return h < 0 ? 0.0 : qreal(h);
}

qreal saturationComponent(const QColor& color) { return color.toHsv().hsvSaturationF(); }
qreal brightnessComponent(const QColor& color) { return color.toHsv().valueF(); }

QColor colorWithAlphaComponent(const QColor& color, qreal alpha)
{
    if (!color.isValid()) return {};
    QColor c = color.toRgb();
    c.setAlphaF(float(ColorsDetail::unit(alpha)));
    return c;
}

QColor blendedColorWithFraction(const QColor& color, qreal fraction, const QColor& other)
{
    if (!color.isValid() || !other.isValid()) return {};
    const qreal f = ColorsDetail::unit(fraction);
    const QColor a = color.toRgb();
    const QColor b = other.toRgb();
    auto mix = [f](float x, float y) { return qreal(x) * (1 - f) + qreal(y) * f; };
    return rgb(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
               mix(a.alphaF(), b.alphaF()));
}

void set(const QColor& color)
{
    setFill(color);
    setStroke(color);
}

void setFill(const QColor& color)
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context || !context->painter()) return;
    // The brush keeps the fill colour; its style stays as it is so that Qt's
    // own shape drawing is not changed behind other code's back.
    QBrush brush = context->painter()->brush();
    brush.setColor(color.toRgb());
    context->painter()->setBrush(brush);
}

void setStroke(const QColor& color)
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context || !context->painter()) return;
    QPen pen = context->painter()->pen();
    pen.setColor(color.toRgb());
    context->painter()->setPen(pen);
}

QColor currentFillColor()
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context || !context->painter()) return blackColor();
    return context->painter()->brush().color();
}

QColor currentStrokeColor()
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context || !context->painter()) return blackColor();
    return context->painter()->pen().color();
}

} // namespace Platform::Colors
