/*
 * Checks the section of a person's edit sheet that lists additional names, where each type chosen
 * as a preset has a fixed row and other names get a plain row with a type pop-up and a remove
 * button. The fixture puts one person into a real window and sheet, and show() builds the page.
 * Helpers then act through the cells, buttons and options, or on the model directly. The result is
 * read back twice, as the rows on screen and as the names in the model, both turned into short
 * sorted texts. Rows follow the model after a delay, so settle() has to run between a change and a
 * look at the rows.
 */
#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/CheckBoxSelectionView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_AdditionalNamesContentView.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/MultiLineTextField.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/Window.h"

#include <QTextEdit>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"

namespace AdditionalNamesSectionTestFile {

using NamesSection = EditPersonSheetPane_AdditionalNamesContentView;
// Serves twice: the pane's delegate hands it to the sheet as the section to build, and section()
// finds the built view by it. Both must use the same text, or section() returns null.
const QString namesClass = QStringLiteral("EditPersonSheetPane_AdditionalNamesContentView");
const QString presetsKey = QStringLiteral("PersonAdditionalNames_PlaceholderNameTypes");

// The numbers appear literally in the expected texts of the tests, so "preset 3 |" is the empty
// married-name row and "0 |Miller" a maiden name. A change here has to be carried into those
// texts.
constexpr qint64 maiden = 0;
constexpr qint64 married = 3;
constexpr qint64 nickname = 7;

QString paneText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("EditPersonSheetPane"));
}

// The person pane's part the section needs: the section alone, no bars.
class NamesPane : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override { return {namesClass}; }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
};

class AdditionalNamesSectionTest : public TreeFixture {
protected:
    // The base fixture goes first because the steps below use its context. The delegate is set
    // before the first rebuild, since the sheet asks it which sections a page has.
    void SetUp() override
    {
        TreeFixture::SetUp();
        // As at start-up: the framework's texts are found by its bundle identifier too.
        registerOrvantaCoreClasses();
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditClasses();
        Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
        // The tests move the clock on by the rebuild and reload delays alone, which leaves no time
        // for an animation to finish before the rows are read.
        defaults->setBool(false, QStringLiteral("EditSheetView_AnimationsEnabled"));
        // The standard defaults are shared between tests, and the tests here store presets in
        // them; the first one ends with types 0 and 7. Without this removal a later test could
        // start with those rows in place of the default married-name row.
        defaults->removeObjectForKey(presetsKey);
        context->setUndoManager(&undo);
        window = std::make_unique<Platform::Window>(QSizeF(900, 600));
        sheet = new EditSheetView(QRectF(0, 0, 900, 600));
        window->setContentView(sheet);
        window->makeKeyAndOrderFront();
        sheet->setEditSheetViewDelegate(&pane);
        person = Platform::Ref<Person>(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        person->setFirstName(QStringLiteral("Anna"));
    }

    void TearDown() override
    {
        // The window goes first, and with it the sheet and its rows, while the person and the
        // context they show still exist. The person is released before its context, and the
        // context lets go of the fixture's undo manager before it is itself released.
        window.reset();
        person = nullptr;
        context->setUndoManager(nullptr);
        context.reset();
    }

    // Builds the person's page (as choosing the person does) and settles.
    void show()
    {
        // The empty root clears the page first, so the second call builds a new one even when this
        // person is already shown. Tests rely on that to have names assigned to preset rows
        // afresh. Each rebuild is delayed, so the clock has to pass the delay after each call.
        sheet->rebuildWithRootObject(QVariant());
        Testing::advance(EditSheetView::rebuildDelay);
        sheet->rebuildWithRootObject(Platform::toVariant(person));
        Testing::advance(EditSheetView::rebuildDelay);
    }

    // Looks the section up at each call and keeps no pointer, because show() replaces the page.
    // The result is null while there is no page or the page lacks the section.
    NamesSection* section() const
    {
        EditSheetViewContentView* page = sheet->currentContentView();
        return page ? dynamic_cast<NamesSection*>(page->subViewWithClass(namesClass)) : nullptr;
    }

    // Adds the name to the model without going through the section. Its row appears after settle()
    // or show(), so a test that needs the row has to call one of them first.
    Platform::Ref<AdditionalName> addName(qint64 type, const QString& first, const QString& last)
    {
        Platform::Ref<AdditionalName> name = person->addAdditionName(type);
        name->setValueForKey(first, QStringLiteral("firstName"));
        name->setValueForKey(last, QStringLiteral("lastName"));
        return name;
    }

    // The person's names as "type first|last", sorted.
    QStringList names() const
    {
        QStringList result;
        for (const Platform::ManagedObjectRef& object : person->objectsForKey(QStringLiteral("additionalNames"))) {
            auto* name = dynamic_cast<AdditionalName*>(object.get());
            // The number fills %1 first, then both name parts go in with a single call. That call
            // replaces %2 and %3 in one pass, so a percent sign typed into a name is not taken for
            // a place marker.
            result.append(QStringLiteral("%1 %2|%3")
                              .arg(name->type())
                              .arg(name->valueForKey(QStringLiteral("firstName")).toString(),
                                   name->valueForKey(QStringLiteral("lastName")).toString()));
        }
        // Sorting makes the result independent of the order in which the relation returns its
        // objects. It compares character codes: "7 Annie|" comes before "7 Ann|" because 'i' is
        // smaller than '|', and expected lists must be written in that order.
        result.sort();
        return result;
    }

    // The rows as the user sees them, sorted: "preset <type> first|last" (a
    // type label, no button, grey while empty: "(grey)") or "<type> first|last
    // [remove]" (a type pop-up and a button whose menu removes the name).
    QStringList rows() const
    {
        QStringList result;
        NamesSection* names = section();
        // Problems are returned as texts and not asserted, so a failed comparison shows them next
        // to the rows that were expected.
        if (!names) return {QStringLiteral("no section")};
        for (BaseEditSheetListContentSubViewRowView* row : names->sortedRowViews()) {
            // Column 0 holds the type, 1 the first name and 2 the last name; type() and the direct
            // calls to the section count the same way. value() yields null for a missing cell, so
            // a short row ends in the branch for rows without name cells and does not crash.
            const QList<BaseEditSheetListControl*>& cells = row->controls();
            auto* first = qobject_cast<EditSheetListTextFieldControl*>(cells.value(1));
            auto* last = qobject_cast<EditSheetListTextFieldControl*>(cells.value(2));
            if (!first || !last) {
                result.append(QStringLiteral("row without name cells"));
                continue;
            }
            const QString parts = first->textField()->stringValue() + QLatin1Char('|') + last->textField()->stringValue();
            if (auto* label = qobject_cast<EditSheetListLabelControl*>(cells.value(0))) {
                // A preset row represents its type number as text, whereas a plain row represents
                // the name object itself. The type of a preset row can therefore be read even when
                // no name fills it.
                const qint64 type = row->representedObject().toString().toLongLong();
                QString text = QStringLiteral("preset %1 %2").arg(type).arg(parts);
                if (label->labelString() != AdditionalName::typeStringForType(type)) text += QStringLiteral(" (wrong label)");
                if (!row->buttons().isEmpty()) text += QStringLiteral(" (button)");
                result.append(text);
            } else if (auto* popUp = qobject_cast<EditSheetListPopUpMenuControl*>(cells.value(0))) {
                QString text = QStringLiteral("%1 %2").arg(popUp->value().toLongLong()).arg(parts);
                // With no button, or more than one, the pointer stays null and "[remove]" is left
                // off, so the comparison with the expected row fails.
                auto* button = row->buttons().size() == 1 ? qobject_cast<ImagePopUpButton*>(row->buttons().first()) : nullptr;
                Platform::Menu* menu = button ? button->menuToShow() : nullptr;
                if (menu && menu->numberOfItems() == 1
                    && menu->itemAtIndex(0)->title() == paneText("_RemoveAdditionalNameButton"))
                    text += QStringLiteral(" [remove]");
                result.append(text);
            } else {
                result.append(QStringLiteral("row without type cell"));
            }
        }
        // Digits sort before letters, so plain rows such as "3 | [remove]" stand before all
        // "preset" rows in the expected lists, whatever their order on screen.
        result.sort();
        return result;
    }

    // Takes either the value from placeholderRowForType() for a preset row or the name wrapped by
    // toVariant() for a plain one. Returns null if the section or the row is not there.
    BaseEditSheetListContentSubViewRowView* rowOf(const QVariant& object) const
    {
        return section() ? section()->findRowForRepresentedObject(object) : nullptr;
    }

    // Types into a name cell of a row as the user does, replacing its text, and
    // ends the edit with Return; an empty text empties the cell.
    void type(const QVariant& rowObject, qint64 column, const QString& text)
    {
        // A failed ASSERT leaves this helper but not the test that called it; the test goes on and
        // its later comparisons run against unchanged rows. The same holds for the other helpers
        // with assertions.
        BaseEditSheetListContentSubViewRowView* row = rowOf(rowObject);
        ASSERT_NE(row, nullptr);
        auto* cell = qobject_cast<EditSheetListTextFieldControl*>(row->controls().value(column));
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(window->makeFirstResponder(cell->textField()));
        // With all the text selected, the first key replaces the old content. Typing an empty text
        // would send no key at all, hence the Backspace for that case.
        cell->textField()->textView()->selectAll();
        if (text.isEmpty())
            Testing::pressKey(cell->textField()->textView(), Qt::Key_Backspace);
        else
            Testing::typeText(cell->textField()->textView(), text);
        Testing::pressKey(cell->textField()->textView(), Qt::Key_Return);
        // The user moves on: a field with the focus keeps its text at reloads.
        window->makeFirstResponder(nullptr);
    }

    // Chooses a type in the section's add pop-up.
    void addThroughButton(qint64 type)
    {
        Platform::PopUpButton* button = section() ? section()->addNamePopUpButton() : nullptr;
        ASSERT_NE(button, nullptr);
        // The items are tagged with the type numbers. Selecting one by code is followed by a
        // direct call of the button's handler with the button as sender, from which the handler
        // can read the chosen type.
        ASSERT_TRUE(button->selectItemWithTag(type));
        section()->addAdditionalName(button);
    }

    // Chooses the only item of a plain row's button menu.
    void removeThroughRowMenu(const Platform::Ref<AdditionalName>& name)
    {
        BaseEditSheetListContentSubViewRowView* row = rowOf(Platform::toVariant(name));
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->buttons().size(), 1);
        auto* button = qobject_cast<ImagePopUpButton*>(row->buttons().first());
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(Platform::Menu::performActionForItem(button->menuToShow()->itemAtIndex(0)));
    }

    // Ticks exactly these types in the section's options.
    void choosePresets(const QList<qint64>& types)
    {
        ASSERT_NE(section(), nullptr);
        // The caller owns the options view, so it is destroyed when this helper returns. The
        // choice has to reach the section before that, through selectionChanged() below.
        std::unique_ptr<Platform::View> options(section()->viewForOptions());
        ASSERT_NE(options, nullptr);
        CheckBoxSelectionView* selector = options->findChild<CheckBoxSelectionView*>();
        ASSERT_NE(selector, nullptr);
        QVariantList identifiers;
        // The selector identifies its items by the type number as text, so 7 is passed as "7".
        for (qint64 type : types) identifiers.append(QString::number(type));
        selector->setCheckedIdentifiers(identifiers);
        selector->selectionChanged();
    }

    // Lets the section follow the model's changes.
    static void settle() { Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay); }

    Platform::UndoManager undo;
    NamesPane pane;
    std::unique_ptr<Platform::Window> window;
    EditSheetView* sheet = nullptr;   // the window's content
    Platform::Ref<Person> person;
};


TEST_F(AdditionalNamesSectionTest, PresetRowsFollowTypingAddingRemovingAndTheOptions)
{
    // Both names are filled in by steps and used by later ones. The steps capture them by
    // reference, so they must be declared before the table and outlive it.
    Platform::Ref<AdditionalName> added;     // the name the add button made
    Platform::Ref<AdditionalName> maidenName;
    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList rows;
        QStringList names;
    };
    // Stands for the type and not for a name, so the same value finds the row while it is empty,
    // once it is filled and after a rebuild.
    const QVariant marriedRow = NamesSection::placeholderRowForType(married);
    // The steps build on each other: each starts with the names and presets its predecessor left.
    // Moving or removing one changes what the later ones must expect.
    const Step steps[] = {
        {"a new person: one empty married-name row", [] {}, {"preset 3 |"}, {}},
        {"a last name typed into it makes the married name",
         [&] { type(marriedRow, 2, QStringLiteral("Stone")); },
         {"preset 3 |Stone"},
         {"3 |Stone"}},
        {"a first name goes to the same name",
         [&] { type(marriedRow, 1, QStringLiteral("Maria")); },
         {"preset 3 Maria|Stone"},
         {"3 Maria|Stone"}},
        {"emptying the last name keeps the name",
         [&] { type(marriedRow, 2, QString()); },
         {"preset 3 Maria|"},
         {"3 Maria|"}},
        {"emptying the first name as well removes it; the row stays",
         [&] { type(marriedRow, 1, QString()); },
         {"preset 3 |"},
         {}},
        {"an empty text typed into the empty row makes nothing",
         [&] { section()->setValueOfRowWithRepresentedObject(QString(), marriedRow, 2); },
         {"preset 3 |"},
         {}},
        {"a married name added with the button shows beside the empty preset row",
         [&] {
             // The step before left no names, so the first object in the relation is the one the
             // button has just made.
             addThroughButton(married);
             added = Platform::Ref<AdditionalName>(dynamic_cast<AdditionalName*>(
                 person->objectsForKey(QStringLiteral("additionalNames")).value(0).get()));
         },
         {"3 | [remove]", "preset 3 |"},
         {"3 |"}},
        {"typing into that plain row changes its name only",
         [&] { type(Platform::toVariant(added), 2, QStringLiteral("Berg")); },
         {"3 |Berg [remove]", "preset 3 |"},
         {"3 |Berg"}},
        {"after a rebuild the name fills the preset row", [&] { show(); }, {"preset 3 |Berg"}, {"3 |Berg"}},
        {"a maiden name is a plain row",
         [&] { maidenName = addName(maiden, QString(), QStringLiteral("Miller")); },
         {"0 |Miller [remove]", "preset 3 |Berg"},
         {"0 |Miller", "3 |Berg"}},
        {"ticking the maiden name in the options takes it into a preset row at once",
         [&] { choosePresets({maiden, married}); },
         {"preset 0 |Miller", "preset 3 |Berg"},
         {"0 |Miller", "3 |Berg"}},
        {"unticking the married name makes its name a plain row",
         [&] { choosePresets({maiden}); },
         {"3 |Berg [remove]", "preset 0 |Miller"},
         {"0 |Miller", "3 |Berg"}},
        {"the plain row's menu removes the name",
         [&] { removeThroughRowMenu(added); },
         {"preset 0 |Miller"},
         {"0 |Miller"}},
        {"a nickname preset next to the maiden name",
         [&] { choosePresets({maiden, nickname}); },
         {"preset 0 |Miller", "preset 7 |"},
         {"0 |Miller"}},
        {"typing into the nickname row makes a nickname",
         [&] { type(NamesSection::placeholderRowForType(nickname), 1, QStringLiteral("Annie")); },
         {"preset 0 |Miller", "preset 7 Annie|"},
         {"0 |Miller", "7 Annie|"}},
        {"a plain row's type changed to a preset type stays a plain row",
         [&] {
             // Added as a married name, which is no preset at this point, so it gets a plain row.
             // The row must exist before its type is set through column 0, hence the settle() in
             // between. The nickname row is already held by Annie, and Ann stays plain beside it.
             Platform::Ref<AdditionalName> other = addName(married, QStringLiteral("Ann"), QString());
             settle();
             section()->setValueOfRowWithRepresentedObject(QVariant(qint64(nickname)), Platform::toVariant(other), 0);
         },
         {"7 Ann| [remove]", "preset 0 |Miller", "preset 7 Annie|"},
         {"0 |Miller", "7 Annie|", "7 Ann|"}},
    };
    show();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        settle();
        EXPECT_EQ(rows(), step.rows);
        EXPECT_EQ(names(), step.names);
    }
    EXPECT_EQ(Platform::UserDefaults::standardUserDefaults()->objectForKey(presetsKey).toList(),
              (QVariantList{qint64(maiden), qint64(nickname)}))
        << "the last choice of presets is kept for the next sheets";
}

TEST_F(AdditionalNamesSectionTest, WhatAPresetRowShowsWhenTheSheetIsBuilt)
{
    struct Case {
        const char* what;
        QVariant storedPresets;   // invalid: none stored
        std::function<void()> names;
        QStringList rows;
    };
    // An invalid value means nothing is stored and the married-name default applies; an empty list
    // is a stored choice of no presets, so even a maiden name is then a plain row.
    const Case cases[] = {
        {"no names, default presets", QVariant(), [] {}, {"preset 3 |"}},
        {"an existing married name shows in the preset row", QVariant(),
         [this] { addName(married, QString(), QStringLiteral("Stone")); },
         {"preset 3 |Stone"}},
        {"of two married names one fills the row, the other is plain", QVariant(),
         [this] {
             // Both names are alike on purpose: whichever of them fills the preset row, the
             // expected texts are the same.
             addName(married, QString(), QStringLiteral("Stone"));
             addName(married, QString(), QStringLiteral("Stone"));
         },
         {"3 |Stone [remove]", "preset 3 |Stone"}},
        {"stored presets replace the default", QVariantList{qint64(maiden), qint64(nickname)},
         [this] { addName(married, QString(), QStringLiteral("Stone")); },
         {"3 |Stone [remove]", "preset 0 |", "preset 7 |"}},
        {"stored as texts, with unknown types left out", QVariantList{QStringLiteral("7"), QStringLiteral("42"), -1},
         [] {},
         {"preset 7 |"}},
        {"no presets at all", QVariantList{}, [this] { addName(maiden, QStringLiteral("A"), QString()); },
         {"0 A| [remove]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Platform::ManagedObjectRef& name : person->objectsForKey(QStringLiteral("additionalNames")))
            person->removeAdditionalName(name.get());
        // Asks whether the value is valid, not whether the list is empty, so that the empty list
        // really gets stored.
        if (c.storedPresets.isValid())
            Platform::UserDefaults::standardUserDefaults()->setObject(c.storedPresets, presetsKey);
        else
            Platform::UserDefaults::standardUserDefaults()->removeObjectForKey(presetsKey);
        c.names();
        // Comes after the names and the presets are in place, because this test is about what the
        // section makes of them while it is being built.
        show();
        EXPECT_EQ(rows(), c.rows);
    }
}

TEST_F(AdditionalNamesSectionTest, SectionAnswersAndTheAddMenu)
{
    // Gives the section two rows, a plain maiden name and the empty married-name preset, so that
    // the count of 1 below tells names from rows.
    addName(maiden, QString(), QStringLiteral("Miller"));
    show();
    NamesSection* names = section();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->title(), paneText("_AdditionalNamesContentView_Title"));
    EXPECT_EQ(names->countDisplayString(), QStringLiteral("1")) << "the empty preset row is no name";
    for (qint64 width : {600, 1400, 2000}) EXPECT_FLOAT_EQ(names->percentageOfContentViewWidth(width), 0.5f);
    EXPECT_EQ(names->headerTitleForColumn(1),
              Platform::localizedString(QStringLiteral("_Common_FirstName"), QStringLiteral("CoreCommon"),
                                        QStringLiteral("OrvantaCore")));

    // The add pop-up: its title, then every name type by its number.
    Platform::PopUpButton* add = names->addNamePopUpButton();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->title(), paneText("_AddAdditionalNameButton"));
    const QList<qint64> types = AdditionalName::allTypes();
    ASSERT_EQ(add->numberOfItems(), types.size() + 1);
    // Item 0 of the pop-up is its title, so the type at index i is found at item i + 1 and the
    // menu has one item more than there are types.
    for (qsizetype i = 0; i < types.size(); ++i) {
        EXPECT_EQ(add->itemAtIndex(i + 1)->tag(), types.at(i));
        EXPECT_EQ(add->itemAtIndex(i + 1)->title(), AdditionalName::typeStringForType(types.at(i)));
    }

    // The options list every name type by its name, in the order of the
    // names, identified by its number; the presets are ticked.
    {
        Platform::UserDefaults::standardUserDefaults()->setObject(QVariantList{qint64(married), qint64(nickname)}, presetsKey);
        show();
        // show() has built a new page, so the pointer from before must not be used any more.
        names = section();
        ASSERT_NE(names, nullptr);
        std::unique_ptr<Platform::View> options(names->viewForOptions());
        ASSERT_NE(options, nullptr);
        auto* selector = options->findChild<CheckBoxSelectionView*>();
        ASSERT_NE(selector, nullptr);
        QStringList shown, expected;
        for (const QVariantMap& item : selector->items()) {
            const qint64 type = item.value(QStringLiteral("identifier")).toString().toLongLong();
            EXPECT_EQ(item.value(QStringLiteral("label")).toString(), AdditionalName::typeStringForType(type));
            shown.append(item.value(QStringLiteral("label")).toString());
        }
        for (qint64 type : types) expected.append(AdditionalName::typeStringForType(type));
        // Compares by character code, not by the rules of a language, and the options are expected
        // in exactly this order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
        QStringList checked;
        for (const QVariant& identifier : selector->checkedIdentifiers()) checked.append(identifier.toString());
        checked.sort();
        EXPECT_EQ(checked, (QStringList{"3", "7"}));
    }

    // The preset row's type is grey while it has no name, black once it has.
    auto typeLabel = [&] {
        // Finds the row anew at each call, since a reload between two calls may have replaced its
        // controls.
        BaseEditSheetListContentSubViewRowView* row = rowOf(NamesSection::placeholderRowForType(married));
        return row ? qobject_cast<EditSheetListLabelControl*>(row->controls().value(0)) : nullptr;
    };
    ASSERT_NE(typeLabel(), nullptr);
    // Kept as a colour value, so it can still be compared after the edit has changed the label.
    const QColor grey = typeLabel()->label()->textColor();
    type(NamesSection::placeholderRowForType(married), 1, QStringLiteral("Eva"));
    settle();
    // The maiden name Miller plus the married name that typing "Eva" has just made.
    EXPECT_EQ(names->countDisplayString(), QStringLiteral("2"));
    EXPECT_NE(typeLabel()->label()->textColor(), grey);

    // Sorting by type orders preset and plain rows by the type's name.
    EXPECT_EQ(names->sortingValueForRowWithRepresentedObject(NamesSection::placeholderRowForType(married), 0).toString(),
              AdditionalName::typeStringForType(married));
}

TEST_F(AdditionalNamesSectionTest, EachEditOfAPresetRowIsOneUndoStep)
{
    show();
    // Lets pending work from the setup finish before the undo stack is cleared. Otherwise an undo
    // below might reach back to the creation of the person.
    Testing::advance(0);
    undo.removeAllActions();
    const QVariant marriedRow = NamesSection::placeholderRowForType(married);

    type(marriedRow, 2, QStringLiteral("Stone"));
    // Gives the run loop a turn between the two edits so that they count as separate undo steps;
    // the first undo below is expected to take back "Maria" and leave "Stone".
    Testing::advance(0);
    type(marriedRow, 1, QStringLiteral("Maria"));
    settle();
    ASSERT_EQ(names(), QStringList{"3 Maria|Stone"});

    undo.undo();
    settle();
    EXPECT_EQ(names(), QStringList{"3 |Stone"}) << "the first name alone is undone";
    EXPECT_EQ(rows(), QStringList{"preset 3 |Stone"});
    undo.undo();
    settle();
    EXPECT_EQ(names(), QStringList()) << "typing the last name made the name: one step undoes both";
    EXPECT_EQ(rows(), QStringList{"preset 3 |"});

    // Two steps were undone and one is redone, so the name returns with "Stone" but without
    // "Maria".
    undo.redo();
    settle();
    EXPECT_EQ(names(), QStringList{"3 |Stone"});
    EXPECT_EQ(rows(), QStringList{"preset 3 |Stone"});

    // Emptying the row removes the name; one undo brings it back with its text.
    type(marriedRow, 2, QString());
    // The first name is still undone here, so the last name was the only text left, and emptying
    // it removes the whole name.
    settle();
    ASSERT_EQ(names(), QStringList());
    undo.undo();
    settle();
    EXPECT_EQ(names(), QStringList{"3 |Stone"});
    // The emptied row stays empty until the sheet is built again, as it does
    // for a name added meanwhile: the name comes back as a plain row.
    EXPECT_EQ(rows(), (QStringList{"3 |Stone [remove]", "preset 3 |"}));
    // Names are matched to preset rows when the page is built, so the restored name moves from its
    // plain row back into the preset row.
    show();
    EXPECT_EQ(rows(), QStringList{"preset 3 |Stone"});
}

} // namespace AdditionalNamesSectionTestFile

#include "AdditionalNamesSectionTest.moc"
