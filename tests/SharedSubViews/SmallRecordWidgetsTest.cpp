/*
 * Exercises the small floating widgets that edit one record or attach things to it: to-dos,
 * reference numbers, certainty of a citation, notes and citations. Each test makes records in a
 * fresh tree, shows a widget attached to an anchor view, works it with typed text and clicks, and
 * then reads the records back. The fixture's show helper connects the widget to a listener and
 * gives up its own reference, so an open widget lives on without the test. Where a commit should
 * close the widget, the test lets the pending deletions run and expects its guarded pointer to be
 * null.
 */
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/SharedSubViews/AddToDoWidget.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "Classes/SharedSubViews/NotesWidget.h"
#include "Classes/SharedSubViews/ReferenceNumbersWidget.h"
#include "Classes/SharedSubViews/SourceRelationCertaintySettingsWidget.h"
#include "Classes/SharedSubViews/SourceRelationsWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/MultiLineTextField.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>

#include <memory>

namespace SmallRecordWidgetsTestFile {

using namespace Platform;

// Hears the widgets' commits.
class CommitListener : public QObject {
    Q_OBJECT
public:
    // The fixture hands this method to the widgets as the text "widgetDidCommit:", so it must stay
    // invokable by name and take the widget as its one argument.
    Q_INVOKABLE void widgetDidCommit(QObject* widget) { commits << widget; }
    // Plain pointers that own nothing. After a commit the widget soon goes away, so compare or
    // count the entries, but do not call into them once finishEvent has run.
    QList<QObject*> commits;
};

class SmallRecordWidgetsTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesSharedSubViewsClasses();
        // The widgets need a visible view to attach to, so the anchor gets a real place on the
        // screen and is shown before any test starts.
        anchor = std::make_unique<View>(QRectF(0, 0, 300, 40));
        anchor->setGeometry(QRect(100, 100, 300, 40));
        anchor->show();
    }
    void TearDown() override
    {
        // Some tests leave their widget open. It is closed and its deletion carried out while the
        // anchor it hangs on still exists; the nib cache and the tree follow last.
        BaseFloatingWidget::closeCurrentTopmostWidget();
        finishEvent();
        anchor.reset();
        NibCache::removeAllNibs();
        TreeFixture::TearDown();
    }
    static void finishEvent()
    {
        // Stands in for the end of an event loop pass, which the tests never reach by themselves.
        // The run loop is flushed first, so that a deletion posted during the flush is carried out
        // by the second call as well.
        RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Shows a parentless widget as its callers do (make, show, release), so
    // that the tests see it go away once it has closed.
    template <class W>
    QPointer<W> show(W* widget)
    {
        // Target and action are set before the widget is shown, so no commit can go unheard. The
        // release comes only after showing, when the open widget no longer depends on the caller's
        // reference; releasing first could destroy it. The returned pointer turns null when the
        // widget is deleted, which is what the tests look for.
        widget->setCommitTarget(&listener);
        widget->setCommitAction(QStringLiteral("widgetDidCommit:"));
        widget->showAttachedToView(anchor.get(), QSizeF(-1, -1), RectEdge::MinY);
        widget->release();
        return QPointer<W>(widget);
    }
    Ref<Person> person(const QString& first, const QString& last)
    {
        Ref<Person> made(dynamic_cast<Person*>(ContextAdditions::createNewPerson(*context).get()));
        // The value comes first and the key second, here and in the other setValueForKey calls.
        made->setValueForKey(first, QStringLiteral("firstName"));
        made->setValueForKey(last, QStringLiteral("lastName"));
        return made;
    }
    static void doubleClickRow(AquaSelectionTableView* table, int row)
    {
        // Aims at the middle of the cell in the third column, so the table needs at least three
        // columns and the row must be laid out; an invalid index would give an empty rectangle and
        // the click would miss.
        const QRect rect = table->visualRect(table->model()->index(row, 2));
        const QPointF at = rect.center();
        QWidget* viewport = table->viewport();
        // Qt reports a real double click as press, release, double click, release, and the same
        // four events are sent here in that order. They go to the viewport, since that is the
        // widget in which an item view receives its mouse events. A release carries no held
        // buttons, because the left one is already up.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &event);
        }
    }

    std::unique_ptr<View> anchor;
    CommitListener listener;
};

TEST_F(SmallRecordWidgetsTest, AddToDoWidgetIsMadeByNameAsTheFloatingWidgetThePanesLookFor)
{
    const ClassObject* widgetClass = ClassRegistry::shared().classNamed(QStringLiteral("AddToDoWidget"));
    ASSERT_NE(widgetClass, nullptr);
    EXPECT_TRUE(widgetClass->isSubclassOfClass(QStringLiteral("BaseFloatingWidget")));

    // What the panes' add-to-do button does with it.
    Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"));
    auto* widget = qobject_cast<AddToDoWidget*>(ClassRegistry::shared().createQObject(QStringLiteral("AddToDoWidget")));
    ASSERT_NE(widget, nullptr);
    // The number stands among the objects on purpose: of the two entries only the person may
    // remain, and the title then describes her.
    const QVariantList objects{toVariant(anna), QVariant(42)};
    // The method is called by name with exactly these argument types. The direct connection runs
    // it before the call returns, so the widget is set up by the time it is shown.
    QMetaObject::invokeMethod(widget, "setUpWithManagedObjectContext", Qt::DirectConnection,
                              Q_ARG(QObject*, context.get()), Q_ARG(QVariantList, objects));
    QPointer<AddToDoWidget> shown = show(widget);
    ASSERT_TRUE(shown && shown->isOpen());
    ASSERT_EQ(shown->objectsForToDo().size(), 1) << "what is no record is skipped";
    EXPECT_EQ(shown->titleTextField()->stringValue(), anna->objectDescription());
}

TEST_F(SmallRecordWidgetsTest, AddNewToDoWritesTheFieldsAndTagsAndAttachesEveryObject)
{
    Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"));
    EventRef birth = PersonDates::createNewPersonEvent(anna.get());
    birth->setValueForKey(QStringLiteral("12 May 1900"), QStringLiteral("date"));
    // Counted beforehand so that the check below measures what the button added.
    const qint64 before = ContextAdditions::toDoCountInContext(*context);

    QPointer<AddToDoWidget> widget = show(new AddToDoWidget(context.get(), {anna, birth}));
    ASSERT_TRUE(widget && widget->isOpen());
    // The title starts with the description of the last object.
    ASSERT_FALSE(birth->objectDescription().isEmpty());
    EXPECT_EQ(widget->titleTextField()->stringValue(), birth->objectDescription());
    // Both pop-ups list the framework's codes with their numbers as tags.
    EXPECT_EQ(widget->priorityPopUpButton()->numberOfItems(), 3);
    EXPECT_EQ(widget->typePopUpButton()->numberOfItems(), 5);

    // The title field already holds a description, so all of it is selected for the typing to
    // replace it. The date and the note are typed into without that step.
    widget->titleTextField()->setFocus();
    widget->titleTextField()->selectAll();
    Testing::typeText(widget->titleTextField(), QStringLiteral("Find baptism"));
    Testing::typeText(widget->dateTextField(), QStringLiteral("ABT 1950"));
    Testing::typeText(widget->noteTextView()->textView(), QStringLiteral("parish books"));
    // Items are chosen by tag, not by position, and the tag is what reaches the record: 2 becomes
    // the priority and 3 the type.
    ASSERT_TRUE(widget->priorityPopUpButton()->selectItemWithTag(2));
    ASSERT_TRUE(widget->typePopUpButton()->selectItemWithTag(3));
    widget->addNewButton()->click();

    ASSERT_EQ(ContextAdditions::toDoCountInContext(*context), before + 1);
    FetchRequest request(QStringLiteral("ToDo"));
    const QList<ManagedObjectRef> toDos = context->executeFetchRequest(request);
    ASSERT_EQ(toDos.size(), 1);
    const auto* toDo = dynamic_cast<const ToDo*>(toDos.first().get());
    ASSERT_NE(toDo, nullptr);
    EXPECT_EQ(toDo->title(), QStringLiteral("Find baptism"));
    EXPECT_EQ(toDo->dueDate(), QStringLiteral("ABT 1950"));
    EXPECT_EQ(toDo->note(), QStringLiteral("parish books"));
    EXPECT_EQ(toDo->priority(), 2);
    EXPECT_EQ(toDo->type(), 3);
    const QList<ManagedObjectRef> objects = toDo->objects();
    EXPECT_EQ(objects.size(), 2);
    // Both objects are looked up by membership, so the test does not depend on the order in which
    // they were attached.
    EXPECT_TRUE(objects.contains(ManagedObjectRef(anna.get())));
    EXPECT_TRUE(objects.contains(ManagedObjectRef(birth.get())));

    // Committed: the target heard it and the widget closed and went.
    EXPECT_EQ(listener.commits.size(), 1);
    finishEvent();
    EXPECT_TRUE(widget.isNull());
}

TEST_F(SmallRecordWidgetsTest, AddNewToDoWithoutObjectsKeepsAnEmptyTitleAndTheFirstItemsTags)
{
    QPointer<AddToDoWidget> widget = show(new AddToDoWidget(context.get(), {}));
    ASSERT_TRUE(widget);
    EXPECT_TRUE(widget->titleTextField()->stringValue().isEmpty());
    // Calls the button's work directly. With nothing chosen, both pop-ups remain on their first
    // item, whose tag 0 is stored as priority and type. An empty title does not prevent the to-do
    // from being made.
    widget->addNewToDo();

    const QList<ManagedObjectRef> toDos = context->executeFetchRequest(FetchRequest(QStringLiteral("ToDo")));
    ASSERT_EQ(toDos.size(), 1);
    const auto* toDo = dynamic_cast<const ToDo*>(toDos.first().get());
    EXPECT_EQ(toDo->priority(), 0);
    EXPECT_EQ(toDo->type(), 0);
    EXPECT_TRUE(toDo->title().isEmpty());
    EXPECT_TRUE(toDo->objects().isEmpty());
}

TEST_F(SmallRecordWidgetsTest, DoubleClickingAnExistingToDoAttachesTheObjectsAndCloses)
{
    Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"));
    Ref<Person> carl = person(QStringLiteral("Carl"), QStringLiteral("Dahl"));
    auto* first = dynamic_cast<ToDo*>(ContextAdditions::createNewToDo(*context).get());
    // The titles decide the row order, "A first" before "B second", so row 0 below is the to-do
    // called first.
    first->setTitle(QStringLiteral("A first"));
    auto* second = dynamic_cast<ToDo*>(ContextAdditions::createNewToDo(*context).get());
    second->setTitle(QStringLiteral("B second"));
    // Carl is attached already and is also handed to the widget, which makes one overlap: one
    // object before, two offered, two afterwards.
    first->addObjectsToToDo({carl});

    QPointer<AddToDoWidget> widget = show(new AddToDoWidget(context.get(), {anna, carl}));
    ASSERT_TRUE(widget);
    AquaSelectionInfoTableView* table = widget->toDosTableView();
    ASSERT_EQ(table->numberOfRows(), 2) << "every to-do of the tree";

    // Without a selection the button does nothing and the widget stays.
    widget->addExistingButton()->click();
    EXPECT_TRUE(listener.commits.isEmpty());
    EXPECT_TRUE(widget->isOpen());

    // Only the to-do under the mouse receives the objects; the other one stays empty. The double
    // click also commits, once, and closes the widget.
    doubleClickRow(table, 0);
    EXPECT_EQ(first->objects().size(), 2) << "anna added, carl not twice";
    EXPECT_TRUE(second->objects().isEmpty());
    EXPECT_EQ(listener.commits.size(), 1);
    finishEvent();
    EXPECT_TRUE(widget.isNull());
}

TEST_F(SmallRecordWidgetsTest, ReferenceNumbersAreTypedStraightIntoTheRecord)
{
    Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"));
    anna->setValueForKey(QStringLiteral("R-1"), QStringLiteral("referenceNumberID"));
    QPointer<ReferenceNumbersWidget> widget = show(new ReferenceNumbersWidget(anna.get()));
    ASSERT_TRUE(widget && widget->isOpen());
    TextField* reference = widget->referenceNumberTextField();
    TextField* ancestral = widget->ancestralFileNumberTextField();
    EXPECT_EQ(reference->stringValue(), QStringLiteral("R-1")) << "the stored value shows";

    reference->setFocus();
    // Without the selection the new text would be added to the stored "R-1" instead of replacing
    // it. The other field starts without a value and needs no such step.
    reference->selectAll();
    Testing::typeText(reference, QStringLiteral("R-22"));
    Testing::typeText(ancestral, QStringLiteral("AF9"));
    // No Return, no end of editing: each keystroke is in the record already.
    EXPECT_EQ(anna->valueForKey(QStringLiteral("referenceNumberID")).toString(), QStringLiteral("R-22"));
    EXPECT_EQ(anna->valueForKey(QStringLiteral("ancestralFileNumberID")).toString(), QStringLiteral("AF9"));
    widget->close();
}

TEST_F(SmallRecordWidgetsTest, ReferenceNumbersOfARecordWithoutThoseKeysAreHidden)
{
    // A source has neither of the two keys. The widget still opens for it, with the fields hidden,
    // not shown empty.
    BaseObjectRef source = ContextAdditions::createNewSource(*context);
    QPointer<ReferenceNumbersWidget> widget = show(new ReferenceNumbersWidget(source.get()));
    ASSERT_TRUE(widget && widget->isOpen());
    EXPECT_TRUE(widget->referenceNumberTextField()->isHidden());
    EXPECT_TRUE(widget->ancestralFileNumberTextField()->isHidden());
    widget->close();
}

TEST_F(SmallRecordWidgetsTest, CertaintyPopUpsShowAndWriteTheCitationsAssessment)
{
    Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"));
    auto* source = dynamic_cast<Source*>(ContextAdditions::createNewSource(*context).get());
    SourceRelationRef citation = source->addObjectToSource(anna.get());
    ASSERT_TRUE(citation);
    // An invalid QVariant means "not assessed". Both values are cleared explicitly so that the
    // test does not depend on what a new citation starts with.
    citation->setQuality(QVariant());
    citation->setInformation(QVariant());
    ASSERT_TRUE(citation->setEvidence(2));

    QPointer<SourceRelationCertaintySettingsWidget> widget = show(new SourceRelationCertaintySettingsWidget(citation.get()));
    ASSERT_TRUE(widget && widget->isOpen());
    EXPECT_EQ(widget->qualityPopUpButton()->numberOfItems(), SourceRelation::qualityCount);
    EXPECT_EQ(widget->evidencePopUpButton()->numberOfItems(), SourceRelation::evidenceCount);
    EXPECT_EQ(widget->evidencePopUpButton()->selectedTag(), 2) << "the stored evidence shows";
    // Tag 0 is a valid assessment, used for the evidence below, so a missing one has to show as -1
    // and must not fall back to the first item.
    EXPECT_EQ(widget->qualityPopUpButton()->selectedTag(), -1) << "not assessed: nothing selected";
    EXPECT_EQ(citation->quality(), QVariant()) << "showing it assessed nothing";

    struct Case {
        PopUpButton* popUp;
        qint64 tag;
        const char* key;
    };
    // Evidence goes from 2 down to 0, which makes sure that a zero is written like any other value
    // and not taken for a missing one.
    const QList<Case> cases{{widget->qualityPopUpButton(), 1, "quality"},
                            {widget->informationPopUpButton(), 2, "information"},
                            {widget->evidencePopUpButton(), 0, "evidence"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(c.popUp->selectItemWithTag(c.tag));
        // Read straight after choosing: the pop-up writes to the citation without a commit or a
        // close.
        EXPECT_EQ(citation->valueForKey(QString::fromLatin1(c.key)), QVariant(c.tag));
    }
    EXPECT_GT(citation->valueToSortByCertainty(), 0);
    // A change made elsewhere shows in the pop-up.
    ASSERT_TRUE(citation->setQuality(2));
    EXPECT_EQ(widget->qualityPopUpButton()->selectedTag(), 2);
    widget->close();
}

TEST_F(SmallRecordWidgetsTest, NotesWidgetAddsANoteWhoseTextTypingReplacesAndDeletesTheSelectedOne)
{
    Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"));
    EventRef birth = PersonDates::createNewPersonEvent(anna.get());
    // Gives the event one note before the widget opens, to check that existing notes are listed
    // and that later steps leave this one alone.
    BaseObjectRef kept = birth->createEmptyNoteWithoutPlaceholder();
    kept->setValueForKey(QStringLiteral("kept"), QStringLiteral("text"));

    QPointer<NotesWidget> widget = show(new NotesWidget(birth.get()));
    ASSERT_TRUE(widget && widget->isOpen());
    ArrayController* notes = widget->notesArrayController();
    ASSERT_EQ(notes->arrangedObjects().size(), 1);
    EXPECT_EQ(widget->textView()->stringValue(), QStringLiteral("kept")) << "the first note is selected and shows";

    widget->addButton()->click();
    ASSERT_EQ(birth->notes().size(), 2);
    ASSERT_EQ(notes->arrangedObjects().size(), 2);
    ASSERT_EQ(notes->selectedObjects().size(), 1) << "the new note alone is selected";
    auto* added = objectFromVariant<ManagedObject>(notes->selectedObjects().first());
    ASSERT_NE(added, kept.get());
    // The expected row is worked out from the controller's arrangement, so the test holds wherever
    // the new note is sorted in.
    EXPECT_EQ(widget->notesTableView()->selectedRowIndexes(),
              QList<int>{int(notes->indexOfArrangedObject(notes->selectedObjects().first()))}) << "the list shows it";
    // The inner editor, not the field around it, holds the focus and the text cursor. With the
    // focus there and all of the new note's text selected, the first key typed replaces that text,
    // and "Baptised" is everything that remains.
    QTextEdit* editor = widget->textView()->textView();
    EXPECT_EQ(editor->window()->focusWidget(), editor) << "the cursor is in the note's text";
    EXPECT_EQ(editor->textCursor().selectedText(), added->valueForKey(QStringLiteral("text")).toString())
        << "everything is selected";

    Testing::typeText(editor, QStringLiteral("Baptised"));
    EXPECT_EQ(added->valueForKey(QStringLiteral("text")).toString(), QStringLiteral("Baptised"));

    // The added note is still the selected one, so it is the one deleted, and the note that was
    // there first survives.
    widget->deleteButton()->click();
    ASSERT_EQ(birth->notes().size(), 1);
    EXPECT_EQ(birth->notes().first().get(), kept.get());
    EXPECT_EQ(notes->arrangedObjects().size(), 1);

    // Nothing selected: delete does nothing.
    notes->setSelectionIndexes({});
    widget->deleteButton()->click();
    EXPECT_EQ(birth->notes().size(), 1);

    // A note added elsewhere shows in the list.
    birth->createEmptyNoteWithoutPlaceholder();
    EXPECT_EQ(notes->arrangedObjects().size(), 2);
    widget->close();
}

TEST_F(SmallRecordWidgetsTest, SourceRelationsWidgetCommitsOnADoubleClickOnACitationOnly)
{
    Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"));
    // The trailing underscore is needed because register is a reserved word in C++.
    auto* register_ = dynamic_cast<Source*>(ContextAdditions::createNewSource(*context).get());
    register_->setTitle(QStringLiteral("Parish register"));
    SourceRelationRef citation = register_->addObjectToSource(anna.get());
    citation->setPage(QStringLiteral("p. 12"));

    QPointer<SourceRelationsWidget> widget = show(new SourceRelationsWidget(anna.get()));
    ASSERT_TRUE(widget && widget->isOpen());
    AquaSelectionTableView* table = widget->tableView();
    ASSERT_EQ(table->numberOfRows(), 1);
    // Unlike the notes list, this one opens with nothing selected, and the next step makes use of
    // that.
    EXPECT_EQ(widget->selectedSourceRelation(), nullptr);

    // The list's double action with no citation selected commits nothing.
    widget->tableViewDoubleClicked(table);
    EXPECT_TRUE(listener.commits.isEmpty());
    EXPECT_TRUE(widget->isOpen());

    // Selecting a row only changes the current citation. The single commit counted below therefore
    // comes from the double click alone.
    table->selectRowIndexes({0}, false);
    EXPECT_EQ(widget->selectedSourceRelation(), citation.get());
    doubleClickRow(table, 0);
    ASSERT_EQ(listener.commits.size(), 1);
    // Compared before the pending deletions run, while the widget still exists and its pointer can
    // be matched.
    EXPECT_EQ(listener.commits.first(), widget.data());
    finishEvent();
    EXPECT_TRUE(widget.isNull());
}

} // namespace SmallRecordWidgetsTestFile

#include "SmallRecordWidgetsTest.moc"
