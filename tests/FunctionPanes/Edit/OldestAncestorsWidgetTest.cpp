// The oldest-ancestors and youngest-descendants widgets: the search over
// small trees (including pedigree collapse and cycles in bad data), the rows
// and the choosing.

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/FunctionPanes/Edit/OldestAncestorsWidget.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/UI/AttributedString.h"

#include <QPushButton>
#include <QStringList>

#include <map>
#include <vector>

namespace OldestAncestorsWidgetTestFile {

using Platform::Ref;

// A family of a small tree: father, mother (either may be empty) and children,
// by first name.
struct FamilySpec {
    // A null parent is skipped by makeTree, so that side of the family stays unset. An empty
    // string is different: it would make a nameless person.
    const char* man;
    const char* woman;
    std::vector<const char*> children;
};

// One row of the search table: the tree to build, the person to start from, the direction and the
// ends expected. The start need not occur in the families; person() then makes an unrelated one,
// as "no parents" does with A.
struct SearchCase {
    const char* name;
    std::vector<FamilySpec> families;
    const char* start;
    bool descendants;
    // generation → first names in the order the widget lists them
    std::map<int, QStringList> expected;
};

// Builds trees from first names and turns the widgets' results back into names, so that the tests
// compare plain text. A first name stands for one person within a tree, which is how separate
// family specs get linked.
class LineEndsTest : public TreeFixture {
protected:
    // The map holds references to persons of the context, so it is emptied before the context
    // goes.
    void TearDown() override
    {
        persons.clear();
        context.reset();
    }

    // Finds or makes the person of that name. Asking twice for "X" gives the same object, which
    // pedigree collapse and cycles depend on. An empty name is never looked up, so each such call
    // makes a new person.
    Person* person(const QString& first)
    {
        if (!first.isEmpty() && persons.contains(first)) return persons.value(first).get();
        auto* p = dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get());
        p->setFirstName(first);
        persons.insert(first, Ref<Person>(p));
        return p;
    }

    // Makes one family per spec. Generations are linked by repeating a name: M as a mother in one
    // spec and as a child in the next gives her parents. A couple named twice gets two families
    // with the same two persons.
    void makeTree(const std::vector<FamilySpec>& families)
    {
        for (const FamilySpec& spec : families) {
            auto* family = dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get());
            if (spec.man) family->setMan(person(QString::fromLatin1(spec.man)));
            if (spec.woman) family->setWoman(person(QString::fromLatin1(spec.woman)));
            for (const char* child : spec.children) family->addChildToFamily(person(QString::fromLatin1(child)));
        }
    }

    static std::map<int, QStringList> namesByGeneration(const BaseLineEndsPersonsWidget::GenerationMap& map)
    {
        std::map<int, QStringList> names;
        // The key is made only when a person is appended, so a generation without persons leaves
        // no entry and does not upset a comparison with an empty result.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            for (const Ref<Person>& p : it.value()) names[it.key()].append(p->firstName());
        return names;
    }

    // The widget's rows as text: "# n" for a heading, the first name for a person.
    static QStringList rowsOf(const BaseLineEndsPersonsWidget& widget)
    {
        // Only the last word of a heading is kept, so "Generation 2" becomes "# 2" and the
        // expected rows depend on the number alone.
        QStringList rows;
        for (const BaseLineEndsPersonsWidget::Row& row : widget.rows())
            rows.append(row.isPerson() ? row.person->firstName() : QStringLiteral("# ") + row.heading.section(QLatin1Char(' '), -1));
        return rows;
    }

    QMap<QString, Ref<Person>> persons;
};

// Stands in as delegate for both widgets and notes the first name of whoever is chosen. An empty
// list therefore means that no choice was reported.
class ChoosingDelegate : public QObject,
                         public OldestAncestorsWidgetDelegateProtocol,
                         public YoungestDescendantsWidgetDelegateProtocol {
public:
    void oldestAncestorsWidget(OldestAncestorsWidget*, Person* person) override { chosen.append(person->firstName()); }
    void youngestDescendantsWidget(YoungestDescendantsWidget*, Person* person) override { chosen.append(person->firstName()); }
    QStringList chosen;
};

} // namespace OldestAncestorsWidgetTestFile

using namespace OldestAncestorsWidgetTestFile;

TEST_F(LineEndsTest, SearchFindsTheEndsOfEveryLineOnce)
{
    // In the fork, F has no parents and ends at 1, while M leads on to G and H at 2. Where the
    // deeper visit comes first, A, F, G, X reaches X at 3; the later way through M would give 2,
    // but X is already traversed and stays at 3. A person whose only parent was already visited is
    // no end: F, whose father is A, is missing from the grandfather case.
    const std::vector<SearchCase> cases = {
        {"no parents", {{"F", "M", {"Sib"}}}, "A", false, {{0, {"A"}}}},
        {"no children", {{"F", "M", {"A"}}}, "A", true, {{0, {"A"}}}},
        {"a line of fathers", {{"B", nullptr, {"A"}}, {"C", nullptr, {"B"}}}, "A", false, {{2, {"C"}}}},
        {"a fork of unequal depth",
         {{"F", "M", {"A"}}, {"G", "H", {"M"}}}, "A", false, {{1, {"F"}}, {2, {"G", "H"}}}},
        {"pedigree collapse: one couple through both parents",
         {{"F", "M", {"A"}}, {"X", "Y", {"F"}}, {"X", "Y", {"M"}}}, "A", false, {{2, {"X", "Y"}}}},
        {"a common ancestor keeps the generation of its first visit (fathers first)",
         {{"F", "M", {"A"}}, {"X", nullptr, {"F"}}, {"G", nullptr, {"M"}}, {"X", nullptr, {"G"}}}, "A", false,
         {{2, {"X"}}}},
        {"the first visit can be the deeper one",
         {{"F", "M", {"A"}}, {"G", nullptr, {"F"}}, {"X", nullptr, {"G"}}, {"X", nullptr, {"M"}}}, "A", false,
         {{3, {"X"}}}},
        {"bad data: the person is its own grandfather",
         {{"F", "M", {"A"}}, {"A", nullptr, {"F"}}}, "A", false, {{1, {"M"}}}},
        {"bad data: a cycle with no end at all", {{"B", nullptr, {"A"}}, {"A", nullptr, {"B"}}}, "A", false, {}},
        {"descendants of two lines",
         {{"A", "W", {"B", "C"}}, {"B", nullptr, {"D", "E"}}, {"D", nullptr, {"G"}}}, "A", true,
         {{1, {"C"}}, {2, {"E"}}, {3, {"G"}}}},
        {"descendants: cousins' child reached through both children",
         {{"A", "W", {"B", "C"}}, {"B", nullptr, {"X"}}, {"C", nullptr, {"Y"}}, {"X", "Y", {"Z"}}}, "A", true,
         {{3, {"Z"}}}},
        {"descendants: bad data making a child its parent's parent",
         {{"A", nullptr, {"B"}}, {"B", nullptr, {"A", "C"}}}, "A", true, {{2, {"C"}}}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The same names recur from case to case. Without emptying the map, person() would hand
        // back someone from the previous tree.
        persons.clear();
        context->rollback();
        makeTree(c.families);
        Person* start = person(QString::fromLatin1(c.start));
        BaseLineEndsPersonsWidget::GenerationMap map;
        // Filled by the search to visit each person once, so it starts empty for every case, as
        // does the map.
        QSet<const Person*> traversed;
        // Despite its name, buildYoungestAncestorsForPerson goes down through the children. Both
        // searches count generations from the 0 passed in for the start.
        if (c.descendants)
            YoungestDescendantsWidget::buildYoungestAncestorsForPerson(start, 0, map, traversed);
        else
            OldestAncestorsWidget::buildOldestAncestorsForPerson(start, 0, map, traversed);
        std::map<int, QStringList> found = namesByGeneration(map);
        // Expected names must be written in alphabetical order. The order of visits within a
        // generation is not compared here, only who ends up in which one.
        for (auto& [generation, names] : found) names.sort();
        EXPECT_EQ(found, c.expected);
    }
}

// Climbs a single line from its youngest person and then descends it from its oldest, so that both
// searches are tried at the full length.
TEST_F(LineEndsTest, LongLinesEndWithoutExhaustingTheStack)
{
    // 30 generations of fathers, then a line far longer than any stack of
    // recursive calls would survive.
    for (int length : {30, 20000}) {
        SCOPED_TRACE(length);
        persons.clear();
        context->rollback();
        Person* start = person(QStringLiteral("P0"));
        Person* child = start;
        // Each round puts a father above the current child and moves up. Afterwards child is the
        // topmost person, P30 in the short run, and serves as the start of the descent.
        for (int i = 1; i <= length; ++i) {
            Person* father = person(QStringLiteral("P%1").arg(i));
            auto* family = dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get());
            family->setMan(father);
            family->addChildToFamily(child);
            child = father;
        }
        BaseLineEndsPersonsWidget::GenerationMap ancestors;
        QSet<const Person*> traversed;
        OldestAncestorsWidget::buildOldestAncestorsForPerson(start, 0, ancestors, traversed);
        EXPECT_EQ(namesByGeneration(ancestors), (std::map<int, QStringList>{{length, {QStringLiteral("P%1").arg(length)}}}));

        BaseLineEndsPersonsWidget::GenerationMap descendants;
        // The climb has marked the whole line as visited; kept as it is, the set would already
        // contain the person the descent starts from.
        traversed.clear();
        YoungestDescendantsWidget::buildYoungestAncestorsForPerson(child, 0, descendants, traversed);
        EXPECT_EQ(namesByGeneration(descendants), (std::map<int, QStringList>{{length, {QStringLiteral("P0")}}}));
    }
}

TEST_F(LineEndsTest, RowsAreHeadingsThenPersonsByNameAndOnlyPersonsCanBeChosen)
{
    // Frank and Mary are generation 1 and have parents, so neither is listed. Mary's parents Zeno
    // and Bella and Frank's mother Dora end at 2; Carl goes on to Abe at 3.
    makeTree({{"Frank", "Mary", {"Ann"}}, {"Zeno", "Bella", {"Mary"}}, {"Carl", "Dora", {"Frank"}}, {"Abe", nullptr, {"Carl"}}});
    auto* widget = new OldestAncestorsWidget(person(QStringLiteral("Ann")));
    ChoosingDelegate delegate;
    widget->setOldestAncestorsWidgetDelegate(&delegate);

    EXPECT_EQ(rowsOf(*widget), (QStringList{"# 2", "Bella", "Dora", "Zeno", "# 3", "Abe"}));
    EXPECT_TRUE(widget->rows().front().heading.startsWith(QStringLiteral("Generation")));
    AquaSelectionInfoTableView* table = widget->tableView();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->numberOfRows(), 6);
    EXPECT_TRUE(widget->tableViewIsGroupRow(table, 0));
    EXPECT_FALSE(widget->tableViewIsGroupRow(table, 1));
    // A person row shows the name with the gender icon.
    const QVariant value = widget->tableViewObjectValue(table, Platform::TableColumn(), 1);
    ASSERT_TRUE(value.canConvert<Platform::AttributedString>());
    EXPECT_TRUE(value.value<Platform::AttributedString>().string().contains(QStringLiteral("Bella")));

    // Headings cannot be selected; the button waits for a person.
    QPushButton* button = widget->selectPersonButton();
    EXPECT_FALSE(button->isEnabled());
    // Row 4 is the heading "# 3", after one heading and three persons. The selection must stay
    // empty, which is -1.
    table->selectRowIndexes({4}, false);
    EXPECT_EQ(table->selectedRow(), -1);
    EXPECT_FALSE(button->isEnabled());
    // Calls the action directly, past the disabled button: without a selected person it must not
    // reach the delegate either.
    widget->selectPerson(nullptr);
    EXPECT_TRUE(delegate.chosen.isEmpty());

    // Row 3 is Zeno, the last person of generation 2.
    table->selectRowIndexes({3}, false);
    EXPECT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(delegate.chosen, QStringList{"Zeno"});
    // The widget is released and pending work run while the delegate on the stack still exists.
    widget->release();
    Testing::runUntilIdle();
}

TEST_F(LineEndsTest, YoungestDescendantsChooseByDoubleClickAction)
{
    // Bob has a child and is passed over, so Cid ends at 1 and Dan at 2. Eve married in and is no
    // descendant of Ann.
    makeTree({{"Ann", nullptr, {"Bob", "Cid"}}, {"Bob", "Eve", {"Dan"}}});
    auto* widget = new YoungestDescendantsWidget(person(QStringLiteral("Ann")));
    ChoosingDelegate delegate;
    widget->setYoungestDescendantsWidgetDelegate(&delegate);
    EXPECT_EQ(rowsOf(*widget), (QStringList{"# 1", "Cid", "# 2", "Dan"}));
    AquaSelectionInfoTableView* table = widget->tableView();
    table->selectRowIndexes({3}, false);
    // The list's double action is the choose action.
    ASSERT_EQ(table->target(), widget);
    // Called by name through the meta-object, as an action would be. If selectPerson stops being
    // invokable with a QObject pointer, this returns false and the test ends here.
    ASSERT_TRUE(QMetaObject::invokeMethod(widget, "selectPerson", Q_ARG(QObject*, table)));
    EXPECT_EQ(delegate.chosen, QStringList{"Dan"});
    widget->release();
    Testing::runUntilIdle();
}
