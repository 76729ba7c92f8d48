/*
 * Opens a source list or a to-do list inside a pane in a window and checks what it shows, selects,
 * reports and offers in its menu. The panes record the titles passed to their callbacks, so an
 * expectation on such a record checks both how often the list called and with which object. The
 * fixture registers the pane classes by name, creates objects in the tree's context and opens the
 * list through the pane's container. Objects have to exist and pending changes be processed before
 * the list opens if a test relies on its first selection. The moc include at the end is needed
 * because classes with Q_OBJECT are declared in a .cpp file.
 */
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/ClassesFunctionPanesRegistration.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "Classes/SharedSubViews/SharedSubView_SourceList.h"
#include "Classes/SharedSubViews/SharedSubView_ToDoList.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QCoreApplication>

#include "PaneInWindow.h"

namespace SourceAndToDoListsTestFile {

QString titleOf(const Platform::ManagedObject* object)
{
    return object ? object->valueForKey(QStringLiteral("title")).toString() : QStringLiteral("<none>");
}

QString titleOf(const Platform::ObjectRef& object)
{
    return titleOf(dynamic_cast<const Platform::ManagedObject*>(object.get()));
}

QStringList titles(const QVariantList& objects)
{
    QStringList list;
    for (const QVariant& object : objects) list << titleOf(Platform::objectFromVariant<Platform::ManagedObject>(object));
    return list;
}

// Flattens the top level of a menu into one list, with "-" for a separator, so that a single
// comparison covers the items, their order and their grouping. A null menu gives "<no menu>",
// which differs from the empty list of a menu without items.
QStringList menuTitles(const Platform::Menu* menu)
{
    QStringList list;
    if (!menu) return {QStringLiteral("<no menu>")};
    for (const Platform::MenuItem* item : menu->items()) list << (item->isSeparatorItem() ? QStringLiteral("-") : item->title());
    return list;
}

// Expected texts are looked up by key in the SharedSubViews table, so the tests do not depend on
// the wording of a language.
QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("SharedSubViews"));
}

// A source pane that answers every callback of the list.
class SourcePane : public BaseFunctionPaneController, public SharedSubView_SourceListProtocol {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    // Names the list as a sub view that the pane opens with. openList later asks the container for
    // the controller under the same name, so the two strings have to agree.
    static QVariant classDefaultValueForKey(const QString& key)
    {
        if (key == QLatin1String("openFunctionPaneNames")) return QStringList{QStringLiteral("SharedSubView_SourceList")};
        return QVariant();
    }
    void sourceListDidSelectSource(Source* source) override { heard << titleOf(source); }
    // This and the following callbacks override nothing; Q_INVOKABLE makes them reachable by name
    // through Qt's meta-object. PlainSourcePane does without them, and the list has to cope with
    // that.
    Q_INVOKABLE Platform::ObjectRef sourceToSelectInitially() { return initial; }
    Q_INVOKABLE void sourceListDidClickEditButtonForSource(Platform::ObjectRef source) { edited << titleOf(source); }
    // Only notes the title and leaves the source in the context. A test can therefore tell whether
    // the list itself deleted anything.
    Q_INVOKABLE void deleteSourceFromSourceList(Platform::ObjectRef source) { deleted << titleOf(source); }
    Q_INVOKABLE bool sourceListAllowsDeletition() { return allowsDeleting; }

    QStringList heard, edited, deleted;
    bool allowsDeleting = true;
    Platform::ObjectRef initial;
};

// A source pane with the required callback only.
class PlainSourcePane : public BaseFunctionPaneController, public SharedSubView_SourceListProtocol {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    // Shares the defaults of SourcePane, so both panes open the same list and differ only in their
    // callbacks.
    static QVariant classDefaultValueForKey(const QString& key) { return SourcePane::classDefaultValueForKey(key); }
    void sourceListDidSelectSource(Source* source) override { heard << titleOf(source); }
    QStringList heard;
};

// The counterpart of SourcePane for to-dos. It has no edit callback, and its delete callback
// likewise records the title without deleting.
class ToDoPane : public BaseFunctionPaneController, public SharedSubView_ToDoListProtocol {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    static QVariant classDefaultValueForKey(const QString& key)
    {
        if (key == QLatin1String("openFunctionPaneNames")) return QStringList{QStringLiteral("SharedSubView_ToDoList")};
        return QVariant();
    }
    void toDoListDidSelectToDo(ToDo* toDo) override { heard << titleOf(toDo); }
    Q_INVOKABLE Platform::ObjectRef toDoToSelectInitially() { return initial; }
    Q_INVOKABLE void deleteToDoFromToDoList(Platform::ObjectRef toDo) { deleted << titleOf(toDo); }
    Q_INVOKABLE bool toDoListAllowsDeletition() { return allowsDeleting; }

    QStringList heard, deleted;
    bool allowsDeleting = true;
    Platform::ObjectRef initial;
};

class SourceAndToDoListsTest : public TreeFixture {
protected:
    // The pane classes are registered under the names that openList passes to
    // FunctionPaneDescription::create, with BaseFunctionPaneController as the parent class, after
    // the three class groups they build on.
    void SetUp() override
    {
        StandardUserDefaults::setStandardUserDefaults();
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesFunctionPanesClasses();
        registerClassesSharedSubViewsClasses();
        Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
        registry.registerClass<BaseFunctionPaneControllerClassOf<SourcePane>>(QStringLiteral("SourcePane"),
                                                                            QStringLiteral("BaseFunctionPaneController"));
        registry.registerClass<BaseFunctionPaneControllerClassOf<PlainSourcePane>>(
            QStringLiteral("PlainSourcePane"), QStringLiteral("BaseFunctionPaneController"));
        registry.registerClass<BaseFunctionPaneControllerClassOf<ToDoPane>>(QStringLiteral("ToDoPane"),
                                                                          QStringLiteral("BaseFunctionPaneController"));
        NibCache::removeAllNibs();
    }
    void TearDown() override
    {
        // The window goes before the pane it shows. Sending the DeferredDelete events afterwards
        // destroys objects released with deleteLater now, instead of leaving them for a later
        // event loop and thus for another test.
        window.reset();
        paneOwner.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Creates a source and files it under its title. Titles must be unique within a test across
    // sources and to-dos: a second object with the same title replaces the first in the map.
    // Callers process pending changes themselves, so several objects can go in as one batch.
    Platform::ManagedObjectRef source(const QString& title)
    {
        Platform::ManagedObjectRef made = context->insertNewObject(QStringLiteral("Source"));
        made->setValueForKey(title, QStringLiteral("title"));
        objects.insert(title, made);
        return made;
    }
    Platform::ManagedObjectRef toDo(const QString& title, qint64 status)
    {
        Platform::ManagedObjectRef made = context->insertNewObject(QStringLiteral("ToDo"));
        made->setValueForKey(title, QStringLiteral("title"));
        made->setValueForKey(status, QStringLiteral("status"));
        objects.insert(title, made);
        return made;
    }
    // Census, church book, letters and a source with a diacritic in the title.
    void makeSources()
    {
        // The order of creation differs from the expected order of display, so a list that did not
        // sort would fail. The lower-case "church Book" tells the kind of sorting: ignoring case
        // it comes second, while by character code it would come last, after "Zoë's diary".
        for (const char* title : {"church Book", "Census 1900", "Letters \"A\" 50%", "Zoë's diary"})
            source(QString::fromUtf8(title));
        context->processPendingChanges();
    }
    void makeToDos()
    {
        // One to-do for each of the four statuses, so each status flag adds exactly one title to
        // the list. Two titles contain "archive" but have different statuses, which lets a test
        // narrow by search and status separately.
        toDo(QStringLiteral("Visit archive"), ToDo::StatusOpen);
        toDo(QStringLiteral("Write letter"), ToDo::StatusWaiting);
        toDo(QStringLiteral("Call archive"), ToDo::StatusInProgress);
        toDo(QStringLiteral("Order records"), ToDo::StatusClosed);
        context->processPendingChanges();
    }

    // Shows a pane of the class with its list; the list is made then.
    template <class Pane, class List>
    List* openList(const QString& paneClass, const QString& listClass, Pane** madePane,
                   const std::function<void(Pane*)>& prepare = {})
    {
        // The owner takes the pane at once, so it is released in TearDown even if the test stops
        // early at a failed ASSERT.
        auto* pane = new Pane(FunctionPaneDescription::create(paneClass, context.get()).get());
        paneOwner.reset(pane);
        if (prepare) prepare(pane);
        *madePane = pane;
        FunctionPaneContainerView* container = showPaneInWindow(pane, window, QSizeF(400, 400), QRectF(), false);
        // Null if the container has no controller of that name or it is of another class. The
        // tests check this with ASSERT_NE before they use the list.
        auto* list = dynamic_cast<List*>(container->functionPaneSubViewControllerWithName(listClass));
        // The end of adding the pane is announced by hand here, and the short advance follows
        // before the caller reads the list or what the pane heard.
        if (list) container->pathPaneContainerControllerDidFinishAddingPane();
        Testing::advance(0.02);
        return list;
    }
    SharedSubView_SourceList* openSourceList(const std::function<void(SourcePane*)>& prepare = {})
    {
        return openList<SourcePane, SharedSubView_SourceList>(QStringLiteral("SourcePane"),
                                                              QStringLiteral("SharedSubView_SourceList"), &sourcePane, prepare);
    }
    SharedSubView_ToDoList* openToDoList(const std::function<void(ToDoPane*)>& prepare = {})
    {
        return openList<ToDoPane, SharedSubView_ToDoList>(QStringLiteral("ToDoPane"), QStringLiteral("SharedSubView_ToDoList"),
                                                          &toDoPane, prepare);
    }
    // The titles in display order after sorting and filtering, so a source hidden by a search is
    // missing here although it is still in the context.
    static QStringList shown(const SharedSubView_ArrayControllerList* list)
    {
        return titles(list->arrayController()->arrangedObjects());
    }
    static QStringList selected(const SharedSubView_ArrayControllerList* list)
    {
        return titles(list->arrayController()->selectedObjects());
    }
    static QVariant value(const Platform::ManagedObjectRef& object) { return Platform::toVariant(object.get()); }

    // Finds the objects by title and holds references to them for the length of the test.
    QMap<QString, Platform::ManagedObjectRef> objects;
    // Plain pointers to the pane that paneOwner owns, set by openSourceList and openToDoList. A
    // test that opens another pane class keeps its own pointer, and these stay null.
    SourcePane* sourcePane = nullptr;
    ToDoPane* toDoPane = nullptr;
    std::unique_ptr<BaseFunctionPaneController> paneOwner;
    std::unique_ptr<Platform::Window> window;
};

} // namespace SourceAndToDoListsTestFile

using namespace SourceAndToDoListsTestFile;

// Covers the first selection asked from the pane, later changes of selection, and the count used
// for the display name.
TEST_F(SourceAndToDoListsTest, SourceListShowsEverySourceByTitleAndReportsTheFirstSelectionOnce)
{
    makeSources();
    SharedSubView_SourceList* list = openSourceList([this](SourcePane* pane) {
        pane->initial = Platform::ObjectRef(objects.value(QStringLiteral("Census 1900")).get());
    });
    ASSERT_NE(list, nullptr) << "made by name";
    EXPECT_FALSE(list->showHeaderTab());
    EXPECT_EQ(SharedSubView_SourceList::subViewDisplayNameForClass(), text("_SharedSubView_SourceListName"));
    // Title ignoring case.
    EXPECT_EQ(shown(list), (QStringList{"Census 1900", "church Book", "Letters \"A\" 50%", QString::fromUtf8("Zoë's diary")}));
    // Exactly one entry: the pane's initial source is reported, with no earlier report of nothing
    // or of another source while the list was being set up.
    EXPECT_EQ(sourcePane->heard, QStringList{"Census 1900"});
    EXPECT_EQ(titleOf(list->selectedSource()), QStringLiteral("Census 1900"));
    EXPECT_EQ(list->numberOfItemsForDisplayName(), 4);
    EXPECT_FALSE(list->tableView()->allowsEmptySelection()) << "a selection cannot be clicked away";

    // The user's selection changes are reported once each, by the first
    // selected source in the list's order.
    const QVariant church = value(objects.value(QStringLiteral("church Book")));
    list->arrayController()->setSelectedObjects({church});
    // Adding "Letters" behind "church Book" leaves the first selected source as it was, so the
    // pane hears nothing new.
    list->arrayController()->setSelectedObjects({church, value(objects.value(QStringLiteral("Letters \"A\" 50%")))});
    EXPECT_EQ(sourcePane->heard, (QStringList{"Census 1900", "church Book"}));
    // "Census 1900" is passed second but stands before "church Book" in the list, so it becomes
    // the first selected source and is reported. The order of the arguments does not count.
    list->arrayController()->setSelectedObjects({church, value(objects.value(QStringLiteral("Census 1900")))});
    EXPECT_EQ(sourcePane->heard, (QStringList{"Census 1900", "church Book", "Census 1900"}));

    // The count follows the shown sources.
    source(QStringLiteral("Baptisms"));
    context->processPendingChanges();
    EXPECT_EQ(list->numberOfItemsForDisplayName(), 5);
    list->setSearchString(QStringLiteral("c"));
    // Of the five titles only "Census 1900" and "church Book" contain a "c" in either case, so the
    // count drops from 5 to 2.
    EXPECT_EQ(list->numberOfItemsForDisplayName(), 2);
}

// Without sources the pane still gets one report, with null, so it can show its empty state.
TEST_F(SourceAndToDoListsTest, AnEmptyListReportsThatNothingIsSelectedOnce)
{
    SharedSubView_SourceList* list = openSourceList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(sourcePane->heard, QStringList{"<none>"});
    // With nothing to select, an empty selection has to be allowed. The list with four sources in
    // the test above refuses it.
    EXPECT_TRUE(list->tableView()->allowsEmptySelection());
    EXPECT_EQ(list->numberOfItemsForDisplayName(), 0);

    // The first source added is the first change.
    source(QStringLiteral("Census"));
    context->processPendingChanges();
    list->arrayController()->setSelectedObjects({value(objects.value(QStringLiteral("Census")))});
    // One entry for "Census", whether the selection came with the new source or with the explicit
    // call, since the same source is not reported twice in a row.
    EXPECT_EQ(sourcePane->heard, (QStringList{"<none>", "Census"}));
}

// The words are joined by "and" and compared without regard to case or diacritics, so "zoe" finds
// "Zoë's diary" and "church census" finds nothing, as no title holds both words.
TEST_F(SourceAndToDoListsTest, SearchNeedsEveryWordInTheTitleAndTakesWordsAsValues)
{
    makeSources();
    SharedSubView_SourceList* list = openSourceList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(sourcePane->heard, QStringList{"Census 1900"}) << "the controller's own first selection";
    struct Case {
        const char* typed;
        QStringList shown;
    };
    const Case cases[] = {
        {"CHURCH", {"church Book"}},
        {"book church", {"church Book"}},       // words in any order
        {"  church   book ", {"church Book"}},  // blanks are no words
        {"zoe", {QString::fromUtf8("Zoë's diary")}},
        {"church census", {}},
        {"\"A\" 50%", {"Letters \"A\" 50%"}},  // quotes and percent signs are text
        {"c", {"Census 1900", "church Book"}},
        {"", {"Census 1900", "church Book", "Letters \"A\" 50%", QString::fromUtf8("Zoë's diary")}},
    };
    // The cases run on one list, each starting from the filter and selection the last one left.
    // The quoted case thus also checks that a selection comes back after "church census" had
    // emptied the list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        list->setSearchString(QString::fromUtf8(c.typed));
        // The typed text is kept unchanged, with its blanks; splitting it into words affects only
        // the filter.
        EXPECT_EQ(list->searchString(), QString::fromUtf8(c.typed));
        EXPECT_EQ(shown(list), c.shown);
        // With something shown, something is selected.
        EXPECT_EQ(selected(list).isEmpty(), c.shown.isEmpty());
        // Only asks that the selected source is among the shown ones, not that it is the first. A
        // selection that is still visible may stay.
        if (!c.shown.isEmpty()) EXPECT_TRUE(c.shown.contains(selected(list).value(0)));
    }

    // The pane's own field, handed over, filters as it changes.
    Platform::TextField field;
    list->setExternalProvidedSearchField(&field);
    field.setStringValue(QStringLiteral("letters"));
    // The test reports the change of text itself after setting the string, in place of a user's
    // typing.
    list->controlTextDidChange(&field);
    EXPECT_EQ(list->searchString(), QStringLiteral("letters"));
    EXPECT_EQ(shown(list), QStringList{"Letters \"A\" 50%"});
    EXPECT_EQ(sourcePane->heard.last(), QStringLiteral("Letters \"A\" 50%"));
    // The field lives on the stack while the list lives until TearDown, so the list has to let go
    // of it before the test returns.
    list->setExternalProvidedSearchField(nullptr);
}

// An outside selection wins over a search that hides the source, but leaves the search alone if
// the source is visible.
TEST_F(SourceAndToDoListsTest, SelectingAHiddenSourceFromOutsideDropsTheSearchAndEmptiesThePanesField)
{
    makeSources();
    SharedSubView_SourceList* list = openSourceList();
    ASSERT_NE(list, nullptr);
    Platform::TextField field;
    list->setExternalProvidedSearchField(&field);
    int searchNotices = 0;
    // The field serves merely as the observer's identity, by which the observer is removed again
    // below before the field goes out of scope.
    list->addObserver(&field, QStringLiteral("searchString"), 0,
                      [&](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) { ++searchNotices; });
    field.setStringValue(QStringLiteral("church"));
    list->controlTextDidChange(&field);
    ASSERT_EQ(shown(list), QStringList{"church Book"});
    ASSERT_EQ(searchNotices, 1);

    // Shown: the search stays.
    list->setSelectedSource(dynamic_cast<Source*>(objects.value(QStringLiteral("church Book")).get()));
    // "church Book" matches the search "church", so selecting it has no reason to touch the field.
    EXPECT_EQ(field.stringValue(), QStringLiteral("church"));
    EXPECT_EQ(shown(list), QStringList{"church Book"});

    // Hidden: the search goes, from the list and from the field.
    list->setSelectedSource(dynamic_cast<Source*>(objects.value(QStringLiteral("Census 1900")).get()));
    EXPECT_TRUE(list->searchString().isEmpty());
    EXPECT_EQ(list->valueForKey(QStringLiteral("searchString")).toString(), QString());
    // One notice for typing "church" and one for dropping it. Selecting the visible source in
    // between added none.
    EXPECT_EQ(searchNotices, 2);
    EXPECT_TRUE(field.stringValue().isEmpty()) << "the field shows the filter in force";
    EXPECT_EQ(shown(list).size(), 4);
    EXPECT_EQ(selected(list), QStringList{"Census 1900"});
    EXPECT_EQ(titleOf(list->selectedSource()), QStringLiteral("Census 1900"));
    EXPECT_EQ(sourcePane->heard.last(), QStringLiteral("Census 1900"));

    // None: the selection and the search are cleared.
    list->setSearchString(QStringLiteral("letters"));
    // Passing null clears the selection even though the list still has sources. The refusal of an
    // empty selection concerns the table view, not this call.
    list->setSelectedSource(nullptr);
    EXPECT_TRUE(field.stringValue().isEmpty());
    EXPECT_EQ(shown(list).size(), 4);
    EXPECT_TRUE(selected(list).isEmpty());
    EXPECT_EQ(sourcePane->heard.last(), QStringLiteral("<none>"));
    list->removeObserver(&field);
    list->setExternalProvidedSearchField(nullptr);
}

// Checks the menu for one source and for two, the effect of its actions, and that deletion goes
// through the pane by menu and by key alike.
TEST_F(SourceAndToDoListsTest, SourceMenuEditsBookmarksMarksPrivateAndLeavesDeletingToThePane)
{
    makeSources();
    SharedSubView_SourceList* list = openSourceList();
    ASSERT_NE(list, nullptr);
    const Platform::ManagedObjectRef census = objects.value(QStringLiteral("Census 1900"));
    const Platform::ManagedObjectRef church = objects.value(QStringLiteral("church Book"));
    const QString changeLabel = Platform::localizedString(QStringLiteral("_Common_ContextualMenu_ChangeLabel"),
                                                          QStringLiteral("CoreCommon"), QStringLiteral("com.velmora.orvanta7core"));
    // No selected objects means no menu at all, not an empty one.
    EXPECT_EQ(list->menuForSelectedObjects({}), nullptr);

    list->arrayController()->setSelectedObjects({value(census)});
    Platform::Menu* menu = list->menuForSelectedObjects({value(census)});
    // The positions matter for the calls below: 0 is edit, 2 bookmark, 3 private, 5 the label item
    // with its submenu, 7 delete, and separators stand at 1, 4 and 6.
    EXPECT_EQ(menuTitles(menu), (QStringList{text("_SharedSubView_SourceList_EditSourceContextualMenuItem"), "-",
                                            text("_SharedSubView_SourceList_AddBookmarkMenuItem"),
                                            text("_SharedSubView_SourceList_SetIsPrivateInformation"), "-", changeLabel, "-",
                                            text("_SharedSubView_SourceList_DeleteSource")}));
    ASSERT_NE(menu->itemAtIndex(5)->submenu(), nullptr) << "the labels";
    EXPECT_TRUE(menu->performActionForItemAtIndex(0));
    EXPECT_EQ(sourcePane->edited, QStringList{"Census 1900"});
    EXPECT_TRUE(menu->performActionForItemAtIndex(3));
    EXPECT_TRUE(census->valueForKey(QStringLiteral("isPrivate")).toBool());
    // Asked for again after the change: the source is now private, so the item at the same
    // position offers the opposite.
    menu = list->menuForSelectedObjects({value(census)});
    EXPECT_EQ(menu->itemAtIndex(3)->title(), text("_SharedSubView_SourceList_SetIsNotPrivateInformation"));

    // Two sources: no edit item; bookmarking flips each by itself; deleting
    // hands each to the pane, which deletes.
    church->setValueForKey(true, QStringLiteral("isBookmarked"));
    // The two sources start in opposite states, "Census 1900" without a bookmark and "church Book"
    // with one. After the action they have swapped, which setting both to one value would not
    // give.
    list->arrayController()->setSelectedObjects({value(census), value(church)});
    menu = list->menuForSelectedObjects({value(census), value(church)});
    EXPECT_EQ(menuTitles(menu).first(), text("_SharedSubView_SourceList_AddBookmarkMenuItem")) << "the first source's state";
    EXPECT_TRUE(Platform::Menu::performActionForItem(menu->itemAtIndex(0)));
    EXPECT_TRUE(census->valueForKey(QStringLiteral("isBookmarked")).toBool());
    EXPECT_FALSE(church->valueForKey(QStringLiteral("isBookmarked")).toBool());
    EXPECT_FALSE(church->valueForKey(QStringLiteral("isPrivate")).toBool()) << "private follows the represented source only";
    EXPECT_TRUE(Platform::Menu::performActionForItem(menu->items().last()));
    // The Delete key takes the same way as the menu item. Two sources by menu and the same two by
    // key make the four entries expected next.
    EXPECT_TRUE(list->aquaSelectionContextualTableViewPerformDeleteAction());
    EXPECT_EQ(sourcePane->deleted, (QStringList{"Census 1900", "church Book", "Census 1900", "church Book"}));
    // The pane only recorded the titles, so a source that is still undeleted shows that the list
    // does not delete on its own.
    EXPECT_FALSE(census->isDeleted());

    // A pane that does not allow deleting: no item, and Delete is swallowed.
    sourcePane->allowsDeleting = false;
    menu = list->menuForSelectedObjects({value(census)});
    EXPECT_FALSE(menuTitles(menu).contains(text("_SharedSubView_SourceList_DeleteSource")));
    // Still returns true although nothing is deleted, so the key counts as handled.
    EXPECT_TRUE(list->aquaSelectionContextualTableViewPerformDeleteAction());
    // Calling the action directly asks the pane too; leaving out the menu item is not the only
    // barrier. The record stays at 4.
    list->deleteSource(nullptr);
    EXPECT_EQ(sourcePane->deleted.size(), 4);
}

// The list has to find out what the pane offers before it builds the menu or acts on a key or a
// double click.
TEST_F(SourceAndToDoListsTest, APaneWithoutOptionalCallbacksGetsNoEditAndNoDelete)
{
    makeSources();
    // A local pointer, because sourcePane has the type SourcePane and openSourceList always makes
    // that class.
    PlainSourcePane* pane = nullptr;
    auto* list = openList<PlainSourcePane, SharedSubView_SourceList>(QStringLiteral("PlainSourcePane"),
                                                                     QStringLiteral("SharedSubView_SourceList"), &pane);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(pane->heard, QStringList{"Census 1900"});
    const QVariant census = value(objects.value(QStringLiteral("Census 1900")));
    Platform::Menu* menu = list->menuForSelectedObjects({census});
    EXPECT_EQ(menuTitles(menu).first(), text("_SharedSubView_SourceList_AddBookmarkMenuItem"));
    EXPECT_FALSE(menuTitles(menu).contains(text("_SharedSubView_SourceList_DeleteSource")));
    EXPECT_TRUE(list->aquaSelectionContextualTableViewPerformDeleteAction());
    // A double click with no edit callback in the pane has to pass without effect.
    list->rowDoubleClicked(nullptr);
    EXPECT_FALSE(objects.value(QStringLiteral("Census 1900"))->isDeleted());
}

// A to-do is shown if its status is switched on and its title matches the search.
TEST_F(SourceAndToDoListsTest, ToDoStatusFilterWorksWithTheSearchAndAnEmptyStatusSetMatchesNothing)
{
    makeToDos();
    SharedSubView_ToDoList* list = openToDoList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(SharedSubView_ToDoList::subViewDisplayNameForClass(), text("_SharedSubView_ToDoListName"));
    // The flags start off, but no filter is set until the pane asks for one.
    EXPECT_EQ(shown(list), (QStringList{"Call archive", "Order records", "Visit archive", "Write letter"}));
    // The first to-do by title is selected when the pane names none.
    EXPECT_EQ(toDoPane->heard, QStringList{"Call archive"});

    struct Case {
        bool open, waiting, inProgress, closed;
        const char* search;
        QStringList shown;
    };
    // Four flags on and no search shows the four to-dos, four flags off shows none. With waiting
    // and closed on, "Write letter" and "Order records" remain, listed by title. With open and in
    // progress on, the search "archive" removes nothing, as both titles contain it.
    const Case cases[] = {
        {true, true, true, true, "", {"Call archive", "Order records", "Visit archive", "Write letter"}},
        {false, false, false, false, "", {}},
        {true, false, false, false, "", {"Visit archive"}},
        {false, true, false, true, "", {"Order records", "Write letter"}},
        {true, false, true, false, "", {"Call archive", "Visit archive"}},
        {true, false, true, false, "archive", {"Call archive", "Visit archive"}},
        {false, false, true, false, "archive", {"Call archive"}},
        {true, true, true, true, "RECORDS", {"Order records"}},
        {false, false, false, false, "archive", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.open << c.waiting << c.inProgress << c.closed << " " << c.search);
        list->setShowOpenToDos(c.open);
        list->setShowWaitingToDos(c.waiting);
        list->setShowInProgressToDos(c.inProgress);
        list->setShowClosedToDos(c.closed);
        list->setSearchString(QString::fromLatin1(c.search));
        // Applies the flags and the search together once the five values of the case are set, so
        // the result does not depend on the order of the setters.
        list->updateFilterPredicate();
        EXPECT_EQ(shown(list), c.shown);
        EXPECT_EQ(list->numberOfItemsForDisplayName(), c.shown.size());
    }

    // The flags are keys as well.
    list->setValueForKey(true, QStringLiteral("showClosedToDos"));
    // The last case left the flag off, so reading true here shows that the key reached the same
    // value as the setter.
    EXPECT_TRUE(list->showClosedToDos());
    EXPECT_TRUE(list->valueForKey(QStringLiteral("showClosedToDos")).toBool());

    // With four statuses on there is nothing to restrict, and a null predicate says so. An empty
    // set must therefore not give null, or it would show everything; it gives a real predicate
    // that matches nothing.
    EXPECT_TRUE(SharedSubView_ToDoList::statusPredicate(true, true, true, true).isNull());
    const Platform::Predicate none = SharedSubView_ToDoList::statusPredicate(false, false, false, false);
    ASSERT_FALSE(none.isNull());
    EXPECT_FALSE(none.evaluateWithObject(value(objects.value(QStringLiteral("Visit archive")))));
}

// The search gives way to an outside selection, the status filter does not.
TEST_F(SourceAndToDoListsTest, ToDoSelectedFromOutsideDropsTheSearchButKeepsTheStatusFilter)
{
    makeToDos();
    SharedSubView_ToDoList* list = openToDoList([this](ToDoPane* pane) {
        pane->initial = Platform::ObjectRef(objects.value(QStringLiteral("Write letter")).get());
    });
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(toDoPane->heard, QStringList{"Write letter"});
    Platform::TextField field;
    list->setExternalProvidedSearchField(&field);
    // Open and in progress are switched on, which leaves out "Write letter" (waiting), the initial
    // selection. Together with the search "visit" only "Visit archive" remains.
    list->setShowOpenToDos(true);
    list->setShowInProgressToDos(true);
    field.setStringValue(QStringLiteral("visit"));
    list->controlTextDidChange(&field);
    ASSERT_EQ(shown(list), QStringList{"Visit archive"});
    EXPECT_EQ(toDoPane->heard.last(), QStringLiteral("Visit archive")) << "the first shown one, as nothing was";

    list->setSelectedToDo(dynamic_cast<ToDo*>(objects.value(QStringLiteral("Call archive")).get()));
    EXPECT_TRUE(field.stringValue().isEmpty());
    EXPECT_TRUE(list->searchString().isEmpty());
    // "Call archive" is in progress and was hidden only by the search. Without the search both
    // to-dos that pass the status filter are back, while the waiting and closed ones stay hidden.
    EXPECT_EQ(shown(list), (QStringList{"Call archive", "Visit archive"}));
    EXPECT_EQ(titleOf(list->selectedToDo()), QStringLiteral("Call archive"));

    // A to-do the status filter hides cannot be selected.
    list->setSelectedToDo(dynamic_cast<ToDo*>(objects.value(QStringLiteral("Order records")).get()));
    EXPECT_EQ(shown(list), (QStringList{"Call archive", "Visit archive"}));
    // "Order records" is closed and so stays hidden. The previous selection, "Call archive", is
    // not kept either: the list ends with nothing selected and tells the pane so.
    EXPECT_TRUE(selected(list).isEmpty());
    EXPECT_EQ(toDoPane->heard.last(), QStringLiteral("<none>"));
    list->setExternalProvidedSearchField(nullptr);
}

// Deleting is the sole menu item for to-dos, and the list passes them one by one to the pane in
// display order.
TEST_F(SourceAndToDoListsTest, ToDoMenuAndDeleteKeyHandEachSelectedToDoToThePane)
{
    makeToDos();
    SharedSubView_ToDoList* list = openToDoList();
    ASSERT_NE(list, nullptr);
    const QVariant call = value(objects.value(QStringLiteral("Call archive")));
    const QVariant visit = value(objects.value(QStringLiteral("Visit archive")));
    EXPECT_EQ(list->menuForSelectedObjects({}), nullptr);
    list->arrayController()->setSelectedObjects({call, visit});
    Platform::Menu* menu = list->menuForSelectedObjects({call, visit});
    ASSERT_EQ(menuTitles(menu), QStringList{text("_SharedSubView_ToDoList_DeleteToDo")});
    EXPECT_TRUE(menu->performActionForItemAtIndex(0));
    EXPECT_EQ(toDoPane->deleted, (QStringList{"Call archive", "Visit archive"}));
    EXPECT_TRUE(list->aquaSelectionContextualTableViewPerformDeleteAction());
    // Two titles from the menu action and two from the key.
    EXPECT_EQ(toDoPane->deleted.size(), 4);

    toDoPane->allowsDeleting = false;
    menu = list->menuForSelectedObjects({call});
    // A selected to-do without permitted actions gives a menu with no items, unlike the null menu
    // for an empty selection.
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->numberOfItems(), 0);
    EXPECT_TRUE(list->aquaSelectionContextualTableViewPerformDeleteAction());
    // The key was handled but reached no callback, so the record stays at 4.
    EXPECT_EQ(toDoPane->deleted.size(), 4);
}

#include "SourceAndToDoListsTest.moc"
