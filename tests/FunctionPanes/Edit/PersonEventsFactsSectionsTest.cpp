/*
 * Drives the events and facts sections of a person's edit sheet as a user would and checks the
 * rows, the stored objects and the undo history. The fixture builds a window with an edit sheet
 * for one person, and a small delegate names the sections to show and records edit requests. Tests
 * store preset keys first where they need particular ones, then call show(), act on a section, and
 * call endEvent() so the undo group closes and the rows catch up. Rows are compared as one compact
 * string, which the step runner also uses to check undo and redo.
 */
#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/CheckBoxSelectionView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_PersonEventsContentView.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_PersonFactsContentView.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/Window.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

#include "OrvantaCore/TreeFixture.h"

namespace PersonEventsFactsSectionsTestFile {

using EventsSection = EditPersonSheetPane_PersonEventsContentView;
using FactsSection = EditPersonSheetPane_PersonFactsContentView;
// These names do two jobs: the delegate hands them to the sheet to choose its sections, and
// section() looks the built views up by them. Both uses must keep the same text.
const QString eventsClass = QStringLiteral("EditPersonSheetPane_PersonEventsContentView");
const QString factsClass = QStringLiteral("EditPersonSheetPane_PersonFactsContentView");
// The event and fact keys also serve as the represented objects of preset rows, so tests pass them
// directly to calls such as findRowForRepresentedObject. A plain row is addressed by its object
// instead.
const QString birth = QStringLiteral("_PersonEvent_Birth");
const QString death = QStringLiteral("_PersonEvent_Death");
const QString eyeColor = QStringLiteral("_PersonFact_EyeColor");
const QString height = QStringLiteral("_PersonFact_Height");

QString paneText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("EditPersonSheetPane"));
}

// Separators become "-", so one list comparison covers the items, their order and their grouping.
// A null menu gives an empty list.
QStringList titlesOf(const Platform::Menu* menu)
{
    QStringList titles;
    for (int i = 0; menu && i < menu->numberOfItems(); ++i) {
        const Platform::MenuItem* item = menu->itemAtIndex(i);
        titles.append(item->isSeparatorItem() ? QStringLiteral("-") : item->title());
    }
    return titles;
}

// Returns the first item with this title, or null when the menu is null or has no such item. A
// null result therefore also serves as proof that an item is not offered.
Platform::MenuItem* itemTitled(const Platform::Menu* menu, const QString& title)
{
    for (int i = 0; menu && i < menu->numberOfItems(); ++i)
        if (menu->itemAtIndex(i)->title() == title) return menu->itemAtIndex(i);
    return nullptr;
}

// Stands in for the pane that owns the sheet. It supplies the section classes and collects the
// objects the sections ask to have edited, so a test can check both the number and the order of
// requests.
class EventsFactsPane : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override { return classNames; }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    // Not an override of the delegate interface: Q_INVOKABLE exposes it to calls by name through
    // the meta-object system. Renaming it or changing its parameters would break such a call
    // without a compile error.
    Q_INVOKABLE void editSheetViewRequestsEditForObject(QObject*, QVariant object) { editRequests.append(object); }

    QStringList classNames{eventsClass, factsClass};
    QVariantList editRequests;
};

class PersonEventsFactsSectionsTest : public TreeFixture {
public:
    // Classes are registered before the sheet exists, because the sheet is given its sections as
    // class names. The undo manager is attached before the person is inserted, so the insertion is
    // recorded and has to be cleared at the end.
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditClasses();
        context->setUndoManager(&undo);
        window = std::make_unique<Platform::Window>(QSizeF(1000, 700));
        sheet = new EditSheetView(QRectF(0, 0, 1000, 700));
        window->setContentView(sheet);
        window->makeKeyAndOrderFront();
        sheet->setEditSheetViewDelegate(&pane);
        person = Platform::Ref<Person>(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        person->setFirstName(QStringLiteral("Karl"));
        // Closing the event first puts the person's creation into a finished undo group, which the
        // next line then discards. Without this, a test's undo could reach back and take away the
        // person itself.
        endEvent();
        undo.removeAllActions();
    }

    // The order matters: an open widget is closed and its pending work run while the sheet still
    // exists, then the window goes, then the last undo group closes. The undo manager is a member
    // of this class and dies before the base fixture's members, so the context must let go of it
    // here. The person reference is dropped before the context.
    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        Testing::runUntilIdle();
        window.reset();
        endEvent();
        context->setUndoManager(nullptr);
        person = nullptr;
        context.reset();
    }

    // Call this after storing the preset keys a test depends on. The sheet rebuilds only after a
    // delay, so time is advanced by that delay before events() or facts() is asked for a section.
    void show()
    {
        sheet->rebuildWithRootObject(Platform::toVariant(person));
        Testing::advance(EditSheetView::rebuildDelay);
    }

    template <class T>
    T* section(const QString& className) const
    {
        // Gives null when the sheet has no page yet, when the page lacks the class, or when the
        // view is of another type. Tests assert on the result before using it.
        EditSheetViewContentView* page = sheet->currentContentView();
        return page ? dynamic_cast<T*>(page->subViewWithClass(className)) : nullptr;
    }
    EventsSection* events() const { return section<EventsSection>(eventsClass); }
    FactsSection* facts() const { return section<FactsSection>(factsClass); }

    // The end of the user's event: its undo group closes, and the sections'
    // watchers (0.01 seconds) update the rows.
    void endEvent()
    {
        Platform::RunLoop::main().flushEndOfPass();
        // 0.05 seconds is five times the watchers' interval, which leaves room for the row update
        // to finish before the rows are read.
        Testing::advance(0.05);
    }

    // The list's rows in the section's order (plain rows, then the preset
    // rows): a preset row as "[Label]" or "[Label:value]", a plain row as
    // "Label(value)", its label the type its cell shows.
    template <class Section>
    QString rowsOf(Section* list, qint64 typeColumn, qint64 valueColumn) const
    {
        // Example: with a birth dated 1900, no death and an undated plain burial, the result is
        // "Burial() [Birth:1900] [Death]", in whatever language the labels have.
        QStringList parts;
        for (const QVariant& object : list->presetRows()->rows()) {
            // An entry that has no view is written out rather than skipped, so a difference
            // between the section's model and its visible rows makes the comparison fail.
            BaseEditSheetListContentSubViewRowView* row = list->findRowForRepresentedObject(object);
            if (!row) {
                parts.append(QStringLiteral("(no row)"));
                continue;
            }
            const bool preset = EditSheetPresetRows::isPresetRow(object);
            QString label;
            if (preset) {
                // The type value of a preset row may be a map holding the text under "label" or
                // the text itself; both forms are accepted.
                const QVariant type = list->valueForRowWithRepresentedObject(object, typeColumn);
                label = type.typeId() == QMetaType::QVariantMap ? type.toMap().value(QStringLiteral("label")).toString()
                                                                : type.toString();
            } else {
                // A plain row's type can be changed, so its label is read from the selected item
                // of the pop-up in that cell. This tests what is displayed, not just the stored
                // type; "?" marks a missing control or selection.
                auto* popUp = qobject_cast<EditSheetListPopUpMenuControl*>(row->controls().value(typeColumn));
                label = popUp && popUp->popUpButton()->selectedItem() ? popUp->popUpButton()->selectedItem()->title()
                                                                     : QStringLiteral("?");
            }
            const QVariant value = list->valueForRowWithRepresentedObject(object, valueColumn);
            // The colon tells whether an object stands behind the preset row, whatever its value.
            // "[Death]" has no event, while "[Death:]" has one whose shown column is empty.
            const bool hasObject = list->presetRows()->resolve(object) != nullptr;
            if (preset)
                parts.append(QStringLiteral("[") + label + (hasObject ? QStringLiteral(":") + value.toString() : QString()) +
                             QStringLiteral("]"));
            else
                parts.append(label + QStringLiteral("(") + value.toString() + QStringLiteral(")"));
        }
        return parts.join(QLatin1Char(' '));
    }

    // One step the user takes in a section, the rows it leaves and the number
    // of the person's objects it leaves.
    struct SectionStep {
        // Steps build on one another: each starts from the rows the previous one left. The
        // expected rows are a function, evaluated after the action, and the action receives the
        // fixture so that it can reach helpers such as rowMenu().
        const char* what;
        std::function<void(PersonEventsFactsSectionsTest*)> action;
        std::function<QString()> rows;
        qint64 objects;
    };

    // Takes each step and checks its rows and objects, that it is one undo
    // step, and that undo and redo restore the rows and objects before and
    // after it; check sees the object count after each step and its redo.
    void runSteps(const QList<SectionStep>& steps, const std::function<QString()>& rows, const QString& relationship,
                  const std::function<void(qint64)>& check = {})
    {
        // These two hold the state an undo must return to. They start with the rows present before
        // the first step and move forward after each one.
        QString before = rows();
        qint64 objectsBefore = person->countForKey(relationship);
        for (const SectionStep& step : steps) {
            SCOPED_TRACE(step.what);
            // The count is taken before the action, so the later comparison shows exactly how many
            // groups the action added.
            const int groups = undo.undoCount();
            step.action(this);
            endEvent();
            EXPECT_EQ(rows(), step.rows());
            EXPECT_EQ(person->countForKey(relationship), step.objects);
            // The optional check runs while the step's result is in place, before it is undone.
            if (check) check(step.objects);
            // An assertion, not an expectation: with no new group the undo below would revert the
            // previous step, and with two it would revert only half of this one, making the later
            // comparisons meaningless.
            ASSERT_EQ(undo.undoCount(), groups + 1) << "one undo step";
            undo.undo();
            endEvent();
            EXPECT_EQ(rows(), before) << "undone";
            EXPECT_EQ(person->countForKey(relationship), objectsBefore);
            // Redoing leaves the step applied, which the next step in the list relies on.
            undo.redo();
            endEvent();
            EXPECT_EQ(rows(), step.rows()) << "redone";
            before = rows();
            objectsBefore = step.objects;
        }
    }

    // The check-box list of an options view.
    static CheckBoxSelectionView* selectorIn(Platform::View* options)
    {
        // Looks only at the direct subviews of the options view, so a check-box list nested deeper
        // would not be found and the result would be null.
        for (Platform::View* view : options->subviews())
            if (auto* found = qobject_cast<CheckBoxSelectionView*>(view)) return found;
        return nullptr;
    }

    // Gets the menu from the first button of the object's row. It is null when the row is missing
    // or its first button is of another kind. Tests fetch the menu again after a change, since its
    // items depend on the row's state.
    Platform::Menu* rowMenu(BaseEditSheetListContentSubView* list, const QVariant& object)
    {
        BaseEditSheetListContentSubViewRowView* row = list->findRowForRepresentedObject(object);
        auto* button = row ? qobject_cast<ImagePopUpButton*>(row->buttons().value(0)) : nullptr;
        return button ? button->menuToShow() : nullptr;
    }

    // Declared here but used by the context through a plain pointer, so TearDown must detach it
    // before this object is destroyed.
    Platform::UndoManager undo;
    EventsFactsPane pane;
    std::unique_ptr<Platform::Window> window;
    EditSheetView* sheet = nullptr;
    Platform::Ref<Person> person;
};

QString eventName(const QString& key)
{
    return EventCatalogue::localizedStringForEventKey(EventKind::Person, key);
}

QString factName(const QString& key)
{
    return EventCatalogue::localizedStringForFactKey(key);
}


// Walks the events section through typing, adding, retyping and removing, then changes the
// presets. The presets are stored before show() so that the section starts with just the birth and
// death rows.
TEST_F(PersonEventsFactsSectionsTest, EventsSectionStepsAndTheirUndo)
{
    Platform::UserDefaults::standardUserDefaults()->setValueForKey(QVariantList{birth, death}, EventsSection::PlaceholderEventKeysKey);
    show();
    EventsSection* list = events();
    ASSERT_NE(list, nullptr);
    const QString b = eventName(birth);
    const QString d = eventName(death);
    const QString burial = eventName(QStringLiteral("_PersonEvent_Burial"));
    // Column 4 is the type and column 5 the date, so text typed into another column does not
    // appear in this string.
    auto rows = [&] { return rowsOf(list, 4, 5); };
    EXPECT_EQ(rows(), QStringLiteral("[%1] [%2]").arg(b, d));
    EXPECT_TRUE(list->countDisplayString().isEmpty());

    // Selects the event type by its tag and passes the button to the section as the sender, as a
    // choice in the pull-down would. The assertion inside returns only from this lambda, so the
    // step that called it still goes on to its comparisons.
    auto addThroughButton = [](EventsSection* section, const QString& key) {
        Platform::PopUpButton* button = section->addEventButton();
        ASSERT_TRUE(button->selectItemWithTag(EventCatalogue::eventTypeForKey(EventKind::Person, key)));
        section->addEvent(button);
    };
    // The object counts run 1, 2, 1, 2, 3, 3, 2. The death made from a description shows as
    // "[Death:]" because only the date column is printed. Emptying the birth date deletes the
    // event, as it held nothing else. Changing a type alters an existing event, so the count stays
    // at 3.
    const QList<SectionStep> steps = {
        {"typing a birth date into the empty birth row creates the birth",
         [&](auto*) { list->setValueOfRowWithRepresentedObject(QStringLiteral("1900"), birth, 5); },
         [&] { return QStringLiteral("[%1:1900] [%2]").arg(b, d); }, 1},
        {"a description typed into the death row creates the death",
         [&](auto*) { list->setValueOfRowWithRepresentedObject(QStringLiteral("at home"), death, 6); },
         [&] { return QStringLiteral("[%1:1900] [%2:]").arg(b, d); }, 2},
        {"emptying the birth date removes the birth",
         [&](auto*) { list->setValueOfRowWithRepresentedObject(QString(), birth, 5); },
         [&] { return QStringLiteral("[%1] [%2:]").arg(b, d); }, 1},
        {"a birth added through the add button fills the empty birth row",
         [&](auto*) { addThroughButton(list, birth); }, [&] { return QStringLiteral("[%1:] [%2:]").arg(b, d); }, 2},
        {"a second birth is a plain row",
         [&](auto*) { addThroughButton(list, birth); },
         [&] { return QStringLiteral("%1() [%1:] [%2:]").arg(b, d); }, 3},
        {"the plain birth's type changed to burial",
         [&](auto*) {
             // Plain rows come before preset rows, so index 0 is the second birth, the one that
             // found its preset row already taken.
             const QVariant plain = list->presetRows()->rows().value(0);
             list->setValueOfRowWithRepresentedObject(EventCatalogue::eventTypeForKey(EventKind::Person, QStringLiteral("_PersonEvent_Burial")),
                                                      plain, 4);
         },
         [&] { return QStringLiteral("%3() [%1:] [%2:]").arg(b, d, burial); }, 3},
        {"the death row's event removed through its row menu",
         [&](auto* t) {
             Platform::Menu* menu = t->rowMenu(list, death);
             Platform::MenuItem* remove = itemTitled(menu, paneText("_RemovePlaceholderPersonEventButton"));
             ASSERT_NE(remove, nullptr);
             list->remove(remove);
         },
         [&] { return QStringLiteral("%3() [%1:] [%2]").arg(b, d, burial); }, 2},
    };
    // Besides the stored objects, the section's own count text must follow each step: "3" after
    // the second birth, for example. With no events that text is empty, as checked above.
    runSteps(steps, rows, QStringLiteral("events"),
             [&](qint64 objects) { EXPECT_EQ(list->countDisplayString(), QString::number(objects)); });

    // The add pull-down's title item is no event type: it adds nothing.
    {
        const QString shown = rows();
        Platform::MenuItem* title = list->addEventButton()->menu()->itemAtIndex(0);
        ASSERT_NE(title, nullptr);
        // The pull-down shows its first item as its title. Its tag of -1 lets addEvent tell it
        // apart from a real event type.
        EXPECT_EQ(title->tag(), -1);
        list->addEvent(title);
        endEvent();
        EXPECT_EQ(rows(), shown);
    }

    // The options: unchecking the birth takes its row away (the event is a
    // plain row then), checking the burial gives it the row; stored at once.
    std::unique_ptr<Platform::View> options(list->viewForOptions());
    // At this point the rows are a plain burial, a filled birth and an empty death. Changing the
    // presets must only move events between plain and preset rows: both events remain, and the
    // expected text has the same two objects in new places.
    CheckBoxSelectionView* selector = selectorIn(options.get());
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->checkedIdentifiers().size(), 2);
    selector->setCheckedIdentifiers({death, QStringLiteral("_PersonEvent_Burial")});
    // The handler is called directly with the selector as sender, after its checked keys have been
    // set.
    list->eventSelectorChanged(selector);
    endEvent();
    EXPECT_EQ(rows(), QStringLiteral("%1() [%2] [%3:]").arg(b, d, burial));
    EXPECT_EQ(Platform::UserDefaults::standardUserDefaults()->stringArrayForKey(EventsSection::PlaceholderEventKeysKey),
              (QStringList{death, QStringLiteral("_PersonEvent_Burial")}));
}

// Does the same for facts, whose type is in column 3 and value in column 4. No preset keys are
// stored first, so the section starts with its built-in three: eye colour, hair colour and height.
TEST_F(PersonEventsFactsSectionsTest, FactsSectionStepsAndTheirUndo)
{
    show();
    FactsSection* list = facts();
    ASSERT_NE(list, nullptr);
    auto rows = [&] { return rowsOf(list, 3, 4); };
    const QString eye = factName(eyeColor);
    const QString hair = factName(QStringLiteral("_PersonFact_HairColor"));
    const QString tall = factName(height);
    // The default presets of a new person.
    EXPECT_EQ(rows(), QStringLiteral("[%1] [%2] [%3]").arg(eye, hair, tall));

    const QList<SectionStep> steps = {
        {"typing a value into the eye-colour row creates the fact",
         [&](auto*) { list->setValueOfRowWithRepresentedObject(QStringLiteral("blue"), eyeColor, 4); },
         [&] { return QStringLiteral("[%1:blue] [%2] [%3]").arg(eye, hair, tall); }, 1},
        {"a value typed into the height row creates the height",
         [&](auto*) {
             // The value is free text: "180 cm" must come back exactly as typed, unit included.
             list->setValueOfRowWithRepresentedObject(QStringLiteral("180 cm"), height, 4);
         },
         [&] { return QStringLiteral("[%1:blue] [%2] [%3:180 cm]").arg(eye, hair, tall); }, 2},
        {"emptying the value removes the fact",
         [&](auto*) { list->setValueOfRowWithRepresentedObject(QString(), eyeColor, 4); },
         [&] { return QStringLiteral("[%1] [%2] [%3:180 cm]").arg(eye, hair, tall); }, 1},
        {"an eye colour added through the add button fills the empty row",
         [&](auto*) {
             Platform::PopUpButton* button = list->addFactButton();
             ASSERT_TRUE(button->selectItemWithTag(EventCatalogue::factTypeForKey(eyeColor)));
             list->addFact(button);
         },
         [&] { return QStringLiteral("[%1:] [%2] [%3:180 cm]").arg(eye, hair, tall); }, 2},
        {"the height removed through its row menu",
         [&](auto* t) {
             Platform::Menu* menu = t->rowMenu(list, height);
             Platform::MenuItem* remove = itemTitled(menu, paneText("_RemovePlaceholderPersonFactButton"));
             ASSERT_NE(remove, nullptr);
             list->remove(remove);
         },
         [&] { return QStringLiteral("[%1:] [%2] [%3]").arg(eye, hair, tall); }, 1},
    };
    // No extra check is passed here, so only rows, object counts and undo are compared.
    runSteps(steps, rows, QStringLiteral("facts"));

    // A preset row takes typed values only in the value column.
    list->setValueOfRowWithRepresentedObject(qint64(3), height, 3);
    // The eye colour added earlier is the one fact left. The count staying at 1 shows that a value
    // sent to the type column of the empty height row did not create a fact.
    endEvent();
    EXPECT_EQ(person->countForKey(QStringLiteral("facts")), 1);

    // No presets and no facts: the empty-list text, whose click adds an eye colour.
    std::unique_ptr<Platform::View> options(list->viewForOptions());
    CheckBoxSelectionView* selector = selectorIn(options.get());
    ASSERT_NE(selector, nullptr);
    // With no presets left, the remaining eye colour turns into a plain row, so it has to be
    // removed as well before the list is truly empty.
    selector->setCheckedIdentifiers({});
    list->factSelectorChanged(selector);
    PersonDates::removePersonFact(person.get(), list->presetRows()->allObjects().value(0).get());
    endEvent();
    EXPECT_EQ(list->numberOfRows(), 0);
    EXPECT_TRUE(Platform::UserDefaults::standardUserDefaults()->stringArrayForKey(FactsSection::PlaceholderFactKeysKey).isEmpty());
    list->placeholderTextHasBeenClicked();
    endEvent();
    // The new fact has no preset row to fill, so it appears as a plain row with an empty value,
    // without brackets.
    EXPECT_EQ(rows(), eye + QStringLiteral("()"));
}

TEST_F(PersonEventsFactsSectionsTest, RowMenusEditAndDoubleClick)
{
    Platform::UserDefaults::standardUserDefaults()->setValueForKey(QVariantList{birth, death}, EventsSection::PlaceholderEventKeysKey);
    // Created before show(), so the death row is already filled when the section is built, while
    // the birth row stays empty. The test needs one row of each kind.
    PersonDates::createNewPersonEvent(person.get())->setEventKey(death);
    show();
    EventsSection* list = events();
    ASSERT_NE(list, nullptr);
    // Plain text only: no citation to paste.
    Platform::Pasteboard::generalPasteboard().clearContents();
    // The menus below are compared item for item, and a citation on the pasteboard would add a
    // paste item to a filled row. Replacing the contents makes the result independent of whatever
    // was copied before.
    Platform::Pasteboard::generalPasteboard().setString(QStringLiteral("plain text"), Platform::Pasteboard::StringType);

    // An empty preset row offers only the edit item; a filled one removal
    // and the private flag as well.
    Platform::Menu* empty = rowMenu(list, birth);
    EXPECT_EQ(titlesOf(empty), QStringList{paneText("_EditPersonEventButton")});
    Platform::Menu* filled = rowMenu(list, death);
    EXPECT_EQ(titlesOf(filled),
              (QStringList{paneText("_EditPersonEventButton"), QStringLiteral("-"),
                           paneText("_RemovePlaceholderPersonEventButton"), QStringLiteral("-"),
                           paneText("_MarkAsPrivateMenuItem")}));
    list->togglePrivate(itemTitled(filled, paneText("_MarkAsPrivateMenuItem")));
    auto* deathEvent = dynamic_cast<Event*>(list->presetRows()->objectForRowKey(death));
    ASSERT_NE(deathEvent, nullptr);
    EXPECT_TRUE(deathEvent->isPrivate());
    // The flag item's title depends on the event's state, so the menu is requested again rather
    // than reusing the one built before the toggle.
    Platform::Menu* again = rowMenu(list, death);
    EXPECT_NE(itemTitled(again, paneText("_MarkAsNotPrivateMenuItem")), nullptr);

    // Edit on an empty preset row makes the event first and asks the pane to
    // edit it; a double click on a filled row asks for that event.
    list->edit(itemTitled(empty, paneText("_EditPersonEventButton")));
    endEvent();
    Event* birthEvent = dynamic_cast<Event*>(list->presetRows()->objectForRowKey(birth));
    ASSERT_NE(birthEvent, nullptr);
    EXPECT_EQ(birthEvent->eventKey(), birth);
    // The row is addressed by its key, but the request recorded by the pane must carry the event
    // itself.
    list->rowWithRepresentedObjectHasBeenDoubleClicked(death);
    // One request comes from the edit item and one from the double click, in that order, so index
    // 0 is the birth and index 1 the death.
    ASSERT_EQ(pane.editRequests.size(), 2);
    EXPECT_EQ(Platform::objectFromVariant(pane.editRequests.at(0)), birthEvent);
    EXPECT_EQ(Platform::objectFromVariant(pane.editRequests.at(1)), deathEvent);
}

// Copies a citation made for another person and pastes it into an event row. Only birth is a
// preset here, so the death event created below shows as a plain row.
TEST_F(PersonEventsFactsSectionsTest, PastingACitationIntoAnEventRow)
{
    Platform::UserDefaults::standardUserDefaults()->setValueForKey(QVariantList{birth}, EventsSection::PlaceholderEventKeysKey);
    BaseObjectRef source = ContextAdditions::createNewSource(*context);
    ASSERT_TRUE(source);
    source->setValueForKey(QStringLiteral("Parish register"), QStringLiteral("title"));
    Platform::ManagedObjectRef other = context->insertNewObject(QStringLiteral("Person"));
    // Links the source to the other person; the resulting relation carries the page number and is
    // what gets copied to the pasteboard.
    SourceRelationRef copied = dynamic_cast<Source*>(source.get())->addObjectToSource(other.get());
    ASSERT_TRUE(copied);
    copied->setPage(QStringLiteral("p. 12"));
    ASSERT_TRUE(copied->copySourceRelationToPasteboard(Platform::Pasteboard::generalPasteboard()));
    Platform::Ref<Event> plain(PersonDates::createNewPersonEvent(person.get()).get());
    plain->setEventKey(death);
    show();
    EventsSection* list = events();
    ASSERT_NE(list, nullptr);
    const QString paste = Platform::localizedString(QStringLiteral("_PasteSourceRelationMenuItem"),
                                                    QStringLiteral("SharedEditSheetContentSubViews"));

    // Not offered on a preset row without an event.
    Platform::Menu* empty = rowMenu(list, birth);
    EXPECT_EQ(itemTitled(empty, paste), nullptr);

    // On a plain row the citation lands on its event, in one undo step.
    Platform::Menu* menu = rowMenu(list, Platform::toVariant(plain));
    Platform::MenuItem* item = itemTitled(menu, paste);
    ASSERT_NE(item, nullptr);
    // Closes the group that holds the setup changes, so that the count taken next is a clean
    // baseline and the paste falls into a group of its own.
    endEvent();
    const int groups = undo.undoCount();
    list->pasteSourceRelation(item);
    endEvent();
    const QList<Platform::ManagedObjectRef> citations = plain->objectsForKey(QStringLiteral("sourceRelations"));
    ASSERT_EQ(citations.size(), 1);
    // The pasted citation must point to the very same source object, not to a duplicate, while its
    // page number is carried over.
    EXPECT_EQ(citations.at(0)->objectForKey(QStringLiteral("source")).get(), source.get());
    EXPECT_EQ(citations.at(0)->valueForKey(QStringLiteral("page")).toString(), QStringLiteral("p. 12"));
    EXPECT_FALSE(list->valueForRowWithRepresentedObject(Platform::toVariant(plain), 3).isNull()) << "the citation mark shows";
    EXPECT_EQ(undo.undoCount(), groups + 1);
    undo.undo();
    // The undo takes back only the paste: the event is still there to be asked for its citations.
    EXPECT_EQ(plain->countForKey(QStringLiteral("sourceRelations")), 0);
}

// Opening the notes widget on an empty preset row creates the event and holds
// its removal; closing the widget without a note removes it again.
TEST_F(PersonEventsFactsSectionsTest, NotesWidgetOnAnEmptyPresetRowLeavesNothingBehind)
{
    Platform::UserDefaults::standardUserDefaults()->setValueForKey(QVariantList{birth}, EventsSection::PlaceholderEventKeysKey);
    show();
    // Holds the section through its base type so that one loop covers both events and facts; the
    // preset rows are kept separately because the base type is not used to reach them.
    struct Case {
        const char* what;
        BaseEditSheetListContentSubView* list;
        QString row;
        QString countKey;
        EditSheetPresetRows* rows;
    };
    const Case cases[] = {
        {"events", events(), birth, QStringLiteral("events"), events()->presetRows()},
        {"facts", facts(), eyeColor, QStringLiteral("facts"), facts()->presetRows()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BaseEditSheetListContentSubViewRowView* row = c.list->findRowForRepresentedObject(c.row);
        ASSERT_NE(row, nullptr);
        QObject* notesCell = row->controls().value(1);
        // The slot is called by name since the loop has only the base pointer. The assertion fails
        // if the section has no such method taking a QObject*. Control 1 is the notes cell.
        ASSERT_TRUE(QMetaObject::invokeMethod(c.list, "openNotesWidget", Q_ARG(QObject*, notesCell)));
        endEvent();
        EXPECT_EQ(person->countForKey(c.countKey), 1);
        // A counter of holds: while it is 1, an object that becomes empty is kept, because the
        // open widget still works on it.
        EXPECT_EQ(c.rows->dontRemoveEmptyEventsFromMap(), 1);
        // Emptied while the widget is open, the object stays.
        c.rows->setValue(QString(), c.row, c.countKey == QStringLiteral("events") ? QStringLiteral("date")
                                                                                  : QStringLiteral("value"));
        // Without the hold, emptying the value would delete the object, as the step tests show for
        // both sections.
        EXPECT_EQ(person->countForKey(c.countKey), 1);
        BaseFloatingWidget::closeCurrentTopmostWidget();
        // The removal is allowed to run through pending work after the close, so the loop is
        // drained before the count is checked. The hold must then be back at 0, or empty objects
        // would be kept from then on.
        Testing::runUntilIdle();
        endEvent();
        EXPECT_EQ(person->countForKey(c.countKey), 0);
        EXPECT_EQ(c.rows->dontRemoveEmptyEventsFromMap(), 0);
    }
}

TEST_F(PersonEventsFactsSectionsTest, WidthRuleColumnsAndSortValues)
{
    show();
    EventsSection* list = events();
    FactsSection* factList = facts();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(factList, nullptr);

    struct Width {
        qint64 content;
        float events;
    };
    // The values sit on both sides of the limit: at 1400 the events section still takes the full
    // width, at 1401 it drops to half. The facts section keeps 0.6 throughout.
    for (const Width& w : {Width{900, 1.0f}, Width{1400, 1.0f}, Width{1401, 0.5f}, Width{2000, 0.5f}}) {
        EXPECT_FLOAT_EQ(list->percentageOfContentViewWidth(w.content), w.events) << w.content;
        EXPECT_FLOAT_EQ(factList->percentageOfContentViewWidth(w.content), 0.6f) << w.content;
    }
    // Every header, title and empty-list text is a real text, not its key.
    QStringList texts{list->title(), list->placeholderStringForEmptyList(), factList->title(),
                      factList->placeholderStringForEmptyList()};
    // Text headers begin at column 4 for events and column 3 for facts. The events columns before
    // that have images, which are checked below.
    for (qint64 c = 4; c < EventsSection::columnCount; ++c) texts.append(list->headerTitleForColumn(c));
    for (qint64 c = 3; c < FactsSection::columnCount; ++c) texts.append(factList->headerTitleForColumn(c));
    // The text keys used here begin with an underscore, so a leading underscore means that a
    // lookup found no translation and handed back the key.
    for (const QString& text : texts) EXPECT_FALSE(text.isEmpty() || text.startsWith(QLatin1Char('_'))) << text.toStdString();
    for (qint64 c = 0; c < 4; ++c) EXPECT_FALSE(list->headerImageForColumn(c).isNull()) << c;

    // The place column takes what the fixed columns leave: 0.21 at 600 points.
    EXPECT_NEAR(list->columnWidthPercentageOfColumn(7, 600), 0.21, 1e-6);
    // The type column gets half the width less 72 points: at 600 points that is 0.5 - 0.12 = 0.38.
    EXPECT_NEAR(factList->columnWidthPercentageOfColumn(3, 600), 0.5 - 72.0 / 600, 1e-6);
    // At each width the shares must add up to the whole, so that the columns neither leave a gap
    // nor run past the edge.
    for (qint64 width : {400, 600, 1200}) {
        double eventsSum = 0, factsSum = 0;
        for (qint64 c = 0; c < EventsSection::columnCount; ++c) eventsSum += list->columnWidthPercentageOfColumn(c, width);
        for (qint64 c = 0; c < FactsSection::columnCount; ++c) factsSum += factList->columnWidthPercentageOfColumn(c, width);
        EXPECT_NEAR(eventsSum, 1.0, 1e-5) << width;
        EXPECT_NEAR(factsSum, 1.0, 1e-5) << width;
    }

    // Empty preset rows sort by their type's natural order; a filled one by
    // its event's, with its date.
    const QStringList displayed = [&] {
        // No events exist yet, so each row's represented object is its preset key, and the sorted
        // rows can be compared directly with the default key list.
        QStringList keys;
        for (auto* row : list->sortedRowViews()) keys.append(row->representedObject().toString());
        return keys;
    }();
    EXPECT_EQ(displayed, EventsSection::defaultPlaceholderEventKeys());
    // Fills the birth row, so the sort values below come from a real event with a date, while
    // death remains an empty row for contrast.
    list->setValueOfRowWithRepresentedObject(QStringLiteral("1 May 1900"), birth, 5);
    endEvent();
    const double order = list->sortingValueForRowWithRepresentedObject(birth, 4).toDouble();
    EXPECT_DOUBLE_EQ(order, EventCatalogue::baseNaturalSortingOrderForEventType(
                                EventKind::Person, EventCatalogue::eventTypeForKey(EventKind::Person, birth)));
    EXPECT_EQ(list->sortingValueForRowWithRepresentedObject(birth, 5).toDateTime().date().year(), 1900);
    // A row without an event has no date to sort by and returns an invalid value instead of some
    // placeholder date.
    EXPECT_FALSE(list->sortingValueForRowWithRepresentedObject(death, 5).isValid());
    EXPECT_EQ(factList->sortingValueForRowWithRepresentedObject(height, 3).toLongLong(), EventCatalogue::factTypeForKey(height));
    // Type and age cells of a preset row are labels; date, description and place edit.
    BaseEditSheetListContentSubViewRowView* row = list->findRowForRepresentedObject(birth);
    ASSERT_NE(row, nullptr);
    // The type of a preset row is fixed by its key, hence a label here, where a plain row has the
    // pop-up that rowsOf reads.
    EXPECT_NE(qobject_cast<EditSheetListLabelControl*>(row->controls().value(4)), nullptr);
    EXPECT_NE(qobject_cast<EditSheetListDateControl*>(row->controls().value(5)), nullptr);
    EXPECT_NE(qobject_cast<EditSheetListLabelControl*>(row->controls().value(8)), nullptr);
}

} // namespace PersonEventsFactsSectionsTestFile

#include "PersonEventsFactsSectionsTest.moc"
