/*
 * Tests a SectionedFetchController that lists Person objects in an AquaSelectionInfoOutlineView:
 * its rows, selection, search, stored sort order and the text after a failed fetch. A test makes
 * its persons, calls makeController, adjusts what it needs, runs performInitialFetchRequest and
 * then changes objects in the context. The controller learns of such changes when
 * processPendingChanges runs. Part of its answer, such as a refetch under a search or the notice
 * of a fallback selection, waits for the run loop, which Testing::runUntilIdle and
 * Testing::advance drive. Announced selections collect in heard, which tests clear to begin a new
 * stretch.
 */
#include "SharedSubViews/SectionedRows.h"
#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/SharedSubViews/SectionedFetchController.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/TableModels.h"

#include <memory>

using namespace Platform;

namespace SectionedFetchControllerTestSupport {

using Info = SectionedFetchController::ColumnInformation;

// A person list: "last" groups by last name (sections sorted by name, persons
// by last then first name), "first" has no sections and sorts by first name.
class SectionedFetchControllerTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        outline = std::make_unique<AquaSelectionInfoOutlineView>();
        const auto byName = SortDescriptor::LocalizedCaseInsensitiveCompare;
        lastColumn = make<SectionedFetchControllerColumnInformation>();
        lastColumn->setTableViewColumnIdentifier(QStringLiteral("last"));
        lastColumn->setKeyPathToDisplay(QStringLiteral("lastName"));
        lastColumn->setKeyPathToGroup(QStringLiteral("lastName"));
        lastColumn->setSortDescriptorsForItems({SortDescriptor(QStringLiteral("lastName"), true, byName),
                                                SortDescriptor(QStringLiteral("firstName"), true, byName)});
        // Names the key whose change must sort the persons again. The case that renames Anna to
        // Ada and expects her above Bert depends on it.
        lastColumn->setKeysAffectingSortDescriptorsForItems({QStringLiteral("firstName")});
        // The groups are plain name strings, not objects with properties, so the descriptor
        // compares the value itself through "self". The last test sorts a list of strings with the
        // same descriptors.
        lastColumn->setSortDescriptorsForGroups({SortDescriptor(QStringLiteral("self"), true, byName)});
        firstColumn = make<SectionedFetchControllerColumnInformation>();
        firstColumn->setTableViewColumnIdentifier(QStringLiteral("first"));
        firstColumn->setKeyPathToDisplay(QStringLiteral("firstName"));
        firstColumn->setSortDescriptorsForItems({SortDescriptor(QStringLiteral("firstName"), true, byName)});
        firstColumn->setKeysAffectingSortDescriptorsForItems({QStringLiteral("firstName")});
    }

    void TearDown() override
    {
        // The controller was given a bare pointer to the outline, so it has to go while the
        // outline still exists.
        controller.reset();
        outline.reset();
    }

    // The controller over the outline, as a list sets it up, not yet fetched.
    SectionedFetchController& makeController(const QString& key = QStringLiteral("TestList"))
    {
        context->processPendingChanges(); // persons made so far are not news to the list
        // The old controller goes before the outline it points to is replaced on the next line.
        // Its sort column and direction are stored under its key, so a second controller with the
        // same key starts with the order the first one ended with.
        controller.reset();
        outline = std::make_unique<AquaSelectionInfoOutlineView>();
        controller = std::make_unique<SectionedFetchController>(context.get(), QStringLiteral("Person"), outline.get(),
                                                                QList<Info>{lastColumn, firstColumn});
        outline->addTableColumn(TableColumn(QStringLiteral("first"), QStringLiteral("First"), QString(),
                                            QStringLiteral("firstName")));
        outline->addTableColumn(TableColumn(QStringLiteral("last"), QStringLiteral("Last"), QString(),
                                            QStringLiteral("lastName")));
        controller->setColumnForGroupHeaders(lastColumn);
        controller->setKeyForPreferences(key);
        // These keys say which changes call for a new fetch while a search is on; the next call
        // says which fields the typed words are compared with.
        controller->setKeyPathsAffectingSearchPredicate({QStringLiteral("firstName"), QStringLiteral("lastName")});
        controller->setSearchKeyPaths({QStringLiteral("firstName"), QStringLiteral("lastName")},
                                      {QStringLiteral("familySearchID")});
        // Registered before any fetch, so the selection made by the first fetch is heard too. The
        // callback ignores the change it is handed and asks the controller, so the member must
        // already be assigned here.
        controller->addObserver(outline.get(), QStringLiteral("selectedObject"), 0,
                                [this](KeyValueCoding*, const QString&, const KeyValueChange&) {
                                    const ManagedObjectRef selected = controller->selectedObject();
                                    heard << (selected ? selected->valueForKey(QStringLiteral("firstName")).toString()
                                                       : QStringLiteral("<none>"));
                                });
        // The reference holds until the next makeController or controller.reset, both of which
        // destroy the object behind it.
        return *controller;
    }

    Ref<Person> person(const QString& first, const QString& last)
    {
        Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        p->setFirstName(first);
        p->setLastName(last);
        return p;
    }

    // Finds a person by the first name held now, so a step after a rename has to use the new one.
    // With no match the Ref is null, and with several the first one fetched is taken; the steps
    // therefore name persons who exist once in their case.
    Ref<Person> named(const QString& first)
    {
        FetchRequest request(QStringLiteral("Person"),
                             Predicate::predicateWithFormat(QStringLiteral("firstName == %@"), {first}));
        const auto found = context->executeFetchRequest(request);
        return found.isEmpty() ? Ref<Person>() : Ref<Person>(dynamic_cast<Person*>(found.first().get()));
    }

    // The rows as shown: "[Section]" for a section row, the first name of a person.
    QStringList rows() const
    {
        return sectionedRows(outline.get(), [](ManagedObject* o) { return o->valueForKey(QStringLiteral("firstName")).toString(); });
    }

    // Reads what the outline highlights, while selectedName asks the controller. Both are needed,
    // since they part when a search hides the selected person: no row is highlighted then, and the
    // controller still answers Carl.
    QString selectedRowName() const
    {
        const int row = outline->selectedRow();
        auto* object = row >= 0 ? objectFromVariant<ManagedObject>(outline->itemAtRow(row)) : nullptr;
        return object ? object->valueForKey(QStringLiteral("firstName")).toString() : QStringLiteral("<none>");
    }

    QString selectedName() const
    {
        const ManagedObjectRef selected = controller->selectedObject();
        return selected ? selected->valueForKey(QStringLiteral("firstName")).toString() : QStringLiteral("<none>");
    }

    // Calls the controller's handler directly, without a mouse event. A click on another column
    // sorts by it, a click on the current one turns the direction round. The identifier must
    // belong to a column of the outline, as the pointer found is dereferenced.
    void clickHeader(const QString& identifier)
    {
        controller->outlineViewDidClickTableColumn(outline.get(), *outline->tableColumnWithIdentifier(identifier));
    }

    Info lastColumn;
    Info firstColumn;
    std::unique_ptr<AquaSelectionInfoOutlineView> outline;
    std::unique_ptr<SectionedFetchController> controller;
    QStringList heard; // first names of the announced selections
};

} // namespace SectionedFetchControllerTestSupport

using namespace SectionedFetchControllerTestSupport;

// Sequences of changes after the first fetch, and the rows they leave in both
// directions.
TEST_F(SectionedFetchControllerTest, SectionTreeFollowsInsertsDeletesRenamesAndRegrouping)
{
    // The meaning of the two strings depends on kind: Insert takes first and last name, Rename a
    // person and the new last name, Rename1st a person and the new first name, SortBy a column
    // identifier in first. Delete and SortBy leave value unused.
    struct Step {
        enum Kind { Insert, Delete, Rename, SortBy, Rename1st } kind;
        QString first;
        QString value;
    };
    // persons are there before the first fetch, steps run after it. The difference matters,
    // because a fetched person is sorted in and an inserted one is put at the end of its section.
    struct Case {
        const char* name;
        QList<QPair<QString, QString>> persons;
        QList<Step> steps;
        QStringList ascending;
        QStringList descending;
    };
    // Descending turns round the order of the sections and of the persons inside them, while a
    // title stays above its persons: [Adler] Bert [Berg] Carl becomes [Berg] Carl [Adler] Bert.
    // Persons not yet sorted are mirrored as they stand, so Bert, Anna, Carl gives Carl, Anna,
    // Bert. The case with SortBy stands last, as its column is stored under the shared key and a
    // case after it would start sorted by first name.
    const QList<Case> cases = {
        {"first spelling titles a case-insensitive section",
         {{"Bert", "müller"}},
         {{Step::Insert, "Anna", "Müller"}, {Step::Insert, "Carl", "MÜLLER"}},
         {"[müller]", "Bert", "Anna", "Carl"},
         {"[müller]", "Carl", "Anna", "Bert"}},
        {"unsectioned persons come first ascending and last descending",
         {{"Anna", ""}, {"Carl", "Berg"}, {"Bert", "Adler"}, {"Zoe", ""}},
         {},
         {"Anna", "Zoe", "[Adler]", "Bert", "[Berg]", "Carl"},
         {"[Berg]", "Carl", "[Adler]", "Bert", "Zoe", "Anna"}},
        {"deleting the last person drops the section",
         {{"Anna", "Berg"}, {"Carl", "Adler"}},
         {{Step::Delete, "Carl", {}}},
         {"[Berg]", "Anna"},
         {"[Berg]", "Anna"}},
        {"renaming moves a person across sections and drops the emptied one",
         {{"Anna", "Berg"}, {"Carl", "Adler"}, {"Dora", "Berg"}},
         {{Step::Rename, "Carl", "berg"}, {Step::Rename, "Dora", ""}},
         {"Dora", "[Berg]", "Anna", "Carl"},
         {"[Berg]", "Carl", "Anna", "Dora"}},
        {"renaming between two sections that both remain reads only those sections again",
         {{"Anna", "Berg"}, {"Carl", "Adler"}, {"Dora", "Adler"}},
         {{Step::Rename, "Dora", "Berg"}},
         {"[Adler]", "Carl", "[Berg]", "Anna", "Dora"},
         {"[Berg]", "Dora", "Anna", "[Adler]", "Carl"}},
        {"renaming into a new section sorts it among the others",
         {{"Anna", "Berg"}, {"Carl", "Dahl"}},
         {{Step::Rename, "Carl", "Adler"}},
         {"[Adler]", "Carl", "[Berg]", "Anna"},
         {"[Berg]", "Anna", "[Adler]", "Carl"}},
        {"a new person shows at the end of its section until a key changes",
         {{"Bert", "Berg"}},
         {{Step::Insert, "Anna", "Berg"}},
         {"[Berg]", "Bert", "Anna"},
         {"[Berg]", "Anna", "Bert"}},
        {"a changed sort key resorts the new person into place",
         {{"Bert", "Berg"}},
         {{Step::Insert, "Anna", "Berg"}, {Step::Rename1st, "Anna", "Ada"}},
         {"[Berg]", "Ada", "Bert"},
         {"[Berg]", "Bert", "Ada"}},
        {"a sort key changed in one section shows the order another section's new person took with it",
         {{"Bert", "Berg"}, {"Carl", "Adler"}},
         {{Step::Insert, "Anna", "Berg"}, {Step::Rename1st, "Carl", "Cid"}},
         {"[Adler]", "Cid", "[Berg]", "Anna", "Bert"},
         {"[Berg]", "Bert", "Anna", "[Adler]", "Cid"}},
        {"a column without group key lists everyone unsectioned",
         {{"Carl", "Berg"}, {"Anna", "Adler"}, {"Bert", ""}},
         {{Step::SortBy, "first", {}}},
         {"Anna", "Bert", "Carl"},
         {"Carl", "Bert", "Anna"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The controller of the case before is still alive and watches the context. It hears these
        // deletions when they are processed and is replaced in makeController, after the new
        // persons are in.
        for (const ManagedObjectRef& o : context->executeFetchRequest(FetchRequest(QStringLiteral("Person"))))
            context->deleteObject(o.get());
        context->processPendingChanges();
        for (const auto& [first, last] : c.persons) person(first, last);
        context->processPendingChanges();
        makeController().performInitialFetchRequest();
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Step::Insert: person(step.first, step.value); break;
            case Step::Delete: context->deleteObject(named(step.first).get()); break;
            case Step::Rename: named(step.first)->setLastName(step.value); break;
            case Step::Rename1st: named(step.first)->setFirstName(step.value); break;
            case Step::SortBy: clickHeader(step.first); break;
            }
            // Processed after each step, so the steps arrive as separate changes. In the Ada case
            // Anna is first added below Bert, and the rename that follows then moves her above
            // him.
            context->processPendingChanges();
        }
        EXPECT_EQ(rows(), c.ascending);
        // The other direction mirrors the outline's rows in place: one
        // layout change, no reset and no rows read again.
        int resets = 0, layouts = 0;
        // The model is taken before the click. Had the click put another model in the outline, the
        // watches would stay on this one and layouts would remain 0.
        QAbstractItemModel* shown = controller->outlineView()->model();
        const auto resetWatch = QObject::connect(shown, &QAbstractItemModel::modelReset, [&] { ++resets; });
        const auto layoutWatch = QObject::connect(shown, &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
        clickHeader(controller->sortColumn()->tableViewColumnIdentifier());
        // Ends the watches before the second click, which is not to be counted, and before the
        // counters they hold by reference go out of scope.
        QObject::disconnect(resetWatch);
        QObject::disconnect(layoutWatch);
        EXPECT_EQ(resets, 0);
        EXPECT_EQ(layouts, 1);
        EXPECT_TRUE(controller->sortingOrderReversed());
        EXPECT_EQ(rows(), c.descending);
        // Also leaves ascending as the stored direction, with which the next case under the same
        // key begins.
        clickHeader(controller->sortColumn()->tableViewColumnIdentifier());
        EXPECT_EQ(rows(), c.ascending) << "a second click returns to the first order";
    }
}

// Without sections the item descriptors order the whole list: Bert Adler comes before both Bergs,
// and Anna Berg before Carl Berg, although Carl was inserted first.
TEST_F(SectionedFetchControllerTest, SwitchedOffSectionsListEveryoneSortedByTheItemOrder)
{
    person("Carl", "Berg");
    person("Anna", "Berg");
    person("Bert", "Adler");
    auto& c = makeController();
    c.setDoNotUseSections(true);
    c.performInitialFetchRequest();
    EXPECT_EQ(rows(), QStringList({"Bert", "Anna", "Carl"}));
    EXPECT_TRUE(c.sectionNames().isEmpty());
}

TEST_F(SectionedFetchControllerTest, FirstFetchSelectsThePreferredObjectOrTheFirstOfTheFirstSection)
{
    person("Carl", "Berg");
    person("Bert", "");
    Ref<Person> anna = person("Anna", "Adler");
    Ref<Person> dora = person("Dora", "Berg");

    auto& c = makeController();
    c.setObjectToSelectInitially(dora.get());
    c.performInitialFetchRequest();
    EXPECT_EQ(selectedRowName(), "Dora");
    EXPECT_EQ(heard, QStringList({"Dora"})) << "reported synchronously, once";

    // Without a preference: the first person of the first section in storage
    // order, even though the unsectioned Bert shows above it.
    heard.clear();
    // This destroys the controller behind c, so from here the test uses the returned reference and
    // the helpers. The preference for Dora went with the old controller.
    makeController().performInitialFetchRequest();
    EXPECT_EQ(selectedName(), "Anna");
    EXPECT_EQ(selectedRowName(), "Anna");
    EXPECT_EQ(heard, QStringList({"Anna"}));

    // Selecting before the first fetch runs it: its own choice is heard
    // first, the requested object last.
    heard.clear();
    makeController().setSelectedObject(toVariant(dora));
    EXPECT_EQ(heard, QStringList({"Anna", "Dora"}));
    EXPECT_EQ(selectedRowName(), "Dora");
}

TEST_F(SectionedFetchControllerTest, SearchesKeepTheSelectionOrFallBackOrShowNoRow)
{
    Ref<Person> anna = person("Anna", "Adler");
    Ref<Person> bert = person("Bert", "Berg");
    Ref<Person> carl = person("Carl", "Berg");
    auto& c = makeController();
    c.setObjectToSelectInitially(carl.get());
    c.performInitialFetchRequest();
    c.setSelectedObject(toVariant(anna));
    heard.clear();

    struct Case {
        const char* search;
        QStringList rows;
        QString selectedRow;
        QString selected;
    };
    // The cases run in order on one controller, and each starts from the selection the one before
    // left. Carl, chosen by the first search, stays selected while bert and nobody hide him, and
    // carl gives him his row back. Another order would need other expected values.
    const QList<Case> cases = {
        {"berg", {"[Berg]", "Bert", "Carl"}, "Carl", "Carl"},   // hides Anna, shows the preferred Carl
        {"bert", {"[Berg]", "Bert"}, "<none>", "Carl"},          // hides both: no row, selection kept
        {"nobody", {}, "<none>", "Carl"},                        // matches nothing: empty, search stays
        {"carl", {"[Berg]", "Carl"}, "Carl", "Carl"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.search);
        c.setSearchString(QString::fromUtf8(k.search));
        Testing::runUntilIdle(); // the deferred selection of a user-visible change
        EXPECT_EQ(rows(), k.rows);
        EXPECT_EQ(selectedRowName(), k.selectedRow);
        EXPECT_EQ(selectedName(), k.selected);
        EXPECT_EQ(c.searchString(), QString::fromUtf8(k.search)) << "a search being applied is never dropped";
    }
}

// A search just typed is kept even if it hides the selection. A refetch caused by a change of data
// goes the other way: the selected person counts for more than the filter.
TEST_F(SectionedFetchControllerTest, RefetchThatWouldHideTheSelectionDropsTheSearchAndClearsItsText)
{
    Ref<Person> anna = person("Anna", "Adler");
    Ref<Person> bert = person("Bert", "Berg");
    auto& c = makeController();
    c.performInitialFetchRequest();
    c.setSearchString(QStringLiteral("anna"));
    ASSERT_EQ(selectedName(), "Anna");
    QStringList texts;
    // Added after the search was set, so texts holds just what the controller changes of its own
    // accord.
    c.addObserver(outline.get(), QStringLiteral("searchString"), 0,
                  [&](KeyValueCoding*, const QString&, const KeyValueChange&) { texts << c.searchString(); });

    anna->setFirstName(QStringLiteral("Hanna")); // still matches: the search stays
    context->processPendingChanges();
    // Moves the test clock by the delay between a change of a searched key and the refetch, so
    // that the refetch has run when the rows are read.
    Testing::advance(0.01);
    EXPECT_EQ(rows(), QStringList({"[Adler]", "Hanna"}));
    EXPECT_EQ(c.searchString(), "anna");

    anna->setFirstName(QStringLiteral("Eva")); // the selected person leaves the search
    context->processPendingChanges();
    Testing::advance(0.01);
    EXPECT_TRUE(c.searchPredicate().isNull());
    EXPECT_EQ(texts, QStringList({""})) << "the search field hears that the filter is gone";
    EXPECT_EQ(rows(), QStringList({"[Adler]", "Eva", "[Berg]", "Bert"}));
    EXPECT_EQ(selectedRowName(), "Eva");
}

// The fallback happens in two parts: the new row is highlighted while the deletion is processed,
// and observers are told when the run loop turns.
TEST_F(SectionedFetchControllerTest, DeletingTheSelectedObjectSelectsTheFallbackOnTheNextPass)
{
    Ref<Person> anna = person("Anna", "Adler");
    Ref<Person> bert = person("Bert", "Berg");
    Ref<Person> carl = person("Carl", "Berg");
    auto& c = makeController();
    c.setObjectToSelectInitially(carl.get());
    c.performInitialFetchRequest();
    c.setSelectedObject(toVariant(bert));
    heard.clear();

    context->deleteObject(bert.get());
    context->processPendingChanges();
    EXPECT_EQ(selectedRowName(), "Carl");
    EXPECT_TRUE(heard.isEmpty()) << "the owner hears on the next pass";
    Testing::runUntilIdle();
    EXPECT_EQ(heard, QStringList({"Carl"}));

    context->deleteObject(carl.get());
    context->processPendingChanges();
    Testing::runUntilIdle();
    EXPECT_EQ(selectedName(), "Anna") << "without the preferred object, the first of the first section";
}

TEST_F(SectionedFetchControllerTest, SelectionIgnoresForeignAndRepeatedObjects)
{
    Ref<Person> anna = person("Anna", "Adler");
    ManagedObjectRef family = context->insertNewObject(QStringLiteral("Family"));
    auto& c = makeController();
    c.performInitialFetchRequest();
    heard.clear();
    c.setSelectedObject(toVariant(family));
    c.setSelectedObject(QVariant(QStringLiteral("Anna")));
    c.setSelectedObject(toVariant(anna));
    // setSelectedObject reports at once, as the test of the first fetch shows, so an empty list
    // here needs no turn of the run loop to mean that nothing was announced.
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(selectedName(), "Anna");
}

// The sort column and direction live under the list's key; another key and a
// stored column that no longer exists get the default, ascending.
TEST_F(SectionedFetchControllerTest, SortColumnAndDirectionAreStoredPerListKey)
{
    person("Anna", "Berg");
    person("Bert", "Adler");
    makeController(QStringLiteral("ListA")).performInitialFetchRequest();
    clickHeader(QStringLiteral("first"));
    clickHeader(QStringLiteral("first"));
    EXPECT_EQ(rows(), QStringList({"Bert", "Anna"}));
    ASSERT_EQ(outline->sortDescriptors().size(), 1);
    EXPECT_EQ(outline->sortDescriptors().first().key(), "firstName");
    EXPECT_FALSE(outline->sortDescriptors().first().ascending());
    controller.reset(); // saves

    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("ListA_SortTableColumnIdentifier")), "first");
    EXPECT_TRUE(defaults->boolForKey(QStringLiteral("ListA_SortReverseOrder")));

    struct Case {
        const char* key;
        QString column;
        bool reversed;
    };
    // No column is called gone, so the list has to fall back to the last name column. The
    // direction stored with it must not carry over to that column.
    defaults->setObject(QStringLiteral("gone"), QStringLiteral("ListC_SortTableColumnIdentifier"));
    defaults->setBool(true, QStringLiteral("ListC_SortReverseOrder"));
    for (const Case& k : {Case{"ListA", "first", true}, Case{"ListB", "last", false}, Case{"ListC", "last", false}}) {
        SCOPED_TRACE(k.key);
        auto& c = makeController(QString::fromUtf8(k.key));
        c.performInitialFetchRequest();
        EXPECT_EQ(c.sortColumn()->tableViewColumnIdentifier(), k.column);
        EXPECT_EQ(c.sortingOrderReversed(), k.reversed);
    }
    // Ending the ListC controller writes its current column over the stale name.
    controller.reset();
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("ListC_SortTableColumnIdentifier")), "last");
}

// A change of a searched key refetches 0.01 seconds after the last change of
// a burst; keys of related objects join through the extra observed keys.
TEST_F(SectionedFetchControllerTest, SearchKeyChangesRefetchOnceAfterTheBurst)
{
    Ref<Person> anna = person("Anna", "Adler");
    Ref<Person> carla = person("Carla", "Berg");
    Ref<Person> bert = person("Bert", "Berg");
    auto& c = makeController();
    c.performInitialFetchRequest();
    c.setSearchString(QStringLiteral("a"));
    ASSERT_EQ(rows(), QStringList({"[Adler]", "Anna", "[Berg]", "Carla"}));

    anna->setFirstName(QStringLiteral("Ann"));
    context->processPendingChanges();
    // The first change sets the refetch for 0.010 and the second, made at 0.005, moves it to
    // 0.015. The clock then stands at 0.013, where Coco is still shown although her name has no a,
    // and at 0.015, where she leaves together with her section.
    Testing::advance(0.005);
    carla->setFirstName(QStringLiteral("Coco"));
    context->processPendingChanges();
    Testing::advance(0.008);
    EXPECT_EQ(rows(), QStringList({"[Adler]", "Ann", "[Berg]", "Coco"})) << "the second change moved the refetch on";
    Testing::advance(0.002);
    EXPECT_EQ(rows(), QStringList({"[Adler]", "Ann"}));
    EXPECT_EQ(selectedName(), "Ann");

    // A searched key no column shows (as a partner's name is for a family)
    // acts only when observed as an extra key.
    for (bool extra : {false, true}) {
        SCOPED_TRACE(extra);
        anna->setNameMiddle(QStringLiteral("Xaver"));
        bert->setNameMiddle(QStringLiteral("Xaver"));
        auto& d = makeController();
        if (extra) d.setAdditionalKeyPathsToObserve({QStringLiteral("nameMiddle")});
        d.setKeyPathsAffectingSearchPredicate({QStringLiteral("nameMiddle")});
        d.setSearchKeyPaths({QStringLiteral("firstName"), QStringLiteral("nameMiddle")}, {});
        // Anna keeps her middle name and stays in the result, so the refetch does not hide the
        // selection and the search is not dropped.
        d.setObjectToSelectInitially(anna.get());
        d.performInitialFetchRequest();
        d.setSearchString(QStringLiteral("xaver"));
        ASSERT_EQ(rows(), QStringList({"[Adler]", "Ann", "[Berg]", "Bert"}));
        bert->setNameMiddle(QString());
        context->processPendingChanges();
        Testing::advance(0.01);
        EXPECT_EQ(rows().contains("Bert"), !extra);
        EXPECT_EQ(d.searchString(), "xaver");
    }
}

// Typed words as values: every word must match some field; names anywhere
// ignoring case and diacritics, identifiers at their start.
TEST_F(SectionedFetchControllerTest, TypedWordsBuildALiteralSearch)
{
    person("Anna", "Müller")->setFamilySearchID(QStringLiteral("KWCB-123"));
    person("Anna", "Adler");
    person("O'Brien", "Berg");
    person("\"Bubi\"", "Berg");
    person("50%", "Zahl");
    person("500", "Zahl");
    person("a\\b", "Zahl");
    auto& c = makeController();
    c.setDoNotUseSections(true);
    c.performInitialFetchRequest();
    struct Case {
        const char* text;
        QStringList names; // the matches, by last then first name
    };
    // Words are split at blanks and each must match: MULLER and anna both fit Anna Müller, while
    // Anna Adler fails the first. Quotes, percent signs, placeholders and asterisks are compared
    // as characters, so anna in quotes finds nobody, and 50% does not find 500.
    const QList<Case> cases = {
        {"anna", {"Anna", "Anna"}},
        {"  MULLER   anna ", {"Anna"}},
        {"mül ann", {"Anna"}},
        {"anna nobody", {}},
        {"o'brien", {"O'Brien"}},
        {"\"bubi\"", {"\"Bubi\""}},
        {"\"anna\"", {}},
        {"50%", {"50%"}},
        {"%", {"50%"}},
        {"%@", {}},
        {"a\\b", {"a\\b"}},
        {"*", {}},
        {"kwcb-1", {"Anna"}},
        {"123", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        c.setSearchString(QString::fromUtf8(k.text));
        EXPECT_EQ(rows(), k.names);
    }
    EXPECT_TRUE(SectionedFetchController::searchPredicateForString(QStringLiteral("  "), {QStringLiteral("firstName")}, {})
                    .isNull());
}

TEST_F(SectionedFetchControllerTest, FailedFetchIsLoggedAndShownInTheEmptyList)
{
    person("Anna", "Adler");
    outline = std::make_unique<AquaSelectionInfoOutlineView>();
    outline->setEmptyListInformativeString(QStringLiteral("No persons"));
    // The entity name is misspelt on purpose, which makes the fetch fail. The controller is a
    // local, so it ends before the outline, a member of the fixture.
    SectionedFetchController c(context.get(), QStringLiteral("Persn"), outline.get(), {lastColumn});
    bool heardFailure = false;
    c.addObserver(outline.get(), QStringLiteral("fetchFailed"), 0,
                  [&](KeyValueCoding*, const QString&, const KeyValueChange&) { heardFailure = c.fetchFailed(); });
    c.performInitialFetchRequest();
    EXPECT_TRUE(heardFailure);
    EXPECT_TRUE(Testing::logContains(QStringLiteral("Persn")));
    EXPECT_EQ(outline->numberOfRows(), 0);
    // The wording of the failure text is left open; it has to differ from the list's own text and
    // must not be empty.
    EXPECT_NE(outline->emptyListInformativeString(), "No persons");
    EXPECT_FALSE(outline->emptyListInformativeString().isEmpty());
}

// A list sorts all its rows at once (a large one by ranks): every section
// holds what sorting it alone (in fetch order) gives, titled by its first spelling.
TEST_F(SectionedFetchControllerTest, ALargeListsSectionsHoldWhatSortingEachAloneGives)
{
    const QStringList lasts = {"Berg", "berg", "Åberg", "Müller", "MULLER", "muller", "Dahl", ""};
    const QStringList firsts = {"Anna", "anna", "Zoë", "Åsa", "Bob", "Carl"};
    quint32 state = 7;
    for (int i = 0; i < 5000; ++i) {
        // Unsigned arithmetic wraps at 32 bits, which this generator relies on. From 7 the first
        // state is 3429651764; shifted by 8 and taken modulo 6 it gives 1, anna, and shifted by 16
        // and taken modulo 8 it gives 4, MULLER. The shifts skip the lowest bits, which repeat
        // after a short cycle.
        state = state * 1103515245u + 12345u;
        person(firsts[(state >> 8) % firsts.size()], lasts[(state >> 16) % lasts.size()]);
    }
    auto& c = makeController();
    c.performInitialFetchRequest();
    const QList<ManagedObjectRef> fetched = context->executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    // Titles: the first spelling in fetch order of each name, in the groups' order.
    QVariantList titles;
    QSet<QString> seen;
    for (const ManagedObjectRef& o : fetched) {
        const QString last = o->valueForKey(QStringLiteral("lastName")).toString();
        if (!last.isEmpty() && !seen.contains(last.toLower())) {
            seen.insert(last.toLower());
            titles << last;
        }
    }
    sortVariants(titles, lastColumn->sortDescriptorsForGroups());
    QStringList expectedTitles;
    for (const QVariant& title : std::as_const(titles)) expectedTitles << title.toString();
    EXPECT_EQ(c.sectionNames(), expectedTitles);
    // Case is ignored but umlaut and ring are not: Berg and berg make one section, MULLER and
    // muller another, and Müller, Åberg and Dahl have one each.
    EXPECT_EQ(c.sectionNames().size(), 5);
    for (const QString& name : c.sectionNames()) {
        SCOPED_TRACE(name.toStdString());
        QList<ObjectRef> alone;
        for (const ManagedObjectRef& o : fetched)
            if (o->valueForKey(QStringLiteral("lastName")).toString().toLower() == name.toLower()) alone.append(ObjectRef(o.get()));
        // Keeps the reference a small sort against the list's 5000 persons. At most two of the
        // eight last names share a section, which comes to about 1250 persons.
        ASSERT_LT(alone.size(), 4096);
        // Starts from the fetch order, so Anna and anna, which compare as equal, can be expected
        // in the same order as in the list.
        sortObjects(alone, lastColumn->sortDescriptorsForItems());
        EXPECT_EQ(c.objectsInSection(name), alone);
    }
}
