/*
 * Drives the edit panes of person events and family events from outside: a tree is opened, an
 * event is made in the model, its pane is put on the path, and then pop-ups, text fields and menu
 * items are worked while model and pane are compared. openMarriedTree has to run first, because
 * makeEvent and eventsOf use the anna and family pointers it fills in. Four of the tests use a
 * table of cases to put both kinds of owner through the same checks. Part of the pane's work is
 * deferred, so Testing::advance stands between many actions and the checks on their result.
 */
#include "Application/TreeDocumentFixture.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/DatePickerWidget.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/Foundation/LightBorderedDateCheckTextField.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditFamilyEventSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditPersonEventSheetPane.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/UI/Menu.h"

namespace EventSheetPanesTestFile {

using Platform::FetchRequest;
using Platform::ManagedObjectRef;
using Platform::objectFromVariant;
using Form = BaseEventSheetPane_EventPropertiesContentView;

// One pane: which owner its event has, and the types the tests switch between.
struct PaneCase {
    // Goes into SCOPED_TRACE, so that a failure inside a loop tells which owner it belongs to.
    const char* what;
    // Decides the owner in makeEvent and eventsOf: Person means anna, any other value the family.
    EventKind kind;
    qint64 ldsType;        // an LDS ordinance
    qint64 otherLdsType;   // another ordinance, with other statuses where the catalogue has one
    qint64 plainType;      // no ordinance
};

// The type numbers are the ones Event::setType takes, and the pop-up items carry them as tags. The
// family row repeats 11, so its way back to an ordinance ends at the same status list, while the
// person row goes from 21 over 18 to 23 and meets a second ordinance.
const PaneCase paneCases[] = {
    {"person event", EventKind::Person, 21 /* LDS baptism */, 23 /* LDS endowment */, 18 /* occupation */},
    {"family event", EventKind::Family, 11 /* LDS sealing to spouse */, 11, 6 /* divorce */},
};

// Holds the married couple the tests work on, with helpers to make events, open their panes and
// reach into the sections. The raw pointers it hands out rely on the references kept in held.
class EventSheetPanesTest : public TreeDocumentFixture {
protected:
    // The tests find panes and sections by class name, so the Tools and Edit classes are
    // registered along with the application's own.
    void registerPanes(Platform::ClassRegistry&) override
    {
        registerAllClasses();
        registerClassesToolsClasses();
        registerClassesEditClasses();
    }
    void SetUp() override
    {
        TreeDocumentFixture::SetUp();
        // The controller is inherited, so the base class's SetUp runs before it is woken.
        controller->awakeFromNib();
        // The event panes ask nothing: any alert is a failure.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    }
    void TearDown() override
    {
        // The chooser is set through a static call and would outlast this test object, so it is
        // cleared here even if a test stopped early.
        Platform::Menu::setChooserForTesting({});
        // The references go before the base class tears down its part, so that this list does not
        // keep managed objects beyond it.
        held.clear();
        TreeDocumentFixture::TearDown();
    }

    // A tree with Anna and Ben, married, and the person pane open (the pane
    // below the event pane).
    MyDocument* openMarriedTree(const QString& name)
    {
        // The first names matter: the loop below tells the two people apart by them.
        MyDocument* document = openTree(name, {QStringLiteral("Anna"), QStringLiteral("Ben")});
        if (!document) return nullptr;
        Platform::ManagedObjectContext* context = document->managedObjectContext();
        const BaseObjectRef made = ContextAdditions::createNewFamily(*context);
        // family is a raw pointer, so the reference is stored before made goes out of scope.
        held.append(ManagedObjectRef(made.get()));
        family = dynamic_cast<Family*>(made.get());
        // Whoever is not called Anna becomes the man. With the two people above that is Ben; a
        // further person in the tree would overwrite him or be overwritten.
        for (const ManagedObjectRef& object : context->executeFetchRequest(FetchRequest(QStringLiteral("Person"))))
            if (auto* p = dynamic_cast<Person*>(object.get())) {
                held.append(object);
                if (p->firstName() == QLatin1String("Anna")) {
                    anna = p;
                    family->setWoman(p);
                } else {
                    family->setMan(p);
                }
            }
        // The new family links are processed before a pane is opened on the tree.
        context->processPendingChanges();
        MainWindowFunctionsListCategory* category =
            document->mainWindowFunctionsList()->categoryForIdentifier(QStringLiteral("editCategory"));
        // A missing category or item ends in nullptr, which the tests catch with
        // ASSERT_TRUE(document) before they use the tree.
        MainWindowFunctionsListItem* item = category ? category->itemForFunctionIdentifier(QStringLiteral("EditPersonSheet")) : nullptr;
        if (!item) return nullptr;
        document->mainWindowFunctionsList()->setSelectedItem(item, category);
        // Gives the selected person pane time to open, so that a following event pane lands on top
        // of it.
        Testing::advance(0.5);
        return document;
    }

    BaseObject* ownerOf(EventKind kind) const { return kind == EventKind::Person ? static_cast<BaseObject*>(anna) : family; }

    QList<EventRef> eventsOf(EventKind kind) const
    {
        return kind == EventKind::Person ? PersonDates::events(anna) : FamilyDates::events(family);
    }

    // Creates the event through the owner's own factory, sets its type and returns a raw pointer
    // that stays usable through the reference in held.
    Event* makeEvent(EventKind kind, qint64 type)
    {
        const EventRef event =
            kind == EventKind::Person ? PersonDates::createNewPersonEvent(anna) : FamilyDates::createNewFamilyEvent(family);
        held.append(ManagedObjectRef(event.get()));
        event->setType(type);
        // -1 stands for no temple. The form test relies on it when it expects the first item of
        // the temple pop-up to be selected.
        event->setValueForKey(qint64(-1), QStringLiteral("templeCodeIndex"));
        event->managedObjectContext()->processPendingChanges();
        return event.get();
    }

    // Opens the event's own pane on top of the path, as a list asking to edit it does.
    BaseEventSheetPane* openEventPane(MyDocument* document, Event* event)
    {
        document->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(
            ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(event));
        // The pane is looked up after this wait; if the top of the path is then no event pane, the
        // result is nullptr.
        Testing::advance(0.5);
        return currentEventPane(document);
    }

    // The cast gives nullptr for a pane of another kind, which the delete test uses to show that
    // no event pane is on top any more.
    static BaseEventSheetPane* currentEventPane(MyDocument* document)
    {
        return qobject_cast<BaseEventSheetPane*>(document->pathPaneContainerController()->currentPaneController());
    }

    // Finds a section of the current page by its class name and casts it to the wanted type. A
    // missing view, page or section and a wrong type all end in nullptr. The names come from the
    // pane's traits, so one helper serves both panes.
    template <class Section>
    static Section* section(BaseEventSheetPane* pane, const QString& className)
    {
        EditSheetViewContentView* page = pane->editSheetView() ? pane->editSheetView()->currentContentView() : nullptr;
        return page ? qobject_cast<Section*>(page->subViewWithClass(className)) : nullptr;
    }
    // Ask again after each change of type: the form is rebuilt then, and a pointer fetched earlier
    // no longer stands for what is shown.
    static Form* form(BaseEventSheetPane* pane) { return section<Form>(pane, pane->traits().propertiesSectionClass); }
    static BaseEventSheetPane_TitleContentView* titleSection(BaseEventSheetPane* pane)
    {
        return section<BaseEventSheetPane_TitleContentView>(pane, pane->traits().titleSectionClass);
    }

    static QStringList titlesOf(Platform::PopUpButton* button)
    {
        // Separators are left out so that the list can be compared, in order, with the statuses of
        // the catalogue.
        QStringList titles;
        for (Platform::MenuItem* item : button->menu()->items())
            if (!item->isSeparatorItem()) titles << item->title();
        return titles;
    }

    // Chooses the item tagged tag in the pop-up as the user does.
    static void choose(Platform::PopUpButton* button, qint64 tag)
    {
        Platform::Menu::setChooserForTesting([tag](Platform::Menu* menu) {
            for (Platform::MenuItem* item : menu->items())
                if (item->tag() == tag && !item->isSeparatorItem()) return item;
            // Reached when no item has the tag. The cast keeps a single return type for the
            // lambda, since a plain nullptr would not match the MenuItem pointer returned above.
            return static_cast<Platform::MenuItem*>(nullptr);
        });
        button->performClick();
        // Cleared at once, so that a menu opened later does not pick by this tag.
        Platform::Menu::setChooserForTesting({});
    }

    // The form's rows as the user sees them: its row count and the status menu.
    static void expectLDSRows(Form* shown, Event* event, bool lds)
    {
        // A failed ASSERT leaves just this helper; the calling test carries on with its next line.
        ASSERT_TRUE(shown);
        // An ordinance adds the temple and status rows to the other six, which makes eight.
        EXPECT_EQ(shown->numberOfRows(), lds ? 8 : 6);
        EXPECT_EQ(shown->popUpOfRow(Form::TypeRow)->selectedTag(), event->type()) << "the type pop-up shows the event's type";
        if (!lds) {
            // The row constant can still be asked for without an ordinance, but there is no
            // control behind it.
            EXPECT_EQ(shown->controlOfRow(Form::TempleRow), nullptr);
            return;
        }
        LightBorderedPopUpButton* temple = shown->popUpOfRow(Form::TempleRow);
        LightBorderedPopUpButton* status = shown->popUpOfRow(Form::StatusRow);
        ASSERT_TRUE(temple && status);
        // The temple items are tagged with the value stored in the event, so tag and model can be
        // compared directly.
        EXPECT_EQ(temple->selectedTag(), event->integerValue(QStringLiteral("templeCodeIndex")));
        QStringList statuses;
        for (const QString& key : EventCatalogue::statusKeysForLDSEvent(event->eventKey()))
            statuses << EventCatalogue::statusStringForLDSStatusKey(key);
        // With an empty list the comparison below would also pass for an empty menu.
        ASSERT_FALSE(statuses.isEmpty());
        EXPECT_EQ(titlesOf(status), statuses) << "the statuses of " << event->eventKey().toStdString();
    }

    // Keeps the family, the people and the created events referenced while the tests use them
    // through raw pointers.
    QList<ManagedObjectRef> held;
    // Set by openMarriedTree and null until then; the object is kept by held.
    Person* anna = nullptr;
    Family* family = nullptr;
};

} // namespace EventSheetPanesTestFile

using EventSheetPanesTestFile::EventSheetPanesTest;
using EventSheetPanesTestFile::Form;

// Takes one pane through four types and checks the rows after each. The person event goes 21, 18,
// 23, 18, which gives 8, 6, 8 and 6 rows. The first two changes come from the pop-up, the last one
// straight from the model.
TEST_F(EventSheetPanesTest, TheFormHasItsLDSRowsOnlyForOrdinancesAndIsRebuiltWhenTheTypeChanges)
{
    MyDocument* document = openMarriedTree(QStringLiteral("Form"));
    ASSERT_TRUE(document);
    for (const EventSheetPanesTestFile::PaneCase& c : EventSheetPanesTestFile::paneCases) {
        SCOPED_TRACE(c.what);
        Event* event = makeEvent(c.kind, c.ldsType);
        BaseEventSheetPane* pane = openEventPane(document, event);
        ASSERT_TRUE(pane);
        EXPECT_EQ(pane->event(), event);
        ASSERT_EQ(Platform::objectFromVariant<Event>(pane->editSheetView()->currentRootObject()), event);
        const QString table = pane->traits().stringsTable;

        // The sections in order; the form 0.6 wide beside the labels.
        EditSheetViewContentView* page = pane->editSheetView()->currentContentView();
        ASSERT_TRUE(page);
        QStringList classes;
        for (BaseEditSheetContentSubView* s : page->contentSubViews()) classes << QString::fromLatin1(s->metaObject()->className());
        EXPECT_EQ(classes.value(0), pane->traits().titleSectionClass);
        EXPECT_EQ(classes.value(1), pane->traits().propertiesSectionClass);
        EXPECT_EQ(classes.value(2), QStringLiteral("SharedEditSheetContentSubView_LabelsContentView"));
        Form* shown = form(pane);
        ASSERT_TRUE(shown);
        BaseEditSheetContentSubView* labels = page->subViewWithClass(QStringLiteral("SharedEditSheetContentSubView_LabelsContentView"));
        ASSERT_TRUE(labels);
        EXPECT_EQ(shown->frame().top(), labels->frame().top()) << "one row";
        // Allows the two frames to overlap by less than one unit at their common border.
        EXPECT_LT(shown->frame().right(), labels->frame().left() + 1);
        // The form's share of the combined width may lie between 0.58 and 0.62.
        EXPECT_NEAR(shown->frame().width() / (shown->frame().width() + labels->frame().width()), 0.6, 0.02);
        EXPECT_EQ(shown->title(), Platform::localizedString(pane->traits().propertiesTitleKey, table));
        // Column 0 of a row holds its label, whereas controlOfRow gives the control the user
        // edits.
        auto* label = qobject_cast<QLineEdit*>(shown->getControlAtRow(Form::StatusRow, 0));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), Platform::localizedString(QStringLiteral("_LDSStatusPopUp"), table));
        // A text missing from the table comes back as its key, and the comparison above would then
        // pass without any translation.
        EXPECT_NE(label->text(), QStringLiteral("_LDSStatusPopUp")) << "a text of the table";
        expectLDSRows(shown, event, true);
        EXPECT_EQ(shown->popUpOfRow(Form::TempleRow)->selectedItem(), shown->popUpOfRow(Form::TempleRow)->itemAtIndex(0))
            << "no temple";
        // The temple pop-up writes the chosen temple.
        choose(shown->popUpOfRow(Form::TempleRow), 2);
        EXPECT_EQ(event->integerValue(QStringLiteral("templeCodeIndex")), 2);

        // No ordinance: the form is built anew without its LDS rows (once the choice is handled).
        const QString before = pane->functionPaneDescription()->displayTitle();
        // Read before the choice, because the check further down needs the count to have grown
        // through this change of type.
        const int redraws = titleSection(pane)->observedChanges();
        choose(shown->popUpOfRow(Form::TypeRow), c.plainType);
        // The model has the new type as soon as the click returns; the form follows after the
        // wait.
        EXPECT_EQ(event->type(), c.plainType);
        Testing::advance(0.01);
        expectLDSRows(form(pane), event, false);
        EXPECT_GT(titleSection(pane)->observedChanges(), redraws) << "the title follows the type";
        EXPECT_EQ(titleSection(pane)->title(), event->objectDescription());
        EXPECT_NE(pane->functionPaneDescription()->displayTitle(), before);
        EXPECT_TRUE(pane->functionPaneDescription()->displayTitle().endsWith(event->localizedEventTypeString()));

        // An ordinance again: the rows are back with the statuses of the new key.
        choose(form(pane)->popUpOfRow(Form::TypeRow), c.otherLdsType);
        EXPECT_EQ(event->type(), c.otherLdsType);
        Testing::advance(0.01);
        expectLDSRows(form(pane), event, true);
        // A change made elsewhere rebuilds it too.
        event->setType(c.plainType);
        Testing::advance(0.01);
        expectLDSRows(form(pane), event, false);
    }
}

// Types into each of the five text rows of an event that is no ordinance. The type stays at 18
// throughout, so the form is not rebuilt and the one pointer to it serves the whole loop.
TEST_F(EventSheetPanesTest, EveryKeystrokeReachesTheEvent)
{
    MyDocument* document = openMarriedTree(QStringLiteral("Typing"));
    ASSERT_TRUE(document);
    Event* event = makeEvent(EventKind::Person, 18);
    BaseEventSheetPane* pane = openEventPane(document, event);
    ASSERT_TRUE(pane);
    Form* shown = form(pane);
    ASSERT_TRUE(shown);
    for (qint64 row : {Form::DateRow, Form::DescriptionRow, Form::AddressRow, Form::AgencyRow, Form::CauseRow}) {
        // The same key is used to read what was typed and to set a value from outside, so a row
        // bound to another attribute would fail here.
        const QString key = Form::keyOfRow(row);
        SCOPED_TRACE(key.toStdString());
        QWidget* field = shown->controlOfRow(row);
        // The date row's control wraps its text field, so the typing has to go to the inner field.
        if (auto* date = qobject_cast<LightBorderedDateCheckTextField*>(field)) field = date->textFieldForBindings();
        ASSERT_TRUE(qobject_cast<QLineEdit*>(field));
        field->setFocus();
        Testing::typeText(field, QStringLiteral("1"));
        // Checked after one character and again after the second: "1" and then "19", with the
        // focus still in the field.
        EXPECT_EQ(event->stringValue(key), QStringLiteral("1")) << "before the edit ends";
        Testing::typeText(field, QStringLiteral("9"));
        EXPECT_EQ(event->stringValue(key), QStringLiteral("19"));
        // And the field shows what is set elsewhere.
        field->clearFocus();
        // The edit is over before the model is changed, so the field is not busy with typing when
        // the new value arrives.
        Testing::advance(0.1);
        event->setValueForKey(QStringLiteral("1900"), key);
        // There is no wait in between: the field has to show the value as soon as it is set.
        EXPECT_EQ(qobject_cast<QLineEdit*>(field)->text(), QStringLiteral("1900"));
    }
}

// Compares the display name of both panes without a description, with one, and after the type has
// changed.
TEST_F(EventSheetPanesTest, ThePaneIsNamedAfterTheEventsType)
{
    MyDocument* document = openMarriedTree(QStringLiteral("Names"));
    ASSERT_TRUE(document);
    struct Case {
        EventKind kind;
        // A pointer to the pane class's static naming function, so that one loop covers both
        // classes.
        QString (*name)(FunctionPaneDescription*);
        QString bareName;
    };
    const Case cases[] = {
        {EventKind::Person, &EditPersonEventSheetPane::displayNameWithDescription,
         Platform::localizedString(QStringLiteral("_EditPersonEventPaneName"))},
        {EventKind::Family, &EditFamilyEventSheetPane::displayNameWithDescription,
         Platform::localizedString(QStringLiteral("_EditFamilyEventPaneName"), EditFamilyEventSheetPane::StringsTable)},
    };
    for (const Case& c : cases) {
        // The person event goes from type 3 to 4 and the family event from 0 to 6, so the name is
        // checked with two types for each.
        Event* event = makeEvent(c.kind, c.kind == EventKind::Person ? 3 : 0);
        SCOPED_TRACE(event->eventKey().toStdString());
        EXPECT_FALSE(c.bareName.startsWith(QLatin1Char('_'))) << "a text of its table";
        // Without a description there is no event to take a type from, and the bare name is left.
        EXPECT_EQ(c.name(nullptr), c.bareName);
        FunctionPaneDescriptionRef description = ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(event);
        ASSERT_TRUE(description);
        EXPECT_EQ(c.name(description.get()), c.bareName + QLatin1Char(' ') + event->localizedEventTypeString());
        event->setType(c.kind == EventKind::Person ? 4 : 6);
        // The description is the one made before the change, so the name has to be worked out from
        // the event at each call and not stored when the description is made.
        EXPECT_EQ(c.name(description.get()), c.bareName + QLatin1Char(' ') + event->localizedEventTypeString());
    }
}

// Deletes an event through the pane's own menu item, then checks the path, the model, the history
// and a single undo. Waits close the earlier undo steps, so that the one undo at the end concerns
// the delete alone.
TEST_F(EventSheetPanesTest, DeletingPopsThePaneAndRemovesTheEventAsOneUndoStep)
{
    MyDocument* document = openMarriedTree(QStringLiteral("Deleting"));
    ASSERT_TRUE(document);
    FunctionPaneDescriptionsContainer* path = document->pathPaneContainerController()->functionPaneDescriptionContainer();
    for (const EventSheetPanesTestFile::PaneCase& c : EventSheetPanesTestFile::paneCases) {
        SCOPED_TRACE(c.what);
        Event* event = makeEvent(c.kind, c.ldsType);
        event->setDate(QStringLiteral("12 May 1900"));
        Testing::advance(0.1);
        // Counted with the new event included, so the delete has to give one less and the undo
        // this number again.
        const qsizetype events = eventsOf(c.kind).size();
        BaseEventSheetPane* pane = openEventPane(document, event);
        ASSERT_TRUE(pane);
        // Includes the event pane just opened.
        const qsizetype depth = path->functionPaneDescriptions().size();
        // The reference keeps the description usable after its pane has left the path; its
        // validity is asked once more then.
        FunctionPaneDescriptionRef description(pane->functionPaneDescription());
        const auto* paneClass = functionPaneControllerClassNamed(pane->traits().paneName);
        ASSERT_TRUE(paneClass);
        EXPECT_TRUE(paneClass->isPaneValidForFunctionPaneDescription(description.get()));

        // Typing just before the delete stays an undo step of its own.
        event->setValueForKey(QStringLiteral("typed"), QStringLiteral("cause"));
        // Lets the current undo group end, so that the typed cause does not fall into the same
        // step as the delete.
        Testing::advance(0.1);

        ASSERT_TRUE(pane->furtherActionsButton());
        // The delete item is the first of the menu; the test of the bottom bar checks its title
        // and action.
        Platform::MenuItem* item = pane->furtherActionsButton()->menu()->itemAtIndex(0);
        ASSERT_TRUE(item);
        // The delete makes its own undo step, also where nothing groups by event.
        document->undoManager()->setGroupsByEvent(c.kind == EventKind::Person);
        EXPECT_TRUE(Platform::Menu::performActionForItem(item));
        // Switched back on before the wait, so that the following changes and the next round are
        // grouped by event again.
        document->undoManager()->setGroupsByEvent(true);
        Testing::advance(0.5);

        EXPECT_EQ(path->functionPaneDescriptions().size(), depth - 1) << "the pane left the path";
        EXPECT_EQ(currentEventPane(document), nullptr);
        EXPECT_EQ(document->pathPaneContainerController()->currentPaneController()->functionPaneDescription()->functionPaneName(),
                  QStringLiteral("EditPersonSheetPane"));
        // Depending on whether the deletion has been processed, the object is marked as deleted or
        // has already lost its context; both count.
        EXPECT_TRUE(event->isDeleted() || !event->managedObjectContext());
        EXPECT_EQ(eventsOf(c.kind).size(), events - 1);
        // The same description was valid before the delete, so this answer depends on the state of
        // its event.
        EXPECT_FALSE(paneClass->isPaneValidForFunctionPaneDescription(description.get()));

        // Back in the history the deleted event's pane is skipped.
        ASSERT_TRUE(path->canGoBackInHistory());
        // The history still has an entry from when the event pane was open, so going back has to
        // pass over it.
        path->goBackInHistory();
        Testing::advance(0.5);
        EXPECT_EQ(currentEventPane(document), nullptr);

        // One undo brings the event back with what was typed before.
        document->undoManager()->undo();
        Testing::advance(0.5);
        // The list is read anew and searched by content, so the test does not depend on the old
        // pointer standing for the restored event.
        const QList<EventRef> after = eventsOf(c.kind);
        ASSERT_EQ(after.size(), events);
        // Type and date identify the event. The cause "typed" shows that the undo took back the
        // delete and left the earlier typing in place.
        EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const EventRef& e) {
            return e->type() == c.ldsType && e->date() == QLatin1String("12 May 1900") &&
                   e->stringValue(QStringLiteral("cause")) == QLatin1String("typed");
        }));
    }
}

// Opens a pane for each owner and looks at its bottom bar. Nothing closes the first pane, so the
// family event's pane comes to lie on top of the person event's.
TEST_F(EventSheetPanesTest, TheBottomBarHoldsTheActionsWithDeleteAndNoMapButton)
{
    MyDocument* document = openMarriedTree(QStringLiteral("Bar"));
    ASSERT_TRUE(document);
    for (const EventSheetPanesTestFile::PaneCase& c : EventSheetPanesTestFile::paneCases) {
        SCOPED_TRACE(c.what);
        BaseEventSheetPane* pane = openEventPane(document, makeEvent(c.kind, c.plainType));
        ASSERT_TRUE(pane);
        EXPECT_EQ(pane->showMapWidgetButton(), nullptr);
        ButtonBarPopUpButton* actions = pane->furtherActionsButton();
        ASSERT_TRUE(actions);
        EXPECT_EQ(actions->label(), Platform::localizedString(QStringLiteral("_FurtherActionsButton"), pane->traits().stringsTable));
        ASSERT_EQ(actions->menu()->numberOfItems(), 1);
        Platform::MenuItem* item = actions->menu()->itemAtIndex(0);
        EXPECT_EQ(item->title(), Platform::localizedString(QStringLiteral("_DeleteEvent"), pane->traits().stringsTable));
        // The item sends deleteEvent: straight to the pane that is open, which is the route the
        // delete test takes through performActionForItem.
        EXPECT_EQ(item->target(), pane);
        EXPECT_EQ(item->action(), QStringLiteral("deleteEvent:"));

        ButtonBar* bar = document->pathPaneContainerController()->bottomButtonBar();
        ASSERT_TRUE(bar);
        // The actions button has to be the sole view in the middle; the loop below then searches
        // all three areas for a button that opens the map.
        EXPECT_EQ(bar->centerViews(), QList<Platform::View*>{actions});
        for (const QList<Platform::View*>* views : {&bar->leftViews(), &bar->rightViews(), &bar->centerViews()})
            for (Platform::View* view : *views)
                if (auto* button = qobject_cast<ButtonBarButton*>(view))
                    EXPECT_NE(button->action(), QStringLiteral("openMapWidget:"));
        // The add-to-do button, when offered, makes a to-do for the event.
        ASSERT_EQ(pane->objectsToAddToToDo().size(), 1);
        // The size is asserted first because first() must not be called on an empty list.
        EXPECT_EQ(pane->objectsToAddToToDo().first().get(), pane->event());
    }
}
