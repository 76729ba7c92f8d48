// The statistics pane: its two sub-views, the type list driving the option
// "type" (and the chart), row texts and heights, Handoff, the fallback of
// unknown types and the zoom range.

#include "ChartPaneFixture.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/CocoaAdditions.h"
#include "Classes/FunctionPanes/Charts/DiagramView.h"
#include "Classes/FunctionPanes/Charts/StatisticsDiagramPane.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/StatisticsChartObjects.h"
#include "OrvantaCore/Charts/StatisticsDiagramGenerator.h"
#include "OrvantaCore/Services/BaseOptionsController.h"
#include "OrvantaCore/Services/VelmoraStats.h"

namespace StatisticsDiagramPaneTestFile {

using G = StatisticsDiagramGenerator;

// Checks the statistics pane by driving its parts directly and reading back the option, the
// selected row, the pie slices or the row heights. Each test opens its own pane through
// openPane(), on a tree of three people. The chosen type lives in the pane's options controller,
// and the tests follow their own writes to it with typeDidChange() before they look at the list.
// Settings and usage statistics are shared beyond one test, so the fixture prepares them before
// each test and switches collecting off afterwards.
class StatisticsDiagramPaneTest : public ChartPaneFixture {
protected:
    void SetUp() override
    {
        ChartPaneFixture::SetUp();
        // The type key joins the common chart keys so that a type chosen in an earlier test does
        // not decide the starting row and chart here.
        forgetSettings(StatisticsDiagramPane::PaneName, chartSettingKeys() + QStringList{StatisticsDiagramPane::TypeKey});
        // The first test expects the pane's use counter to rise, so collecting has to be on before
        // a pane is opened.
        VelmoraStats::sharedStats()->setCollectingStatsAllowed(true);
    }
    void TearDown() override
    {
        VelmoraStats::sharedStats()->setCollectingStatsAllowed(false);
        ChartPaneFixture::TearDown();
    }

    // Returns null when the tree cannot be opened, so callers assert on the result first. The
    // people are added before the pane is pushed, so its first chart can already count them.
    StatisticsDiagramPane* openPane()
    {
        MyDocument* document = openTree(QStringLiteral("Statistics"), {});
        if (!document) return nullptr;
        // Two men and a woman.
        newPerson(document, QStringLiteral("Carl"), QStringLiteral("Berg"));
        newPerson(document, QStringLiteral("Anna"), QStringLiteral("Berg"), true);
        newPerson(document, QStringLiteral("Emil"), QStringLiteral("Lind"));
        return pushPane<StatisticsDiagramPane>(document, StatisticsDiagramPane::PaneName);
    }

    // toInt() turns a missing or non-numeric value into 0, so a result of 0 does not prove that 0
    // was stored.
    static int typeOf(StatisticsDiagramPane* pane) { return pane->optionsController()->valueForKey(StatisticsDiagramPane::TypeKey).toInt(); }

    // Keeps the container's order and skips objects that are not pie slices; a chart without a pie
    // gives an empty list.
    static QList<double> slices(StatisticsDiagramPane* pane)
    {
        QList<double> values;
        for (const Platform::Ref<BaseDiagramObject>& object : pane->objectsContainer()->objects())
            if (auto* slice = dynamic_cast<StatisticsPieSliceObject*>(object.get())) values.append(slice->value());
        return values;
    }
};

TEST_F(StatisticsDiagramPaneTest, TheListChoosesTheTypeWhichRebuildsTheChart)
{
    // The counter is shared and may already hold earlier uses, so only the difference is tested.
    const qint64 usesBefore = VelmoraStats::sharedStats()->counterForStatsKey(StatisticsDiagramPane::PaneName);
    StatisticsDiagramPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(VelmoraStats::sharedStats()->counterForStatsKey(StatisticsDiagramPane::PaneName), usesBefore + 1);
    ASSERT_NE(pane->diagramView(), nullptr);
    StatisticsDiagramPane_StatisticsTypeSelection* list = pane->typeSelection();
    ASSERT_NE(list, nullptr);
    AquaSelectionTableView* table = list->tableView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(list->statisticTypes(), G::allAvailableTypes());
    EXPECT_EQ(table->numberOfRows(), G::allAvailableTypes().size());

    // Choosing the gender row sets the option and draws its pie.
    const int genderRow = int(G::allAvailableTypes().indexOf(G::GenderRatio));
    table->selectRowIndexes({genderRow}, false);
    list->tableViewSelectionDidChange(table);
    // Leaves time for the chart to be rebuilt before its slices are read.
    Testing::advance(0.5);
    EXPECT_EQ(typeOf(pane), int(G::GenderRatio));
    // Carl and Emil make the 2, Anna the 1; the order of the slices counts too.
    EXPECT_EQ(slices(pane), (QList<double>{2, 1}));
    EXPECT_EQ(pane->handoffUserInformation(), (QVariantMap{{StatisticsDiagramPane::TypeKey, int(G::GenderRatio)}}));

    // The option set elsewhere moves the list's selection.
    pane->optionsController()->setValueForKey(int(G::LastNames), StatisticsDiagramPane::TypeKey);
    list->typeDidChange();
    EXPECT_EQ(table->selectedRow(), int(G::allAvailableTypes().indexOf(G::LastNames)));

    // The view asks the pane for the zoom range of pinches and the slider.
    EXPECT_TRUE(pane->respondsToZoomLimits());
    EXPECT_FLOAT_EQ(pane->minimumZoomFactor(), 0.1f);
    EXPECT_FLOAT_EQ(pane->maximumZoomFactor(), 2.0f);
}

TEST_F(StatisticsDiagramPaneTest, HandoffSetsTheTypeAndUnknownTypesFallBackToTheFirst)
{
    StatisticsDiagramPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    StatisticsDiagramPane_StatisticsTypeSelection* list = pane->typeSelection();
    ASSERT_NE(list, nullptr);
    const struct {
        QVariantMap info;
        int type;
    } cases[] = {
        {{{"type", int(G::LivingAndDeceased)}}, int(G::LivingAndDeceased)},
        {{{"type", 4711}}, G::allAvailableTypes().first()},
        {{{"type", "lots"}}, G::allAvailableTypes().first()},
        {{{"type", -2}}, G::allAvailableTypes().first()},
    };
    for (const auto& c : cases) {
        // The last three cases expect the same type. Without this reset, a handoff that did
        // nothing would still pass after the first fallback.
        pane->optionsController()->setValueForKey(int(G::BirthMonths), StatisticsDiagramPane::TypeKey);
        list->typeDidChange();
        pane->updateWithHandoffUserInformation(c.info);
        EXPECT_EQ(typeOf(pane), c.type) << c.info.value("type").toString().toStdString();
        // No typeDidChange() comes after the handoff, so the handoff itself must move the
        // selection.
        EXPECT_EQ(list->tableView()->selectedRow(), int(G::allAvailableTypes().indexOf(c.type)));
    }
    // Without a "type" nothing changes.
    pane->updateWithHandoffUserInformation({{"other", 3}});
    // The last case above left the first type set, so that is the unchanged value.
    EXPECT_EQ(typeOf(pane), G::allAvailableTypes().first());
    EXPECT_TRUE(StatisticsDiagramPane::canUpdateWithHandoffUserInformation({}, nullptr));

    // A damaged stored type lists and charts the first type.
    pane->optionsController()->setValueForKey(QStringLiteral("x"), StatisticsDiagramPane::TypeKey);
    list->typeDidChange();
    // Row 0 is the first type because the list keeps the order of allAvailableTypes().
    EXPECT_EQ(list->tableView()->selectedRow(), 0);
}

TEST_F(StatisticsDiagramPaneTest, RowsShowNameThenDescriptionAndTheirHeightsFollowTheWidth)
{
    StatisticsDiagramPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    StatisticsDiagramPane_StatisticsTypeSelection* list = pane->typeSelection();
    ASSERT_NE(list, nullptr);
    G generator;
    const Platform::AttributedString text = list->nameAndDescriptionForStatisticsType(G::AgeAtDeath);
    EXPECT_EQ(text.string(), generator.nameOfStatisticType(G::AgeAtDeath) + QStringLiteral("\r") + generator.longDescriptionOfStatisticType(G::AgeAtDeath));
    AquaSelectionTableView* table = list->tableView();
    table->resize(340, 400);
    const double wide = list->tableViewHeightOfRow(table, 0);
    table->resize(120, 400);
    const double narrow = list->tableViewHeightOfRow(table, 0);
    // At 120 the text wraps onto more lines than at 340, so the row must be taller.
    EXPECT_GT(narrow, wide);
    // The table itself takes the new heights when it is narrowed or widened.
    for (int width : {120, 340}) {
        // The table is already 120 wide, so the first round checks the narrowing done above and
        // the second the widening to 340.
        table->resize(width, 400);
        Testing::advance(0.1);
        // QTableView keeps whole-pixel heights, so a fractional height is rounded up: 40.2 would
        // give 41.
        for (int row : {0, 5})
            EXPECT_EQ(table->QTableView::rowHeight(row), int(std::ceil(list->tableViewHeightOfRow(table, row)))) << width << " " << row;
    }
    // A row past the end of the list gets height 0.
    EXPECT_EQ(list->tableViewHeightOfRow(table, 99), 0);
}

} // namespace StatisticsDiagramPaneTestFile
