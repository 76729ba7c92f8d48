/*
 * Maps dates, drag positions and panel sizes onto one vertical scale that runs from the first
 * event year at the bottom to the last at the top. Dates become fractional years, then positions
 * from 0 to 1, which the frame functions multiply by the diagram's height. Dragging goes the other
 * way, from a height to a year and a pointer position, and the nearest event is searched on the
 * same normalised scale. The functions keep no state, so they can be called in any order.
 */
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeTimeline.h"

#include <QColor>

#include <algorithm>

#include <cmath>

namespace GlobeTimeline {

int lastDayInMonthForDate(const QDate& date, const QCalendar& calendar)
{
    const QCalendar::YearMonthDay parts = calendar.partsFromDate(date);
    return calendar.daysInMonth(parts.month, parts.year);
}

double floatYearDateForDate(const QDate& date, const QCalendar& calendar)
{
    const QCalendar::YearMonthDay parts = calendar.partsFromDate(date);
    const int lastDay = calendar.daysInMonth(parts.month, parts.year);
    // Whole-number division gives 1 on the month's last day and 0 before it; a month length of 0
    // is kept from dividing. 15 June 1900 gives 1900 + 6/12 = 1900.5, and 30 June gives 1900 +
    // 7/12.
    const int monthEnd = lastDay > 0 ? parts.day / lastDay : 0;
    return parts.year + double(parts.month + monthEnd) / 12.0;
}

float normalizedYear(double floatYear, int firstEventYear, int lastEventYear)
{
    if (lastEventYear == firstEventYear) return 0;
    return float((floatYear - firstEventYear) / (lastEventYear - firstEventYear));
}

QRectF frameForViewBounds(const QRectF& viewBounds, bool hidden)
{
    const double height = viewBounds.height() * 0.5 - 20;
    const double x = viewBounds.x() + viewBounds.width() - 110;
    // A quarter of the height is cut off at each end, which keeps the middle in place. For a view
    // 600 high the shown panel spans 10 to 290 and the hidden one 80 to 220, both centred on 150.
    if (hidden) return QRectF(x, viewBounds.y() + 10 + height / 4, 100, height / 2);
    return QRectF(x, viewBounds.y() + 10, 100, height);
}

QRectF collapsedFrame(const QRectF& frame)
{
    return QRectF(frame.x(), frame.y() + frame.height() / 2, frame.width(), kCollapsedHeight);
}

QRectF diagramFrameForBounds(const QRectF& panelBounds)
{
    const double inset = kBorder + 8;
    return QRectF(panelBounds.x() + kBorder, panelBounds.y() + inset, panelBounds.width() - 2 * kBorder,
                  panelBounds.height() - 2 * inset);
}

QRectF firstYearTextFrame(double columnWidth, double)
{
    return QRectF(0, -kTextHeight / 2, 2 * columnWidth, kTextHeight);
}

QRectF lastYearTextFrame(double columnWidth, double height)
{
    return QRectF(0, height - kTextHeight / 2, 2 * columnWidth, kTextHeight);
}

QRectF gradientFrame(double columnWidth, double height)
{
    return QRectF(2 * columnWidth, 0, columnWidth, height);
}

QRectF pointerLayerFrameForPosition(double p, double columnWidth, double height)
{
    // Wider than the gradient column by the border on both sides, and centred on p, so at p = 0
    // half of the pointer hangs below the scale.
    return QRectF(2 * columnWidth - kPointerBorderWidth, p * height - kPointerLayerHeight / 2,
                  columnWidth + 2 * kPointerBorderWidth, kPointerLayerHeight);
}

QRectF currentYearTextLayerFrameForPosition(double p, double columnWidth, double height)
{
    return QRectF(0, p * height - kTextHeight / 2, 2 * columnWidth, kTextHeight);
}

bool currentYearTextVisibleAtPosition(double p, double columnWidth, double height)
{
    const QRectF current = currentYearTextLayerFrameForPosition(p, columnWidth, height);
    // Rectangles that merely touch do not intersect, so the text shows once its centre is a full
    // text height, 15, away from both ends.
    return !current.intersects(firstYearTextFrame(columnWidth, height)) &&
           !current.intersects(lastYearTextFrame(columnWidth, height));
}

int yearForDragPosition(double y, double height, int firstEventYear, int lastEventYear)
{
    if (height <= 0) return firstEventYear;
    // y is deliberately not limited here, unlike in pointerPositionForDragPosition: on a scale 200
    // high from 1900 to 2000, y = 250 gives 2025 while the pointer stays at 1.
    return int(std::lround(firstEventYear + double(lastEventYear - firstEventYear) * y / height));
}

double pointerPositionForDragPosition(double y, double height)
{
    // Must come before the clamp, whose upper limit may not lie below its lower one, and before
    // the division.
    if (height <= 0) return 0;
    return std::clamp(y, 0.0, height) / height;
}

std::optional<EventIndex> nearestEvent(const OSMPersonDicts& personDicts, double p, int firstEventYear,
                                       int lastEventYear, const QCalendar& calendar)
{
    std::optional<EventIndex> found;
    // Larger than any distance within the scale; a later event must be
    // strictly nearer to win.
    double nearest = 2;
    for (size_t i = 0; i < personDicts.size(); ++i) {
        const std::vector<OSMCoreDataObjectRef>& events = personDicts[i].events;
        for (size_t j = 0; j < events.size(); ++j) {
            if (!events[j]) continue;
            const std::optional<QDate> date = events[j]->dateAsDate();
            if (!date || !date->isValid()) continue;
            const double position =
                normalizedYear(floatYearDateForDate(*date, calendar), firstEventYear, lastEventYear);
            // When the first and last year are equal, every position is 0, so all dated events are
            // equally near and the first one wins.
            const double distance = std::fabs(position - p);
            if (distance < nearest) {
                nearest = distance;
                found = EventIndex{i, j};
            }
        }
    }
    return found;
}

QColor colourForRow(double y, double height)
{
    const double b = height > 0 ? std::clamp(y / height, 0.0, 1.0) : 0;
    return QColor::fromRgbF(float(b), 0, float(1 - b), 1);
}

} // namespace GlobeTimeline
