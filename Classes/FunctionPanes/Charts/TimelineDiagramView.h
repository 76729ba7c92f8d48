#pragma once

#include "Classes/FunctionPanes/Charts/DiagramView.h"

#include <QPointer>
#include <optional>

class BaseFloatingWidget;
class TimelineDiagramPane;

// The timeline pane's chart view: a click on the grid of years opens the
// floating list of world-history events around the year under the pointer
// (the class registered as "HistoryEventsWidget"; without it nothing opens),
// at most one at a time. Every click then goes on to the chart view.
class TimelineDiagramView : public DiagramView {
    Q_OBJECT
public:
    static inline const QString HistoryEventsWidgetClassName = QStringLiteral("HistoryEventsWidget");

    using DiagramView::DiagramView;
    ~TimelineDiagramView() override;

    TimelineDiagramPane* timelineDiagramPane() const { return timelineDiagramPane_.data(); }
    void setTimelineDiagramPane(TimelineDiagramPane* pane) { timelineDiagramPane_ = pane; }
    BaseFloatingWidget* historyEventsWidget() const { return historyEventsWidget_.data(); }

    // The year drawn under a point of the view's bounds space when the point
    // lies on the layer of the grid of years; none elsewhere.
    std::optional<int> yearAtPointInView(const QPointF& point, Platform::Layer* layer) const;
    // The years the history list opens for a clicked year: five either side
    // before 1901, two after; none for a year after the current one.
    static std::optional<std::pair<int, int>> historyYearsForYear(int year, int currentYear);

    bool mouseDownInLayer(const Platform::Event& event, Platform::Layer* layer) override;
    // The history list's delegate callback.
    Q_INVOKABLE void widgetDidClose(QObject* widget);

private:
    void forgetHistoryEventsWidget();

    QPointer<TimelineDiagramPane> timelineDiagramPane_;
    QPointer<BaseFloatingWidget> historyEventsWidget_;
};
