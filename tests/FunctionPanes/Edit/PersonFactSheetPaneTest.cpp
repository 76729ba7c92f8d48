/*
 * Tests the pane that edits one fact of a person, from the sheet down to single keystrokes. The
 * fixture picks two fact types from the catalogue menu, makes facts on the tree's person and finds
 * the pane's title and form sections by class name. Each test opens a tree document first, then
 * makes a fact, then opens the fact's pane or its description, because the pane is reached through
 * the document's path. Edits are driven through the real controls and checked in the fact, the
 * path's name and the redraw count. Menu choices go through a process-wide chooser, which has to
 * be reset afterwards.
 */
#include "FunctionPanes/Edit/MediaPaneTestSupport.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditPersonFactSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditPersonFactSheetPane_FactPropertiesContentView.h"
#include "Classes/FunctionPanes/Edit/EditPersonFactSheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

namespace PersonFactSheetPaneTestFile {

using Platform::ManagedObjectRef;
// Keeps what the tests share: short names for the two sections, the facts they make and two fact
// types that differ. The types come from the catalogue at run time, so no test relies on a
// particular type number.
class PersonFactSheetPaneTest : public MediaPaneTestSupport::AnnasTreeFixture {
protected:
    // The names the tests use, kept in the fixture (the tests' bodies see them).
    using Form = EditPersonFactSheetPane_FactPropertiesContentView;
    using Title = EditPersonFactSheetPane_TitleContentView;
    static QString text(const char* key) { return Platform::localizedString(QString::fromLatin1(key), EditPersonFactSheetPane::StringsTable); }

    void SetUp() override
    {
        // The base runs first because it sets up the tree's person, to whom makeFact attaches its
        // facts.
        AnnasTreeFixture::SetUp();
        const QList<CatalogueMenuItem> menu = EventCatalogue::factMenu();
        // Two entries are needed, one type to start with and another to change to; with fewer, the
        // test ends here instead of reading past the end of the list.
        ASSERT_GE(menu.size(), 2);
        firstType = menu.at(0).tag;
        otherType = menu.at(1).tag;
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion may leave its chooser installed. Clearing it
        // here keeps that choice, and the lambda behind it, out of the next test.
        Platform::Menu::setChooserForTesting({});
        AnnasTreeFixture::TearDown();
    }

    // Returns a plain pointer, so the fact is also put into held, which keeps a reference to it
    // after the local one goes out of scope.
    PersonFact* makeFact(qint64 type, const QString& value)
    {
        const Platform::Ref<PersonFact> fact = PersonDates::createNewPersonFact(anna);
        held.append(ManagedObjectRef(fact.get()));
        fact->setType(type);
        fact->setValue(value);
        // Handles the creation and both edits now, so that they are not still pending when a test
        // opens a pane or starts counting redraws.
        fact->managedObjectContext()->processPendingChanges();
        return fact.get();
    }

    // Opens the fact's own pane on top of the path, as a list asking to edit it does.
    EditPersonFactSheetPane* openFactPane(MyDocument* document, PersonFact* fact)
    {
        return openPane<EditPersonFactSheetPane>(document, fact);
    }
    static Form* form(EditPersonFactSheetPane* pane) { return section<Form>(pane, "EditPersonFactSheetPane_FactPropertiesContentView"); }
    static Title* title(EditPersonFactSheetPane* pane) { return section<Title>(pane, "EditPersonFactSheetPane_TitleContentView"); }

    // Reads the fact's type at the time of the call. Called again after a type change it gives the
    // new name, which is how the tests check that the path was renamed.
    static QString paneName(PersonFact* fact)
    {
        return text("_EditPersonFactPaneName") + QLatin1Char(' ') + fact->localizedFactTypeString();
    }

    // Both stay at -1 until SetUp has read the menu.
    qint64 firstType = -1;
    qint64 otherType = -1;
};

} // namespace PersonFactSheetPaneTestFile

using PersonFactSheetPaneTestFile::PersonFactSheetPaneTest;

// The fact's pane shows the fact in one sheet: the title, the two-row form
// beside the labels and the shared sections, without a place section.
TEST_F(PersonFactSheetPaneTest, ShowsTheFactsSheetAndForm)
{
    MyDocument* document = openAnnasTree(QStringLiteral("FactForm"));
    ASSERT_TRUE(document);
    PersonFact* fact = makeFact(firstType, QStringLiteral("blue"));
    EditPersonFactSheetPane* pane = openFactPane(document, fact);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->personFact(), fact);
    ASSERT_TRUE(pane->editSheetView());
    EXPECT_EQ(Platform::objectFromVariant<PersonFact>(pane->editSheetView()->currentRootObject()), fact);
    // The order counts as well as the names: the lists are compared element by element, so a
    // section that moves fails here too.
    EXPECT_EQ(pane->contentSubViewClassNamesForEditSheetView(pane->editSheetView()),
              (QStringList{QStringLiteral("EditPersonFactSheetPane_TitleContentView"),
                           QStringLiteral("EditPersonFactSheetPane_FactPropertiesContentView"),
                           QStringLiteral("SharedEditSheetContentSubView_LabelsContentView"),
                           QStringLiteral("SharedEditSheetContentSubView_MediaContentView"),
                           QStringLiteral("SharedEditSheetContentSubView_NotesContentView"),
                           QStringLiteral("SharedEditSheetContentSubView_SourcesContentView"),
                           QStringLiteral("SharedEditSheetContentSubView_ChangeAndCreationDate"),
                           QStringLiteral("SharedEditSheetContentSubView_ToDosContentView")}));
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), paneName(fact));
    ASSERT_EQ(pane->objectsToAddToToDo().size(), 1);
    EXPECT_EQ(pane->objectsToAddToToDo().first().get(), fact);

    Title* t = title(pane);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->title(), fact->objectDescription());
    EXPECT_EQ(t->objectForMedia().get(), fact);
    // The title offers the fact for media but nothing to bookmark.
    EXPECT_EQ(t->objectToBookmark().get(), nullptr);

    Form* f = form(pane);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->title(), text("_EditPersonFactSheetPane_FactPropertiesContentView_Title"));
    EXPECT_FLOAT_EQ(f->percentageOfContentViewWidth(600), 0.6f);
    ASSERT_EQ(f->numberOfRows(), 2);
    ASSERT_EQ(f->numberOfColumns(), 2);
    // Indexed by row, so the order here must match the form's rows: type first, value second.
    // Column 0 holds the labels, column 1 the editors.
    const char* labels[] = {"_TypeTextField", "_ValueTextField"};
    for (qint64 row = 0; row < 2; ++row) {
        auto* label = qobject_cast<ControlMatrixLabelTextField*>(f->getControlAtRow(row, 0));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->stringValue(), text(labels[row]));
    }
    ASSERT_NE(f->typePopUpButton(), nullptr);
    ASSERT_NE(f->valueTextField(), nullptr);
    EXPECT_EQ(f->typePopUpButton()->selectedTag(), firstType);
    EXPECT_EQ(f->typePopUpButton()->numberOfItems(), EventCatalogue::factMenu().size());
    EXPECT_EQ(f->valueTextField()->stringValue(), QStringLiteral("blue"));
    // The label column is as wide as its widest label; the editors take the rest.
    const qint64 widest = f->optimalWidthOfColumn(0);
    ASSERT_GT(widest, 0);
    // Shares of a form 500 wide: if the widest label needed 100, the label column would get 0.2
    // and the editors 0.8. The two always add up to the whole width.
    EXPECT_FLOAT_EQ(f->percentageWidthOfColumn(0, 500), float(widest) / 500.0f);
    EXPECT_FLOAT_EQ(f->percentageWidthOfColumn(1, 500), 1.0f - float(widest) / 500.0f);
}

// Choosing another type writes it, renames the pane and redraws the title,
// and the form keeps its two rows and its controls; the value is written at
// every keystroke.
TEST_F(PersonFactSheetPaneTest, TypeAndValueEdits)
{
    MyDocument* document = openAnnasTree(QStringLiteral("FactEdits"));
    ASSERT_TRUE(document);
    PersonFact* fact = makeFact(firstType, QStringLiteral("blue"));
    EditPersonFactSheetPane* pane = openFactPane(document, fact);
    ASSERT_TRUE(pane);
    Form* f = form(pane);
    Title* t = title(pane);
    ASSERT_TRUE(f && t);
    LightBorderedPopUpButton* type = f->typePopUpButton();
    LightBorderedTextField* value = f->valueTextField();
    EditSheetViewContentView* page = pane->editSheetView()->currentContentView();
    // Taken after the pane has opened, so that only redraws caused by the edit below can raise the
    // count.
    const int redraws = t->observedChanges();

    // A lambda cannot capture a fixture member by value, so the type is copied into a local first.
    const qint64 chosen = otherType;
    // Stands in for the person choosing from the menu. It has to be installed before performClick,
    // which asks it for the item, and is removed right after so that no later menu is answered by
    // it.
    Platform::Menu::setChooserForTesting([chosen](Platform::Menu* menu) { return menu->itemWithTag(chosen); });
    type->performClick();
    Platform::Menu::setChooserForTesting({});
    EXPECT_EQ(fact->type(), otherType);
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), paneName(fact));
    EXPECT_GT(t->observedChanges(), redraws);
    EXPECT_EQ(t->title(), fact->objectDescription());
    // Gives a delayed rebuild time to happen. Without the wait the pointer comparisons below would
    // pass even if a new page were still to come.
    Testing::advance(0.5);
    EXPECT_EQ(pane->editSheetView()->currentContentView(), page) << "no new page";
    EXPECT_EQ(f->numberOfRows(), 2);
    EXPECT_EQ(f->typePopUpButton(), type) << "no rebuild of the form";
    EXPECT_EQ(f->valueTextField(), value);

    // A change made elsewhere shows in the form and the path.
    fact->setType(firstType);
    // No time is advanced in between: the form and the path have to follow the setter at once.
    EXPECT_EQ(type->selectedTag(), firstType);
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), paneName(fact));

    auto* window = qobject_cast<Platform::Window*>(value->window());
    ASSERT_TRUE(window);
    window->makeFirstResponder(value);
    // Removes "blue", so that the typed letters are the whole value.
    value->clear();
    Testing::typeText(value, QStringLiteral("gr"));
    EXPECT_EQ(fact->value(), QStringLiteral("gr"));
    // No Return is pressed and the focus stays where it is. The first two letters are already
    // stored as "gr", and these two extend them to "grey".
    Testing::typeText(value, QStringLiteral("ey"));
    EXPECT_EQ(fact->value(), QStringLiteral("grey"));
}

// The bottom bar has no command of the pane's own (no delete, no map), only
// the base's; the pane's settings make the sheet fill it.
TEST_F(PersonFactSheetPaneTest, NoDeleteCommand)
{
    MyDocument* document = openAnnasTree(QStringLiteral("FactBar"));
    ASSERT_TRUE(document);
    EditPersonFactSheetPane* pane = openFactPane(document, makeFact(firstType, QStringLiteral("tall")));
    ASSERT_TRUE(pane);
    ButtonBar* bar = document->pathPaneContainerController()->bottomButtonBar();
    ASSERT_TRUE(bar);
    // Goes through all three groups of the bar. Views that are neither a pop-up nor a button are
    // passed over.
    for (const QList<Platform::View*>* views : {&bar->leftViews(), &bar->rightViews(), &bar->centerViews()})
        for (Platform::View* view : *views) {
            EXPECT_EQ(qobject_cast<ButtonBarPopUpButton*>(view), nullptr) << "no further-actions pop-up";
            if (auto* button = qobject_cast<ButtonBarButton*>(view)) EXPECT_EQ(button->target(), pane) << "only the base's add-to-do";
        }
    EXPECT_TRUE(pane->shouldShowAddToDoButtonInBottomBar());
    EXPECT_EQ(pane->pathPaneBackgroundMode(), 0);
    EXPECT_FALSE(pane->showAvailableSubViewsPopUpButtonIfAvailable());
    EXPECT_EQ(EditPersonFactSheetPane::classDefaultValueForKey(QStringLiteral("openFunctionPaneNames")),
              QVariant(QStringList{QStringLiteral("SharedSubView_EditSheetView")}));
    EXPECT_EQ(EditPersonFactSheetPane::classDefaultValueForKey(QStringLiteral("SharedSubView_EditSheetView_layoutGridPath")),
              QVariant(QStringLiteral("L;1.0;V")));
}

// A description is valid only while it holds a live fact: a deleted fact's
// pane is dropped when the path comes back to it.
TEST_F(PersonFactSheetPaneTest, ValidOnlyForALiveFact)
{
    MyDocument* document = openAnnasTree(QStringLiteral("FactValidity"));
    ASSERT_TRUE(document);
    PersonFact* fact = makeFact(firstType, QStringLiteral("green"));
    // Made while the fact is alive and kept to the end of the test: the same description is valid
    // here and has to be refused once its fact is gone.
    const FunctionPaneDescriptionRef description = ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(fact);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->functionPaneName(), EditPersonFactSheetPane::PaneName);
    EXPECT_TRUE(EditPersonFactSheetPane::isPaneValidForFunctionPaneDescription(description.get()));

    // Descriptions with the right pane name but a wrong fact attribute: one empty, one holding an
    // object of another class.
    struct Case {
        const char* what;
        QVariant attribute;
    };
    for (const Case& c : {Case{"no fact", QVariant()}, Case{"a person", Platform::toVariant(anna)}}) {
        SCOPED_TRACE(c.what);
        FunctionPaneDescriptionRef other = FunctionPaneDescription::create(EditPersonFactSheetPane::PaneName, document->managedObjectContext());
        other->setLocalFunctionPaneAttribute(EditPersonFactSheetPane::FactAttribute, c.attribute);
        EXPECT_FALSE(EditPersonFactSheetPane::isPaneValidForFunctionPaneDescription(other.get()));
        // With no fact to take a type from, the name is the bare pane name without the type after
        // it.
        EXPECT_EQ(EditPersonFactSheetPane::displayNameWithDescription(other.get()), text("_EditPersonFactPaneName"));
    }

    // Opened, left for the person's pane, then the fact is deleted: back does
    // not show its pane again.
    ASSERT_TRUE(openFactPane(document, fact));
    // The pane is closed before the fact is deleted, so what follows tests reopening from a
    // description, not an open pane losing its fact.
    document->pathPaneContainerController()->removeLastFunctionPane();
    Testing::advance(0.5);
    // held still refers to the fact, so its pointer stays usable; what makes the description
    // invalid is the removal from the person.
    ASSERT_TRUE(PersonDates::removePersonFact(anna, fact));
    document->managedObjectContext()->processPendingChanges();
    EXPECT_FALSE(EditPersonFactSheetPane::isPaneValidForFunctionPaneDescription(description.get()));
    document->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
    Testing::advance(0.5);
    // The cast gives null for a pane of another class as well as for no pane, so the test leaves
    // open what the path shows instead.
    EXPECT_EQ(qobject_cast<EditPersonFactSheetPane*>(document->pathPaneContainerController()->currentPaneController()), nullptr);
}
