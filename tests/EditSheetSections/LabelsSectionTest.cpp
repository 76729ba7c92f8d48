/*
 * Drives the labels section of an edit sheet inside a window and compares its rows with a person's
 * labels and private flag. SetUp registers the view classes, builds the window around a pane that
 * names just this section and inserts the person; show() then hands the person to the sheet and
 * waits out the delayed rebuild. Tests change the model or use a control and read the result back
 * through rows() or boxOf(). Labels inserted or deleted in the tree are expected after
 * processPendingChanges(), whereas edits of existing objects are given delayedReloadDelay to
 * arrive.
 */
#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/SharedSections/ClassesEditSheetSectionsRegistration.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_LabelsContentView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/SharedSubViews/EditLabelsSheet.h"
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "OrvantaCore/Model/Label.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Window.h"

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"
#include "SectionTestSupport.h"

namespace LabelsSectionTestFile {

using LabelsSection = SharedEditSheetContentSubView_LabelsContentView;
// The pane requests the section under this name and section() looks it up under the same one, so
// the two uses have to stay in step.
const QString labelsClass = QStringLiteral("SharedEditSheetContentSubView_LabelsContentView");

using SectionTestSupport::SectionPane;
using SectionTestSupport::sectionText;
using SectionTestSupport::SheetInWindow;

// What one row shows.
struct Row {
    QString text;
    bool ticked = false;
    bool hasIcon = false;
    // Compares text, tick and icon together, which lets a single EXPECT_EQ on two lists check the
    // number of rows, their order and their contents.
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this function through the namespace of Row, so it has to stay beside the
// struct; otherwise a failed comparison would print raw bytes. A ticked label A with an icon
// prints as {A, ticked, icon}.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << '{' << row.text.toStdString() << (row.ticked ? ", ticked" : ", unticked")
        << (row.hasIcon ? ", icon}" : ", no icon}");
}

class LabelsSectionTest : public TreeFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the person below goes into its context, and the
        // classes are registered before the sheet that refers to its section by class name is
        // built.
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditSheetSectionsClasses();
        home = std::make_unique<SheetInWindow>(&pane, QSizeF(700, 600));
        // Both pointers are borrowed from home and are valid only while it exists, which is why
        // TearDown clears them along with it.
        window = home->window.get();
        sheet = home->sheet;
        // The Ref takes hold of the person before the temporary handle from insertNewObject() ends
        // with the statement.
        person = Platform::Ref<Person>(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        context->processPendingChanges();
    }

    void TearDown() override
    {
        // The views go before the model: first the window with its sheet, then the person, and
        // last the context that both worked on.
        home.reset();
        window = nullptr;
        sheet = nullptr;
        person = nullptr;
        context.reset();
    }

    LabelsSection* show()
    {
        sheet->rebuildWithRootObject(Platform::toVariant(person));
        // The rebuild is delayed, so without this step section() would still look at the page from
        // before the call. The result is null if the page or the section did not come up, hence
        // the ASSERT_NE after each use.
        Testing::advance(EditSheetView::rebuildDelay);
        return section();
    }

    LabelsSection* section() const
    {
        // Looked up afresh on each call, so that the answer follows a rebuild. The cast passes a
        // null view through, so a page lacking the section also gives null.
        EditSheetViewContentView* page = sheet->currentContentView();
        return page ? dynamic_cast<LabelsSection*>(page->subViewWithClass(labelsClass)) : nullptr;
    }

    LabelRef label(const QString& title)
    {
        // The insertion stays pending here; a test that needs it to be announced calls
        // processPendingChanges() itself. The icon given to each label is why the expected rows
        // have hasIcon set.
        return ContextAdditions::createNewLabel(*context, title, QStringLiteral("LabelIcon_Blue"));
    }

    // The rows as displayed.
    QList<Row> rows() const
    {
        QList<Row> list;
        // The section is used without a null check, so a test must have asserted the result of
        // show() before calling rows().
        for (BaseEditSheetListContentSubViewRowView* row : section()->sortedRowViews()) {
            // Control 0 is the check box and control 1 the label. QList::value() gives null for an
            // index out of range and qobject_cast passes null on, so an incomplete row ends in the
            // failure below and not in a crash.
            auto* box = qobject_cast<EditSheetListCheckboxControl*>(row->controls().value(0));
            auto* text = qobject_cast<EditSheetListLabelControl*>(row->controls().value(1));
            if (!box || !text) {
                // A fatal assertion is not possible in a function that returns a value, so the
                // failure is recorded and the row left out of the list.
                ADD_FAILURE() << "a row without its check box and label";
                continue;
            }
            list.append({text->labelString(), box->value().toBool(), !text->icon().isNull()});
        }
        return list;
    }

    Row privateRow(bool ticked = false) const { return {sectionText("_IsPrivateLabel"), ticked, true}; }

    EditSheetListCheckboxControl* boxOf(const QVariant& object) const
    {
        // Takes either a label in a variant or PrivateRowIdentifier, and gives null if there is no
        // such row or its first control is no check box.
        BaseEditSheetListContentSubViewRowView* row = section()->findRowForRepresentedObject(object);
        return row ? qobject_cast<EditSheetListCheckboxControl*>(row->controls().value(0)) : nullptr;
    }

    // Declared before home, which keeps its address: members are destroyed in reverse order, so
    // the pane outlives the window and sheet.
    SectionPane pane{{labelsClass}};
    std::unique_ptr<SheetInWindow> home;
    Platform::Window* window = nullptr;
    EditSheetView* sheet = nullptr;
    Platform::Ref<Person> person;
};

TEST_F(LabelsSectionTest, TreeWithoutLabelsShowsOnlyThePrivateRowWithTheLock)
{
    LabelsSection* labels = show();
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels->title(), sectionText("_SharedEditSheetContentSubView_LabelsContentView_Title"));
    EXPECT_EQ(rows(), QList<Row>({privateRow()}));
    EXPECT_TRUE(labels->headerViews().isEmpty() || labels->headerViews().first() == nullptr);
    EXPECT_EQ(labels->countDisplayString(), QString());
    EXPECT_EQ(labels->placeholderText(), QString());
    auto* text = qobject_cast<EditSheetListLabelControl*>(
        labels->findRowForRepresentedObject(LabelsSection::PrivateRowIdentifier)->controls().value(1));
    ASSERT_NE(text, nullptr);
    // QImage compares contents, so a separately loaded copy of the lock picture still counts as
    // equal.
    EXPECT_EQ(text->icon(), VLDrawing_ImagesHelper::imageNamed(QStringLiteral("IsPrivateLockIcon.png")));
    ASSERT_EQ(labels->buttons().size(), 1);
    auto* edit = qobject_cast<Platform::Button*>(labels->buttons().first());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->title(), sectionText("_EditLabelsButton"));
}

TEST_F(LabelsSectionTest, EditButtonOpensTheLabelsEditorOnTheWindow)
{
    LabelsSection* labels = show();
    ASSERT_NE(labels, nullptr);
    auto* edit = qobject_cast<Platform::Button*>(labels->buttons().value(0));
    ASSERT_NE(edit, nullptr);
    edit->performClick();
    Platform::Window* sheetWindow = window->attachedSheet();
    ASSERT_NE(sheetWindow, nullptr);
    auto* editor = qobject_cast<EditLabelsSheet*>(sheetWindow->delegate());
    ASSERT_NE(editor, nullptr);
    // Sharing the context is what lets the section see the editor's changes without a save or a
    // merge in between.
    EXPECT_EQ(editor->managedObjectContext(), context.get());

    // A label the editor adds shows up in the section at once.
    editor->add();
    context->processPendingChanges();
    // One row for the label just added and one for the private flag, with no timer advanced in
    // between.
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(rows().last(), privateRow());
    editor->close();
}

TEST_F(LabelsSectionTest, SectionTakesFourTenthsOfThePage)
{
    LabelsSection* labels = show();
    ASSERT_NE(labels, nullptr);
    // The page's content lies 28 points in on each side; a fraction below 1
    // gives up half of the 32-point gap between sections.
    const double content = sheet->currentContentView()->bounds().width() - 56;
    // With a page 700 points wide, content would be 700 - 56 = 644 and the expected width 0.4 *
    // 644 - 16 = 241.6; the tolerance of 1 leaves room for rounding to whole points.
    EXPECT_NEAR(labels->frame().width(), 0.4 * content - 16, 1);
}

TEST_F(LabelsSectionTest, LabelsInsertedOrDeletedElsewhereAppearAndGoAtOnce)
{
    label(QStringLiteral("Ancestors"));
    context->processPendingChanges();
    LabelsSection* labels = show();
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(rows(), QList<Row>({{QStringLiteral("Ancestors"), false, true}, privateRow()}));

    // Another part of the application (the labels editor, an import) makes a label.
    LabelRef research = label(QStringLiteral("Research"));
    context->processPendingChanges();
    // Only the place of the private row is checked, not the order of the two labels between
    // themselves, so the new row is searched for in the list.
    QList<Row> shown = rows();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown.contains(Row{QStringLiteral("Research"), false, true}));
    EXPECT_EQ(shown.last(), privateRow()) << "new labels come before the private row";

    ASSERT_TRUE(ContextAdditions::removeLabel(*context, research.get()));
    context->processPendingChanges();
    EXPECT_EQ(rows(), QList<Row>({{QStringLiteral("Ancestors"), false, true}, privateRow()}));

    // An update of something else is no reason to reload.
    person->setValueForKey(QStringLiteral("Ada"), QStringLiteral("firstName"));
    context->processPendingChanges();
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(LabelsSectionTest, RenamingALabelUpdatesItsRow)
{
    LabelRef l = label(QStringLiteral("Old name"));
    LabelsSection* labels = show();
    ASSERT_NE(labels, nullptr);
    l->setTitle(QStringLiteral("New name"));
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(rows().first().text, QStringLiteral("New name"));
    // A new icon reaches the row as well.
    auto* text = qobject_cast<EditSheetListLabelControl*>(
        labels->findRowForRepresentedObject(Platform::toVariant(l))->controls().value(1));
    // The copy keeps the old picture when the control receives another one. The control itself is
    // read again after the second reload, so the test relies on the row being refreshed in place.
    const QImage blue = text->icon();
    l->setIcon(QStringLiteral("LabelIcon_Red"));
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_NE(text->icon(), blue);
}

TEST_F(LabelsSectionTest, TickingAndUntickingAddsAndRemovesTheLabel)
{
    LabelRef a = label(QStringLiteral("A"));
    LabelRef b = label(QStringLiteral("B"));
    LabelsSection* labels = show();
    ASSERT_NE(labels, nullptr);

    EditSheetListCheckboxControl* boxA = boxOf(Platform::toVariant(a));
    ASSERT_NE(boxA, nullptr);
    boxA->button()->performClick();
    ASSERT_EQ(person->labels().size(), 1);
    EXPECT_EQ(person->labels().first().get(), a.get());

    boxA->button()->performClick();
    EXPECT_TRUE(person->labels().isEmpty());

    // Unticking a label the object does not carry changes nothing, not even its date.
    person->addLabel(a.get());
    const QDateTime changed = person->changeDate();
    // Clicking B's empty box would tick it, so the section's setter is called directly with false
    // for column 0 to reach the case of removing an absent label.
    labels->setValueOfRowWithRepresentedObject(false, Platform::toVariant(b), 0);
    ASSERT_EQ(person->labels().size(), 1);
    EXPECT_EQ(person->labels().first().get(), a.get());
    EXPECT_EQ(person->changeDate(), changed);

    // The object's labels changed elsewhere: the boxes follow.
    person->addLabel(b.get());
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    // A was put back on the person directly and not through its box, so this box depends on the
    // reload just as B's does.
    EXPECT_TRUE(boxA->value().toBool());
    EXPECT_TRUE(boxOf(Platform::toVariant(b))->value().toBool());
}

TEST_F(LabelsSectionTest, PrivateRowSetsAndFollowsThePrivateFlag)
{
    LabelsSection* labels = show();
    ASSERT_NE(labels, nullptr);
    EditSheetListCheckboxControl* box = boxOf(LabelsSection::PrivateRowIdentifier);
    ASSERT_NE(box, nullptr);
    box->button()->performClick();
    EXPECT_TRUE(person->isPrivate());
    // The private flag is a property of its own: ticking its row must not put a label on the
    // person.
    EXPECT_TRUE(person->labels().isEmpty());

    // The click left the box ticked, so clearing the flag in the model first and setting it again
    // shows that the row follows in both directions.
    person->setIsPrivate(false);
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(rows(), QList<Row>({privateRow(false)}));
    person->setIsPrivate(true);
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(rows(), QList<Row>({privateRow(true)}));
}

TEST_F(LabelsSectionTest, RemovedSectionNoLongerListensToTheTree)
{
    LabelRef ancestors = label(QStringLiteral("Ancestors"));
    context->processPendingChanges();
    LabelsSection* labels = show();
    ASSERT_NE(labels, nullptr);
    // The starting count is one row for Ancestors and one for the private flag.
    ASSERT_EQ(labels->storedNumberOfRows(), 2);
    // Kept alive past its page, so that whatever still reaches it after the
    // removal shows: a reload would count the new label (or, without a
    // context, no label at all).
    labels->setParent(nullptr);
    // Detached from its parent, the section is no longer deleted with the page, so this pointer
    // becomes its sole owner and frees it when the test ends.
    std::unique_ptr<LabelsSection> removed(labels);
    // An empty root object makes the sheet drop its page after the rebuild delay, and the check on
    // section() confirms that before the tree is changed.
    sheet->rebuildWithRootObject(QVariant());
    Testing::advance(EditSheetView::rebuildDelay);
    ASSERT_EQ(section(), nullptr);

    // A label made elsewhere, a renamed one and one put on the object.
    LabelRef later = label(QStringLiteral("Later"));
    context->processPendingChanges();
    ancestors->setTitle(QStringLiteral("Forebears"));
    person->addLabel(ancestors.get());
    context->processPendingChanges();
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    // A reload would have found three rows: Ancestors under its new title, Later and the private
    // flag.
    EXPECT_EQ(removed->storedNumberOfRows(), 2);
}

} // namespace LabelsSectionTestFile

