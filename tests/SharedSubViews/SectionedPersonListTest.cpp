/*
 * Tests the person list as a sub view of a pane in a window: columns and their widths, first
 * selection, typed search, contextual menu, delete key, double click and the stored sort order.
 * Two small panes stand in for real ones; PersonPane answers the optional callbacks from the
 * global answers, PlainPersonPane has just the required one, and both note what the list tells
 * them. A test sets answers, document and persons, then calls open, which builds pane, container
 * and window and leaves the list in the member list. To open again, window and pane are reset
 * first.
 */
#include "SharedSubViews/SectionedRows.h"
#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/LayerAwareScrollView.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/ClassesFunctionPanesRegistration.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "Classes/SharedSubViews/SharedSubView_SectionedPersonList.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <memory>

#include "PaneInWindow.h"

using namespace Platform;

namespace SectionedPersonListTestFile {

// What the test pane answers; a missing entry means the pane lacks the callback.
struct PaneAnswers {
    bool edits = true;
    bool deletes = true;
    bool allowsDeleting = true;
    bool familySearchColumn = false;
    Ref<Person> initialPerson;
};
// Global, since the panes have no way to the fixture. SetUp puts the defaults back, so what one
// test sets does not reach the next.
PaneAnswers answers;

// A pane adopting the list's protocol with every optional callback.
class PersonPane : public BaseFunctionPaneController, public SharedSubView_SectionedPersonListProtocol {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    // Names the sub view the pane opens with; without it open would find no list in the pane.
    // Other keys get an empty variant.
    static QVariant classDefaultValueForKey(const QString& key)
    {
        if (key == QLatin1String("openFunctionPaneNames")) return QStringList{QStringLiteral("SharedSubView_SectionedPersonList")};
        return QVariant();
    }
    void sectionedPersonListDidSelectPerson(SharedSubView_SectionedPersonList*, Person* person) override
    {
        heard << (person ? person->firstName() : QStringLiteral("<none>"));
    }
    // This and the invokable methods below are not overrides but are found by name at run time. A
    // misspelt one would still compile, and the pane would count as lacking the callback.
    Q_INVOKABLE void personListDidClickEditButtonForPerson(QVariant person)
    {
        edited << objectFromVariant<Person>(person)->firstName();
    }
    // Takes a note and deletes nothing, which lets the tests show that the list leaves the
    // deleting to its pane.
    Q_INVOKABLE void deletePersonFromPersonList(QVariant person)
    {
        deleted << objectFromVariant<Person>(person)->firstName();
    }
    // Read from answers at each call, so a test can change the answer while the list is open.
    Q_INVOKABLE bool personListAllowsDeletition() { return answers.allowsDeleting; }
    Q_INVOKABLE bool shouldShowFamilySearchColumn() { return answers.familySearchColumn; }
    Q_INVOKABLE bool shouldShowSearchFieldInSectionedPersonList(QObject*) { return true; }
    // An empty variant means the pane has no wish, and the list goes on to the document's person.
    Q_INVOKABLE QVariant personToSelectInitiallyForSectionedPersonList(QObject*)
    {
        return answers.initialPerson ? QVariant::fromValue(ObjectRef(answers.initialPerson.get())) : QVariant();
    }
    QStringList heard, edited, deleted;
};

// A pane with only the required callback.
class PlainPersonPane : public BaseFunctionPaneController, public SharedSubView_SectionedPersonListProtocol {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    static QVariant classDefaultValueForKey(const QString& key) { return PersonPane::classDefaultValueForKey(key); }
    void sectionedPersonListDidSelectPerson(SharedSubView_SectionedPersonList*, Person* person) override
    {
        heard << (person ? person->firstName() : QStringLiteral("<none>"));
    }
    QStringList heard;
};

// The document the lists reach through the path's container.
class TestDocument : public QObject, public KeyValueCoding {
    Q_OBJECT
public:
    // The list reads this key for its first selection and writes its choice back, which arrives in
    // applyValueForKey. Both use global, so a test can set it before open and read it afterwards.
    QVariant valueForKey(const QString& key) const override
    {
        if (key == QLatin1String("globalPersonToSelectFirst")) return global;
        return KeyValueCoding::valueForKey(key);
    }
    Q_INVOKABLE void openEditLabelsSheet(QObject*) { ++labelSheets; }
    QVariant global;
    int labelSheets = 0;

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override
    {
        if (key == QLatin1String("globalPersonToSelectFirst")) global = value;
    }
};

class SectionedPersonListTest : public TreeFixture {
protected:
    void SetUp() override
    {
        // The settings every launch writes (sections on, among others).
        StandardUserDefaults::setStandardUserDefaults();
        TreeFixture::SetUp();
        // Panes and sub views are looked up by name in the registry, so their classes are
        // registered before a test opens a pane. The names given to the two test panes below must
        // equal those passed to open.
        registerClassesFoundationClasses();
        registerClassesFunctionPanesClasses();
        registerClassesSharedSubViewsClasses();
        auto& registry = ClassRegistry::shared();
        registry.registerClass<BaseFunctionPaneControllerClassOf<PersonPane>>(QStringLiteral("PersonPane"),
                                                                             QStringLiteral("BaseFunctionPaneController"));
        registry.registerClass<BaseFunctionPaneControllerClassOf<PlainPersonPane>>(
            QStringLiteral("PlainPersonPane"), QStringLiteral("BaseFunctionPaneController"));
        NibCache::removeAllNibs();
        answers = PaneAnswers();
        // A small tree: two Smiths, one Müller, one without a last name.
        anna = person(QStringLiteral("Anna"), QStringLiteral("Smith"), true);
        bert = person(QStringLiteral("Bert"), QStringLiteral("Smith"), false);
        cläre = person(QStringLiteral("Cläre"), QStringLiteral("Müller"), true);
        // A null last name keeps Dora out of the sections: her row comes first ascending and last
        // descending.
        dora = person(QStringLiteral("Dora"), QString(), true);
        context->processPendingChanges();
    }

    void TearDown() override
    {
        // Taken down from the outside in: the window shows the pane, and the pane points to the
        // container. Deferred deletions are then sent by hand, so that objects waiting for them
        // are gone before the base fixture is taken down.
        window.reset();
        pane.reset();
        container.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TreeFixture::TearDown();
    }

    Ref<Person> person(const QString& first, const QString& last, bool female)
    {
        Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        p->setFirstName(first);
        p->setLastName(last);
        p->setIsFemale(female);
        return p;
    }

    // The pane in a window with its list set up as the container does it.
    template <class Pane>
    SharedSubView_SectionedPersonList* open(const char* paneName)
    {
        // Another open in the same test needs window and pane reset first, in this order, or the
        // old window would still show a pane that is destroyed on the next line.
        auto* typed = new Pane(FunctionPaneDescription::create(QString::fromLatin1(paneName), context.get()).get());
        pane.reset(typed);
        container = std::make_unique<PathPaneContainerController>();
        container->setDocument(&document);
        // The list reaches the document through this container, so it is set before the pane is
        // shown. The member document is declared ahead of container and outlives it.
        pane->setPathPaneContainerController(container.get());
        FunctionPaneContainerView* paneView = showPaneInWindow(pane.get(), window, QSizeF(600, 400), QRectF(0, 0, 300, 300));
        list = dynamic_cast<SharedSubView_SectionedPersonList*>(
            paneView->functionPaneSubViewControllerWithName(QStringLiteral("SharedSubView_SectionedPersonList")));
        EXPECT_NE(list, nullptr);
        // The pane was put in the window directly and not added by the container, so the test
        // itself gives the notice that adding is done.
        if (list) list->pathPaneContainerControllerDidFinishAddingPane();
        return list;
    }
    PersonPane* personPane() const { return dynamic_cast<PersonPane*>(pane.get()); }

    // The rows as shown: "[Section]" for a section row, else the first name.
    QStringList rows() const
    {
        return sectionedRows(list->outlineView(), [](ManagedObject* o) { return o->valueForKey(QStringLiteral("firstName")).toString(); });
    }
    QString selectedName() const
    {
        Person* p = list->selectedPerson();
        return p ? p->firstName() : QStringLiteral("<none>");
    }
    // Sets column and direction straight on the controller. Unlike a click on the header, the
    // result does not depend on the order before.
    void sortBy(const QString& identifier, bool reversed = false)
    {
        SectionedFetchController* controller = list->sectionedFetchController();
        controller->setSortColumn(controller->columnInformationForIdentifier(identifier), reversed, true);
    }
    void type(const QString& text)
    {
        // Text set by code is not typed text, so the notice that typing would send is given by
        // hand on the next line. The field is there because PersonPane answers that it wants one;
        // with PlainPersonPane the pointer is null.
        list->externalProvidedSearchField()->setStringValue(text);
        list->controlTextDidChange(list->externalProvidedSearchField());
    }
    // The titles of a menu's items ("-" for a separator).
    static QStringList titles(Menu* menu)
    {
        QStringList result;
        for (MenuItem* item : menu->items()) result << (item->isSeparatorItem() ? QStringLiteral("-") : item->title());
        return result;
    }

    Ref<Person> anna, bert, cläre, dora;
    TestDocument document;
    std::unique_ptr<PathPaneContainerController> container;
    std::unique_ptr<BaseFunctionPaneController> pane;
    std::unique_ptr<Window> window;
    // Belongs to the current pane, so it is stale once pane is reset, until the next open.
    SharedSubView_SectionedPersonList* list = nullptr;
};

} // namespace SectionedPersonListTestFile

using namespace SectionedPersonListTestFile;

TEST_F(SectionedPersonListTest, ColumnsGroupByLastNameOrDecadeAndNotOtherwise)
{
    // A birth date is not a field of the person but an event object of its own, marked BIRT and
    // linked to the person, so the test has to build one.
    auto birth = [this](Person* p, const QString& date) {
        Ref<BaseObject> event(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("PersonEvent")).get()));
        event->setValueForKey(QStringLiteral("BIRT"), QStringLiteral("eventKey"));
        event->setValueForKey(date, QStringLiteral("date"));
        event->setValueForKey(QVariant::fromValue(ObjectRef(p)), QStringLiteral("person"));
    };
    birth(anna.get(), QStringLiteral("1905"));
    birth(bert.get(), QStringLiteral("1872"));
    birth(cläre.get(), QStringLiteral("1909"));
    context->processPendingChanges();
    ASSERT_NE(open<PersonPane>("PersonPane"), nullptr);

    AquaSelectionContextualOutlineView* outline = list->outlineView();
    // The column is absent because familySearchColumn is false unless a test sets it.
    EXPECT_EQ(outline->tableColumnWithIdentifier(QStringLiteral("isConnectedToFamilySearchIcon")), nullptr);
    EXPECT_EQ(outline->tableColumnWithIdentifier(QStringLiteral("genderIcon"))->headerImageName,
              QStringLiteral("GenderTableHeader"));
    EXPECT_EQ(list->sectionedFetchController()->sortColumn()->tableViewColumnIdentifier(), QStringLiteral("name"));

    struct Case {
        const char* column;
        bool reversed;
        QStringList rows;
    };
    // Birth years fall into decades: 1905 and 1909 share [1900], 1872 gives [1870], and Dora, who
    // has no birth event, stays without a section. The icon columns make no sections; by gender
    // Bert comes first and the women follow by first name.
    const QList<Case> cases = {
        {"name", false, {"Dora", "[Müller]", "Cläre", "[Smith]", "Anna", "Bert"}},
        {"name", true, {"[Smith]", "Bert", "Anna", "[Müller]", "Cläre", "Dora"}},
        {"birthDate", false, {"Dora", "[1870]", "Bert", "[1900]", "Anna", "Cläre"}},
        {"genderIcon", false, {"Bert", "Anna", "Cläre", "Dora"}},
        {"labelImage", false, {"Anna", "Bert", "Cläre", "Dora"}},
    };
    for (const Case& c : cases) {
        sortBy(QString::fromLatin1(c.column), c.reversed);
        EXPECT_EQ(rows(), c.rows) << c.column << (c.reversed ? " descending" : "");
    }
    // The setting turns the sections off in every open list at once.
    sortBy(QStringLiteral("name"));
    // No call to the list follows: it has to notice the changed setting by itself. The rows then
    // go by first name, not by last name, which would put Cläre Müller ahead of the Smiths.
    UserDefaults::standardUserDefaults()->setBool(false, SharedSubView_SectionedPersonList::UsesSectionsKey);
    EXPECT_EQ(rows(), (QStringList{"Anna", "Bert", "Cläre", "Dora"}));
    UserDefaults::standardUserDefaults()->setBool(true, SharedSubView_SectionedPersonList::UsesSectionsKey);
    EXPECT_EQ(rows().first(), QStringLiteral("Dora"));
}

// The name and birth columns share the list's width, beside the three icon
// columns of 20 points, and follow it when the pane gives the list more or
// less room.
TEST_F(SectionedPersonListTest, ColumnsFitTheListAndFollowItsWidth)
{
    ASSERT_NE(open<PersonPane>("PersonPane"), nullptr);
    AquaSelectionContextualOutlineView* outline = list->outlineView();
    QHeaderView* header = outline->header();
    const auto section = [&](const char* identifier) {
        return header->sectionSize(outline->columnWithIdentifier(QString::fromLatin1(identifier)));
    };
    // The 20 in the sum stands for labelImage, whose own width is checked further down.
    const auto expectColumnsFit = [&](const char* when) {
        // To the point: a column wider by one would bring up a horizontal scroller.
        EXPECT_EQ(section("genderIcon") + section("name") + section("birthDate") + section("hasMediaIcon") + 20,
                  outline->viewport()->width())
            << when;
        EXPECT_EQ(section("hasMediaIcon"), 20) << when;
        EXPECT_EQ(section("labelImage"), 20) << when;
        EXPECT_FALSE(outline->horizontalScrollBar()->isVisible()) << when;
    };
    expectColumnsFit("set up");
    // Kept for the comparison at the end: if the viewport gains 158 points, birthDate has to gain
    // 79, give or take 2.
    const int birth = section("birthDate");
    const int available = outline->viewport()->width();
    EXPECT_GT(birth, 40);

    // The widths go up and down, so the columns must shrink as well as grow. Of the neighbours 457
    // and 458 one leaves an odd number of points for the two wide columns, and the spare point
    // must still land in one of them.
    for (const qreal width : {700.0, 301.0, 1200.0, 457.0, 458.0}) {
        list->contentView()->setFrameSize(QSizeF(width, 300));
        QApplication::processEvents();
        expectColumnsFit(qPrintable(QStringLiteral("list %1 wide").arg(width)));
    }
    // Both share what the list gained.
    EXPECT_NEAR(section("birthDate") - birth, (outline->viewport()->width() - available) / 2, 2);
    EXPECT_GE(section("birthDate"), 80);
}

TEST_F(SectionedPersonListTest, FamilySearchColumnOnlyWhenThePaneAsks)
{
    answers.familySearchColumn = true;
    ASSERT_NE(open<PersonPane>("PersonPane"), nullptr);
    const TableColumn* column = list->outlineView()->tableColumnWithIdentifier(QStringLiteral("isConnectedToFamilySearchIcon"));
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->headerImageName, QStringLiteral("IsConnectedToFamilySearchTableHeader"));
    EXPECT_TRUE(list->sectionedFetchController()->columnInformationForIdentifier(
        QStringLiteral("isConnectedToFamilySearchIcon")));
}

TEST_F(SectionedPersonListTest, FirstSelectionIsThePanesThenTheDocumentsThenTheStartPerson)
{
    struct Case {
        const char* name;
        Person* fromPane;
        Person* fromDocument;
        Person* start;
        QString selected;
    };
    const QList<Case> cases = {
        {"pane wins", bert.get(), cläre.get(), dora.get(), "Bert"},
        {"document next", nullptr, cläre.get(), dora.get(), "Cläre"},
        {"start person last", nullptr, nullptr, dora.get(), "Dora"},
        // The first section's first person, not the unsectioned Dora listed above it.
        {"first of the first section", nullptr, nullptr, nullptr, "Cläre"},
    };
    for (const Case& c : cases) {
        // Each round sets the three sources anew, with a null pointer for none. This comes before
        // open, since the list makes its first selection there.
        answers.initialPerson = Ref<Person>(c.fromPane);
        document.global = c.fromDocument ? QVariant::fromValue(ObjectRef(c.fromDocument)) : QVariant();
        ContextAdditions::setStartPerson(*context, c.start);
        context->processPendingChanges();
        ASSERT_NE(open<PersonPane>("PersonPane"), nullptr);
        EXPECT_EQ(selectedName(), c.selected) << c.name;
        // The selection is stored for the next list and reported to the pane.
        EXPECT_EQ(objectFromVariant<Person>(document.global)->firstName(), c.selected) << c.name;
        // value(0) gives an empty string if the pane heard nothing, so a missing report fails the
        // comparison instead of ending the run.
        EXPECT_EQ(personPane()->heard.value(0), c.selected) << c.name;
        window.reset();
        pane.reset();
    }
    ContextAdditions::setStartPerson(*context, nullptr);

    // A later choice is stored and reported; a pane without the optional
    // callbacks is still told.
    ASSERT_NE(open<PlainPersonPane>("PlainPersonPane"), nullptr);
    // The document still names Cläre from the last round, so the list opened with her and Anna is
    // a real change.
    list->setSelectedPerson(anna.get());
    EXPECT_EQ(objectFromVariant<Person>(document.global), anna.get());
    EXPECT_EQ(dynamic_cast<PlainPersonPane*>(pane.get())->heard.last(), QStringLiteral("Anna"));
    // Deleted elsewhere: the list falls back and tells the pane.
    context->deleteObject(anna.get());
    context->processPendingChanges();
    // Gives the list time for its deferred notice of the fallback selection, which the pane is
    // expected to have heard below.
    Testing::advance(0.05);
    EXPECT_NE(selectedName(), QStringLiteral("Anna"));
    EXPECT_EQ(dynamic_cast<PlainPersonPane*>(pane.get())->heard.last(), selectedName());
}

TEST_F(SectionedPersonListTest, TypedWordsFilterAsValues)
{
    // setValueForKey takes the value first and the key second.
    anna->setValueForKey(QStringLiteral("I12"), QStringLiteral("gedcomID"));
    bert->setValueForKey(QStringLiteral("KW-1"), QStringLiteral("familySearchID"));
    bert->setValueForKey(QStringLiteral("50%x"), QStringLiteral("referenceNumberID"));
    dora->setValueForKey(QStringLiteral("o'Hara \"Q\""), QStringLiteral("lastName"));
    // The extra name is an object of its own that points to Cläre. A search for brandt must
    // therefore look at related objects, while the word cläre is matched in her own name.
    Ref<BaseObject> extra(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("AdditionalName")).get()));
    extra->setValueForKey(QStringLiteral("Brandt"), QStringLiteral("lastName"));
    extra->setValueForKey(QVariant::fromValue(ObjectRef(cläre.get())), QStringLiteral("person"));
    context->processPendingChanges();
    ASSERT_NE(open<PersonPane>("PersonPane"), nullptr);
    ASSERT_NE(list->externalProvidedSearchField(), nullptr);
    // The part on typing below relies on Anna being selected: bert hides her there, and she has to
    // stay the selection.
    list->setSelectedPerson(anna.get());

    struct Case {
        const char* text;
        QStringList found; // persons found, in name order
    };
    // Words may come in any order, and each has to match some field. The value 50%x would be found
    // by 5_% if the underscore stood for one character; it is not, so both signs count as
    // themselves. I12 is matched from its start and in its own case, hence nothing for i12 and 12.
    const QList<Case> cases = {
        {"smith anna", {"Anna"}},
        {"anna smith", {"Anna"}},
        {"  anna   smith ", {"Anna"}},
        {"brandt cläre", {"Cläre"}},        // an additional name and the full name
        {"clare", {"Cläre"}},               // diacritics ignored in names
        {"mül", {"Cläre"}},
        {"I12", {"Anna"}},                  // GEDCOM ID: case-sensitive, at the start
        {"i12", {}},
        {"12", {}},
        {"kw-", {"Bert"}},                  // FamilySearch ID: case ignored
        {"50%", {"Bert"}},                  // a percent sign is a character
        {"5_%", {}},
        {"o'hara", {"Dora"}},
        {"\"q\"", {"Dora"}},
        {"   ", {"Anna", "Bert", "Cläre", "Dora"}},
    };
    for (const Case& c : cases) {
        // Bypasses the search field, so the predicate alone is under test and the field's text
        // plays no part.
        list->sectionedFetchController()->setSearchPredicate(
            SharedSubView_SectionedPersonList::searchPredicateForString(QString::fromUtf8(c.text)));
        QStringList found;
        for (const QString& row : rows()) {
            // Drops the section titles. The names are then sorted, as the rows stand by last name
            // and the table above gives them by first name.
            if (!row.startsWith(QLatin1Char('['))) found << row;
        }
        found.sort();
        EXPECT_EQ(found, c.found) << c.text;
        EXPECT_EQ(list->numberOfItemsForDisplayName(), c.found.size()) << c.text;
    }
    EXPECT_TRUE(SharedSubView_SectionedPersonList::searchPredicateForString(QString()).isNull());
    // An empty text gives no filter, but a blank gives a real predicate that lets everybody
    // through, as the case with three blanks shows.
    EXPECT_FALSE(SharedSubView_SectionedPersonList::searchPredicateForString(QStringLiteral(" ")).isNull());

    // Typing filters. A typed search that hides the selected person leaves
    // no row selected and keeps the person; one that finds nobody stays.
    list->sectionedFetchController()->setSearchPredicate(Predicate());
    type(QStringLiteral("bert"));
    EXPECT_EQ(rows(), (QStringList{"[Smith]", "Bert"}));
    EXPECT_EQ(selectedName(), QStringLiteral("Anna"));
    type(QString());
    EXPECT_EQ(list->numberOfItemsForDisplayName(), 4);
    type(QStringLiteral("nobody"));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(list->sectionedFetchController()->searchPredicate().isNull());
    EXPECT_EQ(list->externalProvidedSearchField()->stringValue(), QStringLiteral("nobody"));
    EXPECT_EQ(list->numberOfItemsForDisplayName(), 0);

    // A change under the search that leaves the selected person hidden
    // drops the search, and the field shows that no filter is in force.
    type(QStringLiteral("bert"));
    // Bert was the one match, so the search now finds nobody, and Anna, who is still selected,
    // stays hidden. Here the data changed and not the text, and so the search gives way.
    bert->setValueForKey(QStringLiteral("Carl"), QStringLiteral("firstName"));
    context->processPendingChanges();
    Testing::advance(0.05);
    EXPECT_TRUE(list->sectionedFetchController()->searchPredicate().isNull());
    EXPECT_EQ(list->externalProvidedSearchField()->stringValue(), QString());
    EXPECT_EQ(list->numberOfItemsForDisplayName(), 4);
}

TEST_F(SectionedPersonListTest, ContextualMenuItemsAndActions)
{
    ASSERT_NE(open<PersonPane>("PersonPane"), nullptr);
    // As start person Bert loses the item that would make him one, and Anna's bookmark on the next
    // line turns Add into Remove.
    ContextAdditions::setStartPerson(*context, bert.get());
    anna->setIsBookmarked(true);
    const auto var = [](Person* p) { return QVariant::fromValue(ObjectRef(p)); };
    const QString edit = QStringLiteral("Edit Person"), addMark = QStringLiteral("Add Bookmark"),
                  removeMark = QStringLiteral("Remove Bookmark"), start = QStringLiteral("Make Start Person"),
                  priv = QStringLiteral("Mark as Private"), labels = QStringLiteral("Change Label"),
                  del = QStringLiteral("Delete Person"), sep = QStringLiteral("-");
    EXPECT_EQ(list->menuForSelectedObjects({}), nullptr);
    EXPECT_EQ(list->menuForSelectedObjects({QStringLiteral("Smith")}), nullptr); // a section row

    struct Case {
        const char* name;
        QVariantList selected;
        bool allowsDeleting;
        QStringList titles;
    };
    // The third case lists Cläre first, who has no bookmark, so the item says Add although Anna
    // has one.
    const QList<Case> cases = {
        {"bookmarked single", {var(anna.get())}, true, {edit, sep, removeMark, start, priv, sep, labels, sep, del}},
        {"the start person", {var(bert.get())}, true, {edit, sep, addMark, priv, sep, labels, sep, del}},
        {"several: first acts, no edit or start", {var(cläre.get()), var(anna.get())}, true,
         {addMark, priv, sep, labels, sep, del}},
        {"deleting refused", {var(anna.get())}, false, {edit, sep, removeMark, start, priv, sep, labels}},
    };
    for (const Case& c : cases) {
        answers.allowsDeleting = c.allowsDeleting;
        // The menu is handed over to the caller, who has to delete it.
        std::unique_ptr<Menu> menu(list->menuForSelectedObjects(c.selected));
        ASSERT_NE(menu, nullptr) << c.name;
        QStringList shown = titles(menu.get());
        for (QString& title : shown) {
            // The wording of the label item is left open: a title containing Label, in upper or
            // lower case, counts as the expected one.
            if (title.contains(QStringLiteral("Label"), Qt::CaseInsensitive)) title = labels;
        }
        EXPECT_EQ(shown, c.titles) << c.name;
    }
    answers.allowsDeleting = true;

    // Actions act on the represented (first selected) person only.
    std::unique_ptr<Menu> menu(list->menuForSelectedObjects({var(cläre.get()), var(anna.get())}));
    // Finds the item by its action, not its title, and answers false when there is none, so
    // ASSERT_TRUE also proves that the item exists. It captures menu by reference and so works on
    // the menu set later for Dora.
    const auto perform = [&](const QString& action) {
        for (MenuItem* item : menu->items()) {
            if (item->action() == action) return Menu::performActionForItem(item);
        }
        return false;
    };
    ASSERT_TRUE(perform(QStringLiteral("togglePersonBookmarked:")));
    ASSERT_TRUE(perform(QStringLiteral("togglePersonPrivate:")));
    EXPECT_TRUE(cläre->isBookmarked());
    EXPECT_TRUE(cläre->isPrivate());
    // Anna had a bookmark before. Had the toggle reached her too, it would be gone.
    EXPECT_TRUE(anna->isBookmarked());
    EXPECT_FALSE(anna->isPrivate());
    ASSERT_TRUE(perform(QStringLiteral("deletePerson:")));
    EXPECT_EQ(personPane()->deleted, QStringList{"Cläre"});
    EXPECT_FALSE(cläre->isDeleted()); // the list never deletes by itself

    menu.reset(list->menuForSelectedObjects({var(dora.get())}));
    ASSERT_TRUE(perform(QStringLiteral("setStartPerson:")));
    EXPECT_EQ(ContextAdditions::startPerson(*context).get(), dora.get());
    ASSERT_TRUE(perform(QStringLiteral("editButtonClicked:")));
    EXPECT_EQ(personPane()->edited, QStringList{"Dora"});
    // Counted from the end, where the label item, a separator and the delete item stand. Dora's
    // menu has nine items, so this is index 6.
    MenuItem* labelsItem = menu->itemAtIndex(menu->numberOfItems() - 3);
    ASSERT_TRUE(labelsItem->hasSubmenu());
    MenuItem* editLabels = nullptr;
    for (MenuItem* item : labelsItem->submenu()->items()) {
        if (item->action() == QLatin1String("editLabels:")) editLabels = item;
    }
    ASSERT_NE(editLabels, nullptr);
    Menu::performActionForItem(editLabels);
    EXPECT_EQ(document.labelSheets, 1);
}

TEST_F(SectionedPersonListTest, DeleteKeyAsksThePaneOnlyWhenItAllowsDeleting)
{
    ASSERT_NE(open<PersonPane>("PersonPane"), nullptr);
    list->setSelectedPerson(bert.get());
    struct Case {
        bool allowsDeleting;
        QStringList asked;
    };
    for (const Case& c : {Case{false, {}}, Case{true, {"Bert"}}}) {
        answers.allowsDeleting = c.allowsDeleting;
        personPane()->deleted.clear();
        // The key is consumed either way.
        EXPECT_TRUE(list->aquaSelectionContextualTableViewPerformDeleteAction());
        EXPECT_EQ(personPane()->deleted, c.asked);
    }
    EXPECT_FALSE(bert->isDeleted());

    // A pane without the callbacks: consumed, nothing happens, no menu item.
    window.reset();
    pane.reset();
    // This pane cannot be asked whether deleting is allowed, and the missing callback counts as a
    // no.
    ASSERT_NE(open<PlainPersonPane>("PlainPersonPane"), nullptr);
    EXPECT_TRUE(list->aquaSelectionContextualTableViewPerformDeleteAction());
    std::unique_ptr<Menu> menu(list->menuForSelectedObjects({QVariant::fromValue(ObjectRef(bert.get()))}));
    EXPECT_EQ(menu->indexOfItemWithTitle(QStringLiteral("Delete Person")), -1);
    EXPECT_EQ(menu->indexOfItemWithTitle(QStringLiteral("Edit Person")), -1);
    EXPECT_EQ(list->externalProvidedSearchField(), nullptr);
}

TEST_F(SectionedPersonListTest, SectionRowsShowTheirNamesAsTextBehindTheGenderColumn)
{
    ASSERT_NE(open<PersonPane>("PersonPane"), nullptr);
    AquaSelectionContextualOutlineView* outline = list->outlineView();
    // The gender icon column comes first; the name column groups and titles.
    ASSERT_EQ(outline->tableColumns().first().identifier, QStringLiteral("genderIcon"));
    EXPECT_EQ(list->sectionedFetchController()->columnForGroupHeaders()->tableViewColumnIdentifier(),
              QStringLiteral("name"));
    EXPECT_EQ(list->sectionedFetchController()->defaultSortColumn()->tableViewColumnIdentifier(),
              QStringLiteral("name"));

    // What the spanning section rows draw: the name as text in the first cell.
    QStringList shown;
    for (int row = 0; row < outline->numberOfRows(); ++row) {
        const QModelIndex index = outline->indexOfRow(row);
        if (!outline->model()->data(index, IsGroupRowRole).toBool()) continue;
        // A section row spans the columns and draws its first cell. That cell belongs to the
        // gender icon column, so the title has to be there as text, although the name column
        // supplies it.
        const QVariant title = outline->model()->data(index.siblingAtColumn(0), Qt::DisplayRole);
        EXPECT_EQ(title.metaType().id(), QMetaType::QString) << row;
        shown << title.toString();
    }
    EXPECT_EQ(shown, (QStringList{"Müller", "Smith"}));
}

TEST_F(SectionedPersonListTest, DoubleClickEditsThePersonRowAndIgnoresSectionRows)
{
    ASSERT_NE(open<PersonPane>("PersonPane"), nullptr);
    AquaSelectionContextualOutlineView* outline = list->outlineView();
    // Sends the sequence of a real double click: press, release, double click, release. After a
    // release no button is held down, while the left one is still named as the cause.
    const auto doubleClick = [outline](int row) {
        const QPoint point = outline->rectOfRow(row).center().toPoint();
        for (const auto& [type, button] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                           std::pair{QEvent::MouseButtonRelease, Qt::NoButton},
                                           std::pair{QEvent::MouseButtonDblClick, Qt::LeftButton},
                                           std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
            QMouseEvent event(type, QPointF(point), outline->viewport()->mapToGlobal(QPointF(point)), Qt::LeftButton,
                              button, Qt::NoModifier);
            QApplication::sendEvent(outline->viewport(), &event);
        }
    };
    // rows() lists the outline's rows from top to bottom, so the position in that list is the row
    // number.
    doubleClick(int(rows().indexOf(QStringLiteral("[Smith]"))));
    EXPECT_TRUE(personPane()->edited.isEmpty());
    doubleClick(int(rows().indexOf(QStringLiteral("Bert"))));
    EXPECT_EQ(personPane()->edited, QStringList{"Bert"});
}

TEST_F(SectionedPersonListTest, SortIsStoredOnRemovalAndRestoredByTheNextList)
{
    ASSERT_NE(open<PersonPane>("PersonPane"), nullptr);
    sortBy(QStringLiteral("birthDate"), true);
    // The sort order is stored in this call, while the list is still alive; the next list then
    // starts with it.
    list->subViewWillBeRemoved();
    window.reset();
    pane.reset();
    ASSERT_NE(open<PersonPane>("PersonPane"), nullptr);
    EXPECT_EQ(list->sectionedFetchController()->sortColumn()->tableViewColumnIdentifier(), QStringLiteral("birthDate"));
    EXPECT_TRUE(list->sectionedFetchController()->sortingOrderReversed());
}

TEST_F(SectionedPersonListTest, ClassAnswersItsDisplayNameAndSizes)
{
    // The class is asked for its display name without a list being made; SetUp registered it under
    // this name.
    const auto* cls = ClassRegistry::shared().classNamed<BaseFunctionPaneContainerSubViewControllerClass>(
        QStringLiteral("SharedSubView_SectionedPersonList"));
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->subViewDisplayName(), QStringLiteral("Persons"));
    EXPECT_EQ(SharedSubView_SectionedPersonList::classDefaultValueForKey(QStringLiteral("minFrameSize")).toString(),
              QStringLiteral("{250, 120}"));
}

#include "SectionedPersonListTest.moc"
