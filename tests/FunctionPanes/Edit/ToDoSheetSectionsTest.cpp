/*
 * Builds the to-do sheet in a window and checks that its title, form and record list show a to-do,
 * write edits into it and follow later changes. The fixture's pane tells the sheet which section
 * classes to use, show() rebuilds the sheet for a to-do and waits out the delay, and the accessors
 * fetch the sections from the current page. Form and title follow the to-do at once, while the
 * record list catches up shortly after through a watcher, so tests call settle() before they count
 * rows. Pop-ups and pickers run without a user, through a scripted chooser or a direct commit. The
 * placeholder for a sheet without a to-do is tested by itself.
 */
#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/DatePickerWidget.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/Foundation/LightBorderedDateCheckTextField.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditToDoSheetPaneNoToDoPlaceholderView.h"
#include "Classes/FunctionPanes/Edit/EditToDoSheetPane_InformationContentView.h"
#include "Classes/FunctionPanes/Edit/EditToDoSheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/Edit/EditToDoSheetPane_ToDoObjectsContentView.h"
#include "Classes/SharedSubViews/ObjectSelectionWidget.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"

namespace ToDoSheetSectionsTestFile {

const QString table = QStringLiteral("EditToDoSheetPane");
// The same strings are used twice: the pane gives them to the sheet to name its sections, and the
// fixture uses them to find those sections again on the page.
const QString titleClass = QStringLiteral("EditToDoSheetPane_TitleContentView");
const QString informationClass = QStringLiteral("EditToDoSheetPane_InformationContentView");
const QString objectsClass = QStringLiteral("EditToDoSheetPane_ToDoObjectsContentView");

using Form = EditToDoSheetPane_InformationContentView;
using Records = EditToDoSheetPane_ToDoObjectsContentView;

// Expected texts come from the same strings table as the sheet's, so the tests do not depend on
// the language they run in.
QString text(const char* key) { return Platform::localizedString(QString::fromLatin1(key), table); }

// The to-do pane's part the sections need: their class names, no bars, and
// a record of the edit requests.
class ToDoPane : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    // The sheet gets class names and not instances, so the classes have to be registered before
    // the sheet is rebuilt. SetUp does that first.
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override { return {titleClass, informationClass, objectsClass}; }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    // Invokable so that a section can call it by name on a plain QObject. The requests are kept in
    // order, which the row test relies on.
    Q_INVOKABLE void editSheetViewRequestsEditForObject(QObject*, QVariant object) { editRequests.append(object); }
    // Reached through the string "createToDo:" that the placeholder test passes. Renaming the
    // method would still compile and show up only when that test runs.
    Q_INVOKABLE void createToDo(QObject*) { ++createRequests; }

    QVariantList editRequests;
    int createRequests = 0;
};

class ToDoSheetSectionsTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerOrvantaCoreClasses();
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditClasses();
        // With animations off, a new page is in place once the rebuild delay has passed, so show()
        // needs no further waiting.
        Platform::UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("EditSheetView_AnimationsEnabled"));
        context->setUndoManager(&undo);
        window = std::make_unique<Platform::Window>(QSizeF(800, 600));
        // Created without an owner and handed to the window on the next line. The field is
        // therefore a borrowed pointer, good as long as the window lives.
        sheet = new EditSheetView(QRectF(0, 0, 800, 600));
        window->setContentView(sheet);
        // Typing tests make a field the first responder, so the window is brought up and made key
        // beforehand.
        window->makeKeyAndOrderFront();
        // Must be set before the first rebuild, since that is when the sheet asks its delegate for
        // the section classes.
        sheet->setEditSheetViewDelegate(&pane);
        toDo = makeToDo(QStringLiteral("Find the baptism record"));
        anna = record("Person");
        dynamic_cast<Person*>(anna.get())->setFirstName(QStringLiteral("Anna"));
        family = record("Family");
        // The insertions above are passed to the undo manager first and then thrown away with its
        // history, so an undo in a test cannot reach back into the set-up.
        context->processPendingChanges();
        undo.removeAllActions();
    }

    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        // The chooser is static and shared by the tests, so it is cleared here as well in case a
        // test returned before doing so itself.
        Platform::Menu::setChooserForTesting({});
        // The window takes the sheet and its sections with it while the to-do they watch still
        // exists. The records' references go next, then the context's hold on the undo manager,
        // and the context last.
        window.reset();
        toDo = nullptr;
        anna = family = nullptr;
        context->setUndoManager(nullptr);
        context.reset();
    }

    Platform::Ref<ToDo> makeToDo(const QString& title)
    {
        Platform::Ref<ToDo> made(dynamic_cast<ToDo*>(context->insertNewObject(QStringLiteral("ToDo")).get()));
        made->setTitle(title);
        return made;
    }

    // Returns the common base type, so one helper serves persons, families and sources. Setting a
    // field of a particular entity needs a cast, as SetUp does for the first name.
    BaseObjectRef record(const char* entity)
    {
        return BaseObjectRef(dynamic_cast<BaseObject*>(context->insertNewObject(QString::fromLatin1(entity)).get()));
    }

    // A rebuild is scheduled and not done on the spot, so the clock is moved on by exactly the
    // sheet's own delay. A null to-do is passed on as an empty value. Section pointers fetched
    // before this call belong to the page being replaced.
    void show(const Platform::Ref<ToDo>& shown)
    {
        sheet->rebuildWithRootObject(shown ? Platform::toVariant(shown) : QVariant());
        Testing::advance(EditSheetView::rebuildDelay);
    }

    // Looks the section up afresh at each call, because a rebuild brings a new page. Gives null
    // when there is no page yet or the section is of another type, so tests assert on the result
    // before using it.
    template <class T>
    T* section(const QString& className) const
    {
        EditSheetViewContentView* page = sheet->currentContentView();
        return page ? dynamic_cast<T*>(page->subViewWithClass(className)) : nullptr;
    }
    Form* form() const { return section<Form>(informationClass); }
    Records* records() const { return section<Records>(objectsClass); }
    EditToDoSheetPane_TitleContentView* titleSection() const { return section<EditToDoSheetPane_TitleContentView>(titleClass); }

    // The watcher's call, 0.01 s after a change.
    static void settle() { Testing::advance(0.05); }

    // Opens the records picker from the section and commits it with the objects.
    void pick(const QVariantList& objects)
    {
        // The fatal assertions below leave this helper and not the calling test, so the tests
        // check the to-do's objects after each pick.
        records()->addObjectToToDo(nullptr);
        auto* picker = qobject_cast<ObjectSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
        ASSERT_NE(picker, nullptr);
        ASSERT_NE(picker->arrayController(), nullptr);
        picker->arrayController()->setSelectedObjects(objects);
        // Committing comes before closing, because the handler is given the picker and the chosen
        // objects are held by the picker's controller.
        records()->addObjectToToDoWidgetDidCommit(picker);
        BaseFloatingWidget::closeCurrentTopmostWidget();
    }

    // Follows the path from record to row, to the row's single button, to its menu, and gives null
    // as soon as one link is missing. A row with two buttons also gives null, so adding one means
    // changing this helper.
    Platform::MenuItem* rowMenuItem(const BaseObjectRef& object, const char* key) const
    {
        BaseEditSheetListContentSubViewRowView* row = records()->findRowForRepresentedObject(Platform::toVariant(object));
        if (!row || row->buttons().size() != 1) return nullptr;
        auto* button = qobject_cast<ImagePopUpButton*>(row->buttons().first());
        return button && button->menu() ? button->menu()->itemWithTitle(text(key)) : nullptr;
    }

    // Reads the to-do and not the list on screen, so it is right immediately after a change,
    // without settle().
    QList<BaseObject*> objectsOfToDo() const
    {
        QList<BaseObject*> objects;
        for (const Platform::ManagedObjectRef& object : toDo->objects()) objects.append(dynamic_cast<BaseObject*>(object.get()));
        return objects;
    }

    Platform::UndoManager undo;
    ToDoPane pane;
    std::unique_ptr<Platform::Window> window;
    EditSheetView* sheet = nullptr;   // the window's content
    Platform::Ref<ToDo> toDo;
    BaseObjectRef anna, family;
};

// The form: labels in columns 0 and 3, editors in 1 and 4, nothing in the gap
// column or under the due date; every editor shows the to-do and writes into it.
TEST_F(ToDoSheetSectionsTest, InformationFormEditsTheToDo)
{
    // Priority and type get different numbers, 2 and 3, so a pop-up bound to the other's key would
    // show the wrong tag below.
    toDo->setDueDate(QStringLiteral("1 Mar 1890"));
    toDo->setStatus(ToDo::StatusWaiting);
    toDo->setPriority(2);
    toDo->setType(3);
    show(toDo);
    Form* f = form();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->title(), text("_InformationContentViewTitle"));
    ASSERT_EQ(f->numberOfRows(), 3);
    ASSERT_EQ(f->numberOfColumns(), 5);

    struct Cell {
        qint64 row, column;
        const char* label;   // a label's key; null for an editor or an empty cell
        const char* key;     // the to-do's key an editor edits
    };
    // Covers the whole grid, 3 rows by 5 columns. The third row has an editor on the right side
    // alone, so its cells 0 and 1 are empty like the gap in column 2.
    const Cell cells[] = {
        {0, 0, "_ToDoTitle", nullptr}, {0, 1, nullptr, "title"},    {0, 2, nullptr, nullptr},
        {0, 3, "_ToDo_Status", nullptr}, {0, 4, nullptr, "status"},   {1, 0, "_ToDoDate", nullptr},
        {1, 1, nullptr, "dueDate"},      {1, 2, nullptr, nullptr},    {1, 3, "_ToDo_Priority", nullptr},
        {1, 4, nullptr, "priority"},     {2, 0, nullptr, nullptr},    {2, 1, nullptr, nullptr},
        {2, 2, nullptr, nullptr},        {2, 3, "_ToDo_Type", nullptr}, {2, 4, nullptr, "type"},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(testing::Message() << "cell " << c.row << "," << c.column);
        QWidget* control = f->getControlAtRow(c.row, c.column);
        // Labels and empty cells must both report no key; a key marks an editor.
        EXPECT_EQ(Form::keyOfCell(c.row, c.column), c.key ? QString::fromLatin1(c.key) : QString());
        // An editor cell falls through both branches here. Its control is checked further down
        // through the typed accessors.
        if (c.label) {
            auto* label = qobject_cast<ControlMatrixLabelTextField*>(control);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->stringValue(), text(c.label));
        } else if (!c.key) {
            EXPECT_EQ(control, nullptr);
        }
    }

    // The editors show the to-do.
    ASSERT_NE(f->titleTextField(), nullptr);
    ASSERT_NE(f->dueDateField(), nullptr);
    EXPECT_EQ(f->titleTextField()->stringValue(), QStringLiteral("Find the baptism record"));
    // The due date's editor is a compound control; the text sits in the inner field, which is also
    // the one to type into.
    EXPECT_EQ(f->dueDateField()->textFieldForBindings()->stringValue(), QStringLiteral("1 Mar 1890"));
    // Indexed by row: status in row 0, priority in row 1, type in row 2.
    const qint64 shown[] = {ToDo::StatusWaiting, 2, 3};
    for (qint64 row = 0; row < 3; ++row) {
        ASSERT_NE(f->popUpButtonAtRow(row), nullptr);
        EXPECT_EQ(f->popUpButtonAtRow(row)->selectedTag(), shown[row]) << "row " << row;
    }
    // Changes made elsewhere show at once.
    toDo->setStatus(ToDo::StatusClosed);
    // There is no settle() before this check, so a form that waited for a delayed call would fail.
    EXPECT_EQ(f->popUpButtonAtRow(0)->selectedTag(), ToDo::StatusClosed);
    toDo->setTitle(QStringLiteral("Write to the parish"));
    EXPECT_EQ(f->titleTextField()->stringValue(), QStringLiteral("Write to the parish"));

    // Choosing in a pop-up writes the tag; the menus' tags are the values.
    struct Choice {
        qint64 row;
        const char* key;
        qint64 tag;
    };
    // Each tag differs from the value the to-do holds at this point: status is Closed, priority 2
    // and type 3. A pop-up that wrote nothing would therefore be noticed.
    for (const Choice& c : {Choice{0, "status", ToDo::StatusInProgress}, Choice{1, "priority", 0}, Choice{2, "type", 1}}) {
        SCOPED_TRACE(c.key);
        LightBorderedPopUpButton* popUp = f->popUpButtonAtRow(c.row);
        // Stands in for the user: it receives the opened menu and returns the item to choose. It
        // refers to the loop variable, so it must not outlive the loop and is cleared right after
        // it.
        Platform::Menu::setChooserForTesting([&c](Platform::Menu* menu) { return menu->itemWithTag(c.tag); });
        popUp->performClick();
        EXPECT_EQ(toDo->valueForKey(QString::fromLatin1(c.key)).toLongLong(), c.tag);
    }
    Platform::Menu::setChooserForTesting({});

    // The due date is written at every keystroke; the title when its edit ends.
    QLineEdit* date = f->dueDateField()->textFieldForBindings();
    // The field needs the keyboard focus before keys are sent. It is emptied first, so the to-do
    // goes from "1 Mar 1890" to "18" and then "1890", with no Return key in between.
    window->makeFirstResponder(date);
    date->clear();
    Testing::typeText(date, QStringLiteral("18"));
    EXPECT_EQ(toDo->dueDate(), QStringLiteral("18"));
    Testing::typeText(date, QStringLiteral("90"));
    EXPECT_EQ(toDo->dueDate(), QStringLiteral("1890"));

    LightBorderedTextField* title = f->titleTextField();
    window->makeFirstResponder(title);
    title->clear();
    Testing::typeText(title, QStringLiteral("Visit"));
    // The Return key ends the edit. Without it the to-do would still have its earlier title,
    // unlike the due date above.
    Testing::pressKey(title, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(toDo->title(), QStringLiteral("Visit"));
}

// Column shares of the form's width: each label column as wide as its
// widest label, each editor column 0.45 less its labels, the gap 0.10.
TEST_F(ToDoSheetSectionsTest, InformationFormColumnWidths)
{
    show(toDo);
    Form* f = form();
    ASSERT_NE(f, nullptr);
    // Sizes each label to its text and takes the largest width, rounded up to a whole number.
    // Cells without a label, such as row 2 of column 0, fail the cast and are skipped.
    const auto widestLabel = [f](qint64 column) {
        qint64 widest = 0;
        for (qint64 row = 0; row < 3; ++row)
            if (auto* label = qobject_cast<ControlMatrixLabelTextField*>(f->getControlAtRow(row, column))) {
                label->sizeToFit();
                widest = std::max<qint64>(widest, qint64(std::ceil(label->geometry().width())));
            }
        return widest;
    };
    const qint64 labels0 = widestLabel(0);
    const qint64 labels3 = widestLabel(3);
    // With a width of 0 the formulas below would hold without testing anything, so both label
    // columns must have a real width.
    ASSERT_GT(labels0, 0);
    ASSERT_GT(labels3, 0);
    // For example, labels 80 wide in a form of 400 take 80 / 400 = 0.20, which leaves 0.45 - 0.20
    // = 0.25 for their editor. At 1000 the same labels take 0.08 and the editor gets 0.37.
    for (const qint64 width : {400, 600, 1000}) {
        SCOPED_TRACE(width);
        const float w = float(width);
        EXPECT_FLOAT_EQ(f->percentageWidthOfColumn(0, width), float(labels0) / w);
        EXPECT_FLOAT_EQ(f->percentageWidthOfColumn(1, width), 0.45f - float(labels0) / w);
        EXPECT_FLOAT_EQ(f->percentageWidthOfColumn(2, width), 0.10f);
        EXPECT_FLOAT_EQ(f->percentageWidthOfColumn(3, width), float(labels3) / w);
        EXPECT_FLOAT_EQ(f->percentageWidthOfColumn(4, width), 0.45f - float(labels3) / w);
        float sum = 0;
        for (qint64 column = 0; column < 5; ++column) sum += f->percentageWidthOfColumn(column, width);
        // Labels and editor make 0.45 on either side, and the gap adds 0.10, which gives 1. The
        // tolerance covers the rounding of five float values.
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }
    // Laid out in the sheet: the pop-ups start right of their labels, past the gap.
    EXPECT_GT(f->popUpButtonAtRow(0)->geometry().left(), f->titleTextField()->geometry().right() + 0.1 * 200);
    EXPECT_GE(f->titleTextField()->geometry().left(), f->getControlAtRow(0, 0)->geometry().right());
}

// The large title is the to-do's title, or the general text while it has
// none, and follows the to-do's title without a rebuild of the sheet.
TEST_F(ToDoSheetSectionsTest, TitleFollowsTheToDo)
{
    show(toDo);
    EditToDoSheetPane_TitleContentView* title = titleSection();
    ASSERT_NE(title, nullptr);
    // Kept to compare at the end: the same page object after the changes shows that the title was
    // updated in place.
    EditSheetViewContentView* page = sheet->currentContentView();
    EXPECT_EQ(title->title(), QStringLiteral("Find the baptism record"));
    EXPECT_TRUE(title->subTitle().isEmpty());
    EXPECT_TRUE(title->leftSideHeaderViews().isEmpty() && title->rightSideHeaderViews().isEmpty()) << "no media, no bookmark";
    const int before = title->observedChanges();
    toDo->setTitle(QStringLiteral("Ask the archive"));
    EXPECT_EQ(title->title(), QStringLiteral("Ask the archive"));
    // Checks that the counter grew and not by how much, so one change may be reported more than
    // once.
    EXPECT_GT(title->observedChanges(), before);
    toDo->setTitle(QString());
    EXPECT_EQ(title->title(), toDo->titleOrUnnamedString());
    // The comparison before this one would also hold if both texts were empty, so the general text
    // has to be shown to exist.
    EXPECT_FALSE(title->title().isEmpty());
    EXPECT_EQ(sheet->currentContentView(), page);
}

// Records chosen in the picker join the to-do once each, through the watcher
// and without a rebuild; one pick is one undo step. An empty list shows its
// text and no count.
TEST_F(ToDoSheetSectionsTest, AddingRecordsThroughThePicker)
{
    // Each pick must be one step by itself, not only by the event loop's grouping.
    undo.setGroupsByEvent(false);
    // The undo manager no longer groups by event at this point, so a pick has to open and close
    // its own group to be undone as a whole.
    show(toDo);
    Records* list = records();
    ASSERT_NE(list, nullptr);
    EditSheetViewContentView* page = sheet->currentContentView();
    EXPECT_EQ(list->title(), text("_ToDoObjectsContentViewTitle"));
    EXPECT_EQ(list->numberOfRows(), 0);
    // An empty list gives an empty string here, not "0".
    EXPECT_TRUE(list->countDisplayString().isEmpty());
    EXPECT_EQ(list->placeholderStringForEmptyList(), text("_NoToDoObjectsFound"));

    // The title strip's button opens the picker over every record.
    ASSERT_EQ(list->buttons().size(), 1);
    auto* add = qobject_cast<Platform::Button*>(list->buttons().first());
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->title(), text("_AddNewEntryToToDo"));
    add->performClick();
    auto* picker = qobject_cast<ObjectSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->entityName(), QStringLiteral("BaseObject"));
    // Target and action name are what a real commit would use. pick() calls the same handler
    // directly, so these two checks link it to the picker.
    EXPECT_EQ(picker->commitTarget(), list);
    EXPECT_EQ(picker->commitAction(), QStringLiteral("addObjectToToDoWidgetDidCommit:"));
    BaseFloatingWidget::closeCurrentTopmostWidget();

    pick({Platform::toVariant(anna)});
    // The to-do has the record before settle() runs; the rows and the count are checked after it.
    EXPECT_EQ(objectsOfToDo(), QList<BaseObject*>{anna.get()});
    settle();
    EXPECT_EQ(list->numberOfRows(), 1);
    EXPECT_EQ(list->countDisplayString(), QStringLiteral("1"));
    // The same record again, with two others: still one entry each.
    const BaseObjectRef source = record("Source");
    // Anna is on the to-do already, so three chosen records add two: 1 + 2 = 3 entries, not 4.
    pick({Platform::toVariant(anna), Platform::toVariant(family), Platform::toVariant(source)});
    settle();
    EXPECT_EQ(objectsOfToDo().size(), 3);
    EXPECT_EQ(list->numberOfRows(), 3);
    EXPECT_EQ(list->countDisplayString(), QStringLiteral("3"));
    EXPECT_EQ(sheet->currentContentView(), page) << "the list follows without a rebuild";
    EXPECT_EQ(records(), list);

    // One undo takes back the whole second pick.
    undo.undo();
    settle();
    // Anna was part of the second pick too, but she came in with the first, so undoing the second
    // must not take her off.
    EXPECT_EQ(objectsOfToDo(), QList<BaseObject*>{anna.get()});
    EXPECT_EQ(list->numberOfRows(), 1);
    EXPECT_EQ(list->countDisplayString(), QStringLiteral("1"));
}

// Each row shows the record's icon, label mark and description; its menu
// opens the record or takes it off the to-do, and a double click opens it.
TEST_F(ToDoSheetSectionsTest, RowsAndTheirMenus)
{
    toDo->addObjectsToToDo({Platform::ManagedObjectRef(anna.get()), Platform::ManagedObjectRef(family.get())});
    show(toDo);
    Records* list = records();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->numberOfRows(), 2);
    ASSERT_EQ(list->numberOfColumns(), 3);
    EXPECT_EQ(list->spaceForRowButtonsAtRight(), 28);
    // Rows are addressed by their record and not by an index, here and in the calls below.
    const QVariant row = Platform::toVariant(anna);
    EXPECT_EQ(list->valueForRowWithRepresentedObject(row, 2), anna->objectDescription());
    EXPECT_EQ(list->controlClassForRowWithRepresentedObject(row, 0), QStringLiteral("EditSheetListImageControl"));
    EXPECT_EQ(list->controlClassForRowWithRepresentedObject(row, 1), QStringLiteral("EditSheetListImageControl"));
    EXPECT_EQ(list->controlClassForRowWithRepresentedObject(row, 2), QStringLiteral("EditSheetListLabelControl"));
    EXPECT_FALSE(list->headerImageForColumn(0).isNull());
    EXPECT_FALSE(list->headerImageForColumn(1).isNull());
    EXPECT_EQ(list->headerTitleForColumn(2),
              Platform::localizedString(QStringLiteral("_Common_Description"), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore")));
    // The two icon columns are 24 wide whatever the list's width, and the description takes the
    // rest. At 200 that is 24 / 200 = 0.12 twice and 1 - 48 / 200 = 0.76.
    for (const qint64 width : {200, 500}) {
        EXPECT_FLOAT_EQ(list->columnWidthPercentageOfColumn(0, width), 24.0f / float(width));
        EXPECT_FLOAT_EQ(list->columnWidthPercentageOfColumn(1, width), 24.0f / float(width));
        EXPECT_FLOAT_EQ(list->columnWidthPercentageOfColumn(2, width), 1.0f - 48.0f / float(width));
    }

    // Edit and double click ask the pane to open the record.
    ASSERT_TRUE(Platform::Menu::performActionForItem(rowMenuItem(family, "_EditEntryButton")));
    // The menu was used on the family and the double click goes to Anna, so the two requests can
    // be told apart by their order.
    list->rowWithRepresentedObjectHasBeenDoubleClicked(row);
    ASSERT_EQ(pane.editRequests.size(), 2);
    EXPECT_TRUE(Platform::isSameObject(pane.editRequests.at(0), Platform::toVariant(family)));
    EXPECT_TRUE(Platform::isSameObject(pane.editRequests.at(1), row));

    // Remove takes the record off the to-do and keeps the record.
    ASSERT_TRUE(Platform::Menu::performActionForItem(rowMenuItem(family, "_RemoveEntryButton")));
    // The to-do has changed at once, but the row disappears only after settle(), so the list is
    // checked later than the model.
    EXPECT_EQ(objectsOfToDo(), QList<BaseObject*>{anna.get()});
    EXPECT_FALSE(family->isDeleted());
    settle();
    EXPECT_EQ(list->numberOfRows(), 1);
    EXPECT_EQ(list->findRowForRepresentedObject(Platform::toVariant(family)), nullptr);
    ASSERT_TRUE(Platform::Menu::performActionForItem(rowMenuItem(anna, "_RemoveEntryButton")));
    settle();
    EXPECT_EQ(list->numberOfRows(), 0);
    EXPECT_TRUE(list->countDisplayString().isEmpty());
    // Two removals came before this and one row returns. Had they shared an undo step, two rows
    // would be back.
    undo.undo();
    settle();
    EXPECT_EQ(list->numberOfRows(), 1) << "each removal is one undo step";
}

// A page that is gone no longer follows its to-do; the new page follows its own.
TEST_F(ToDoSheetSectionsTest, ReplacedPageStopsWatching)
{
    Platform::Ref<ToDo> other = makeToDo(QStringLiteral("Other"));
    show(toDo);
    // Rebuilds the sheet for another to-do, so the first one's page is replaced while that to-do
    // lives on and can still change.
    show(other);
    Records* list = records();
    ASSERT_NE(list, nullptr);
    // Makes sure the list belongs to the new page; on the old one the checks below would mean
    // something else.
    ASSERT_EQ(list->toDo(), other.get());
    toDo->addObjectsToToDo({Platform::ManagedObjectRef(anna.get())});
    settle();
    EXPECT_EQ(list->numberOfRows(), 0);
    // The counterpart to the check above: the row that appears here shows that the watcher works,
    // so the 0 before it was not just a list that follows nothing.
    other->addObjectsToToDo({Platform::ManagedObjectRef(family.get())});
    settle();
    EXPECT_EQ(list->numberOfRows(), 1);
}

// Without any to-do the sheet shows the text and the pane's button.
TEST_F(ToDoSheetSectionsTest, PlaceholderShowsTheTextAndThePanesButton)
{
    // Built directly, without a sheet. The pane is the button's target, and the colon in the
    // action name stands for the one argument that createToDo takes.
    EditToDoSheetPaneNoToDoPlaceholderView placeholder(&pane, QStringLiteral("createToDo:"), text("_EditToDoSheet_CreateToDoButton"));
    EXPECT_EQ(placeholder.placeholderText(), text("_EditToDoSheet_NoToDoPresentMessage"));
    // If a missing entry came back as its own key, both sides of the comparison before this one
    // would be that key and it would still pass. This check rules that out.
    EXPECT_NE(placeholder.placeholderText(), QStringLiteral("_EditToDoSheet_NoToDoPresentMessage")) << "the table has the text";
    ASSERT_NE(placeholder.button(), nullptr);
    EXPECT_EQ(placeholder.button()->title(), text("_EditToDoSheet_CreateToDoButton"));
    placeholder.button()->performClick();
    EXPECT_EQ(pane.createRequests, 1);
}

} // namespace ToDoSheetSectionsTestFile

#include "ToDoSheetSectionsTest.moc"
