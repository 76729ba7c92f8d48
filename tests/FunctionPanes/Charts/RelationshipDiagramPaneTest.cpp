/*
 * Drives the relationship chart pane inside a document holding a small family and checks what it
 * shows, stores and builds. The start and target persons travel as local attributes of the pane
 * description: pushing or updating with a description moves the two lists, and choosing in a list
 * writes the attribute back and rebuilds the chart. The tests therefore read three places that
 * have to agree: the list selections, the stored attributes and the person boxes in the diagram
 * objects. Time is advanced after each change before the results are read.
 */
#include "FunctionPanes/Charts/ChartPaneFixture.h"

#include "Classes/Foundation/ButtonBar.h"
#include "Classes/FunctionPanes/Charts/DiagramView.h"
#include "Classes/FunctionPanes/Charts/RelationshipDiagramPane.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/RelationshipDiagramGenerator.h"

namespace RelationshipDiagramPaneTestFile {

using Platform::objectFromVariant;
using R = RelationshipDiagramPane;

class RelationshipDiagramPaneTest : public ChartPaneFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first. User defaults can outlive a single test, so the chart
        // settings and the size-to-fit flag are brought to a known state before a pane is created.
        ChartPaneFixture::SetUp();
        forgetSettings(R::PaneName, chartSettingKeys());
        Platform::UserDefaults::standardUserDefaults()->setBool(false, BaseDiagramFunctionPaneController::AlwaysSizeToFitChartsKey);
    }

    // Anna and her brother Ben, children of Carl and Dora; Eva stands alone.
    struct Tree {
        Person *anna, *ben, *carl, *dora, *eva;
    };
    // The expected box counts below follow from this tree: Anna to Ben runs over one parent and
    // gives three boxes, parent to child or husband to wife gives two, and Eva belongs to no
    // family, so no chain reaches her.
    Tree makeTree(MyDocument* document)
    {
        Tree tree{};
        tree.anna = newPerson(document, QStringLiteral("Anna"), QStringLiteral("Berg"), true);
        tree.ben = newPerson(document, QStringLiteral("Ben"), QStringLiteral("Berg"));
        tree.carl = newPerson(document, QStringLiteral("Carl"), QStringLiteral("Berg"));
        tree.dora = newPerson(document, QStringLiteral("Dora"), QStringLiteral("Lind"), true);
        tree.eva = newPerson(document, QStringLiteral("Eva"), QStringLiteral("Moe"), true);
        newFamily(document, tree.carl, tree.dora, {tree.anna, tree.ben});
        return tree;
    }

    // Opens the pane the way navigation does, by appending a description to the document's path. A
    // null person leaves its attribute out of the description altogether instead of storing an
    // empty value, which is how the tests ask for "nothing chosen yet".
    R* push(MyDocument* document, Person* start = nullptr, Person* target = nullptr)
    {
        FunctionPaneDescriptionRef description = FunctionPaneDescription::create(R::PaneName, document->managedObjectContext());
        if (start) description->setLocalFunctionPaneAttribute(R::StartPersonObjectKey, Platform::toVariant(start));
        if (target) description->setLocalFunctionPaneAttribute(R::TargetPersonObjectKey, Platform::toVariant(target));
        document->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
        Testing::advance(0.5);
        // The cast yields null when the current pane is of another type, so callers assert on the
        // result before using it.
        return qobject_cast<R*>(document->pathPaneContainerController()->currentPaneController());
    }

    // Collects the persons in the order of the diagram's objects. Objects that are not person
    // boxes are skipped, and a person boxed twice would appear twice, so the size of the result is
    // the number of boxes.
    static QList<Person*> boxedPersons(BaseDiagramFunctionPaneController* pane)
    {
        QList<Person*> persons;
        for (const auto& object : pane->objectsContainer()->objects())
            if (auto* box = dynamic_cast<DiagramPersonObject*>(object.get())) persons.append(box->person());
        return persons;
    }
    // Reads the person from the pane's description and not from a list, so a test can tell what
    // was stored apart from what is selected.
    static Person* attribute(R* pane, const QString& key)
    {
        return objectFromVariant<Person>(pane->functionPaneDescription()->localFunctionPaneAttributes().value(key));
    }
};

TEST_F(RelationshipDiagramPaneTest, TwoListsBesideTheChartAndNothingBuiltUntilAStartPersonIsChosen)
{
    MyDocument* document = openTree(QStringLiteral("First"), {});
    ASSERT_NE(document, nullptr);
    const Tree tree = makeTree(document);
    R* pane = push(document);
    ASSERT_NE(pane, nullptr);

    // The comparison is sensitive to order: the diagram comes first, then the start list, then the
    // target list.
    EXPECT_EQ(pane->valueForKey(QStringLiteral("openFunctionPaneNames")).toStringList(),
              (QStringList{QStringLiteral("PersonSelectDiagramFunctionPaneControllerDiagram"), QStringLiteral("RelationshipDiagramPane_StartPersonList"),
                           QStringLiteral("RelationshipDiagramPane_TargetPersonList")}));
    EXPECT_EQ(pane->classDefaultValueForKeyFromClassObject(QStringLiteral("RelationshipDiagramPane_TargetPersonList_layoutGridPath")).toString(),
              QStringLiteral("R/R;0.5;H"));
    ASSERT_NE(pane->startPersonList(), nullptr);
    ASSERT_NE(pane->targetPersonList(), nullptr);
    // The single list a chart pane can otherwise offer has to be absent, because the two lists
    // above take its place.
    EXPECT_EQ(pane->sectionedPersonList(), nullptr);
    EXPECT_TRUE(pane->startPersonList()->showHeaderTab());
    EXPECT_TRUE(pane->targetPersonList()->showHeaderTab());

    // The chart at the left, the start list above the target list at the right (y down in widgets).
    const auto frameOf = [pane](Platform::View* view) { return view->convertRectToView(view->bounds(), pane->contentView()); };
    // The three views have different parents, so their bounds are converted to the coordinates of
    // the pane's content view before they can be compared.
    const QRectF chart = frameOf(pane->diagramView());
    const QRectF start = frameOf(pane->startPersonList()->contentView());
    const QRectF target = frameOf(pane->targetPersonList()->contentView());
    // One unit of tolerance lets the edges touch or overlap slightly through rounding.
    EXPECT_LT(chart.right(), start.left() + 1);
    EXPECT_LT(chart.right(), target.left() + 1);
    EXPECT_LT(start.center().y(), target.center().y());

    // No single-person controls in the pane's bar.
    EXPECT_EQ(pane->searchField(), nullptr);
    EXPECT_EQ(pane->showLargePersonsListButton(), nullptr);

    // The start list without selection, the target list with someone of the tree; nothing built.
    EXPECT_EQ(pane->startPersonList()->selectedPerson(), nullptr);
    // Which person is preselected is not fixed, so the test only requires that it is one of the
    // five.
    Person* randomTarget = pane->targetPersonList()->selectedPerson();
    ASSERT_NE(randomTarget, nullptr);
    EXPECT_TRUE((QList<Person*>{tree.anna, tree.ben, tree.carl, tree.dora, tree.eva}).contains(randomTarget));
    // A target without a start person is not enough to build a chart, so there are no objects, the
    // title carries no names and nothing is offered for handoff.
    EXPECT_TRUE(pane->objectsContainer()->objects().isEmpty());
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), R::displayNameOfChart());
    EXPECT_TRUE(pane->handoffUserInformation().isEmpty());
}

TEST_F(RelationshipDiagramPaneTest, ChoosingBothPersonsStoresThemAndBuildsTheChainWithoutHistory)
{
    MyDocument* document = openTree(QStringLiteral("Both"), {});
    ASSERT_NE(document, nullptr);
    const Tree tree = makeTree(document);
    R* pane = push(document, tree.anna, tree.ben);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->startPersonList()->selectedPerson(), tree.anna);
    EXPECT_EQ(pane->targetPersonList()->selectedPerson(), tree.ben);
    // Anna, a parent, Ben.
    const QList<Person*> chain = boxedPersons(pane);
    // This is an assertion because the exact size is what shows that a single parent links the
    // two; which parent it is stays open.
    ASSERT_EQ(chain.size(), 3);
    EXPECT_TRUE(chain.contains(tree.anna) && chain.contains(tree.ben));
    EXPECT_EQ(pane->diagramGenerator()->startPerson(), tree.anna);
    EXPECT_EQ(pane->diagramGenerator()->targetPerson(), tree.ben);
    EXPECT_EQ(pane->diagramGenerator()->headerTitle(), pane->diagramGenerator()->diagramName() + QStringLiteral(" Anna Berg/Ben Berg"));
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), R::displayNameOfChart() + QStringLiteral(" Anna Berg/Ben Berg"));

    FunctionPaneDescriptionsContainer* path = document->pathPaneContainerController()->functionPaneDescriptionContainer();
    // The size is taken before the change, so the later comparison shows that choosing in a list
    // updates the current entry and adds none to the history.
    const qsizetype history = path->functionPaneDescriptionsHistory().size();
    pane->targetPersonList()->setSelectedPerson(tree.dora);
    Testing::advance(0.2);
    EXPECT_EQ(attribute(pane, R::TargetPersonObjectKey), tree.dora);
    EXPECT_EQ(attribute(pane, R::StartPersonObjectKey), tree.anna);
    // Dora is Anna's mother, so the chain shrinks from three boxes to two.
    EXPECT_EQ(boxedPersons(pane).size(), 2);
    EXPECT_EQ(path->functionPaneDescriptionsHistory().size(), history);
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), R::displayNameOfChart() + QStringLiteral(" Anna Berg/Dora Lind"));

    // Half a choice keeps the chart and the stored person.
    pane->startPersonList()->setSelectedPerson(nullptr);
    Testing::advance(0.2);
    // Clearing the start list does not clear the attribute: Anna stays stored and the chain to
    // Dora stays on screen.
    EXPECT_EQ(attribute(pane, R::StartPersonObjectKey), tree.anna);
    EXPECT_EQ(boxedPersons(pane).size(), 2);

    // The single-person entry does nothing here.
    pane->setSelectedPerson(tree.carl);
    EXPECT_EQ(pane->targetPersonList()->selectedPerson(), tree.dora);

    // The same person at both ends is passed on: one box.
    pane->startPersonList()->setSelectedPerson(tree.dora);
    Testing::advance(0.2);
    EXPECT_EQ(boxedPersons(pane), (QList<Person*>{tree.dora}));
}

TEST_F(RelationshipDiagramPaneTest, UnrelatedPersonsShowAnErrorAndADescriptionMovesTheLists)
{
    MyDocument* document = openTree(QStringLiteral("None"), {});
    ASSERT_NE(document, nullptr);
    const Tree tree = makeTree(document);
    R* pane = push(document, tree.anna, tree.eva);
    ASSERT_NE(pane, nullptr);
    // Eva has no family link to Anna. The pane then shows no boxes at all and puts an error badge
    // on the diagram view.
    EXPECT_TRUE(boxedPersons(pane).isEmpty());
    EXPECT_NE(pane->diagramView()->errorBadgeLayer(), nullptr);

    // This description is handed to the open pane directly instead of being pushed, so the same
    // pane instance has to take over both persons.
    FunctionPaneDescriptionRef other = FunctionPaneDescription::create(R::PaneName, document->managedObjectContext());
    other->setLocalFunctionPaneAttribute(R::StartPersonObjectKey, Platform::toVariant(tree.carl));
    other->setLocalFunctionPaneAttribute(R::TargetPersonObjectKey, Platform::toVariant(tree.ben));
    EXPECT_TRUE(R::isPaneValidForFunctionPaneDescription(other.get()));
    ASSERT_TRUE(pane->canUpdateWithFunctionPaneDescription(other.get()));
    pane->updateWithFunctionPaneDescription(other.get());
    Testing::advance(0.2);
    EXPECT_EQ(pane->startPersonList()->selectedPerson(), tree.carl);
    EXPECT_EQ(pane->targetPersonList()->selectedPerson(), tree.ben);
    // Carl is Ben's father, hence two boxes. The badge from the failed pair before has to
    // disappear once a chain is found.
    EXPECT_EQ(boxedPersons(pane).size(), 2);
    EXPECT_EQ(pane->diagramView()->errorBadgeLayer(), nullptr);
}

// With persons in the tree the target list preselects one of them; with none there is nobody to
// pick, and opening the pane still has to succeed.
TEST_F(RelationshipDiagramPaneTest, AnEmptyTreeLeavesBothListsWithoutSelection)
{
    MyDocument* document = openTree(QStringLiteral("Empty"), {});
    ASSERT_NE(document, nullptr);
    R* pane = push(document);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->startPersonList()->selectedPerson(), nullptr);
    EXPECT_EQ(pane->targetPersonList()->selectedPerson(), nullptr);
}

} // namespace RelationshipDiagramPaneTestFile
