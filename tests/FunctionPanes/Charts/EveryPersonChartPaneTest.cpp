/*
 * Runs one test body over a table of eight person charts, with the same small family each time.
 * The fixture clears the charts' stored settings, makes the family and reads persons and texts
 * back from the objects a pane has drawn. For each row the test opens the pane on Carl, compares
 * the persons shown with the side that row charts, checks the title in the chart and in the path
 * bar, then opens the options widget. The rows share one document, so each closes its widget
 * before the next pane is opened.
 */
#include "FunctionPanes/Charts/ChartPaneFixture.h"

#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/ErrorBadgeLayer.h"
#include "Classes/FunctionPanes/Charts/AncestorDiagramPane.h"
#include "Classes/FunctionPanes/Charts/DescendantDiagramPane.h"
#include "Classes/FunctionPanes/Charts/DiagramOptionsPresenterWithEventSelection.h"
#include "Classes/FunctionPanes/Charts/DiagramView.h"
#include "Classes/FunctionPanes/Charts/DoubleAncestorDiagramPane.h"
#include "Classes/FunctionPanes/Charts/FanDiagramPane.h"
#include "Classes/FunctionPanes/Charts/FractalAncestorDiagramPane.h"
#include "Classes/FunctionPanes/Charts/GenogramDiagramPane.h"
#include "Classes/FunctionPanes/Charts/HourglassDiagramPane.h"
#include "Classes/FunctionPanes/Charts/TreeDiagramPane.h"
#include "OrvantaCore/Charts/BaseDiagramObject.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"
#include "OrvantaCore/Services/BaseOptionsController.h"
#include "Platform/Base/Localization.h"

#include <QSet>

namespace EveryPersonChartPaneTestFile {

// Holds the table of charts, the family and the readers of a finished chart. A new person chart is
// covered by adding a row to cases(); the test body itself names no chart.
class EveryPersonChartPaneTest : public ChartPaneFixture {
protected:
    // Carl between his parents Emil and Frida and his daughter Anna (with
    // Dora); Zora belongs to no one.
    struct Tree {
        Person *carl, *emil, *frida, *dora, *anna, *zora;
    };

    // The values are bits, so a row can be tested for each side on its own: Both is 1 | 2 = 3, and
    // 3 & Ancestors as well as 3 & Descendants are non-zero.
    enum Side { Ancestors = 1, Descendants = 2, Both = Ancestors | Descendants };

    // One person chart pane: its names, the options it offers and the side
    // of the family it charts from its person.
    struct Case {
        // Goes into SCOPED_TRACE, so a failure inside the loop says which chart it belongs to.
        const char* what;
        // The names are references, not copies: the strings they are bound to must live as long as
        // the static table does.
        const QString& paneName;
        const QString& nameKey;
        const QString& optionsNibName;
        bool choosesEvents; // the event selector below the chart's options
        Side side;
    };

    static const QList<Case>& cases()
    {
        // Built on the first call, which SetUp makes. Fan is the one row with choosesEvents false,
        // so its options must come without the event selector.
        static const QList<Case> all = {
            {"ancestors", AncestorDiagramPane::PaneName, AncestorDiagramPane::NameKey, DiagramOptionsNibs::Ancestor, true,
             Ancestors},
            {"descendants", DescendantDiagramPane::PaneName, DescendantDiagramPane::NameKey, DiagramOptionsNibs::Descendant,
             true, Descendants},
            {"tree", TreeDiagramPane::PaneName, TreeDiagramPane::NameKey, DiagramOptionsNibs::Tree, true, Both},
            {"double ancestors", DoubleAncestorDiagramPane::PaneName, DoubleAncestorDiagramPane::NameKey,
             DiagramOptionsNibs::DoubleAncestor, true, Ancestors},
            {"fan", FanDiagramPane::PaneName, FanDiagramPane::NameKey, DiagramOptionsNibs::Fan, false, Ancestors},
            {"fractal ancestors", FractalAncestorDiagramPane::PaneName, FractalAncestorDiagramPane::NameKey,
             DiagramOptionsNibs::FractalAncestor, true, Ancestors},
            {"genogram", GenogramDiagramPane::PaneName, GenogramDiagramPane::NameKey, DiagramOptionsNibs::Genogram, true,
             Both},
            {"hourglass", HourglassDiagramPane::PaneName, HourglassDiagramPane::NameKey, DiagramOptionsNibs::Hourglass, true,
             Both},
        };
        return all;
    }

    void SetUp() override
    {
        ChartPaneFixture::SetUp();
        // Done for every row before a pane opens, so that options stored by an earlier run can't
        // change what a chart shows.
        for (const Case& c : cases()) forgetSettings(c.paneName, chartSettingKeys());
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test before it closes its options widget. Closing here, and
        // waiting for it, comes before the base fixture takes down what the widget belongs to.
        BaseFloatingWidget::closeCurrentTopmostWidget();
        Testing::advance(0.5);
        ChartPaneFixture::TearDown();
    }

    Tree makeTree(MyDocument* document)
    {
        // Carl links the two families: he is the child in the first and a partner in the second.
        // That gives him parents for the ancestor charts and a daughter for the descendant charts.
        Tree tree{};
        tree.carl = newPerson(document, QStringLiteral("Carl"), QStringLiteral("Berg"));
        tree.emil = newPerson(document, QStringLiteral("Emil"), QStringLiteral("Berg"));
        tree.frida = newPerson(document, QStringLiteral("Frida"), QStringLiteral("Holm"), true);
        tree.dora = newPerson(document, QStringLiteral("Dora"), QStringLiteral("Lind"), true);
        tree.anna = newPerson(document, QStringLiteral("Anna"), QStringLiteral("Berg"), true);
        // Zora is in neither newFamily call, so a chart that shows her has not followed the family
        // links.
        tree.zora = newPerson(document, QStringLiteral("Zora"), QStringLiteral("Ek"), true);
        newFamily(document, tree.emil, tree.frida, {tree.carl});
        newFamily(document, tree.carl, tree.dora, {tree.anna});
        return tree;
    }

    static QSet<Person*> shownPersons(BaseDiagramFunctionPaneController* pane)
    {
        // A set, because one person can stand behind several objects of a chart. Objects without a
        // person, for which person() is null, are left out.
        QSet<Person*> shown;
        for (const auto& object : pane->objectsContainer()->objects())
            if (Person* person = object->person()) shown.insert(person); // a box, a fan segment, a symbol
        return shown;
    }
    static QStringList texts(BaseDiagramFunctionPaneController* pane)
    {
        // Keeps the drawing order and repeated texts, since the test also prints the whole list
        // when the title is not found.
        QStringList found;
        for (const auto& object : pane->objectsContainer()->objects())
            if (auto* text = dynamic_cast<DiagramTextObject*>(object.get())) found << text->text();
        return found;
    }
};

} // namespace EveryPersonChartPaneTestFile

using EveryPersonChartPaneTestFile::EveryPersonChartPaneTest;

// Each person chart pane opened on Carl builds a chart of his side of the
// family, titled with his name, and offers its options.
TEST_F(EveryPersonChartPaneTest, EachOpensOnAPersonBuildsItsChartTitlesItAndOffersItsOptions)
{
    MyDocument* document = openTree(QStringLiteral("EveryChart"), {});
    ASSERT_NE(document, nullptr);
    const Tree tree = makeTree(document);
    const QString carlsName = QStringLiteral("Carl Berg");
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        auto* pane = pushPane<BasePersonSelectDiagramFunctionPaneController>(document, c.paneName, tree.carl);
        // ASSERT leaves the whole test, not just this round, so a pane that fails to open also
        // ends the rows after it. The EXPECT lines let the loop go on.
        ASSERT_NE(pane, nullptr);
        // A pane's name doubles as its class name, so this shows that the name led to the intended
        // class.
        EXPECT_EQ(QString::fromLatin1(pane->metaObject()->className()), c.paneName);
        EXPECT_EQ(pane->selectedPerson(), tree.carl);

        // The chart: its person and the side it charts, never a stranger.
        EXPECT_EQ(pane->diagramView()->errorBadgeLayer(), nullptr);
        const QSet<Person*> shown = shownPersons(pane);
        EXPECT_TRUE(shown.contains(tree.carl));
        // Both branches check something: fan has side 1, so 1 & 1 asks for the parents here and 1
        // & 2 = 0 asks below that Anna is absent. Tree has side 3 and must show both.
        if (c.side & Ancestors) {
            EXPECT_TRUE(shown.contains(tree.emil) && shown.contains(tree.frida)) << "the parents";
        } else {
            EXPECT_FALSE(shown.contains(tree.emil) || shown.contains(tree.frida)) << "no parents";
        }
        if (c.side & Descendants) {
            EXPECT_TRUE(shown.contains(tree.anna)) << "the daughter";
        } else {
            EXPECT_FALSE(shown.contains(tree.anna)) << "no daughter";
        }
        EXPECT_FALSE(shown.contains(tree.zora));

        // The title: the chart's name with the person's, on the chart and in the path bar.
        const QString title = pane->diagramGenerator()->diagramName() + QLatin1Char(' ') + carlsName;
        // Checked by itself because an empty name would still give a title, " Carl Berg", which
        // the comparison below could match.
        EXPECT_FALSE(pane->diagramGenerator()->diagramName().isEmpty());
        EXPECT_EQ(pane->diagramGenerator()->headerTitle(), title);
        EXPECT_TRUE(texts(pane).contains(title)) << texts(pane).join(QStringLiteral(" | ")).toStdString();
        const BaseFunctionPaneControllerClass* paneClass = functionPaneControllerClassNamed(c.paneName);
        ASSERT_NE(paneClass, nullptr);
        const QString chartName = Platform::localizedString(c.nameKey, QStringLiteral("FunctionPaneNames"));
        // A lookup that merely hands the key back counts as no name.
        EXPECT_NE(chartName, c.nameKey) << "the chart has a name of its own";
        // The path bar takes its name from the localized text, the chart from its generator, so
        // the two titles are compared separately.
        EXPECT_EQ(paneClass->displayNameWithDescription(pane->functionPaneDescription()), chartName + QLatin1Char(' ') + carlsName);
        EXPECT_EQ(paneClass->handoffFunctionPaneIdentifier(), c.paneName);

        // The options: the chart's own nib in the person charts' presenter,
        // with the event selector for the charts that choose events.
        ASSERT_NE(pane->optionsButton(), nullptr);
        pane->openOptionsWidget(pane->optionsButton());
        // Gives the options widget time to open before its presenter is read.
        Testing::advance(0.1);
        auto* presenter = qobject_cast<DiagramOptionsPresenter*>(pane->optionsController()->optionsPresenter());
        ASSERT_NE(presenter, nullptr);
        EXPECT_EQ(presenter->nibName(), c.optionsNibName);
        EXPECT_NE(presenter->loadedOptionsView(), nullptr);
        auto* withEvents = qobject_cast<DiagramOptionsPresenterWithEventSelection*>(presenter);
        // Compares in both directions: a missing selector fails for the charts that choose events,
        // and an unwanted one fails for fan.
        EXPECT_EQ(withEvents != nullptr, c.choosesEvents);
        if (withEvents) {
            EXPECT_NE(withEvents->eventSelectorView(), nullptr);
        }
        ASSERT_NE(pane->optionsWidget(), nullptr);
        EXPECT_TRUE(pane->optionsWidget()->isOpen());
        // Closes the widget and waits before the next round, so that it is not still open over the
        // next pane.
        BaseFloatingWidget::closeCurrentTopmostWidget();
        Testing::advance(0.5);
    }
}
