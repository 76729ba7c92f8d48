/*
 * Drives the list popovers for sources, places and to-dos, and the sheet that merges places,
 * through their own search fields, buttons and tables. Each test inserts records into the
 * fixture's context, shows a widget over a shared anchor view, acts on it, then checks the array
 * controller, the context, the undo manager and the titles the pane has heard. Closing and
 * releasing finish only at the end of an event pass, so tests call finishEvent() before they check
 * that a widget is gone. The widget pointers are QPointers, which turn null when the widget is
 * destroyed.
 */
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "Classes/SharedSubViews/EditPlacesSheetPane_MergePlacesSheet.h"
#include "Classes/SharedSubViews/LargePlacesListWidget.h"
#include "Classes/SharedSubViews/LargeSourcesListWidget.h"
#include "Classes/SharedSubViews/LargeToDoListWidget.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>

using namespace Platform;

namespace LargeRecordListsTestFile {

QString titleOf(const QVariant& object)
{
    auto* record = objectFromVariant<ManagedObject>(object);
    if (!record) return QStringLiteral("<none>");
    const QString key = record->entity()->name() == QLatin1String("Place") ? QStringLiteral("place") : QStringLiteral("title");
    return record->valueForKey(key).toString();
}

// Keeps the order and any duplicates of the input, so the result can also be used to check the
// order of a list.
QStringList titles(const QVariantList& objects)
{
    QStringList list;
    for (const QVariant& object : objects) list << titleOf(object);
    return list;
}

// A pane that records what the widgets and the merge sheet tell it.
class RecordListsPane : public QObject,
             public LargeSourcesListWidgetDelegateProtocol,
             public LargePlacesListWidgetDelegateProtocol,
             public LargeToDoListWidgetDelegateProtocol {
    Q_OBJECT
public:
    // The title is copied as text at the moment of the call, so the list can still be read after
    // the widget is gone or the record has changed.
    void largeSourcesListWidget(LargeSourcesListWidget*, Source* source) override { heard << titleOf(toVariant(source)); }
    void largePlacesListWidget(LargePlacesListWidget*, Place* place) override { heard << titleOf(toVariant(place)); }
    void largeToDoListWidget(LargeToDoListWidget*, ToDo* toDo) override { heard << titleOf(toVariant(toDo)); }

    // Nothing clears this during a test, so an expected list covers every call since the test
    // began, and a second, unwanted call would show up as an extra entry.
    QStringList heard;
};

// Double-clicks the table at a point of its viewport.
void doubleClick(QAbstractItemView* table, const QPoint& at)
{
    const QPoint global = table->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &release);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &twice);
}

// Sets up one window with an anchor view, one pane that serves as delegate of all three widgets,
// and an undo manager of its own. Googletest builds a new fixture for each test, so what the pane
// heard and the undo steps don't carry over.
class LargeRecordListsTest : public TreeFixture {
protected:
    void SetUp() override
    {
        StandardUserDefaults::setStandardUserDefaults();
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesSharedSubViewsClasses();
        NibCache::removeAllNibs();
        // Nothing here may ask the user anything.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
        // The anchor fills the window's content, and the widgets attach to it. The same window is
        // handed to the places and to-do lists, and the merge sheet is later looked for on it.
        window = std::make_unique<Window>(QSizeF(700, 500));
        anchor = new View(QRectF(0, 0, 700, 500));
        window->setContentView(anchor);
        window->makeKeyAndOrderFront();
        // With grouping by event off, changes are not joined just because they happen in one
        // event. When a test then finds an undo count of 1, the command itself must have put its
        // changes into one step.
        undo.setGroupsByEvent(false);
        context->setUndoManager(&undo);
    }
    // Works from the inside out: a widget still open is closed and its deferred deletion carried
    // out before the window with its anchor goes, and the window's own leftovers follow in a
    // second pass.
    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        finishEvent();
        window.reset();
        finishEvent();
        // The undo manager is a member of this class and so is destroyed before the inherited
        // parts of the fixture. The context must let go of it first or it would keep a dangling
        // pointer.
        context->setUndoManager(nullptr);
    }
    // Stands in for the end of an event, as no event loop runs in these tests. The order matters:
    // work flushed from the end of the pass may itself post deferred deletions, which Qt then
    // carries out only because they are sent explicitly here.
    static void finishEvent()
    {
        RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Shows the widget over the anchor and gives it up, as panes do.
    template <class Widget>
    QPointer<Widget> show(Widget* widget)
    {
        // Showing must come before release(): from then on the test has no claim on the widget,
        // and only its being open, or a sheet it has started, keeps it alive. That is what lets
        // tests expect a null pointer after closing.
        widget->showAttachedToView(anchor, QSizeF(640, 420), RectEdge::MinY);
        widget->release();
        finishEvent();
        return widget;
    }
    // Pending changes are processed first so that records just inserted, and not yet saved, are
    // known to the context when the list fetches. The optional record is the one to be selected at
    // the start.
    QPointer<LargeSourcesListWidget> showSources(Source* first = nullptr)
    {
        context->processPendingChanges();
        auto* widget = new LargeSourcesListWidget(context.get(), first);
        widget->setLargeSourcesListWidgetDelegate(&pane);
        return show(widget);
    }
    QPointer<LargePlacesListWidget> showPlaces(Place* first = nullptr)
    {
        context->processPendingChanges();
        auto* widget = new LargePlacesListWidget(context.get(), first, window.get());
        widget->setLargePlacesListWidgetDelegate(&pane);
        return show(widget);
    }
    QPointer<LargeToDoListWidget> showToDos(ToDo* first = nullptr)
    {
        context->processPendingChanges();
        auto* widget = new LargeToDoListWidget(context.get(), first, window.get());
        widget->setLargeToDoListWidgetDelegate(&pane);
        return show(widget);
    }

    // Inserts without saving. Callers may drop the returned Ref, as the record stays in the
    // context; they keep it only when they need to name the record later.
    Ref<Source> source(const QString& title)
    {
        Ref<Source> s(dynamic_cast<Source*>(context->insertNewObject(QStringLiteral("Source")).get()));
        s->setTitle(title);
        return s;
    }
    Ref<Place> place(const QString& name, const QString& country = QString())
    {
        Ref<Place> p(dynamic_cast<Place*>(context->insertNewObject(QStringLiteral("Place")).get()));
        p->setPlace(name);
        // The country is left unset when none is given, rather than set to an empty string. The
        // merge test needs such a place, to see the country filled in from another one.
        if (!country.isEmpty()) p->setCountry(country);
        return p;
    }
    Ref<ToDo> toDo(const QString& title)
    {
        Ref<ToDo> t(dynamic_cast<ToDo*>(context->insertNewObject(QStringLiteral("ToDo")).get()));
        t->setTitle(title);
        return t;
    }
    QStringList arranged(PreferenceSavingArrayController* controller) const { return titles(controller->arrangedObjects()); }

    // Tests clear this after preparing their records, so that the count covers only the command
    // under test.
    UndoManager undo;
    RecordListsPane pane;
    std::unique_ptr<Window> window;
    View* anchor = nullptr;
};

// Every word (split at blanks) must be in the searched text, ignoring case
// and diacritics; blanks only show everyone; filter syntax in the field is
// searched as text.
TEST_F(LargeRecordListsTest, SearchMatchesEveryWordAsTextInEachList)
{
    // The first two titles differ in spelling, "Lübeck" and "Lubeck", so one search shows that
    // diacritics are ignored in the stored text too. The quotes and percent sign in the last would
    // upset a filter that took the search as syntax.
    for (const char* t : {"Kirchenbuch Lübeck", "Census of Lubeck 1900", "Kirchenbuch Köln", "Letter \"100%\" sure"})
        source(QString::fromUtf8(t));
    place(QStringLiteral("Lübeck"), QStringLiteral("Germany"));
    place(QStringLiteral("Lund"), QStringLiteral("Sweden"));
    place(QStringLiteral("Köln"), QStringLiteral("Germany"));
    for (const char* t : {"Ask the archive in Lübeck", "Read the census", "Order \"100%\" copies"}) toDo(QString::fromUtf8(t));

    struct Case {
        const char* search;
        QStringList sources, places, toDos;
    };
    // Words may match in different fields: "germany ln" finds only Köln, with "germany" in its
    // country and "ln" in its name, while Lübeck has the country but no "ln". In "kirchenbuch
    // koln" the double blank must not count as a third, empty word. Expected lists are in QString
    // order by code unit, which puts "Lund" before "Lübeck".
    const Case cases[] = {
        {"", {"Census of Lubeck 1900", "Kirchenbuch Köln", "Kirchenbuch Lübeck", "Letter \"100%\" sure"},
         {"Köln", "Lund", "Lübeck"}, {"Ask the archive in Lübeck", "Order \"100%\" copies", "Read the census"}},
        {"   ", {"Census of Lubeck 1900", "Kirchenbuch Köln", "Kirchenbuch Lübeck", "Letter \"100%\" sure"},
         {"Köln", "Lund", "Lübeck"}, {"Ask the archive in Lübeck", "Order \"100%\" copies", "Read the census"}},
        {"LUBECK", {"Census of Lubeck 1900", "Kirchenbuch Lübeck"}, {"Lübeck"}, {"Ask the archive in Lübeck"}},
        {"kirchenbuch  koln", {"Kirchenbuch Köln"}, {}, {}},
        {"germany ln", {}, {"Köln"}, {}},
        {"\"100%\"", {"Letter \"100%\" sure"}, {}, {"Order \"100%\" copies"}},
        {"' OR 1=1", {}, {}, {}},
    };
    QPointer<LargeSourcesListWidget> sources = showSources();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        sources->searchField()->setStringValue(QString::fromUtf8(c.search));
        // Read straight after the field is set, without an event pass, so the filter has to be in
        // effect by then. Sorting the copy keeps this test independent of the order in which the
        // list shows its rows.
        QStringList found = arranged(sources->sourcesArrayController());
        found.sort();
        EXPECT_EQ(found, c.sources);
    }
    // The list is closed and its deletion finished before the next one opens, so only one popover
    // is over the anchor at a time.
    sources->close();
    finishEvent();
    QPointer<LargePlacesListWidget> places = showPlaces();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        places->searchField()->setStringValue(QString::fromUtf8(c.search));
        // Here the same searches also run against the country, which is why "germany ln" has a
        // result in this list only.
        QStringList found = arranged(places->placesArrayController());
        found.sort();
        EXPECT_EQ(found, c.places);
    }
    places->close();
    finishEvent();
    QPointer<LargeToDoListWidget> toDos = showToDos();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        toDos->searchField()->setStringValue(QString::fromUtf8(c.search));
        QStringList found = arranged(toDos->toDoArrayController());
        found.sort();
        EXPECT_EQ(found, c.toDos);
    }
}

// The object to select first is selected once fetched; select needs exactly
// one source, remove at least one; a double click below the rows does
// nothing, on a row it picks that source and closes the list.
TEST_F(LargeRecordListsTest, SourcesListSelectsFirstAndEnablesItsCommandsBySelection)
{
    source(QStringLiteral("Alpha"));
    Ref<Source> beta = source(QStringLiteral("Beta"));
    source(QStringLiteral("Gamma"));
    // Beta is the middle one of three, so finding it selected can't be the result of a default
    // choice of the first or last row.
    QPointer<LargeSourcesListWidget> widget = showSources(beta.get());
    ASSERT_TRUE(widget && widget->isOpen());
    PreferenceSavingArrayController* controller = widget->sourcesArrayController();
    EXPECT_EQ(titles(controller->selectedObjects()), QStringList{"Beta"});
    EXPECT_EQ(arranged(controller), (QStringList{"Alpha", "Beta", "Gamma"}));

    struct Case {
        QList<qint64> rows;
        bool select, remove;
    };
    // Row 1 alone allows both commands; rows 0 and 2 together leave only remove enabled.
    const Case cases[] = {{{1}, true, true}, {{0, 2}, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.size());
        controller->setSelectionIndexes(c.rows);
        EXPECT_EQ(widget->selectButton()->isEnabled(), c.select);
        EXPECT_EQ(widget->removeButton()->isEnabled(), c.remove);
    }
    // A search that finds nothing leaves nothing to pick or remove.
    widget->searchField()->setStringValue(QStringLiteral("nothing"));
    // The two rows selected by the last case are filtered away, and the buttons must follow the
    // selection that remains rather than the one set before.
    EXPECT_FALSE(widget->selectButton()->isEnabled());
    EXPECT_FALSE(widget->removeButton()->isEnabled());
    widget->searchField()->setStringValue(QString());

    AquaSelectionContextualTableView* table = widget->sourcesListTableView();
    // The search has been cleared, so all three rows are back and row 2 is Gamma, the last. A
    // point 40 below its bottom edge lies under every row.
    const QRect last = table->visualRect(table->model()->index(2, 0));
    doubleClick(table, QPoint(last.center().x(), last.bottom() + 40));
    finishEvent();
    // Nothing was picked, and the widget must still exist after the event pass, not merely look
    // open. The double click on the row below needs it alive.
    EXPECT_TRUE(pane.heard.isEmpty());
    ASSERT_TRUE(widget);
    EXPECT_TRUE(widget->isOpen());

    doubleClick(table, table->visualRect(table->model()->index(2, 0)).center());
    finishEvent();
    // Exactly one entry, so the pick was reported once even though the table received a press and
    // a release as well as the double click.
    EXPECT_EQ(pane.heard, QStringList{"Gamma"});
    EXPECT_TRUE(widget.isNull());
}

// Add makes a new record, shows and selects it even while a search would hide
// it, and the list stays open; remove takes every selected record without a
// question, and one undo brings them all back.
TEST_F(LargeRecordListsTest, AddSelectsTheNewRecordAndRemovingIsOneUndoStep)
{
    source(QStringLiteral("Alpha"));
    source(QStringLiteral("Beta"));
    source(QStringLiteral("Gamma"));
    toDo(QStringLiteral("Alpha"));
    toDo(QStringLiteral("Beta"));
    toDo(QStringLiteral("Gamma"));
    // Saving and clearing the undo steps makes the three records of each kind the starting state,
    // so inserting them can't be undone by the steps tested below.
    ASSERT_TRUE(context->save());
    undo.removeAllActions();

    // Runs the same steps on either list; the widget type is deduced, and the add and remove
    // clicks come in as callables. A failing ASSERT inside leaves only this lambda, so the second
    // list is still tried after the first has failed.
    auto check = [&](auto widget, PreferenceSavingArrayController* controller, const QString& entity, auto add, auto remove,
                     const QString& undoName) {
        SCOPED_TRACE(entity.toStdString());
        const qint64 before = context->countForFetchRequest(FetchRequest(entity));
        // The new record has no title and would not match "Alpha", so adding has to empty the
        // search field for the record to appear.
        widget->searchField()->setStringValue(QStringLiteral("Alpha"));
        add();
        ASSERT_EQ(controller->selectedObjects().size(), 1);
        EXPECT_EQ(titleOf(controller->selectedObjects().first()), QString());
        EXPECT_EQ(widget->searchField()->stringValue(), QString());
        // With three records at the start, clearing the search shows those and the new one: 3 + 1
        // = 4 rows.
        EXPECT_EQ(controller->arrangedObjects().size(), 4);
        EXPECT_EQ(context->countForFetchRequest(FetchRequest(entity)), before + 1);
        EXPECT_TRUE(widget->isOpen());

        // Three of the four rows, with a gap at row 2, so removal must cope with a selection that
        // isn't one block. From 4 records 1 is left, which is before - 2 with before at 3.
        controller->setSelectionIndexes({0, 1, 3});
        // Titles are taken before the removal, whichever records stand in these rows; the new one
        // adds an empty title if it is among them.
        const QStringList removed = titles(controller->selectedObjects());
        // Forgets the step left by adding, so the count of 1 below belongs to the removal alone.
        undo.removeAllActions();
        remove();
        EXPECT_EQ(context->countForFetchRequest(FetchRequest(entity)), before - 2);
        EXPECT_EQ(controller->arrangedObjects().size(), 1);
        EXPECT_TRUE(widget->isOpen());
        EXPECT_EQ(undo.undoCount(), 1);
        EXPECT_EQ(undo.undoActionName(), undoName);
        undo.undo();
        context->processPendingChanges();
        // One undo must return all three records at once: 1 + 3 = 4, the number there was after
        // adding, and not the 3 from the start.
        EXPECT_EQ(context->countForFetchRequest(FetchRequest(entity)), before + 1);
        QStringList back = arranged(controller);
        for (const QString& title : removed) EXPECT_TRUE(back.contains(title)) << title.toStdString();
    };
    QPointer<LargeSourcesListWidget> sources = showSources();
    check(sources, sources->sourcesArrayController(), QStringLiteral("Source"), [&] { sources->addButton()->performClick(); },
          [&] { sources->removeButton()->performClick(); }, QStringLiteral("Remove Sources"));
    sources->close();
    finishEvent();
    QPointer<LargeToDoListWidget> toDos = showToDos();
    check(toDos, toDos->toDoArrayController(), QStringLiteral("ToDo"), [&] { toDos->addButton()->performClick(); },
          [&] { toDos->removeButton()->performClick(); }, QStringLiteral("Remove To-Dos"));
}

// A search that finds nothing shows an empty list without the help text;
// clearing the search brings the help text back.
TEST_F(LargeRecordListsTest, EmptySearchResultShowsNoHelpText)
{
    toDo(QStringLiteral("Write to the archive"));
    QPointer<LargeToDoListWidget> widget = showToDos();
    AquaSelectionContextualTableView* table = widget->toDoListTableView();
    // The flag is true although the list holds one to-do: it says whether the help text may be
    // shown, not whether the list is empty right now.
    EXPECT_TRUE(table->showEmptyListInformativeString());
    EXPECT_FALSE(table->emptyListInformativeString().isEmpty());

    widget->searchField()->setStringValue(QStringLiteral("nothing"));
    Testing::advance(1);
    EXPECT_TRUE(widget->toDoArrayController()->arrangedObjects().isEmpty());
    EXPECT_FALSE(table->showEmptyListInformativeString());
    // The list is now truly empty, so only the search keeps the help text from being drawn. Both
    // the flag and the table's final decision are checked.
    EXPECT_FALSE(table->shouldDrawEmptyInformationString());

    widget->searchField()->setStringValue(QString());
    EXPECT_TRUE(table->showEmptyListInformativeString());
    EXPECT_EQ(widget->toDoArrayController()->arrangedObjects().size(), 1);
}

// Two or more selected places can be merged but not picked; one can be
// picked but not merged.
TEST_F(LargeRecordListsTest, PlacesListEnablesSelectForOneAndMergeForSeveral)
{
    place(QStringLiteral("Arles"));
    Ref<Place> berne = place(QStringLiteral("Berne"));
    place(QStringLiteral("Cahors"));
    QPointer<LargePlacesListWidget> widget = showPlaces(berne.get());
    PreferenceSavingArrayController* controller = widget->placesArrayController();
    EXPECT_EQ(titles(controller->selectedObjects()), QStringList{"Berne"});
    struct Case {
        QList<qint64> rows;
        bool select, merge;
    };
    // One row gives select only, two or three rows give merge only, so the two buttons are never
    // enabled together in these cases.
    const Case cases[] = {{{0}, true, false}, {{0, 2}, false, true}, {{0, 1, 2}, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.size());
        controller->setSelectionIndexes(c.rows);
        EXPECT_EQ(widget->selectButton()->isEnabled(), c.select);
        EXPECT_EQ(widget->mergePlacesButton()->isEnabled(), c.merge);
    }
    widget->searchField()->setStringValue(QStringLiteral("nowhere"));
    EXPECT_FALSE(widget->selectButton()->isEnabled());
    EXPECT_FALSE(widget->mergePlacesButton()->isEnabled());
    widget->searchField()->setStringValue(QString());
    // One place selected: merging opens nothing.
    controller->setSelectionIndexes({1});
    // Called directly, since the button is disabled for a single place. The method has to check
    // the selection itself and not rely on the button's state.
    widget->mergePlaces();
    EXPECT_EQ(window->attachedSheet(), nullptr);
    widget->selectButton()->performClick();
    finishEvent();
    // Row 1 of Arles, Berne and Cahors is Berne, so the pick follows the selection set just above.
    EXPECT_EQ(pane.heard, QStringList{"Berne"});
    EXPECT_TRUE(widget.isNull());
}

// Merging: the sheet lists the selected places, keeps the chosen one with
// the events of all of them, the pane shows it, and the list widget outlives
// its popover until the sheet has closed. One undo brings the places back.
TEST_F(LargeRecordListsTest, MergeSheetKeepsTheChosenPlaceAndTheListLivesUntilItCloses)
{
    // Arles is never selected and serves as the control: it must be neither listed in the sheet
    // nor deleted by the merge.
    Ref<Place> arles = place(QStringLiteral("Arles"));
    Ref<Place> berne = place(QStringLiteral("Berne"));
    Ref<Place> bern = place(QStringLiteral("Bern"), QStringLiteral("Switzerland"));
    ManagedObjectRef event = context->insertNewObject(QStringLiteral("PersonEvent"));
    // The event hangs on the place that will be merged away, so the test can see it move to the
    // place that is kept and return on undo.
    event->setObjectForKey(bern.get(), QStringLiteral("assignedPlace"));
    ASSERT_TRUE(context->save());
    undo.removeAllActions();

    QPointer<LargePlacesListWidget> widget = showPlaces();
    // Selects by object instead of by row, so the test doesn't depend on how "Bern" and "Berne"
    // are sorted.
    widget->placesArrayController()->setSelectedObjects({toVariant(berne.get()), toVariant(bern.get())});
    widget->mergePlacesButton()->performClick();
    finishEvent();
    // The widget is checked for null first: had it been destroyed along with its popover, the
    // ASSERT below would fail cleanly instead of the test crashing here.
    EditPlacesSheetPane_MergePlacesSheet* sheet = widget ? widget->mergePlacesSheet() : nullptr;
    ASSERT_TRUE(sheet && sheet->isOpen());
    EXPECT_EQ(window->attachedSheet(), sheet->sheet());
    EXPECT_FALSE(widget->isOpen()) << "the popover closes for the sheet";
    QStringList listed = titles(sheet->placesToMergeArrayController()->arrangedObjects());
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"Bern", "Berne"}));

    // Nothing chosen: the merge does nothing.
    sheet->placesToMergeArrayController()->setSelectionIndexes({});
    EXPECT_FALSE(sheet->mergeButton()->isEnabled());
    // Calls the method past its disabled button, to show that the merge itself refuses to run
    // without a chosen place.
    sheet->mergePlaces();
    EXPECT_TRUE(sheet->isOpen());
    EXPECT_FALSE(berne->isDeleted());

    sheet->placesToMergeArrayController()->setSelectedObjects({toVariant(berne.get())});
    ASSERT_TRUE(sheet->mergeButton()->isEnabled());
    sheet->mergeButton()->performClick();
    // Checked before finishEvent(), so the pane must be told during the click. The raw sheet
    // pointer isn't used after the click, as the sheet may be destroyed once it closes.
    EXPECT_EQ(pane.heard, QStringList{"Berne"});
    EXPECT_TRUE(bern->isDeleted());
    EXPECT_FALSE(arles->isDeleted());
    EXPECT_EQ(event->objectForKey(QStringLiteral("assignedPlace")).get(), berne.get());
    // Berne had no country of its own and takes over the one of the deleted Bern, so merging
    // carries over details as well as events.
    EXPECT_EQ(berne->country(), QStringLiteral("Switzerland"));
    finishEvent();
    EXPECT_EQ(window->attachedSheet(), nullptr);
    EXPECT_TRUE(widget.isNull()) << "released once the sheet closed";

    EXPECT_EQ(undo.undoCount(), 1);
    // The Refs keep both objects reachable after deletion, so the same bern object can be asked
    // again once the undo has revived it and given it back its event.
    undo.undo();
    context->processPendingChanges();
    EXPECT_FALSE(bern->isDeleted());
    EXPECT_EQ(event->objectForKey(QStringLiteral("assignedPlace")).get(), bern.get());
}

// Closing the sheet without merging, by its button or by Escape, changes
// nothing and releases the list.
TEST_F(LargeRecordListsTest, ClosingTheMergeSheetMergesNothing)
{
    Ref<Place> a = place(QStringLiteral("Arles"));
    Ref<Place> b = place(QStringLiteral("Arles-sur-Rhône"));
    // The two ways out of the sheet, run through the same checks. The key press is sent directly
    // to the sheet's own view object, so it doesn't depend on keyboard focus.
    const std::function<void(EditPlacesSheetPane_MergePlacesSheet*)> closings[] = {
        [](EditPlacesSheetPane_MergePlacesSheet* sheet) { sheet->closeButton()->performClick(); },
        [](EditPlacesSheetPane_MergePlacesSheet* sheet) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(sheet->sheet(), &escape);
        },
    };
    for (const auto& closeSheet : closings) {
        // Each round opens a new list on the same two places. The second round can only work if
        // the first has deleted nothing and left no sheet on the window.
        QPointer<LargePlacesListWidget> widget = showPlaces();
        widget->placesArrayController()->setSelectionIndexes({0, 1});
        widget->mergePlaces();
        finishEvent();
        ASSERT_TRUE(widget);
        QPointer<EditPlacesSheetPane_MergePlacesSheet> sheet = widget->mergePlacesSheet();
        ASSERT_TRUE(sheet && sheet->isOpen());
        // A place is chosen first, so a merge would be possible. Without this, finding both places
        // intact would prove little, since a merge with nothing chosen does nothing anyway.
        sheet->placesToMergeArrayController()->setSelectionIndexes({0});
        closeSheet(sheet.data());
        finishEvent();
        EXPECT_TRUE(pane.heard.isEmpty());
        EXPECT_FALSE(a->isDeleted());
        EXPECT_FALSE(b->isDeleted());
        EXPECT_EQ(window->attachedSheet(), nullptr);
        EXPECT_TRUE(widget.isNull());
    }
}

} // namespace LargeRecordListsTestFile

#include "LargeRecordListsTest.moc"
