/*
 * Drives the family events section of a person's edit sheet the way a user does and checks the
 * rows it shows against the events in the model. The fixture puts an EditSheetView into a window,
 * acts as its delegate through a small pane object that asks for this one section, and makes a
 * person, Anna, whose families the tests add. After show() has built the page, a test acts through
 * cells, menus or the add button and then calls settle(), because the section reloads with a
 * delay; only then do rows() and events() agree. Rows are addressed by a variant: a key string for
 * a preset row, the event itself for a plain row. User defaults and the pasteboard outlive a test,
 * so set-up and tear-down reset them.
 */
#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditPlaceWidget.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetListPlaceControl.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/CheckBoxSelectionView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/DateCheckTextField.h"
#include "Classes/Foundation/DatePickerWidget.h"
#include "Classes/SharedSubViews/NotesWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_FamilyEventsContentView.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/Window.h"

#include <functional>

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"

namespace FamilyEventsSectionTestFile {

using FamilyEventsSection = EditPersonSheetPane_FamilyEventsContentView;
// The pane hands this name to the sheet and section() looks the view up by it, so both have to use
// the same string.
const QString sectionClass = QStringLiteral("EditPersonSheetPane_FamilyEventsContentView");
// The user defaults entry that holds the ticked event types. SetUp removes it, and the first test
// reads it back to see that the last choice was stored.
const QString presetsKey = QStringLiteral("PersonFamilyEvents_PlaceholderEventKeys");
const QString marriage = QStringLiteral("_FamilyEvent_Marriage");
const QString divorce = QStringLiteral("_FamilyEvent_Divorce");

// Looks the key up in the person pane's string table, so expected titles are compared in localized
// form instead of being written out here. Texts from other tables need their own lookup, as the
// paste item does.
QString paneText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("EditPersonSheetPane"));
}

// "Marriage" for "_FamilyEvent_Marriage".
QString shortType(const QString& eventKey)
{
    // Splitting "_FamilyEvent_Marriage" at the underscores gives an empty part 0, "FamilyEvent"
    // and "Marriage"; taking everything from part 2 leaves "Marriage". The leading underscore is
    // why the index is 2 and not 1.
    return eventKey.section(QLatin1Char('_'), 2);
}

// The person pane's part the section needs: the section alone, no bars, and
// the edit requests it sends.
class FamilyEventsPane : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override { return {sectionClass}; }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    // Not an override: it is invokable by name through Qt's meta-object system, so a changed name
    // or argument list would not show up as a compile error, only as requests that stay away.
    Q_INVOKABLE void editSheetViewRequestsEditForObject(EditSheetView*, QVariant object) { editRequests.append(object); }

    // Requests in the order they arrive. Nothing clears the list during a test, so a test checks
    // the size to see that a request came and last() to see what it was for.
    QVariantList editRequests;
};

// Each test gets a fresh window, undo manager and Anna. Tests make their families first and then
// call show(), or add families later to see the section follow.
class FamilyEventsSectionTest : public TreeFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the lines below already use the context.
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditClasses();
        Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
        // Without animations a test has to wait only for the rebuild and reload delays.
        defaults->setBool(false, QStringLiteral("EditSheetView_AnimationsEnabled"));
        // With no stored choice the section falls back to its default, which the tests count on:
        // one marriage row per family. A choice made by choosePresets() in an earlier test would
        // change that.
        defaults->removeObjectForKey(presetsKey);
        // Attached before Anna is made, so her creation can land on the undo stack too; the undo
        // test empties the stack before it starts.
        context->setUndoManager(&undo);
        // 1000 points is below the 1400 up to which the section takes the full width, so the tests
        // see the wide layout of the rows unless they make another window.
        makeWindow(1000);
        anna = newPerson(QStringLiteral("Anna"), QStringLiteral("Stone"), true);
    }

    void TearDown() override
    {
        // A citation copied here must not be offered to the tests after this one.
        Platform::Pasteboard::generalPasteboard().clearContents();
        // The views go before the objects they show: first the window, then the reference to Anna,
        // then the context.
        window.reset();
        anna = nullptr;
        // The undo manager is a member of this class while the context comes from the base class,
        // so the context has to let go of it before the fixture is destroyed.
        context->setUndoManager(nullptr);
        context.reset();
    }

    // Can be called again for another width. The new sheet starts without a page, so show() has to
    // follow, and a pointer from section() taken earlier belongs to the old sheet.
    void makeWindow(qreal width)
    {
        window = std::make_unique<Platform::Window>(QSizeF(width, 700));
        sheet = new EditSheetView(QRectF(0, 0, width, 700));
        window->setContentView(sheet);
        window->makeKeyAndOrderFront();
        // The delegate has to be in place before the first rebuild, since it names the content
        // views the page is made of.
        sheet->setEditSheetViewDelegate(&pane);
    }

    Platform::Ref<Person> newPerson(const QString& first, const QString& last, bool female)
    {
        // The context returns its general object type; the cast pointer goes straight into a new
        // Ref, so the object stays referenced when the temporary one ends.
        Platform::Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        p->setFirstName(first);
        p->setLastName(last);
        p->setIsFemale(female);
        return p;
    }

    // A family of Anna with a new man of that name (none: no partner).
    FamilyRef familyWith(const QString& first, const QString& last)
    {
        FamilyRef family(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
        // An empty first name means no partner at all, and the last name is then ignored. An empty
        // last name alone still makes a man.
        if (!first.isEmpty()) family->setMan(newPerson(first, last, false).get());
        // Anna is the woman in every family made here, which is why events() reads the partner
        // from man().
        family->setWoman(anna.get());
        return family;
    }

    // Builds Anna's page (as choosing her does) and settles.
    void show()
    {
        // Going through an empty root first makes Anna a change of root even when she is already
        // shown, so a second show() in one test builds the page again. Each rebuild is delayed,
        // hence an advance after each of the two.
        sheet->rebuildWithRootObject(QVariant());
        Testing::advance(EditSheetView::rebuildDelay);
        sheet->rebuildWithRootObject(Platform::toVariant(anna));
        Testing::advance(EditSheetView::rebuildDelay);
    }

    // Null when no page is built or the page lacks the section. It is looked up at each call
    // because a rebuild can replace the view.
    FamilyEventsSection* section() const
    {
        EditSheetViewContentView* page = sheet->currentContentView();
        return page ? dynamic_cast<FamilyEventsSection*>(page->subViewWithClass(sectionClass)) : nullptr;
    }

    // Uses the section's own composer, so the result equals the represented object of the preset
    // row and can be passed to rowOf(), typeDate() and the menu helpers.
    static QString rowKey(const FamilyRef& family, const QString& eventKey)
    {
        return FamilyEventsSection::eventKeyForFamily(family.get(), eventKey);
    }

    // Every event of Anna's families as "Type partner-first-name date", sorted.
    QStringList events() const
    {
        // Reads the model and not the section, so that a wrong display and a wrong event can be
        // told apart.
        QStringList result;
        for (const EventRef& event : PersonDates::allFamilyEvents(anna.get())) {
            auto* family = dynamic_cast<Family*>(dynamic_cast<FamilyEvent*>(event.get())->family().get());
            const auto* man = dynamic_cast<const Person*>(family->man().get());
            // A marriage with Carl dated 1920 reads "Marriage Carl 1920"; without a date the
            // trailing space is trimmed to "Marriage Carl". A family without a man gives "-", as
            // in "Engagement -".
            result.append(QStringLiteral("%1 %2 %3")
                              .arg(shortType(event->eventKey()), man ? man->firstName() : QStringLiteral("-"), event->date())
                              .trimmed());
        }
        result.sort();
        return result;
    }

    // The rows as the user sees them, sorted: "preset Type partner date" (a
    // type label, grey while the row has no event: "(empty)") or "Type partner
    // date" (a type pop-up). The partner is the cell's text.
    QStringList rows() const
    {
        QStringList result;
        FamilyEventsSection* list = section();
        // A missing section becomes a text, so the comparison in the test fails with a readable
        // difference instead of a crash.
        if (!list) return {QStringLiteral("no section")};
        for (BaseEditSheetListContentSubViewRowView* row : list->sortedRowViews()) {
            // Cells are found by column: 4 is the type, 5 the date, 6 the place and 7 the partner;
            // the tests also use 1 for the note mark, 3 for the citation mark and 8 for the age. A
            // change in the column order has to be followed in all these places.
            const QList<BaseEditSheetListControl*>& cells = row->controls();
            // QList::value gives null past the end, so a row with too few cells ends in the text
            // below and not in an invalid access.
            auto* date = qobject_cast<EditSheetListDateControl*>(cells.value(5));
            auto* partner = qobject_cast<EditSheetListLabelControl*>(cells.value(7));
            if (!date || !partner) {
                result.append(QStringLiteral("row without date or partner cell"));
                continue;
            }
            const QString rest = (partner->labelString() + QLatin1Char(' ') + date->textField()->stringValue()).trimmed();
            // The kind of cell in the type column tells the rows apart: a preset row has a fixed
            // type and shows a label, a plain row lets the user change the type and shows a
            // pop-up.
            if (auto* label = qobject_cast<EditSheetListLabelControl*>(cells.value(4))) {
                const QString key = row->representedObject().toString();
                // The part before the separator is the event type; the family's ID follows it.
                const QString type = key.section(QStringLiteral(":::::"), 0, 0);
                QString text = QStringLiteral("preset %1 %2").arg(shortType(type), rest);
                if (label->labelString() != EventCatalogue::localizedStringForEventKey(EventKind::Family, type))
                    text += QStringLiteral(" (wrong label)");
                // Emptiness is judged by the event behind the key and not by the cells. A marriage
                // that has only a place reads "preset Marriage Bert Berg", with no date and no
                // "(empty)".
                if (!list->eventForPlaceholderEventKey(key)) text += QStringLiteral(" (empty)");
                result.append(text);
            } else if (auto* popUp = qobject_cast<EditSheetListPopUpMenuControl*>(cells.value(4))) {
                // The pop-up's value is the numeric event type, so it is turned back into a key
                // before it is shortened.
                result.append(QStringLiteral("%1 %2")
                                  .arg(shortType(EventCatalogue::eventKeyForType(EventKind::Family, popUp->value().toLongLong())),
                                       rest));
            } else {
                result.append(QStringLiteral("row without type cell"));
            }
        }
        result.sort();
        return result;
    }

    // Takes a preset row's key or a plain row's event as a variant. Null when the section or the
    // row is missing, so callers check before use.
    BaseEditSheetListContentSubViewRowView* rowOf(const QVariant& object) const
    {
        return section() ? section()->findRowForRepresentedObject(object) : nullptr;
    }

    // Types into a row's date cell as the user does, replacing its text, and
    // ends the edit with Return; an empty text empties the cell.
    void typeDate(const QVariant& rowObject, const QString& text)
    {
        // A failing ASSERT in this and the other void helpers leaves only the helper; the test
        // that called it runs on and may report further differences that follow from the first.
        BaseEditSheetListContentSubViewRowView* row = rowOf(rowObject);
        ASSERT_NE(row, nullptr);
        auto* cell = qobject_cast<EditSheetListDateControl*>(row->controls().value(5));
        ASSERT_NE(cell, nullptr);
        // Key presses reach the field's editor only while the field has the focus.
        ASSERT_TRUE(window->makeFirstResponder(cell->textField()));
        cell->textField()->selectAll();
        // Typing an empty text would press no key and leave the old date selected, so Backspace
        // deletes the selection instead.
        if (text.isEmpty())
            Testing::pressKey(cell->textField(), Qt::Key_Backspace);
        else
            Testing::typeText(cell->textField(), text);
        Testing::pressKey(cell->textField(), Qt::Key_Return);
        // The user moves on: a field with the focus keeps its text at reloads.
        window->makeFirstResponder(nullptr);
    }

    // A place as the place widget hands it to the row's place cell.
    void givePlace(const QVariant& rowObject, const QString& place)
    {
        BaseEditSheetListContentSubViewRowView* row = rowOf(rowObject);
        ASSERT_NE(row, nullptr);
        auto* cell = qobject_cast<EditSheetListPlaceControl*>(row->controls().value(6));
        ASSERT_NE(cell, nullptr);
        // Setting the value from code does not stand for a user's edit by itself, so the row is
        // told of the change in the next line, and that is what creates or alters the event.
        cell->setValue(QVariantMap{{QStringLiteral("place"), place}});
        row->controlDidChangeValue(cell);
    }

    // Chooses an event type for a family in the add pull-down: the type menu
    // itself with one family, the family's submenu with several.
    void addThroughButton(const FamilyRef& family, const QString& eventKey)
    {
        Platform::PopUpButton* button = section() ? section()->addEventPopUpButton() : nullptr;
        ASSERT_NE(button, nullptr);
        Platform::MenuItem* familyItem = nullptr;
        // A family's item carries the family as its represented object, so the search does not
        // depend on titles, which could be alike for two families.
        for (Platform::MenuItem* item : button->menu()->items())
            if (Platform::objectFromVariant<Family>(item->representedObject()) == family.get()) familyItem = item;
        ASSERT_NE(familyItem, nullptr);
        // The helper needs at least two families. With one, the types sit directly in the button's
        // menu, and the test picks them there itself.
        Platform::Menu* types = familyItem->submenu();
        ASSERT_NE(types, nullptr) << "with several families each has its submenu";
        // Type items carry the numeric event type as their tag.
        Platform::MenuItem* item = types->itemWithTag(EventCatalogue::eventTypeForKey(EventKind::Family, eventKey));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(Platform::Menu::performActionForItem(item));
    }

    // The row's options menu, as its button shows it.
    Platform::Menu* rowMenu(const QVariant& rowObject)
    {
        BaseEditSheetListContentSubViewRowView* row = rowOf(rowObject);
        // A row is expected to have exactly one button, the options one; with another number the
        // result is null and not a guess.
        if (!row || row->buttons().size() != 1) return nullptr;
        auto* button = qobject_cast<ImagePopUpButton*>(row->buttons().first());
        // The entries depend on the row's state, such as whether it has an event or is marked
        // private, so tests ask again after each change instead of keeping the menu.
        return button ? button->menuToShow() : nullptr;
    }

    // The titles of a row's menu, separators as "-".
    QStringList rowMenuTitles(const QVariant& rowObject)
    {
        Platform::Menu* menu = rowMenu(rowObject);
        if (!menu) return {QStringLiteral("no menu")};
        QStringList titles;
        for (Platform::MenuItem* item : menu->items()) titles.append(item->isSeparatorItem() ? QStringLiteral("-") : item->title());
        return titles;
    }

    // Finds the item by its title in the person pane's table, so it cannot choose the paste item,
    // whose text is in another table.
    void chooseInRowMenu(const QVariant& rowObject, const char* titleKey)
    {
        Platform::Menu* menu = rowMenu(rowObject);
        ASSERT_NE(menu, nullptr);
        Platform::MenuItem* item = menu->itemWithTitle(paneText(titleKey));
        ASSERT_NE(item, nullptr) << titleKey;
        ASSERT_TRUE(Platform::Menu::performActionForItem(item));
    }

    // Ticks exactly these types in the section's options.
    void choosePresets(const QStringList& keys)
    {
        ASSERT_NE(section(), nullptr);
        // The caller owns the options view; it is destroyed when this helper ends, after the
        // choice has been passed on.
        std::unique_ptr<Platform::View> options(section()->viewForOptions());
        ASSERT_NE(options, nullptr);
        CheckBoxSelectionView* selector = options->findChild<CheckBoxSelectionView*>();
        ASSERT_NE(selector, nullptr);
        QVariantList identifiers;
        for (const QString& key : keys) identifiers.append(key);
        // Replaces the whole selection: passing only the divorce also unticks the marriage.
        selector->setCheckedIdentifiers(identifiers);
        // Reports the new selection by hand, as a user's tick would, so that the section takes it
        // over.
        selector->selectionChanged();
    }

    // Lets the section follow the model's changes.
    static void settle() { Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay); }

    Platform::UndoManager undo;
    // Declared before the window and so destroyed after it: the delegate outlives the sheet that
    // points to it.
    FamilyEventsPane pane;
    std::unique_ptr<Platform::Window> window;
    EditSheetView* sheet = nullptr;   // the window's content
    Platform::Ref<Person> anna;
};

} // namespace FamilyEventsSectionTestFile

using namespace FamilyEventsSectionTestFile;

// One long scenario: each step starts from what the steps before it left behind, so the steps
// cannot be reordered or run alone. A failure early on usually brings failures in the steps after
// it.
TEST_F(FamilyEventsSectionTest, PresetRowsOfEachFamilyFollowTypingAddingRemovingAndTheOptions)
{
    const FamilyRef withBert = familyWith(QStringLiteral("Bert"), QStringLiteral("Berg"));
    const FamilyRef withCarl = familyWith(QStringLiteral("Carl"), QStringLiteral("Cole"));
    const QVariant bertMarriage = rowKey(withBert, marriage);
    const QVariant carlMarriage = rowKey(withCarl, marriage);
    // The expected lists have to be written in sorted order, because rows() and events() sort
    // theirs. Capitals sort before small letters, so "Divorce" and "Marriage" come before every
    // "preset" line.
    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList rows;
        QStringList events;
    };
    // The actions are only stored here and run in the loop after show(), so they may refer to rows
    // that do not exist yet when the table is built.
    const Step steps[] = {
        {"two families: one empty marriage row each, naming its partner",
         [] {},
         {"preset Marriage Bert Berg (empty)", "preset Marriage Carl Cole (empty)"},
         {}},
        {"a date typed into the second family's row makes its marriage only",
         [&] { typeDate(carlMarriage, QStringLiteral("1920")); },
         {"preset Marriage Bert Berg (empty)", "preset Marriage Carl Cole 1920"},
         {"Marriage Carl 1920"}},
        {"a place given to the first family's row makes its marriage",
         [&] { givePlace(bertMarriage, QStringLiteral("Linz")); },
         {"preset Marriage Bert Berg", "preset Marriage Carl Cole 1920"},
         {"Marriage Bert", "Marriage Carl 1920"}},
        {"emptying the date removes the second family's marriage; the row stays",
         [&] { typeDate(carlMarriage, QString()); },
         {"preset Marriage Bert Berg", "preset Marriage Carl Cole (empty)"},
         {"Marriage Bert"}},
        {"a divorce added with the button is a plain row of its family",
         [&] { addThroughButton(withCarl, divorce); },
         {"Divorce Carl Cole", "preset Marriage Bert Berg", "preset Marriage Carl Cole (empty)"},
         {"Divorce Carl", "Marriage Bert"}},
        {"a marriage added with the button fills the family's empty preset row",
         [&] { addThroughButton(withCarl, marriage); },
         {"Divorce Carl Cole", "preset Marriage Bert Berg", "preset Marriage Carl Cole"},
         {"Divorce Carl", "Marriage Bert", "Marriage Carl"}},
        {"a second marriage of a family is a plain row",
         [&] { addThroughButton(withCarl, marriage); },
         {"Divorce Carl Cole", "Marriage Carl Cole", "preset Marriage Bert Berg", "preset Marriage Carl Cole"},
         {"Divorce Carl", "Marriage Bert", "Marriage Carl", "Marriage Carl"}},
        {"removing a preset row's event through its menu leaves the row",
         [&] { chooseInRowMenu(bertMarriage, "_RemovePlaceholderFamilyEventButton"); },
         {"Divorce Carl Cole", "Marriage Carl Cole", "preset Marriage Bert Berg (empty)", "preset Marriage Carl Cole"},
         {"Divorce Carl", "Marriage Carl", "Marriage Carl"}},
        {"ticking the divorce gives every family a divorce row, filled where there is one",
         [&] { choosePresets({marriage, divorce}); },
         {"Marriage Carl Cole", "preset Divorce Bert Berg (empty)", "preset Divorce Carl Cole",
          "preset Marriage Bert Berg (empty)", "preset Marriage Carl Cole"},
         {"Divorce Carl", "Marriage Carl", "Marriage Carl"}},
        {"unticking the marriage makes the marriages plain rows",
         [&] { choosePresets({divorce}); },
         {"Marriage Carl Cole", "Marriage Carl Cole", "preset Divorce Bert Berg (empty)", "preset Divorce Carl Cole"},
         {"Divorce Carl", "Marriage Carl", "Marriage Carl"}},
        {"a plain row's menu removes its event",
         [&] {
             // Looked up when the step runs, since the marriages are made by earlier steps. Carl's
             // two are both undated, so whichever one is found, the same lists remain.
             const EventRef plain = FamilyDates::firstEventOfType(withCarl.get(),
                                                                  EventCatalogue::eventTypeForKey(EventKind::Family, marriage));
             // A plain row is addressed by its event, and its remove item has another title key
             // than that of a preset row, where the row itself stays.
             chooseInRowMenu(Platform::toVariant(plain), "_RemoveFamilyEventButton");
         },
         {"Marriage Carl Cole", "preset Divorce Bert Berg (empty)", "preset Divorce Carl Cole"},
         {"Divorce Carl", "Marriage Carl"}},
    };
    show();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // The section takes over model changes after a delay; without this wait rows() would still
        // show the state before the step.
        settle();
        EXPECT_EQ(rows(), step.rows);
        EXPECT_EQ(events(), step.events);
    }
    // The last step that changed the presets ticked the divorce alone, so that is the stored list.
    EXPECT_EQ(Platform::UserDefaults::standardUserDefaults()->objectForKey(presetsKey).toStringList(), QStringList{divorce})
        << "the last choice of presets is kept for the next sheets";
}

// Composes keys and takes them apart again. The type is returned even when the family cannot be
// found, so a caller has to test the family for null separately.
TEST_F(FamilyEventsSectionTest, RowKeysNameTheTypeAndTheFamily)
{
    const FamilyRef family = familyWith(QStringLiteral("Bert"), QStringLiteral("Berg"));
    const QString key = rowKey(family, marriage);
    EXPECT_EQ(key, marriage + QStringLiteral(":::::") + ContextAdditions::idForObject(family.get()));

    const FamilyRef deleted = familyWith(QStringLiteral("Dirk"), QString());
    // Composed while the family still exists, so the ID in it is a proper one that no longer leads
    // to a living object afterwards.
    const QString deletedKey = rowKey(deleted, divorce);
    ASSERT_TRUE(context->deleteObject(deleted.get()));
    struct Case {
        const char* what;
        QString key;
        Family* family;
        QString eventType;
    };
    // The last four keys give no family for different reasons: no ID at all, one that cannot be
    // read, one of another class, and one of a deleted object. Without a separator the whole
    // string counts as the type.
    const Case cases[] = {
        {"a composed key", key, family.get(), marriage},
        {"another type of the same family", rowKey(family, divorce), family.get(), divorce},
        {"no separator", marriage, nullptr, marriage},
        {"a malformed ID", marriage + QStringLiteral(":::::x-nothing/7"), nullptr, marriage},
        {"a person's ID", marriage + QStringLiteral(":::::") + ContextAdditions::idForObject(anna.get()), nullptr, marriage},
        {"a deleted family", deletedKey, nullptr, divorce},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FamilyEventsSection::FamilyAndEventType parts =
            FamilyEventsSection::familyAndEventTypeFromEventKey(context.get(), c.key);
        EXPECT_EQ(parts.family.get(), c.family);
        EXPECT_EQ(parts.eventType, c.eventType);
    }
    EXPECT_TRUE(FamilyEventsSection::eventKeyForFamily(nullptr, marriage).isEmpty());
}

// The preset row's key contains the family's ID. If that ID read differently after a save, the
// open row would no longer lead to its family and a further edit could miss the first event.
TEST_F(FamilyEventsSectionTest, APresetRowOfANewFamilyKeepsItsEventThroughASave)
{
    // A family made in this session, not yet saved, when the sheet is built.
    const FamilyRef family = familyWith(QStringLiteral("Bert"), QStringLiteral("Berg"));
    show();
    // Taken before the save and used after it on purpose, as the row on the open sheet keeps its
    // key too.
    const QString key = rowKey(family, marriage);
    ASSERT_NE(rowOf(key), nullptr);

    typeDate(key, QStringLiteral("1921"));
    settle();
    ASSERT_TRUE(context->save());
    EXPECT_EQ(rowKey(family, marriage), key) << "the key reads the same after the save";

    givePlace(key, QStringLiteral("Linz"));
    settle();
    const QList<EventRef> marriages = FamilyDates::events(family.get());
    // Two events here would mean that the place went to a second marriage instead of the dated
    // one.
    ASSERT_EQ(marriages.size(), 1) << "the second edit reaches the event the first one made";
    EXPECT_EQ(marriages.first()->date(), QStringLiteral("1921"));
    EXPECT_EQ(marriages.first()->placeComponentsDictionary().value(QStringLiteral("place")).toString(), QStringLiteral("Linz"));
    // The place does not appear in this text, which holds only type, partner and date; it is
    // checked on the event above.
    EXPECT_EQ(rows(), QStringList{"preset Marriage Bert Berg 1921"});
}

TEST_F(FamilyEventsSectionTest, TypingIntoAPresetRowIsOneUndoStep)
{
    const FamilyRef family = familyWith(QStringLiteral("Bert"), QStringLiteral("Berg"));
    show();
    // Lets work that is already due run first, so that anything it registers for undo is cleared
    // with the rest and the stack holds only the typing that follows.
    Testing::advance(0);
    undo.removeAllActions();
    const QString key = rowKey(family, marriage);

    typeDate(key, QStringLiteral("1920"));
    settle();
    ASSERT_EQ(events(), QStringList{"Marriage Bert 1920"});
    // If making the event and setting its date were two steps, this one undo would leave an
    // undated "Marriage Bert" behind, and canUndo() below would still be true.
    undo.undo();
    settle();
    EXPECT_EQ(events(), QStringList{});
    EXPECT_EQ(rows(), QStringList{"preset Marriage Bert Berg (empty)"});
    EXPECT_FALSE(undo.canUndo()) << "making the event and dating it were one step";
    undo.redo();
    settle();
    EXPECT_EQ(events(), QStringList{"Marriage Bert 1920"});
    // The redone event has to return to its preset row; a lost link would show it as a plain
    // "Marriage Bert Berg 1920" next to an empty preset row.
    EXPECT_EQ(rows(), QStringList{"preset Marriage Bert Berg 1920"});

    // Emptying the row removes the event in one step as well.
    Testing::advance(0);
    typeDate(key, QString());
    settle();
    ASSERT_EQ(events(), QStringList{});
    // A single undo has to bring back both the event and its date.
    undo.undo();
    settle();
    EXPECT_EQ(events(), QStringList{"Marriage Bert 1920"});
    EXPECT_EQ(rows(), QStringList{"preset Marriage Bert Berg 1920"});
}

TEST_F(FamilyEventsSectionTest, WidthRuleAndColumns)
{
    familyWith(QStringLiteral("Bert"), QStringLiteral("Berg"));
    show();
    FamilyEventsSection* list = section();
    ASSERT_NE(list, nullptr);
    struct Width {
        qint64 contentWidth;
        float fraction;
    };
    // The limit belongs to the full width: 1400 still gives 1.0, and 1401 is the first width that
    // gives half.
    for (const Width w : {Width{600, 1.0f}, Width{1400, 1.0f}, Width{1401, 0.5f}, Width{2400, 0.5f}}) {
        SCOPED_TRACE(w.contentWidth);
        EXPECT_FLOAT_EQ(list->percentageOfContentViewWidth(w.contentWidth), w.fraction);
    }
    // The columns fill the table at any width: 24-point marks, a 48-point age.
    for (qint64 tableWidth : {400, 600, 1000}) {
        SCOPED_TRACE(tableWidth);
        float sum = 0;
        for (qint64 column = 0; column < list->numberOfColumns(); ++column)
            sum += list->columnWidthPercentageOfColumn(column, tableWidth);
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
        // Columns are given as fractions of the table, so a fixed width needs a fraction that
        // shrinks as the table grows: 24 points are 0.06 of 400 but 0.024 of 1000. Multiplying
        // back by the width has to give 24 each time.
        EXPECT_NEAR(list->columnWidthPercentageOfColumn(0, tableWidth) * tableWidth, 24.0f, 1e-3f);
        EXPECT_NEAR(list->columnWidthPercentageOfColumn(8, tableWidth) * tableWidth, 48.0f, 1e-3f);
    }

    // On a wide sheet the section takes half the page.
    makeWindow(2000);
    show();
    ASSERT_NE(section(), nullptr);
    // Half of 2000 is 1000; the frame may be somewhat narrower than that, but not by 100 points or
    // more.
    EXPECT_LT(section()->frame().width(), 1000);
    EXPECT_GT(section()->frame().width(), 900);
}

// The parts build on each other: the engagement added in the middle is still counted later, and
// the pane's edit requests grow from one to two. New steps in between have to keep these numbers
// in mind.
TEST_F(FamilyEventsSectionTest, SectionAnswersMenusAndRequests)
{
    // Without partner families: the no-partner text and no add button.
    show();
    ASSERT_NE(section(), nullptr);
    // The text for an empty list depends on whether Anna has any family at all; it changes once
    // the family below exists.
    EXPECT_EQ(section()->placeholderStringForEmptyList(), paneText("_NoPartnerFoundPlaceholder"));
    EXPECT_EQ(section()->addEventPopUpButton(), nullptr);
    EXPECT_TRUE(section()->countDisplayString().isEmpty());

    // One family without a partner: the add pull-down offers the types directly.
    const FamilyRef alone = familyWith(QString(), QString());
    show();
    // Fetched after the second show(), because the page was built anew.
    FamilyEventsSection* list = section();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->placeholderStringForEmptyList(), paneText("_NoFamilyEventsFoundPlaceholder"));
    // The partner cell holds the no-partner text here, while events() writes "-" for the same
    // family, since it reads the model.
    EXPECT_EQ(rows(), QStringList{QStringLiteral("preset Marriage %1 (empty)").arg(paneText("_NoPartnerFound"))});
    Platform::PopUpButton* add = list->addEventPopUpButton();
    ASSERT_NE(add, nullptr);
    // Item 0 is the pull-down's title and not a choice, so the types start after it.
    EXPECT_EQ(add->itemAtIndex(0)->title(), paneText("_AddFamilyEventButton"));
    Platform::MenuItem* engagement =
        add->menu()->itemWithTag(EventCatalogue::eventTypeForKey(EventKind::Family, QStringLiteral("_FamilyEvent_Engagement")));
    ASSERT_NE(engagement, nullptr);
    EXPECT_EQ(engagement->submenu(), nullptr);
    // Selecting from code only sets the choice; the section's handler is called next and reads it
    // from the button.
    ASSERT_TRUE(add->selectItemWithTag(engagement->tag()));
    list->addEvent(add);
    settle();
    EXPECT_EQ(events(), QStringList{"Engagement -"});
    EXPECT_EQ(list->countDisplayString(), QStringLiteral("1")) << "the empty preset row is no event";

    // The row menus: an empty preset row offers edit and edit family only.
    const QString key = rowKey(alone, marriage);
    const QString separator = QStringLiteral("-");
    // Remove and the private mark are missing because there is no event yet that they could act
    // on.
    EXPECT_EQ(rowMenuTitles(key), (QStringList{paneText("_EditFamilyEventButton"), separator, paneText("_EditFamilyButton")}));
    chooseInRowMenu(key, "_EditFamilyButton");
    ASSERT_EQ(pane.editRequests.size(), 1);
    EXPECT_EQ(Platform::objectFromVariant<Family>(pane.editRequests.last()), alone.get())
        << "an empty preset row opens its family";
    // The one event is the engagement added above.
    EXPECT_EQ(FamilyDates::events(alone.get()).size(), 1) << "asking for the family makes no event";

    // Editing the empty preset row makes its event and asks to edit it.
    chooseInRowMenu(key, "_EditFamilyEventButton");
    settle();
    ASSERT_EQ(pane.editRequests.size(), 2);
    // The request carries the new event and not the family, so the cast would give null if the row
    // had opened its family as before.
    auto* made = Platform::objectFromVariant<FamilyEvent>(pane.editRequests.last());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->eventKey(), marriage);
    EXPECT_EQ(list->eventForPlaceholderEventKey(key), made);

    // A filled preset row: remove, and the private mark, which flips.
    EXPECT_EQ(rowMenuTitles(key), (QStringList{paneText("_EditFamilyEventButton"), separator,
                                               paneText("_RemovePlaceholderFamilyEventButton"), separator,
                                               paneText("_EditFamilyButton"), separator, paneText("_MarkAsPrivateMenuItem")}));
    chooseInRowMenu(key, "_MarkAsPrivateMenuItem");
    EXPECT_TRUE(made->isPrivate());
    EXPECT_EQ(rowMenuTitles(key).last(), paneText("_MarkAsNotPrivateMenuItem"));
}

// The second family is added while the sheet is open, without another show(), so the section has
// to notice it in the model by itself.
TEST_F(FamilyEventsSectionTest, ANewPartnerFamilyGetsItsRowsAndItsPlaceInTheAddMenu)
{
    const FamilyRef first = familyWith(QStringLiteral("Bert"), QStringLiteral("Berg"));
    show();
    typeDate(rowKey(first, marriage), QStringLiteral("1920"));
    settle();
    Platform::PopUpButton* add = section()->addEventPopUpButton();
    ASSERT_NE(add, nullptr);
    // Finding the type's tag in the button's own menu shows that there is no level of families in
    // between.
    EXPECT_NE(add->menu()->itemWithTag(EventCatalogue::eventTypeForKey(EventKind::Family, divorce)), nullptr)
        << "one family: the types themselves";

    const FamilyRef second = familyWith(QStringLiteral("Carl"), QStringLiteral("Cole"));
    settle();
    EXPECT_EQ(rows(), (QStringList{"preset Marriage Bert Berg 1920", "preset Marriage Carl Cole (empty)"}))
        << "the first family's event is still in its row after the rows started over";
    // The button is fetched again, since the change from one family to two changes how its menu is
    // built.
    add = section()->addEventPopUpButton();
    ASSERT_NE(add, nullptr);
    ASSERT_EQ(add->numberOfItems(), 3) << "the title, then one submenu per family";
    EXPECT_EQ(add->itemAtIndex(1)->title(), first->objectDescription());
    EXPECT_EQ(add->itemAtIndex(2)->title(), second->objectDescription());
    addThroughButton(second, divorce);
    settle();
    EXPECT_EQ(events(), (QStringList{"Divorce Carl", "Marriage Bert 1920"}));

    // A family the person leaves takes its rows along.
    second->setWoman(nullptr);
    settle();
    // The second family and its divorce still exist in the model; the rows go only because Anna is
    // no longer part of that family.
    EXPECT_EQ(rows(), QStringList{"preset Marriage Bert Berg 1920"});
}

// Anna's birth on 1 January 1900 is the base for the ages: the divorce on 2 January 1930 falls one
// day after she turns 30, and the engagement of 1890 lies ten years before her birth.
TEST_F(FamilyEventsSectionTest, ThePartnerAndAgeColumns)
{
    const EventRef birth = PersonDates::createNewPersonEvent(anna.get());
    birth->setEventKey(QStringLiteral("_PersonEvent_Birth"));
    birth->setDate(QStringLiteral("1 Jan 1900"));
    const FamilyRef family = familyWith(QStringLiteral("Bert"), QStringLiteral("Berg"));
    const EventRef divorceEvent = FamilyDates::createNewFamilyEvent(family.get());
    divorceEvent->setEventKey(divorce);
    divorceEvent->setDate(QStringLiteral("2 Jan 1930"));
    const EventRef early = FamilyDates::createNewFamilyEvent(family.get());
    early->setEventKey(QStringLiteral("_FamilyEvent_Engagement"));
    early->setDate(QStringLiteral("1890"));
    show();
    FamilyEventsSection* list = section();
    ASSERT_NE(list, nullptr);
    const QString key = rowKey(family, marriage);

    // The expected text is made with the same age functions and not written out, so the test
    // checks which person and event are used and not how an age is worded.
    EXPECT_EQ(list->valueForRowWithRepresentedObject(Platform::toVariant(divorceEvent), 8).toString(),
              DateParser::stringFromAge(float(PersonDates::ageAtEvent(anna.get(), divorceEvent.get()))));
    EXPECT_FALSE(list->valueForRowWithRepresentedObject(Platform::toVariant(early), 8).isValid())
        << "an event before the birth has no age";
    EXPECT_FALSE(list->valueForRowWithRepresentedObject(key, 8).isValid()) << "an empty preset row has no date";
    typeDate(key, QStringLiteral("1925"));
    settle();
    // A preset row has only a key, so its age has to come from the date of the event behind that
    // key.
    EXPECT_EQ(list->valueForRowWithRepresentedObject(key, 8).toString(),
              DateParser::stringFromAge(float(PersonDates::ageAtDate(anna.get(), list->eventForPlaceholderEventKey(key)->dateAsDate()))));

    // Sorting by partner keeps each family's rows together.
    const FamilyRef other = familyWith(QStringLiteral("Carl"), QStringLiteral("Cole"));
    settle();
    // One row is addressed by a key string and the other by an event, yet both have to yield the
    // same sorting value for their common family.
    EXPECT_EQ(list->sortingValueForRowWithRepresentedObject(key, 7),
              list->sortingValueForRowWithRepresentedObject(Platform::toVariant(divorceEvent), 7));
    // Different families need different values, or their rows could mix when sorted.
    EXPECT_NE(list->sortingValueForRowWithRepresentedObject(key, 7),
              list->sortingValueForRowWithRepresentedObject(rowKey(other, marriage), 7));
}

// An event without content is normally removed when its preset row is emptied. An open notes
// widget still refers to the event, so the removal has to wait until it closes.
TEST_F(FamilyEventsSectionTest, AnOpenNotesWidgetHoldsRemovalUntilItCloses)
{
    const FamilyRef family = familyWith(QStringLiteral("Bert"), QStringLiteral("Berg"));
    show();
    const QString key = rowKey(family, marriage);
    BaseEditSheetListContentSubViewRowView* row = rowOf(key);
    ASSERT_NE(row, nullptr);

    // The note mark of an empty preset row makes the event the notes belong to.
    section()->openNotesWidget(row->controls().value(1));
    auto* notes = dynamic_cast<NotesWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->noteContainer(), section()->eventForPlaceholderEventKey(key));
    // Raised while the widget is open and back at 0 after it closes; while it is raised, empty
    // events are kept.
    EXPECT_EQ(section()->dontRemoveEmptyEventsFromMap(), 1);
    // Waits for a reload with the widget still open, to show that the reload does not take the
    // empty event away.
    settle();
    ASSERT_EQ(events(), QStringList{"Marriage Bert"});

    // Emptied while the widget is open, the event stays.
    typeDate(key, QStringLiteral("1920"));
    // Date set and cleared again: without the open widget this would remove the event, as in the
    // undo test.
    typeDate(key, QString());
    settle();
    EXPECT_EQ(events(), QStringList{"Marriage Bert"});

    // Closed without a note, the widget leaves nothing behind.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    settle();
    // The removal held back earlier is made up for at closing, since the event has neither a date
    // nor a note.
    EXPECT_EQ(events(), QStringList{});
    EXPECT_EQ(section()->dontRemoveEmptyEventsFromMap(), 0);
    EXPECT_EQ(rows(), QStringList{"preset Marriage Bert Berg (empty)"});

    // A note written meanwhile keeps the event.
    section()->openNotesWidget(rowOf(key)->controls().value(1));
    ASSERT_NE(section()->eventForPlaceholderEventKey(key), nullptr);
    // The note alone counts as content, so the undated event outlasts the closing of the widget.
    section()->eventForPlaceholderEventKey(key)->createNote();
    BaseFloatingWidget::closeCurrentTopmostWidget();
    settle();
    EXPECT_EQ(events(), QStringList{"Marriage Bert"});
}

TEST_F(FamilyEventsSectionTest, PastingACitationIntoAnEventRow)
{
    const FamilyRef family = familyWith(QStringLiteral("Bert"), QStringLiteral("Berg"));
    BaseObjectRef source = ContextAdditions::createNewSource(*context);
    ASSERT_TRUE(source);
    source->setValueForKey(QStringLiteral("Parish register"), QStringLiteral("title"));
    // A citation has to belong to some object before it can be copied; Anna serves for that, and
    // neither event has one yet.
    SourceRelationRef copied = dynamic_cast<Source*>(source.get())->addObjectToSource(anna.get());
    ASSERT_TRUE(copied);
    ASSERT_TRUE(copied->copySourceRelationToPasteboard(Platform::Pasteboard::generalPasteboard()));
    const EventRef plain = FamilyDates::createNewFamilyEvent(family.get());
    plain->setEventKey(divorce);
    show();
    const QString key = rowKey(family, marriage);
    // This title comes from the table shared by the edit sheets, so paneText() would look in the
    // wrong place.
    const QString paste = Platform::localizedString(QStringLiteral("_PasteSourceRelationMenuItem"),
                                                    QStringLiteral("SharedEditSheetContentSubViews"));

    EXPECT_FALSE(rowMenuTitles(key).contains(paste)) << "an empty preset row has no event to cite for";
    ASSERT_TRUE(rowMenuTitles(Platform::toVariant(plain)).contains(paste));
    ASSERT_TRUE(Platform::Menu::performActionForItem(rowMenu(Platform::toVariant(plain))->itemWithTitle(paste)));
    const QList<Platform::ManagedObjectRef> citations = plain->objectsForKey(QStringLiteral("sourceRelations"));
    ASSERT_EQ(citations.size(), 1);
    // The pasted citation refers to the very same source, not to a copy of it.
    EXPECT_EQ(citations.first()->objectForKey(QStringLiteral("source")).get(), source.get());
    settle();
    EXPECT_TRUE(section()->valueForRowWithRepresentedObject(Platform::toVariant(plain), 3).isValid())
        << "the row shows its citation mark";

    // A filled preset row takes the citation onto its event.
    typeDate(key, QStringLiteral("1920"));
    settle();
    ASSERT_TRUE(rowMenuTitles(key).contains(paste));
    // The pasteboard still holds the citation after the first paste, so it can be pasted again
    // without another copy.
    ASSERT_TRUE(Platform::Menu::performActionForItem(rowMenu(key)->itemWithTitle(paste)));
    EXPECT_EQ(section()->eventForPlaceholderEventKey(key)->countForKey(QStringLiteral("sourceRelations")), 1);
}

#include "FamilyEventsSectionTest.moc"
