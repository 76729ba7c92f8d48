/*
 * Drives the person charts and the name distribution chart through real documents: a test opens a
 * tree, fills it with Anna and her parents, pushes a pane and reads the results back. The person
 * is the common thread. A list selection, a description, a handoff ID or a bubble button is
 * followed to the pane's selected person, to the "personObject" attribute of its description and
 * to the boxes in its objects container. The path's description list and its history show whether
 * a step stayed in the pane, appended a new one or can be undone. Where a result may come late,
 * the tests advance the clock before they look.
 */
#include "FunctionPanes/Charts/ChartPaneFixture.h"

#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/ErrorBadgeLayer.h"
#include "Classes/FunctionPanes/Charts/AncestorDiagramPane.h"
#include "Classes/FunctionPanes/Charts/BubbleLayer.h"
#include "Classes/FunctionPanes/Charts/DescendantDiagramPane.h"
#include "Classes/FunctionPanes/Charts/DiagramView.h"
#include "Classes/FunctionPanes/Charts/LayerOrderingLayer.h"
#include "Classes/FunctionPanes/Charts/NameDistributionDiagramPane.h"
#include "Classes/FunctionPanes/Charts/PersonSelectDiagramFunctionPaneControllerDiagram.h"
#include "Classes/FunctionPanes/Charts/TreeDiagramPane.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Charts/BaseDiagramObjectLayer.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/TreeDiagramBox.h"
#include "OrvantaCore/Charts/TreeDiagramBranchLinkNumberBadge.h"
#include "OrvantaCore/Layers/ButtonLayers.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/TextField.h"

#include <QSignalBlocker>

namespace PersonChartPanesTestFile {

using Platform::objectFromVariant;
using PS = BasePersonSelectDiagramFunctionPaneController;

// Holds the common start state and the small lookups the tests share. User defaults and the
// statistics object are shared by the whole process, so SetUp puts them into a known state instead
// of relying on what an earlier test left.
class PersonChartPanesTest : public ChartPaneFixture {
protected:
    void registerPanes(Platform::ClassRegistry& registry) override
    {
        // The base's panes are still needed, so its registration runs as well. The list's edit
        // button and the bubble's edit button both append an edit pane, which has to be registered
        // by then.
        ChartPaneFixture::registerPanes(registry);
        // The person's edit pane, which the bubble opens.
        registerClassesEditClasses();
    }
    void SetUp() override
    {
        ChartPaneFixture::SetUp();
        // These are the four panes the tests push directly. Their chart settings are dropped so
        // that a value stored under a pane's name by one test does not shape the next.
        for (const QString& pane : {AncestorDiagramPane::PaneName, DescendantDiagramPane::PaneName, TreeDiagramPane::PaneName,
                                    NameDistributionDiagramPane::PaneName})
            forgetSettings(pane, chartSettingKeys());
        // The badge test switches this on, and the defaults outlive a test. Starting from off
        // keeps the zoom checks independent of the order in which tests run.
        Platform::UserDefaults::standardUserDefaults()->setBool(false, BaseDiagramFunctionPaneController::AlwaysSizeToFitChartsKey);
        // The name distribution test expects its use counter to rise by one, so counting has to be
        // allowed before the pane is pushed.
        VelmoraStats::sharedStats()->setCollectingStatsAllowed(true);
    }
    void TearDown() override
    {
        // Undoes the SetUp switch while the fixture is still up, so tests outside this class do
        // not go on counting.
        VelmoraStats::sharedStats()->setCollectingStatsAllowed(false);
        ChartPaneFixture::TearDown();
    }

    // Anna's parents Carl and Dora.
    struct Tree {
        // Plain pointers: the struct frees nothing, and its members are compared by address with
        // what the charts and descriptions return.
        Person *anna, *carl, *dora;
    };
    // Anna is the child of both others, and the tests build on that: her ancestor chart has boxes
    // for Carl and Dora, Carl's ancestor chart has none for her, and Carl's descendant chart does
    // show her.
    Tree makeTree(MyDocument* document)
    {
        Tree tree{};
        tree.anna = newPerson(document, QStringLiteral("Anna"), QStringLiteral("Berg"), true);
        tree.carl = newPerson(document, QStringLiteral("Carl"), QStringLiteral("Berg"));
        tree.dora = newPerson(document, QStringLiteral("Dora"), QStringLiteral("Lind"), true);
        newFamily(document, tree.carl, tree.dora, {tree.anna});
        return tree;
    }

    // The container holds both the current path of descriptions and the history of earlier paths.
    // Tests compare sizes before and after a step to tell an appended pane from a history entry.
    static FunctionPaneDescriptionsContainer* pathOf(MyDocument* document)
    {
        return document->pathPaneContainerController()->functionPaneDescriptionContainer();
    }
    // Reads the person from the description rather than from the pane, so it shows what was
    // stored. The result is null once nobody is selected.
    static Person* personOf(FunctionPaneDescription* description)
    {
        return objectFromVariant<Person>(description->localFunctionPaneAttributes().value(QStringLiteral("personObject")));
    }
    // Walks the chart's objects in container order and skips those that are not person boxes. Null
    // means the person is not on the chart, which tests use as a check in itself. If a person has
    // several boxes, the first one is returned.
    static DiagramPersonObject* boxOf(BaseDiagramFunctionPaneController* pane, Person* person)
    {
        for (const auto& object : pane->objectsContainer()->objects())
            if (auto* box = dynamic_cast<DiagramPersonObject*>(object.get()); box && box->person() == person) return box;
        return nullptr;
    }
    static FunctionPaneDescriptionRef descriptionFor(MyDocument* document, const QString& paneName, Person* person)
    {
        // With a null person the attribute is left out altogether, which gives the "no person"
        // description in the validity test.
        FunctionPaneDescriptionRef description = FunctionPaneDescription::create(paneName, document->managedObjectContext());
        if (person) description->setLocalFunctionPaneAttribute(QStringLiteral("personObject"), Platform::toVariant(person));
        return description;
    }
};

// Changes the chart's person in three ways and compares their effects: through the list, which
// adds a history entry; through a description applied in place, which adds none; and to nobody,
// which clears the stored person.
TEST_F(PersonChartPanesTest, TheChartSitsLeftOfThePersonListAndFollowsItsSelectionWithHistory)
{
    MyDocument* document = openTree(QStringLiteral("Select"), {});
    ASSERT_NE(document, nullptr);
    const Tree tree = makeTree(document);
    auto* pane = pushPane<AncestorDiagramPane>(document, AncestorDiagramPane::PaneName, tree.anna);
    ASSERT_NE(pane, nullptr);

    // The layout defaults and the two sub-views.
    EXPECT_EQ(pane->valueForKey(QStringLiteral("openFunctionPaneNames")).toStringList(),
              (QStringList{QStringLiteral("PersonSelectDiagramFunctionPaneControllerDiagram"), QStringLiteral("SharedSubView_SectionedPersonList")}));
    EXPECT_EQ(pane->classDefaultValueForKeyFromClassObject(QStringLiteral("PersonSelectDiagramFunctionPaneControllerDiagram_layoutGridPath")).toString(),
              QStringLiteral("L;0.8;V"));
    EXPECT_EQ(pane->classDefaultValueForKeyFromClassObject(QStringLiteral("SharedSubView_SectionedPersonList_layoutGridPath")).toString(),
              QStringLiteral("R"));
    ASSERT_NE(pane->sectionedPersonList(), nullptr);
    ASSERT_NE(pane->diagramView(), nullptr);
    EXPECT_FALSE(pane->diagramSubView()->showHeaderTab());
    // Chart and list sit in different parent views, so both rectangles are converted to the
    // content view before their edges are compared.
    const QRectF chartFrame = pane->diagramView()->convertRectToView(pane->diagramView()->bounds(), pane->contentView());
    const QRectF listFrame = pane->sectionedPersonList()->contentView()->convertRectToView(
        pane->sectionedPersonList()->contentView()->bounds(), pane->contentView());
    // One point of slack allows for rounding at the shared edge: a chart ending at 640.5 beside a
    // list starting at 640 passes, since 640.5 is less than 641.
    EXPECT_LT(chartFrame.right(), listFrame.left() + 1);
    EXPECT_GT(chartFrame.width(), listFrame.width());

    // The first selection (the description's person) builds.
    EXPECT_EQ(pane->selectedPerson(), tree.anna);
    // Nothing has called setSelectedPerson yet, so this box shows that the person in the pushed
    // description is enough to build the chart.
    EXPECT_NE(boxOf(pane, tree.anna), nullptr);
    // Taken after the push, so entries made by opening the pane do not count towards the
    // selection's single entry below.
    const qsizetype afterPush = pathOf(document)->functionPaneDescriptionsHistory().size();

    // Goes through the list and not the pane's own setter, so the way from the list's selection to
    // the pane is tested too.
    pane->sectionedPersonList()->setSelectedPerson(tree.carl);
    Testing::advance(0.2);
    EXPECT_EQ(personOf(pane->functionPaneDescription()), tree.carl);
    EXPECT_NE(boxOf(pane, tree.carl), nullptr);
    // Anna is Carl's child and no ancestor of his. Her missing box shows that the chart was
    // rebuilt for Carl and not merely added to.
    EXPECT_EQ(boxOf(pane, tree.anna), nullptr);
    EXPECT_EQ(pane->diagramGenerator()->headerTitle(), pane->diagramGenerator()->diagramName() + QStringLiteral(" Carl Berg"));
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), AncestorDiagramPane::displayNameOfChart() + QStringLiteral(" Carl Berg"));
    // This is the same key and kind of ID that the handoff test feeds back into
    // updateWithHandoffUserInformation.
    EXPECT_EQ(pane->handoffUserInformation().value(QStringLiteral("personID")).toString(), tree.carl->objectIDString());
    // Back returns to Anna's chart.
    ASSERT_EQ(pathOf(document)->functionPaneDescriptionsHistory().size(), afterPush + 1);
    // A history entry is a whole path, a list of descriptions, and its last element is the pane
    // that was on top. That one must still name Anna, so the entry has to keep the state from
    // before the selection.
    const FunctionPaneDescriptionsSnapshot& back = pathOf(document)->functionPaneDescriptionsHistory().last();
    ASSERT_FALSE(back.isEmpty());
    EXPECT_EQ(back.last()->functionPaneName(), AncestorDiagramPane::PaneName);
    EXPECT_EQ(personOf(back.last().get()), tree.anna);

    // Updating in place from a description moves to its person without a history entry.
    FunctionPaneDescriptionRef toDora = descriptionFor(document, AncestorDiagramPane::PaneName, tree.dora);
    EXPECT_TRUE(pane->canUpdateWithFunctionPaneDescription(toDora.get()));
    // Measured again because choosing Carl has already added an entry.
    const qsizetype beforeUpdate = pathOf(document)->functionPaneDescriptionsHistory().size();
    pane->updateWithFunctionPaneDescription(toDora.get());
    // The update is complete when the call returns: the flag is down, and the person and the box
    // are checked without advancing the clock.
    EXPECT_FALSE(pane->isCurrentlyUpdatingFunctionPaneDescription());
    EXPECT_EQ(pane->selectedPerson(), tree.dora);
    EXPECT_NE(boxOf(pane, tree.dora), nullptr);
    EXPECT_EQ(pathOf(document)->functionPaneDescriptionsHistory().size(), beforeUpdate);

    // Selecting nobody stores nobody and shows the generator's error.
    pane->setSelectedPerson(nullptr);
    EXPECT_EQ(personOf(pane->functionPaneDescription()), nullptr);
    // With nobody selected the build fails, and the failure appears as a badge on the chart. The
    // title falls back to the chart's plain name, without a person's name after it.
    ASSERT_NE(pane->diagramView()->errorBadgeLayer(), nullptr);
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), AncestorDiagramPane::displayNameOfChart());
}

// Covers two callbacks the pane receives from its person lists: a choice in the large list, and a
// click on the edit button.
TEST_F(PersonChartPanesTest, TheLargeListChoosesThePersonAndTheListsEditButtonOpensTheEditPane)
{
    MyDocument* document = openTree(QStringLiteral("Lists"), {});
    ASSERT_NE(document, nullptr);
    const Tree tree = makeTree(document);
    auto* pane = pushPane<AncestorDiagramPane>(document, AncestorDiagramPane::PaneName, tree.anna);
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->largePersonsListWidgetShouldDisplayEditControls(nullptr));
    const qsizetype history = pathOf(document)->functionPaneDescriptionsHistory().size();
    // The widget argument is null because the person is what counts. The choice must reach the
    // sectioned list's selection as well, and it costs one history entry, like a selection made
    // there.
    pane->largePersonsListWidget(nullptr, tree.dora);
    EXPECT_EQ(pane->sectionedPersonList()->selectedPerson(), tree.dora);
    EXPECT_NE(boxOf(pane, tree.dora), nullptr);
    EXPECT_EQ(pathOf(document)->functionPaneDescriptionsHistory().size(), history + 1);

    const qsizetype panes = pathOf(document)->functionPaneDescriptions().size();
    // An empty variant holds no person, so no pane may be appended.
    pane->personListDidClickEditButtonForPerson(QVariant());
    EXPECT_EQ(pathOf(document)->functionPaneDescriptions().size(), panes);
    // Carl is passed while Dora is the selected person, so the edit pane has to follow the
    // argument and not the selection.
    pane->personListDidClickEditButtonForPerson(Platform::toVariant(tree.carl));
    Testing::advance(0.5);
    const FunctionPaneDescriptionsSnapshot& path = pathOf(document)->functionPaneDescriptions();
    ASSERT_EQ(path.size(), panes + 1);
    EXPECT_EQ(personOf(path.last().get()), tree.carl);
}

// Asks two separate questions: the pane class says whether a description is valid at all, and the
// open pane says whether it can take that description over in place.
TEST_F(PersonChartPanesTest, DescriptionsAreValidAndUpdatableOnlyForALivePersonOfTheirOwnChart)
{
    MyDocument* document = openTree(QStringLiteral("Valid"), {});
    ASSERT_NE(document, nullptr);
    const Tree tree = makeTree(document);
    auto* pane = pushPane<AncestorDiagramPane>(document, AncestorDiagramPane::PaneName, tree.anna);
    ASSERT_NE(pane, nullptr);
    const BaseFunctionPaneControllerClass* paneClass = functionPaneControllerClassNamed(AncestorDiagramPane::PaneName);
    ASSERT_NE(paneClass, nullptr);

    Person* gone = newPerson(document, QStringLiteral("Gone"), QStringLiteral("Away"));
    // Made while the person still exists and deleted from under it afterwards, which leaves a
    // description pointing at a deleted object.
    FunctionPaneDescriptionRef goneDescription = descriptionFor(document, AncestorDiagramPane::PaneName, gone);
    document->managedObjectContext()->deleteObject(gone);
    // The deletion is processed before the cases run, so the checks see its result and not a
    // pending change.
    document->managedObjectContext()->processPendingChanges();

    struct Case {
        const char* name;
        FunctionPaneDescriptionRef description;
        bool valid;
        // Differs from valid in one row: a descendant chart's description with a live person is
        // valid, yet this ancestor pane cannot take it over because the chart is another one.
        bool updatable;
    };
    const Case cases[] = {
        {"a live person", descriptionFor(document, AncestorDiagramPane::PaneName, tree.carl), true, true},
        {"no person", descriptionFor(document, AncestorDiagramPane::PaneName, nullptr), false, false},
        {"a deleted person", goneDescription, false, false},
        {"another chart's description", descriptionFor(document, DescendantDiagramPane::PaneName, tree.carl), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paneClass->isPaneValidForFunctionPaneDescription(c.description.get()), c.valid);
        EXPECT_EQ(pane->canUpdateWithFunctionPaneDescription(c.description.get()), c.updatable);
    }
}

// Feeds the pane class and the open pane the same handoff data. The class only answers whether it
// would accept it, while the pane must act in line with that answer.
TEST_F(PersonChartPanesTest, HandoffIsTakenOnlyForAWellFormedIDOfThisTreeNamingAPerson)
{
    MyDocument* document = openTree(QStringLiteral("Handoff"), {});
    MyDocument* other = openTree(QStringLiteral("Other"), {});
    ASSERT_NE(document, nullptr);
    ASSERT_NE(other, nullptr);
    const Tree tree = makeTree(document);
    // Has a well-formed ID that belongs to another document's store.
    Person* stranger = newPerson(other, QStringLiteral("Sven"), QStringLiteral("Fremd"));
    // Has a well-formed ID of the right tree, but the object behind it is not a person.
    Family* family = newFamily(document, tree.anna, nullptr, {});
    Person* gone = newPerson(document, QStringLiteral("Gone"), QStringLiteral("Away"));
    document->managedObjectContext()->processPendingChanges();
    ASSERT_TRUE(document->managedObjectContext()->save()) << "a stored person, whose ID outlives it";
    // Kept as text before the deletion, since the object should not be asked for its ID
    // afterwards.
    const QString goneID = gone->objectIDString();
    document->managedObjectContext()->deleteObject(gone);
    other->managedObjectContext()->processPendingChanges();
    document->managedObjectContext()->processPendingChanges();
    auto* pane = pushPane<AncestorDiagramPane>(document, AncestorDiagramPane::PaneName, tree.anna);
    ASSERT_NE(pane, nullptr);
    const BaseFunctionPaneControllerClass* paneClass = functionPaneControllerClassNamed(AncestorDiagramPane::PaneName);

    auto info = [](const QString& id) { return QVariantMap{{QStringLiteral("personID"), id}}; };
    const QString carlID = tree.carl->objectIDString();
    struct Case {
        const char* name;
        QVariantMap info;
        bool taken;
    };
    const Case cases[] = {
        {"a person of this tree", info(carlID), true},
        {"a person of another tree", info(stranger->objectIDString()), false},
        {"a family of this tree", info(family->objectIDString()), false},
        {"a person deleted from this tree", info(goneID), false},
        {"a malformed ID", info(carlID.left(carlID.size() / 2) + QStringLiteral("??")), false},
        {"an empty ID", info(QString()), false},
        {"no ID", QVariantMap(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paneClass->canUpdateWithHandoffUserInformation(c.info, document), c.taken);
        // Starts each round at Anna. Without it, Carl from the accepted first row would still be
        // selected, and the refused rows could not show that they change nothing.
        pane->setSelectedPerson(tree.anna);
        pane->updateWithHandoffUserInformation(c.info);
        EXPECT_EQ(pane->selectedPerson(), c.taken ? tree.carl : tree.anna);
    }
    // The ID is the good one from the first row, so the refusal comes from the missing document.
    EXPECT_FALSE(paneClass->canUpdateWithHandoffUserInformation(info(carlID), nullptr));
}

// Checks the translation of build errors first by calling realErrorForError directly, and then
// through a real failed build whose message reaches the badge.
TEST_F(PersonChartPanesTest, AFailedBuildWhileTheSearchFieldHoldsTextReportsThatNoPersonMatches)
{
    MyDocument* document = openTree(QStringLiteral("Search"), {});
    ASSERT_NE(document, nullptr);
    const Tree tree = makeTree(document);
    auto* pane = pushPane<AncestorDiagramPane>(document, AncestorDiagramPane::PaneName, tree.anna);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->searchField(), nullptr);
    const QString noMatch =
        Platform::localizedString(QStringLiteral("_BasePersonSelectDiagramFunctionPaneController_NoPersonForSearchFound"),
                                  QStringLiteral("BaseReportAndDiagramPanes"));
    // The key itself begins with an underscore. A text that still does was not found in the table,
    // and comparing against it would prove little.
    ASSERT_FALSE(noMatch.startsWith(QLatin1Char('_')));

    const Platform::Error generatorError(QStringLiteral("Orvanta_DiagramGenerator"), 1001, QStringLiteral("no person"));
    EXPECT_EQ(pane->realErrorForError(generatorError).code(), 1001) << "an empty field passes the error";
    {
        // Only the text matters here, not what the list makes of it.
        const QSignalBlocker quiet(pane->searchField());
        pane->searchField()->setText(QStringLiteral("Zebedee"));
    }
    // The same error now comes back changed: the domain is kept, code 1001 becomes 1002, and the
    // description is the message about the search.
    const Platform::Error shown = pane->realErrorForError(generatorError);
    EXPECT_EQ(shown.domain(), QStringLiteral("Orvanta_DiagramGenerator"));
    EXPECT_EQ(shown.code(), 1002);
    EXPECT_EQ(shown.localizedDescription(), noMatch);
    // The field still holds text here, so the text alone must not turn success into an error.
    EXPECT_TRUE(pane->realErrorForError(Platform::Error()).isNull()) << "a good build stays good";

    // Selecting nobody makes the build fail while "Zebedee" is still in the field, so the badge
    // has to show the search message and not the generator's own.
    pane->setSelectedPerson(nullptr);
    ASSERT_NE(pane->diagramView()->errorBadgeLayer(), nullptr);
    EXPECT_EQ(pane->diagramView()->errorBadgeLayer()->errorString(), noMatch);
}

TEST_F(PersonChartPanesTest, TheBarHoldsTheListButtonAndSearchAtTheRightAndZoomToThePersonLastAtTheLeft)
{
    MyDocument* document = openTree(QStringLiteral("Bar"), {});
    ASSERT_NE(document, nullptr);
    const Tree tree = makeTree(document);
    auto* pane = pushPane<AncestorDiagramPane>(document, AncestorDiagramPane::PaneName, tree.anna);
    ASSERT_NE(pane, nullptr);
    ButtonBar* bar = document->pathPaneContainerController()->bottomButtonBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(pane->showLargePersonsListButton(), nullptr);
    ASSERT_NE(pane->searchField(), nullptr);
    ASSERT_NE(pane->zoomToRootObjectButton(), nullptr);

    // At the right, from the edge inwards: the list button, the search field, then the chart base's controls.
    auto xInBar = [bar](QWidget* widget) { return widget->mapTo(bar, QPoint(0, 0)).x(); };
    QWidget* searchHolder = pane->searchField()->parentWidget();
    ASSERT_TRUE(bar->rightViews().contains(pane->showLargePersonsListButton()));
    ASSERT_TRUE(bar->rightViews().contains(static_cast<Platform::View*>(searchHolder)));
    // A larger x lies nearer the right edge, so this puts the list button outside the search
    // field.
    EXPECT_GT(xInBar(pane->showLargePersonsListButton()), xInBar(searchHolder));
    EXPECT_EQ(pane->searchField()->width(), 140);
    // This button may be missing, so its place is checked only when it is there.
    if (pane->backgroundOptionsButton()) EXPECT_LT(xInBar(pane->backgroundOptionsButton()), xInBar(searchHolder));
    ASSERT_FALSE(bar->leftViews().isEmpty());
    EXPECT_EQ(bar->leftViews().last(), pane->zoomToRootObjectButton());
    EXPECT_LT(bar->leftViews().indexOf(pane->sizeToFitButton()), bar->leftViews().indexOf(pane->zoomToRootObjectButton()));
    EXPECT_EQ(pane->zoomToRootObjectButton()->toolTip(),
              Platform::localizedString(QStringLiteral("_BaseDiagramFunctionPaneController_ZoomToRootObjectButtonToolTip"),
                                        QStringLiteral("BaseReportAndDiagramPanes")));

    // Zoom to the person: full size, centred on the root box.
    DiagramView* view = pane->diagramView();
    // Starts well away from full size, so the 1.0 expected below must come from zoomToRootObject.
    view->setZoomFactor(0.3f, false);
    pane->zoomToRootObject(nullptr);
    Testing::advance(1.0);
    EXPECT_FLOAT_EQ(view->zoomFactor(), 1.0f);
    BaseDiagramObject* root = pane->diagramGenerator()->rootObject();
    ASSERT_NE(root, nullptr);
    // Asks only that the centre of the root's box is in view, not that it lies in the exact
    // middle.
    EXPECT_TRUE(view->currentViewRect().contains(root->frame().center()));
}

// Checks the bubble's make-up from the outside in: its place in the view, its sizes, its rows and
// what each button carries, and then how further clicks replace it.
TEST_F(PersonChartPanesTest, APersonClickOpensALightBubbleWithTheEditAndChartButtons)
{
    MyDocument* document = openTree(QStringLiteral("Bubble"), {});
    ASSERT_NE(document, nullptr);
    const Tree tree = makeTree(document);
    auto* pane = pushPane<AncestorDiagramPane>(document, AncestorDiagramPane::PaneName, tree.anna);
    ASSERT_NE(pane, nullptr);
    DiagramPersonObject* carlBox = boxOf(pane, tree.carl);
    ASSERT_NE(carlBox, nullptr);

    pane->diagramObjectHasBeenClicked(carlBox);
    // Held: the view lets go of it when a second click replaces it.
    const Platform::Ref<BubbleLayer> bubble(dynamic_cast<BubbleLayer*>(pane->diagramView()->currentPopup()));
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->colorMode(), 1);
    EXPECT_EQ(bubble->superlayer(), pane->diagramView()->hostLayer());
    // Five buttons of 24 and a space of 4 with their gaps and border: 200 by 168.
    auto* stack = dynamic_cast<LayerOrderingLayer*>(bubble->contentLayer());
    ASSERT_NE(stack, nullptr);
    // The rows take 5 × 24 + 4 = 124 of the 168 points in height, which leaves 44 for gaps and
    // border.
    EXPECT_EQ(stack->bounds().size(), QSizeF(200, 168));
    const QSizeF size = bubble->bounds().size();
    // The bubble is larger than its content by 20 one way and 40 the other: 200 + 20 by 168 + 40,
    // or 200 + 40 by 168 + 20. Both shapes are accepted.
    EXPECT_TRUE(size == QSizeF(220, 208) || size == QSizeF(240, 188)) << size.width() << " x " << size.height();

    // One expected row of the stack from top to bottom. A null label stands for the spacer, which
    // is no button.
    struct Row {
        const char* label;
        const char* action;
    };
    const Row rows[] = {
        {"_BaseDiagramFunctionPaneController_EditPersonButtton", "bubbleEditPersonClicked:"},
        {nullptr, nullptr},
        {"_BaseDiagramFunctionPaneController_TreeDiagramButtton", "bubbleTreeChartClicked:"},
        {"_BaseDiagramFunctionPaneController_AncestorDiagramButtton", "bubbleAncestorChartClicked:"},
        {"_BaseDiagramFunctionPaneController_DescendantDiagramButtton", "bubbleDescendantChartClicked:"},
        {"_BaseDiagramFunctionPaneController_HourglassDiagramButtton", "bubbleHourglassChartClicked:"},
    };
    // The loop uses the layer's index to read rows, so the counts must agree before it starts.
    ASSERT_EQ(stack->layers().size(), qsizetype(std::size(rows)));
    // Larger than the y of any row, so the first comparison passes. After that y must fall from
    // row to row, as y grows upwards here.
    double above = 1e9;
    for (qsizetype i = 0; i < stack->layers().size(); ++i) {
        SCOPED_TRACE(i);
        Platform::Layer* layer = stack->layers()[i].get();
        EXPECT_LT(layer->frame().y(), above) << "top down";
        above = layer->frame().y();
        auto* button = dynamic_cast<TextButtonLayer*>(layer);
        if (!rows[i].label) {
            EXPECT_EQ(button, nullptr);
            EXPECT_EQ(layer->frame().height(), 4);
            continue;
        }
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->title(), Platform::localizedString(QLatin1String(rows[i].label), QStringLiteral("BaseReportAndDiagramPanes")));
        EXPECT_FALSE(button->title().startsWith(QLatin1Char('_')));
        EXPECT_EQ(button->action(), QLatin1String(rows[i].action));
        EXPECT_EQ(button->target(), pane);
        // The button carries the clicked person itself. The chart's selection is still Anna, so
        // the action could not learn about Carl from there.
        EXPECT_EQ(objectFromVariant<Person>(button->userData()), tree.carl);
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_EQ(button->frame().size(), QSizeF(196, 24));
        EXPECT_EQ(button->titleFontSize(), 10);
        EXPECT_FALSE(button->mouseOverHighlight());
    }

    // A second click replaces the bubble; a click on no person closes it and opens nothing.
    pane->diagramObjectHasBeenClicked(boxOf(pane, tree.dora));
    EXPECT_EQ(bubble->superlayer(), nullptr);
    ASSERT_NE(pane->diagramView()->currentPopup(), nullptr);
    Platform::Ref<DiagramPersonObject> nobody = DiagramPersonObject::personObject();
    // Compared by address: a box without a person leaves the popup that was there before, here
    // Dora's bubble, in place.
    Platform::Layer* before = pane->diagramView()->currentPopup();
    pane->diagramObjectHasBeenClicked(nobody.get());
    EXPECT_EQ(pane->diagramView()->currentPopup(), before);
    // A null person still gives a layer, but one without rows.
    EXPECT_TRUE(pane->contentLayerForBubbleForPerson(nullptr)->sublayers().isEmpty());
}

// A chart button has two outcomes: for the chart it is pressed in, the pane stays and changes its
// person; for another chart, a new pane is appended. The loop tries the buttons from a descendant
// chart, so its own row takes the first way.
TEST_F(PersonChartPanesTest, BubbleButtonsChangeThisChartsPersonOrOpenTheirChartOrTheEditPane)
{
    MyDocument* document = openTree(QStringLiteral("Buttons"), {});
    ASSERT_NE(document, nullptr);
    const Tree tree = makeTree(document);
    auto* ancestors = pushPane<AncestorDiagramPane>(document, AncestorDiagramPane::PaneName, tree.anna);
    ASSERT_NE(ancestors, nullptr);

    // Presses a button of the bubble opened on person's box, as the mouse does.
    auto press = [](BaseDiagramFunctionPaneController* pane, DiagramPersonObject* box, const char* action) {
        pane->diagramObjectHasBeenClicked(box);
        auto* bubble = dynamic_cast<BubbleLayer*>(pane->diagramView()->currentPopup());
        // False means that there was no bubble or no button with this action, so the callers'
        // ASSERT_TRUE reports a missing button and not just a click without effect.
        if (!bubble) return false;
        for (const auto& layer : dynamic_cast<LayerOrderingLayer*>(bubble->contentLayer())->layers())
            if (auto* button = dynamic_cast<TextButtonLayer*>(layer.get()); button && button->action() == QLatin1String(action)) {
                // The events go straight to the button's layer and skip the view's search for what
                // lies under the mouse. The next test covers that part.
                const Platform::Event event = Platform::Event::mouseEvent(Platform::EventType::LeftMouseDown, QPointF(), 0, 0, nullptr, 1);
                button->mouseDown(event);
                button->mouseUp(event, true, false);
                // Leaves at once, because the click closes the bubble whose layers this loop is
                // walking.
                return true;
            }
        return false;
    };

    // Inside an ancestor chart the ancestor button keeps the pane and changes its person.
    const qsizetype panes = pathOf(document)->functionPaneDescriptions().size();
    const qsizetype history = pathOf(document)->functionPaneDescriptionsHistory().size();
    ASSERT_TRUE(press(ancestors, boxOf(ancestors, tree.carl), "bubbleAncestorChartClicked:"));
    EXPECT_EQ(ancestors->diagramView()->currentPopup(), nullptr) << "the bubble closes first";
    EXPECT_EQ(pathOf(document)->functionPaneDescriptions().size(), panes);
    // The same controller object must still be in front; an equal path size alone would not rule
    // out a replaced pane.
    EXPECT_EQ(document->pathPaneContainerController()->currentPaneController(), ancestors);
    EXPECT_EQ(ancestors->selectedPerson(), tree.carl);
    EXPECT_EQ(pathOf(document)->functionPaneDescriptionsHistory().size(), history + 1);

    // Anywhere else a chart button appends a new pane of its chart for the person.
    struct Case {
        const char* action;
        QString paneName;
    };
    const Case cases[] = {
        {"bubbleDescendantChartClicked:", DescendantDiagramPane::PaneName},
        {"bubbleTreeChartClicked:", TreeDiagramPane::PaneName},
        {"bubbleHourglassChartClicked:", QStringLiteral("HourglassDiagramPane")},
        {"bubbleAncestorChartClicked:", AncestorDiagramPane::PaneName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // The step above left Carl selected, so the person is put back before each case.
        ancestors->setSelectedPerson(tree.anna);
        // Carl's descendant chart includes his daughter, which gives a box for someone other than
        // the chart's own person.
        auto* descendants = pushPane<DescendantDiagramPane>(document, DescendantDiagramPane::PaneName, tree.carl);
        ASSERT_NE(descendants, nullptr);
        DiagramPersonObject* annaBox = boxOf(descendants, tree.anna);
        ASSERT_NE(annaBox, nullptr);
        const qsizetype count = pathOf(document)->functionPaneDescriptions().size();
        ASSERT_TRUE(press(descendants, annaBox, c.action));
        Testing::advance(0.5);
        const FunctionPaneDescriptionsSnapshot& path = pathOf(document)->functionPaneDescriptions();
        // The chart's own button: the path keeps its size and only the person changes. The other
        // rows must add exactly one description.
        if (c.paneName == DescendantDiagramPane::PaneName) {
            EXPECT_EQ(path.size(), count);
            EXPECT_EQ(descendants->selectedPerson(), tree.anna);
        } else {
            ASSERT_EQ(path.size(), count + 1);
            EXPECT_EQ(path.last()->functionPaneName(), c.paneName);
            EXPECT_EQ(personOf(path.last().get()), tree.anna);
            EXPECT_EQ(path.last()->managedObjectContext(), document->managedObjectContext());
        }
        // Back to the ancestor chart at the root of this test's pushes.
        while (pathOf(document)->functionPaneDescriptions().size() > panes)
            pathOf(document)->removeLastFunctionPaneDescriptionAndTakeHistorySnapshot(false);
        // The loop above shortens only the list of descriptions. This brings the panes on screen
        // back in line with it.
        document->pathPaneContainerController()->rebuildPanesOrUpdateIfPossible(false);
        Testing::advance(0.3);
        // Fetched again because the rebuild may have made a new controller, and the old pointer
        // must not be used in the next round.
        ancestors = qobject_cast<AncestorDiagramPane*>(document->pathPaneContainerController()->currentPaneController());
        ASSERT_NE(ancestors, nullptr);
    }

    // Edit appends the person's edit pane.
    const qsizetype count = pathOf(document)->functionPaneDescriptions().size();
    ASSERT_TRUE(press(ancestors, boxOf(ancestors, tree.dora), "bubbleEditPersonClicked:"));
    Testing::advance(0.5);
    const FunctionPaneDescriptionsSnapshot& path = pathOf(document)->functionPaneDescriptions();
    ASSERT_EQ(path.size(), count + 1);
    // The edit pane's name is left open here; it is enough that the new pane is no ancestor chart
    // and names Dora.
    EXPECT_NE(path.last()->functionPaneName(), AncestorDiagramPane::PaneName);
    EXPECT_EQ(personOf(path.last().get()), tree.dora);
}

// Sends the click through the diagram view, so finding the button under the mouse is tested along
// with its action.
TEST_F(PersonChartPanesTest, AMouseClickOnABubbleButtonReachesItsAction)
{
    MyDocument* document = openTree(QStringLiteral("Mouse"), {});
    ASSERT_NE(document, nullptr);
    const Tree tree = makeTree(document);
    auto* pane = pushPane<AncestorDiagramPane>(document, AncestorDiagramPane::PaneName, tree.anna);
    ASSERT_NE(pane, nullptr);
    DiagramView* view = pane->diagramView();
    pane->diagramObjectHasBeenClicked(boxOf(pane, tree.carl));
    auto* bubble = dynamic_cast<BubbleLayer*>(view->currentPopup());
    ASSERT_NE(bubble, nullptr);
    TextButtonLayer* ancestorButton = nullptr;
    for (const auto& layer : dynamic_cast<LayerOrderingLayer*>(bubble->contentLayer())->layers())
        if (auto* button = dynamic_cast<TextButtonLayer*>(layer.get()); button && button->action() == QLatin1String("bubbleAncestorChartClicked:"))
            ancestorButton = button;
    ASSERT_NE(ancestorButton, nullptr);
    // The button lies several layers deep, so its centre is converted to the host layer, where the
    // view looks for what was hit.
    const QPointF centre = ancestorButton->convertRectToLayer(ancestorButton->bounds(), view->hostLayer()).center();
    // A point outside the host layer would miss the button, and the failure would say nothing
    // about clicks.
    ASSERT_TRUE(view->hostLayer()->bounds().contains(centre));
    auto mouse = [view](Platform::EventType type, const QPointF& point) {
        return Platform::Event::mouseEvent(type, view->convertPointToView(point, nullptr), 0, 0, view->window(), 1);
    };
    view->mouseDown(mouse(Platform::EventType::LeftMouseDown, centre));
    EXPECT_EQ(view->currentPopup(), bubble) << "a press inside the bubble keeps it";
    // The action runs on release, not on press: the bubble closes, and since this already is an
    // ancestor chart, the pane stays and moves on to Carl.
    view->mouseUp(mouse(Platform::EventType::LeftMouseUp, centre));
    EXPECT_EQ(view->currentPopup(), nullptr);
    EXPECT_EQ(pane->selectedPerson(), tree.carl);
    EXPECT_NE(boxOf(pane, tree.carl), nullptr);
}

// Replaces the generated chart with a hand-made one whose positions are known, then follows clicks
// on linked badges and the stacking order while the mouse is over a box.
TEST_F(PersonChartPanesTest, TreeBadgesTakeTheViewAcrossAndRiseWithTheirBoxWhileItIsPointedAt)
{
    MyDocument* document = openTree(QStringLiteral("Badges"), {});
    ASSERT_NE(document, nullptr);
    const Tree tree = makeTree(document);
    auto* pane = pushPane<TreeDiagramPane>(document, TreeDiagramPane::PaneName, tree.anna);
    ASSERT_NE(pane, nullptr);
    // Switched on after the push, so the badge click has to move the view even though charts are
    // set to fit.
    Platform::UserDefaults::standardUserDefaults()->setBool(true, BaseDiagramFunctionPaneController::AlwaysSizeToFitChartsKey);

    // Two boxes of Carl far apart, linked by a pair of badges; Dora's box has none.
    DiagramObjectsContainer* container = pane->objectsContainer();
    // The whole exchange of objects is made inside one beginChanges and endChanges pair.
    container->beginChanges();
    container->removeAllObjects();
    Platform::Ref<TreeDiagramBox> near = TreeDiagramBox::treeBox();
    Platform::Ref<TreeDiagramBox> far = TreeDiagramBox::treeBox();
    Platform::Ref<TreeDiagramBox> plain = TreeDiagramBox::treeBox();
    near->setPerson(tree.carl);
    far->setPerson(tree.carl);
    plain->setPerson(tree.dora);
    near->setFrame(QRectF(0, 0, 120, 50));
    far->setFrame(QRectF(4000, 3000, 120, 50));
    plain->setFrame(QRectF(200, 0, 120, 50));
    Platform::Ref<TreeDiagramBranchLinkNumberBadge> nearBadge = TreeDiagramBranchLinkNumberBadge::badge();
    Platform::Ref<TreeDiagramBranchLinkNumberBadge> farBadge = TreeDiagramBranchLinkNumberBadge::badge();
    // Sits across the box's corner: the box ends at 120, 50 and the badge runs from 110, 40 to
    // 128, 58. The far badge has the same offset from its own box.
    nearBadge->setFrame(QRectF(110, 40, 18, 18));
    farBadge->setFrame(QRectF(4110, 3040, 18, 18));
    // The links are set by hand in three directions: badge to its box, badge to badge, and box to
    // its badges. The clicks need the way from one badge to the other's box, and the hover needs
    // the way from a box to its own badges.
    nearBadge->setOwnerBox(near.get());
    farBadge->setOwnerBox(far.get());
    TreeDiagramBranchLinkNumberBadge::pair(nearBadge.get(), farBadge.get());
    near->addSeparateBranchesLinkNumberBadge(nearBadge.get());
    far->addSeparateBranchesLinkNumberBadge(farBadge.get());
    // The casts give the list one element type; a braced list of different pointer types would not
    // compile.
    for (BaseDiagramObject* object : {static_cast<BaseDiagramObject*>(near.get()), static_cast<BaseDiagramObject*>(far.get()),
                                      static_cast<BaseDiagramObject*>(plain.get()), static_cast<BaseDiagramObject*>(nearBadge.get()),
                                      static_cast<BaseDiagramObject*>(farBadge.get())})
        container->addDiagramObject(object);
    container->endChanges();
    DiagramView* view = pane->diagramView();
    view->setZoomFactor(1.0f, false);
    view->focusOnDiagramObject(near.get());
    // If the far box were already in view, finding it there after the click would prove nothing.
    ASSERT_FALSE(view->currentViewRect().contains(far->frame().center()));

    // A click on the near badge moves to the far box, fitting on or not.
    pane->diagramObjectHasBeenClicked(nearBadge.get());
    Testing::advance(1.0);
    EXPECT_TRUE(view->currentViewRect().contains(far->frame().center()));
    EXPECT_EQ(view->currentPopup(), nullptr) << "a badge is no person";
    // The way back shows that the pairing works in both directions.
    pane->diagramObjectHasBeenClicked(farBadge.get());
    Testing::advance(1.0);
    EXPECT_TRUE(view->currentViewRect().contains(near->frame().center()));

    // Pointing at a box lifts its badges above it and leaving puts them at 20.
    BaseDiagramObjectLayer* nearBadgeLayer = nearBadge->layerForZoomFactor(0);
    BaseDiagramObjectLayer* farBadgeLayer = farBadge->layerForZoomFactor(0);
    // A level that none of the checks expects, so the 20 after leaving shows that a fixed level is
    // set and the former one is not restored.
    nearBadgeLayer->setZPosition(3);
    pane->mouseHasEnteredDiagramObject(near.get());
    EXPECT_EQ(near->layerForZoomFactor(0)->zPosition(), 1000);
    EXPECT_EQ(nearBadgeLayer->zPosition(), 1001);
    // The far box shows Carl too and its badge is paired with the near one, yet it stays put:
    // lifting goes by box, not by person or pair.
    EXPECT_EQ(farBadgeLayer->zPosition(), TreeDiagramBranchLinkNumberBadge::kZPosition) << "only the box's own badges";
    pane->mouseHasExitedDiagramObject(near.get());
    EXPECT_EQ(nearBadgeLayer->zPosition(), 20);
    // Dora's box has no badges, so pointing at it must leave the others alone.
    pane->mouseHasEnteredDiagramObject(plain.get());
    EXPECT_EQ(nearBadgeLayer->zPosition(), 20);
    EXPECT_EQ(farBadgeLayer->zPosition(), TreeDiagramBranchLinkNumberBadge::kZPosition);
    pane->mouseHasExitedDiagramObject(plain.get());
}

// The counterpart to the person charts: no person list beside the chart, no person in the
// description and none in the generator.
TEST_F(PersonChartPanesTest, TheNameDistributionChartFillsThePaneCoversTheTreeAndHandsOffNothing)
{
    MyDocument* document = openTree(QStringLiteral("Names"), {});
    ASSERT_NE(document, nullptr);
    makeTree(document);
    // The counter may already hold uses from earlier tests, so the check below is made against
    // this value.
    const qint64 usesBefore = VelmoraStats::sharedStats()->counterForStatsKey(NameDistributionDiagramPane::PaneName);
    auto* pane = pushPane<NameDistributionDiagramPane>(document, NameDistributionDiagramPane::PaneName);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->diagramView(), nullptr);
    EXPECT_EQ(pane->diagramView()->superview(), pane->contentView());
    EXPECT_EQ(pane->diagramView()->frame().size(), pane->contentView()->bounds().size());
    EXPECT_TRUE(pane->handoffUserInformation().isEmpty());
    const BaseFunctionPaneControllerClass* paneClass = functionPaneControllerClassNamed(NameDistributionDiagramPane::PaneName);
    ASSERT_NE(paneClass, nullptr);
    // Empty data is accepted here, while the person charts refuse it: there is no person to look
    // up.
    EXPECT_TRUE(paneClass->canUpdateWithHandoffUserInformation({}, document));
    EXPECT_EQ(paneClass->handoffFunctionPaneIdentifier(), QStringLiteral("NameDistributionDiagramPane"));
    EXPECT_EQ(paneClass->displayNameWithDescription(pane->functionPaneDescription()),
              Platform::localizedString(QStringLiteral("_TopLevelList_NameDistributionDiagramPaneName"), QStringLiteral("FunctionPaneNames")));
    EXPECT_EQ(VelmoraStats::sharedStats()->counterForStatsKey(NameDistributionDiagramPane::PaneName), usesBefore + 1);
    // Stands after the checks that need no generator, so those still run in a build without one.
    if (!pane->generatorClass()) GTEST_SKIP() << "no name-distribution generator in this build";
    EXPECT_EQ(pane->diagramGenerator()->managedObjectContext(), document->managedObjectContext());
    EXPECT_EQ(pane->diagramGenerator()->person(), nullptr);
}

} // namespace PersonChartPanesTestFile
