// The timeline pane and its chart view: the pane's own view, zoom limits
// and fitting, and a click on the grid of years opening the history list
// (looked up by class name) for the years around the year drawn under the
// pointer; one list at a time; nothing without the class.

#include "ChartPaneFixture.h"

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/FunctionPanes/Charts/TimelineDiagramPane.h"
#include "Classes/FunctionPanes/Charts/TimelineDiagramView.h"
#include "OrvantaCore/Charts/DiagramGridObject.h"
#include "OrvantaCore/Charts/TimelineDiagramGenerator.h"
#include "OrvantaCore/Charts/TimelineDiagramPersonObject.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Services/VelmoraStats.h"

#include <QDate>

namespace TimelineDiagramPaneTestFile {

// Stands in for the history list: records its years and where it was shown.
class FakeHistoryEventsWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    explicit FakeHistoryEventsWidget(QObject* parent = nullptr) : BaseFloatingWidget(parent)
    {
        made.append(this);
        setContentView(new Platform::View(QRectF(0, 0, 120, 80)));
    }
    ~FakeHistoryEventsWidget() override { made.removeAll(this); }
    Q_INVOKABLE void initWithStartYear(int start, int end)
    {
        startYear = start;
        endYear = end;
    }
    void showWithRect(const QRectF& rect, Platform::View* ofView, Platform::RectEdge edge) override
    {
        shownIn = ofView;
        BaseFloatingWidget::showWithRect(rect, ofView, edge);
    }

    int startYear = 0;
    int endYear = 0;
    Platform::View* shownIn = nullptr;
    static inline QList<FakeHistoryEventsWidget*> made;
};

class TimelineDiagramPaneTest : public ChartPaneFixture {
protected:
    void SetUp() override
    {
        ChartPaneFixture::SetUp();
        forgetSettings(TimelineDiagramPane::PaneName, chartSettingKeys());
        VelmoraStats::sharedStats()->setCollectingStatsAllowed(true);
    }
    void TearDown() override
    {
        VelmoraStats::sharedStats()->setCollectingStatsAllowed(false);
        // Later tests see the class as absent again.
        Platform::ClassRegistry::shared().registerClass<Platform::ClassObject>(TimelineDiagramView::HistoryEventsWidgetClassName,
                                                                              QStringLiteral("BaseFloatingWidget"));
        ChartPaneFixture::TearDown();
    }

    static void registerFakeHistoryList()
    {
        Platform::ClassRegistry::shared().registerClass<Platform::QObjectClass<FakeHistoryEventsWidget>>(
            TimelineDiagramView::HistoryEventsWidgetClassName, QStringLiteral("BaseFloatingWidget"));
    }

    TimelineDiagramPane* openTimeline()
    {
        MyDocument* document = openTree(QStringLiteral("Timeline"), {});
        if (!document) return nullptr;
        Person* anna = newPerson(document, QStringLiteral("Anna"), QStringLiteral("Berg"), true);
        PersonDates::setBirthDate(anna, QStringLiteral("1851"));
        PersonDates::setDeathDate(anna, QStringLiteral("1920"));
        Person* carl = newPerson(document, QStringLiteral("Carl"), QStringLiteral("Berg"));
        PersonDates::setBirthDate(carl, QStringLiteral("1890"));
        PersonDates::setDeathDate(carl, QStringLiteral("1960"));
        auto* pane = pushPane<TimelineDiagramPane>(document, TimelineDiagramPane::PaneName);
        if (pane) pane->sizeToFit(nullptr);
        Testing::advance(0.3);
        return pane;
    }

    static BaseDiagramObjectLayer* gridLayer(DiagramView* view)
    {
        for (const auto& layer : view->objectsContainerLayer()->sublayers())
            if (auto* objectLayer = dynamic_cast<BaseDiagramObjectLayer*>(layer.get());
                objectLayer && dynamic_cast<DiagramGridObject*>(objectLayer->diagramObject()))
                return objectLayer;
        return nullptr;
    }

    // A point of the view over the grid's empty strip below the last row,
    // at the given x (in the grid's own space).
    static QPointF pointOnGrid(DiagramView* view, qreal gridX)
    {
        BaseDiagramObjectLayer* layer = gridLayer(view);
        auto* grid = static_cast<DiagramGridObject*>(layer->diagramObject());
        const QRectF frame = layer->convertRectToLayer(layer->bounds(), view->hostLayer());
        const qreal x = frame.left() + gridX / grid->frame().width() * frame.width();
        // The strip below the rows is at the bottom edge of the grid in y-up terms.
        for (qreal y : {frame.top() + 1.5, frame.bottom() - 1.5})
            if (view->layerAtPoint(QPointF(x, y)) == layer) return QPointF(x, y);
        return QPointF(x, frame.center().y());
    }

    static void clickAt(DiagramView* view, const QPointF& point)
    {
        const QPointF inWindow = view->convertPointToView(point, nullptr);
        view->mouseDown(Platform::Event::mouseEvent(Platform::EventType::LeftMouseDown, inWindow, 0, 0, view->window(), 1));
        view->mouseUp(Platform::Event::mouseEvent(Platform::EventType::LeftMouseUp, inWindow, 0, 0, view->window(), 1));
    }
};

TEST_F(TimelineDiagramPaneTest, ThePaneShowsTheTreeInItsOwnViewFittedToTheWidth)
{
    const qint64 usesBefore = VelmoraStats::sharedStats()->counterForStatsKey(TimelineDiagramPane::PaneName);
    TimelineDiagramPane* pane = openTimeline();
    ASSERT_NE(pane, nullptr);
    auto* view = qobject_cast<TimelineDiagramView*>(pane->diagramView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->timelineDiagramPane(), pane);
    EXPECT_EQ(view->superview(), pane->contentView());
    EXPECT_EQ(view->delegate(), pane);
    // Only the timeline's view lives in the content.
    int chartViews = 0;
    for (QObject* child : pane->contentView()->children()) chartViews += qobject_cast<DiagramView*>(child) != nullptr;
    EXPECT_EQ(chartViews, 1);
    EXPECT_EQ(pane->zoomFittingMode(), 10);
    EXPECT_FLOAT_EQ(pane->minimumZoomFactor(), 0.1f);
    EXPECT_FLOAT_EQ(pane->maximumZoomFactor(), 2.0f);
    EXPECT_EQ(VelmoraStats::sharedStats()->counterForStatsKey(TimelineDiagramPane::PaneName), usesBefore + 1);
    if (!pane->generatorClass()) GTEST_SKIP() << "no timeline generator in this build";
    EXPECT_EQ(pane->diagramGenerator()->managedObjectContext(), pane->managedObjectContext());
    auto* generator = static_cast<TimelineDiagramGenerator*>(pane->diagramGenerator());
    EXPECT_EQ(generator->startingDateOfPersons().date().year(), 1851);
    // Fitted to the width: the chart's width fills the view (within the fit margin).
    const qreal chartWidth = view->zoomedBoundsOfObjects().width();
    EXPECT_NEAR(chartWidth, view->currentViewRect().width() * DiagramView::fitFactor, view->currentViewRect().width() * 0.05);
}

TEST_F(TimelineDiagramPaneTest, AClickOpensTheHistoryOfTheYearDrawnUnderThePointerOnceAtATime)
{
    registerFakeHistoryList();
    TimelineDiagramPane* pane = openTimeline();
    ASSERT_NE(pane, nullptr);
    auto* view = pane->timelineDiagramView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(gridLayer(view), nullptr);
    auto* grid = static_cast<DiagramGridObject*>(gridLayer(view)->diagramObject());
    ASSERT_EQ(grid->firstYear(), 1850);

    // The year under points across the grid, at the fitted zoom.
    struct Case {
        double year;      // where the point lies, in years on the grid
        std::optional<int> expected;
    };
    const Case cases[] = {
        {1850.1, 1850}, {1850.9, 1850}, {1900.5, 1900}, {1901.5, 1901}, {grid->lastYear() - 0.2, grid->lastYear() - 1},
    };
    for (const Case& c : cases) {
        const QPointF point = pointOnGrid(view, grid->xForYear(c.year));
        EXPECT_EQ(view->yearAtPointInView(point, view->layerAtPoint(point)), c.expected) << "year " << c.year;
    }
    // Left of a bar, in its row, the grid is what the pointer is on.
    bool sawCarl = false;
    for (const auto& layer : view->objectsContainerLayer()->sublayers()) {
        auto* objectLayer = dynamic_cast<BaseDiagramObjectLayer*>(layer.get());
        auto* life = objectLayer ? dynamic_cast<TimelineDiagramPersonObject*>(objectLayer->diagramObject()) : nullptr;
        if (!life || !life->name().startsWith(QStringLiteral("Carl"))) continue;
        sawCarl = true;
        const QRectF row = objectLayer->convertRectToLayer(objectLayer->bounds(), view->hostLayer());
        const qreal scale = row.width() / life->frame().width();
        const QPointF beforeBar(row.left() + grid->xForYear(1860.5) * scale, row.center().y());
        const QPointF onBar(row.left() + grid->xForYear(1900.5) * scale, row.center().y());
        EXPECT_EQ(view->yearAtPointInView(beforeBar, view->layerAtPoint(beforeBar)), 1860);
        EXPECT_EQ(view->yearAtPointInView(onBar, view->layerAtPoint(onBar)), std::nullopt);
        // A click on the bar opens the person's bubble, not the history.
        clickAt(view, onBar);
        EXPECT_NE(view->currentPopup(), nullptr);
        EXPECT_EQ(view->historyEventsWidget(), nullptr);
    }
    EXPECT_TRUE(sawCarl);
    // In the name margin there is no year.
    const QPointF margin = pointOnGrid(view, grid->leftSpaceForLabels() - 2);
    EXPECT_EQ(view->yearAtPointInView(margin, view->layerAtPoint(margin)), std::nullopt);

    const qsizetype madeBefore = FakeHistoryEventsWidget::made.size();
    clickAt(view, pointOnGrid(view, grid->xForYear(1900.5)));
    ASSERT_EQ(FakeHistoryEventsWidget::made.size(), madeBefore + 1);
    FakeHistoryEventsWidget* list = FakeHistoryEventsWidget::made.last();
    EXPECT_EQ(list->startYear, 1895);
    EXPECT_EQ(list->endYear, 1905);
    EXPECT_EQ(list->shownIn, view);
    EXPECT_EQ(view->historyEventsWidget(), list);
    EXPECT_EQ(list->delegate(), view);

    // While it is open a second click opens nothing.
    clickAt(view, pointOnGrid(view, grid->xForYear(1930.5)));
    EXPECT_EQ(FakeHistoryEventsWidget::made.size(), madeBefore + 1);

    // Closed, it is forgotten and the next click opens a new one.
    view->widgetDidClose(list);
    EXPECT_EQ(view->historyEventsWidget(), nullptr);
    Testing::advance(0.1);
    clickAt(view, pointOnGrid(view, grid->xForYear(1901.5)));
    ASSERT_NE(view->historyEventsWidget(), nullptr);
    auto* second = qobject_cast<FakeHistoryEventsWidget*>(view->historyEventsWidget());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->startYear, 1899);
    EXPECT_EQ(second->endYear, 1903);
}

TEST_F(TimelineDiagramPaneTest, TheYearsAroundAClickAndNoListForTheFutureOrWithoutTheClass)
{
    struct Case {
        int year;
        std::optional<std::pair<int, int>> years;
    };
    const Case cases[] = {{1900, std::pair(1895, 1905)}, {1901, std::pair(1899, 1903)}, {-50, std::pair(-55, -45)},
                          {2026, std::pair(2024, 2028)}, {2027, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(TimelineDiagramView::historyYearsForYear(c.year, 2026), c.years) << c.year;

    // Without the history list's class a click on the grid opens nothing.
    TimelineDiagramPane* pane = openTimeline();
    ASSERT_NE(pane, nullptr);
    auto* view = pane->timelineDiagramView();
    ASSERT_NE(gridLayer(view), nullptr);
    auto* grid = static_cast<DiagramGridObject*>(gridLayer(view)->diagramObject());
    const qsizetype madeBefore = FakeHistoryEventsWidget::made.size();
    clickAt(view, pointOnGrid(view, grid->xForYear(1900.5)));
    EXPECT_EQ(view->historyEventsWidget(), nullptr);
    EXPECT_EQ(FakeHistoryEventsWidget::made.size(), madeBefore);
}

TEST_F(TimelineDiagramPaneTest, ScrollingClosesTheHistoryListOnlyWhenItIsTheTopmostWidget)
{
    registerFakeHistoryList();
    TimelineDiagramPane* pane = openTimeline();
    ASSERT_NE(pane, nullptr);
    auto* view = pane->timelineDiagramView();
    ASSERT_NE(gridLayer(view), nullptr);
    auto* grid = static_cast<DiagramGridObject*>(gridLayer(view)->diagramObject());

    // Another widget on top: scrolling leaves both alone.
    auto* other = new ExternalViewWidget(new Platform::View(QRectF(0, 0, 100, 60)));
    other->showAtPoint(QPointF(10, 10), view);
    ASSERT_EQ(BaseFloatingWidget::currentTopmostWidget(), other);
    clickAt(view, pointOnGrid(view, grid->xForYear(1900.5)));
    QPointer<BaseFloatingWidget> list = view->historyEventsWidget();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isOpen());
    pane->diagramViewDidScroll(view);
    Testing::advance(0.1);
    EXPECT_TRUE(other->isOpen());
    EXPECT_TRUE(list->isOpen());
    other->close();
    other->release();
    view->widgetDidClose(list);
    list->close();
    Testing::advance(0.5);

    // The history list on top: scrolling closes it and the view forgets it.
    clickAt(view, pointOnGrid(view, grid->xForYear(1950.5)));
    list = view->historyEventsWidget();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(BaseFloatingWidget::currentTopmostWidget(), list.data());
    pane->diagramViewDidScroll(view);
    Testing::advance(0.5);
    EXPECT_TRUE(!list || !list->isOpen());
    EXPECT_EQ(view->historyEventsWidget(), nullptr);
}

} // namespace TimelineDiagramPaneTestFile

#include "TimelineDiagramPaneTest.moc"
