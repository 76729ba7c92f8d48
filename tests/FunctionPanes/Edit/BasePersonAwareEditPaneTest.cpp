/*
 * Checks how edit panes that know a person offer further views of that person or of a family. The
 * fixture makes a test pane under a chosen pane name, links it to a path container and lets it
 * fill a button bar. Running an item of the pane's menu then appends a description of the opened
 * pane to the path, where the tests read its name, context and attributes. The last test leaves
 * the menu aside and asks a registered pane class whether a description still holds a usable
 * person.
 */
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/FunctionPanes/ClassesFunctionPanesRegistration.h"
#include "Classes/FunctionPanes/Edit/BasePersonAwareEditPane.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/InformalProtocol.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"

namespace BasePersonAwareEditPaneTestFile {

using Platform::ClassRegistry;
using Platform::Menu;
using Platform::MenuItem;
using Platform::Object;
using Platform::Ref;
using Platform::objectFromVariant;
using Platform::toVariant;

// A pane that names a person and a family, as the person and family panes do.
class NamingPane : public BasePersonAwareEditPane {
public:
    using BasePersonAwareEditPane::BasePersonAwareEditPane;
    Person* personToUseForBottomBarButtons() const override { return person; }
    Family* familyToUseForBottomBarButtons() const override { return family; }
    // Plain pointers that own nothing: the test that sets them holds the references, and null
    // stands for a pane without a person or family.
    Person* person = nullptr;
    Family* family = nullptr;
};

class BasePersonAwareEditPaneTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesFunctionPanesClasses();
        // The edit classes have to be registered before the loop below, because the loop fills in
        // only names the registry does not know yet and so leaves a class that is already there in
        // place.
        registerClassesEditClasses();
        // Stand-ins for the panes the menu opens, so that the path keeps them.
        for (const char* name : {"MyTreeEditPane", "TreeDiagramPane", "HourglassDiagramPane", "AncestorDiagramPane",
                                 "DescendantDiagramPane", "FanDiagramPane", "GenogramDiagramPane", "VirtualTreeDiagramPane",
                                 "PersonReportPane", "FamilyGroupReportPane", "WebSearchPane"})
            if (!ClassRegistry::shared().classNamed(QLatin1String(name)))
                ClassRegistry::shared().registerClass<BaseFunctionPaneControllerClassOf<BaseFunctionPaneController>>(
                    QLatin1String(name), QStringLiteral("BaseFunctionPaneController"));
    }

    // The given name goes into the description only; the pane's class is NamingPane whatever the
    // name is. The path is set before a menu action can run, since the actions append their
    // description to it.
    std::unique_ptr<NamingPane> makePane(const QString& paneName)
    {
        auto pane = std::make_unique<NamingPane>(FunctionPaneDescription::create(paneName, context.get()).get());
        pane->setPathPaneContainerController(&path);
        // The pane gets a plain pointer, so the fixture keeps the bar, which therefore outlives
        // the pane held by the test body.
        bar = std::make_unique<ButtonBar>(QRectF(0, 0, 600, 30));
        pane->populateBottomButtonBar(bar.get());
        return pane;
    }

    Ref<Person> person(const QString& first)
    {
        Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        p->setFirstName(first);
        return p;
    }

    PathPaneContainerController path;
    std::unique_ptr<ButtonBar> bar;
};

} // namespace BasePersonAwareEditPaneTestFile

using namespace BasePersonAwareEditPaneTestFile;

TEST_F(BasePersonAwareEditPaneTest, FurtherViewsOpenTheirPaneForThePersonOrFamily)
{
    auto pane = makePane(QStringLiteral("EditPersonSheetPane"));
    ASSERT_TRUE(pane->furtherViewsButton());
    EXPECT_TRUE(bar->centerViews().contains(pane->furtherViewsButton()));
    Menu* menu = pane->furtherViewsButton()->menu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->numberOfItems(), 11);

    Ref<Person> anna = person(QStringLiteral("Anna"));
    FamilyRef family(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
    pane->person = anna.get();
    pane->family = family.get();

    struct Expected {
        const char* action;
        const char* paneName;
        const char* key;
    };
    // In menu order, as row i is compared with item i. A new menu entry needs a row here, a new
    // count in the check and the loop, and its pane name in the list of SetUp.
    const Expected expected[] = {
        {"showInMyTreeEditPane:", "MyTreeEditPane", "personObject"},
        {"createTreeChart:", "TreeDiagramPane", "personObject"},
        {"createHourglassChart:", "HourglassDiagramPane", "personObject"},
        {"createAncestorChart:", "AncestorDiagramPane", "personObject"},
        {"createDescendantChart:", "DescendantDiagramPane", "personObject"},
        {"createFanChart:", "FanDiagramPane", "personObject"},
        {"createGenogramChart:", "GenogramDiagramPane", "personObject"},
        {"createVirtualTreeChart:", "VirtualTreeDiagramPane", "personObject"},
        {"createPersonReport:", "PersonReportPane", "personObject"},
        {"createFamilyGroupReport:", "FamilyGroupReportPane", "familyObject"},
        {"openWebSearch:", "WebSearchPane", "personObject"},
    };
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(expected[i].action);
        MenuItem* item = menu->itemAtIndex(i);
        EXPECT_EQ(item->action(), QLatin1String(expected[i].action));
        EXPECT_EQ(item->target(), pane.get());
        // The text keys start with an underscore, so a title that does so is a key for which no
        // text was found.
        EXPECT_FALSE(item->title().startsWith(QLatin1Char('_'))) << "no text for the title";
        // A sixth of the 96-point picture.
        EXPECT_EQ(item->image().size(), QSize(16, 16));
        ASSERT_TRUE(menu->performActionForItemAtIndex(i));
        const FunctionPaneDescriptionsSnapshot& descriptions = path.functionPaneDescriptionContainer()->functionPaneDescriptions();
        ASSERT_FALSE(descriptions.isEmpty());
        FunctionPaneDescription* opened = descriptions.last().get();
        EXPECT_EQ(opened->functionPaneName(), QLatin1String(expected[i].paneName));
        EXPECT_EQ(opened->managedObjectContext(), context.get());
        const Object* object = objectFromVariant(opened->localFunctionPaneAttributes().value(QLatin1String(expected[i].key)));
        EXPECT_EQ(object, QLatin1String(expected[i].key) == QLatin1String("familyObject") ? static_cast<Object*>(family.get())
                                                                                          : static_cast<Object*>(anna.get()));
        // The one attribute is the row's own key, so a person view carries no family and the
        // family report no person, although the pane names both.
        EXPECT_EQ(opened->localFunctionPaneAttributes().size(), 1);
    }

    // Without a person the new description has no attribute at all.
    pane->person = nullptr;
    // Called directly and without a sender: the action takes its person from the pane, not from
    // the menu item.
    pane->createFanChart(nullptr);
    EXPECT_TRUE(path.functionPaneDescriptionContainer()->functionPaneDescriptions().last()->localFunctionPaneAttributes().isEmpty());
}

TEST_F(BasePersonAwareEditPaneTest, TheInteractiveTreeDoesNotOfferItself)
{
    auto pane = makePane(QStringLiteral("MyTreeEditPane"));
    Menu* menu = pane->furtherViewsButton()->menu();
    // One less than the eleven of the other pane: the entry that opens MyTreeEditPane is gone, and
    // createTreeChart moves up to index 0.
    ASSERT_EQ(menu->numberOfItems(), 10);
    EXPECT_EQ(menu->itemAtIndex(0)->action(), QStringLiteral("createTreeChart:"));
    // Both sides are divided by six, 60 / 6 = 10 and 30 / 6 = 5, so the proportions stay.
    EXPECT_EQ(BasePersonAwareEditPane::resizeImageForFurtherViewsMenu(QImage(60, 30, QImage::Format_ARGB32)).size(), QSize(10, 5));
}

TEST_F(BasePersonAwareEditPaneTest, ADescriptionIsValidOnlyWhileItsPersonLives)
{
    Ref<Person> live = person(QStringLiteral("Live"));
    Ref<Person> deleted = person(QStringLiteral("Gone"));
    FamilyRef family(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
    context->processPendingChanges();
    // The local reference keeps the object itself alive after the delete, so that a variant can
    // still hold it and the check has to notice the deleted state.
    context->deleteObject(deleted.get());
    context->processPendingChanges();

    struct Case {
        const char* what;
        QVariant personObject;
        bool valid;
    };
    const Case cases[] = {
        {"live person", toVariant(live.get()), true},
        {"no person", QVariant(), false},
        {"deleted person", toVariant(deleted.get()), false},
        {"a family instead", toVariant(family.get()), false},
        {"a string", QVariant(QStringLiteral("x-id://Person/1")), false},
    };
    // Validity is asked of the class object found by name, so no pane has to be made.
    const auto* paneClass = ClassRegistry::shared().classNamed<BaseFunctionPaneControllerClass>(QStringLiteral("BasePersonAwareEditPane"));
    ASSERT_TRUE(paneClass);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto description = FunctionPaneDescription::create(QStringLiteral("EditPersonSheetPane"), context.get());
        description->setLocalFunctionPaneAttribute(QStringLiteral("personObject"), c.personObject);
        EXPECT_EQ(paneClass->isPaneValidForFunctionPaneDescription(description.get()), c.valid);
    }
}
