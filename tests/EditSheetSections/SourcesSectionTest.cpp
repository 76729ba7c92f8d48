/*
 * Tests the sources section, a table of one record's citations, in a real edit sheet window with a
 * store behind it. SetUp creates the sheet and an uncited person; tests add sources with source(),
 * link them with cite(), build the section with show() and then work its cells, menus and
 * handlers. Changes in the context reach the rows after a delay, so a test advances the virtual
 * clock by delayedReloadDelay before it looks at refreshed rows. Menus, alerts, beeps, the
 * pasteboard and the pointer are process-wide and are scripted or reset around their use.
 */
#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/BaseEditSheetListContentSubViewObjectsChangeObserver.h"
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/SharedSections/ClassesEditSheetSectionsRegistration.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_SourcesContentView.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/SharedSubViews/NotesWidget.h"
#include "Classes/SharedSubViews/SelectLabelsWidget.h"
#include "Classes/SharedSubViews/SourceRelationCertaintySettingsWidget.h"
#include "Classes/SharedSubViews/SourceSelectionWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Label.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/MultiLineTextField.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/Sound.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QDir>
#include <QTextEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"
#include "SectionTestSupport.h"

namespace SourcesSectionTestFile {

using SourcesSection = SharedEditSheetContentSubView_SourcesContentView;
const QString sourcesClass = QStringLiteral("SharedEditSheetContentSubView_SourcesContentView");

using SectionTestSupport::clickAt;
using SectionTestSupport::commonText;
using SectionTestSupport::SectionPane;
using SectionTestSupport::sectionText;
using SectionTestSupport::SheetInWindow;
using SectionTestSupport::titlesOf;

// Shared by the fixture's sheet and by the second sheet of the copy and paste test, so both lay
// out their sections at the same size.
constexpr QSizeF sheetSize(760, 500);

class SourcesSectionTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditSheetSectionsClasses();
        Platform::UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("EditSheetView_AnimationsEnabled"));
        // The pasteboard outlives a single test; a citation left on it would add the paste entry
        // to the add menu of the next one.
        Platform::Pasteboard::generalPasteboard().clearContents();
        home = std::make_unique<SheetInWindow>(&pane, sheetSize);
        person = Platform::Ref<Person>(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
    }

    void TearDown() override
    {
        // Clears the chooser even when a test stopped at a failed ASSERT, since a chooser left
        // behind could refer to local variables that are gone.
        Platform::Menu::setChooserForTesting({});
        BaseFloatingWidget::closeCurrentTopmostWidget();
        // The sheet goes before the person and the context, because its section shows and watches
        // objects that live in them.
        home.reset();
        person = nullptr;
        context.reset();
    }

    // Creates the source in the fixture's context unless another one is given, which lets a test
    // fill a second tree with the same helper.
    Platform::Ref<Source> source(const QString& title, Platform::ManagedObjectContext* in = nullptr)
    {
        Platform::ManagedObjectContext& tree = in ? *in : *context;
        Platform::Ref<Source> made(dynamic_cast<Source*>(ContextAdditions::createNewSource(tree).get()));
        made->setTitle(title);
        return made;
    }

    // Asks the source for the citation, which ties source and record together in one step. Without
    // a page text the page is left unset, so a bare citation can be compared with a filled one.
    Platform::Ref<SourceRelation> cite(Source* cited, Platform::ManagedObject* record, const QString& page = QString())
    {
        Platform::Ref<SourceRelation> citation = cited->addObjectToSource(record);
        if (!page.isEmpty()) citation->setPage(page);
        return citation;
    }

    // Looks the section up afresh at each call, so it follows a rebuild of the page; the result is
    // null while no page is shown.
    SourcesSection* section() const { return home->section<SourcesSection>(sourcesClass); }

    // Finds the row by the citation and not by position, so sorting does not matter. The section
    // can be passed in when it is not the one in the fixture's sheet.
    BaseEditSheetListContentSubViewRowView* rowOf(const Platform::Ref<SourceRelation>& citation,
                                                  SourcesSection* in = nullptr) const
    {
        return (in ? in : section())->findRowForRepresentedObject(Platform::toVariant(citation));
    }

    // The row's options menu item with that title key.
    Platform::MenuItem* rowMenuItem(BaseEditSheetListContentSubViewRowView* row, const char* key) const
    {
        // Accepts a null row, so the result of rowOf() can be passed on unchecked. A row is
        // expected to have exactly one button, the options menu; anything else gives null and the
        // caller's check fails.
        if (!row || row->buttons().size() != 1) return nullptr;
        auto* button = qobject_cast<ImagePopUpButton*>(row->buttons().first());
        return button && button->menu() ? button->menu()->itemWithTitle(sectionText(key)) : nullptr;
    }

    // Opens the add pull-down as a click does; the chooser sees the menu as
    // it opens and picks the entry titled key (none for null).
    QStringList openAddMenu(SourcesSection* in, const char* key = nullptr)
    {
        QStringList shown;
        // Runs while the click below is being handled and stores the titles in the local list,
        // which is why the list can be returned right afterwards.
        Platform::Menu::setChooserForTesting([&](Platform::Menu* menu) -> Platform::MenuItem* {
            shown = titlesOf(menu);
            return key ? menu->itemWithTitle(sectionText(key)) : nullptr;
        });
        in->addSourceButton()->performClick();
        // Removed before returning, because the chooser holds references to this call's local
        // variables.
        Platform::Menu::setChooserForTesting({});
        return shown;
    }

    // Has to outlive the sheet that uses it as delegate, hence its place before home.
    SectionPane pane{{sourcesClass}};
    std::unique_ptr<SheetInWindow> home;
    Platform::Ref<Person> person;
};

// --- columns ----------------------------------------------------------------------------------

TEST_F(SourcesSectionTest, ColumnsShowTheCitationAndItsSourceAndSortByTheirValues)
{
    // The two citations are made to differ in every column but the media mark: one has a labelled
    // source, a page, a note and a quality, the other has none of these.
    Platform::Ref<Source> register1 = source(QStringLiteral("Parish register"));
    Platform::Ref<Source> census = source(QStringLiteral("Census 1900"));
    LabelRef red = ContextAdditions::createNewLabel(*context, QStringLiteral("Red"), QStringLiteral("LabelIcon_Red"));
    register1->addLabel(red.get());
    Platform::Ref<SourceRelation> assessed = cite(register1.get(), person.get(), QStringLiteral("fol. 3"));
    // Quality 0 is a value like any other and not a missing one: the certainty sorting value is
    // expected to be above 0 further down.
    assessed->setQuality(0);
    assessed->createEmptyNoteWithoutPlaceholder();
    Platform::Ref<SourceRelation> bare = cite(census.get(), person.get());
    SourcesSection* sources = home->show<SourcesSection>(person.get(), sourcesClass);
    ASSERT_NE(sources, nullptr);
    ASSERT_EQ(sources->numberOfRows(), 2);
    EXPECT_EQ(sources->numberOfColumns(), 6);

    // Headers: images over the marks, texts over the rest.
    EXPECT_EQ(sources->headerImageForColumn(0), Platform::Images::imageNamed(QStringLiteral("LabelTableHeader")));
    EXPECT_EQ(sources->headerImageForColumn(1), Platform::Images::imageNamed(QStringLiteral("HasMediaTableHeader")));
    const QStringList headers{QString(), QString(),
                              sectionText("_SharedEditSheetContentSubView_SourcesContentView_SourceTitleHeader"),
                              commonText("_Common_Page"),
                              sectionText("_SharedEditSheetContentSubView_SourcesContentView_CitationNotesHeader"),
                              sectionText("_SharedEditSheetContentSubView_SourcesContentView_CitationQualityHeader")};
    // The two image columns are checked for having no text, the others for having some; the exact
    // texts follow in the next loop, which starts at column 2.
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(sources->headerTitleForColumn(column).isEmpty(), headers[column].isEmpty()) << column;
    for (int column = 2; column < 6; ++column) EXPECT_EQ(sources->headerTitleForColumn(column), headers[column]) << column;

    // Widths: fixed points for the marks and the page, shares for the rest,
    // adding up to the whole table at any width.
    for (qint64 w : {200, 452, 731, 1200}) {
        float sum = 0;
        for (int column = 0; column < 6; ++column) sum += sources->columnWidthPercentageOfColumn(column, w);
        EXPECT_NEAR(sum, 1.0, 1e-5) << w;
        EXPECT_NEAR(sources->columnWidthPercentageOfColumn(0, w) * w, 24, 1e-3) << w;
        EXPECT_NEAR(sources->columnWidthPercentageOfColumn(3, w) * w, 50, 1e-3) << w;
        EXPECT_FLOAT_EQ(sources->columnWidthPercentageOfColumn(5, w), 0.2f) << w;
    }

    // Cells: classes and values as shown.
    const QVariant a = Platform::toVariant(assessed), b = Platform::toVariant(bare);
    const QStringList classes{QStringLiteral("EditSheetListImageControl"),     QStringLiteral("EditSheetListImageControl"),
                              QStringLiteral("EditSheetListTextFieldControl"), QStringLiteral("EditSheetListTextFieldControl"),
                              QStringLiteral("EditSheetListLabelControl"),     QStringLiteral("EditSheetListLabelControl")};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(sources->controlClassForRowWithRepresentedObject(a, column), classes[column]) << column;
    EXPECT_EQ(sources->valueForRowWithRepresentedObject(a, 0).value<QImage>(),
              Platform::Images::imageNamed(QStringLiteral("LabelIcon_Red")));
    // A source without labels still shows an image, the one for the empty label, while a missing
    // media mark gives no value at all.
    EXPECT_EQ(sources->valueForRowWithRepresentedObject(b, 0).value<QImage>(), Platform::Images::imageNamed(Label::emptyLabelImage()));
    EXPECT_FALSE(sources->valueForRowWithRepresentedObject(a, 1).isValid()) << "no media, no mark";
    EXPECT_EQ(sources->valueForRowWithRepresentedObject(a, 2).toString(), QStringLiteral("Parish register"));
    EXPECT_EQ(sources->valueForRowWithRepresentedObject(a, 3).toString(), QStringLiteral("fol. 3"));
    // Compared with the citation's own text, so the check holds in any language.
    EXPECT_EQ(sources->valueForRowWithRepresentedObject(a, 4).toString(), assessed->localizedNotesCountString());
    EXPECT_EQ(sources->valueForRowWithRepresentedObject(a, 5).toString(), assessed->localizedCertaintyDescription());
    // Column 6 is one past the last; it answers an invalid value instead of repeating a
    // neighbour's.
    EXPECT_FALSE(sources->valueForRowWithRepresentedObject(a, 6).isValid());

    // Sorting values: numbers for marks, notes and certainty; the texts for title and page.
    struct SortCase {
        // One column with the sorting values expected for the assessed and for the bare citation.
        int column;
        QVariant assessedValue, bareValue;
    };
    const SortCase sortCases[] = {
        {0, register1->labelsSorting(), qint64(0)},
        {1, qint64(0), qint64(0)},
        {2, QStringLiteral("Parish register"), QStringLiteral("Census 1900")},
        {3, QStringLiteral("fol. 3"), QString()},
        {4, qint64(1), qint64(0)},
        {5, assessed->valueToSortByCertainty(), qint64(0)},
    };
    // Both sides are turned into text first, so the comparison does not depend on which number
    // type a variant holds; an unset page and an empty one count as equal too.
    for (const SortCase& c : sortCases) {
        EXPECT_EQ(sources->sortingValueForRowWithRepresentedObject(a, c.column).toString(), c.assessedValue.toString()) << c.column;
        EXPECT_EQ(sources->sortingValueForRowWithRepresentedObject(b, c.column).toString(), c.bareValue.toString()) << c.column;
    }
    // The expected values above come from the same methods the section may use, so two zeros would
    // match as well. These checks make sure that a label and a quality really give a sorting
    // value.
    EXPECT_GT(register1->labelsSorting(), 0);
    EXPECT_GT(assessed->valueToSortByCertainty(), 0);

    // Sorting by title puts the census first; by certainty descending the assessed one.
    auto firstRow = [&] { return sources->sortedRowViews().first()->representedObject(); };
    // Ascending by title: "Census 1900" comes before "Parish register", so the bare citation
    // leads.
    sources->sortByColumn(2, true);
    EXPECT_EQ(firstRow(), b);
    // Descending by certainty, the assessed citation's positive value comes before the bare one's
    // 0. Since the bare row was first until now, this also shows that the order changes.
    sources->sortByColumn(5, false);
    EXPECT_EQ(firstRow(), a);

    // Notes and certainty cells are grey while empty.
    auto label = [&](const Platform::Ref<SourceRelation>& citation, int column) {
        // value() gives null for a column outside the list and the cast gives null for another
        // control type, so a wrong cell shows up as a null pointer.
        return qobject_cast<EditSheetListLabelControl*>(rowOf(citation)->controls().value(column));
    };
    ASSERT_NE(label(bare, 4), nullptr);
    // The two cells are compared with each other and not with a fixed colour: they differ as long
    // as one is empty and must agree once both are filled.
    EXPECT_NE(label(bare, 4)->label()->textColor(), label(assessed, 4)->label()->textColor());
    EXPECT_NE(label(bare, 5)->label()->textColor(), label(assessed, 5)->label()->textColor());
    EXPECT_EQ(label(bare, 5)->lineBreakMode(), Platform::LineBreakMode::WordWrapping);
    bare->createEmptyNoteWithoutPlaceholder();
    // The evidence alone is enough to count as a certainty here; the bare citation never gets a
    // quality.
    bare->setEvidence(1);
    // The labels are updated by the delayed reload, so their colours are read after it has run.
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(label(bare, 4)->label()->textColor(), label(assessed, 4)->label()->textColor());
    EXPECT_EQ(label(bare, 5)->label()->textColor(), label(assessed, 5)->label()->textColor());
    EXPECT_EQ(label(bare, 4)->labelString(), bare->localizedNotesCountString());
}

// Writes through the section's own setter, the way a finished cell edit arrives, and checks both
// the columns that take text and those that must ignore it.
TEST_F(SourcesSectionTest, EditsGoIntoTheSourceTitleAndThePageOnly)
{
    Platform::Ref<Source> cited = source(QStringLiteral("Register"));
    Platform::Ref<SourceRelation> citation = cite(cited.get(), person.get(), QStringLiteral("p. 1"));
    SourcesSection* sources = home->show<SourcesSection>(person.get(), sourcesClass);
    ASSERT_NE(sources, nullptr);
    const QVariant row = Platform::toVariant(citation);

    sources->setValueOfRowWithRepresentedObject(QStringLiteral("Land register"), row, 2);
    sources->setValueOfRowWithRepresentedObject(QStringLiteral("p. 7"), row, 3);
    // The marks, the notes and the certainty are changed through their widgets; text sent to these
    // columns must leave the citation as it was.
    for (int column : {0, 1, 4, 5}) sources->setValueOfRowWithRepresentedObject(QStringLiteral("x"), row, column);
    EXPECT_EQ(cited->title(), QStringLiteral("Land register"));
    EXPECT_EQ(citation->page(), QStringLiteral("p. 7"));
    // Still 0 because no quality or evidence was set, so the "x" sent to column 5 left nothing
    // behind.
    EXPECT_EQ(citation->valueToSortByCertainty(), 0);
    EXPECT_TRUE(citation->notes().isEmpty());

    // The list follows once the changes have settled.
    auto* title = qobject_cast<EditSheetListTextFieldControl*>(rowOf(citation)->controls().value(2));
    ASSERT_NE(title, nullptr);
    // The control was fetched before the wait and is read after it, so this also relies on the
    // reload updating the existing row.
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(title->value().toString(), QStringLiteral("Land register"));
}

// Follows one unfinished edit through a reload: the text field holds the typed text, the citation
// keeps the old page, and they meet when Return ends the edit.
TEST_F(SourcesSectionTest, TypedPageSurvivesRefreshesAndIsStoredWhenTheEditEnds)
{
    Platform::Ref<SourceRelation> citation = cite(source(QStringLiteral("Register")).get(), person.get(), QStringLiteral("p. 1"));
    SourcesSection* sources = home->show<SourcesSection>(person.get(), sourcesClass);
    ASSERT_NE(sources, nullptr);
    auto* page = qobject_cast<EditSheetListTextFieldControl*>(rowOf(citation)->controls().value(3));
    ASSERT_NE(page, nullptr);

    // Typing counts as an edit once the field has the focus, so the field is made first responder
    // before any key is sent.
    ASSERT_TRUE(home->window->makeFirstResponder(page->textField()));
    // With everything selected the typed "9" replaces "p. 1"; otherwise it would be added to the
    // old text.
    page->textField()->textView()->selectAll();
    Testing::typeText(page->textField()->textView(), QStringLiteral("9"));
    ASSERT_TRUE(page->isBeingEdited());

    // The same citation changes elsewhere: the list refreshes, the typing stays.
    citation->createEmptyNoteWithoutPlaceholder();
    // The notes cell is checked first, as proof that the reload really ran; only then does the
    // unchanged text field say something.
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(qobject_cast<EditSheetListLabelControl*>(rowOf(citation)->controls().value(4))->labelString(),
              citation->localizedNotesCountString());
    EXPECT_EQ(page->textField()->stringValue(), QStringLiteral("9"));
    // The typed text is still in the field alone; the citation must not change before the edit
    // ends.
    EXPECT_EQ(citation->page(), QStringLiteral("p. 1"));

    Testing::pressKey(page->textField()->textView(), Qt::Key_Return);
    EXPECT_EQ(citation->page(), QStringLiteral("9"));
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(page->textField()->stringValue(), QStringLiteral("9"));
    // The pointer fetched at the start is still the control in this row, so an edit in progress
    // does not lose its field to a refresh.
    EXPECT_EQ(rowOf(citation)->controls().value(3), page) << "the row is kept, not rebuilt";
}

// --- add menu -----------------------------------------------------------------------------------

TEST_F(SourcesSectionTest, AddMenuOffersExistingSourcesAndPasteOnlyWhenThereAreAny)
{
    const QString title = sectionText("_AddNewSourcesPopUpMenu");
    const QString addNew = sectionText("_AddNewSourceMenuItem");
    const QString existing = sectionText("_AddExistingSourceMenuItem");
    const QString paste = sectionText("_PasteSourceRelationMenuItem");
    // The two conditions are independent of each other: existing sources add one entry, a
    // pasteable citation adds a separator and one entry. The four cases cover all combinations.
    struct Case {
        const char* what;
        bool sourcesExist;
        bool pasteable;
        QStringList expected;
    };
    const Case cases[] = {
        {"empty tree, nothing copied", false, false, {title, addNew}},
        {"sources, nothing copied", true, false, {title, addNew, existing}},
        {"empty tree, a citation of another tree copied", false, true, {title, addNew, QStringLiteral("-"), paste}},
        {"sources and a citation copied", true, true, {title, addNew, existing, QStringLiteral("-"), paste}},
    };
    for (const Case& c : cases) {
        // Each case in a tree of its own.
        Platform::ManagedObjectContext tree(orvantaModel());
        // The case's description becomes the file name, so every description has to be unique and
        // usable as a name.
        const QString path = QDir(Testing::testRoot()).filePath(QString::fromLatin1(c.what) + QStringLiteral(".sqlite"));
        ASSERT_TRUE(tree.openStore(path, Platform::ManagedObjectContext::OpenMode::CreateIfMissing)) << c.what;
        // A family this time, which shows that the section also works for records other than a
        // person.
        Platform::ManagedObjectRef record = tree.insertNewObject(QStringLiteral("Family"));
        if (c.sourcesExist) source(QStringLiteral("Register"), &tree);
        Platform::Pasteboard::generalPasteboard().clearContents();
        if (c.pasteable) {
            // The copied citation is created in the fixture's context and not in the case's tree.
            // That keeps the tree empty in the third case, where paste is offered but existing
            // sources are not.
            Platform::Ref<SourceRelation> copied = cite(source(QStringLiteral("Elsewhere")).get(), person.get());
            ASSERT_TRUE(copied->copySourceRelationToPasteboard(Platform::Pasteboard::generalPasteboard())) << c.what;
        } else {
            // Plain text makes the pasteboard non-empty without making it pasteable, so the menu
            // has to look at the kind of content.
            Platform::Pasteboard::generalPasteboard().setString(QStringLiteral("plain text"), Platform::Pasteboard::StringType);
        }
        SourcesSection* sources = home->show<SourcesSection>(record.get(), sourcesClass);
        ASSERT_NE(sources, nullptr) << c.what;

        // The button shows only its title until it opens.
        EXPECT_EQ(sources->addSourceButton()->title(), title) << c.what;
        // Checked before the click: the full list is put together when the menu opens, so the
        // closed button holds its title entry alone.
        EXPECT_EQ(titlesOf(sources->addSourceButton()->menu()), QStringList{title}) << c.what;
        EXPECT_EQ(openAddMenu(sources), c.expected) << c.what;
        // The menu built on request belongs to the caller, hence the unique_ptr. With false it
        // must match what the click showed, with true it is the title alone.
        std::unique_ptr<Platform::Menu> built(sources->menuForAddSourcePopUpButton(false));
        EXPECT_EQ(titlesOf(built.get()), c.expected) << c.what;
        std::unique_ptr<Platform::Menu> titleOnly(sources->menuForAddSourcePopUpButton(true));
        EXPECT_EQ(titlesOf(titleOnly.get()), QStringList{title}) << c.what;
        // The tree is local to this pass of the loop, so the sheet has to let go of its record
        // before the tree is destroyed. The delay is waited out for the same reason, as the
        // rebuild is not immediate.
        home->sheet->rebuildWithRootObject(QVariant());
        Testing::advance(EditSheetView::rebuildDelay);
    }
}

// Keeps one section and one button through several openings, to show that the menu is built from
// the tree's state at the moment of opening.
TEST_F(SourcesSectionTest, AddMenuFollowsTheTreeAtEachOpeningAndItsEntriesCite)
{
    SourcesSection* sources = home->show<SourcesSection>(person.get(), sourcesClass);
    ASSERT_NE(sources, nullptr);
    EXPECT_FALSE(openAddMenu(sources).contains(sectionText("_AddExistingSourceMenuItem")));

    // A new source, cited at once and not opened.
    openAddMenu(sources, "_AddNewSourceMenuItem");
    // The citation is in the person at once, before the clock has moved; the table follows after
    // the reload delay.
    ASSERT_EQ(person->objectsForKey(QStringLiteral("sourceRelations")).size(), 1);
    EXPECT_EQ(ContextAdditions::sourceCountInContext(*context), 1);
    EXPECT_TRUE(pane.editRequests.isEmpty());
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(sources->numberOfRows(), 1);

    // Now that the tree has a source, the same button offers it; the picker
    // opens at the button and what it commits is cited in order.
    Platform::Ref<Source> second = source(QStringLiteral("Second"));
    Platform::Ref<Source> third = source(QStringLiteral("Third"));
    openAddMenu(sources, "_AddExistingSourceMenuItem");
    auto* picker = qobject_cast<SourceSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(picker, nullptr);
    // The picker reports back through a target and an action name. These checks tie it to this
    // section, so the commit below can be sent by the picker itself.
    EXPECT_EQ(picker->attachedToView(), sources->addSourceButton());
    EXPECT_EQ(picker->commitTarget(), sources);
    EXPECT_EQ(picker->commitAction(), QStringLiteral("sourceSelectionWidgetDidComit:"));
    ASSERT_NE(picker->sourcesArrayController(), nullptr);
    ASSERT_TRUE(picker->sourcesArrayController()->setSelectedObjects(
        {Platform::toVariant(second), Platform::toVariant(third)}));
    // Goes through the picker's target and action, so the connection is tested as well as the
    // handler.
    picker->commit(picker);
    QList<Platform::ManagedObject*> cited;
    for (const Platform::ManagedObjectRef& citation : person->objectsForKey(QStringLiteral("sourceRelations")))
        cited.append(dynamic_cast<SourceRelation*>(citation.get())->source().get());
    // One citation from the new source and two from the picker make three; the order in the
    // relation is not checked.
    ASSERT_EQ(cited.size(), 3);
    EXPECT_TRUE(cited.contains(second.get()));
    EXPECT_TRUE(cited.contains(third.get()));
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(sources->numberOfRows(), 3);
    // The badge text follows the rows and is read after the reload for that reason.
    EXPECT_EQ(sources->lastCountDisplayString(), QStringLiteral("3"));
}

// Covers the second way to the add menu: a click on the empty text opens it at the pointer,
// without the button.
TEST_F(SourcesSectionTest, ClickOnTheEmptyListPopsTheFullMenuUpAtThePointer)
{
    // An uncited source keeps the list empty but gives the tree something to offer, so the
    // existing-source entry appears.
    source(QStringLiteral("Register"));
    SourcesSection* sources = home->show<SourcesSection>(person.get(), sourcesClass);
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(sources->placeholderText(), sectionText("_NoSourcesFound"));

    // The menu position is recorded in global coordinates, so the point in the window is converted
    // before it is set as the pointer.
    const QPoint pointer = home->window->mapToGlobal(QPoint(120, 90));
    Platform::View::setCursorPositionForTesting(pointer);
    QStringList shown;
    bool headingEnabled = true;
    // The chooser runs while the menu is open, which is when titles and the state of the heading
    // can be read; what it returns is carried out as the user's choice.
    Platform::Menu::setChooserForTesting([&](Platform::Menu* menu) -> Platform::MenuItem* {
        shown = titlesOf(menu);
        headingEnabled = menu->itemAtIndex(0)->isEnabled();
        return menu->itemWithTitle(sectionText("_AddNewSourceMenuItem"));
    });
    sources->placeholderTextHasBeenClicked();
    Platform::Menu::setChooserForTesting({});
    // Gives the pointer back, so later code no longer sees the fixed position.
    Platform::View::setCursorPositionForTesting(std::nullopt);

    EXPECT_EQ(shown, (QStringList{sectionText("_AddNewSourcesPopUpMenu"), sectionText("_AddNewSourceMenuItem"),
                                  sectionText("_AddExistingSourceMenuItem")}));
    EXPECT_FALSE(headingEnabled) << "the title is an inactive heading";
    EXPECT_EQ(Platform::Menu::lastPopUp().globalPosition, pointer);
    // The entry chosen from this menu does the same as the one from the button: one new citation
    // in the person.
    EXPECT_EQ(person->objectsForKey(QStringLiteral("sourceRelations")).size(), 1);
}

// --- copy and paste -------------------------------------------------------------------------------

TEST_F(SourcesSectionTest, CitationCopiedInOneTreePastesIntoAnotherAsACopyOfItsSource)
{
    // Copies a citation with a title, a page and a quality, so the paste can be checked for all
    // three values.
    Platform::Ref<Source> cited = source(QStringLiteral("Church book"));
    Platform::Ref<SourceRelation> citation = cite(cited.get(), person.get(), QStringLiteral("p. 12"));
    citation->setQuality(1);
    SourcesSection* sources = home->show<SourcesSection>(person.get(), sourcesClass);
    ASSERT_NE(sources, nullptr);
    Platform::MenuItem* copy = rowMenuItem(rowOf(citation), "_CopySourceRelationButton");
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(Platform::Menu::performActionForItem(copy));

    // A second tree open in another window.
    Platform::ManagedObjectContext other(orvantaModel());
    ASSERT_TRUE(other.openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("other.sqlite")),
                                Platform::ManagedObjectContext::OpenMode::CreateIfMissing));
    Platform::ManagedObjectRef family = other.insertNewObject(QStringLiteral("Family"));
    // Pane, sheet and family are declared after the second context, so they are destroyed before
    // it.
    SectionPane otherPane{{sourcesClass}};
    SheetInWindow otherSheet(&otherPane, sheetSize);
    SourcesSection* otherSources = otherSheet.show<SourcesSection>(family.get(), sourcesClass);
    ASSERT_NE(otherSources, nullptr);

    // The titles come from the moment the menu was open; the paste entry has to be the last of
    // them.
    EXPECT_EQ(openAddMenu(otherSources, "_PasteSourceRelationMenuItem").last(), sectionText("_PasteSourceRelationMenuItem"));
    const QList<Platform::ManagedObjectRef> pasted = family->objectsForKey(QStringLiteral("sourceRelations"));
    ASSERT_EQ(pasted.size(), 1);
    auto* pastedCitation = dynamic_cast<SourceRelation*>(pasted.first().get());
    auto* copiedSource = dynamic_cast<Source*>(pastedCitation->source().get());
    ASSERT_NE(copiedSource, nullptr);
    // The source cannot be shared between the trees, so the pasted citation has to point to a copy
    // that belongs to the second context.
    EXPECT_EQ(copiedSource->managedObjectContext(), &other);
    EXPECT_EQ(copiedSource->title(), QStringLiteral("Church book"));
    EXPECT_EQ(pastedCitation->page(), QStringLiteral("p. 12"));
    EXPECT_EQ(pastedCitation->quality().toLongLong(), 1);
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(otherSources->numberOfRows(), 1);
    EXPECT_EQ(otherSources->countDisplayString(), QStringLiteral("1"));

    // Pasted again, it cites the same copy; the first tree is untouched.
    openAddMenu(otherSources, "_PasteSourceRelationMenuItem");
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(otherSources->numberOfRows(), 2);
    // Two pastes but one source: the second paste has to find the copy made by the first and must
    // not create another.
    EXPECT_EQ(ContextAdditions::sourceCountInContext(other), 1);
    EXPECT_EQ(ContextAdditions::sourceCountInContext(*context), 1);
    EXPECT_EQ(person->objectsForKey(QStringLiteral("sourceRelations")).size(), 1);

    // Pasted back home, the original source is cited.
    openAddMenu(sources, "_PasteSourceRelationMenuItem");
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    // The first citation plus the pasted one make two rows.
    ASSERT_EQ(sources->numberOfRows(), 2);
    for (const Platform::ManagedObjectRef& c : person->objectsForKey(QStringLiteral("sourceRelations")))
        EXPECT_EQ(dynamic_cast<SourceRelation*>(c.get())->source().get(), cited.get());
}

// --- deleting and removing ---------------------------------------------------------------------------

TEST_F(SourcesSectionTest, DeleteSourceAsksUnlessSuppressedAndEveryAnswerStoresTheBox)
{
    // answer is the button pressed in the alert, boxTicked the state of its suppression box; the
    // last two fields tell whether the source is gone and what the defaults hold afterwards.
    struct Case {
        const char* what;
        bool suppressedBefore;
        int answer;           // 0: no alert expected
        bool boxTicked;
        bool deleted;
        bool storedAfter;
    };
    // The stored value follows the box and not the button: cancelling with the box ticked keeps
    // the source but stores true, while confirming with it clear deletes the source and stores
    // false.
    const Case cases[] = {
        {"suppressed: no question", true, 0, false, true, true},
        {"confirmed with the box ticked", false, Platform::AlertFirstButtonReturn, true, true, true},
        {"confirmed with the box clear", false, Platform::AlertFirstButtonReturn, false, true, false},
        {"cancelled with the box ticked", false, Platform::AlertSecondButtonReturn, true, false, true},
        {"cancelled with the box clear", false, Platform::AlertSecondButtonReturn, false, false, false},
    };
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    for (const Case& c : cases) {
        // Removed first, so that a value found after an alert must have been written by the
        // answer, including a plain false.
        defaults->removeObjectForKey(SourcesSection::SuppressDeleteSourceAlertKey);
        if (c.suppressedBefore) defaults->setBool(true, SourcesSection::SuppressDeleteSourceAlertKey);
        // Forgets the alerts of the previous case, since their number is checked below.
        Testing::answerer().reset();
        Platform::Ref<Source> cited = source(QStringLiteral("Register %1").arg(c.what));
        Platform::Ref<SourceRelation> citation = cite(cited.get(), person.get());
        SourcesSection* sources = home->show<SourcesSection>(person.get(), sourcesClass);
        ASSERT_NE(sources, nullptr) << c.what;
        Platform::MenuItem* remove = rowMenuItem(rowOf(citation), "_RemoveSourceButton");
        ASSERT_NE(remove, nullptr) << c.what;

        // The expectation is set before the menu action, because the alert is answered from it; in
        // the suppressed case none is set and none may appear.
        if (c.answer) Testing::answerer().expectAlert(c.answer, cited->title(), c.boxTicked);
        ASSERT_TRUE(Platform::Menu::performActionForItem(remove)) << c.what;
        // Moves no time but lets work that is already due run, such as the handling of the answer.
        Testing::advance(0);
        EXPECT_EQ(Testing::answerer().pendingExpectations(), 0) << c.what;
        const QList<Platform::ScriptedAnswerer::AlertRecord> alerts = Testing::answerer().shownAlerts();
        ASSERT_EQ(alerts.size(), c.answer ? 1 : 0) << c.what;
        if (c.answer) {
            EXPECT_TRUE(alerts.first().sheet) << c.what;
            EXPECT_TRUE(alerts.first().showsSuppressionButton) << c.what;
            EXPECT_EQ(alerts.first().buttons, (QStringList{commonText("_Common_DeleteButton"), commonText("_Common_CancelButton")}))
                << c.what;
        }
        EXPECT_EQ(cited->isDeleted(), c.deleted) << c.what;
        EXPECT_EQ(citation->isDeleted(), c.deleted) << c.what;
        const QVariant stored = defaults->objectForKey(SourcesSection::SuppressDeleteSourceAlertKey);
        // An unset key would also read as false, so validity is checked separately to show that a
        // clear box was stored.
        EXPECT_TRUE(stored.isValid()) << c.what;
        EXPECT_EQ(stored.toBool(), c.storedAfter) << c.what;
        if (c.deleted) {
            Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
            // The reference keeps the deleted citation usable as a search key, so its row can be
            // shown to be gone.
            EXPECT_EQ(rowOf(citation), nullptr) << c.what;
        } else {
            // Where the source survived, it is removed by hand, so the next case starts without
            // its citation.
            ASSERT_TRUE(ContextAdditions::removeSource(*context, cited.get())) << c.what;
        }
    }
}

// The same source is cited by two records; removing one citation must leave the source and the
// other citation alone.
TEST_F(SourcesSectionTest, RemoveCitationKeepsTheSourceAndItsOtherCitations)
{
    Platform::Ref<Source> cited = source(QStringLiteral("Register"));
    Platform::Ref<SourceRelation> here = cite(cited.get(), person.get(), QStringLiteral("p. 1"));
    Platform::ManagedObjectRef family = context->insertNewObject(QStringLiteral("Family"));
    Platform::Ref<SourceRelation> elsewhere = cite(cited.get(), family.get(), QStringLiteral("p. 2"));
    SourcesSection* sources = home->show<SourcesSection>(person.get(), sourcesClass);
    ASSERT_NE(sources, nullptr);
    // The beep counter runs on for the whole process, so it is compared with its value before the
    // action.
    const quint64 beeps = Platform::beepCountForTesting();

    ASSERT_TRUE(Platform::Menu::performActionForItem(rowMenuItem(rowOf(here), "_RemoveSourceRelationButton")));
    EXPECT_TRUE(here->isDeleted());
    EXPECT_FALSE(cited->isDeleted());
    EXPECT_FALSE(elsewhere->isDeleted());
    // Two citations before, one after: the source's own list has lost the removed one as well.
    EXPECT_EQ(cited->sourceRelations().size(), 1);
    EXPECT_TRUE(Testing::answerer().shownAlerts().isEmpty()) << "removing a citation asks nothing";
    EXPECT_EQ(Platform::beepCountForTesting(), beeps);
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(sources->numberOfRows(), 0);
    EXPECT_EQ(sources->placeholderText(), sectionText("_NoSourcesFound"));
}

// Lets three operations fail because the pasteboard or the tree changed beforehand. A failure has
// to give one beep and a log entry with the operation's name, and leave the number of objects as
// it was.
TEST_F(SourcesSectionTest, FailedOperationsBeepLogAndChangeNothing)
{
    Platform::Ref<Source> cited = source(QStringLiteral("Register"));
    Platform::Ref<SourceRelation> citation = cite(cited.get(), person.get());
    // Never cited, so removing it in the second case does not touch the row that the third case
    // works on.
    Platform::Ref<Source> gone = source(QStringLiteral("Gone"));
    SourcesSection* sources = home->show<SourcesSection>(person.get(), sourcesClass);
    ASSERT_NE(sources, nullptr);
    BaseEditSheetListContentSubViewRowView* row = rowOf(citation);
    // Fetched while the citation still exists; the third case triggers it after the citation has
    // been deleted.
    Platform::MenuItem* removeCitation = rowMenuItem(row, "_RemoveSourceRelationButton");
    ASSERT_NE(removeCitation, nullptr);

    struct Case {
        const char* operation;
        std::function<void()> prepare; // what happened elsewhere (another window, undo) before the click
        std::function<void()> fail;
    };
    // The order matters: the third case deletes the citation for good, so it comes last. The
    // second skips the alert and hands the confirmed answer straight to the handler, with a source
    // that is already gone.
    const Case cases[] = {
        {"createNewSourceRelationFromPasteboard",
         [] {
             Platform::Pasteboard::generalPasteboard().clearContents();
             Platform::Pasteboard::generalPasteboard().setString(QStringLiteral("Register, p. 3"), Platform::Pasteboard::StringType);
         },
         [&] { sources->pasteSourceRelation(nullptr); }},
        {"removeSource", [&] { ASSERT_TRUE(ContextAdditions::removeSource(*context, gone.get())); },
         [&] { sources->deleteSourceWithSafetyQuestionDidEnd(Platform::AlertFirstButtonReturn, gone, false, false); }},
        {"removeSourceRelation", [&] { ASSERT_TRUE(ContextAdditions::removeSourceRelation(*context, citation.get())); },
         [&] { Platform::Menu::performActionForItem(removeCitation); }},
    };
    for (const Case& c : cases) {
        // Preparation comes before the log is cleared and the counts are taken, so its own changes
        // and messages are not put down to the failing operation.
        c.prepare();
        Testing::clearCapturedLog();
        const quint64 beeps = Platform::beepCountForTesting();
        const QMap<QString, qint64> census = treeCensus(*context);
        c.fail();
        // Exactly one more, so a silent failure and a double beep both fail.
        EXPECT_EQ(Platform::beepCountForTesting(), beeps + 1) << c.operation;
        EXPECT_TRUE(Testing::logContains(QString::fromLatin1(c.operation))) << c.operation;
        EXPECT_EQ(treeCensus(*context), census) << c.operation;
        // The clock is not moved, so no delayed reload has run; the row has to be the same object,
        // also in the case where its citation is deleted.
        EXPECT_EQ(sources->findRowForRepresentedObject(Platform::toVariant(citation)), row) << c.operation;
    }
}

// --- widgets and edit requests -----------------------------------------------------------------------

TEST_F(SourcesSectionTest, CellsOpenTheirWidgetsForTheRowsCitation)
{
    Platform::Ref<Source> cited = source(QStringLiteral("Register"));
    Platform::Ref<SourceRelation> citation = cite(cited.get(), person.get());
    SourcesSection* sources = home->show<SourcesSection>(person.get(), sourcesClass);
    ASSERT_NE(sources, nullptr);
    // The row is kept for the whole test and its cells are clicked after a reload, which relies on
    // rows being updated in place.
    BaseEditSheetListContentSubViewRowView* row = rowOf(citation);
    ASSERT_NE(row, nullptr);

    // Label mark: the labels picker for the cited source; its reports go into the source.
    clickAt(row->controls().value(0), QPointF(6, 6));
    auto* labels = qobject_cast<SelectLabelsWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels->attachedToView(), row->controls().value(0));
    // The widget carries the citation with it; it is the link between a report from the widget and
    // the row it was opened for.
    EXPECT_EQ(labels->userData(), Platform::toVariant(citation));
    LabelRef blue = ContextAdditions::createNewLabel(*context, QStringLiteral("Blue"), QStringLiteral("LabelIcon_Blue"));
    // The reports are sent by calling the section's methods with the open widget, as if the user
    // had changed the labels and the private mark in it.
    sources->labelsChanged(QVariantList{Platform::toVariant(blue)}, labels);
    sources->isPrivateChanged(true, labels);
    ASSERT_EQ(cited->labels().size(), 1);
    EXPECT_EQ(cited->labels().first().get(), blue.get());
    EXPECT_TRUE(cited->isPrivate());
    EXPECT_TRUE(citation->labels().isEmpty()) << "the source is labelled, not the citation";
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(qobject_cast<EditSheetListImageControl*>(row->controls().value(0))->image(),
              Platform::Images::imageNamed(QStringLiteral("LabelIcon_Blue")));

    // Notes and certainty: each closes the widget open before it.
    struct Case {
        // subject reads the object the opened widget works on and gives null for a widget of the
        // wrong type, so one comparison checks both type and citation.
        int column;
        std::function<Platform::ManagedObject*(BaseFloatingWidget*)> subject;
    };
    const Case cases[] = {
        {4, [](BaseFloatingWidget* w) { auto* n = qobject_cast<NotesWidget*>(w); return n ? n->noteContainer() : nullptr; }},
        {5, [](BaseFloatingWidget* w) {
             auto* s = qobject_cast<SourceRelationCertaintySettingsWidget*>(w);
             return s ? s->sourceRelation() : nullptr;
         }},
    };
    for (const Case& c : cases) {
        // A QPointer turns null if closing deletes the old widget, so the later check is valid
        // whether the widget is deleted or merely closed. In the first pass this is the labels
        // picker.
        QPointer<BaseFloatingWidget> previous = BaseFloatingWidget::currentTopmostWidget();
        clickAt(row->controls().value(c.column), QPointF(6, 6));
        // Opening and closing may leave work in the event loop, so it is run before the topmost
        // widget is read.
        Testing::runUntilIdle();
        BaseFloatingWidget* opened = BaseFloatingWidget::currentTopmostWidget();
        ASSERT_NE(opened, nullptr) << c.column;
        EXPECT_EQ(c.subject(opened), citation.get()) << c.column;
        EXPECT_EQ(opened->attachedToView(), row->controls().value(c.column)) << c.column;
        // Either the old widget no longer exists or it is closed; both are fine, two open widgets
        // are not.
        EXPECT_TRUE(!previous || !previous->isOpen()) << c.column;
    }
}

// Both ways lead to the pane, which records the request; the object asked for is the cited source
// and not the citation in the row.
TEST_F(SourcesSectionTest, EditSourceAndDoubleClickAskThePaneToEditTheSource)
{
    Platform::Ref<Source> cited = source(QStringLiteral("Register"));
    Platform::Ref<SourceRelation> citation = cite(cited.get(), person.get());
    SourcesSection* sources = home->show<SourcesSection>(person.get(), sourcesClass);
    ASSERT_NE(sources, nullptr);
    BaseEditSheetListContentSubViewRowView* row = rowOf(citation);

    ASSERT_TRUE(Platform::Menu::performActionForItem(rowMenuItem(row, "_EditSourceButton")));
    sources->rowWithRepresentedObjectHasBeenDoubleClicked(Platform::toVariant(citation));
    // One request from the menu and one from the double click.
    ASSERT_EQ(pane.editRequests.size(), 2);
    for (const QVariant& request : pane.editRequests)
        EXPECT_EQ(Platform::objectFromVariant<Source>(request), cited.get());
    EXPECT_EQ(titlesOf(qobject_cast<ImagePopUpButton*>(row->buttons().first())->menu()),
              (QStringList{sectionText("_EditSourceButton"), QStringLiteral("-"), sectionText("_RemoveSourceButton"),
                           sectionText("_RemoveSourceRelationButton"), QStringLiteral("-"),
                           sectionText("_CopySourceRelationButton")}));
}

// --- title, badge, empty text, watches ---------------------------------------------------------------

TEST_F(SourcesSectionTest, EmptyTextAndBadgeFollowTheCitations)
{
    // Starts without any citation, so the empty text and the missing badge are seen before the
    // first one arrives.
    SourcesSection* sources = home->show<SourcesSection>(person.get(), sourcesClass);
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(sources->title(), sectionText("_SharedEditSheetContentSubView_SourcesContentView_Title"));
    EXPECT_EQ(sources->placeholderText(), sectionText("_NoSourcesFound"));
    EXPECT_TRUE(sources->countDisplayString().isEmpty());
    EXPECT_TRUE(sources->lastCountDisplayString().isEmpty());

    // Cited while the section is already shown, so the row can only come from the section's own
    // watching.
    Platform::Ref<Source> cited = source(QStringLiteral("Register"));
    Platform::Ref<SourceRelation> first = cite(cited.get(), person.get());
    EXPECT_EQ(sources->numberOfRows(), 0) << "the refresh waits for the burst to end";
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(sources->numberOfRows(), 1);
    EXPECT_EQ(sources->lastCountDisplayString(), QStringLiteral("1"));
    EXPECT_TRUE(sources->placeholderText().isEmpty());

    // Two changes in a row are covered by a single wait: one row before, three after it.
    cite(cited.get(), person.get(), QStringLiteral("p. 2"));
    cite(source(QStringLiteral("Other")).get(), person.get());
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(sources->lastCountDisplayString(), QStringLiteral("3"));

    // Citations of other records do not count.
    cite(cited.get(), context->insertNewObject(QStringLiteral("Family")).get());
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(sources->numberOfRows(), 3);
}

// Changes the citation and adds another after the section was told to go; neither may reach it any
// more.
TEST_F(SourcesSectionTest, RemovedSectionStopsWatching)
{
    Platform::Ref<Source> cited = source(QStringLiteral("Register"));
    Platform::Ref<SourceRelation> citation = cite(cited.get(), person.get());
    // A QPointer, so that the test notices if the section is deleted along the way instead of
    // reading a dangling pointer.
    QPointer<SourcesSection> sources = home->show<SourcesSection>(person.get(), sourcesClass);
    ASSERT_TRUE(sources);
    ASSERT_NE(sources->sourceRelationPropertyWatch(), nullptr);
    // One citation is shown, so one object is watched.
    EXPECT_EQ(sources->sourceRelationPropertyWatch()->observedObjects().size(), 1);

    // Called directly, without rebuilding the sheet, so the section still exists and its rows can
    // be counted afterwards.
    sources->contentSubViewWillBeRemoved();
    EXPECT_EQ(sources->objectForSourcesPropertyWatch(), nullptr);
    EXPECT_EQ(sources->sourceRelationPropertyWatch(), nullptr);
    citation->setPage(QStringLiteral("p. 9"));
    cite(cited.get(), person.get());
    // Waits as long as a reload would need; without the wait an unchanged count would prove
    // nothing.
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    ASSERT_TRUE(sources);
    // The person has two citations by now, but the section still shows the one row it had when the
    // watching stopped.
    EXPECT_EQ(sources->numberOfRows(), 1);
}

} // namespace SourcesSectionTestFile
