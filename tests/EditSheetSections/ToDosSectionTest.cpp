/*
 * Drives the to-do section of an edit sheet in a window and checks what it shows, stores and
 * undoes. A test makes records in the fixture's context, calls show() to bring up the section for
 * one of them, then acts through clicks, keys or menu picks and reads back both the model and the
 * rows. Model values can be checked at once, but rows reload after a coalescing delay, so a test
 * advances the clock by delayedReloadDelay before it looks at them. The pane, the window, the undo
 * manager and one person are shared fixture state, which TearDown takes apart in a fixed order.
 */
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/SharedSections/ClassesEditSheetSectionsRegistration.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_ToDosContentView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/SharedSubViews/AddToDoWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/MultiLineTextField.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"
#include "SectionTestSupport.h"

namespace ToDosSectionTestFile {

using ToDosSection = SharedEditSheetContentSubView_ToDosContentView;
// One string serves to set up the pane and to find the section again in show() and section(), so
// it has to match the registered class name.
const QString toDosClass = QStringLiteral("SharedEditSheetContentSubView_ToDosContentView");

using SectionTestSupport::clickAt;
using SectionTestSupport::commonText;
using SectionTestSupport::SectionPane;
using SectionTestSupport::sectionText;
using SectionTestSupport::SheetInWindow;
using SectionTestSupport::titlesOf;

// Two null images compare equal in Qt, which is why the header test also asserts that an icon is
// not null.
QImage iconOf(const QString& name)
{
    return Platform::Images::imageNamed(name);
}

class ToDosSectionTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        // The section is asked for by class name, so the classes are registered before the window
        // is built.
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditSheetSectionsClasses();
        // Attached before the person is made, so set-up changes can reach the undo stack as well;
        // the test that counts undo steps empties the stack first.
        context->setUndoManager(&undo);
        home = std::make_unique<SheetInWindow>(&pane, QSizeF(700, 600));
        person = makePerson();
    }

    void TearDown() override
    {
        // A chooser still installed could hold references to locals of a helper that has returned,
        // so it goes before anything else can open a menu.
        Platform::Menu::setChooserForTesting({});
        // A popover hangs at a view of the window, so it is closed, and the clock moved on a
        // little, before that window goes.
        BaseFloatingWidget::closeCurrentTopmostWidget();
        Testing::advance(0.01);
        // The window shows the person and works with the pane, so it is dropped while both still
        // exist; the person's reference follows, and the context comes last.
        home.reset();
        person = nullptr;
        // The context was given the address of a fixture member, so the link is cut before the
        // context is released.
        context->setUndoManager(nullptr);
        context.reset();
    }

    Platform::Ref<Person> makePerson()
    {
        // The temporary returned by insertNewObject lives to the end of the full expression, so
        // the new reference takes hold before the old one lets go. An object of another class
        // would give a null reference.
        return Platform::Ref<Person>(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
    }

    // A to-do of the given records, with title, due date, status and priority.
    Platform::Ref<ToDo> toDo(const QString& title, const QList<BaseObject*>& records, const QString& due = QString(),
                             qint64 status = 0, qint64 priority = 0)
    {
        BaseObjectRef made = ContextAdditions::createNewToDo(*context);
        Platform::Ref<ToDo> t(dynamic_cast<ToDo*>(made.get()));
        t->setTitle(title);
        t->setDueDate(due);
        t->setStatus(status);
        t->setPriority(priority);
        QList<Platform::ManagedObjectRef> objects;
        for (BaseObject* r : records) objects.append(Platform::ManagedObjectRef(r));
        t->addObjectsToToDo(objects);
        return t;
    }

    // Tests take the returned pointer afresh after each call and assert that it is not null, since
    // showing another record may bring another section.
    ToDosSection* show(BaseObject* record) { return home->show<ToDosSection>(record, toDosClass); }
    // Looks the section up on each call, so rowOf() follows whichever record was shown last.
    ToDosSection* section() const { return home->section<ToDosSection>(toDosClass); }

    // Answers null when the to-do has no row, which the tests use to prove that a row has gone.
    // Call it only while a section is on screen.
    BaseEditSheetListContentSubViewRowView* rowOf(const Platform::ManagedObjectRef& t) const
    {
        return section()->findRowForRepresentedObject(Platform::toVariant(t));
    }

    // Keeps the order of the list, so comparing two results compares order as well as content.
    static QStringList titles(const QList<Platform::ManagedObjectRef>& toDos)
    {
        QStringList list;
        for (const Platform::ManagedObjectRef& t : toDos) list.append(t->valueForKey(QStringLiteral("title")).toString());
        return list;
    }

    // The row menu of the to-do as the user would see it on a click of its
    // options button; the chooser picks nothing.
    Platform::Menu* rowMenu(const Platform::ManagedObjectRef& t)
    {
        BaseEditSheetListContentSubViewRowView* row = rowOf(t);
        // Failures are answered with null because the fatal assertions of GoogleTest work only in
        // functions returning void; the caller asserts on the result instead.
        if (!row || row->buttons().size() != 1) return nullptr;
        auto* button = qobject_cast<ImagePopUpButton*>(row->buttons().first());
        if (!button) return nullptr;
        // Stays null if the click opens no menu, so the caller can tell that case from a menu with
        // wrong entries.
        Platform::Menu* shown = nullptr;
        Platform::Menu::setChooserForTesting([&](Platform::Menu* menu) -> Platform::MenuItem* {
            shown = menu;
            return nullptr;
        });
        // The button is 16 by 16 points, so (8, 8) is its centre.
        clickAt(button, QPointF(8, 8));
        // The lambda refers to a local of this call and must be uninstalled before the function
        // returns.
        Platform::Menu::setChooserForTesting({});
        return shown;
    }

    // Clicks the to-do's options button and picks the item the picker answers
    // from the menu shown.
    void chooseFromRowMenu(const Platform::ManagedObjectRef& t,
                           const std::function<Platform::MenuItem*(Platform::Menu*)>& pick)
    {
        BaseEditSheetListContentSubViewRowView* row = rowOf(t);
        // A failed ASSERT leaves only this helper, not the calling test; the test goes on and its
        // own checks on the model report the missing effect.
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->buttons().size(), 1);
        auto* button = qobject_cast<ImagePopUpButton*>(row->buttons().first());
        ASSERT_NE(button, nullptr);
        // Separates a menu that never opened from a picker that found no entry and answered null,
        // since both leave the model unchanged.
        bool asked = false;
        Platform::Menu::setChooserForTesting([&](Platform::Menu* menu) -> Platform::MenuItem* {
            asked = true;
            return pick(menu);
        });
        clickAt(button, QPointF(8, 8));
        Platform::Menu::setChooserForTesting({});
        EXPECT_TRUE(asked) << "no menu was shown";
    }

    void choose(const Platform::ManagedObjectRef& t, const QString& title)
    {
        // If no entry has this title the lookup gives null and nothing is picked, so a wrong title
        // shows up in the checks that follow the call.
        chooseFromRowMenu(t, [&](Platform::Menu* menu) { return menu->itemWithTitle(title); });
    }

    // An entry of the status or priority submenu, by its code.
    void chooseCode(const Platform::ManagedObjectRef& t, const char* submenuKey, qint64 code)
    {
        // Entries are found by tag rather than by title, as the tag holds the code to store. A
        // missing submenu answers null and picks nothing.
        chooseFromRowMenu(t, [&](Platform::Menu* menu) -> Platform::MenuItem* {
            Platform::MenuItem* parent = menu->itemWithTitle(sectionText(submenuKey));
            return parent && parent->submenu() ? parent->submenu()->itemWithTag(code) : nullptr;
        });
    }

    Platform::UndoManager undo;
    // Holds the to-do section's class alone, and collects the edit requests that the section
    // sends.
    SectionPane pane{{toDosClass}};
    // Declared after the pane it points to. Members are destroyed in reverse order, so the window
    // would go first even if TearDown had not reset it.
    std::unique_ptr<SheetInWindow> home;
    Platform::Ref<Person> person;
};

TEST_F(ToDosSectionTest, RowsShowIconsTitleAndDueDateUnderTheirHeaders)
{
    // The two to-dos differ in all four columns: waiting, priority 2 and dated against closed,
    // priority 0 and undated. A value taken from the wrong row therefore shows.
    Platform::Ref<ToDo> letter = toDo(QStringLiteral("Write to the parish"), {person.get()}, QStringLiteral("ABT 1900"),
                                      ToDo::StatusWaiting, 2);
    Platform::Ref<ToDo> visit = toDo(QStringLiteral("Visit the archive"), {person.get()}, QString(), ToDo::StatusClosed, 0);
    ToDosSection* toDos = show(person.get());
    ASSERT_NE(toDos, nullptr);
    EXPECT_EQ(toDos->title(), sectionText("_SharedEditSheetContentSubView_ToDosContentView_Title"));
    // A text lookup that fell back to its key would satisfy the line above on both sides, so the
    // key itself is ruled out here.
    EXPECT_NE(toDos->title(), QStringLiteral("_SharedEditSheetContentSubView_ToDosContentView_Title"));
    EXPECT_EQ(toDos->countDisplayString(), QStringLiteral("2"));
    EXPECT_EQ(toDos->placeholderText(), QString());
    // The expected order comes from the record and not from the order of creation, so the test
    // assumes nothing about how the relation sorts.
    EXPECT_EQ(titles(toDos->allToDos()), titles(person->objectsForKey(QStringLiteral("toDos"))))
        << "rows in the record's order";

    // Headers: two icons, then the common words.
    EXPECT_EQ(toDos->headerImageForColumn(0), iconOf(QStringLiteral("ToDoStatusTableHeader")));
    EXPECT_EQ(toDos->headerImageForColumn(1), iconOf(QStringLiteral("ToDoPriorityTableHeader")));
    EXPECT_FALSE(toDos->headerImageForColumn(0).isNull());
    EXPECT_EQ(toDos->headerTitleForColumn(2), commonText("_Common_Title"));
    EXPECT_EQ(toDos->headerTitleForColumn(3), commonText("_Common_Date"));

    // Widths: 24 points per icon, a fifth for the date, the title the rest.
    for (qint64 width : {200, 480, 1000}) {
        // At width 200 each icon column takes 24 / 200 = 0.12 and the date 0.2, which leaves 0.56
        // for the title; at 1000 the icons take 0.024 each and the title 0.752. The sum is
        // compared with a tolerance because these are rounded floats.
        SCOPED_TRACE(width);
        EXPECT_FLOAT_EQ(toDos->columnWidthPercentageOfColumn(0, width) * float(width), 24.0f);
        EXPECT_FLOAT_EQ(toDos->columnWidthPercentageOfColumn(1, width) * float(width), 24.0f);
        EXPECT_FLOAT_EQ(toDos->columnWidthPercentageOfColumn(3, width), 0.2f);
        float sum = 0;
        for (qint64 column = 0; column < 4; ++column) sum += toDos->columnWidthPercentageOfColumn(column, width);
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }

    // One entry per column, with the list index as the column number: the control class expected
    // there, then the value for each of the two to-dos.
    struct Cell {
        const char* controlClass;
        QVariant letter;
        QVariant visit;
    };
    const QList<Cell> cells = {
        {"EditSheetListImageControl", iconOf(letter->statusIcon()), iconOf(visit->statusIcon())},
        {"EditSheetListImageControl", iconOf(letter->priorityIcon()), iconOf(visit->priorityIcon())},
        {"EditSheetListTextFieldControl", QStringLiteral("Write to the parish"), QStringLiteral("Visit the archive")},
        {"EditSheetListTextFieldControl", QStringLiteral("ABT 1900"), QString()},
    };
    // If both rows had the same icons, the comparisons below could not notice swapped rows, so the
    // difference is asserted first.
    ASSERT_NE(letter->statusIcon(), visit->statusIcon());
    ASSERT_NE(letter->priorityIcon(), visit->priorityIcon());
    for (qint64 column = 0; column < cells.size(); ++column) {
        SCOPED_TRACE(column);
        const Cell& cell = cells.at(column);
        EXPECT_EQ(toDos->controlClassForRowWithRepresentedObject(Platform::toVariant(letter), column),
                  QString::fromLatin1(cell.controlClass));
        EXPECT_EQ(toDos->valueForRowWithRepresentedObject(Platform::toVariant(letter), column), cell.letter);
        EXPECT_EQ(toDos->valueForRowWithRepresentedObject(Platform::toVariant(visit), column), cell.visit);
        // QList::value answers null for an index out of range, so a row with too few controls
        // fails the next line instead of crashing.
        BaseEditSheetListControl* control = rowOf(letter)->controls().value(column);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(QString::fromLatin1(control->metaObject()->className()), QString::fromLatin1(cell.controlClass));
    }
    // Columns run from 0 to 3, so 4 is the first one past the end and must give an invalid
    // variant.
    EXPECT_FALSE(toDos->valueForRowWithRepresentedObject(Platform::toVariant(letter), 4).isValid());
    EXPECT_FALSE(toDos->valueForRowWithRepresentedObject(Platform::toVariant(person), 2).isValid())
        << "a row object that is no to-do shows nothing";

    // Each row ends in its options button.
    EXPECT_EQ(toDos->spaceForRowButtonsAtRight(), 28);
    ASSERT_EQ(rowOf(visit)->buttons().size(), 1);
    auto* button = qobject_cast<ImagePopUpButton*>(rowOf(visit)->buttons().first());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->frame().size(), QSizeF(16, 16));
    // The button carries the to-do of its own row, not the person whose sheet is shown.
    EXPECT_EQ(Platform::objectFromVariant(button->userData()), visit.get());
}

TEST_F(ToDosSectionTest, TitleAndDueDateAreStoredAsTypedAndOtherColumnsIgnoreEdits)
{
    // Status and priority both start at 1, so a stray write of 0 or of the "3" used further down
    // would be seen.
    Platform::Ref<ToDo> t = toDo(QStringLiteral("Old title"), {person.get()}, QStringLiteral("1 JAN 1900"), 1, 1);
    ToDosSection* toDos = show(person.get());
    ASSERT_NE(toDos, nullptr);

    // Typing into the cells, as the user does.
    struct Case {
        qint64 column;
        QString typed;
        QString key;
    };
    // The cases run in order on the same to-do. The last one empties the due date, and the checks
    // after the loop rely on that.
    const QList<Case> typed = {
        {2, QStringLiteral("Ask the registrar"), QStringLiteral("title")},
        {3, QStringLiteral("before Easter, maybe"), QStringLiteral("dueDate")}, // no date: stored as it stands
        {3, QStringLiteral("12 MAR 2025"), QStringLiteral("dueDate")},
        {3, QString(), QStringLiteral("dueDate")},
    };
    for (const Case& c : typed) {
        SCOPED_TRACE(c.typed.toStdString());
        auto* field = qobject_cast<EditSheetListTextFieldControl*>(rowOf(t)->controls().value(c.column));
        ASSERT_NE(field, nullptr);
        // The field must have the focus before its text is selected; the selection then makes the
        // typed text replace the old value instead of adding to it.
        ASSERT_TRUE(home->window->makeFirstResponder(field->textField()));
        field->textField()->textView()->selectAll();
        // Typing an empty string would send no key at all, so the selected text is deleted with
        // Backspace.
        if (c.typed.isEmpty()) Testing::pressKey(field->textField()->textView(), Qt::Key_Backspace);
        else Testing::typeText(field->textField()->textView(), c.typed);
        // Return ends the edit, and the model is read straight afterwards, without waiting for the
        // reload.
        Testing::pressKey(field->textField()->textView(), Qt::Key_Return);
        EXPECT_EQ(t->stringValue(c.key), c.typed);
        // Lets the reload caused by this edit run before the next case fetches its field from the
        // row.
        Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    }
    EXPECT_EQ(t->title(), QStringLiteral("Ask the registrar"));

    // The icon columns and columns past the last store nothing.
    for (qint64 column : {0, 1, 4}) {
        SCOPED_TRACE(column);
        // "3" also reads as a number, so a column that wrongly took the edit as a status or
        // priority code would change one of the values checked below.
        toDos->setValueOfRowWithRepresentedObject(QStringLiteral("3"), Platform::toVariant(t), column);
        EXPECT_EQ(t->title(), QStringLiteral("Ask the registrar"));
        EXPECT_EQ(t->dueDate(), QString());
        EXPECT_EQ(t->status(), 1);
        EXPECT_EQ(t->priority(), 1);
    }

    // A title changed elsewhere shows in the row after the coalescing delay.
    t->setTitle(QStringLiteral("Renamed elsewhere"));
    // Fetched before the reload and read after it, so the row has to update its existing control
    // in place.
    auto* title = qobject_cast<EditSheetListTextFieldControl*>(rowOf(t)->controls().value(2));
    // Takes the focus away, so no field is in the middle of an edit when the reload brings in the
    // new title.
    home->window->makeFirstResponder(nullptr);
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(title->value().toString(), QStringLiteral("Renamed elsewhere"));
}

TEST_F(ToDosSectionTest, RowMenuListsItsEntriesAndChecksTheCurrentStatusAndPriority)
{
    // "-" is how titlesOf() reports a separator; the comparison covers the order of the entries
    // too.
    const QStringList expectedTitles = {sectionText("_EditToDoButton"),
                                        QStringLiteral("-"),
                                        sectionText("_RemoveToDoButton"),
                                        sectionText("_RemoveToDoFromObjectButton"),
                                        QStringLiteral("-"),
                                        sectionText("_ToDoStatusSubmenu"),
                                        sectionText("_ToDoPrioritySubmenu")};
    struct Case {
        qint64 status;
        qint64 priority;
    };
    const QList<Case> cases = {{ToDo::StatusOpen, 0}, {ToDo::StatusWaiting, 2}, {ToDo::StatusInProgress, 1},
                               {ToDo::StatusClosed, 0}};
    Platform::Ref<ToDo> t = toDo(QStringLiteral("Check the census"), {person.get()});
    ToDosSection* toDos = show(person.get());
    ASSERT_NE(toDos, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("status %1, priority %2").arg(c.status).arg(c.priority).toStdString());
        // The menu is opened with no delay after the codes change, so it has to read them from the
        // to-do at the click and not from a row that has yet to reload.
        t->setStatus(c.status);
        t->setPriority(c.priority);
        Platform::Menu* menu = rowMenu(t);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(titlesOf(menu), expectedTitles);

        // Describes one submenu: its title key, the action its entries send, the code that should
        // be checked, and the function that turns a code into its text.
        struct Submenu {
            const char* key;
            const char* action;
            qint64 current;
            QString (*text)(qint64);
        };
        for (const Submenu& s : {Submenu{"_ToDoStatusSubmenu", "setToDoState:", c.status, &ToDo::localizedToDoStatusForStatus},
                                 Submenu{"_ToDoPrioritySubmenu", "setToDoPriority:", c.priority,
                                         &ToDo::localizedToDoTypeForPriority}}) {
            SCOPED_TRACE(s.key);
            Platform::MenuItem* parent = menu->itemWithTitle(sectionText(s.key));
            ASSERT_NE(parent, nullptr);
            ASSERT_NE(parent->submenu(), nullptr);
            EXPECT_EQ(Platform::objectFromVariant(parent->representedObject()), t.get());
            QStringList checked;
            // Each title is rebuilt from the entry's tag, which proves that text and code belong
            // together; chooseCode() depends on that pairing.
            for (Platform::MenuItem* item : parent->submenu()->items()) {
                EXPECT_EQ(item->title(), s.text(item->tag()));
                EXPECT_EQ(item->action(), QString::fromLatin1(s.action));
                EXPECT_EQ(item->target(), toDos);
                EXPECT_EQ(Platform::objectFromVariant(item->representedObject()), t.get());
                if (item->state() == Platform::ControlStateValueOn) checked.append(item->title());
            }
            // Comparing the whole list fails for no checked entry and for two, not just for a
            // wrong one.
            EXPECT_EQ(checked, QStringList({s.text(s.current)})) << "exactly the current entry is checked";
        }
        for (const char* key : {"_EditToDoButton", "_RemoveToDoButton", "_RemoveToDoFromObjectButton"}) {
            Platform::MenuItem* item = menu->itemWithTitle(sectionText(key));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->target(), toDos);
            EXPECT_EQ(Platform::objectFromVariant(item->representedObject()), t.get()) << key;
        }
    }
}

TEST_F(ToDosSectionTest, ChoosingStatusOrPriorityStoresItsCodeAndTheIconFollowsAfterTheDelay)
{
    Platform::Ref<ToDo> t = toDo(QStringLiteral("Order the certificate"), {person.get()});
    // A second to-do in the same list would reveal a handler that changes the wrong row or all of
    // them.
    Platform::Ref<ToDo> other = toDo(QStringLiteral("Other"), {person.get()});
    ToDosSection* toDos = show(person.get());
    ASSERT_NE(toDos, nullptr);
    // Both cells are fetched once and read after several reloads, so the rows must keep their
    // controls and change only the images.
    auto* statusCell = qobject_cast<EditSheetListImageControl*>(rowOf(t)->controls().value(0));
    auto* priorityCell = qobject_cast<EditSheetListImageControl*>(rowOf(t)->controls().value(1));
    ASSERT_NE(statusCell, nullptr);
    ASSERT_NE(priorityCell, nullptr);
    EXPECT_EQ(statusCell->image(), iconOf(ToDo::iconForStatus(ToDo::StatusOpen)));

    chooseCode(t, "_ToDoStatusSubmenu", ToDo::StatusInProgress);
    EXPECT_EQ(t->status(), ToDo::StatusInProgress);
    EXPECT_EQ(other->status(), ToDo::StatusOpen) << "only the row's to-do";
    EXPECT_EQ(statusCell->image(), iconOf(ToDo::iconForStatus(ToDo::StatusOpen))) << "not before the delay";
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(statusCell->image(), iconOf(ToDo::iconForStatus(ToDo::StatusInProgress)));

    chooseCode(t, "_ToDoPrioritySubmenu", 2);
    EXPECT_EQ(t->priority(), 2);
    EXPECT_EQ(other->priority(), 0);
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(priorityCell->image(), iconOf(ToDo::iconForPriority(2)));

    // Back to the first code (0), which must be stored as a value too.
    chooseCode(t, "_ToDoStatusSubmenu", ToDo::StatusOpen);
    EXPECT_EQ(t->status(), ToDo::StatusOpen);
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(statusCell->image(), iconOf(ToDo::iconForStatus(ToDo::StatusOpen)));
}

TEST_F(ToDosSectionTest, EditEntryAndDoubleClickAskThePaneToOpenTheToDo)
{
    Platform::Ref<ToDo> first = toDo(QStringLiteral("First"), {person.get()});
    Platform::Ref<ToDo> second = toDo(QStringLiteral("Second"), {person.get()});
    ToDosSection* toDos = show(person.get());
    ASSERT_NE(toDos, nullptr);

    BaseEditSheetListContentSubViewRowView* row = rowOf(first);
    ASSERT_NE(row, nullptr);
    // Beside the options button: the row itself, pressed twice in a row.
    clickAt(row, QPointF(row->bounds().width() - 4, 4));
    EXPECT_TRUE(pane.editRequests.isEmpty()) << "a single click opens nothing";
    clickAt(row, QPointF(row->bounds().width() - 4, 4));
    ASSERT_EQ(pane.editRequests.size(), 1);
    EXPECT_EQ(Platform::objectFromVariant(pane.editRequests.last()), first.get());

    // Uses the other row, so the request must carry the to-do whose menu was opened and not the
    // one double-clicked before.
    choose(second, sectionText("_EditToDoButton"));
    ASSERT_EQ(pane.editRequests.size(), 2);
    EXPECT_EQ(Platform::objectFromVariant(pane.editRequests.last()), second.get());
    EXPECT_FALSE(first->isDeleted());
    EXPECT_FALSE(second->isDeleted());
}

TEST_F(ToDosSectionTest, DetachingKeepsTheToDoForOtherRecordsWhileDeletingTakesItFromEveryOne)
{
    Platform::Ref<Person> sibling = makePerson();
    // Linked to two records, so that removing one link can be told apart from deleting the to-do.
    Platform::Ref<ToDo> shared = toDo(QStringLiteral("Shared"), {person.get(), sibling.get()});
    Platform::Ref<ToDo> kept = toDo(QStringLiteral("Kept"), {person.get()});
    ToDosSection* toDos = show(person.get());
    ASSERT_NE(toDos, nullptr);
    ASSERT_EQ(toDos->countDisplayString(), QStringLiteral("2"));

    // Detach: gone from this record only; no question is asked.
    choose(shared, sectionText("_RemoveToDoFromObjectButton"));
    EXPECT_EQ(BaseFloatingWidget::currentTopmostWidget(), nullptr);
    EXPECT_FALSE(shared->isDeleted());
    EXPECT_EQ(titles(person->objectsForKey(QStringLiteral("toDos"))), QStringList({QStringLiteral("Kept")}));
    EXPECT_EQ(titles(sibling->objectsForKey(QStringLiteral("toDos"))), QStringList({QStringLiteral("Shared")}));
    // Of the two links only the sibling's is left.
    EXPECT_EQ(shared->objects().size(), 1);
    // The model has already changed at this point; the row and the count follow only with the
    // reload.
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(rowOf(shared), nullptr);
    EXPECT_EQ(toDos->countDisplayString(), QStringLiteral("1"));

    // Delete, from the sibling's sheet: gone from the tree and every list.
    Platform::Ref<ToDo> everywhere = toDo(QStringLiteral("Everywhere"), {person.get(), sibling.get()});
    toDos = show(sibling.get());
    ASSERT_NE(toDos, nullptr);
    choose(everywhere, sectionText("_RemoveToDoButton"));
    EXPECT_EQ(BaseFloatingWidget::currentTopmostWidget(), nullptr) << "deleting asks nothing";
    EXPECT_TRUE(everywhere->isDeleted());
    // The person's list is checked although the sibling's sheet is on screen: deleting has to
    // reach records that are not shown.
    EXPECT_EQ(titles(person->objectsForKey(QStringLiteral("toDos"))), QStringList({QStringLiteral("Kept")}));
    EXPECT_EQ(titles(sibling->objectsForKey(QStringLiteral("toDos"))), QStringList({QStringLiteral("Shared")}));
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(rowOf(everywhere), nullptr);
    EXPECT_EQ(titles(toDos->allToDos()), QStringList({QStringLiteral("Shared")}));
    EXPECT_FALSE(kept->isDeleted());
}

TEST_F(ToDosSectionTest, DeleteAndDetachAreEachOneNamedUndoStepThatRestoresEveryList)
{
    // Also where the undo manager does not group changes by event: the
    // section's own group must hold the whole change.
    struct Case {
        // entryKey serves twice, as the menu entry to pick and as the name expected for the undo
        // step; deletes says whether the to-do itself goes or just its link to the person.
        const char* name;
        bool groupsByEvent;
        const char* entryKey;
        bool deletes;
    };
    const QList<Case> cases = {
        {"delete, grouped by event", true, "_RemoveToDoButton", true},
        {"delete, not grouped by event", false, "_RemoveToDoButton", true},
        {"detach, grouped by event", true, "_RemoveToDoFromObjectButton", false},
        {"detach, not grouped by event", false, "_RemoveToDoFromObjectButton", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::Ref<Person> sibling = makePerson();
        Platform::Ref<ToDo> t = toDo(QStringLiteral("Shared"), {person.get(), sibling.get()});
        ToDosSection* toDos = show(person.get());
        ASSERT_NE(toDos, nullptr);
        Testing::advance(0.01); // the set-up's own undo group closes
        // Making the sibling and the to-do must not count as a step. If it stayed on the stack,
        // canUndo() would still be true after the single undo below.
        undo.removeAllActions();
        // Switched only once the set-up's group has closed, so the mode applies to the menu choice
        // alone.
        undo.setGroupsByEvent(c.groupsByEvent);

        choose(t, sectionText(c.entryKey));
        // Pending changes are processed first, so the counts and the undo stack are read with the
        // whole change in them.
        context->processPendingChanges();
        EXPECT_EQ(t->isDeleted(), c.deletes);
        EXPECT_EQ(person->countForKey(QStringLiteral("toDos")), 0);
        // Deleting empties the sibling's list as well (0), while detaching leaves its link alone
        // (1).
        EXPECT_EQ(sibling->countForKey(QStringLiteral("toDos")), c.deletes ? 0 : 1);
        Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
        EXPECT_EQ(rowOf(t), nullptr);
        ASSERT_TRUE(undo.canUndo());
        EXPECT_EQ(undo.undoActionName(), sectionText(c.entryKey));

        undo.undo();
        context->processPendingChanges();
        EXPECT_FALSE(t->isDeleted());
        EXPECT_FALSE(undo.canUndo()) << "everything came back with one undo";
        EXPECT_EQ(titles(person->objectsForKey(QStringLiteral("toDos"))), QStringList({QStringLiteral("Shared")}));
        EXPECT_EQ(titles(sibling->objectsForKey(QStringLiteral("toDos"))), QStringList({QStringLiteral("Shared")}));
        // Both links are back, seen from the to-do's side as well as from the two lists above.
        EXPECT_EQ(t->objects().size(), 2);
        Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
        EXPECT_NE(rowOf(t), nullptr) << "the row is back";

        // The person is reused in each round. Left in place, this to-do would make the person's
        // count 1 instead of 0 after the next choice. Grouping by event is turned back on first,
        // so the clean-up and the next round's set-up are grouped.
        undo.setGroupsByEvent(true);
        ContextAdditions::removeToDo(*context, t.get());
        context->processPendingChanges();
        Testing::advance(0.01);
    }
}

TEST_F(ToDosSectionTest, EmptyListTextAndAddButtonOpenTheAddToDoPopoverForTheRecord)
{
    ToDosSection* toDos = show(person.get());
    ASSERT_NE(toDos, nullptr);
    EXPECT_EQ(toDos->placeholderText(), sectionText("_NoToDosFound"));
    EXPECT_NE(toDos->placeholderText(), QStringLiteral("_NoToDosFound"));
    // An empty list shows no count at all rather than "0".
    EXPECT_EQ(toDos->countDisplayString(), QString());

    // A click on the empty-list text: the popover hangs at the section.
    clickAt(toDos, toDos->rectForContent().center());
    // A guarded pointer, because opening the second popover may delete this one; it then turns
    // null instead of dangling.
    QPointer<AddToDoWidget> widget = qobject_cast<AddToDoWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isOpen());
    EXPECT_EQ(widget->attachedToView(), toDos);
    EXPECT_EQ(widget->context(), context.get());
    // The popover must already know the record, since a to-do it adds is expected in this person's
    // list further down.
    ASSERT_EQ(widget->objectsForToDo().size(), 1);
    EXPECT_EQ(widget->objectsForToDo().first().get(), person.get());

    // The title strip's button replaces it with one hanging at the button.
    ASSERT_EQ(toDos->buttons().size(), 1);
    auto* add = qobject_cast<Platform::Button*>(toDos->buttons().first());
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->title(), sectionText("_AddToDoButton"));
    add->performClick();
    // Gives the first popover time to close before the topmost one is looked up.
    Testing::advance(0.01);
    auto* second = qobject_cast<AddToDoWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, widget.data());
    // Either outcome counts as closed: the widget has been destroyed, or it still exists but is no
    // longer open.
    EXPECT_TRUE(!widget || !widget->isOpen()) << "the first popover was closed";
    EXPECT_EQ(second->attachedToView(), add);

    // What the popover adds shows as a row after the delay.
    ASSERT_NE(second->titleTextField(), nullptr);
    // Fills in the title directly and calls the add step itself, so this part does not depend on
    // key handling in the popover.
    second->titleTextField()->setStringValue(QStringLiteral("Find the will"));
    second->addNewToDo();
    ASSERT_EQ(person->countForKey(QStringLiteral("toDos")), 1);
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(titles(toDos->allToDos()), QStringList({QStringLiteral("Find the will")}));
    EXPECT_EQ(toDos->countDisplayString(), QStringLiteral("1"));
    EXPECT_EQ(toDos->placeholderText(), QString());
    Testing::advance(0.5);
}

TEST_F(ToDosSectionTest, ARemovedSectionNoLongerFollowsTheRecord)
{
    toDo(QStringLiteral("Before"), {person.get()});
    ToDosSection* toDos = show(person.get());
    ASSERT_NE(toDos, nullptr);
    // The section object stays alive after this call and is still queried below; only its link to
    // the record's changes should end.
    toDos->contentSubViewWillBeRemoved();
    toDo(QStringLiteral("After"), {person.get()});
    // Waits the full delay so that a reload still scheduled by mistake would have run; checking
    // sooner would prove nothing. By then the person has two to-dos and the section still lists
    // one.
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(titles(toDos->allToDos()), QStringList({QStringLiteral("Before")}));
}

} // namespace ToDosSectionTestFile
