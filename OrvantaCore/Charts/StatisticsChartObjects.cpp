/*
 * Implements the two filled shapes a statistics chart is drawn from, a rectangle and a pie slice,
 * with their painting and their archive form. Every setter compares the new value with the old one
 * and calls objectPropertiesDidChange only on a real change. Both classes archive their state as a
 * map of a colour text and numbers. Reading such a map goes through the shared helpers into locals
 * first, and the setters run only once the whole map has passed, so a rejected map leaves the
 * object as it was.
 */
#include "OrvantaCore/Charts/StatisticsChartObjects.h"

#include "OrvantaCore/Charts/DiagramArchive.h"
#include "Platform/UI/GraphicsContext.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace StatisticsChartObjectsDetail {

// Colours are archived as "#rrggbbaa" text, never as objects.
QString colorText(const QColor& color)
{
    // HexRgb yields "#rrggbb" without alpha, so alpha is appended as two hex digits padded with 0.
    // The default bar colour becomes "#5b8fc7ff". Qt's own HexArgb format would put alpha first,
    // which readColor would take for red.
    return color.name(QColor::HexRgb) + QStringLiteral("%1").arg(color.alpha(), 2, 16, QLatin1Char('0'));
}

// Accepts just the form colorText writes: a string of nine characters starting with "#". The
// output is assigned after the last check, so a failed read leaves it alone.
bool readColor(const QVariant& value, QColor* color)
{
    if (value.typeId() != QMetaType::QString) return false;
    const QString text = value.toString();
    if (text.size() != 9 || !text.startsWith(QLatin1Char('#'))) return false;
    bool ok = false;
    // Eight hex digits fill 32 bits exactly, with red in the top byte and alpha in the lowest.
    const uint rgba = text.mid(1).toUInt(&ok, 16);
    if (!ok) return false;
    *color = QColor(int(rgba >> 24), int((rgba >> 16) & 0xff), int((rgba >> 8) & 0xff), int(rgba & 0xff));
    return true;
}

bool readValue(const QVariant& value, double* out)
{
    return DiagramArchive::finiteNumber(value, out) && *out >= 0 && *out <= 1e15;
}

} // namespace StatisticsChartObjectsDetail

void StatisticsBarObject::setColor(const QColor& color)
{
    if (color == color_ || !color.isValid()) return;
    color_ = color;
    objectPropertiesDidChange();
}

void StatisticsBarObject::setValue(double value)
{
    // NaN is unequal even to itself, so storing it would make each later call look like a change.
    if (!std::isfinite(value)) value = 0;
    if (value == value_) return;
    value_ = value;
    objectPropertiesDidChange();
}

void StatisticsBarObject::drawObjectWithMode(int, double, Platform::GraphicsContext& context)
{
    QPainter* painter = context.painter();
    const QRectF own(QPointF(0, 0), frame().size());
    if (!painter || own.width() <= 0 || own.height() <= 0) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(color_.darker(125), 0.75));
    painter->setBrush(color_);
    // The inset is half the pen's width of 0.75, which keeps the whole outline inside the frame.
    painter->drawRect(own.adjusted(0.375, 0.375, -0.375, -0.375));
    painter->restore();
}

QVariantMap StatisticsBarObject::archiveProperties() const
{
    return QVariantMap{{QStringLiteral("color"), StatisticsChartObjectsDetail::colorText(color_)}, {QStringLiteral("value"), value_}};
}

bool StatisticsBarObject::readArchiveProperties(const QVariantMap& properties, Platform::Error* error)
{
    using namespace StatisticsChartObjectsDetail;
    QColor color;
    double value = 0;
    if (!readColor(properties.value(QStringLiteral("color")), &color)) {
        if (error) *error = DiagramArchive::damagedError(QStringLiteral("a bar's colour is not a colour of the form #rrggbbaa"));
        return false;
    }
    if (!readValue(properties.value(QStringLiteral("value")), &value)) {
        if (error) *error = DiagramArchive::damagedError(QStringLiteral("a bar's value is not a number of at least 0"));
        return false;
    }
    // Nothing is set before both entries have been read.
    setColor(color);
    setValue(value);
    return true;
}

void StatisticsPieSliceObject::setColor(const QColor& color)
{
    if (color == color_ || !color.isValid()) return;
    color_ = color;
    objectPropertiesDidChange();
}

void StatisticsPieSliceObject::setAngles(double startAngle, double spanAngle)
{
    if (!std::isfinite(startAngle)) startAngle = 0;
    if (!std::isfinite(spanAngle)) spanAngle = 0;
    // Non-finite input has to be replaced before this, since std::clamp lets NaN through. The
    // start angle is kept as given, not reduced to one turn.
    spanAngle = std::clamp(spanAngle, 0.0, 360.0);
    if (startAngle == startAngle_ && spanAngle == spanAngle_) return;
    startAngle_ = startAngle;
    spanAngle_ = spanAngle;
    objectPropertiesDidChange();
}

void StatisticsPieSliceObject::setValue(double value)
{
    if (!std::isfinite(value)) value = 0;
    if (value == value_) return;
    value_ = value;
    objectPropertiesDidChange();
}

void StatisticsPieSliceObject::drawObjectWithMode(int, double, Platform::GraphicsContext& context)
{
    QPainter* painter = context.painter();
    const QRectF own(QPointF(0, 0), frame().size());
    if (!painter || own.width() <= 0 || own.height() <= 0 || spanAngle_ <= 0) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(Qt::white, 1.5));
    painter->setBrush(color_);
    // A full circle is drawn as an ellipse, because the slice path would add a white radius from
    // the centre to the rim.
    if (spanAngle_ >= 360) {
        painter->drawEllipse(own);
    } else {
        QPainterPath path(own.center());
        // The path starts at the centre, so arcTo first draws the straight edge to the arc's start
        // and closeSubpath draws the one back.
        path.arcTo(own, startAngle_, spanAngle_);
        path.closeSubpath();
        painter->drawPath(path);
    }
    painter->restore();
}

QVariantMap StatisticsPieSliceObject::archiveProperties() const
{
    return QVariantMap{{QStringLiteral("color"), StatisticsChartObjectsDetail::colorText(color_)},
                       {QStringLiteral("startAngle"), startAngle_},
                       {QStringLiteral("spanAngle"), spanAngle_},
                       {QStringLiteral("value"), value_}};
}

bool StatisticsPieSliceObject::readArchiveProperties(const QVariantMap& properties, Platform::Error* error)
{
    using namespace StatisticsChartObjectsDetail;
    const auto fail = [error](const QString& reason) {
        if (error) *error = DiagramArchive::damagedError(reason);
        return false;
    };
    QColor color;
    double start = 0, span = 0, value = 0;
    if (!readColor(properties.value(QStringLiteral("color")), &color))
        return fail(QStringLiteral("a slice's colour is not a colour of the form #rrggbbaa"));
    // Start angles may exceed one turn: a pie begun at 90 degrees can give its last slice a start
    // of up to 450.
    if (!DiagramArchive::finiteNumber(properties.value(QStringLiteral("startAngle")), &start) || std::abs(start) > 720)
        return fail(QStringLiteral("a slice's start angle is not a number of degrees"));
    if (!DiagramArchive::finiteNumber(properties.value(QStringLiteral("spanAngle")), &span) || span < 0 || span > 360)
        return fail(QStringLiteral("a slice's span is not a number of degrees from 0 to 360"));
    if (!readValue(properties.value(QStringLiteral("value")), &value)) return fail(QStringLiteral("a slice's value is not a number of at least 0"));
    setColor(color);
    setAngles(start, span);
    setValue(value);
    return true;
}
