/*
 * Tests the events section of the family edit page, which mixes preset rows, one per chosen event
 * type and there even without an event, with plain rows for the remaining events. The fixture puts
 * the section alone on a sheet in a window, with one family whose man is Bert. The helpers turn
 * rows and model events into short strings, so a test can act through cells, buttons or menus and
 * then compare both sides. Such an action needs endEvent() after it: that closes the undo group
 * and gives the section time to update its rows. The chosen preset types are kept in the user
 * defaults, which a new page reads.
 */
#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/CheckBoxSelectionView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/DateCheckTextField.h"
#include "Classes/Foundation/DatePickerWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditFamilySheetPane_FamilyEventsContentView.h"
#include "Classes/SharedSubViews/NotesWidget.h"
#include "Classes/SharedSubViews/SourceRelationsWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/MultiLineTextField.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/Window.h"

#include <functional>

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"

namespace FamilySheetEventsSectionTestFile {

using Section = EditFamilySheetPane_FamilyEventsContentView;
// Used by the delegate to have the section built and by section() to find it again, so the two
// cannot drift apart.
const QString sectionClass = QStringLiteral("EditFamilySheetPane_FamilyEventsContentView");
// Holds the list of preset event keys. No value at all and an empty list are different cases: the
// first gives the marriage row, the second no preset rows.
const QString presetsKey = QStringLiteral("FamilyEvents_PlaceholderEventKeys");
const QString marriage = QStringLiteral("_FamilyEvent_Marriage");
const QString divorce = QStringLiteral("_FamilyEvent_Divorce");
const QString engagement = QStringLiteral("_FamilyEvent_Engagement");

// Most of the section's texts come from the family pane's table.
QString familyText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("EditFamilySheetPane"));
}

// A few menu texts, such as the private mark and the removal of a preset row's event, are looked
// up in the person pane's table, so the tests need both.
QString personText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("EditPersonSheetPane"));
}

// "Marriage" for "_FamilyEvent_Marriage".
QString shortType(const QString& eventKey)
{
    // Split at underscores the key has an empty part 0, "FamilyEvent" as part 1 and the type from
    // part 2 to the end. A type containing an underscore would stay whole, while a key with fewer
    // parts gives an empty string.
    return eventKey.section(QLatin1Char('_'), 2);
}

// Separators become "-" so that their positions are compared too. A missing menu gives one telling
// entry instead of an empty list, which keeps it apart from a menu without items.
QStringList titlesOf(const Platform::Menu* menu)
{
    if (!menu) return {QStringLiteral("no menu")};
    QStringList titles;
    for (Platform::MenuItem* item : menu->items()) titles.append(item->isSeparatorItem() ? QStringLiteral("-") : item->title());
    return titles;
}

// The family pane's part the section needs: the section alone on the page,
// no bars, and the edit requests it sends.
class FamilyEventsPane : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override { return {sectionClass}; }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    // Not part of the delegate interface but callable by name through Qt's meta-object system, so
    // its signature has to stay unchanged. The list keeps the order of the requests.
    Q_INVOKABLE void editSheetViewRequestsEditForObject(QObject*, QVariant object) { editRequests.append(object); }

    QVariantList editRequests;
};

// Set-up, tear-down and the helpers for reading and operating rows. The helpers name a row by its
// represented object: the event key for a preset row, the event itself for a plain row.
class FamilySheetEventsSectionTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        // The sheet gets the section as a class name, so the classes have to be registered before
        // a page is built.
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditClasses();
        Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
        defaults->setBool(false, QStringLiteral("EditSheetView_AnimationsEnabled"));
        // A list stored earlier would change which rows a page starts with; without it the tests
        // begin with the marriage row alone.
        defaults->removeObjectForKey(presetsKey);
        // Set before the family is inserted, so that insertion is recorded as well; the stack is
        // emptied at the end of SetUp.
        context->setUndoManager(&undo);
        window = std::make_unique<Platform::Window>(QSizeF(1000, 700));
        sheet = new EditSheetView(QRectF(0, 0, 1000, 700));
        window->setContentView(sheet);
        window->makeKeyAndOrderFront();
        sheet->setEditSheetViewDelegate(&pane);
        // The family is kept through a reference and not a bare pointer, so TearDown has to
        // release it before the context.
        family = FamilyRef(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
        auto* man = dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get());
        man->setFirstName(QStringLiteral("Bert"));
        family->setMan(man);
        // Closes the undo group that inserting the family opened. Emptying the stack only after
        // that leaves nothing from the set-up for a test's undo to reach.
        endEvent();
        undo.removeAllActions();
    }

    // The order matters: the widget is closed and pending work run while the section still exists,
    // then the window goes, and endEvent() lets remaining work finish while the context is still
    // there. The family reference is dropped before the context, and the pasteboard is cleared so
    // that a copied citation does not reach the next test.
    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        Platform::Pasteboard::generalPasteboard().clearContents();
        Testing::runUntilIdle();
        window.reset();
        endEvent();
        Platform::UserDefaults::standardUserDefaults()->removeObjectForKey(presetsKey);
        context->setUndoManager(nullptr);
        family = nullptr;
        context.reset();
    }

    // Builds the family's page (as choosing the family does) and settles.
    void show()
    {
        // Going through an empty root first makes the second call a real change of root, even when
        // the family is already on the page. Tests rely on this when they store other presets and
        // call show() again for the same family.
        sheet->rebuildWithRootObject(QVariant());
        Testing::advance(EditSheetView::rebuildDelay);
        sheet->rebuildWithRootObject(Platform::toVariant(family));
        Testing::advance(EditSheetView::rebuildDelay);
    }

    // Looks the section up on the current page. show() may replace the page, so a pointer kept
    // from before it should not be used afterwards.
    Section* section() const
    {
        EditSheetViewContentView* page = sheet->currentContentView();
        return page ? dynamic_cast<Section*>(page->subViewWithClass(sectionClass)) : nullptr;
    }

    // The end of the user's event: its undo group closes, and the section's
    // watchers (0.01 seconds) update the rows.
    void endEvent()
    {
        // The group is closed first and time moves on second. The 0.05 seconds leave ample room
        // for watchers that fire after 0.01.
        Platform::RunLoop::main().flushEndOfPass();
        Testing::advance(0.05);
    }

    // Makes an event directly in the model, past the section and its buttons. It does not call
    // endEvent(), so several events can be added before the caller ends the step. Without a date
    // argument the date is not set.
    EventRef newEvent(const QString& key, const QString& date = QString())
    {
        EventRef event = FamilyDates::createNewFamilyEvent(family.get());
        event->setEventKey(key);
        if (!date.isEmpty()) event->setDate(date);
        return event;
    }

    // The rows as the user sees them, in the list's order: a preset row as
    // "[Type]" while it shows no event, else "[Type|date|description]"; a
    // plain row as "Type|date|description", its type the pop-up's choice.
    QStringList shownRows() const
    {
        // The cells are found by fixed column: 4 is the type, 5 the date and 6 the description. A
        // missing section or a cell of another kind ends up as a text in the result, so the
        // comparison fails with a readable reason instead of a crash.
        Section* list = section();
        if (!list) return {QStringLiteral("no section")};
        QStringList result;
        for (BaseEditSheetListContentSubViewRowView* row : list->sortedRowViews()) {
            const QList<BaseEditSheetListControl*>& cells = row->controls();
            // value() returns null for an index past the end, and qobject_cast passes null on, so
            // a row with too few cells is caught by the test below.
            auto* date = qobject_cast<EditSheetListDateControl*>(cells.value(5));
            auto* description = qobject_cast<EditSheetListTextFieldControl*>(cells.value(6));
            if (!date || !description) {
                result.append(QStringLiteral("row without date or description cell"));
                continue;
            }
            const QString values = QStringLiteral("|%1|%2").arg(date->textField()->stringValue(),
                                                                 description->textField()->stringValue());
            // The kind of the type cell tells the rows apart: a fixed label for a preset row, a
            // pop-up for a plain one.
            if (auto* label = qobject_cast<EditSheetListLabelControl*>(cells.value(4))) {
                const QString key = row->representedObject().toString();
                QString text = shortType(key);
                // The label the user sees is checked against the catalogue on the side. It adds to
                // the text only when wrong, so expected rows can stay short.
                if (label->labelString() != EventCatalogue::localizedStringForEventKey(EventKind::Family, key))
                    text += QStringLiteral(" (wrong label)");
                // This is what separates "[Marriage]" from "[Marriage||]": the first row has no
                // event, the second has one whose date and description are both empty.
                if (list->eventForPlaceholderEventType(key)) text += values;
                else if (values != QStringLiteral("||")) text += QStringLiteral(" (values without event)");
                result.append(QStringLiteral("[%1]").arg(text));
            } else if (auto* popUp = qobject_cast<EditSheetListPopUpMenuControl*>(cells.value(4))) {
                // The pop-up holds a type number, which is turned back into a key. The text thus
                // shows what the pop-up has selected, not what the event says; events() gives the
                // other side.
                const qint64 type = popUp->value().toLongLong();
                result.append(shortType(EventCatalogue::eventKeyForType(EventKind::Family, type)) + values);
            } else {
                result.append(QStringLiteral("row without type cell"));
            }
        }
        return result;
    }

    // The same, sorted: for steps where rows of one type may stand either way.
    QStringList rows() const
    {
        // By character code "[" comes after the capital letters, so preset rows follow plain ones
        // in the expected lists, as in "Divorce||" before "[Marriage]". Use shownRows() where the
        // order on screen is the point.
        QStringList result = shownRows();
        result.sort();
        return result;
    }

    // The family's events as "Type|date|description", sorted.
    QStringList events() const
    {
        // Read from the model without looking at the section, so a row that shows something the
        // family lacks is found by comparing the two lists. When sorted, "Marriage|1950|" precedes
        // "Marriage||", because digits come before the bar.
        QStringList result;
        for (const EventRef& event : FamilyDates::events(family.get()))
            result.append(QStringLiteral("%1|%2|%3")
                              .arg(shortType(event->eventKey()), event->date(),
                                   event->valueForKey(QStringLiteral("userDescription")).toString()));
        result.sort();
        return result;
    }

    // Takes an event key for a preset row and an event for a plain one. The result is null if
    // there is no section or no such row, so callers have to check it.
    BaseEditSheetListContentSubViewRowView* rowOf(const QVariant& object) const
    {
        return section() ? section()->findRowForRepresentedObject(object) : nullptr;
    }

    // Types into a row's date cell as the user does, replacing its text, and
    // ends the edit with Return; an empty text empties the cell.
    void typeDate(const QVariant& rowObject, const QString& text)
    {
        // The row is looked up at each call because adding and removing events changes the rows
        // between steps.
        BaseEditSheetListContentSubViewRowView* row = rowOf(rowObject);
        ASSERT_NE(row, nullptr);
        auto* cell = qobject_cast<EditSheetListDateControl*>(row->controls().value(5));
        ASSERT_NE(cell, nullptr);
        // The field needs the focus before keys are sent to it. Selecting the whole text makes
        // typing replace it, and lets one Backspace empty it when the new text is empty.
        ASSERT_TRUE(window->makeFirstResponder(cell->textField()));
        cell->textField()->selectAll();
        if (text.isEmpty())
            Testing::pressKey(cell->textField(), Qt::Key_Backspace);
        else
            Testing::typeText(cell->textField(), text);
        Testing::pressKey(cell->textField(), Qt::Key_Return);
        // The user moves on: a field with the focus keeps its text at reloads.
        window->makeFirstResponder(nullptr);
    }

    // A description as the row's description cell hands it on.
    void giveDescription(const QVariant& rowObject, const QString& text)
    {
        // Skips the keyboard: the value is put into the cell by code and the row is then told of
        // the change by hand, as setting the value is not relied on to report it.
        BaseEditSheetListContentSubViewRowView* row = rowOf(rowObject);
        ASSERT_NE(row, nullptr);
        auto* cell = qobject_cast<EditSheetListTextFieldControl*>(row->controls().value(6));
        ASSERT_NE(cell, nullptr);
        cell->setValue(text);
        row->controlDidChangeValue(cell);
    }

    void addThroughButton(const QString& key)
    {
        // Picks the type by tag, since the items of the button carry the catalogue's type numbers,
        // and then calls the section's action directly. The caller ends the event.
        Platform::PopUpButton* button = section() ? section()->addEventButton() : nullptr;
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->selectItemWithTag(EventCatalogue::eventTypeForKey(EventKind::Family, key)));
        section()->addEvent(button);
    }

    // The row's options menu, as its button shows it.
    Platform::Menu* rowMenu(const QVariant& rowObject)
    {
        // Only a row with exactly one button has a clear options menu; otherwise the result is
        // null, which titlesOf() reports as "no menu".
        BaseEditSheetListContentSubViewRowView* row = rowOf(rowObject);
        if (!row || row->buttons().size() != 1) return nullptr;
        auto* button = qobject_cast<ImagePopUpButton*>(row->buttons().first());
        return button ? button->menuToShow() : nullptr;
    }

    void chooseInRowMenu(const QVariant& rowObject, const QString& title)
    {
        Platform::Menu* menu = rowMenu(rowObject);
        ASSERT_NE(menu, nullptr);
        // The item is found by its localized title, so a wrong or missing menu text fails here
        // before any action is run.
        Platform::MenuItem* item = menu->itemWithTitle(title);
        ASSERT_NE(item, nullptr) << title.toStdString();
        ASSERT_TRUE(Platform::Menu::performActionForItem(item));
    }

    // Ticks exactly these types in the section's options.
    void choosePresets(const QStringList& keys)
    {
        // Sets the whole choice and not a difference: a type not in the list ends up unticked, and
        // an empty list removes the preset rows. The section is told by hand that the selector
        // changed, and endEvent() is already included.
        ASSERT_NE(section(), nullptr);
        // The options view belongs to the caller, so it is held by a unique_ptr and deleted on
        // return. The selector is its child and must not be used after that.
        std::unique_ptr<Platform::View> options(section()->viewForOptions());
        ASSERT_NE(options, nullptr);
        CheckBoxSelectionView* selector = options->findChild<CheckBoxSelectionView*>();
        ASSERT_NE(selector, nullptr);
        QVariantList identifiers;
        for (const QString& key : keys) identifiers.append(key);
        selector->setCheckedIdentifiers(identifiers);
        section()->eventSelectorChanged(selector);
        endEvent();
    }

    // Declared before the window and so destroyed after it, which keeps the delegate and the undo
    // manager alive as long as the sheet.
    Platform::UndoManager undo;
    FamilyEventsPane pane;
    std::unique_ptr<Platform::Window> window;
    EditSheetView* sheet = nullptr;   // the window's content
    FamilyRef family;
};


// Runs one chain of steps in which each step starts from the state the previous one left. Each
// step is done, undone and redone, with rows and events compared every time, so inserting or
// moving a step means adjusting the expectations after it.
TEST_F(FamilySheetEventsSectionTest, PresetRowFollowsTypingAddingAndRemovingEachOneUndoStep)
{
    show();
    Section* list = section();
    ASSERT_NE(list, nullptr) << "the sheet makes the section by its class name";
    EXPECT_EQ(rows(), QStringList{"[Marriage]"}) << "a new family: the empty marriage row";
    EXPECT_TRUE(list->countDisplayString().isEmpty());
    // The marriage without the preset row. One step fills it and the next one uses it; this works
    // because the lambdas capture by reference and run only in the loop, after the table has been
    // built.
    EventRef second;
    // A step holds its action and the rows and events expected afterwards, both in sorted order.
    // undoRestoresRows is turned off where undo gives the events back but a different one of two
    // marriages may sit in the preset row.
    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList rows;
        QStringList events;
        // Undo brings the events back, not always which row shows which.
        bool undoRestoresRows = true;
    };
    const Step steps[] = {
        {"a date typed into the marriage row makes the marriage",
         [&] { typeDate(marriage, QStringLiteral("1920")); },
         {"[Marriage|1920|]"},
         {"Marriage|1920|"}},
        {"a description goes to the same event",
         [&] { giveDescription(marriage, QStringLiteral("in church")); },
         {"[Marriage|1920|in church]"},
         {"Marriage|1920|in church"}},
        {"emptying the date keeps an event that still has a description",
         [&] { typeDate(marriage, QString()); },
         {"[Marriage||in church]"},
         {"Marriage||in church"}},
        {"emptying the description too removes the event; the row stays",
         [&] { giveDescription(marriage, QString()); },
         {"[Marriage]"},
         {}},
        {"a divorce added with the button is a plain row",
         [&] { addThroughButton(divorce); },
         {"Divorce||", "[Marriage]"},
         {"Divorce||"}},
        {"a marriage added with the button fills the empty marriage row",
         [&] { addThroughButton(marriage); },
         {"Divorce||", "[Marriage||]"},
         {"Divorce||", "Marriage||"}},
        {"a second marriage is a plain row",
         [&] {
             addThroughButton(marriage);
             // Of the two marriages, the one that is not in the preset row is the new plain one.
             // The next step finds its row by this reference, after this step has been undone and
             // redone.
             for (const EventRef& event : FamilyDates::events(family.get()))
                 if (event->eventKey() == marriage && event.get() != list->eventForPlaceholderEventType(marriage)) second = event;
         },
         {"Divorce||", "Marriage||", "[Marriage||]"},
         {"Divorce||", "Marriage||", "Marriage||"}},
        {"a date typed into the plain marriage stays on it",
         [&] { typeDate(Platform::toVariant(second), QStringLiteral("1950")); },
         {"Divorce||", "Marriage|1950|", "[Marriage||]"},
         {"Divorce||", "Marriage|1950|", "Marriage||"}},
        {"removing the marriage row's event lets the other marriage fill the row",
         [&] { chooseInRowMenu(marriage, personText("_RemovePlaceholderFamilyEventButton")); },
         {"Divorce||", "[Marriage|1950|]"},
         {"Divorce||", "Marriage|1950|"},
         false},
        {"a plain row's menu removes its event",
         [&] {
             // Looked up when the step runs and not when the table is built, as the divorce does
             // not exist before the loop starts.
             const EventRef plain = FamilyDates::firstEventOfType(family.get(), EventCatalogue::eventTypeForKey(EventKind::Family, divorce));
             chooseInRowMenu(Platform::toVariant(plain), familyText("_RemoveFamilyEventButton"));
         },
         {"[Marriage|1950|]"},
         {"Marriage|1950|"}},
        {"the type of the marriage row's event changed elsewhere: a plain row, the marriage row empty",
         [&] { list->eventForPlaceholderEventType(marriage)->setEventKey(engagement); },
         {"Engagement|1950|", "[Marriage]"},
         {"Engagement|1950|"}},
    };
    // The starting point for the first undo: one empty marriage row and no events.
    QStringList rowsBefore = rows();
    QStringList eventsBefore = events();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Counted before the action, so the check below sees exactly what this step added to the
        // stack.
        const int groups = undo.undoCount();
        step.act();
        endEvent();
        EXPECT_EQ(rows(), step.rows);
        EXPECT_EQ(events(), step.events);
        // With no events the count is an empty string and not "0", even though the marriage row is
        // still on the page.
        EXPECT_EQ(list->countDisplayString(), step.events.isEmpty() ? QString() : QString::number(step.events.size()))
            << "the count shows the events, not the empty rows";
        // An ASSERT because the rest depends on it: with two groups, or none, the single undo
        // below would land in the wrong state and spoil the later steps too.
        ASSERT_EQ(undo.undoCount(), groups + 1) << "one undo step";
        undo.undo();
        endEvent();
        if (step.undoRestoresRows) EXPECT_EQ(rows(), rowsBefore) << "undone";
        EXPECT_EQ(events(), eventsBefore) << "undone";
        undo.redo();
        endEvent();
        EXPECT_EQ(rows(), step.rows) << "redone";
        EXPECT_EQ(events(), step.events) << "redone";
        // After the redo the state is that of the finished step, and it becomes what the next
        // step's undo has to restore.
        rowsBefore = rows();
        eventsBefore = events();
    }
}

// Each case stores a preset list, gives the family its events and builds a new page, to show which
// events fill preset rows and which become plain ones.
TEST_F(FamilySheetEventsSectionTest, StoredPresetTypesGiveTheRowsOfANewSheet)
{
    struct Case {
        const char* what;
        QVariant stored;   // invalid: nothing stored
        QStringList events;   // type keys of the family's events, with a date each
        QStringList rows;
    };
    // Events are dated in the order listed, starting at 1901. In the case with stored types the
    // marriage gets 1901 and the divorce 1902; divorce has a preset row and is filled, marriage
    // has none and is plain, and engagement stays empty. An expected row ending in "|19" asks for
    // the beginning of the row only.
    const Case cases[] = {
        {"nothing stored: the marriage", QVariant(), {}, {"[Marriage]"}},
        {"a marriage of the family shows in its row", QVariant(), {marriage}, {"[Marriage|1901|]"}},
        {"a family's second marriage is a plain row", QVariant(), {marriage, marriage}, {"Marriage|19", "[Marriage|19"}},
        {"stored types: their rows, filled where the family has the event",
         QVariantList{divorce, engagement},
         {marriage, divorce},
         {"Marriage|1901|", "[Divorce|1902|]", "[Engagement]"}},
        {"an empty stored list: no preset rows", QVariantList{}, {divorce}, {"Divorce|1901|"}},
        {"repeats and empty entries are dropped", QVariantList{marriage, QString(), marriage}, {}, {"[Marriage]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The family is shared by all cases, so the events of the previous case have to go first.
        for (const EventRef& event : FamilyDates::events(family.get())) FamilyDates::removeFamilyEvent(family.get(), event.get());
        Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
        // An invalid variant stands for no stored value, while an empty list is valid and is
        // stored as such. The two lead to different pages, so they must not be merged.
        if (c.stored.isValid())
            defaults->setValueForKey(c.stored, presetsKey);
        else
            defaults->removeObjectForKey(presetsKey);
        int year = 1901;
        for (const QString& key : c.events) newEvent(key, QString::number(year++));
        endEvent();
        // The page is built only now, because the preset list and the events must both be in place
        // when the section reads them.
        show();
        // For the two marriages the shown rows may carry 1901 and 1902 either way round. A row
        // such as "Marriage|1902|" is cut to the length of the expected "Marriage|19", so both
        // outcomes pass.
        QStringList shown = rows();
        // Which of two marriages fills the row is not defined: compare the
        // decades only where the case says so.
        for (int i = 0; i < shown.size() && i < c.rows.size(); ++i)
            if (c.rows[i].endsWith(QStringLiteral("|19"))) shown[i] = shown[i].left(c.rows[i].size());
        // The lists are compared whole, so a row too many or too few still fails although the loop
        // above stops at the shorter list.
        EXPECT_EQ(shown, c.rows);
    }
}

// Changes the presets on an open page and checks three things each time: the rows follow at once,
// the events stay as they were, and the choice is stored.
TEST_F(FamilySheetEventsSectionTest, TheOptionsChooseThePresetTypesAndStoreThem)
{
    newEvent(divorce, QStringLiteral("1930"));
    show();
    ASSERT_EQ(rows(), (QStringList{"Divorce|1930|", "[Marriage]"}));
    // With both events dated, each row text shows which event it holds when it turns from plain to
    // preset or back.
    typeDate(marriage, QStringLiteral("1920"));
    endEvent();

    // The caller owns this view, so the unique_ptr deletes it at the end. choosePresets() makes
    // views of its own and does not use this one.
    std::unique_ptr<Platform::View> options(section()->viewForOptions());
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->frame().size(), QSizeF(300, 400));
    CheckBoxSelectionView* selector = options->findChild<CheckBoxSelectionView*>();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->checkedIdentifiers(), QVariantList{marriage}) << "the presets are checked";

    struct Step {
        const char* what;
        QStringList presets;
        QStringList rows;
    };
    // The two events never change here, only the kind of row that shows them. After the marriage
    // is unticked, "[Marriage|1920|]" becomes "Marriage|1920|", while the divorce stays in its
    // preset row.
    const Step steps[] = {
        {"ticking divorce and engagement: a row each at once, the divorce's filled",
         {marriage, divorce, engagement},
         {"[Divorce|1930|]", "[Engagement]", "[Marriage|1920|]"}},
        {"unticking the marriage makes its event a plain row", {divorce, engagement}, {"Marriage|1920|", "[Divorce|1930|]", "[Engagement]"}},
        {"no presets: plain rows only", {}, {"Divorce|1930|", "Marriage|1920|"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        choosePresets(step.presets);
        EXPECT_EQ(rows(), step.rows);
        EXPECT_EQ(events(), (QStringList{"Divorce|1930|", "Marriage|1920|"})) << "the options change no event";
        // Read back from the defaults and not from the section. Both lists are sorted before
        // comparing, as the stored order is not what is tested here.
        QStringList stored = Platform::UserDefaults::standardUserDefaults()->stringArrayForKey(presetsKey);
        stored.sort();
        QStringList expected = step.presets;
        expected.sort();
        EXPECT_EQ(stored, expected) << "stored for the next sheets";
    }

    // The next sheet reads the stored choice.
    choosePresets({engagement});
    show();
    // The rebuilt page has to take its presets from the defaults. Engagement alone is preset, so
    // the divorce and the marriage both come back as plain rows.
    EXPECT_EQ(section()->placeholderEventKeys(), QStringList{engagement});
    EXPECT_EQ(rows(), (QStringList{"Divorce|1930|", "Marriage|1920|", "[Engagement]"}));
}

// Uses shownRows(), not rows(), because the unsorted order on the page is what is tested.
TEST_F(FamilySheetEventsSectionTest, RowsStartSortedByTheNaturalOrderOfTheTypes)
{
    Platform::UserDefaults::standardUserDefaults()->setValueForKey(QVariantList{marriage, engagement}, presetsKey);
    // Dates against the order of the types: the dates play no part.
    newEvent(divorce, QStringLiteral("1910"));
    // The expected order runs 1950, 1905, 1910 for the dated events. It matches neither the dates
    // nor the order of insertion, so only the order of the types can produce it.
    newEvent(QStringLiteral("_FamilyEvent_Census"), QStringLiteral("1905"));
    newEvent(QStringLiteral("_FamilyEvent_MarriageBanns"), QStringLiteral("1950"));
    show();
    // An empty preset row stands where events of its type would.
    EXPECT_EQ(shownRows(), (QStringList{"[Engagement]", "MarriageBanns|1950|", "[Marriage]", "Census|1905|", "Divorce|1910|"}));

    // A filled row keeps its place.
    typeDate(marriage, QStringLiteral("1925"));
    // Typing makes an event for the row, and the row must not move when the section updates.
    endEvent();
    EXPECT_EQ(shownRows(),
              (QStringList{"[Engagement]", "MarriageBanns|1950|", "[Marriage|1925|]", "Census|1905|", "Divorce|1910|"}));
}

// Walks through the texts, columns, menus and edit requests on one page. The later parts build on
// the earlier ones: the marriage made by the edit item is the event whose private mark and type
// are checked afterwards.
TEST_F(FamilySheetEventsSectionTest, SectionTextsColumnsMenusAndEditRequests)
{
    const EventRef divorceEvent = newEvent(divorce, QStringLiteral("1930"));
    show();
    Section* list = section();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->title(), familyText("_FamilyEventsContentViewTitle"));
    EXPECT_EQ(list->placeholderStringForEmptyList(), familyText("_NoFamilyEventsFoundPlaceholder"));
    // The section works in the context of the shown family, which is the fixture's own.
    EXPECT_EQ(list->managedObjectContext(), context.get());
    // The columns fill the table at any width: 24-point marks.
    for (qint64 tableWidth : {400, 600, 1000}) {
        SCOPED_TRACE(tableWidth);
        float sum = 0;
        for (qint64 column = 0; column < list->numberOfColumns(); ++column)
            sum += list->columnWidthPercentageOfColumn(column, tableWidth);
        // The widths are fractions of the table's width and are added up as floats, so the sum is
        // compared with a small tolerance instead of exactly.
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
        // The first four columns keep a fixed width in points, so their fraction shrinks as the
        // table grows. At 400 points each takes 24 / 400 = 0.06, together 0.24; at 1000 each takes
        // 0.024, together 0.096, and the other columns share what is left.
        for (qint64 column = 0; column < 4; ++column)
            EXPECT_NEAR(list->columnWidthPercentageOfColumn(column, tableWidth) * tableWidth, 24.0f, 1e-3f);
    }
    const QString common = QStringLiteral("CoreCommon");
    const QString core = QStringLiteral("OrvantaCore");
    EXPECT_EQ(list->headerTitleForColumn(6), Platform::localizedString(QStringLiteral("_Common_Description"), common, core));
    EXPECT_EQ(list->headerTitleForColumn(7), Platform::localizedString(QStringLiteral("_Common_Place"), common, core));
    // A mark column has an image as its header; column 3 is the one the citations use.
    EXPECT_FALSE(list->headerImageForColumn(3).isNull());

    // The add pull-down: its title item adds nothing.
    Platform::PopUpButton* add = list->addEventButton();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->itemAtIndex(0)->title(), familyText("_AddFamilyEventButton"));
    // The item at index 0 is the button's title and stands for no event type. Calling the action
    // with it selected must leave the divorce as the family's sole event.
    add->selectItemAtIndex(0);
    list->addEvent(add);
    endEvent();
    EXPECT_EQ(events(), QStringList{"Divorce|1930|"});

    // Row menus by row: an empty preset row offers edit only.
    const QString separator = QStringLiteral("-");
    const QString edit = familyText("_EditFamilyEventButton");
    const QString makePrivate = personText("_MarkAsPrivateMenuItem");
    // Without an event there is nothing to remove or to mark as private, so those items are
    // missing here.
    EXPECT_EQ(titlesOf(rowMenu(marriage)), QStringList{edit});
    // A row with an event gets the full menu. For a filled preset row the middle item has another
    // text, as the row stays when its event goes.
    EXPECT_EQ(titlesOf(rowMenu(Platform::toVariant(divorceEvent))),
              (QStringList{edit, separator, familyText("_RemoveFamilyEventButton"), separator, makePrivate}));

    // Editing the empty marriage row makes its event and asks for its editor.
    chooseInRowMenu(marriage, edit);
    endEvent();
    // Asserted before last() is called, which needs a list that is not empty.
    ASSERT_EQ(pane.editRequests.size(), 1);
    auto* made = Platform::objectFromVariant<FamilyEvent>(pane.editRequests.last());
    ASSERT_NE(made, nullptr);
    // The new event takes the type of the row, and the row must now report the very object that
    // was sent for editing.
    EXPECT_EQ(made->eventKey(), marriage);
    EXPECT_EQ(list->eventForPlaceholderEventType(marriage), made);
    EXPECT_EQ(titlesOf(rowMenu(marriage)),
              (QStringList{edit, separator, personText("_RemovePlaceholderFamilyEventButton"), separator, makePrivate}));

    // The private mark flips, and the menu says so.
    chooseInRowMenu(marriage, makePrivate);
    EXPECT_TRUE(made->isPrivate());
    // The private mark is the last item of the menu, and its text names what choosing it would do
    // next.
    EXPECT_EQ(titlesOf(rowMenu(marriage)).last(), personText("_MarkAsNotPrivateMenuItem"));

    // A double click on a plain row edits its event.
    list->rowWithRepresentedObjectHasBeenDoubleClicked(Platform::toVariant(divorceEvent));
    // The earlier request is still in the list, so the second one brings the count to two.
    ASSERT_EQ(pane.editRequests.size(), 2);
    EXPECT_EQ(Platform::objectFromVariant<FamilyEvent>(pane.editRequests.last()), divorceEvent.get());

    // A plain row's type pop-up retypes its event.
    list->setValueOfRowWithRepresentedObject(EventCatalogue::eventTypeForKey(EventKind::Family, engagement),
                                             Platform::toVariant(divorceEvent), 4);
    endEvent();
    // Column 4 takes the type number, which the section has to turn into the event's key.
    EXPECT_EQ(divorceEvent->eventKey(), engagement);
    // A preset row's type is its row's.
    list->setValueOfRowWithRepresentedObject(EventCatalogue::eventTypeForKey(EventKind::Family, divorce), marriage, 4);
    // The marriage row was just offered the number for divorce and must ignore it; otherwise its
    // event would no longer fit the row's fixed type.
    EXPECT_EQ(made->eventKey(), marriage);
}

// An event left without date, description or note is normally removed. While a notes widget is
// open on it the section holds that back with a counter, so the widget never loses the event it is
// writing to.
TEST_F(FamilySheetEventsSectionTest, AnOpenNotesWidgetHoldsRemovalUntilItCloses)
{
    show();
    // The cells of this row are used right away; after endEvent() the row is looked up again
    // instead of being kept.
    BaseEditSheetListContentSubViewRowView* row = rowOf(marriage);
    ASSERT_NE(row, nullptr);

    // The note mark of an empty preset row makes the event the notes belong to.
    section()->openNotesWidget(row->controls().value(1));
    auto* notes = dynamic_cast<NotesWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(notes, nullptr);
    // Notes need an event to belong to, so opening the widget on an empty preset row creates one
    // first.
    EXPECT_EQ(notes->noteContainer(), section()->eventForPlaceholderEventType(marriage));
    // Raised by one for the open widget; it must be back at 0 after closing, or empty events would
    // stay in the family for good.
    EXPECT_EQ(section()->dontRemoveEmptyEventsFromMap(), 1);
    endEvent();
    ASSERT_EQ(events(), QStringList{"Marriage||"});

    // Emptied while the widget is open, the event stays.
    typeDate(marriage, QStringLiteral("1920"));
    // Emptying the date leaves the event without content. With no widget open this would remove
    // it, as the chain of steps in the preset row test shows.
    typeDate(marriage, QString());
    endEvent();
    EXPECT_EQ(events(), QStringList{"Marriage||"});

    // Closed without a note, the widget leaves nothing behind.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    // The held-back removal is expected once the widget has closed and the event has ended, so
    // time has to move on before the family is checked.
    endEvent();
    EXPECT_EQ(events(), QStringList{});
    EXPECT_EQ(section()->dontRemoveEmptyEventsFromMap(), 0);
    EXPECT_EQ(rows(), QStringList{"[Marriage]"});

    // A note written meanwhile keeps the event.
    section()->openNotesWidget(rowOf(marriage)->controls().value(1));
    ASSERT_NE(section()->eventForPlaceholderEventType(marriage), nullptr);
    // The note is made in the model directly, without typing into the widget.
    section()->eventForPlaceholderEventType(marriage)->createNote();
    BaseFloatingWidget::closeCurrentTopmostWidget();
    endEvent();
    // The text still reads "Marriage||", since events() does not print notes; the note alone is
    // what keeps the event from being removed.
    EXPECT_EQ(events(), QStringList{"Marriage||"});
}

// Copies a citation from Bert to the pasteboard and pastes it into a plain row and then a preset
// row. The citations mark is tried before and after, because it may open its widget only when the
// row has citations.
TEST_F(FamilySheetEventsSectionTest, CitationsArePastedIntoEventRowsAndShownOnlyWhereThereAreSome)
{
    BaseObjectRef source = ContextAdditions::createNewSource(*context);
    ASSERT_TRUE(source);
    source->setValueForKey(QStringLiteral("Parish register"), QStringLiteral("title"));
    auto* person = dynamic_cast<Person*>(family->man().get());
    // Citing Bert gives a relation to copy. It links the source to a person, and the paste has to
    // attach that source to an event instead.
    SourceRelationRef copied = dynamic_cast<Source*>(source.get())->addObjectToSource(person);
    ASSERT_TRUE(copied);
    ASSERT_TRUE(copied->copySourceRelationToPasteboard(Platform::Pasteboard::generalPasteboard()));
    // Made before show(), so the page starts with the plain divorce row next to the empty marriage
    // row.
    const EventRef plain = newEvent(divorce);
    show();
    const QString paste = Platform::localizedString(QStringLiteral("_PasteSourceRelationMenuItem"),
                                                    QStringLiteral("SharedEditSheetContentSubViews"));

    // The citations mark of a row without citations opens nothing.
    section()->openSourceRelationsWidget(rowOf(Platform::toVariant(plain))->controls().value(3));
    // The cast gives null both when no widget is open and when another kind is on top; either way
    // no citations widget was opened.
    EXPECT_EQ(dynamic_cast<SourceRelationsWidget*>(BaseFloatingWidget::currentTopmostWidget()), nullptr);

    EXPECT_FALSE(titlesOf(rowMenu(marriage)).contains(paste)) << "an empty preset row has no event to cite for";
    chooseInRowMenu(Platform::toVariant(plain), paste);
    // Read before endEvent(), so the paste has to reach the event within the menu action itself.
    const QList<Platform::ManagedObjectRef> citations = plain->objectsForKey(QStringLiteral("sourceRelations"));
    ASSERT_EQ(citations.size(), 1);
    // The pasted citation must point to the existing source and not to a copy of it.
    EXPECT_EQ(citations.first()->objectForKey(QStringLiteral("source")).get(), source.get());
    endEvent();
    // Column 3 holds the citation mark: a valid value means there is something to show. The row is
    // updated by the section's watchers, hence the endEvent() before this check.
    EXPECT_TRUE(section()->valueForRowWithRepresentedObject(Platform::toVariant(plain), 3).isValid())
        << "the row shows its citation mark";

    // Now the mark opens the row's citations.
    section()->openSourceRelationsWidget(rowOf(Platform::toVariant(plain))->controls().value(3));
    EXPECT_NE(dynamic_cast<SourceRelationsWidget*>(BaseFloatingWidget::currentTopmostWidget()), nullptr);
    // Closed so that the widget is not still on top while the marriage row is being edited.
    BaseFloatingWidget::closeCurrentTopmostWidget();

    // A filled preset row takes the citation onto its event.
    typeDate(marriage, QStringLiteral("1920"));
    // Typing the date has given the marriage row its event, and ending the step lets the row
    // update before its menu is asked for the paste item.
    endEvent();
    chooseInRowMenu(marriage, paste);
    // The citation lands on the event behind the row, found through the preset key, so the count
    // is taken from the model and not from the row.
    EXPECT_EQ(section()->eventForPlaceholderEventType(marriage)->countForKey(QStringLiteral("sourceRelations")), 1);
}

} // namespace FamilySheetEventsSectionTestFile

#include "FamilySheetEventsSectionTest.moc"
