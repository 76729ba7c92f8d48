/*
 * Maps years to x positions and back, and draws the shaded year grid with its decade labels.
 * xForYear is the one formula behind drawing, yearAtX and requiredWidth, so a change to it must
 * keep yearAtX its exact inverse. The setters bring a value into its range where it has one,
 * return early when nothing changes and otherwise report through objectPropertiesDidChange.
 * Reading an archive checks the values first and then goes through the same setters. The frame is
 * not set here, so drawing has to cope with one that is narrower than the years need.
 */
#include "OrvantaCore/Charts/DiagramGridObject.h"

#include "OrvantaCore/Charts/DiagramArchive.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/UI/GraphicsContext.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace DiagramGridObjectDetail {
// Years outside this range are refused from archives: far beyond any tree.
constexpr int kYearLimit = 100000;
constexpr qreal kMaximumPointsPerYear = 1000;
constexpr qreal kMaximumMargin = 10000;

// Rounds towards minus infinity, where plain int division rounds towards zero. Year -5 thus falls
// in decade -1 (-((5 + 9) / 10)) and not in decade 0 together with year 5, which would make that
// decade twenty years wide.
int floorDiv(int value, int by)
{
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}
} // namespace DiagramGridObjectDetail

DiagramGridObject::DiagramGridObject()
{
    setStyle(defaultStyle());
}

QVariantMap DiagramGridObject::defaultStyle()
{
    static const QVariantMap defaults{
        {QStringLiteral("lineColor"), QStringLiteral("#c9ced6")},
        {QStringLiteral("decadeLineColor"), QStringLiteral("#8f98a6")},
        {QStringLiteral("bandColor"), QStringLiteral("#f1f3f6")},
        {QStringLiteral("textColor"), QStringLiteral("#404854")},
        {QStringLiteral("currentYearColor"), QStringLiteral("#d05a4e")},
        {QStringLiteral("font"), QStringLiteral("Helvetica,11")},
    };
    return defaults;
}

void DiagramGridObject::setYears(int firstYear, int lastYear)
{
    // At least one column always remains: (1950, 1950) becomes 1950 to 1951.
    lastYear = std::max(lastYear, firstYear + 1);
    if (firstYear == firstYear_ && lastYear == lastYear_) return;
    firstYear_ = firstYear;
    lastYear_ = lastYear;
    objectPropertiesDidChange();
}

void DiagramGridObject::setPointsPerYear(qreal points)
{
    // The lower bound keeps the division in yearAtX away from zero. readArchiveProperties repeats
    // the 0.1 as a literal, so both places must change together.
    points = std::clamp<qreal>(points, 0.1, DiagramGridObjectDetail::kMaximumPointsPerYear);
    if (points == pointsPerYear_) return;
    pointsPerYear_ = points;
    objectPropertiesDidChange();
}

void DiagramGridObject::setLeftSpaceForLabels(qreal space)
{
    space = std::clamp<qreal>(space, 0, DiagramGridObjectDetail::kMaximumMargin);
    if (space == leftSpaceForLabels_) return;
    leftSpaceForLabels_ = space;
    objectPropertiesDidChange();
}

void DiagramGridObject::setCurrentYear(int year)
{
    if (year == currentYear_) return;
    currentYear_ = year;
    objectPropertiesDidChange();
}

qreal DiagramGridObject::xForYear(double year) const
{
    // With the first year 1900, 8 points a year and a margin of 160, 1910 lies at 160 + 10 * 8 =
    // 240. Years before the first give an x inside the margin or left of it, which callers have to
    // cut off.
    return leftSpaceForLabels_ + (year - firstYear_) * pointsPerYear_;
}

std::optional<int> DiagramGridObject::yearAtX(qreal x) const
{
    if (!std::isfinite(x) || x < leftSpaceForLabels_) return std::nullopt;
    // With the same values x = 175 gives floor(15 / 8) = 1, so 1901. x = 960 gives year 2000,
    // which as the last year has no column and answers none.
    const int year = firstYear_ + int(std::floor((x - leftSpaceForLabels_) / pointsPerYear_));
    if (year >= lastYear_) return std::nullopt;
    return year;
}

qreal DiagramGridObject::requiredWidth() const
{
    return xForYear(lastYear_);
}

void DiagramGridObject::drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context)
{
    using namespace DiagramGridObjectDetail;
    Q_UNUSED(mode);
    QPainter* painter = context.painter();
    if (!painter) return;
    const QVariantMap style = DiagramStyles::mergedStyle(defaultStyle(), this->style());
    const QSizeF size = frame().size();
    if (size.width() <= 0 || size.height() <= 0) return;
    // Own space: y up, the header along the top edge.
    const qreal bodyTop = size.height() - headerHeight;
    // Bands and the header line end at the frame's edge or at the last year, whichever comes
    // first.
    const qreal right = std::min(size.width(), requiredWidth());
    const QRectF clip = painter->clipBoundingRect();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(DiagramStyles::colorValue(style, QStringLiteral("bandColor"), QColor(240, 240, 240)));
    // The decade holding the first year may begin before it: 1905 starts the loops at 1900.
    const int firstDecade = floorDiv(firstYear_, 10) * 10;
    for (int decade = firstDecade; decade < lastYear_; decade += 10) {
        // Only decades with an even number are shaded: 1900 (190) is, 1910 (191) is not. Going by
        // the number and not by a counter keeps a decade's shade the same when the first year
        // moves.
        if (floorDiv(decade, 10) % 2 != 0) continue;
        // A grid from 1905 would start its 1900 band at x = 120, inside the name margin; the clamp
        // moves that to 160.
        const qreal x0 = std::max(xForYear(decade), leftSpaceForLabels_);
        const qreal x1 = std::min(xForYear(decade + 10), right);
        if (x1 > x0) painter->drawRect(QRectF(x0, 0, x1 - x0, bodyTop));
    }
    // Year lines only where they stay apart on screen.
    const bool yearLines = pointsPerYear_ * std::max(zoomFactor, 0.01) >= 4;
    const QColor yearColor = DiagramStyles::colorValue(style, QStringLiteral("lineColor"), Qt::lightGray);
    const QColor decadeColor = DiagramStyles::colorValue(style, QStringLiteral("decadeLineColor"), Qt::gray);
    // The last year is included here although it has no column, because its line closes the right
    // edge of the grid.
    for (int year = firstYear_; year <= lastYear_; ++year) {
        const bool decade = floorDiv(year, 10) * 10 == year;
        // At 8 points a year the year lines show down to zoom 0.5 (exactly 4); at 0.4 (3.2) only
        // decade lines are left.
        if (!decade && !yearLines) continue;
        const qreal x = xForYear(year);
        // An empty clip is taken as no clip set, so everything is drawn. The extra point on each
        // side keeps lines whose stroke reaches into the clip.
        if (!clip.isEmpty() && (x < clip.left() - 1 || x > clip.right() + 1)) continue;
        painter->setPen(QPen(decade ? decadeColor : yearColor, decade ? 1.0 : 0.5));
        // Decade lines run on into the header, beside their labels; year lines stop below it.
        painter->drawLine(QPointF(x, 0), QPointF(x, decade ? size.height() - 4 : bodyTop));
    }
    painter->setPen(QPen(decadeColor, 1.0));
    painter->drawLine(QPointF(leftSpaceForLabels_, bodyTop), QPointF(right, bodyTop));
    // The mark stands at the left edge of the current year's column. The first year is left out,
    // as its line would fall on the margin's edge, while the last year may still be marked on the
    // closing line.
    if (currentYear_ > firstYear_ && currentYear_ <= lastYear_) {
        const qreal x = xForYear(currentYear_);
        painter->setPen(QPen(DiagramStyles::colorValue(style, QStringLiteral("currentYearColor"), Qt::red), 1.5, Qt::DashLine));
        painter->drawLine(QPointF(x, 0), QPointF(x, bodyTop));
    }
    painter->restore();

    // Each decade's label stands in its first year's column and the ones
    // after it, so the year a click finds is the one written there.
    QFont font = DiagramStyles::fontValue(style, QStringLiteral("font"));
    font.setHintingPreference(QFont::PreferNoHinting);
    const QColor textColor = DiagramStyles::colorValue(style, QStringLiteral("textColor"), Qt::black);
    const qreal labelWidth = 10 * pointsPerYear_;
    for (int decade = firstDecade; decade < lastYear_; decade += 10) {
        // A decade begun before the first year has no column for its label, so a grid from 1905
        // has 1910 as its first label.
        if (decade < firstYear_) continue;
        // The label starts 3 points right of the decade line and ends 1 point before the next; its
        // top edge is level with the upper end of the decade lines.
        const QRectF rect(xForYear(decade) + 3, bodyTop + 2, labelWidth - 4, headerHeight - 6);
        if (!clip.isEmpty() && !clip.intersects(rect)) continue;
        VLDrawing_StringDrawingHelper::drawString(QString::number(decade), rect, font, textColor, 0, 0);
    }
}

QVariantMap DiagramGridObject::archiveProperties() const
{
    return QVariantMap{{QStringLiteral("firstYear"), firstYear_},
                       {QStringLiteral("lastYear"), lastYear_},
                       {QStringLiteral("pointsPerYear"), pointsPerYear_},
                       {QStringLiteral("leftSpaceForLabels"), leftSpaceForLabels_},
                       {QStringLiteral("currentYear"), currentYear_}};
}

bool DiagramGridObject::readArchiveProperties(const QVariantMap& properties, Platform::Error* error)
{
    using namespace DiagramGridObjectDetail;
    // All checks come before the first setter, so a refused archive leaves the grid as it was.
    const auto fail = [error](const QString& reason) {
        if (error) *error = DiagramArchive::damagedError(reason);
        return false;
    };
    // Refuses fractions such as 1900.5 and checks the limit before the cast, so the value fits an
    // int and the loop over the years in drawing stays bounded. The target is written only on
    // success.
    const auto wholeYear = [&](const QString& key, int* year) {
        double value = 0;
        if (!DiagramArchive::finiteNumber(properties.value(key), &value) || value != std::floor(value)
            || std::abs(value) > kYearLimit)
            return false;
        *year = int(value);
        return true;
    };
    int first = 0, last = 0, current = 0;
    if (!wholeYear(QStringLiteral("firstYear"), &first) || !wholeYear(QStringLiteral("lastYear"), &last) || last <= first)
        return fail(QStringLiteral("the grid's years are not whole years with the last after the first"));
    // The current year may be absent and is then 0; when present it has to be valid.
    if (properties.contains(QStringLiteral("currentYear")) && !wholeYear(QStringLiteral("currentYear"), &current))
        return fail(QStringLiteral("the grid's current year is not a whole year"));
    double points = 0, margin = 0;
    if (!DiagramArchive::finiteNumber(properties.value(QStringLiteral("pointsPerYear")), &points) || points < 0.1
        || points > kMaximumPointsPerYear)
        return fail(QStringLiteral("the grid's points a year are not between 0.1 and %1").arg(kMaximumPointsPerYear));
    if (!DiagramArchive::finiteNumber(properties.value(QStringLiteral("leftSpaceForLabels")), &margin) || margin < 0
        || margin > kMaximumMargin)
        return fail(QStringLiteral("the grid's label margin is not between 0 and %1").arg(kMaximumMargin));
    // The checks above are as strict as the setters' own limits, so nothing is silently adjusted
    // here.
    setYears(first, last);
    setPointsPerYear(points);
    setLeftSpaceForLabels(margin);
    setCurrentYear(current);
    return true;
}
