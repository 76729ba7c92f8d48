/*
 * Builds small family trees in the fixture's object context, lays them out with
 * PersonContextLayout and checks the boxes and links that come back. The tests rest on one
 * convention: the root is element 0, and duplicateOf and both ends of a link are positions in the
 * element list, so the order of that list is part of the result. Levels count from the root at 0,
 * negative for ancestors and positive for descendants, and lower levels lie nearer the top. Some
 * tests lay the same tree out twice, either unchanged to compare the results or after an edit to
 * see which boxes moved.
 */
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/TreeView/PersonContextLayout.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QSet>
#include <algorithm>
#include <map>
#include <functional>
#include <gtest/gtest.h>

#include "TreeFixture.h"

using namespace Platform;

namespace PersonContextLayoutTestSupport {

using Kind = PersonContextLayoutElement::Kind;

// Both helpers insert into the fixture's context. When the inserted object is not of the wanted
// class they record a failure and return a null reference, because EXPECT_TRUE does not leave the
// function by itself.
class PersonContextLayoutTest : public TreeFixture {
protected:
    Ref<Person> person(const QString& first, bool female = false)
    {
        Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        EXPECT_TRUE(p);
        if (!p) return p;
        p->setFirstName(first);
        p->setLastName(QStringLiteral("Tamsin"));
        p->setIsFemale(female);
        return p;
    }

    // A null man or woman leaves that side unset, which is how the tests make single parents.
    // Children go in list order through the one-argument addChildToFamily, which the line test
    // below expects to give a biological relation; another relation needs a separate call that
    // names its type.
    FamilyRef family(Person* man, Person* woman, std::initializer_list<Person*> children = {})
    {
        FamilyRef f(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
        EXPECT_TRUE(f);
        if (!f) return f;
        if (man) f->setMan(man);
        if (woman) f->setWoman(woman);
        for (Person* child : children) f->addChildToFamily(child);
        return f;
    }
};

int count(const QList<PersonContextLayoutElement>& elements, Kind kind)
{
    // std::count_if gives a signed iterator distance; the cast makes it an int like the expected
    // counts.
    return int(std::count_if(elements.begin(), elements.end(), [kind](const auto& e) { return e.kind == kind; }));
}

// Boxes (persons, duplicates, ghosts) must never overlap.
void expectNoOverlaps(const QList<PersonContextLayoutElement>& elements)
{
    // Starting the inner loop at i + 1 compares each pair once and keeps a box from being tested
    // against itself. Family frames are skipped on both sides because they run from partner to
    // partner and so cross the boxes they join.
    for (int i = 0; i < elements.size(); ++i) {
        if (elements[i].kind == Kind::Family) continue;
        // An empty QRectF intersects nothing, so without this check a box that got no size would
        // pass the overlap test below.
        EXPECT_FALSE(elements[i].frame.isEmpty()) << "element " << i;
        for (int j = i + 1; j < elements.size(); ++j) {
            if (elements[j].kind == Kind::Family) continue;
            EXPECT_FALSE(elements[i].frame.intersects(elements[j].frame)) << "elements " << i << " and " << j << " overlap";
        }
    }
}

// Rows follow generations: ancestors above, descendants below, one row per level.
void expectRowsFollowLevels(const QList<PersonContextLayoutElement>& elements)
{
    // The loops visit both orders of a pair, so testing a.level < b.level covers the opposite case
    // as well. An element paired with itself lands in the equal-level branch and passes.
    for (const auto& a : elements)
        for (const auto& b : elements)
            if (a.kind != Kind::Family && b.kind != Kind::Family) {
                // The y axis points down. The strict comparison asks for a gap between rows, so
                // the tallest box of one row must still end above the row that follows.
                if (a.level < b.level) {
                    EXPECT_LT(a.frame.bottom(), b.frame.top());
                }
                // Boxes of one row share their top edge; their heights may differ.
                if (a.level == b.level) {
                    EXPECT_EQ(a.frame.top(), b.frame.top());
                }
            }
}

// The two limits go into the layout options; the other numbers are what must come out. For "ten
// generations" with limits 3 and 2 the root is G5, so G2 to G7 are drawn: 6 persons on levels -3
// to 2. Their 6 families are the five between them plus the one G7 has with G8, who is not drawn.
struct Case {
    const char* name;
    int maxParentLevel;
    int maxChildLevel;
    int persons, families, duplicates, minLevel, maxLevel;
};

// Runs a table of tree shapes and level limits through the layout and checks the element counts,
// the range of levels, the links from duplicates to their originals and the general geometry
// rules. One shape may appear with several limits, as the pedigree collapse does.
TEST_F(PersonContextLayoutTest, ShapesOfSmallFamilies)
{
    // Each builder returns the root.
    std::map<QString, std::function<Ref<Person>()>> builders;
    // The builders are stored as functions and run once per case, so two cases with the same name
    // get separate trees with no family in common.
    builders["no relatives"] = [&] { return person("Root"); };
    builders["one parent"] = [&] {
        Ref<Person> root = person("Root");
        family(person("Father").get(), nullptr, {root.get()});
        return root;
    };
    builders["two parent families"] = [&] {
        Ref<Person> root = person("Root");
        family(person("Father").get(), person("Mother", true).get(), {root.get()});
        family(person("Adoptive", false).get(), person("Adoptiva", true).get(), {root.get()});
        return root;
    };
    builders["three partner families"] = [&] {
        Ref<Person> root = person("Root");
        family(root.get(), person("Wife1", true).get(), {person("A").get(), person("B", true).get()});
        family(root.get(), person("Wife2", true).get(), {person("C").get()});
        family(root.get(), person("Wife3", true).get());
        return root;
    };
    builders["cousin marriage"] = [&] {
        Ref<Person> root = person("Root");
        Ref<Person> son = person("Son"), daughter = person("Daughter", true);
        family(root.get(), person("Wife", true).get(), {son.get(), daughter.get()});
        Ref<Person> k = person("Kasimir"), l = person("Lena", true);
        family(son.get(), person("SonsWife", true).get(), {k.get()});
        family(person("DaughtersHusband").get(), daughter.get(), {l.get()});
        family(k.get(), l.get(), {person("Zeno").get()});
        return root;
    };
    // With 3 parent levels Common is reached through Gf1 and through Gf2, which gives 10 persons
    // and 1 duplicate. With 2 levels the drawing ends at the four grandparents, so 7 persons
    // remain and nobody is met twice.
    builders["pedigree collapse"] = [&] {
        // The root's grandfathers on both sides are half brothers by one man.
        Ref<Person> root = person("Root");
        Ref<Person> father = person("Father"), mother = person("Mother", true);
        family(father.get(), mother.get(), {root.get()});
        Ref<Person> gf1 = person("Gf1"), gf2 = person("Gf2");
        family(gf1.get(), person("Gm1", true).get(), {father.get()});
        family(gf2.get(), person("Gm2", true).get(), {mother.get()});
        Ref<Person> common = person("Common");
        family(common.get(), person("W1", true).get(), {gf1.get()});
        family(common.get(), person("W2", true).get(), {gf2.get()});
        return root;
    };
    builders["ten generations"] = [&] {
        Ref<Person> root;
        Ref<Person> previous;
        // Makes a single line of descent from G0 to G9, each person the lone parent of the next.
        // G5 as root leaves five generations above and four below, more than the limits in the
        // table let through.
        for (int g = 0; g < 10; ++g) {
            Ref<Person> p = person(QStringLiteral("G%1").arg(g));
            if (previous) family(previous.get(), nullptr, {p.get()});
            if (g == 5) root = p;
            previous = p;
        }
        return root;
    };

    const Case cases[] = {
        {"no relatives", 3, 2, 1, 0, 0, 0, 0},
        {"one parent", 3, 2, 2, 1, 0, -1, 0},
        {"two parent families", 3, 2, 5, 2, 0, -1, 0},
        {"three partner families", 3, 2, 7, 3, 0, 0, 1},
        // Kasimir and Lena are cousins and a couple: one of them is met twice.
        {"cousin marriage", 0, 3, 9, 4, 1, 0, 3},
        // Common appears above both grandfathers; the second time as a duplicate.
        {"pedigree collapse", 3, 0, 10, 5, 1, -3, 0},
        {"pedigree collapse", 2, 0, 7, 3, 0, -2, 0},
        // Partners of the last generation stay, so its families do too.
        {"ten generations", 3, 2, 6, 6, 0, -3, 2},
        {"ten generations", 1, 0, 2, 2, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.maxParentLevel) + "/" + std::to_string(c.maxChildLevel));
        // The name must match a key above exactly: operator[] would insert an empty function for
        // an unknown name, and calling that throws.
        Ref<Person> root = builders[QString::fromLatin1(c.name)]();
        PersonContextLayoutOptions options;
        options.maxParentLevel = c.maxParentLevel;
        options.maxChildLevel = c.maxChildLevel;
        const auto elements = PersonContextLayout::layout(root.get(), options);
        // The checks below index element 0, so an empty result has to end the test here.
        ASSERT_FALSE(elements.isEmpty());
        EXPECT_EQ(elements[0].kind, Kind::Person);
        EXPECT_EQ(elements[0].object.get(), root.get());
        EXPECT_EQ(elements[0].level, 0);
        EXPECT_EQ(count(elements, Kind::Person), c.persons);
        EXPECT_EQ(count(elements, Kind::Family), c.families);
        EXPECT_EQ(count(elements, Kind::Duplicate), c.duplicates);
        EXPECT_EQ(count(elements, Kind::Ghost), 0);
        // Both start at 0 because the root stands on level 0, so a tree without ancestors or
        // descendants keeps 0 as its limit.
        int minLevel = 0, maxLevel = 0;
        QSet<const ManagedObject*> drawn;
        for (int i = 0; i < elements.size(); ++i) {
            const auto& e = elements[i];
            minLevel = std::min(minLevel, e.level);
            maxLevel = std::max(maxLevel, e.level);
            // The check has to come before the insertion below, or a person would find itself in
            // the set. Duplicates are left out, since they repeat a person by design.
            if (e.kind == Kind::Person) {
                EXPECT_FALSE(drawn.contains(e.object.get())) << "person drawn twice";
            }
            if (e.kind == Kind::Person) drawn.insert(e.object.get());
            if (e.kind == Kind::Duplicate) {
                // duplicateOf is used as an index just below, so a bad value must stop the test
                // first. Being less than i also means the original precedes its duplicate in the
                // list.
                ASSERT_GE(e.duplicateOf, 0);
                ASSERT_LT(e.duplicateOf, i);
                EXPECT_EQ(elements[e.duplicateOf].kind, Kind::Person);
                EXPECT_EQ(elements[e.duplicateOf].object, e.object);
            }
        }
        EXPECT_EQ(minLevel, c.minLevel);
        EXPECT_EQ(maxLevel, c.maxLevel);
        expectNoOverlaps(elements);
        expectRowsFollowLevels(elements);
        // Frames start at the origin.
        double left = 1e9, top = 1e9;
        // Family frames count here too, so the origin is the top left corner of everything laid
        // out and not just of the boxes.
        for (const auto& e : elements) left = std::min(left, e.frame.left()), top = std::min(top, e.frame.top());
        EXPECT_EQ(left, 0);
        EXPECT_EQ(top, 0);
        // The same tree gives the same layout.
        EXPECT_EQ(PersonContextLayout::layout(root.get(), options), elements);
    }
}

// The sister and the wife pin down the two sides of the root: siblings go to the left, partners to
// the right.
TEST_F(PersonContextLayoutTest, ParentsSitAboveTheirChildAndPartnersBesideEachOther)
{
    Ref<Person> root = person("Root");
    Ref<Person> father = person("Father"), mother = person("Mother", true), wife = person("Wife", true);
    Ref<Person> sister = person("Sister", true);
    family(father.get(), mother.get(), {root.get(), sister.get()});
    Ref<Person> child = person("Child");
    family(root.get(), wife.get(), {child.get()});
    const auto elements = PersonContextLayout::layout(root.get(), {});
    // Looks at Kind::Person alone, so a duplicate could not be mistaken for the real box.
    // ADD_FAILURE does not stop the test; the empty rectangle lets the remaining comparisons run.
    auto frameOf = [&](const Person* p) {
        for (const auto& e : elements)
            if (e.kind == Kind::Person && e.object.get() == p) return e.frame;
        ADD_FAILURE() << "no element";
        return QRectF();
    };
    const QRectF r = frameOf(root.get()), f = frameOf(father.get()), m = frameOf(mother.get());
    const QRectF w = frameOf(wife.get()), s = frameOf(sister.get()), c = frameOf(child.get());
    EXPECT_LT(f.bottom(), r.top());
    EXPECT_LT(f.right(), m.left());
    // The parents are centred over the root, not over the middle of root and sister, although both
    // are their children. The half unit leaves room for rounding.
    EXPECT_NEAR((f.center().x() + m.center().x()) / 2, r.center().x(), 0.5);
    EXPECT_EQ(w.top(), r.top());
    EXPECT_GT(w.left(), r.right());
    EXPECT_EQ(s.top(), r.top());
    EXPECT_LT(s.right(), r.left());
    EXPECT_GT(c.top(), r.bottom());
    // A child hangs under the midpoint between its parents' centres: with centres at 100 and 300
    // it would stand at 200.
    EXPECT_NEAR(c.center().x(), (r.center().x() + w.center().x()) / 2, 0.5);
    // The family frame joins the partners and reaches towards the children.
    for (const auto& e : elements)
        if (e.kind == Kind::Family && e.level == 0) {
            EXPECT_NEAR(e.frame.left(), r.center().x(), 0.5);
            EXPECT_NEAR(e.frame.right(), w.center().x(), 0.5);
            EXPECT_GT(e.frame.bottom(), r.bottom());
            EXPECT_LT(e.frame.bottom(), c.top());
        }
}

// Checks the links as a full set and then the relation given to elements, first for real relatives
// and after that for ghosts.
TEST_F(PersonContextLayoutTest, LinesJoinEachChildToItsOwnFamilyWithItsRelation)
{
    // The root has a biological and an adoptive parent family, a sister of
    // the first, and two partner families: one with a stepson, one with a
    // daughter.
    Ref<Person> root = person("Root");
    Ref<Person> sister = person("Sister", true), stepson = person("Stepson"), daughter = person("Daughter", true);
    FamilyRef birth = family(person("Father").get(), person("Mother", true).get(), {root.get(), sister.get()});
    // The child list stays empty because the root must join this family as adopted, which the call
    // below states.
    FamilyRef adoptive = family(person("Adopter").get(), nullptr);
    adoptive->addChildToFamily(root.get(), ChildRelationTypeAdopted);
    FamilyRef first = family(root.get(), person("Wife1", true).get());
    first->addChildToFamily(stepson.get(), ChildRelationTypeStep);
    FamilyRef second = family(root.get(), person("Wife2", true).get(), {daughter.get()});

    const PersonContextLayoutResult result = PersonContextLayout::layoutTree(root.get(), {});
    // Turns an object into the list position that links use. Duplicates are passed over so that
    // the original is found, and -1 means the object was not laid out, which then shows up in the
    // "missing line" message.
    auto indexOf = [&](const ManagedObject* object) {
        for (int i = 0; i < result.elements.size(); ++i)
            if (result.elements[i].object.get() == object && result.elements[i].kind != Kind::Duplicate) return i;
        return -1;
    };
    using Relation = PersonContextLayoutElement::Relation;
    struct Expected {
        const ManagedObject* family;
        const ManagedObject* child;
        qint64 type;
    };
    const Expected expected[] = {
        {birth.get(), root.get(), ChildRelationTypeBiological},
        {birth.get(), sister.get(), ChildRelationTypeBiological},
        {adoptive.get(), root.get(), ChildRelationTypeAdopted},
        {first.get(), stepson.get(), ChildRelationTypeStep},
        {second.get(), daughter.get(), ChildRelationTypeBiological},
    };
    // Equal counts together with the containment checks below prove that the layout made these
    // five lines and no others.
    EXPECT_EQ(result.links.size(), std::size(expected));
    for (const Expected& e : expected) {
        const PersonContextLayoutLink link{indexOf(e.family), indexOf(e.child), e.type};
        EXPECT_TRUE(result.links.contains(link)) << "missing line " << link.from << " -> " << link.to;
    }
    EXPECT_EQ(result.elements[indexOf(sister.get())].relation, Relation::Sibling);
    EXPECT_EQ(result.elements[indexOf(daughter.get())].relation, Relation::Descendant);
    EXPECT_EQ(result.elements[indexOf(first->woman().get())].relation, Relation::Partner);
    EXPECT_EQ(result.elements[indexOf(birth->man().get())].relation, Relation::Ancestor);

    // Ghosts hang from the family they would join, or from the root.
    PersonContextLayoutOptions options;
    options.ghosts = true;
    Ref<Person> lone = person("Lone");
    const PersonContextLayoutResult ghosts = PersonContextLayout::layoutTree(lone.get(), options);
    for (const PersonContextLayoutLink& link : ghosts.links) {
        // The lone person has no families, so there is no real line to draw and each link must
        // carry the ghost type.
        EXPECT_EQ(link.type, PersonContextLayoutLink::GhostLink);
        // Position 0 is the root. A line that does not touch it is accepted only if it ends at a
        // sibling ghost.
        const bool touchesRoot = link.from == 0 || link.to == 0;
        const bool sibling = ghosts.elements[link.to].relation == Relation::Sibling;
        EXPECT_TRUE(touchesRoot || sibling);
    }
    // Children and parents join the lone root directly; the partner beside it.
    EXPECT_EQ(ghosts.links.size(), 5);
}

TEST_F(PersonContextLayoutTest, AddingARelativeLeavesUnrelatedSubtreesInPlace)
{
    Ref<Person> root = person("Root");
    Ref<Person> a = person("A"), b = person("B");
    family(root.get(), person("Wife", true).get(), {a.get(), b.get()});
    FamilyRef bFamily = family(b.get(), person("BWife", true).get(), {person("B1").get()});
    // Returns -1 for a person who is not there, a value no frame can have because frames start at
    // 0.
    auto leftOf = [&](const QList<PersonContextLayoutElement>& elements, const Person* p) {
        for (const auto& e : elements)
            if (e.object.get() == p) return e.frame.left();
        return -1.0;
    };
    // The two layouts are compared by distance from the root and not by absolute position, since
    // each layout is shifted to start at the origin and wider descendants may move that shift.
    const auto before = PersonContextLayout::layout(root.get(), {});
    bFamily->addChildToFamily(person("B2").get());
    bFamily->addChildToFamily(person("B3").get());
    const auto after = PersonContextLayout::layout(root.get(), {});
    // B's subtree grows under B; A's subtree and the root stay where they were.
    EXPECT_NEAR(leftOf(after, a.get()) - leftOf(after, root.get()), leftOf(before, a.get()) - leftOf(before, root.get()), 0.5);
    EXPECT_NEAR(leftOf(after, b.get()) - leftOf(after, root.get()), leftOf(before, b.get()) - leftOf(before, root.get()), 0.5);
    expectNoOverlaps(after);
}

TEST_F(PersonContextLayoutTest, GhostsStandForMissingRelativesOnlyWhenAsked)
{
    // The roles can be read off the cases: a root with father, wife, son and brother still lacks
    // 2, 4 and 8, the daughter, mother and sister. A man is offered 6 and a woman 5 as partner.
    struct GhostCase {
        const char* name;
        std::function<Ref<Person>()> build;
        QSet<int> roles;
    };
    const GhostCase cases[] = {
        {"alone man", [&] { return person("Root"); }, {1, 2, 3, 4, 6, 7, 8}},
        {"alone woman", [&] { return person("Root", true); }, {1, 2, 3, 4, 5, 7, 8}},
        {"father, wife, son, brother", [&] {
             Ref<Person> root = person("Root");
             family(person("Father").get(), nullptr, {root.get(), person("Brother").get()});
             family(root.get(), person("Wife", true).get(), {person("Son").get()});
             return root;
         }, {2, 4, 8}},
        {"everyone", [&] {
             Ref<Person> root = person("Root", true);
             family(person("Father").get(), person("Mother", true).get(),
                    {root.get(), person("Brother").get(), person("Sister", true).get()});
             family(person("Husband").get(), root.get(), {person("Son").get(), person("Daughter", true).get()});
             return root;
         }, {}},
    };
    for (const GhostCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Person> root = c.build();
        PersonContextLayoutOptions options;
        // Ghosts are off by default, even for a root who lacks relatives.
        EXPECT_EQ(count(PersonContextLayout::layout(root.get(), options), Kind::Ghost), 0);
        options.ghosts = true;
        const auto elements = PersonContextLayout::layout(root.get(), options);
        QSet<int> roles;
        for (const auto& e : elements) {
            if (e.kind != Kind::Ghost) continue;
            // The set would silently merge two ghosts of one role, so repetition has to be caught
            // before the insertion.
            EXPECT_FALSE(roles.contains(e.ghostRole));
            roles.insert(e.ghostRole);
            EXPECT_EQ(e.object.get(), nullptr);
            // Roles 1 and 2 are children on level 1, 3 and 4 parents on level -1, and 5 to 8 the
            // partner and siblings beside the root on level 0.
            const int expectedLevel = e.ghostRole <= 2 ? 1 : e.ghostRole <= 4 ? -1 : 0;
            EXPECT_EQ(e.level, expectedLevel) << "role " << e.ghostRole;
        }
        EXPECT_EQ(roles, c.roles);
        expectNoOverlaps(elements);
        expectRowsFollowLevels(elements);
        EXPECT_EQ(PersonContextLayout::layout(root.get(), options), elements);
        // Without room for the generations, no parent or child ghosts.
        options.maxParentLevel = 0;
        options.maxChildLevel = 0;
        for (const auto& e : PersonContextLayout::layout(root.get(), options))
            if (e.kind == Kind::Ghost) {
                // Partner and sibling ghosts share the root's row, so they need no further
                // generation and may remain.
                EXPECT_GE(e.ghostRole, 5);
            }
    }
}

// A null root is a valid argument and gives an empty list, the one result here that has no element
// 0.
TEST_F(PersonContextLayoutTest, NullRootGivesNothing)
{
    EXPECT_TRUE(PersonContextLayout::layout(nullptr, {}).isEmpty());
}

} // namespace PersonContextLayoutTestSupport
