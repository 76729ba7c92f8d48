/*
 * Opens ancestor and descendant panes on a small family and checks what they built. The expected
 * result is read from three places: the objects in the pane's container, the diagram view with its
 * error badge, and the pane class, which supplies the path bar's name, the icon and the Handoff
 * data. The helpers in the fixture sort the container's objects by type, so that boxes and texts
 * can be compared separately.
 */
#include "FunctionPanes/Charts/ChartPaneFixture.h"

#include "Classes/Application/MainWindow.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/ErrorBadgeLayer.h"
#include "Classes/FunctionPanes/Charts/AncestorDiagramPane.h"
#include "Classes/FunctionPanes/Charts/DescendantDiagramPane.h"
#include "Classes/FunctionPanes/Charts/DiagramView.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"

#include <QSet>

namespace ChartPanesTestFile {

class ChartPanesTest : public ChartPaneFixture {
protected:
    void SetUp() override
    {
        ChartPaneFixture::SetUp();
        // Both panes start from default settings, so titles and layout do not depend on what an
        // earlier test or run stored.
        for (const QString& pane : {AncestorDiagramPane::PaneName, DescendantDiagramPane::PaneName})
            forgetSettings(pane, chartSettingKeys());
        // Collecting is switched on so that the use counter moves, and off again in TearDown so
        // that later tests do not count.
        VelmoraStats::sharedStats()->setCollectingStatsAllowed(true);
    }
    void TearDown() override
    {
        VelmoraStats::sharedStats()->setCollectingStatsAllowed(false);
        ChartPaneFixture::TearDown();
    }

    // Anna's parents Carl and Dora; Carl's parents Emil and Frida.
    struct Tree {
        Person *anna, *carl, *dora, *emil, *frida;
    };
    // People are made before the families that join them. Carl is a child in one family and the
    // father in the other, which links the three generations. The pointers stay valid until
    // TearDown, as the fixture holds the objects.
    Tree makeTree(MyDocument* document)
    {
        Tree tree{};
        tree.anna = newPerson(document, QStringLiteral("Anna"), QStringLiteral("Berg"), true);
        tree.carl = newPerson(document, QStringLiteral("Carl"), QStringLiteral("Berg"));
        tree.dora = newPerson(document, QStringLiteral("Dora"), QStringLiteral("Lind"), true);
        tree.emil = newPerson(document, QStringLiteral("Emil"), QStringLiteral("Berg"));
        tree.frida = newPerson(document, QStringLiteral("Frida"), QStringLiteral("Holm"), true);
        newFamily(document, tree.carl, tree.dora, {tree.anna});
        newFamily(document, tree.emil, tree.frida, {tree.carl});
        return tree;
    }

    // Returns only the person boxes, in container order. The container keeps ownership, so the
    // pointers are good only while it still holds these objects.
    static QList<DiagramPersonObject*> boxes(BaseDiagramFunctionPaneController* pane)
    {
        QList<DiagramPersonObject*> found;
        for (const auto& object : pane->objectsContainer()->objects())
            if (auto* box = dynamic_cast<DiagramPersonObject*>(object.get())) found << box;
        return found;
    }
    static QStringList texts(BaseDiagramFunctionPaneController* pane)
    {
        QStringList found;
        for (const auto& object : pane->objectsContainer()->objects())
            if (auto* text = dynamic_cast<DiagramTextObject*>(object.get())) found << text->text();
        return found;
    }
    // Compares each pair once by starting the inner loop after the outer index; an empty list or a
    // single box gives false.
    static bool anyOverlap(const QList<DiagramPersonObject*>& list)
    {
        for (int i = 0; i < list.size(); ++i)
            for (int j = i + 1; j < list.size(); ++j)
                if (list[i]->frame().intersects(list[j]->frame())) return true;
        return false;
    }
};

TEST_F(ChartPanesTest, AncestorPaneOfAPersonBuildsItsChartWhenAddedAndTitlesIt)
{
    MyDocument* document = openTree(QStringLiteral("Ancestors"), {});
    ASSERT_NE(document, nullptr);
    const Tree tree = makeTree(document);
    // The counter is shared and may already hold earlier uses, so the test compares the difference
    // and not a fixed number.
    const qint64 usesBefore = VelmoraStats::sharedStats()->counterForStatsKey(AncestorDiagramPane::PaneName);

    auto* pane = pushPane<AncestorDiagramPane>(document, AncestorDiagramPane::PaneName, tree.anna);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->selectedPerson(), tree.anna);

    QSet<Person*> shown;
    for (DiagramPersonObject* box : boxes(pane)) shown.insert(box->person());
    // An exact match: a missing ancestor fails, and so does an extra person. As a set it would not
    // notice a person drawn twice.
    EXPECT_EQ(shown, (QSet<Person*>{tree.anna, tree.carl, tree.dora, tree.emil, tree.frida}));
    EXPECT_FALSE(anyOverlap(boxes(pane)));
    // The generator's own name comes from the generator, not from a literal, so the check holds in
    // other languages too.
    const QString title = pane->diagramGenerator()->diagramName() + QStringLiteral(" Anna Berg");
    EXPECT_EQ(pane->diagramGenerator()->headerTitle(), title);
    // The title has to be among the drawn texts as well; the header property alone would not show
    // that it reached the chart.
    EXPECT_TRUE(texts(pane).contains(title)) << texts(pane).join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(pane->diagramView()->errorBadgeLayer(), nullptr);
    EXPECT_EQ(pane->diagramView()->objectsContainer(), pane->objectsContainer());
    EXPECT_TRUE(pane->editButton()->isEnabled());
    EXPECT_EQ(VelmoraStats::sharedStats()->counterForStatsKey(AncestorDiagramPane::PaneName), usesBefore + 1);

    // The path bar's name, the icon and Handoff.
    const BaseFunctionPaneControllerClass* paneClass = functionPaneControllerClassNamed(AncestorDiagramPane::PaneName);
    ASSERT_NE(paneClass, nullptr);
    EXPECT_EQ(paneClass->displayNameWithDescription(pane->functionPaneDescription()),
              Platform::localizedString(QStringLiteral("_TopLevelList_AncestorDiagramPaneName"), QStringLiteral("FunctionPaneNames")) +
                  QStringLiteral(" Anna Berg"));
    // The icon belongs to the pane class, so it can be had without a description.
    EXPECT_FALSE(paneClass->displayIconWithDescription(nullptr).isNull());
    EXPECT_TRUE(paneClass->supportsHandoff());
    EXPECT_EQ(paneClass->handoffFunctionPaneIdentifier(), QStringLiteral("AncestorDiagramPane"));
    // Handoff carries the person's object ID as text, not the name, so that two people with one
    // name stay apart.
    EXPECT_EQ(pane->handoffUserInformation().value(QStringLiteral("personID")).toString(), tree.anna->objectIDString());
}

TEST_F(ChartPanesTest, DescendantPaneShowsThePersonsDescendants)
{
    MyDocument* document = openTree(QStringLiteral("Descendants"), {});
    ASSERT_NE(document, nullptr);
    const Tree tree = makeTree(document);
    // Emil is the oldest, so the chart has to go down two generations to reach Anna.
    auto* pane = pushPane<DescendantDiagramPane>(document, DescendantDiagramPane::PaneName, tree.emil);
    ASSERT_NE(pane, nullptr);
    QSet<Person*> shown;
    for (DiagramPersonObject* box : boxes(pane)) shown.insert(box->person());
    // Only the line of descent is required here. Partners such as Frida and Dora are left open,
    // unlike in the ancestor test with its exact set.
    EXPECT_TRUE(shown.contains(tree.emil));
    EXPECT_TRUE(shown.contains(tree.carl));
    EXPECT_TRUE(shown.contains(tree.anna));
    EXPECT_FALSE(anyOverlap(boxes(pane)));
    EXPECT_TRUE(texts(pane).contains(pane->diagramGenerator()->diagramName() + QStringLiteral(" Emil Berg")));
    const BaseFunctionPaneControllerClass* paneClass = functionPaneControllerClassNamed(DescendantDiagramPane::PaneName);
    ASSERT_NE(paneClass, nullptr);
    EXPECT_EQ(paneClass->handoffFunctionPaneIdentifier(), QStringLiteral("DescendantDiagramPane"));
}

TEST_F(ChartPanesTest, APersonChartWithoutAPersonShowsTheGeneratorsErrorAndNoTitle)
{
    MyDocument* document = openTree(QStringLiteral("Nobody"), {});
    ASSERT_NE(document, nullptr);
    // No person is passed, so the description has no personObject attribute and the pane still has
    // to open.
    auto* pane = pushPane<AncestorDiagramPane>(document, AncestorDiagramPane::PaneName);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->selectedPerson(), nullptr);
    // Checked with an assertion that ends the test, because the next line reads through this
    // pointer.
    ASSERT_NE(pane->diagramView()->errorBadgeLayer(), nullptr);
    EXPECT_FALSE(pane->diagramView()->errorBadgeLayer()->errorString().isEmpty());
    EXPECT_TRUE(texts(pane).isEmpty());
    // With an error in place of a chart there is nothing to share.
    EXPECT_FALSE(pane->shareSheetPopupButton()->isEnabled());
    // The header title stays the generator's own.
    EXPECT_EQ(pane->diagramGenerator()->headerTitle(), pane->generatorClass()->create()->headerTitle());
}

} // namespace ChartPanesTestFile
