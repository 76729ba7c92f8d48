/*
 * Turns a click on the grid of years into a floating history list and holds that list until it
 * closes. mouseDownInLayer finds the pointer's place, yearAtPointInView turns it into a year, and
 * historyYearsForYear widens the year to the span the list is made with. historyEventsWidget_ is
 * the shared state: while it is set, a click opens no second list. widgetDidClose and the
 * destructor clear it.
 */
#include "Classes/FunctionPanes/Charts/TimelineDiagramView.h"

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/FunctionPanes/Charts/TimelineDiagramPane.h"
#include "OrvantaCore/Charts/DiagramGridObject.h"
#include "OrvantaCore/Charts/TimelineDiagramGenerator.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/UI/Layer.h"

#include <QDate>

TimelineDiagramView::~TimelineDiagramView()
{
    forgetHistoryEventsWidget();
}

// Gives up the view's hold on the list. The delegate goes first, so a widget that outlives the
// release does not call back into this view. The pointer is nulled by hand as well, so the next
// click can open a new list.
void TimelineDiagramView::forgetHistoryEventsWidget()
{
    if (BaseFloatingWidget* widget = historyEventsWidget_.data()) {
        if (widget->delegate() == this) widget->setDelegate(nullptr);
        widget->release();
    }
    historyEventsWidget_ = nullptr;
}

std::optional<int> TimelineDiagramView::yearAtPointInView(const QPointF& point, Platform::Layer* layer) const
{
    BaseDiagramObjectLayer* objectLayer = nullptr;
    // The clicked layer may lie inside the grid's layer, so the search climbs the superlayers to
    // the nearest diagram object layer and ends at the host layer. If that nearest object is not a
    // grid, there is no year.
    for (Platform::Layer* l = layer; l && l != hostLayer(); l = l->superlayer())
        if ((objectLayer = dynamic_cast<BaseDiagramObjectLayer*>(l))) break;
    auto* grid = objectLayer ? dynamic_cast<DiagramGridObject*>(objectLayer->diagramObject()) : nullptr;
    if (!grid) return std::nullopt;
    // The grid's layer shows its whole frame at the current zoom: the share
    // of the layer's width left of the point is the share of the frame.
    const QRectF frame = objectLayer->convertRectToLayer(objectLayer->bounds(), hostLayer());
    if (frame.width() <= 0) return std::nullopt;
    // With the layer starting at x 100 and 500 wide, a point at x 225 gives a share of 0.25; on a
    // grid frame 1000 wide, yearAtX then gets 250 whatever the zoom. The width test above keeps
    // this division from dividing by zero.
    const qreal share = (point.x() - frame.left()) / frame.width();
    return grid->yearAtX(share * grid->frame().width());
}

std::optional<std::pair<int, int>> TimelineDiagramView::historyYearsForYear(int year, int currentYear)
{
    if (year > currentYear) return std::nullopt;
    // 1900 gives 1895 to 1905, while 1901 gives 1899 to 1903. Only the clicked year is held
    // against currentYear, so the span itself may end after it.
    const int around = year < 1901 ? 5 : 2;
    return std::make_pair(year - around, year + around);
}

bool TimelineDiagramView::mouseDownInLayer(const Platform::Event& event, Platform::Layer* layer)
{
    if (!historyEventsWidget_ && currentMouseEvent()) {
        const QPointF point = convertPointFromView(currentMouseEvent()->locationInWindow(), nullptr);
        const std::optional<int> year = yearAtPointInView(point, layer);
        const std::optional<std::pair<int, int>> years =
            year ? historyYearsForYear(*year, QDate::currentDate().year()) : std::nullopt;
        if (years) {
            // The list is another subsystem's: found by its class name, made
            // with its years, kept until it tells us it closed.
            QObject* object = Platform::ClassRegistry::shared().createQObject(HistoryEventsWidgetClassName);
            auto* widget = qobject_cast<BaseFloatingWidget*>(object);
            if (widget) {
                // The call goes by method name because only the base type is known here. A direct
                // connection runs it at once, so the years are set before the list is shown.
                QMetaObject::invokeMethod(widget, "initWithStartYear", Qt::DirectConnection, Q_ARG(int, years->first),
                                          Q_ARG(int, years->second));
                historyEventsWidget_ = widget;
                widget->setDelegate(this);
                widget->showAtCursorPositionInView(this);
            } else {
                // Reached when the registry made nothing or made something other than a floating
                // widget; deleting null does nothing.
                delete object;
            }
        }
    }
    return DiagramView::mouseDownInLayer(event, layer);
}

void TimelineDiagramView::widgetDidClose(QObject* widget)
{
    if (widget && widget == historyEventsWidget_.data()) forgetHistoryEventsWidget();
}
