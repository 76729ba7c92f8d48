// The map side and the event selection list inside a live maps chart pane:
// both reach the pane's controller, the list shows its selections with the
// current one selected, a click in the list changes the map's selection, and
// the legend panel shows the legend of what the map shows.

#include "ChartPaneFixture.h"

#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/FunctionPanes/Charts/MapsDiagramPane.h"
#include "Classes/FunctionPanes/Charts/MapsDiagramPane_EventSelectionView.h"
#include "Classes/FunctionPanes/Charts/MapsDiagramPane_MapView.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Maps/MapsController.h"
#include "OrvantaCore/Model/Event.h"
#include "Platform/Services/Maps/MapView.h"

namespace MapsDiagramPaneViewsInPaneTestFile {

// Runs against a whole pane, so what is checked here is the wiring: the pane, its two sub-views
// and the legend panel have to agree on one controller and one current data source.
class MapsDiagramPaneViewsInPaneTest : public ChartPaneFixture {
protected:
    void SetUp() override
    {
        ChartPaneFixture::SetUp();
        // The remembered data source is dropped after the base set-up, so a choice stored by an
        // earlier run does not decide which map a test starts with.
        forgetSettings(QStringLiteral("MapsDiagramPaneV2"), {QStringLiteral("lastDataSourceIdentifier")});
    }

    // Two births with places on the map.
    MyDocument* treeWithBirths(const QString& name)
    {
        // A tree that did not open is passed on as null; the caller has to assert on the result
        // before it pushes a pane.
        MyDocument* document = openTree(name, {});
        if (!document) return nullptr;
        const struct {
            const char* place;
            double latitude;
            double longitude;
            const char* year;
        } births[] = {{"Lyon", 45.76, 4.84, "1870"}, {"Turin", 45.07, 7.69, "1910"}};
        for (const auto& b : births) {
            Person* person = newPerson(document, QStringLiteral("Child"), QStringLiteral("Moser"));
            EventRef birth = PersonDates::createNewPersonEvent(person);
            birth->setType(0);
            birth->setDate(QLatin1String(b.year));
            // The coordinates travel in the same dictionary as the place name, as plain doubles,
            // so both births carry their own position.
            birth->setPlaceComponentsDictionary({{QStringLiteral("place"), QLatin1String(b.place)},
                                                 {QStringLiteral("latitude"), b.latitude},
                                                 {QStringLiteral("longitude"), b.longitude}});
        }
        return document;
    }

    // Finds a sub-view by its name in the pane's container. The result is null when the content
    // view is no such container, when the name is unknown or when the sub-view is not a T, so one
    // null check in the test covers these cases.
    template <class T>
    static T* subView(MapsDiagramPane* pane, const QString& name)
    {
        auto* container = qobject_cast<FunctionPaneContainerView*>(pane->contentView());
        return container ? qobject_cast<T*>(container->functionPaneSubViewControllerWithName(name)) : nullptr;
    }
};

TEST_F(MapsDiagramPaneViewsInPaneTest, BothSidesWorkWithThePanesController)
{
    MyDocument* document = treeWithBirths(QStringLiteral("Sides"));
    ASSERT_TRUE(document);
    auto* pane = pushPane<MapsDiagramPane>(document, MapsDiagramPane::PaneName);
    ASSERT_NE(pane, nullptr);
    Testing::advance(0.5);
    MapsController* controller = pane->mapsController();
    ASSERT_NE(controller, nullptr);

    auto* map = subView<MapsDiagramPane_MapView>(pane, MapsDiagramPane::MapSubViewName);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->mapsController(), controller);
    // The controller hands out the map view, but the sub-view's content view hosts it and it fills
    // that view completely.
    EXPECT_EQ(controller->mapView()->superview(), map->contentView());
    EXPECT_EQ(controller->mapView()->frame(), map->contentView()->bounds());

    auto* list = subView<MapsDiagramPane_EventSelectionView>(pane, MapsDiagramPane::EventSelectionSubViewName);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->mapsController(), controller);
    const QList<BaseMapsControllerDataSource*> sources = controller->availableDataSources();
    // Two sources are the least this test can work with: its last step has to pick a row other
    // than the selected one.
    ASSERT_GE(sources.size(), 2);
    AquaSelectionOutlineView* outline = list->outlineView();
    ASSERT_EQ(outline->numberOfRows(), sources.size());
    // indexOf gives -1 for a source that is not in the list, so the next check has to pass before
    // the number may be used as a row.
    const int current = int(sources.indexOf(controller->currentDataSource()));
    ASSERT_GE(current, 0);
    EXPECT_EQ(outline->selectedRow(), current);
    // Between its narrowest and widest.
    const qreal width = list->contentView()->frame().width();
    EXPECT_GE(width, 175);
    EXPECT_LE(width, 261);

    // The births legend says something: the panel shows it.
    BaseMapsControllerDataSource* births = controller->dataSourceForIdentifier(QStringLiteral("births"));
    ASSERT_NE(births, nullptr);
    controller->setCurrentDataSource(births);
    Testing::advance(0.5);
    // Rows stand in the order of availableDataSources(), which is why an index into sources can be
    // compared with a row.
    EXPECT_EQ(outline->selectedRow(), int(sources.indexOf(births)));
    EXPECT_EQ(map->legendView()->dataSource(), births);
    ASSERT_NE(map->legendView()->currentLegendLayer(), nullptr);
    // Compared with the legend's own answer instead of a fixed value: the panel is hidden exactly
    // when the legend has nothing to tell.
    EXPECT_EQ(map->legendView()->isHidden(), !births->legendLayer()->hasAnyInformation());

    // Choosing another row in the list changes what the map shows.
    const int other = outline->selectedRow() == 0 ? 1 : 0;
    // Only the outline is touched here. The controller and the legend panel must both follow from
    // the selection change, with no call to setCurrentDataSource() by the test.
    outline->selectRowIndexes({other}, false);
    Testing::advance(0.5);
    EXPECT_EQ(controller->currentDataSource(), sources[other]);
    EXPECT_EQ(map->legendView()->dataSource(), sources[other]);
}

} // namespace MapsDiagramPaneViewsInPaneTestFile
