#pragma once

#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMCoreDataObject.h"

#include <QCalendar>
#include <QColor>
#include <QRectF>

#include <cstddef>
#include <optional>

// The globe timeline's arithmetic, free of layers: where a date falls on the
// scale, the panel's and its parts' frames, the year shown while dragging and
// the event a release snaps to. The timeline layer draws what these answer.
namespace GlobeTimeline {

// The panel's inset around its diagram.
constexpr double kBorder = 10;
// The height of the three year texts (their font size as well).
constexpr double kTextHeight = 15;
constexpr double kPointerLayerHeight = 5;
constexpr double kPointerBorderWidth = 2;
// The height of the strip the panel collapses to while hiding.
constexpr double kCollapsedHeight = 50;

// The number of days of the date's month.
int lastDayInMonthForDate(const QDate& date, const QCalendar& calendar);
// The year with the month as twelfths: Y + (M + D div L) / 12, L the days of
// the month. The whole-number division moves the last day of a month on to
// the next month, every other day counts as its month's start.
double floatYearDateForDate(const QDate& date, const QCalendar& calendar);
// Where the fractional year falls on a scale from the first year (0) to the
// last (1); values beyond either end lie outside 0...1. An empty scale
// answers 0.
float normalizedYear(double floatYear, int firstEventYear, int lastEventYear);

// The panel's frame in a globe view of the bounds (y upwards): along the
// right edge, 100 wide and half the height less 20; hidden, half as high
// about the same middle.
QRectF frameForViewBounds(const QRectF& viewBounds, bool hidden);
// The hidden panel's frame from the shown one: a strip 50 high starting at
// the frame's middle.
QRectF collapsedFrame(const QRectF& frame);
// The diagram's frame in the panel's bounds: inset by the border left and
// right, by the border and 8 at the top and bottom.
QRectF diagramFrameForBounds(const QRectF& panelBounds);

// The diagram's parts for its height h and column width c (a third of its
// width), y upwards; p is a position along the scale (0 bottom, 1 top).
QRectF firstYearTextFrame(double columnWidth, double height);
QRectF lastYearTextFrame(double columnWidth, double height);
QRectF gradientFrame(double columnWidth, double height);
QRectF pointerLayerFrameForPosition(double p, double columnWidth, double height);
QRectF currentYearTextLayerFrameForPosition(double p, double columnWidth, double height);
// Whether the current-year text at p stays readable: it is not, where it
// would overlap the fixed first- or last-year text (which stands for it).
bool currentYearTextVisibleAtPosition(double p, double columnWidth, double height);

// The year shown while dragging to y of a scale of height h: rounded, and
// from the unlimited y, so a drag past either end shows years beyond it.
int yearForDragPosition(double y, double height, int firstEventYear, int lastEventYear);
// The pointer's position for y: y / h limited to 0...1.
double pointerPositionForDragPosition(double y, double height);

// One event of the person dictionaries by its indexes.
struct EventIndex {
    size_t person = 0;
    size_t event = 0;
    friend bool operator==(const EventIndex&, const EventIndex&) = default;
};
// The dated event whose normalised year is nearest to p, over all persons'
// events in order; of equally near events the first. None without a dated
// event.
std::optional<EventIndex> nearestEvent(const OSMPersonDicts& personDicts, double p, int firstEventYear,
                                       int lastEventYear, const QCalendar& calendar);

// The colour-scale row at y of a scale of height h: blue at the bottom, red
// at the top.
QColor colourForRow(double y, double height);

} // namespace GlobeTimeline
