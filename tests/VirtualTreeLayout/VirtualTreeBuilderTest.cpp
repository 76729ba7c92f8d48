/*
 * Checks the scenes that VirtualTreeBuilder::build makes from persons and families in a managed
 * object context: who is collected, how the links run, where the objects stand and how large they
 * are. The fixture creates relatives under their first names in the shared map people, builds a
 * scene around one of them, and finds objects in it again through their object IDs. The free
 * helpers turn a scene into plain text, so that expectations read as lists of names and an overlap
 * is reported as a pair of indexes. Tests that reopen the store carry object IDs across and fetch
 * the person again from the new context before building.
 */
#include "OrvantaCore/Gedcom/GedcomImporter.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/VirtualTree/Layout/VirtualTreeScene.h"
#include "Platform/Store/ManagedObjectContext.h"

#include "../OrvantaCore/Gedcom/RealGedcomFiles.h"
#include "../OrvantaCore/TreeFixture.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <cmath>
#include <map>
#include <optional>
#include <gtest/gtest.h>

namespace VirtualTreeBuilderTestFile {

using Platform::Ref;

// Two objects overlap when their bounds do on every axis.
QStringList overlaps(const VirtualTreeScene& scene)
{
    // Each pair is tested once, with the lower index first, and is reported as "i/j" indexes into
    // scene.objects. The comparisons are strict, so boxes that merely touch are clear of each
    // other: with half extents of 1 and 1 and centres 2 apart on x, 2 < 2 fails and no overlap is
    // noted. One axis with enough distance is sufficient to separate a pair.
    QStringList found;
    const auto& objects = scene.objects;
    for (size_t i = 0; i < objects.size(); ++i)
        for (size_t j = i + 1; j < objects.size(); ++j) {
            const QVector3D d = objects[i]->position - objects[j]->position;
            const QVector3D reach = objects[i]->halfExtents + objects[j]->halfExtents;
            if (std::abs(d.x()) < reach.x() && std::abs(d.y()) < reach.y() && std::abs(d.z()) < reach.z())
                found << QStringLiteral("%1/%2").arg(i).arg(j);
        }
    return found;
}

// Returns an empty string for an object that is not a person object, such as a family, so callers
// can use it without testing the type first.
QString nameOf(const VirtualTreeObject& object)
{
    auto* person = dynamic_cast<const VirtualTreePersonObject*>(&object);
    return person ? person->representedPerson()->firstName() : QString();
}

// A person by first name, a family by its partners' first names.
QString label(const VirtualTreeObject& object)
{
    // The "F:" prefix keeps a family apart from a person. The family of Grandson, who is its one
    // partner, becomes "F:Grandson+" while he himself is "Grandson", so both can be keys of one
    // map.
    if (auto* family = dynamic_cast<const VirtualTreeFamilyObject*>(&object)) {
        QString text = QStringLiteral("F:");
        for (const auto& partner : family->representedFamily()->allParentsInFamily())
            text += dynamic_cast<Person*>(partner.get())->firstName() + QLatin1Char('+');
        return text;
    }
    return nameOf(object);
}

// The persons of a scene by first name, and whether any appears twice.
QStringList personNames(const VirtualTreeScene& scene, bool* twice = nullptr)
{
    // The flag is set on a repeat but not cleared here, so the caller has to start it at false.
    // The name is looked up before it is appended, otherwise each person would find itself.
    // Repeats stay in the returned list, and sorting makes the result independent of the order of
    // the objects.
    QStringList names;
    for (const auto& object : scene.objects)
        if (object->treeObjectType() != VirtualTreeObject::FamilyType) {
            if (twice && names.contains(nameOf(*object))) *twice = true;
            names << nameOf(*object);
        }
    names.sort();
    return names;
}

// Brings an expected list into the same order as the result of personNames, so tests can write the
// names in family order. It works on its own copy.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Adds builders for small family trees to TreeFixture, which supplies the context. Persons are
// addressed by first name throughout, so a name must be used for one person only within a test.
class VirtualTreeBuilderTest : public TreeFixture {
protected:
    // Creates the person in the context and files it in people under its first name; a second
    // person of the same name would replace the first there. The shared last name is why the
    // families in the link test are all called "Arlowe". Without a birth year no birth date is
    // set.
    Ref<Person> person(const QString& first, bool female, const QString& born = QString())
    {
        Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        p->setFirstName(first);
        p->setLastName(QStringLiteral("Arlowe"));
        p->setIsFemale(female);
        if (!born.isEmpty()) PersonDates::setBirthDate(p.get(), born);
        people.insert(first, p);
        return p;
    }

    // A null man or woman leaves that side of the family empty, which is how the one-partner
    // families are made. Children are added in the order of the list, so a test can hand them over
    // out of birth order to see that the layout sorts them. An empty marriage date is not set.
    FamilyRef family(Person* man, Person* woman, std::initializer_list<Person*> children = {}, const QString& married = QString())
    {
        FamilyRef f(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
        if (man) f->setMan(man);
        if (woman) f->setWoman(woman);
        for (Person* child : children) f->addChildToFamily(child);
        if (!married.isEmpty()) FamilyDates::setMarriageDate(f.get(), married);
        return f;
    }

    // Four generations around Root: grandparents (one great-grandfather),
    // parents (the father married again), an older sister and a younger
    // brother, two wives, three children (one adopted), a grandson and a
    // great-grandson; and relatives no mode collects (an uncle, a half
    // sister, the sister's husband).
    void makeFamily()
    {
        // Makes 22 persons and 10 families. Collecting everything around Root gives 19 and 9:
        // Uncle, HalfSister and BrotherInLaw are left out, and so is the family of Sister and
        // BrotherInLaw. A relative added here changes the expected lists and counts in several
        // tests.
        Person* ggf = person(QStringLiteral("Ggf"), false, QStringLiteral("1830")).get();
        Person* gf1 = person(QStringLiteral("Gf1"), false, QStringLiteral("1860")).get();
        Person* gm1 = person(QStringLiteral("Gm1"), true, QStringLiteral("1862")).get();
        Person* gf2 = person(QStringLiteral("Gf2"), false, QStringLiteral("1861")).get();
        Person* gm2 = person(QStringLiteral("Gm2"), true, QStringLiteral("1863")).get();
        Person* father = person(QStringLiteral("Father"), false, QStringLiteral("1890")).get();
        Person* uncle = person(QStringLiteral("Uncle"), false, QStringLiteral("1892")).get();
        Person* mother = person(QStringLiteral("Mother"), true, QStringLiteral("1893")).get();
        Person* stepMother = person(QStringLiteral("StepMother"), true, QStringLiteral("1900")).get();
        Person* halfSister = person(QStringLiteral("HalfSister"), true, QStringLiteral("1935")).get();
        Person* sister = person(QStringLiteral("Sister"), true, QStringLiteral("1918")).get();
        Person* root = person(QStringLiteral("Root"), false, QStringLiteral("1920")).get();
        Person* brother = person(QStringLiteral("Brother"), false, QStringLiteral("1923")).get();
        Person* brotherInLaw = person(QStringLiteral("BrotherInLaw"), false, QStringLiteral("1915")).get();
        Person* wife = person(QStringLiteral("Wife"), true, QStringLiteral("1922")).get();
        Person* secondWife = person(QStringLiteral("SecondWife"), true, QStringLiteral("1930")).get();
        // Made in the other order than they were born: the layout sorts.
        Person* adopted = person(QStringLiteral("Adopted"), false, QStringLiteral("1955")).get();
        Person* daughter = person(QStringLiteral("Daughter"), true, QStringLiteral("1952")).get();
        Person* son = person(QStringLiteral("Son"), false, QStringLiteral("1950")).get();
        Person* daughterInLaw = person(QStringLiteral("DaughterInLaw"), true, QStringLiteral("1951")).get();
        Person* grandson = person(QStringLiteral("Grandson"), false, QStringLiteral("1975")).get();
        Person* greatGrandson = person(QStringLiteral("GreatGrandson"), false, QStringLiteral("2001")).get();

        family(ggf, nullptr, {gf1});
        family(gf1, gm1, {father, uncle}, QStringLiteral("1888"));
        family(gf2, gm2, {mother}, QStringLiteral("1889"));
        // The children are listed as born in 1923, 1920 and 1918, so the order in the row has to
        // come from the birth dates and not from the order of adding.
        family(father, mother, {brother, root, sister}, QStringLiteral("1915"));
        family(father, stepMother, {halfSister}, QStringLiteral("1934"));
        family(brotherInLaw, sister, {}, QStringLiteral("1940"));
        // The second marriage is made first: families go by marriage date.
        family(root, secondWife, {}, QStringLiteral("1960"));
        const FamilyRef first = family(root, wife, {daughter, son}, QStringLiteral("1945"));
        // Added separately because the list taken by family() has no place for a relation type.
        // This type is what makes the link to Adopted differ in kind from those to Son and
        // Daughter.
        first->addChildToFamily(adopted, ChildRelationTypeAdopted);
        family(son, daughterInLaw, {grandson}, QStringLiteral("1973"));
        family(grandson, nullptr, {greatGrandson});
    }

    // The options are taken by value, so the mode can be written into them without touching the
    // caller's copy; it replaces a collectMode set there. A name that is not in people yields a
    // null person, for which the builder returns an empty scene.
    std::unique_ptr<VirtualTreeScene> build(const QString& root, int mode, VirtualTreeLayoutOptions options = {})
    {
        options.collectMode = mode;
        return VirtualTreeBuilder::build(context.get(), people.value(root), options);
    }

    // Records a failure when the person is not in the scene, but goes on, since a fatal assertion
    // cannot be used in a function that returns a value. The index is then raised from -1 to 0 and
    // the first object is returned, so the scene must hold at least one object.
    const VirtualTreeObject& object(const VirtualTreeScene& scene, const QString& first)
    {
        const int index = scene.indexOf(people.value(first)->objectID());
        EXPECT_GE(index, 0) << first.toStdString();
        return *scene.objects[size_t(std::max(index, 0))];
    }

    // Keyed by the first name given at creation, not by the current one: renaming a person leaves
    // its key as it was. The entries refer to objects of one context and have to be filled again
    // to work with another.
    QMap<QString, Ref<Person>> people;
};

// Runs the same family through each collect mode. The expected lists build on one another, so a
// person added to a smaller mode is expected in the larger ones too.
TEST_F(VirtualTreeBuilderTest, CollectModesHoldTheirRelativesOnce)
{
    makeFamily();
    const QStringList twoGenerations{"Root", "Wife", "SecondWife", "Son", "Daughter", "Adopted",
                                     "Father", "Mother", "Sister", "Brother"};
    // Grandson is expected here but his mother DaughterInLaw is not, although the family that
    // joins him to Son is counted. StepMother is likewise left for the full collection, while both
    // of Root's own wives belong to the smallest one.
    const QStringList threeGenerations = twoGenerations + QStringList{"Gf1", "Gm1", "Gf2", "Gm2", "Grandson"};
    const QStringList all = threeGenerations + QStringList{"Ggf", "GreatGrandson", "DaughterInLaw", "StepMother"};
    const struct {
        int mode;
        QStringList persons;
        int families;
    } cases[] = {
        {1, twoGenerations, 3},   // the parents', the root's two
        {2, threeGenerations, 6}, // and the grandparents', the son's
        {0, all, 9},              // and the great-grandfather's, the father's second, the grandson's
        {5, all, 9},              // an unknown code collects everything
        {-1, all, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const auto scene = build(QStringLiteral("Root"), c.mode);
        bool twice = false;
        EXPECT_EQ(personNames(*scene, &twice), sorted(c.persons));
        EXPECT_FALSE(twice);
        // What is not a person is a family, so the subtraction counts the families: mode 1 has 13
        // objects, and 13 - 10 persons leaves 3.
        EXPECT_EQ(int(scene->objects.size()) - c.persons.size(), c.families);
        // A repeated object ID would share one key and leave the map smaller than the list, so
        // equal sizes show that each object has an ID of its own.
        EXPECT_EQ(scene->indexOfObjectID.size(), qsizetype(scene->objects.size()));
        // Fatal, because the next lines read trees[0] and would go out of range on an empty list.
        ASSERT_EQ(scene->trees.size(), 1);
        EXPECT_EQ(scene->trees[0].rootPerson, people.value(QStringLiteral("Root")));
        EXPECT_EQ(scene->trees[0].objectCount, int(scene->objects.size()));
        EXPECT_EQ(scene->trees[0].personCount, c.persons.size());
        ASSERT_EQ(scene->rootIndex, 0);
        EXPECT_EQ(scene->objects[0]->treeObjectType(), VirtualTreeObject::RootPersonType);
        EXPECT_EQ(nameOf(*scene->objects[0]), QStringLiteral("Root"));
        EXPECT_TRUE(overlaps(*scene).isEmpty()) << overlaps(*scene).join(' ').toStdString();
    }
}

// Turns each link into a line of text and compares the whole set. Partner links run from the
// person to the family and child links from the family to the child, so the types at both ends are
// checked along the way.
TEST_F(VirtualTreeBuilderTest, LinksJoinPartnersAndChildrenThroughTheirFamily)
{
    makeFamily();
    const auto scene = build(QStringLiteral("Root"), 1);
    // partner → family, family → child, each with how the child belongs
    QSet<QString> links;
    for (const VirtualTreeLink& link : scene->links) {
        const VirtualTreeObject& from = *scene->objects[size_t(link.from)];
        const VirtualTreeObject& to = *scene->objects[size_t(link.to)];
        if (link.kind == VirtualTreeLink::Partner) {
            EXPECT_EQ(to.treeObjectType(), VirtualTreeObject::FamilyType);
            auto* family = dynamic_cast<const VirtualTreeFamilyObject*>(&to);
            // The marriage year is needed to tell Root's two families apart, as both have the same
            // family name: "Root ~ Arlowe1945" is the one with Wife, "Root ~ Arlowe1960" the one
            // with SecondWife.
            links.insert(nameOf(from) + QStringLiteral(" ~ ") + family->representedFamily()->familyName() +
                         QString::number(family->marriageYear));
        } else {
            EXPECT_EQ(from.treeObjectType(), VirtualTreeObject::FamilyType);
            links.insert(QString::number(dynamic_cast<const VirtualTreeFamilyObject&>(from).marriageYear) + QStringLiteral(" > ") +
                         nameOf(to) + QStringLiteral(" ") + QString::number(int(link.kind)));
        }
        // A link belongs to the upper of the generations it joins. From the 1915 family in
        // generation -1 to Root in generation 0 it is -1; between a partner and their family both
        // ends are equal.
        EXPECT_EQ(link.generation, std::min(from.generation, to.generation));
    }
    const QSet<QString> expected{
        "Root ~ Arlowe1945", "Wife ~ Arlowe1945", "Root ~ Arlowe1960", "SecondWife ~ Arlowe1960",
        "Father ~ Arlowe1915", "Mother ~ Arlowe1915",
        QStringLiteral("1945 > Son %1").arg(int(VirtualTreeLink::Birth)),
        QStringLiteral("1945 > Daughter %1").arg(int(VirtualTreeLink::Birth)),
        QStringLiteral("1945 > Adopted %1").arg(int(VirtualTreeLink::Adopted)),
        QStringLiteral("1915 > Root %1").arg(int(VirtualTreeLink::Birth)),
        QStringLiteral("1915 > Sister %1").arg(int(VirtualTreeLink::Birth)),
        QStringLiteral("1915 > Brother %1").arg(int(VirtualTreeLink::Birth)),
    };
    EXPECT_EQ(links, expected);
    // The set swallows duplicates, so the plain count has to be compared as well: six partner
    // links and six child links, twelve in all. A link made twice would show up here and nowhere
    // else in this test.
    EXPECT_EQ(scene->links.size(), size_t(expected.size()));
}

// Root's parents are second cousins (their grandparents are one couple), and
// Root's grandchildren by its son and its daughter marry each other.
TEST_F(VirtualTreeBuilderTest, PersonsMetTwiceAppearOnceWithEveryConnection)
{
    Person* ggf = person(QStringLiteral("Ggf"), false).get();
    Person* ggm = person(QStringLiteral("Ggm"), true).get();
    Person* a = person(QStringLiteral("A"), false, QStringLiteral("1860")).get();
    Person* b = person(QStringLiteral("B"), true, QStringLiteral("1862")).get();
    Person* x = person(QStringLiteral("X"), true).get();
    Person* y = person(QStringLiteral("Y"), false).get();
    Person* p = person(QStringLiteral("P"), false, QStringLiteral("1890")).get();
    Person* q = person(QStringLiteral("Q"), true, QStringLiteral("1891")).get();
    Person* root = person(QStringLiteral("Root"), false, QStringLiteral("1920")).get();
    Person* w = person(QStringLiteral("W"), true).get();
    Person* s = person(QStringLiteral("S"), false, QStringLiteral("1950")).get();
    Person* d = person(QStringLiteral("D"), true, QStringLiteral("1952")).get();
    Person* s2 = person(QStringLiteral("S2"), true).get();
    Person* d2 = person(QStringLiteral("D2"), false).get();
    Person* g1 = person(QStringLiteral("G1"), false, QStringLiteral("1975")).get();
    Person* g2 = person(QStringLiteral("G2"), true, QStringLiteral("1976")).get();
    Person* z = person(QStringLiteral("Z"), false, QStringLiteral("2000")).get();
    // These two families are kept because they are where the branches meet: the first is reached
    // through both P and Q, the second through both S and D.
    const FamilyRef great = family(ggf, ggm, {a, b});
    family(a, x, {p});
    family(y, b, {q});
    family(p, q, {root});
    family(root, w, {s, d});
    family(s, s2, {g1});
    family(d2, d, {g2});
    const FamilyRef cousins = family(g1, g2, {z});

    // The first pass builds from objects that are not yet saved, the second after reopening. Both
    // must give the same tree, so the expectations are shared.
    for (bool saved : {false, true}) {
        SCOPED_TRACE(saved);
        if (saved) reopen();
        // After reopen() the pointers made above serve only to give their object IDs; the person
        // to build around is fetched anew from the current context.
        const auto scene = VirtualTreeBuilder::build(context.get(), Platform::ref_cast<Person>(context->objectWithID(root->objectID())), {});
        bool twice = false;
        EXPECT_EQ(personNames(*scene, &twice),
                  sorted({"Ggf", "Ggm", "A", "B", "X", "Y", "P", "Q", "Root", "W", "S", "D", "S2", "D2", "G1", "G2", "Z"}));
        EXPECT_FALSE(twice);
        // Seventeen persons and the eight families made above, 25 objects. A person or family
        // added once for each path that leads to it would raise the count.
        EXPECT_EQ(scene->objects.size(), size_t(17 + 8));
        const int greatIndex = scene->indexOf(great->objectID());
        const int cousinsIndex = scene->indexOf(cousins->objectID());
        ASSERT_GE(greatIndex, 0);
        ASSERT_GE(cousinsIndex, 0);
        // Counts links in one direction only, so the order of the arguments matters: person then
        // family for a partner, family then person for a child.
        auto count = [&](int from, int to) {
            return std::count_if(scene->links.begin(), scene->links.end(), [&](const VirtualTreeLink& l) { return l.from == from && l.to == to; });
        };
        // The great-grandparents' family reaches both grandparents.
        EXPECT_EQ(count(greatIndex, scene->indexOf(a->objectID())), 1);
        EXPECT_EQ(count(greatIndex, scene->indexOf(b->objectID())), 1);
        // The cousins' family joins both cousins and reaches their child once.
        EXPECT_EQ(count(scene->indexOf(g1->objectID()), cousinsIndex), 1);
        EXPECT_EQ(count(scene->indexOf(g2->objectID()), cousinsIndex), 1);
        EXPECT_EQ(count(cousinsIndex, scene->indexOf(z->objectID())), 1);
        // Root is 0, S and D are 1, G1 and G2 are 2, so Z is 3 whichever of the two branches is
        // followed.
        EXPECT_EQ(scene->objects[size_t(scene->indexOf(z->objectID()))]->generation, 3);
        // Every family has two partners: sixteen partner links and ten child links.
        EXPECT_EQ(scene->links.size(), size_t(26));
        EXPECT_TRUE(overlaps(*scene).isEmpty()) << overlaps(*scene).join(' ').toStdString();
    }
}

// Repeats all position checks for three person representations, since their sizes differ and the
// spacing must still keep the same order.
TEST_F(VirtualTreeBuilderTest, GenerationsStandOnLevelsInTheTreesOrder)
{
    makeFamily();
    for (int representation : {0, 1, 2}) {
        SCOPED_TRACE(representation);
        VirtualTreeLayoutOptions options;
        options.personObjectRepresentation = representation;
        const auto scene = build(QStringLiteral("Root"), 0, options);
        const QMap<QString, int> generations{{"Ggf", -3}, {"Gf1", -2}, {"Gm2", -2}, {"Father", -1}, {"StepMother", -1},
                                             {"Root", 0},  {"Sister", 0}, {"SecondWife", 0}, {"Son", 1}, {"DaughterInLaw", 1},
                                             {"Adopted", 1}, {"Grandson", 2}, {"GreatGrandson", 3}};
        for (auto it = generations.begin(); it != generations.end(); ++it)
            EXPECT_EQ(object(*scene, it.key()).generation, it.value()) << it.key().toStdString();

        // One height per generation, ancestors above; each family below its
        // partners' row and above the next.
        QMap<int, float> rowY;
        // The first person met in a generation sets the height of its row and the others are
        // compared with it. Families are left out because they stand between the rows.
        for (const auto& o : scene->objects) {
            if (o->treeObjectType() == VirtualTreeObject::FamilyType) continue;
            if (!rowY.contains(o->generation)) rowY.insert(o->generation, o->position.y());
            else {
                EXPECT_FLOAT_EQ(rowY.value(o->generation), o->position.y());
            }
        }
        // QMap iterates by ascending key, so the step goes from an older generation to the next
        // younger one, and y must fall each time. The loop condition looks one entry ahead and
        // therefore needs a map with at least one row.
        for (auto it = rowY.begin(); std::next(it) != rowY.end(); ++it) EXPECT_GT(it.value(), std::next(it).value());
        for (const auto& o : scene->objects) {
            if (o->treeObjectType() != VirtualTreeObject::FamilyType) continue;
            EXPECT_LT(o->position.y(), rowY.value(o->generation));
            // Asks first, because value() returns 0 for a missing key and the comparison would
            // then be against a row that does not exist.
            if (rowY.contains(o->generation + 1)) {
                EXPECT_GT(o->position.y(), rowY.value(o->generation + 1));
            }
        }

        // These rows are narrow: they stay nearly straight, left to right.
        auto leftOf = [&](const char* a, const char* b) {
            EXPECT_LT(object(*scene, QLatin1String(a)).position.x(), object(*scene, QLatin1String(b)).position.x()) << a << " " << b;
        };
        leftOf("Sister", "Brother"); // siblings in birth order, left of the root
        leftOf("Brother", "Root");
        leftOf("Root", "Wife");      // partners to the right in marriage order
        leftOf("Wife", "SecondWife");
        leftOf("Son", "Daughter");   // children in birth order
        leftOf("Daughter", "Adopted");
        leftOf("Father", "Mother");
        leftOf("StepMother", "Father"); // a father's further partners on his outer side
        // Each family between its partners.
        for (const auto& o : scene->objects) {
            auto* family = dynamic_cast<const VirtualTreeFamilyObject*>(o.get());
            if (!family) continue;
            const FamilyRef f = family->representedFamily();
            // The families of Ggf and of Grandson have one partner, so there is no pair to stand
            // between.
            if (!f->man() || !f->woman()) continue;
            const float a = object(*scene, dynamic_cast<Person*>(f->man().get())->firstName()).position.x();
            const float b = object(*scene, dynamic_cast<Person*>(f->woman().get())->firstName()).position.x();
            // The man is not always on the left: Father stands right of StepMother but left of
            // Mother. Taking the smaller and the larger x makes the check hold for either order.
            EXPECT_GT(o->position.x(), std::min(a, b));
            EXPECT_LT(o->position.x(), std::max(a, b));
        }
        EXPECT_TRUE(overlaps(*scene).isEmpty()) << overlaps(*scene).join(' ').toStdString();
        for (const auto& o : scene->objects) {
            // The object's own extent counts, not just its centre. The 1e-4 allows for float
            // rounding where an object itself defines the edge of the scene.
            EXPECT_GE(o->position.x() - o->halfExtents.x(), scene->boundsMin.x() - 1e-4f);
            EXPECT_LE(o->position.y() + o->halfExtents.y(), scene->boundsMax.y() + 1e-4f);
        }
    }
}

// Compares four builds of one family: two from the same context, one after reopening and one from
// a second store. Positions are compared with QVector3D's exact equality, so even a small drift
// caused by a different order of calculation fails.
TEST_F(VirtualTreeBuilderTest, TheSameTreeGivesTheSameLayout)
{
    makeFamily();
    // Copies the positions out by object ID, so the scene can go away at the end of the statement
    // that built it.
    auto positions = [&](const VirtualTreeScene& scene) {
        QMap<qint64, QVector3D> out;
        for (const auto& o : scene.objects) out.insert(o->objectID, o->position);
        return out;
    };
    // For comparing across stores, where the test does not rely on equal object IDs. Labels must
    // be unique within the scene, as a second object with the same label would overwrite the
    // first; the check reports that.
    auto byLabel = [&](const VirtualTreeScene& scene) {
        QMap<QString, QVector3D> out;
        for (const auto& o : scene.objects) {
            EXPECT_FALSE(out.contains(label(*o)));
            out.insert(label(*o), o->position);
        }
        return out;
    };
    const auto first = positions(*build(QStringLiteral("Root"), 0));
    EXPECT_EQ(positions(*build(QStringLiteral("Root"), 0)), first);
    // Taken before people is cleared, because the ID is the one thing needed to find Root again
    // after reopening.
    const qint64 rootID = people.value(QStringLiteral("Root"))->objectID();
    people.clear();
    // Read from the file instead of the unsaved objects.
    reopen();
    const auto fromFile = VirtualTreeBuilder::build(context.get(), Platform::ref_cast<Person>(context->objectWithID(rootID)), {});
    EXPECT_EQ(positions(*fromFile), first);
    const QMap<QString, QVector3D> firstByLabel = byLabel(*fromFile);

    // A second store made with the same content.
    context = std::make_unique<Platform::ManagedObjectContext>(orvantaModel());
    ASSERT_TRUE(context->openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("again.sqlite")),
                                   Platform::ManagedObjectContext::OpenMode::CreateIfMissing));
    makeFamily();
    // By now people holds the persons of the second store, filled by the makeFamily() call above,
    // so this build reads nothing from the first one.
    EXPECT_EQ(byLabel(*build(QStringLiteral("Root"), 0)), firstByLabel);
}

// The saved rows are read from the file and the unsaved changes laid over
// them: a new child, a child taken out of its family, a changed marriage
// date and a deleted person all show before the tree is saved.
TEST_F(VirtualTreeBuilderTest, UnsavedChangesShowBeforeTheyAreSaved)
{
    makeFamily();
    // Only names and IDs are carried across reopen(). The map people is emptied before it and
    // filled afterwards with the same persons as the new context knows them.
    QMap<QString, qint64> ids;
    for (auto it = people.begin(); it != people.end(); ++it) ids.insert(it.key(), it.value()->objectID());
    people.clear();
    reopen();
    for (auto it = ids.begin(); it != ids.end(); ++it)
        people.insert(it.key(), Platform::ref_cast<Person>(context->objectWithID(it.value())));
    // Shows that the starting point is purely what was saved; otherwise the comparison after the
    // edits would not prove that unsaved changes were added to it.
    ASSERT_FALSE(context->hasChanges());
    EXPECT_EQ(personNames(*build(QStringLiteral("Root"), 1)),
              sorted({"Root", "Wife", "SecondWife", "Son", "Daughter", "Adopted", "Father", "Mother", "Sister", "Brother"}));

    // Born in 1951, between Son in 1950 and Daughter in 1952, so the new child has to be sorted
    // into the middle of the row and cannot simply be appended.
    const Ref<Person> newChild = person(QStringLiteral("NewChild"), true, QStringLiteral("1951"));
    const Ref<Person> root = people.value(QStringLiteral("Root"));
    FamilyRef first, second;
    for (const FamilyRef& f : PersonRelatives::familiesWithPersonAsParent(root.get()))
        (f->partnerForPerson(root.get()) == people.value(QStringLiteral("Wife")) ? first : second) = f;
    ASSERT_TRUE(first && second);
    first->addChildToFamily(newChild.get());
    const FamilyRef parents = PersonRelatives::familiesWithPersonAsChild(root.get()).value(0);
    ASSERT_TRUE(parents->removeChild(people.value(QStringLiteral("Brother")).get()));
    // The date moves from 1960 to 1940 and so before the marriage of 1945, which must swap the two
    // wives in Root's row.
    FamilyDates::setMarriageDate(second.get(), QStringLiteral("1940"));
    ASSERT_TRUE(context->deleteObject(people.value(QStringLiteral("Mother")).get()));
    ASSERT_TRUE(context->hasChanges());

    const auto scene = build(QStringLiteral("Root"), 1);
    // Brother is gone because he was reached through the parents' family alone, and Mother because
    // she was deleted. Sister stays: that family still exists, with Father as its partner.
    EXPECT_EQ(personNames(*scene), sorted({"Root", "Wife", "SecondWife", "Son", "NewChild", "Daughter", "Adopted", "Father", "Sister"}));
    auto x = [&](const char* name) { return object(*scene, QLatin1String(name)).position.x(); };
    EXPECT_LT(x("Son"), x("NewChild"));
    EXPECT_LT(x("NewChild"), x("Daughter"));
    EXPECT_LT(x("SecondWife"), x("Wife")); // now the first marriage
    const int parentsIndex = scene->indexOf(parents->objectID());
    ASSERT_GE(parentsIndex, 0);
    // The family outlives the deleted Mother, but her partner link must not: Father's is the one
    // that remains.
    EXPECT_EQ(std::count_if(scene->links.begin(), scene->links.end(),
                            [&](const VirtualTreeLink& l) { return l.to == parentsIndex && l.kind == VirtualTreeLink::Partner; }),
              1);
    EXPECT_TRUE(overlaps(*scene).isEmpty());
}

// Imported trees can be inconsistent: a person who is its own grandparent,
// a partner who is also a child of the same family, a family without
// partners. Every build ends, and holds each person once, without overlaps.
TEST_F(VirtualTreeBuilderTest, InconsistentTreesStillBuild)
{
    Person* a = person(QStringLiteral("A"), false, QStringLiteral("1900")).get();
    Person* b = person(QStringLiteral("B"), true, QStringLiteral("1901")).get();
    Person* c = person(QStringLiteral("C"), false).get();
    Person* d = person(QStringLiteral("D"), true).get();
    Person* e = person(QStringLiteral("E"), false).get();
    Person* f = person(QStringLiteral("F"), true).get();
    family(c, b, {a});          // A's parents C and B
    family(a, d, {c});          // ... and A is C's father
    const FamilyRef own = family(a, f, {e});
    own->addChildToFamily(f);   // refused: F is a partner here
    family(nullptr, nullptr, {a, e}); // a family of children only

    // The families above form a loop: going up from A leads to C and from C back to A. A walk over
    // the relatives has to remember whom it has met, or it would not end, and the generation
    // numbers would keep growing.
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        for (Person* root : {a, c, e}) {
            const auto scene = VirtualTreeBuilder::build(context.get(), PersonRef(root), {mode});
            bool twice = false;
            // Called for the flag alone; which persons belong to each of these modes is not
            // checked here.
            personNames(*scene, &twice);
            EXPECT_FALSE(twice);
            EXPECT_EQ(nameOf(*scene->objects[0]), root->firstName());
            EXPECT_TRUE(overlaps(*scene).isEmpty()) << overlaps(*scene).join(' ').toStdString();
            // The name check covers persons only. Comparing the number of distinct IDs with the
            // number of objects finds repeated families as well.
            QSet<qint64> ids;
            for (const auto& o : scene->objects) ids.insert(o->objectID);
            EXPECT_EQ(ids.size(), qsizetype(scene->objects.size()));
        }
    }
    const auto scene = VirtualTreeBuilder::build(context.get(), PersonRef(a), {});
    EXPECT_EQ(personNames(*scene), sorted({"A", "B", "C", "D", "E", "F"}));
}

TEST_F(VirtualTreeBuilderTest, NoRootOrNoPersonsGiveAnEmptyTree)
{
    // The cast gives both entries of the braced list one type; with a bare nullptr the loop could
    // not deduce what it iterates over. A null person gives an empty scene with or without a
    // context.
    for (Platform::ManagedObjectContext* given : {context.get(), static_cast<Platform::ManagedObjectContext*>(nullptr)}) {
        const auto scene = VirtualTreeBuilder::build(given, PersonRef(), {});
        EXPECT_TRUE(scene->objects.empty());
        EXPECT_TRUE(scene->links.empty());
        EXPECT_TRUE(scene->trees.isEmpty());
        // -1 stands for no root, since 0 is the index of the root in a scene that has one.
        EXPECT_EQ(scene->rootIndex, -1);
        EXPECT_TRUE(scene->indexOfObjectID.isEmpty());
    }
    // A deleted person is no tree either.
    const Ref<Person> gone = person(QStringLiteral("Gone"), false);
    ASSERT_TRUE(context->deleteObject(gone.get()));
    // The Ref still holds the object after its deletion, so the person passed here is not null:
    // the builder has to notice that it was deleted.
    EXPECT_TRUE(VirtualTreeBuilder::build(context.get(), gone, {})->objects.empty());

    // A person without relatives is a tree of one.
    const Ref<Person> alone = person(QStringLiteral("Alone"), true);
    const auto scene = VirtualTreeBuilder::build(context.get(), alone, {});
    ASSERT_EQ(scene->objects.size(), size_t(1));
    EXPECT_EQ(scene->trees.size(), 1);
    EXPECT_EQ(scene->rootIndex, 0);
    EXPECT_EQ(scene->indexOf(alone->objectID()), 0);
    // With one object the bounds come from its own size, so they have width even though there is
    // no distance between positions.
    EXPECT_TRUE(scene->boundsMin.x() < scene->boundsMax.x());
}

// Covers what a person object copies from its person, first in one scene, and then how the options
// change the sizes of objects in newly built scenes.
TEST_F(VirtualTreeBuilderTest, SnapshotsAndSizesFollowThePersonsAndTheOptions)
{
    makeFamily();
    PersonDates::setDeathDate(people.value(QStringLiteral("Father")).get(), QStringLiteral("1970"));
    people.value(QStringLiteral("Mother"))->setIsBookmarked(true);
    const Ref<Person> unknown = person(QStringLiteral("Unknown"), false);
    family(people.value(QStringLiteral("Brother")).get(), nullptr, {unknown.get()});
    const auto scene = build(QStringLiteral("Root"), 2);
    auto snapshot = [&](const char* name) -> const VirtualTreePersonObject& {
        // The cast is to a reference, so an object that is not a person object throws
        // std::bad_cast and ends the test instead of giving a null pointer.
        return dynamic_cast<const VirtualTreePersonObject&>(object(*scene, QLatin1String(name)));
    };
    EXPECT_EQ(snapshot("Father").name, QStringLiteral("Father Arlowe"));
    // Birth and death are joined by an en dash, U+2013. With a birth date alone the text is a star
    // and the year, as for Son below.
    EXPECT_EQ(snapshot("Father").lifeYears, QStringLiteral("1890\u20131970"));
    EXPECT_TRUE(snapshot("Father").dead);
    EXPECT_FALSE(snapshot("Father").female);
    EXPECT_EQ(snapshot("Father").birthYear, 1890);
    EXPECT_EQ(snapshot("Son").lifeYears, QStringLiteral("* 1950"));
    // No death date was set for Gf1, born in 1860; the flag follows from the birth year. Son, born
    // in 1950 and also without a death date, is not marked dead.
    EXPECT_TRUE(snapshot("Gf1").dead);   // older than anyone lives
    EXPECT_FALSE(snapshot("Son").dead);
    EXPECT_TRUE(snapshot("Mother").female);
    EXPECT_TRUE(snapshot("Mother").bookmarked);
    // Lines: the father's ancestors paternal, the mother's maternal.
    EXPECT_EQ(snapshot("Father").line, 1);
    EXPECT_EQ(snapshot("Gm1").line, 1);
    EXPECT_EQ(snapshot("Mother").line, 2);
    EXPECT_EQ(snapshot("Gf2").line, 2);
    EXPECT_EQ(snapshot("Root").line, 0);
    EXPECT_EQ(snapshot("Son").line, 0);
    // The brother's child is no relative the mode collects.
    EXPECT_EQ(scene->indexOf(unknown->objectID()), -1);

    // A renamed person's snapshot follows.
    people.value(QStringLiteral("Son"))->setFirstName(QStringLiteral("Sonny"));
    // The lookup hands out a const reference, while refreshing writes to the object. The scene is
    // not rebuilt: the same object takes over the new name. The key in people is still "Son".
    auto& son = const_cast<VirtualTreePersonObject&>(snapshot("Son"));
    VirtualTreeBuilder::refreshPersonSnapshot(son);
    EXPECT_EQ(son.name, QStringLiteral("Sonny Arlowe"));

    // Sizes by representation; bookmarked ones half as large again on request.
    const struct {
        int persons, families;
        bool enlarge;
    } cases[] = {{0, 1, false}, {1, 0, false}, {2, 2, true}, {0, 2, true}};
    // Empty in the first round, where there is no earlier size to compare with.
    std::optional<QVector3D> previous;
    for (const auto& c : cases) {
        VirtualTreeLayoutOptions options;
        options.personObjectRepresentation = c.persons;
        options.familyObjectRepresentation = c.families;
        options.enlargeBookmarkedPersons = c.enlarge;
        options.enlargeBookmarkedFamilies = c.enlarge;
        const auto sized = build(QStringLiteral("Root"), 1, options);
        // Father is not bookmarked and Mother is, both from the setup above, so this pair shows
        // the effect of enlarging within one scene.
        const QVector3D plain = object(*sized, QStringLiteral("Father")).halfExtents;
        const QVector3D marked = object(*sized, QStringLiteral("Mother")).halfExtents;
        EXPECT_GT(plain.x(), 0);
        // The factor applies to the half extents on all three axes: a half extent of 2 would
        // become 3. Without the option a bookmark leaves the size alone.
        EXPECT_EQ(marked, c.enlarge ? plain * 1.5f : plain);
        // Compares representation 1 with 0 and then 2 with 1. The last case returns to 0 and is
        // left out.
        if (previous && c.persons != 0) {
            EXPECT_NE(plain, *previous);
        }
        previous = plain;
        EXPECT_TRUE(overlaps(*sized).isEmpty()) << overlaps(*sized).join(' ').toStdString();
    }
}

// Sixty children make a row far wider than the rest: it curves round the
// axis but never closes, and its neighbours still keep clear.
TEST_F(VirtualTreeBuilderTest, AWideGenerationCurvesRoundTheAxis)
{
    Person* root = person(QStringLiteral("Root"), false, QStringLiteral("1900")).get();
    Person* wife = person(QStringLiteral("Wife"), true).get();
    const FamilyRef f = family(root, wife);
    // The children are born from 1920 to 1979, one each year, and alternate in sex. With two
    // partners and one family this makes the 63 objects expected below.
    for (int i = 0; i < 60; ++i)
        f->addChildToFamily(person(QStringLiteral("Child%1").arg(i), i % 2, QString::number(1920 + i)).get());
    const auto scene = VirtualTreeBuilder::build(context.get(), people.value(QStringLiteral("Root")), {});
    ASSERT_EQ(scene->objects.size(), size_t(63));
    EXPECT_TRUE(overlaps(*scene).isEmpty()) << overlaps(*scene).join(' ').toStdString();

    QVector3D centroid;
    float minZ = 1e9f, maxZ = -1e9f;
    std::vector<double> angles;
    for (const auto& o : scene->objects) {
        if (o->generation != 1) continue;
        // Adds up the mean position of the row on the ground plane, with y left at 0. Dividing by
        // 60 is right only while generation 1 holds exactly the sixty children made above.
        centroid += QVector3D(o->position.x(), 0, o->position.z()) / 60;
        minZ = std::min(minZ, o->position.z());
        maxZ = std::max(maxZ, o->position.z());
    }
    for (const auto& o : scene->objects)
        if (o->generation == 1) angles.push_back(std::atan2(o->position.x() - centroid.x(), o->position.z() - centroid.z()));
    // Back from the front plane, where the root stands, deep rather than flat.
    EXPECT_NEAR(object(*scene, QStringLiteral("Root")).position.z(), 0.f, 1e-4f);
    // The front plane is z = 0 and the row reaches back from it into negative z; the 1e-4 covers
    // rounding.
    EXPECT_LE(maxZ, 1e-4f);
    EXPECT_GT(maxZ - minZ, 10.0f);
    // In birth order round the ring, and short of a full turn: one gap is
    // wider than every other step.
    std::vector<double> steps;
    // The index wraps, so sixty angles give sixty steps, the last one from the youngest child back
    // to the eldest. A step across the point where atan2 jumps from pi to -pi comes out negative
    // and gets a full turn added: from 3.1 to -3.1 is -6.2, which becomes about 0.083.
    for (size_t i = 0; i < angles.size(); ++i) {
        double step = angles[(i + 1) % angles.size()] - angles[i];
        while (step < 0) step += 2 * M_PI;
        steps.push_back(step);
    }
    const auto widest = std::max_element(steps.begin(), steps.end());
    // The widest step must be the last, at index 59, the opening between the two ends of the row.
    // A child out of order would give a backward step, which becomes nearly a full turn and would
    // be the widest somewhere else.
    EXPECT_EQ(widest - steps.begin(), long(steps.size()) - 1);
    for (auto it = steps.begin(); it != widest; ++it) EXPECT_LT(*it, *widest / 2);

    // The root's row of three stays a flat arc.
    const QVector3D a = object(*scene, QStringLiteral("Root")).position, b = object(*scene, QStringLiteral("Wife")).position;
    // Flat means that the two differ in depth by less than a fifth of their sideways distance.
    EXPECT_LT(std::abs(a.z() - b.z()), 0.2f * std::abs(a.x() - b.x()));
}

// A tree another program exported, built around a person of its middle
// generations with every generation.
TEST_F(VirtualTreeBuilderTest, ARealTreeBuildsWithoutOverlaps)
{
    QFile file(QDir(RealGedcomFiles::folder()).filePath(QStringLiteral("tudor.ged")));
    // The file is optional, so a missing one skips the test, while a file that is there but cannot
    // be opened is a failure.
    if (!file.exists()) GTEST_SKIP() << "no real GEDCOM files beside the project";
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    GedcomImporter importer(*context);
    // Leaves saving to the explicit save() below, which stores the imported tree in one go before
    // the builds read it.
    importer.setSaveWhileImporting(false);
    importer.setShouldImportMedia(false);
    const Platform::Error error = importer.importData(file.readAll(), Testing::testRoot());
    ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
    ASSERT_TRUE(context->save());

    // The person whose tree of every generation is largest.
    Platform::FetchRequest request(QStringLiteral("Person"));
    const QList<Platform::ManagedObjectRef> persons = context->executeFetchRequest(request);
    ASSERT_FALSE(persons.isEmpty());
    PersonRef best;
    size_t most = 0;
    for (const auto& p : persons) {
        const PersonRef person = Platform::ref_cast<Person>(p);
        // Considers only persons with both a parents' family and children, so the chosen root has
        // generations above and below. It also saves a full build for each person passed over.
        if (PersonRelatives::familiesWithPersonAsChild(person.get()).isEmpty() || PersonRelatives::allChildren(person.get()).isEmpty()) continue;
        const size_t count = VirtualTreeBuilder::build(context.get(), person, {})->objects.size();
        // The strict comparison keeps the first of several equally large trees. The comma joins
        // both assignments under the one condition, so most and best change together.
        if (count > most) most = count, best = person;
    }
    ASSERT_TRUE(best);
    // Guards the checks below against passing on a tree too small to put the layout to the test.
    // The count includes families.
    EXPECT_GT(most, size_t(40));
    for (int representation : {0, 1, 2}) {
        VirtualTreeLayoutOptions options;
        options.personObjectRepresentation = representation;
        options.familyObjectRepresentation = representation;
        options.enlargeBookmarkedPersons = true;
        const auto scene = VirtualTreeBuilder::build(context.get(), best, options);
        EXPECT_TRUE(overlaps(*scene).isEmpty()) << overlaps(*scene).join(' ').toStdString();
        QSet<qint64> ids;
        for (const auto& o : scene->objects) {
            EXPECT_FALSE(ids.contains(o->objectID));
            ids.insert(o->objectID);
            // The objects lie next to each other in a vector and o is a reference into it, so the
            // difference of the addresses is the index. With a copy of the element in the loop
            // this would not work.
            EXPECT_EQ(scene->indexOf(o->objectID), int(&o - &scene->objects.front()));
        }
        for (const VirtualTreeLink& link : scene->links) {
            // Fatal, so that a link pointing past the end stops the test. Taking the larger index
            // checks both ends at once.
            ASSERT_LT(size_t(std::max(link.from, link.to)), scene->objects.size());
            EXPECT_NE(link.from, link.to);
        }
        // One row per generation, ancestors above.
        std::map<int, float> rowY;
        for (const auto& o : scene->objects)
            if (o->treeObjectType() != VirtualTreeObject::FamilyType) {
                // emplace does not overwrite: for a generation already present it returns the
                // stored height and false, and the person is then compared with that height.
                const auto [it, isNew] = rowY.emplace(o->generation, o->position.y());
                if (!isNew) {
                    EXPECT_FLOAT_EQ(it->second, o->position.y());
                }
            }
        // At least four rows of persons are needed, so that the order of the generations is tested
        // over several steps.
        EXPECT_GT(rowY.size(), size_t(3));
        for (auto it = rowY.begin(); std::next(it) != rowY.end(); ++it) EXPECT_GT(it->second, std::next(it)->second);
    }
}

} // namespace VirtualTreeBuilderTestFile
