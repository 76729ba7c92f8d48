/*
 * Draws one timeline row, a name and a lifetime bar, and converts the row to and from archive
 * properties. The object holds no dates: its creator hands it finished text, an end kind and x
 * positions, and the bar's length follows from the frame's width less barStart_. Drawing and hit
 * testing both work from labelWidth_ and barStart_, measured from the frame's left edge, so these
 * have to agree with the frame. Setters report real changes only, and reading an archive goes
 * through the same setters once the values have been checked.
 */
#include "OrvantaCore/Charts/TimelineDiagramPersonObject.h"

#include "OrvantaCore/Charts/DiagramArchive.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/UI/GraphicsContext.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace TimelineDiagramPersonObjectDetail {
// Limits for values read from an archive; the setters do not apply them.
constexpr qsizetype kMaximumTextLength = 4096;
constexpr qreal kMaximumCoordinate = 1e7;
} // namespace TimelineDiagramPersonObjectDetail

TimelineDiagramPersonObject::TimelineDiagramPersonObject()
{
    setStyle(defaultStyle());
}

QVariantMap TimelineDiagramPersonObject::defaultStyle()
{
    static const QVariantMap defaults{
        {QStringLiteral("maleColor"), QStringLiteral("#6f9bd1")},
        {QStringLiteral("femaleColor"), QStringLiteral("#d98aa6")},
        {QStringLiteral("textColor"), QStringLiteral("#1f2630")},
        {QStringLiteral("barTextColor"), QStringLiteral("#ffffff")},
        {QStringLiteral("font"), QStringLiteral("Helvetica,11")},
    };
    return defaults;
}

void TimelineDiagramPersonObject::setName(const QString& name)
{
    // An equal value returns early here and in the setters below, so objectPropertiesDidChange()
    // runs only when something differs.
    if (name == name_) return;
    name_ = name;
    objectPropertiesDidChange();
}

void TimelineDiagramPersonObject::setYearsText(const QString& text)
{
    if (text == yearsText_) return;
    yearsText_ = text;
    objectPropertiesDidChange();
}

void TimelineDiagramPersonObject::setBarStart(qreal x)
{
    if (x == barStart_) return;
    barStart_ = x;
    objectPropertiesDidChange();
}

void TimelineDiagramPersonObject::setLabelWidth(qreal width)
{
    // Clamped before the comparison, so setting -5 on a width of 0 counts as no change.
    width = std::max<qreal>(0, width);
    if (width == labelWidth_) return;
    labelWidth_ = width;
    objectPropertiesDidChange();
}

void TimelineDiagramPersonObject::setEndKind(EndKind kind)
{
    if (kind == endKind_) return;
    endKind_ = kind;
    objectPropertiesDidChange();
}

void TimelineDiagramPersonObject::setIsFemale(bool female)
{
    if (female == isFemale_) return;
    isFemale_ = female;
    objectPropertiesDidChange();
}

void TimelineDiagramPersonObject::drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context)
{
    Q_UNUSED(mode);
    Q_UNUSED(zoomFactor);
    QPainter* painter = context.painter();
    if (!painter) return;
    // The defaults fill in whatever the object's own style leaves out, so a partial style can
    // still be drawn.
    const QVariantMap style = DiagramStyles::mergedStyle(defaultStyle(), this->style());
    const QSizeF size = frame().size();
    if (size.width() <= 0 || size.height() <= 0) return;
    QFont font = DiagramStyles::fontValue(style, QStringLiteral("font"));
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(font);
    const QColor textColor = DiagramStyles::colorValue(style, QStringLiteral("textColor"), Qt::black);
    // The text box is never taller than the row: with a row of 20 and a font height of 13 it is 15
    // high and starts at 2.5, which centres it.
    const qreal textHeight = std::min(size.height(), metrics.height() + 2);
    const qreal textY = (size.height() - textHeight) / 2;

    // The name is elided to 4 less than its column, so at a width of 4 or below no room is left
    // and nothing is drawn.
    if (labelWidth_ > 4)
        VLDrawing_StringDrawingHelper::drawString(metrics.elidedText(name_, Qt::ElideRight, labelWidth_ - 4),
                                                  QRectF(0, textY, labelWidth_, textHeight), font, textColor, 2, 0);

    // The bar runs to the frame's right edge: a width of 500 and a start of 300 give 200. The
    // floor of 2 also covers a start at or beyond the edge.
    const qreal barLength = std::max<qreal>(2, size.width() - barStart_);
    const QRectF bar(barStart_, (size.height() - barHeight) / 2, barLength, barHeight);
    QColor color = DiagramStyles::colorValue(style, isFemale_ ? QStringLiteral("femaleColor") : QStringLiteral("maleColor"), Qt::gray);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    if (endKind_ == EndKind::Estimated) {
        // The unknown end fades out over its last third.
        QLinearGradient gradient(bar.topLeft(), bar.topRight());
        QColor faded = color;
        faded.setAlphaF(0.08);
        gradient.setColorAt(0, color);
        // Full colour holds up to 0.66, the same share the years text may use further down; change
        // both together, or the light text runs into the faded part.
        gradient.setColorAt(0.66, color);
        gradient.setColorAt(1, faded);
        painter->setBrush(gradient);
        painter->drawRoundedRect(bar, 3, 3);
    } else {
        painter->setBrush(color);
        painter->drawRoundedRect(bar, 3, 3);
        if (endKind_ == EndKind::Living) {
            // An open end: an arrow head points on into the future.
            const qreal tip = bar.right() + 6;
            // The tip lies 6 past the bar. Years placed outside start 8 past it, which keeps them
            // clear of the arrow head.
            const QPointF head[] = {QPointF(bar.right() - 1, bar.top() - 2), QPointF(tip, bar.center().y()),
                                    QPointF(bar.right() - 1, bar.bottom() + 2)};
            painter->drawPolygon(head, 3);
        }
    }
    painter->restore();

    // The years inside the bar when they fit, else after it.
    if (yearsText_.isEmpty()) return;
    // The extra 6 leaves 3 on either side of the text inside the bar.
    const qreal textWidth = metrics.horizontalAdvance(yearsText_) + 6;
    // Text 60 wide needs 66. On a bar of 90 it fits inside when the end is known, but an estimated
    // end offers only 59.4, so the text goes after the bar in the normal text colour.
    if (textWidth <= bar.width() * (endKind_ == EndKind::Estimated ? 0.66 : 1.0))
        VLDrawing_StringDrawingHelper::drawString(yearsText_, QRectF(bar.left() + 3, textY, textWidth, textHeight), font,
                                                  DiagramStyles::colorValue(style, QStringLiteral("barTextColor"), Qt::white), 0, 0);
    else
        VLDrawing_StringDrawingHelper::drawString(yearsText_, QRectF(bar.right() + 8, textY, textWidth, textHeight), font,
                                                  textColor, 0, 0);
}

bool TimelineDiagramPersonObject::containsPointInObjectSpace(const QPointF& point) const
{
    if (!frame().contains(point)) return false;
    // The label width and bar start count from the frame's left edge, so the point is shifted to
    // match. With a label width of 161 and a bar start of 400, x = 250 is a miss.
    const qreal x = point.x() - frame().x();
    return x <= labelWidth_ || x >= barStart_;
}

QVariantMap TimelineDiagramPersonObject::archiveProperties() const
{
    // The end kind is stored as its number, so renumbering EndKind would change the meaning of
    // existing archives.
    return QVariantMap{{QStringLiteral("name"), name_},
                       {QStringLiteral("yearsText"), yearsText_},
                       {QStringLiteral("barStart"), barStart_},
                       {QStringLiteral("labelWidth"), labelWidth_},
                       {QStringLiteral("endKind"), int(endKind_)},
                       {QStringLiteral("isFemale"), isFemale_}};
}

bool TimelineDiagramPersonObject::readArchiveProperties(const QVariantMap& properties, Platform::Error* error)
{
    using namespace TimelineDiagramPersonObjectDetail;
    // Lets each check report its reason and return false in one statement; the error pointer may
    // be null.
    const auto fail = [error](const QString& reason) {
        if (error) *error = DiagramArchive::damagedError(reason);
        return false;
    };
    // Both texts are required: an absent key yields an invalid value, whose type is not a string,
    // and the read fails.
    for (const QString key : {QStringLiteral("name"), QStringLiteral("yearsText")}) {
        const QVariant value = properties.value(key);
        if (value.typeId() != QMetaType::QString || value.toString().size() > kMaximumTextLength)
            return fail(QStringLiteral("a life's %1 is not a text of at most %2 characters").arg(key).arg(kMaximumTextLength));
    }
    double barStart = 0, labelWidth = 0, endKind = 0;
    // A negative start passes as long as its size is within the limit, whereas the label width
    // below must be at least 0.
    if (!DiagramArchive::finiteNumber(properties.value(QStringLiteral("barStart")), &barStart) || std::abs(barStart) > kMaximumCoordinate)
        return fail(QStringLiteral("a life's bar start is not a number"));
    if (!DiagramArchive::finiteNumber(properties.value(QStringLiteral("labelWidth")), &labelWidth) || labelWidth < 0
        || labelWidth > kMaximumCoordinate)
        return fail(QStringLiteral("a life's label width is not a number of at least 0"));
    // The number arrives as a double, so 1.5 has to be refused here; the later cast to int would
    // quietly turn it into 1.
    if (!DiagramArchive::finiteNumber(properties.value(QStringLiteral("endKind")), &endKind) || endKind != std::floor(endKind)
        || endKind < 0 || endKind > 2)
        return fail(QStringLiteral("a life's end kind is not 0, 1 or 2"));
    // The one optional property: when absent it counts as false, but a value of another type is
    // refused.
    const QVariant female = properties.value(QStringLiteral("isFemale"), false);
    if (female.typeId() != QMetaType::Bool) return fail(QStringLiteral("a life's female flag is not true or false"));
    // Nothing is assigned until every check has passed, so a failed read leaves the object as it
    // was.
    setName(properties.value(QStringLiteral("name")).toString());
    setYearsText(properties.value(QStringLiteral("yearsText")).toString());
    setBarStart(barStart);
    setLabelWidth(labelWidth);
    setEndKind(EndKind(int(endKind)));
    setIsFemale(female.toBool());
    return true;
}
