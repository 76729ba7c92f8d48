/*
 * Checks the list of records that cite one source, shown as the sole section of an edit sheet in a
 * real window. The fixture's SetUp makes the context, sheet, source and two records; a test adds
 * citations with cite(), has show() build the sheet, and then works through the picker, cells, row
 * menu or the records themselves. The list follows changes to the records a moment late, so a test
 * calls settle() between a change and reading the rows. The fixture's undo manager is attached to
 * the context with event grouping off, which lets the tests count how many steps one action
 * leaves.
 */
#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/BaseEditSheetListContentSubViewObjectsChangeObserver.h"
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/SourceObjectsContentView_SourceObjectsContentView.h"
#include "Classes/SharedSubViews/NotesWidget.h"
#include "Classes/SharedSubViews/ObjectSelectionWidget.h"
#include "Classes/SharedSubViews/SourceRelationCertaintySettingsWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/MultiLineTextField.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/Window.h"

#include <QMouseEvent>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"

namespace SourceCitingObjectsTestFile {

using Section = SourceObjectsContentView_SourceObjectsContentView;
// One string serves both ends: SourcePane hands it to the sheet as its content, and show() finds
// the built section by it.
const QString sectionClass = QStringLiteral("SourceObjectsContentView_SourceObjectsContentView");

// Expected texts are looked up by key, so the checks do not depend on the language. Two equal
// lookups would not reveal a key without an entry, hence the first test also compares one text
// with its bare key.
QString text(const char* key) { return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("EditSourceSheetPane")); }
QString commonText(const char* key)
{
    // Column headers shared with other lists come from a table of OrvantaCore, so the third
    // argument is given here, unlike in the two neighbouring helpers.
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}
QString sectionsText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("SharedEditSheetContentSubViews"));
}

// The source pane's part the section needs: the section alone, no bars, and
// a record of the edit requests.
class SourcePane : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    // The sheet learns its content from this answer; with a single class in it, whatever a test
    // finds on the page belongs to the section under test.
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override { return {sectionClass}; }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    // Not part of the delegate interface, so it is invokable to be reachable by name through Qt's
    // meta-object system.
    Q_INVOKABLE void editSheetViewRequestsEditForObject(QObject*, QVariant object) { editRequests.append(object); }

    // Kept in the order of arrival, which lets the row menu test tell the menu's request from the
    // double click's.
    QVariantList editRequests;
};

// Each test gets a fresh source titled "Parish register", a person Anna and a family, none of them
// linked yet. Citations are left to the tests, because those made before show() are in the list
// from the start and those made afterwards need settle().
class SourceCitingObjectsTest : public TreeFixture {
protected:
    void SetUp() override
    {
        // The base goes first: context, used from here on, is inherited from it.
        TreeFixture::SetUp();
        // The sheet and the list name their section and cell classes as strings, so the classes
        // are registered before a sheet is built.
        registerOrvantaCoreClasses();
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditClasses();
        // The standard defaults are shared beyond this test, so both values the checks depend on
        // are put in a known state: no animation to wait for, and no sort column left by an
        // earlier sort. The sorting test relies on the latter when it expects -1 at the start.
        Platform::UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("EditSheetView_AnimationsEnabled"));
        Platform::UserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("SourceObjectsContentView_SourceObjectsContentView_sorting_sortColumnIndex"));
        // undo belongs to the fixture, not to the context, so TearDown has to detach it again.
        context->setUndoManager(&undo);
        // Each action must be one step by itself, not only by the event loop's grouping.
        undo.setGroupsByEvent(false);
        window = std::make_unique<Platform::Window>(QSizeF(800, 600));
        sheet = new EditSheetView(QRectF(0, 0, 800, 600));
        window->setContentView(sheet);
        // The page test types into a cell, which calls for a window on screen that can hold the
        // keyboard focus.
        window->makeKeyAndOrderFront();
        // Must precede show(), as the rebuild asks the delegate which sections to make.
        sheet->setEditSheetViewDelegate(&pane);
        source = Platform::Ref<Source>(dynamic_cast<Source*>(ContextAdditions::createNewSource(*context).get()));
        source->setTitle(QStringLiteral("Parish register"));
        anna = record("Person");
        dynamic_cast<Person*>(anna.get())->setFirstName(QStringLiteral("Anna"));
        family = record("Family");
        // Pending changes are processed first and the undo stack emptied second; the other way
        // round, the setup's own inserts could still be recorded after the clearing and a test's
        // undo might reach them.
        context->processPendingChanges();
        undo.removeAllActions();
    }

    void TearDown() override
    {
        // Taken down from the outside in: an open widget hangs on a view of the window, so it is
        // closed before the window goes. The references to records are dropped before the context
        // that manages them, and the context lets go of undo before it is reset.
        BaseFloatingWidget::closeCurrentTopmostWidget();
        window.reset();
        source = nullptr;
        anna = family = nullptr;
        context->setUndoManager(nullptr);
        context.reset();
    }

    BaseObjectRef record(const char* entity)
    {
        // The reference is built within the same expression as the insert, so it has hold of the
        // object before the temporary result ends. An entity whose class is no BaseObject would
        // give an empty reference, as the cast yields null.
        return BaseObjectRef(dynamic_cast<BaseObject*>(context->insertNewObject(QString::fromLatin1(entity)).get()));
    }

    Platform::Ref<SourceRelation> cite(Platform::ManagedObject* citing, const QString& page = QString())
    {
        // Goes through the source's own method, so a citation made here is linked as the model
        // links it. Without a page the property is not touched, rather than set to an empty text.
        Platform::Ref<SourceRelation> citation = source->addObjectToSource(citing);
        if (!page.isEmpty()) citation->setPage(page);
        return citation;
    }

    Section* show()
    {
        // Asks for the rebuild and then lets exactly its delay pass, since the new page is not
        // there at once. Null comes back when there is no page or it lacks the section, so callers
        // assert the result before using it.
        sheet->rebuildWithRootObject(Platform::toVariant(source));
        Testing::advance(EditSheetView::rebuildDelay);
        EditSheetViewContentView* page = sheet->currentContentView();
        return page ? dynamic_cast<Section*>(page->subViewWithClass(sectionClass)) : nullptr;
    }

    // The watchers' call, 0.01 s after a change.
    static void settle() { Testing::advance(0.05); }

    BaseEditSheetListContentSubViewRowView* rowOf(Section* list, const Platform::Ref<SourceRelation>& citation) const
    {
        // Rows are found by their citation and not by position, which spares the tests an
        // assumption about the unsorted order. Null means the citation has no row, as the row menu
        // test expects after a removal.
        return list->findRowForRepresentedObject(Platform::toVariant(citation));
    }

    Platform::Menu* rowMenu(Section* list, const Platform::Ref<SourceRelation>& citation) const
    {
        BaseEditSheetListContentSubViewRowView* row = rowOf(list, citation);
        // A row is expected to carry exactly one button, the menu's. Another number gives null, so
        // the caller's assertion fails instead of a wrong button being used.
        if (!row || row->buttons().size() != 1) return nullptr;
        auto* button = qobject_cast<ImagePopUpButton*>(row->buttons().first());
        return button ? button->menu() : nullptr;
    }

    EditSheetListLabelControl* labelCell(Section* list, const Platform::Ref<SourceRelation>& citation, int column) const
    {
        BaseEditSheetListContentSubViewRowView* row = rowOf(list, citation);
        // value() returns null for a column beyond the last, where at() would assert. The cast
        // also gives null for a cell of another kind, such as the icon or the page field.
        return row ? qobject_cast<EditSheetListLabelControl*>(row->controls().value(column)) : nullptr;
    }

    static void click(Platform::View* view)
    {
        // Both events go straight to the view, without a search for what lies under the point. The
        // release reports no button still held, as Qt does for a real click: the button let go is
        // named as the cause but is no longer among those pressed.
        const QPointF at = view->widgetPointFromBounds(QPointF(6, 6));
        QMouseEvent down(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &up);
    }

    // The records the source's citations come from.
    QList<Platform::ManagedObject*> citingRecords() const
    {
        // Reads the model and not the list, so a test can see what a pick stored before the rows
        // have caught up. A record that cites twice appears twice.
        QList<Platform::ManagedObject*> records;
        for (const Platform::ManagedObjectRef& c : source->sourceRelations())
            records.append(dynamic_cast<SourceRelation*>(c.get())->sourceContainer().get());
        return records;
    }

    Platform::UndoManager undo;
    SourcePane pane;
    std::unique_ptr<Platform::Window> window;
    EditSheetView* sheet = nullptr; // the window's content
    Platform::Ref<Source> source;
    // The two records most tests cite from; being of different kinds, they are also easy to tell
    // apart in the picker and in edit requests.
    BaseObjectRef anna, family;
};

// The title strip's button opens the picker over every record that can cite
// a source; what it commits cites the source, several records at once, one
// pick one undo step. The list follows without a rebuild of the sheet.
TEST_F(SourceCitingObjectsTest, RecordsChosenInThePickerCiteTheSource)
{
    // The event is a third kind of record that may cite, the to-do one that may not. Both exist
    // before the picker opens, so their presence and absence there mean something.
    const BaseObjectRef birth = record("PersonEvent");
    const BaseObjectRef toDo = record("ToDo");
    context->processPendingChanges();
    Section* list = show();
    ASSERT_NE(list, nullptr);
    // Kept to compare at the end: the same page object after two picks and their updates means the
    // sheet was not rebuilt.
    EditSheetViewContentView* page = sheet->currentContentView();
    EXPECT_EQ(list->title(), text("_SourceObjectsContentViewTitle"));
    EXPECT_EQ(list->numberOfRows(), 0);
    EXPECT_TRUE(list->countDisplayString().isEmpty());
    EXPECT_EQ(list->placeholderText(), text("_NoSourceObjectsFound"));
    EXPECT_NE(text("_NoSourceObjectsFound"), QStringLiteral("_NoSourceObjectsFound")) << "the table has the text";

    ASSERT_EQ(list->buttons().size(), 1);
    auto* add = qobject_cast<Platform::Button*>(list->buttons().first());
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->title(), text("_AddNewObjectToSourceButton"));
    add->performClick();
    auto* picker = qobject_cast<ObjectSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->entityName(), QStringLiteral("SourceContainer"));
    EXPECT_EQ(picker->attachedToView(), add);
    // The test calls the commit method itself further down, so this target and action are what
    // ties the picker to that method.
    EXPECT_EQ(picker->commitTarget(), list);
    EXPECT_EQ(picker->commitAction(), QStringLiteral("addObjectToSourceWidgetDidCommit:"));
    ASSERT_NE(picker->arrayController(), nullptr);
    // Persons, families and events can cite; the source itself and to-dos cannot.
    QList<Platform::ManagedObject*> offered;
    // The picker was given one entity name for several kinds of record; what its controller
    // arranges shows which kinds that covers.
    for (const QVariant& object : picker->arrayController()->arrangedObjects())
        offered.append(Platform::objectFromVariant<Platform::ManagedObject>(object));
    for (BaseObject* citing : {anna.get(), family.get(), birth.get()})
        EXPECT_TRUE(offered.contains(citing)) << citing->entity()->name().toStdString();
    EXPECT_FALSE(offered.contains(source.get()));
    EXPECT_FALSE(offered.contains(toDo.get()));

    // Two records in one pick.
    ASSERT_TRUE(picker->arrayController()->setSelectedObjects({Platform::toVariant(anna), Platform::toVariant(family)}));
    // Stands in for the picker's commit, so the test closes the picker itself afterwards.
    list->addObjectToSourceWidgetDidCommit(picker);
    BaseFloatingWidget::closeCurrentTopmostWidget();
    // The model already holds both citations here while the list still has 0 rows; the rows appear
    // once settle() has let the watchers run.
    QList<Platform::ManagedObject*> cited = citingRecords();
    EXPECT_EQ(cited.size(), 2);
    EXPECT_TRUE(cited.contains(anna.get()) && cited.contains(family.get()));
    EXPECT_EQ(list->numberOfRows(), 0) << "the list waits for the burst to end";
    settle();
    EXPECT_EQ(list->numberOfRows(), 2);
    EXPECT_EQ(list->countDisplayString(), QStringLiteral("2"));
    EXPECT_EQ(list->lastCountDisplayString(), QStringLiteral("2"));
    EXPECT_TRUE(list->placeholderText().isEmpty());

    // A record already citing the source cites it again (another page).
    list->addObjectToSource(nullptr);
    picker = qobject_cast<ObjectSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->attachedToView(), add) << "without a sender the picker still hangs on the button";
    ASSERT_TRUE(picker->arrayController()->setSelectedObjects({Platform::toVariant(anna), Platform::toVariant(birth)}));
    list->addObjectToSourceWidgetDidCommit(picker);
    BaseFloatingWidget::closeCurrentTopmostWidget();
    settle();
    // Two rows from the first pick and two from the second: Anna counts twice, with the family and
    // the birth once each.
    EXPECT_EQ(list->numberOfRows(), 4);
    EXPECT_EQ(sheet->currentContentView(), page) << "the list follows without a rebuild";

    // One undo takes back the whole second pick.
    undo.undo();
    settle();
    // Back from 4 rows to 2 with a single undo; had each record been its own step, 3 would be
    // left.
    EXPECT_EQ(list->numberOfRows(), 2);
    EXPECT_EQ(list->countDisplayString(), QStringLiteral("2"));
    // The birth is the telling record, because Anna still cites the source through the first pick.
    EXPECT_FALSE(citingRecords().contains(birth.get()));
}

// Columns: icon and description of the citing record, the page (edited in
// place), the notes count and the assessment; only the page is written back.
TEST_F(SourceCitingObjectsTest, ColumnsShowTheCitationAndThePageIsEditedInPlace)
{
    Platform::Ref<SourceRelation> citation = cite(anna.get(), QStringLiteral("fol. 3"));
    Section* list = show();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->numberOfRows(), 1);
    ASSERT_EQ(list->numberOfColumns(), 5);
    EXPECT_EQ(list->spaceForRowButtonsAtRight(), 28);
    EXPECT_EQ(list->countDisplayString(), QStringLiteral("1"));

    // Headers: the image over the icons, texts over the rest, nothing beyond.
    EXPECT_EQ(list->headerImageForColumn(0), Platform::Images::imageNamed(QStringLiteral("PersonEventTableHeader")));
    // Six entries for five columns: the last asks for a column beyond the end, which must answer
    // with an empty text and not fail. The width and class checks do the same.
    const QString headers[] = {QString(), commonText("_Common_Description"), commonText("_Common_Page"),
                               sectionsText("_SharedEditSheetContentSubView_SourcesContentView_CitationNotesHeader"),
                               sectionsText("_SharedEditSheetContentSubView_SourcesContentView_CitationQualityHeader"), QString()};
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(list->headerTitleForColumn(column), headers[column]) << column;
        if (column > 0) EXPECT_TRUE(list->headerImageForColumn(column).isNull()) << column;
    }
    for (const qint64 width : {300, 520, 1000}) {
        const float w = float(width);
        // The icon column keeps 24 points at every width and the description takes the rest of the
        // first half. At 300 that is 0.08 and 0.42, at 1000 it is 0.024 and 0.476; with 0.1, 0.2
        // and 0.2 the shares add up to 1 each time.
        const float shares[] = {24.0f / w, 0.5f - 24.0f / w, 0.1f, 0.2f, 0.2f, 0.0f};
        for (int column = 0; column < 6; ++column)
            EXPECT_FLOAT_EQ(list->columnWidthPercentageOfColumn(column, width), shares[column]) << width << " " << column;
    }

    // The list's methods take the represented object and not a row number, so the citation itself
    // is passed.
    const QVariant row = Platform::toVariant(citation);
    const QString classes[] = {QStringLiteral("EditSheetListImageControl"), QStringLiteral("EditSheetListLabelControl"),
                               QStringLiteral("EditSheetListTextFieldControl"), QStringLiteral("EditSheetListLabelControl"),
                               QStringLiteral("EditSheetListLabelControl"), QString()};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(list->controlClassForRowWithRepresentedObject(row, column), classes[column]) << column;
    EXPECT_EQ(list->valueForRowWithRepresentedObject(row, 0).value<QImage>(), Platform::Images::imageNamed(anna->objectIcon()));
    EXPECT_EQ(list->valueForRowWithRepresentedObject(row, 1).toString(), anna->objectDescription());
    EXPECT_EQ(list->valueForRowWithRepresentedObject(row, 2).toString(), QStringLiteral("fol. 3"));
    EXPECT_EQ(list->valueForRowWithRepresentedObject(row, 3).toString(), citation->localizedNotesCountString());
    EXPECT_EQ(list->valueForRowWithRepresentedObject(row, 4).toString(), citation->localizedCertaintyDescription());
    // The description and the assessment wrap, so a long one makes the row taller.
    EXPECT_EQ(labelCell(list, citation, 1)->lineBreakMode(), Platform::LineBreakMode::WordWrapping);
    EXPECT_EQ(labelCell(list, citation, 4)->lineBreakMode(), Platform::LineBreakMode::WordWrapping);

    // Only the page column writes.
    for (int column : {0, 1, 3, 4}) list->setValueOfRowWithRepresentedObject(QStringLiteral("x"), row, column);
    // An "x" was offered to the other four columns; these checks confirm that neither the page,
    // the record's description, the notes nor the assessment took it.
    EXPECT_EQ(citation->page(), QStringLiteral("fol. 3"));
    EXPECT_EQ(anna->objectDescription(), list->valueForRowWithRepresentedObject(row, 1).toString());
    EXPECT_TRUE(citation->notes().isEmpty());
    // 0 is the sort value of a citation that has had no assessment set.
    EXPECT_EQ(citation->valueToSortByCertainty(), 0);

    // Typed into the page cell, the page is stored when the edit ends.
    auto* pageCell = qobject_cast<EditSheetListTextFieldControl*>(rowOf(list, citation)->controls().value(2));
    ASSERT_NE(pageCell, nullptr);
    // The cell is put into editing first, as the keys typed below go to the field's text view.
    ASSERT_TRUE(window->makeFirstResponder(pageCell->textField()));
    // With everything selected, the typing replaces "fol. 3" and is not added to it.
    pageCell->textField()->textView()->selectAll();
    Testing::typeText(pageCell->textField()->textView(), QStringLiteral("p. 12"));
    // Still the old page: typing alone stores nothing, and Return ends the edit.
    EXPECT_EQ(citation->page(), QStringLiteral("fol. 3"));
    Testing::pressKey(pageCell->textField()->textView(), Qt::Key_Return);
    EXPECT_EQ(citation->page(), QStringLiteral("p. 12"));
    // A change made elsewhere shows after the burst.
    citation->setPage(QStringLiteral("p. 13"));
    settle();
    EXPECT_EQ(pageCell->textField()->stringValue(), QStringLiteral("p. 13"));
    // The same cell object as before the change, so an update from outside does not throw away the
    // control a user may be working in.
    EXPECT_EQ(rowOf(list, citation)->controls().value(2), pageCell) << "the row is kept, not rebuilt";
}

// The notes and assessment cells open the citation's widgets, each closing
// the one before; their grey placeholder colouring goes once the citation has
// a note or an assessment.
TEST_F(SourceCitingObjectsTest, NotesAndCertaintyCellsOpenTheirWidgetsAndFollowTheCitation)
{
    // Serves as the reference for the normal text colour in both cells. A quality of 0 is an
    // assessment like another; it is the null value that means none.
    Platform::Ref<SourceRelation> assessed = cite(family.get());
    assessed->setQuality(0);
    assessed->createEmptyNoteWithoutPlaceholder();
    Platform::Ref<SourceRelation> bare = cite(anna.get());
    Section* list = show();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->numberOfRows(), 2);

    struct Case {
        int column;
        // Gives the record the opened widget is about, or null when the widget is of the wrong
        // class, so one comparison checks both.
        std::function<Platform::ManagedObject*(BaseFloatingWidget*)> subject;
    };
    // Notes, certainty, then notes again: each widget is thus opened while the other is up, and
    // the second notes round shows that a cell still works after its widget was closed.
    const Case cases[] = {
        {3, [](BaseFloatingWidget* w) { auto* n = qobject_cast<NotesWidget*>(w); return n ? n->noteContainer() : nullptr; }},
        {4, [](BaseFloatingWidget* w) {
             auto* s = qobject_cast<SourceRelationCertaintySettingsWidget*>(w);
             return s ? s->sourceRelation() : nullptr;
         }},
        {3, [](BaseFloatingWidget* w) { auto* n = qobject_cast<NotesWidget*>(w); return n ? n->noteContainer() : nullptr; }},
    };
    for (const Case& c : cases) {
        // A guarded pointer, because the widget before may be deleted when the next one opens. The
        // last check of the round accepts either outcome, deleted or merely closed.
        QPointer<BaseFloatingWidget> previous = BaseFloatingWidget::currentTopmostWidget();
        EditSheetListLabelControl* cell = labelCell(list, bare, c.column);
        ASSERT_NE(cell, nullptr) << c.column;
        click(cell);
        // Lets work that the click may have queued run before the topmost widget is read.
        Testing::runUntilIdle();
        BaseFloatingWidget* opened = BaseFloatingWidget::currentTopmostWidget();
        ASSERT_NE(opened, nullptr) << c.column;
        EXPECT_NE(opened, previous.data()) << c.column;
        EXPECT_EQ(c.subject(opened), bare.get()) << c.column;
        EXPECT_EQ(opened->attachedToView(), cell) << c.column;
        EXPECT_TRUE(!previous || !previous->isOpen()) << c.column;
    }
    BaseFloatingWidget::closeCurrentTopmostWidget();

    // Grey while empty; the colour follows a note and an assessment made in the widgets.
    for (int column : {3, 4})
        EXPECT_NE(labelCell(list, bare, column)->label()->textColor(), labelCell(list, assessed, column)->label()->textColor())
            << column;
    // Adding a note must change the notes cell alone; the certainty cell is checked to be still
    // grey, so the two are coloured independently.
    bare->createEmptyNoteWithoutPlaceholder();
    settle();
    EXPECT_EQ(labelCell(list, bare, 3)->label()->textColor(), labelCell(list, assessed, 3)->label()->textColor());
    EXPECT_EQ(labelCell(list, bare, 3)->labelString(), bare->localizedNotesCountString());
    EXPECT_NE(labelCell(list, bare, 4)->label()->textColor(), labelCell(list, assessed, 4)->label()->textColor());
    // The reference citation has a quality and this one now gets evidence, so either of the two is
    // enough to end the grey.
    bare->setEvidence(1);
    settle();
    EXPECT_EQ(labelCell(list, bare, 4)->label()->textColor(), labelCell(list, assessed, 4)->label()->textColor());
    EXPECT_EQ(labelCell(list, bare, 4)->labelString(), bare->localizedCertaintyDescription());
    // And back: an assessment taken away greys the cell again.
    bare->setEvidence(QVariant());
    settle();
    EXPECT_NE(labelCell(list, bare, 4)->label()->textColor(), labelCell(list, assessed, 4)->label()->textColor());
}

// The row's menu opens the citing record or removes the citation, without a
// question and as one undo step; the last removal empties the list and its count.
TEST_F(SourceCitingObjectsTest, RowMenuEditsTheRecordAndRemovesTheCitationInOneUndoStep)
{
    Platform::Ref<SourceRelation> first = cite(anna.get(), QStringLiteral("p. 1"));
    Platform::Ref<SourceRelation> second = cite(family.get(), QStringLiteral("p. 2"));
    Section* list = show();
    ASSERT_NE(list, nullptr);
    // Taken from the family's row, while the double click below uses Anna's, so the two edit
    // requests can be told apart.
    Platform::Menu* menu = rowMenu(list, second);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items().size(), 2);
    EXPECT_EQ(menu->itemAtIndex(0)->title(), text("_EditEntryButton"));
    EXPECT_EQ(menu->itemAtIndex(1)->title(), text("_RemoveEntryButton"));

    // Edit and a double click ask the pane to open the citing record.
    ASSERT_TRUE(Platform::Menu::performActionForItem(menu->itemAtIndex(0)));
    list->rowWithRepresentedObjectHasBeenDoubleClicked(Platform::toVariant(first));
    ASSERT_EQ(pane.editRequests.size(), 2);
    EXPECT_EQ(Platform::objectFromVariant<Platform::ManagedObject>(pane.editRequests.at(0)), family.get());
    EXPECT_EQ(Platform::objectFromVariant<Platform::ManagedObject>(pane.editRequests.at(1)), anna.get());

    // Remove: the citation goes, the record and the source stay, nothing is asked.
    Testing::answerer().reset();
    ASSERT_TRUE(Platform::Menu::performActionForItem(menu->itemAtIndex(1)));
    // The reference keeps the removed citation's object alive, so it can still be asked.
    EXPECT_TRUE(second->isDeleted());
    EXPECT_FALSE(family->isDeleted());
    EXPECT_FALSE(source->isDeleted());
    // The answerer was reset just before the removal, so an empty list speaks for this removal
    // alone.
    EXPECT_TRUE(Testing::answerer().shownAlerts().isEmpty());
    settle();
    EXPECT_EQ(list->numberOfRows(), 1);
    EXPECT_EQ(list->countDisplayString(), QStringLiteral("1"));
    EXPECT_EQ(rowOf(list, second), nullptr);

    ASSERT_TRUE(Platform::Menu::performActionForItem(rowMenu(list, first)->itemAtIndex(1)));
    settle();
    EXPECT_EQ(list->numberOfRows(), 0);
    EXPECT_TRUE(list->countDisplayString().isEmpty());
    EXPECT_TRUE(list->lastCountDisplayString().isEmpty());
    EXPECT_EQ(list->placeholderText(), text("_NoSourceObjectsFound"));

    // Each removal is one step: the citation comes back whole, page included.
    undo.undo();
    settle();
    ASSERT_EQ(list->numberOfRows(), 1);
    // Read from the list and not from first, so the check covers what the row now stands for,
    // whichever object the undo brought back.
    auto* back = Platform::objectFromVariant<SourceRelation>(list->representedObjectForRow(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->sourceContainer().get(), anna.get());
    EXPECT_EQ(back->page(), QStringLiteral("p. 1"));
    // Undo runs backwards: the first one restored Anna's citation, removed last, and this one the
    // family's, taking the rows from 0 over 1 to 2.
    undo.undo();
    settle();
    EXPECT_EQ(list->numberOfRows(), 2);
}

// Sorting by the notes column orders by the number of notes: as text,
// "10 notes" would come before "2 notes".
TEST_F(SourceCitingObjectsTest, SortingByNotesUsesTheirNumber)
{
    const BaseObjectRef carl = record("Person");
    Platform::Ref<SourceRelation> ten = cite(anna.get());
    Platform::Ref<SourceRelation> none = cite(family.get());
    Platform::Ref<SourceRelation> two = cite(carl.get());
    // The counts are 10, 0 and 2, chosen so that text order and number order disagree.
    for (int i = 0; i < 10; ++i) ten->createEmptyNoteWithoutPlaceholder();
    for (int i = 0; i < 2; ++i) two->createEmptyNoteWithoutPlaceholder();
    Section* list = show();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->numberOfRows(), 3);
    // Holds because SetUp removed the stored sort column.
    EXPECT_EQ(list->sortedByColumn(), -1) << "unsorted until the user picks a column";
    // Guards the premise: if the texts happened to sort like the numbers, the checks below could
    // not tell the two orders apart.
    ASSERT_LT(list->valueForRowWithRepresentedObject(Platform::toVariant(ten), 3).toString(),
              list->valueForRowWithRepresentedObject(Platform::toVariant(two), 3).toString())
        << "the texts alone would sort ten before two";

    // Reads the order from the row views as shown, and returns the citations so that they can be
    // compared by identity.
    const auto order = [list] {
        QList<SourceRelation*> shown;
        for (BaseEditSheetListContentSubViewRowView* row : list->sortedRowViews())
            shown.append(Platform::objectFromVariant<SourceRelation>(row->representedObject()));
        return shown;
    };
    list->sortByColumn(3, true);
    // Ascending by number: 0, 2, 10.
    EXPECT_EQ(order(), (QList<SourceRelation*>{none.get(), two.get(), ten.get()}));
    list->sortByColumn(3, false);
    EXPECT_EQ(order(), (QList<SourceRelation*>{ten.get(), two.get(), none.get()}));
    // The order follows a change of the counts.
    for (int i = 0; i < 11; ++i) none->createEmptyNoteWithoutPlaceholder();
    settle();
    // The descending sort is still in force, and the counts are now 11, 10 and 2. By text the
    // citation with 2 notes would come first.
    EXPECT_EQ(order(), (QList<SourceRelation*>{none.get(), ten.get(), two.get()}));
}

// Only the shown source's citations count; a page that is gone no longer follows.
TEST_F(SourceCitingObjectsTest, OtherSourcesDoNotCountAndARemovedSectionStopsWatching)
{
    Platform::Ref<SourceRelation> citation = cite(anna.get());
    Section* list = show();
    ASSERT_NE(list, nullptr);
    // Lives in the same context as the shown source, so its new citation is a change the section
    // could mistake for its own.
    auto* other = dynamic_cast<Source*>(ContextAdditions::createNewSource(*context).get());
    other->addObjectToSource(family.get());
    settle();
    EXPECT_EQ(list->numberOfRows(), 1);
    ASSERT_NE(list->sourceRelationPropertyWatch(), nullptr);
    // The one watched object matches the one row: the other source's citation is left out of the
    // watching too.
    EXPECT_EQ(list->sourceRelationPropertyWatch()->observedObjects().size(), 1);

    QPointer<Section> guarded(list);
    // Called directly, without taking the section off the page, so the list can still be asked for
    // its rows afterwards.
    list->contentSubViewWillBeRemoved();
    EXPECT_EQ(list->sourcePropertyWatch(), nullptr);
    EXPECT_EQ(list->sourceRelationPropertyWatch(), nullptr);
    // Two kinds of change follow, an edited citation and an added one, to cover both of the
    // watches that were dropped.
    citation->setPage(QStringLiteral("p. 9"));
    cite(family.get());
    settle();
    ASSERT_TRUE(guarded);
    // The source has two citations by now, yet the list keeps its single row, as nothing tells it
    // of the second.
    EXPECT_EQ(list->numberOfRows(), 1);
}

} // namespace SourceCitingObjectsTestFile

#include "SourceCitingObjectsTest.moc"
