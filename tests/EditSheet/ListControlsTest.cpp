/*
 * Drives the cell controls of an edit sheet's list section with simulated keys, clicks and focus
 * changes, and checks what they show and what they store. The tests and the list under test share
 * one model(): a test fills it with rows, column classes and values, then calls showList(), which
 * shows a page holding a CellsList. Cells read their values through the list from the model, and
 * an edit travels back through setValueOfRowWithRepresentedObject into model().edits, which the
 * tests compare with what they expect. The model has to be filled before showList(), because the
 * list's shape comes from it. Later changes to the values show only after a reload, either called
 * directly or reached by advancing the test clock past the delay.
 */
#include "EditSheetFixture.h"

#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/DateCheckTextField.h"
#include "Classes/Foundation/DatePickerWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/FunctionPanes/PathPaneContainerWindow.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/MultiLineTextField.h"
#include "Platform/UI/ScrollView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextEdit>

#include <functional>

namespace ListControlsTestFile {

using EditSheetFixtureDetail::newRootObject;
using EditSheetFixtureDetail::SheetFixture;

// One stored edit, as the list hands it to its subclass.
struct Edit {
    QVariant value;
    // The represented object of the edited row, which in this model is the same string as its key
    // in CellsModel::rows.
    QString row;
    qint64 column;
    // Lets whole lists of edits be compared at once, so a missing, extra or misordered edit fails
    // a test just as a wrong value does.
    bool operator==(const Edit& other) const = default;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Edit; without it a failed comparison could not show the fields in readable form. An empty string
// and an invalid value print alike, as both turn into empty text.
void PrintTo(const Edit& edit, std::ostream* os)
{
    *os << "Edit(" << edit.value.toString().toStdString() << ", " << edit.row.toStdString() << ", " << edit.column
        << ')';
}

// The model behind the test list: rows keyed by strings, one value per
// column, the cells' class names, and the edits the list was handed.
struct CellsModel {
    // The order here is the order of the rows in the list. Each string is both the row's
    // represented object and its key in values, so the strings must be distinct.
    QStringList rows;
    // One class name per column, used for every row; the length of this list is also the number of
    // columns.
    QStringList columnClasses;
    // The inner list is indexed by column. It may be shorter than the number of columns, or the
    // row may be missing, and the cell then reads an invalid QVariant.
    QHash<QString, QVariantList> values;
    // Grows in the order the edits arrive and is not emptied by a reload, so a test either clears
    // it between steps or looks only at its tail.
    QList<Edit> edits;
    // As a section observing its model would: an edit reloads 0.01 s later.
    bool reloadAfterEdit = true;
    // Called with the cell, the row's key and the column whenever the list configures a cell. Left
    // empty, cells keep their own defaults.
    std::function<void(BaseEditSheetListControl*, const QString&, qint64)> configure;
};

// The sheet creates the list from its registered class name, so a test cannot hand it a model
// through a constructor; this one instance is how both reach the same data. It outlives the single
// test, which is why SetUp and TearDown both reset it.
CellsModel& model()
{
    static CellsModel cells;
    return cells;
}

// A list section over model(): no headers, equal columns.
class CellsList : public BaseEditSheetListContentSubView {
    Q_OBJECT
public:
    QString title() const override { return QStringLiteral("Cells"); }
    qint64 numberOfRows() const override { return model().rows.size(); }
    qint64 numberOfColumns() const override { return model().columnClasses.size(); }
    bool shouldShowHeaders() const override { return false; }
    QVariant representedObjectForRow(qint64 row) const override { return model().rows.value(row); }
    QString controlClassForRowWithRepresentedObject(const QVariant&, qint64 column) const override
    {
        return model().columnClasses.value(column);
    }
    void configureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column) override
    {
        // A test's hook gets the control as its base type and has to cast it, so it must look at
        // the column whenever the columns have different classes.
        if (model().configure) model().configure(control, object.toString(), column);
    }
    float columnWidthPercentageOfColumn(qint64, qint64) const override
    {
        return 1.0f / float(model().columnClasses.size());
    }
    QVariant valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override
    {
        // Both lookups fall back to a default: an unknown row gives an empty list, and a column
        // past the end of a list gives an invalid QVariant. Neither adds anything to the model.
        return model().values.value(object.toString()).value(column);
    }
    void setValueOfRowWithRepresentedObject(const QVariant& value, const QVariant& object, qint64 column) override
    {
        // Recorded without comparing it with the stored value, so an edit that changes nothing
        // still appears here. The tests that expect no edit rely on that.
        model().edits.append({value, object.toString(), column});
        // The index operator creates the row if it is missing, and the loop then pads it up to the
        // edited column. With one value stored and an edit in column 2, two invalid values are
        // appended, the size becomes 3, and index 2 can be assigned.
        QVariantList& row = model().values[object.toString()];
        while (row.size() <= column) row.append(QVariant());
        row[column] = value;
        // The new value is already in the model at this point, so the reload that follows reads it
        // back into the cells. Tests that need to see a cell's own state between steps switch this
        // off.
        if (model().reloadAfterEdit) delayedReloadData();
    }
    // The model announces no changes, so there is nothing to observe and the first fill is a plain
    // reload. A test that alters model().values afterwards has to call reloadData() itself.
    void bindContentViews() override { reloadData(); }
};

// A click target for the image and label cells.
class ClickTarget : public QObject {
    Q_OBJECT
public:
    // The cells are given their action as the text "cellClicked:", so this method has to be
    // reachable by name through the meta-object. The argument is the cell that was clicked.
    Q_INVOKABLE void cellClicked(QObject* sender) { senders.append(sender); }
    QList<QObject*> senders;
};

// Supplies the steps the tests share: showing the list, finding a cell by row and column, and
// typing or clicking as a user would. Each test starts from an empty model and with no menu
// chooser or cursor position left over from another.
class ListControlsTest : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        model() = CellsModel();
        // showList() names the section by string, and this ties that string to the C++ class. It
        // has to happen before a page is shown.
        EditSheetFixtureDetail::registerSection<CellsList>(QStringLiteral("CellsList"),
                                                           QStringLiteral("BaseEditSheetListContentSubView"));
    }
    void TearDown() override
    {
        // The chooser and the cursor position are set through static functions and would carry
        // over into the next test. A chooser left behind would go on answering menus there.
        Platform::Menu::setChooserForTesting({});
        Platform::View::setCursorPositionForTesting(std::nullopt);
        SheetFixture::TearDown();
        // Reset only after the base class has finished, so a list that lives until then still
        // finds its rows. It also drops the configure hook and whatever that captured.
        model() = CellsModel();
    }

    // Shows a page with the test list over model() and makes the window active.
    CellsList* showList()
    {
        delegate->classNames = {QStringLiteral("CellsList")};
        show(newRootObject());
        // The press() helper sends keys to the application's focus widget, and Qt reports one only
        // while a window of the application is active.
        QApplication::setActiveWindow(window.get());
        // Gives null when the page has no section or its first one is of another class, so callers
        // assert on the result before using it.
        return dynamic_cast<CellsList*>(page()->contentSubViews().value(0));
    }

    // Returns null for an unknown row, a column outside the row, or a cell of a class other than
    // T. One assertion in a test therefore also catches a control class name that produced the
    // wrong cell.
    template <class T>
    T* cell(CellsList* list, const QString& row, qint64 column) const
    {
        BaseEditSheetListContentSubViewRowView* rowView = list->findRowForRepresentedObject(row);
        return rowView ? qobject_cast<T*>(rowView->controls().value(column)) : nullptr;
    }

    // The receiver is looked up at the moment of the press, so a test has to move the focus to the
    // intended field first.
    static void press(int key, const QString& text = QString())
    {
        Testing::pressKey(QApplication::focusWidget(), key, text);
    }

    // A left click at the centre of widget (or at point, in Qt pixels).
    static void click(QWidget* widget, std::optional<QPointF> point = std::nullopt)
    {
        const QPointF at = point.value_or(QRectF(widget->rect()).center());
        // Press and release share one point, so the release falls inside the widget that was
        // pressed. The release below reports no held buttons, because the left one is already up
        // by then.
        QMouseEvent down(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        // sendEvent delivers the event before it returns, so whatever the press sets off has
        // happened before the release is built.
        QCoreApplication::sendEvent(widget, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &up);
    }

    // Replaces the whole text of a multi-line field by typing.
    static void retype(Platform::MultiLineTextField* field, const QString& text)
    {
        // With everything selected the first typed character replaces the old text: "Berta" over
        // "Anna" shows "B", then "Be". Typing an empty text would send no key and keep the old
        // one, hence the Backspace.
        field->textView()->selectAll();
        if (text.isEmpty()) Testing::pressKey(field->textView(), Qt::Key_Backspace);
        else Testing::typeText(field->textView(), text);
    }
    static void retype(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        if (text.isEmpty()) Testing::pressKey(field, Qt::Key_Backspace);
        else Testing::typeText(field, text);
    }
};

} // namespace ListControlsTestFile

using ListControlsTestFile::CellsList;
using ListControlsTestFile::ClickTarget;
using ListControlsTestFile::Edit;
using ListControlsTestFile::ListControlsTest;
using ListControlsTestFile::model;

// Runs one field through a chain of steps, each starting from the text the step before left
// behind. The comparison is with the last stored text: once "Berta" is stored, a second Return on
// it stores nothing.
TEST_F(ListControlsTest, TextFieldCellStoresAnEditWhenEditingEndsAndOnlyWhenTheTextChanged)
{
    model().rows = {QStringLiteral("r1")};
    // The second column gives the focus a place to go, so that a step can end an edit without
    // Return.
    model().columnClasses = {QStringLiteral("EditSheetListTextFieldControl"), QStringLiteral("EditSheetListTextFieldControl")};
    model().values[QStringLiteral("r1")] = {QStringLiteral("Anna"), QStringLiteral("Berg")};
    // Without reloads between the steps, so each step sees the cell's own
    // last value.
    model().reloadAfterEdit = false;
    CellsList* list = showList();
    ASSERT_NE(list, nullptr);
    auto* given = cell<EditSheetListTextFieldControl>(list, QStringLiteral("r1"), 0);
    auto* surname = cell<EditSheetListTextFieldControl>(list, QStringLiteral("r1"), 1);
    ASSERT_TRUE(given && surname);
    EXPECT_EQ(given->textField()->stringValue(), "Anna");
    EXPECT_EQ(given->keyView(), given->textField());

    struct Step {
        const char* name;
        QString typed;            // replaces the text; null: leave it as it is
        int endKey;               // Qt::Key_Return, or 0 for the focus moving away
        QList<Edit> newEdits;
    };
    // A null QString() and an empty QStringLiteral("") mean different things in these steps: the
    // first leaves the text alone, the second clears the field. The order matters, since the steps
    // that expect no edit repeat the text of the step before them.
    const QList<Step> steps = {
        {"typing alone stores nothing until Return", QStringLiteral("Berta"), Qt::Key_Return,
         {{QStringLiteral("Berta"), QStringLiteral("r1"), 0}}},
        {"Return again on the same text", QString(), Qt::Key_Return, {}},
        {"the focus leaving with a new text", QStringLiteral("Carla"), 0, {{QStringLiteral("Carla"), QStringLiteral("r1"), 0}}},
        {"the focus leaving with the text unchanged", QString(), 0, {}},
        {"emptied: reported once, as an empty string", QStringLiteral(""), 0, {{QStringLiteral(""), QStringLiteral("r1"), 0}}},
        {"empty again: nothing", QString(), Qt::Key_Return, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The edits pile up over the steps, so only the tail counts for each one. After the first
        // step one edit is stored, and the second step then looks at mid(1), which has to be
        // empty.
        const QList<Edit> before = model().edits;
        ASSERT_TRUE(window->makeFirstResponder(given->textField()));
        // This has to test for null rather than for empty, or the step that clears the field would
        // be skipped.
        if (!step.typed.isNull()) {
            retype(given->textField(), step.typed);
            EXPECT_EQ(model().edits, before) << "no edit while typing";
        }
        if (step.endKey) press(step.endKey, QStringLiteral("\r"));
        else ASSERT_TRUE(window->makeFirstResponder(surname->textField()));
        EXPECT_EQ(model().edits.mid(before.size()), step.newEdits);
        EXPECT_EQ(given->value().toString(), given->textField()->stringValue());
    }
    EXPECT_TRUE(given->value().isValid()) << "an empty field answers an empty string, not none";

    // A value set from outside shows once the field is not being edited.
    ASSERT_TRUE(window->makeFirstResponder(surname->textField()));
    model().values[QStringLiteral("r1")][0] = QStringLiteral("Dora");
    list->reloadData();
    EXPECT_EQ(given->textField()->stringValue(), "Dora");
    EXPECT_EQ(given->latestValue(), QVariant(QStringLiteral("Dora")));
}

// The model is changed to "1800", which is neither the first value nor the typed text, so what the
// field shows tells whether the typing or the reload won.
TEST_F(ListControlsTest, AReloadWhileTheUserTypesLeavesTheTypedTextAlone)
{
    struct Case {
        const char* cellClass;
        QString typed;
        // Each of these accessors casts to the class named in cellClass of the same case, so the
        // two must be changed together.
        std::function<QString(BaseEditSheetListControl*)> shown;
        std::function<QWidget*(BaseEditSheetListControl*)> field;
    };
    const Case cases[] = {
        {"EditSheetListTextFieldControl", QStringLiteral("Dora"),
         [](BaseEditSheetListControl* c) { return static_cast<EditSheetListTextFieldControl*>(c)->textField()->stringValue(); },
         [](BaseEditSheetListControl* c) -> QWidget* { return static_cast<EditSheetListTextFieldControl*>(c)->textField(); }},
        {"EditSheetListDateControl", QStringLiteral("12 May 1950"),
         [](BaseEditSheetListControl* c) { return static_cast<EditSheetListDateControl*>(c)->textField()->stringValue(); },
         [](BaseEditSheetListControl* c) -> QWidget* { return static_cast<EditSheetListDateControl*>(c)->textField(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cellClass);
        // Both cases run within one fixture, so the model is emptied by hand here. Edits left by
        // the first case would otherwise fail the check that typing alone stores nothing.
        model() = ListControlsTestFile::CellsModel();
        model().reloadAfterEdit = false;
        model().rows = {QStringLiteral("r1"), QStringLiteral("r2")};
        model().columnClasses = {QString::fromLatin1(c.cellClass)};
        model().values[QStringLiteral("r1")] = {QStringLiteral("1900")};
        model().values[QStringLiteral("r2")] = {QStringLiteral("1901")};
        CellsList* list = showList();
        ASSERT_NE(list, nullptr);
        auto* edited = list->findRowForRepresentedObject(QStringLiteral("r1"))->controls().value(0);
        auto* other = list->findRowForRepresentedObject(QStringLiteral("r2"))->controls().value(0);
        ASSERT_TRUE(edited && other);
        QWidget* field = c.field(edited);

        ASSERT_TRUE(window->makeFirstResponder(field));
        // The kind of the field is found at run time, because the two retype() overloads select
        // the old text in different ways.
        if (auto* lineEdit = qobject_cast<QLineEdit*>(field)) retype(lineEdit, c.typed);
        else retype(qobject_cast<Platform::MultiLineTextField*>(field), c.typed);
        // Another change of the model reloads the list meanwhile.
        model().values[QStringLiteral("r1")][0] = QStringLiteral("1800");
        list->reloadData();
        EXPECT_EQ(c.shown(edited), c.typed);
        EXPECT_TRUE(model().edits.isEmpty());

        // Leaving the field stores what was typed ...
        ASSERT_TRUE(window->makeFirstResponder(c.field(other)));
        // Storing the typed text has overwritten the "1800" in the model, so it is put back before
        // the reload that should show it.
        EXPECT_EQ(model().edits, (QList<Edit>{{c.typed, QStringLiteral("r1"), 0}}));
        // ... and the next reload shows the list's value again.
        model().values[QStringLiteral("r1")][0] = QStringLiteral("1800");
        list->reloadData();
        EXPECT_EQ(c.shown(edited), "1800");
    }
}

// Unlike the single-line cell, this one hands over its whole text after every key. The delayed
// reload therefore runs while the field is still being edited and must not disturb it.
TEST_F(ListControlsTest, MultiLineCellStoresEveryKeystrokeAndReturnBreaksTheLine)
{
    model().rows = {QStringLiteral("note")};
    model().columnClasses = {QStringLiteral("EditSheetListTextControl")};
    model().values[QStringLiteral("note")] = {QString()};
    model().configure = [](BaseEditSheetListControl* control, const QString&, qint64) {
        static_cast<EditSheetListTextControl*>(control)->setPlaceholder(QStringLiteral("Add a note"));
    };
    CellsList* list = showList();
    ASSERT_NE(list, nullptr);
    auto* note = cell<EditSheetListTextControl>(list, QStringLiteral("note"), 0);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->placeholder(), "Add a note");
    BaseEditSheetListContentSubViewRowView* row = note->rowView();
    // Both heights are taken while the note is empty, as the measure for the growth checked at the
    // end.
    const qreal oneLineHeight = row->frame().height();
    const qreal sectionHeight = list->frame().height();

    ASSERT_TRUE(window->makeFirstResponder(note->textField()));
    QTextEdit* editor = note->textField()->textView();
    Testing::typeText(editor, QStringLiteral("ab"));
    // Letting the delay pass here makes the reload happen between two keystrokes. Without it the
    // keys would arrive in one run and the insertion point would not be tested against a reload.
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    Testing::pressKey(editor, Qt::Key_Return, QStringLiteral("\r"));
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    Testing::typeText(editor, QStringLiteral("c"));
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);

    QList<Edit> expected;
    // Four keys give four edits, each with the complete text so far. Return is sent as "\r" but
    // stored as "\n".
    for (const char* text : {"a", "ab", "ab\n", "ab\nc"}) expected.append({QString::fromLatin1(text), QStringLiteral("note"), 0});
    EXPECT_EQ(model().edits, expected);
    EXPECT_TRUE(note->textField()->isEditing()) << "Return did not end the edit";
    // The reloads after the keystrokes found the same text and left the
    // insertion point at the end.
    EXPECT_EQ(editor->textCursor().position(), 4);
    // Two lines: the row and the section grew with the text.
    EXPECT_GT(row->frame().height(), oneLineHeight);
    EXPECT_GT(list->frame().height(), sectionHeight);
    EXPECT_EQ(row->frame().height(), note->minimumRequiredHeightForWidth(qint64(note->frame().width())));

    // A value set from outside replaces the text.
    note->setValue(QStringLiteral("x\r\ny"));
    // The pair "\r\n" counts as one line break, so three characters remain of the four that were
    // set.
    EXPECT_EQ(note->textField()->stringValue(), "x\ny");
    note->setValue(QVariant());
    EXPECT_EQ(note->textField()->stringValue(), "");
}

TEST_F(ListControlsTest, PopUpAndCheckBoxCellsStoreWhatIsChosenAndShowTheListsValue)
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    auto* menu = new Platform::Menu;
    // The tags differ from the positions 0, 1 and 2, so a cell that stored the item's index
    // instead of its tag would fail. Only one item has an icon, which lets the title's position be
    // compared with and without one.
    for (const auto& [title, tag] : {std::pair{"Birth", 10}, std::pair{"Death", 20}, std::pair{"Burial", 30}}) {
        Platform::MenuItem* item = menu->addItemWithTitle(QString::fromLatin1(title), QString(), QString());
        item->setTag(tag);
        if (tag == 30) item->setImage(icon);
    }
    model().rows = {QStringLiteral("e1")};
    model().columnClasses = {QStringLiteral("EditSheetListPopUpMenuControl"), QStringLiteral("EditSheetListCheckboxControl")};
    model().values[QStringLiteral("e1")] = {20, false};
    model().configure = [menu](BaseEditSheetListControl* control, const QString&, qint64 column) {
        // The hook also runs for the checkbox in column 1, where this cast would be wrong.
        if (column == 0) static_cast<EditSheetListPopUpMenuControl*>(control)->setMenu(menu);
    };
    CellsList* list = showList();
    ASSERT_NE(list, nullptr);
    auto* popUp = cell<EditSheetListPopUpMenuControl>(list, QStringLiteral("e1"), 0);
    auto* checkBox = cell<EditSheetListCheckboxControl>(list, QStringLiteral("e1"), 1);
    ASSERT_TRUE(popUp && checkBox);
    EXPECT_EQ(popUp->popUpButton()->titleOfSelectedItem(), "Death");
    EXPECT_EQ(popUp->value(), QVariant(qint64(20)));
    EXPECT_EQ(checkBox->button()->state(), 0);
    EXPECT_EQ(popUp->keyView(), nullptr);
    EXPECT_EQ(checkBox->keyView(), nullptr);

    // Choosing an item stores its tag; the title moves right for its icon.
    Platform::Menu::setChooserForTesting([](Platform::Menu* shown) { return shown->itemWithTag(30); });
    // The chooser answers in place of the user, so the click gets an item without a menu waiting
    // for input.
    click(popUp->popUpButton());
    // Runs the delayed reload, after which the cell shows the 30 it reads back from the model and
    // not just its own choice.
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(model().edits, (QList<Edit>{{qint64(30), QStringLiteral("e1"), 0}}));
    const QRectF bounds = popUp->popUpButton()->bounds();
    // Without an icon the title starts at 2, as checked further down, so the 16-point icon moves
    // it by 21.
    EXPECT_EQ(popUp->popUpButton()->titleRectForBounds(bounds).x(), 23);
    // Dismissing the menu chooses nothing and stores nothing.
    Platform::Menu::setChooserForTesting([](Platform::Menu*) { return nullptr; });
    click(popUp->popUpButton());
    EXPECT_EQ(model().edits.size(), 1);

    // Each click on the box stores its new state.
    model().edits.clear();
    click(checkBox->button());
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    // The reload after the first click has already passed, so this click starts from the stored
    // true and has to give false.
    click(checkBox->button());
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(model().edits, (QList<Edit>{{true, QStringLiteral("e1"), 1}, {false, QStringLiteral("e1"), 1}}));

    // Values from outside: the item of the tag, the box's state.
    model().values[QStringLiteral("e1")] = {10, true};
    // "Birth" has no icon, so this reload also has to undo the title's shift that "Burial" caused.
    list->reloadData();
    EXPECT_EQ(popUp->popUpButton()->titleOfSelectedItem(), "Birth");
    EXPECT_EQ(popUp->popUpButton()->titleRectForBounds(bounds).x(), 2);
    EXPECT_EQ(checkBox->button()->state(), 1);
    EXPECT_EQ(checkBox->value(), QVariant(true));
    // The menu was created by the test and only lent to the cell through the configure hook. It
    // goes last because clicks and reloads still need its items.
    delete menu;
}

// Validity only marks the text and does not hold it back: "32 May 1950" is stored exactly as typed
// although dateIsValid() is false. An empty field counts as valid.
TEST_F(ListControlsTest, DateCellStoresTheTextAsTypedAndMarksTextsThatAreNoDate)
{
    struct Case {
        const char* typed;
        bool valid;
    };
    // Each text differs from the one before it, and the first from the stored "1900", so every
    // pass is a real change and has to give exactly one edit.
    const Case cases[] = {
        {"12 May 1950", true},
        {"ABT 1950", true},
        {"32 May 1950", false},
        {"not a date", false},
        {"", true},
    };
    model().reloadAfterEdit = false;
    // The second row is there to take the focus, which ends the edit in the first.
    model().rows = {QStringLiteral("birth"), QStringLiteral("death")};
    model().columnClasses = {QStringLiteral("EditSheetListDateControl")};
    model().values[QStringLiteral("birth")] = {QStringLiteral("1900")};
    model().values[QStringLiteral("death")] = {QString()};
    CellsList* list = showList();
    ASSERT_NE(list, nullptr);
    auto* birth = cell<EditSheetListDateControl>(list, QStringLiteral("birth"), 0);
    auto* death = cell<EditSheetListDateControl>(list, QStringLiteral("death"), 0);
    ASSERT_TRUE(birth && death);
    EXPECT_EQ(birth->keyView(), birth->textField());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        model().edits.clear();
        ASSERT_TRUE(window->makeFirstResponder(birth->textField()));
        retype(birth->textField(), QString::fromUtf8(c.typed));
        ASSERT_TRUE(window->makeFirstResponder(death->textField()));
        EXPECT_EQ(model().edits, (QList<Edit>{{QString::fromUtf8(c.typed), QStringLiteral("birth"), 0}}));
        EXPECT_EQ(birth->textField()->dateIsValid(), c.valid);
    }

    // A date picked in the calendar is stored like a typed one.
    model().edits.clear();
    DateCheckTextField* field = birth->textField();
    // Takes the place of a pick in the calendar, without opening one. The lambda only writes the
    // text into the field, yet one edit must reach the list, so the commit has to report the
    // change as well.
    DateCheckFieldSupport::commitPickedDate(field, DateCheckFieldSupport::BindingRecord(), QStringLiteral("3 Jun 1911"),
                                            field, [field](const QString& date) { field->setStringValue(date); });
    EXPECT_EQ(model().edits, (QList<Edit>{{QStringLiteral("3 Jun 1911"), QStringLiteral("birth"), 0}}));
}

TEST_F(ListControlsTest, DatePickerButtonShowsOnlyWhileThePointerIsOverTheDateCell)
{
    model().rows = {QStringLiteral("birth")};
    // The label gives the pointer somewhere to go that is outside the date cell but in the same
    // row.
    model().columnClasses = {QStringLiteral("EditSheetListDateControl"), QStringLiteral("EditSheetListLabelControl")};
    model().values[QStringLiteral("birth")] = {QStringLiteral("1900"), QStringLiteral("Birth")};
    CellsList* list = showList();
    ASSERT_NE(list, nullptr);
    auto* date = cell<EditSheetListDateControl>(list, QStringLiteral("birth"), 0);
    auto* label = cell<EditSheetListLabelControl>(list, QStringLiteral("birth"), 1);
    ASSERT_TRUE(date && label);
    ASSERT_NE(date->textField()->datePickerButton(), nullptr);
    // The button exists from the start and is hidden by its transparency alone, so the tests look
    // at its alpha value and not at whether it is there.
    EXPECT_EQ(date->textField()->alphaValueOfPickerButton(), 0.0f);

    Platform::View::setCursorPositionForTesting(date->mapToGlobal(date->rect().center()));
    // The clock is moved on before the alpha is read, so that a gradual change has arrived at its
    // final value.
    Testing::advance(1);
    EXPECT_EQ(date->textField()->alphaValueOfPickerButton(), 1.0f);
    Platform::View::setCursorPositionForTesting(label->mapToGlobal(label->rect().center()));
    Testing::advance(1);
    EXPECT_EQ(date->textField()->alphaValueOfPickerButton(), 0.0f);
}

TEST_F(ListControlsTest, LabelCellReadsAStringOrAMapWithLabelAndIcon)
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    struct Case {
        const char* name;
        QVariant value;
        QString label;
        bool hasIcon;
    };
    // Only real strings become the label: neither the 7 inside a map nor the plain 42 is turned
    // into text, though the icon beside the 7 is still used. Cases with an icon are followed by
    // cases without one, so an icon left over from the previous value would be noticed.
    const Case cases[] = {
        {"a string", QStringLiteral("Anna Berg"), QStringLiteral("Anna Berg"), false},
        {"a map with label and icon",
         QVariantMap{{QStringLiteral("label"), QStringLiteral("Witness")}, {QStringLiteral("icon"), icon}},
         QStringLiteral("Witness"), true},
        {"a map without icon", QVariantMap{{QStringLiteral("label"), QStringLiteral("Godparent")}},
         QStringLiteral("Godparent"), false},
        {"a map whose label is no string", QVariantMap{{QStringLiteral("label"), 7}, {QStringLiteral("icon"), icon}},
         QString(), true},
        {"a number", 42, QString(), false},
        {"none", QVariant(), QString(), false},
    };
    model().rows = {QStringLiteral("a")};
    model().columnClasses = {QStringLiteral("EditSheetListLabelControl")};
    model().values[QStringLiteral("a")] = {QStringLiteral("start")};
    CellsList* list = showList();
    ASSERT_NE(list, nullptr);
    auto* label = cell<EditSheetListLabelControl>(list, QStringLiteral("a"), 0);
    ASSERT_NE(label, nullptr);
    const QRectF content = label->rectForContent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model().values[QStringLiteral("a")] = {c.value};
        list->reloadData();
        EXPECT_EQ(label->labelString(), c.label);
        EXPECT_EQ(label->icon().isNull(), !c.hasIcon);
        // A label is only shown and never edited, so it answers no value even while it displays
        // text.
        EXPECT_FALSE(label->value().isValid());
        // With an icon the text starts 20 points further right.
        EXPECT_EQ(label->label()->frame(), c.hasIcon ? content.adjusted(20, 0, 0, 0) : content);
        // Since y grows upwards in the cell, the top of the content is its y plus its height. For
        // a content rect at y 0 that is 20 high, the 16-point box starts at y 4.
        if (c.hasIcon) {
            // The icon box hangs from the content's top left (the cell is not flipped).
            EXPECT_EQ(label->iconRect(), QRectF(content.x(), content.y() + content.height() - 16, 16, 16));
        }
    }
    EXPECT_EQ(label->keyView(), nullptr);

    // Placeholder colouring: light grey text, the icon at 30 %.
    label->setValue(QVariantMap{{QStringLiteral("label"), QStringLiteral("Add a witness")}, {QStringLiteral("icon"), icon}});
    label->setHasPlaceholderColoring(true);
    EXPECT_EQ(label->label()->textColor(), Platform::Colors::lightGrayColor());
    EXPECT_FLOAT_EQ(label->iconOpacity(), 0.3f);
    // Draws the cell afresh on each call and reads the pixel in the middle of the icon, so it has
    // to be called after the colouring has been changed. The grabbed image counts y from the top,
    // hence the conversion.
    const auto iconPixel = [label] {
        const QRectF box = label->iconRect();
        // The cell is not flipped: from the top, the box starts at its inset.
        const QPointF centre(box.center().x(), label->bounds().height() - box.center().y());
        return label->grab().toImage().pixelColor(centre.toPoint());
    };
    const QColor faint = iconPixel();
    label->setHasPlaceholderColoring(false);
    EXPECT_EQ(label->label()->textColor(), Platform::Colors::blackColor());
    EXPECT_FLOAT_EQ(label->iconOpacity(), 1.0f);
    const QColor full = iconPixel();
    // The icon is pure blue, so its red part is close to 0 when fully opaque. At 30 % over white
    // the background would add 0.7 × 255, about 179, which is why the faint pixel must exceed 100.
    EXPECT_EQ(full.blue(), 255);
    EXPECT_LT(full.red(), 10);
    EXPECT_GT(faint.red(), 100) << "the icon drawn at 30 % over a light background";

    // A label truncates its one line in the middle.
    label->setValue(QStringLiteral("Johann %1 Ernstthal").arg(QStringLiteral("Friedrich Wilhelm ").repeated(20)));
    const QString shown = label->label()->shownString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Johann")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Ernstthal")));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
}

TEST_F(ListControlsTest, ClicksOnImageAndLabelCellsGoToTheirTargetAndStoreNothing)
{
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::darkGreen);
    ClickTarget target;
    model().rows = {QStringLiteral("m1")};
    model().columnClasses = {QStringLiteral("EditSheetListImageControl"), QStringLiteral("EditSheetListLabelControl")};
    model().values[QStringLiteral("m1")] = {picture, QStringLiteral("Portrait")};
    CellsList* list = showList();
    ASSERT_NE(list, nullptr);
    auto* image = cell<EditSheetListImageControl>(list, QStringLiteral("m1"), 0);
    auto* label = cell<EditSheetListLabelControl>(list, QStringLiteral("m1"), 1);
    ASSERT_TRUE(image && label);
    EXPECT_EQ(image->image().size(), picture.size());
    // Fitted into the content rect, keeping its proportions, against its top edge.
    const QRectF content = image->rectForContent();
    const QRectF drawn = image->imageRect();
    // The image rect also has y growing upwards, so top() is its lower edge on screen and adding
    // the height gives the upper one.
    EXPECT_EQ(drawn.top() + drawn.height(), content.top() + content.height());
    // The picture is 40 by 20, hence the ratio 2. The tolerance allows for a fitted size that is
    // not exactly in proportion.
    EXPECT_NEAR(drawn.width() / drawn.height(), 2.0, 0.15);

    // Without a target a click goes on to the row.
    click(image);
    click(label);
    EXPECT_TRUE(target.senders.isEmpty());

    image->setTarget(&target);
    image->setAction(QStringLiteral("cellClicked:"));
    label->setTarget(&target);
    label->setAction(QStringLiteral("cellClicked:"));
    click(image);
    click(label);
    // Both clicks arrive in order, and each cell passes itself as the sender, which lets one
    // target serve several cells.
    EXPECT_EQ(target.senders, (QList<QObject*>{image, label}));
    // A target that does not answer the action gets nothing.
    label->setAction(QStringLiteral("noSuchAction:"));
    click(label);
    // Still the two senders from before: an action name the target does not know neither calls
    // another method nor fails.
    EXPECT_EQ(target.senders.size(), 2);
    EXPECT_TRUE(model().edits.isEmpty());

    // Something that is no image draws nothing.
    image->setValue(QStringLiteral("not an image"));
    EXPECT_TRUE(image->imageRect().isEmpty());
    EXPECT_FALSE(image->value().isValid());
}

TEST_F(ListControlsTest, TextCellsNeedTheHeightOfTheirWrappedText)
{
    // The date cell keeps 30 points for its calendar button, the text field
    // 12: the date cell needs 18 points more for the same line.
    model().rows = {QStringLiteral("r")};
    model().columnClasses = {QStringLiteral("EditSheetListTextFieldControl"), QStringLiteral("EditSheetListDateControl"),
                             QStringLiteral("EditSheetListLabelControl")};
    const QString text = QStringLiteral("between 1 January 1900 and 31 December 1910");
    model().values[QStringLiteral("r")] = {text, text, text};
    CellsList* list = showList();
    ASSERT_NE(list, nullptr);
    auto* field = cell<EditSheetListTextFieldControl>(list, QStringLiteral("r"), 0);
    auto* date = cell<EditSheetListDateControl>(list, QStringLiteral("r"), 1);
    auto* label = cell<EditSheetListLabelControl>(list, QStringLiteral("r"), 2);
    ASSERT_TRUE(field && date && label);
    // The narrowest column in which a cell's text still takes one line.
    const auto oneLineWidth = [](const BaseEditSheetListControl* control) {
        // At 2000 the sample text fits on one line, and the width then shrinks until the height
        // changes. If a text fits at 300 and wraps at 299, the result is 300. A cell whose height
        // does not depend on the width would run down to 0, which is what the bound in the loop is
        // for.
        const qint64 oneLine = control->minimumRequiredHeightForWidth(2000);
        qint64 width = 2000;
        while (width > 0 && control->minimumRequiredHeightForWidth(width - 1) == oneLine) --width;
        return width;
    };
    EXPECT_GT(field->minimumRequiredHeightForWidth(60), field->minimumRequiredHeightForWidth(2000));
    EXPECT_EQ(field->minimumRequiredHeightForWidth(2000), date->minimumRequiredHeightForWidth(2000))
        << "the same font in both";
    // The 18 is the difference of the two margins, 30 - 12. It holds only while both cells use the
    // same font, which the check before this one makes sure of.
    EXPECT_EQ(oneLineWidth(date) - oneLineWidth(field), 18);

    // A label keeps one line (cut in the middle) unless it wraps; its icon
    // takes 20 more points of the width.
    EXPECT_EQ(label->minimumRequiredHeightForWidth(60), label->minimumRequiredHeightForWidth(2000));
    // Wrapping has to be on before oneLineWidth() is used on the label. While the label is cut to
    // one line its height stays the same at any width, and there would be no narrowest width to
    // find.
    label->setLineBreakMode(Platform::LineBreakMode::WordWrapping);
    EXPECT_GT(label->minimumRequiredHeightForWidth(60), label->minimumRequiredHeightForWidth(2000));
    // Measured before the icon is set, so that the difference below is the icon's share alone.
    const qint64 withoutIcon = oneLineWidth(label);
    label->setIcon(QImage(16, 16, QImage::Format_ARGB32));
    EXPECT_EQ(oneLineWidth(label) - withoutIcon, 20);
}

TEST_F(ListControlsTest, TextAndDateCellsScrollIntoViewWhenThePaneWindowFocusesTheirField)
{
    // Thirty rows make the page taller than the sheet, so the last row, "r29", lies outside the
    // visible part until something scrolls to it.
    for (int i = 0; i < 30; ++i) {
        const QString row = QStringLiteral("r%1").arg(i);
        model().rows << row;
        model().values[row] = {QStringLiteral("Name %1").arg(i), QStringLiteral("%1").arg(1900 + i)};
    }
    model().columnClasses = {QStringLiteral("EditSheetListTextFieldControl"), QStringLiteral("EditSheetListDateControl")};
    CellsList* list = showList();
    ASSERT_NE(list, nullptr);
    Platform::ScrollView* scrollView = sheet->currentScrollView();
    ASSERT_NE(scrollView, nullptr);
    // The cell's bounds are converted to the page's coordinates, in which the visible rect is
    // given. The whole cell must lie inside, so one that is partly cut off counts as not visible.
    const auto isVisible = [&](BaseEditSheetListControl* control) {
        const QRectF inPage = page()->convertRectFromView(control->bounds(), control);
        return scrollView->documentVisibleRect().contains(inPage);
    };
    auto* lastRow = list->findRowForRepresentedObject(QStringLiteral("r29"));
    ASSERT_NE(lastRow, nullptr);
    for (BaseEditSheetListControl* control : lastRow->controls()) {
        SCOPED_TRACE(control->metaObject()->className());
        // Both cells are in the same row, so the pass for the first one leaves the second in view
        // as well. Without scrolling back, the second pass would start with its cell already
        // visible.
        page()->scrollPoint(QPointF(0, 0));
        ASSERT_FALSE(isVisible(control)) << "the page is taller than the sheet";
        // Another object announced does nothing.
        Platform::NotificationCenter::defaultCenter().postNotificationName(
            PathPaneContainerWindow::ControlDidBecomeFirstResponderNotification, QVariant::fromValue<QObject*>(list));
        EXPECT_FALSE(isVisible(control));
        // The object announced is the cell's key view, the field that takes the focus, and not the
        // cell. It is wrapped as a plain QObject*, like the list in the post before, so the two
        // posts differ only in the object they name.
        Platform::NotificationCenter::defaultCenter().postNotificationName(
            PathPaneContainerWindow::ControlDidBecomeFirstResponderNotification,
            QVariant::fromValue<QObject*>(control->keyView()));
        EXPECT_TRUE(isVisible(control));
    }
}

#include "ListControlsTest.moc"
