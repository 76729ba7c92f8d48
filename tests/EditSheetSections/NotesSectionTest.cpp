/*
 * Shows the notes section of an edit sheet in a window and checks how notes are ordered, dated,
 * added, focused, removed, marked private and labelled. Tests put notes on the fixture's person,
 * rebuild the sheet with show() and then act through buttons, clicks or row controls. Rebuilding,
 * reloading rows and focusing a new note each happen after a delay, so Testing::advance has to
 * pass that delay before the result is read. Each row has its label image at control 0, its text
 * at 1 and its dates at 2, and the helpers and tests rely on these positions.
 */
#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/SharedSections/ClassesEditSheetSectionsRegistration.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_NotesContentView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/CheckBoxSelectionView.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/SharedSubViews/SelectLabelsWidget.h"
#include "OrvantaCore/Model/Label.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/MultiLineTextField.h"
#include "Platform/UI/Window.h"

#include <QApplication>
#include <QLocale>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"
#include "SectionTestSupport.h"

namespace NotesSectionTestFile {

using NotesSection = SharedEditSheetContentSubView_NotesContentView;
const QString notesClass = QStringLiteral("SharedEditSheetContentSubView_NotesContentView");

using SectionTestSupport::clickAt;
using SectionTestSupport::commonText;
using SectionTestSupport::SectionPane;
using SectionTestSupport::sectionText;
using SectionTestSupport::SheetInWindow;

// The private entries take their titles from the person pane's texts, while the other row entries
// use the section's own.
QString privateText(const char* key)
{
    return SectionTestSupport::personPaneText(key);
}

// A fixed moment in March 2024, so at(1, 9) is 09:00 on the 1st. UTC keeps the order of notes
// independent of the machine's time zone.
QDateTime at(int day, int hour = 12)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0), Qt::UTC);
}

class NotesSectionTest : public TreeFixture {
protected:
    // The classes are registered before the sheet is made. The window and sheet pointers are only
    // borrowed from home and are valid as long as it is.
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditSheetSectionsClasses();
        home = std::make_unique<SheetInWindow>(&pane, QSizeF(700, 600));
        window = home->window.get();
        sheet = home->sheet;
        person = Platform::Ref<Person>(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
    }

    void TearDown() override
    {
        // The chooser is a global hook, so it is cleared before anything it might refer to goes
        // away.
        Platform::Menu::setChooserForTesting({});
        // Window and sheet point into home and are cleared right after it. The person's reference
        // is dropped before the context that holds the person.
        home.reset();
        window = nullptr;
        sheet = nullptr;
        person = nullptr;
        context.reset();
    }

    // The rebuild is only scheduled by the first call, so the section is looked up after the delay
    // has passed. Showing another record replaces the section, so pointers from an earlier call
    // must not be used afterwards.
    NotesSection* show(BaseObject* record)
    {
        sheet->rebuildWithRootObject(Platform::toVariant(record));
        Testing::advance(EditSheetView::rebuildDelay);
        return section();
    }

    // Null when the sheet has no page or the page has no notes section. It looks the section up
    // each time, so it follows a rebuilt page.
    NotesSection* section() const
    {
        EditSheetViewContentView* page = sheet->currentContentView();
        return page ? dynamic_cast<NotesSection*>(page->subViewWithClass(notesClass)) : nullptr;
    }

    // A note of the person with the text and dates (set last, as setting the
    // text stamps the change date).
    BaseObjectRef note(const QString& text, const QDateTime& created, const QDateTime& changed)
    {
        // Passing QDateTime() stores an invalid date, which is how the tests make a note without a
        // change date.
        BaseObjectRef made = person->createEmptyNoteWithoutPlaceholder();
        made->setValueForKey(text, QStringLiteral("text"));
        made->setValueForKey(created, QStringLiteral("creationDate"));
        made->setValueForKey(changed, QStringLiteral("changeDate"));
        return made;
    }

    static QStringList texts(const QList<Platform::ManagedObjectRef>& notes)
    {
        QStringList list;
        for (const Platform::ManagedObjectRef& n : notes) list.append(n->valueForKey(QStringLiteral("text")).toString());
        return list;
    }

    // The row texts in display order.
    QStringList rowTexts() const
    {
        QStringList list;
        for (BaseEditSheetListContentSubViewRowView* row : section()->sortedRowViews()) {
            auto* text = qobject_cast<EditSheetListTextControl*>(row->controls().value(1));
            // A row without a text control adds a marker instead of being skipped, so the
            // comparison fails with a list that shows where it is.
            list.append(text ? text->value().toString() : QStringLiteral("<no text cell>"));
        }
        return list;
    }

    // Whether the window's focus is in view (a field hands it to its editor).
    bool focusIsIn(QWidget* view) const
    {
        // The responder may be an editor nested inside the view, so descendants count as well. A
        // null view, no responder, or one that is not a widget gives false.
        auto* responder = qobject_cast<QWidget*>(window->firstResponder());
        return view && responder && (responder == view || view->isAncestorOf(responder));
    }

    // Null when the section has no row for the note, which the removal test uses to see that the
    // row is gone. The section itself must be on show.
    BaseEditSheetListContentSubViewRowView* rowOf(const BaseObjectRef& n) const
    {
        return section()->findRowForRepresentedObject(Platform::toVariant(n));
    }

    // Opens the row's options menu and picks the item titled title.
    void chooseFromRowMenu(const BaseObjectRef& n, const QString& title, QStringList* shownTitles = nullptr)
    {
        BaseEditSheetListContentSubViewRowView* row = rowOf(n);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->buttons().size(), 1);
        auto* button = qobject_cast<ImagePopUpButton*>(row->buttons().first());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->frame().width(), 16);
        // The chooser stands in for the user: it is handed the opened menu and returns the item to
        // pick, or null if no title matches. Separators are noted as "-", so a test can check the
        // whole layout.
        Platform::Menu::setChooserForTesting([&](Platform::Menu* menu) -> Platform::MenuItem* {
            if (shownTitles)
                for (Platform::MenuItem* item : menu->items()) shownTitles->append(item->isSeparatorItem() ? "-" : item->title());
            return menu->itemWithTitle(title);
        });
        clickAt(button, QPointF(8, 8));
        // The lambda refers to this function's parameters, so it must be removed before they go
        // out of scope.
        Platform::Menu::setChooserForTesting({});
    }

    // Comes before home, which keeps its address, so that it is destroyed after the sheet.
    SectionPane pane{{notesClass}};
    std::unique_ptr<SheetInWindow> home;
    Platform::Window* window = nullptr;
    EditSheetView* sheet = nullptr;
    Platform::Ref<Person> person;
};

TEST_F(NotesSectionTest, NotesAreOrderedByCreationDateThenChangeDateThenText)
{
    struct Note {
        const char* text;
        QDateTime created;
        QDateTime changed;
    };
    struct Case {
        const char* name;
        QList<Note> notes;
        QStringList expected;
    };
    // The input order differs from the expected one in every case, so a sort that does nothing
    // would fail. In "mixed", x was created on day 1 and leads; w, y and z share day 2, where w's
    // change on day 2 beats day 3; y and z are equal in both dates and go by text, giving x, w, y,
    // z.
    const QList<Case> cases = {
        {"older creation first whatever the change and text",
         {{"a", at(3), at(3)}, {"b", at(1), at(9)}, {"c", at(2), at(2)}}, {"b", "c", "a"}},
        {"equal creation: older change first",
         {{"a", at(1), at(5)}, {"b", at(1), at(2)}, {"c", at(1), at(4)}}, {"b", "c", "a"}},
        {"equal dates: by text",
         {{"pear", at(1), at(2)}, {"apple", at(1), at(2)}, {"fig", at(1), at(2)}}, {"apple", "fig", "pear"}},
        {"mixed",
         {{"z", at(2), at(3)}, {"y", at(2), at(3)}, {"x", at(1), at(7)}, {"w", at(2), at(2)}}, {"x", "w", "y", "z"}},
        {"a note without a change date goes first among equal creation dates",
         {{"b", at(1), at(2)}, {"a", at(1), QDateTime()}}, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one person, so the notes of the case before have to go first.
        for (const Platform::ManagedObjectRef& old : person->notes()) person->removeNote(old.get());
        QList<Platform::ManagedObjectRef> made;
        for (const Note& n : c.notes) made.append(note(QString::fromLatin1(n.text), n.created, n.changed));
        // Checks the sorting function by itself on the notes in the order they were made; the
        // section's own list and its rows are compared below.
        EXPECT_EQ(texts(NotesSection::sortedNotes(made)), c.expected);

        // The section shows the same order, through its own refresh.
        NotesSection* notes = show(person.get());
        ASSERT_NE(notes, nullptr);
        EXPECT_EQ(texts(notes->allNotes()), c.expected);
        EXPECT_EQ(rowTexts(), c.expected);
        // An empty root object takes the person off the sheet before the next case changes the
        // notes. This rebuild is delayed too, so it needs the same wait.
        sheet->rebuildWithRootObject(QVariant());
        Testing::advance(EditSheetView::rebuildDelay);
    }
}

TEST_F(NotesSectionTest, DatesTextShowsCreationAndChangeLinesAsPresent)
{
    const QDateTime created = at(1, 9);
    const QDateTime changed = at(4, 17);
    // The dates are given in UTC but shown in local time in the locale's short format. The
    // expected text is built the same way, so it holds on any machine.
    const QString createdLine = commonText("_Common_CreationDate") + QStringLiteral(": \r")
        + QLocale().toString(created.toLocalTime(), QLocale::ShortFormat);
    const QString changedLine = commonText("_Common_ChangeDate") + QStringLiteral(": \r")
        + QLocale().toString(changed.toLocalTime(), QLocale::ShortFormat);
    // A missing translation would return the key itself. The expected and shown texts would then
    // agree on an untranslated key, and the cases below would not notice.
    ASSERT_NE(commonText("_Common_CreationDate"), QStringLiteral("_Common_CreationDate"));

    struct Case {
        const char* name;
        QDateTime created;
        QDateTime changed;
        QString expected;
    };
    // The change line appears only if there is a change date that differs from the creation date:
    // 1 March 09:00 for both gives the creation line alone, while a change on 4 March adds a
    // second line after an empty one. A missing creation date leaves no gap in front of the change
    // line.
    const QList<Case> cases = {
        {"creation only", created, QDateTime(), createdLine},
        {"both, an empty line between", created, changed, createdLine + QStringLiteral("\r\r") + changedLine},
        {"change only", QDateTime(), changed, changedLine},
        {"none", QDateTime(), QDateTime(), QString()},
        {"not changed since made (equal dates)", created, created, createdLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NotesSection::datesString(c.created, c.changed), c.expected);
    }
}

TEST_F(NotesSectionTest, DateCellFollowsAnEditOfTheNote)
{
    // Equal dates make the note count as never edited, so its cell starts with the creation line
    // only.
    BaseObjectRef n = note(QStringLiteral("first"), at(1), at(1));
    NotesSection* notes = show(person.get());
    ASSERT_NE(notes, nullptr);
    auto* dates = qobject_cast<EditSheetListLabelControl*>(rowOf(n)->controls().value(2));
    ASSERT_NE(dates, nullptr);
    EXPECT_EQ(dates->labelString(), NotesSection::datesString(at(1), QDateTime()))
        << "a note not edited since it was made shows its creation only";

    // Typing into the text cell stores the text, which stamps a new change date.
    auto* text = qobject_cast<EditSheetListTextControl*>(rowOf(n)->controls().value(1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->placeholder(),
              Platform::localizedString(QStringLiteral("_Note_NewNoteText"), QStringLiteral("CoreNotes"), QStringLiteral("OrvantaCore")));
    text->textField()->setStringValue(QStringLiteral("first, edited"));
    // The field was set from code, so the test reports the change itself, as typing would.
    text->controlTextDidChange(text->textField());
    EXPECT_EQ(n->stringValue(QStringLiteral("text")), QStringLiteral("first, edited"));
    // The new stamp must be later than the date given above; otherwise the cell would have no
    // change line to show.
    ASSERT_GT(n->changeDate(), at(1));

    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    // The control fetched before the edit is read again, so the reload has to update the existing
    // row in place. A row built anew would leave this pointer stale.
    EXPECT_EQ(dates->labelString(), NotesSection::datesString(at(1), n->changeDate()));
    EXPECT_TRUE(dates->labelString().contains(QStringLiteral("\r\r")));
}

TEST_F(NotesSectionTest, EmptyListShowsTextWithoutBadgeAndItsClickAddsANoteFocusedOneSecondLater)
{
    NotesSection* notes = show(person.get());
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->title(), sectionText("_SharedEditSheetContentSubView_NotesContentView_Title"));
    EXPECT_EQ(notes->placeholderText(), sectionText("_NoNotesFound"));
    EXPECT_EQ(notes->countDisplayString(), QString());

    // The click lands in the middle of the content area, where an empty section shows its
    // placeholder text.
    clickAt(notes, notes->rectForContent().center());
    ASSERT_EQ(person->notes().size(), 1);
    // Holds its own reference to the new note, whose text must be empty: the words shown for a new
    // note are a placeholder in the cell and are not stored.
    BaseObjectRef added(dynamic_cast<BaseObject*>(person->notes().first().get()));
    EXPECT_EQ(added->stringValue(QStringLiteral("text")), QString());

    // Half a second is enough for the reload to make the row and update the badge, but too short
    // for the focus.
    Testing::advance(0.5);
    BaseEditSheetListContentSubViewRowView* row = rowOf(added);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(notes->countDisplayString(), QStringLiteral("1"));
    EXPECT_EQ(notes->placeholderText(), QString());
    auto* text = qobject_cast<EditSheetListTextControl*>(row->controls().value(1));
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(focusIsIn(text->keyView()));

    // The time since the click is now 0.99 s and the focus must still be elsewhere; the next 0.02
    // s bring it to 1.01 s, past the one second limit. The two checks pin the delay from both
    // sides.
    Testing::advance(0.49);
    EXPECT_FALSE(focusIsIn(text->keyView()));
    Testing::advance(0.02);
    EXPECT_TRUE(focusIsIn(text->keyView()));
}

TEST_F(NotesSectionTest, AddButtonAddsNoteAfterTheExistingOnes)
{
    note(QStringLiteral("old"), at(1), at(1));
    NotesSection* notes = show(person.get());
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(notes->buttons().size(), 1);
    auto* add = qobject_cast<Platform::Button*>(notes->buttons().first());
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->title(), sectionText("_AddNewNoteButton"));
    add->performClick();
    // This wait also covers the delayed reload that makes the new row, so rows and focus can be
    // checked together.
    Testing::advance(NotesSection::focusNewNoteDelay);
    // The new note is created later than 1 March 2024, so it sorts after "old". Its empty text
    // shows as an empty string.
    EXPECT_EQ(rowTexts(), QStringList({QStringLiteral("old"), QString()}));
    EXPECT_EQ(notes->countDisplayString(), QStringLiteral("2"));
    auto* text = qobject_cast<EditSheetListTextControl*>(notes->sortedRowViews().last()->controls().value(1));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(focusIsIn(text->keyView()));
}

TEST_F(NotesSectionTest, PendingFocusIsDroppedWhenTheSectionGoes)
{
    NotesSection* notes = show(person.get());
    ASSERT_NE(notes, nullptr);
    // The guarded pointer turns null once the section is destroyed, so it can still be compared
    // after the page has been replaced.
    QPointer<NotesSection> old = notes;
    notes->addNote();
    // Half of the way to the focus: the note exists and its focus is still pending when the page
    // changes.
    Testing::advance(0.5);
    ASSERT_EQ(person->notes().size(), 1);

    // Another record replaces the page (and the section) before the focus is due.
    auto other = context->insertNewObject(QStringLiteral("Person"));
    NotesSection* next = show(dynamic_cast<BaseObject*>(other.get()));
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next, old.data());
    // Twice the full delay, counted from the new page, takes the time well past the moment when
    // the old focus was due.
    Testing::advance(2 * NotesSection::focusNewNoteDelay);
    QObject* responder = window->firstResponder();
    // The focus may sit in an editor inside a text control, so every parent up to the top is
    // checked. With no responder at all the loop does not run, which is fine too.
    for (QObject* o = responder; o; o = o->parent())
        EXPECT_EQ(qobject_cast<EditSheetListTextControl*>(o), nullptr) << "a note's text took the focus";
}

TEST_F(NotesSectionTest, RowMenuRemovesNoteAndFlipsPrivate)
{
    // The two creation dates differ, so the rows have a fixed order. The references also keep the
    // notes readable after deletion, which the isDeleted() check needs.
    BaseObjectRef kept = note(QStringLiteral("kept"), at(1), at(1));
    BaseObjectRef gone = note(QStringLiteral("gone"), at(2), at(2));
    NotesSection* notes = show(person.get());
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->countDisplayString(), QStringLiteral("2"));

    QStringList shown;
    chooseFromRowMenu(kept, privateText("_MarkAsPrivateMenuItem"), &shown);
    EXPECT_EQ(shown, QStringList({sectionText("_RemoveNoteButton"), QStringLiteral("-"),
                                  privateText("_MarkAsPrivateMenuItem")}));
    EXPECT_TRUE(kept->isPrivate());
    // The chooser appends to the list, so the titles of the first menu must be cleared for index 2
    // to mean the entry of the second one.
    shown.clear();
    chooseFromRowMenu(kept, privateText("_MarkAsNotPrivateMenuItem"), &shown);
    EXPECT_EQ(shown.value(2), privateText("_MarkAsNotPrivateMenuItem"));
    EXPECT_FALSE(kept->isPrivate());

    chooseFromRowMenu(gone, sectionText("_RemoveNoteButton"));
    EXPECT_TRUE(gone->isDeleted());
    EXPECT_EQ(person->notes().size(), 1);
    // The note is deleted at once, but its row stays until the delayed reload. Code that runs in
    // between has to cope with a row whose note is already deleted.
    ASSERT_NE(rowOf(gone), nullptr) << "the row goes with the next refresh";
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(rowOf(gone), nullptr);
    EXPECT_EQ(rowTexts(), QStringList({QStringLiteral("kept")}));
    EXPECT_EQ(notes->countDisplayString(), QStringLiteral("1"));
}

TEST_F(NotesSectionTest, LabelImageOpensThePickerWhoseTicksGoIntoTheNote)
{
    BaseObjectRef n = note(QStringLiteral("n"), at(1), at(1));
    BaseObjectRef other = note(QStringLiteral("other"), at(2), at(2));
    LabelRef red = ContextAdditions::createNewLabel(*context, QStringLiteral("Red"), QStringLiteral("LabelIcon_Red"));
    // Never ticked; it is there so that the picker has more than one label to offer.
    ContextAdditions::createNewLabel(*context, QStringLiteral("Blue"), QStringLiteral("LabelIcon_Blue"));
    NotesSection* notes = show(person.get());
    ASSERT_NE(notes, nullptr);
    auto* image = qobject_cast<EditSheetListImageControl*>(rowOf(n)->controls().value(0));
    ASSERT_NE(image, nullptr);
    // A note without labels shows the empty label image, which still gives the user something to
    // click.
    EXPECT_EQ(image->image(), Platform::Images::imageNamed(Label::emptyLabelImage()));

    clickAt(image, QPointF(4, 4));
    QPointer<SelectLabelsWidget> picker = qobject_cast<SelectLabelsWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isOpen());
    EXPECT_EQ(picker->attachedToView(), image);
    // The picker carries the note in its user data, and this is what ties later ticks to the
    // clicked row.
    EXPECT_EQ(Platform::objectFromVariant(picker->userData()), n.get());
    EXPECT_EQ(picker->managedObjectContext(), context.get());
    EXPECT_TRUE(picker->checkBoxSelectionView()->checkedIdentifiers().isEmpty());

    // The user ticks the red label and the private row.
    picker->checkBoxSelectionView()->setCheckedIdentifiers({red->objectIDString(), SelectLabelsWidget::PrivateIdentifier});
    // The ticks were set from code, so the change is reported by hand. One list of identifiers
    // carries both the labels and the private mark.
    picker->checkBoxSelectionViewChanged(picker->checkBoxSelectionView());
    ASSERT_EQ(n->labels().size(), 1);
    EXPECT_EQ(n->labels().first().get(), red.get());
    EXPECT_TRUE(n->isPrivate());
    EXPECT_TRUE(other->labels().isEmpty()) << "only the clicked row's note";
    EXPECT_FALSE(other->isPrivate());

    // The note has its label at once, but the image in the row follows only with the delayed
    // reload.
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_EQ(image->image(), Platform::Images::imageNamed(QStringLiteral("LabelIcon_Red")));

    // The ticked set replaces the earlier state as a whole, so an empty set takes away the label
    // and the private mark together.
    picker->checkBoxSelectionView()->setCheckedIdentifiers({});
    picker->checkBoxSelectionViewChanged(picker->checkBoxSelectionView());
    EXPECT_TRUE(n->labels().isEmpty());
    EXPECT_FALSE(n->isPrivate());

    // A second click replaces the open picker with one for that row.
    auto* otherImage = qobject_cast<EditSheetListImageControl*>(rowOf(other)->controls().value(0));
    clickAt(otherImage, QPointF(4, 4));
    // Gives the first picker time to finish closing before the topmost widget is looked up.
    Testing::advance(0.01);
    auto* second = qobject_cast<SelectLabelsWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Platform::objectFromVariant(second->userData()), other.get());
    // Either outcome counts: the first picker may be destroyed already, which makes the guarded
    // pointer null, or still exist but be closed.
    EXPECT_TRUE(!picker || !picker->isOpen());
    // This fixture's TearDown closes no floating widgets, so the test closes its picker itself
    // while the row it is attached to still exists.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Testing::advance(0.01);
}

} // namespace NotesSectionTestFile

