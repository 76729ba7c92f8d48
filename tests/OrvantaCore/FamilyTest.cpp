/*
 * Checks how families tie persons together as partners and children, and what is derived from
 * those ties: names, lists of relatives, marital state and change notices. Persons and families
 * are built through the FamilyTest helpers in the context of TreeFixture, then examined both
 * through Family and PersonRelatives and through value keys. Children hang on child relations that
 * carry a type, while partners are linked directly, so removing a person or a family has to tidy
 * up both kinds of link. Expected lists are written as first names or family names, and their
 * order is part of what is tested.
 */
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QObject>
#include <gtest/gtest.h>

#include "TreeFixture.h"

using namespace Platform;

namespace FamilyTestSupport {

// Builds the persons and families for the tests, always through the context, so that relationships
// and notices behave as they do for stored objects.
class FamilyTest : public TreeFixture {
protected:
    Ref<Person> person(const QString& first, const QString& last, bool female = false)
    {
        Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        // The helper returns a value, and the ASSERT macros work only in functions returning void.
        // So the failure is recorded here and a null reference is handed back.
        EXPECT_TRUE(p);
        if (!p) return p;
        p->setFirstName(first);
        p->setLastName(last);
        p->setIsFemale(female);
        return p;
    }

    FamilyRef family(Person* man, Person* woman)
    {
        FamilyRef f(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
        EXPECT_TRUE(f);
        if (!f) return f;
        // A null partner is left unset, which gives a family with one partner or none.
        if (man) f->setMan(man);
        if (woman) f->setWoman(woman);
        return f;
    }

    // The marriage date cache as the family's events would write it.
    static void setMarriageDate(Family* f, int year)
    {
        // Writes the cache directly, so tests about order need no marriage events. Day and time
        // are fixed, so only the year decides the order.
        f->setValueForKey(QDateTime(QDate(year, 6, 1), QTime(12, 0), Qt::UTC), QStringLiteral("cached_marriageDateAsDate"));
    }
};

// First names, to compare lists briefly.
template <class List>
QStringList names(const List& objects)
{
    QStringList out;
    for (const auto& o : objects) out << o->valueForKey(QStringLiteral("firstName")).toString();
    return out;
}

QStringList namesOfVariant(const QVariant& value)
{
    QStringList out;
    for (const QVariant& v : value.toList()) {
        // An entry that holds no object shows up as "?". Skipping it would shorten the list and
        // hide which entry was wrong.
        KeyValueCoding* o = kvcFromVariant(v);
        out << (o ? o->valueForKey(QStringLiteral("firstName")).toString() : QStringLiteral("?"));
    }
    return out;
}

QStringList familyNames(const QList<FamilyRef>& families)
{
    QStringList out;
    for (const FamilyRef& f : families) out << f->familyName();
    return out;
}

} // namespace FamilyTestSupport

using FamilyTestSupport::FamilyTest;
using FamilyTestSupport::familyNames;
using FamilyTestSupport::names;
using FamilyTestSupport::namesOfVariant;

// The children are added as Carl, Anna, Bert, which is neither alphabetical nor the order in which
// they were created. Only a stored order can give that list back after reopening.
TEST_F(FamilyTest, ChildrenKeepTheirOrderAndTypesAcrossSaving)
{
    auto john = person("John", "Smith");
    auto mary = person("Mary", "Miller", true);
    auto f = family(john.get(), mary.get());
    auto anna = person("Anna", "Smith", true);
    auto bert = person("Bert", "Smith");
    auto carl = person("Carl", "Smith");

    ASSERT_TRUE(f->addChildToFamily(carl.get()));
    ASSERT_TRUE(f->addChildToFamily(anna.get(), ChildRelationTypeAdopted));
    ASSERT_TRUE(f->addChildToFamily(bert.get(), ChildRelationTypeFoster));
    // Adding again answers the existing relation and changes nothing.
    ChildRelationRef again = f->addChildToFamily(anna.get(), ChildRelationTypeStep);
    ASSERT_TRUE(again);
    // The second call asked for a step relation, but the existing adopted one is returned
    // untouched. Changing the type needs setType on the relation.
    EXPECT_EQ(again->type(), ChildRelationTypeAdopted);

    EXPECT_EQ(names(f->allChildsInFamily()), QStringList({"Carl", "Anna", "Bert"}));
    EXPECT_EQ(names(f->allParentsInFamily()), QStringList({"John", "Mary"}));
    // Partners come first, man before woman, followed by the children in their family order.
    EXPECT_EQ(names(f->allPersonsInFamily()), QStringList({"John", "Mary", "Carl", "Anna", "Bert"}));
    EXPECT_EQ(f->stringWithAllChildNames(), QStringLiteral("Carl Smith, Anna Smith, Bert Smith"));
    EXPECT_EQ(f->valueForKey("stringWithAllChildNames").toString(), f->stringWithAllChildNames());

    // Only the id is kept, since the family has to be read afresh from the reopened store.
    const qint64 familyID = f->objectID();
    reopen();
    FamilyRef reread(dynamic_cast<Family*>(context->objectWithID(familyID).get()));
    ASSERT_TRUE(reread);
    EXPECT_EQ(names(reread->allChildsInFamily()), QStringList({"Carl", "Anna", "Bert"}));
    QList<qint64> types;
    // The type belongs to the relation and not to the child, so it is fetched from the family for
    // each child. Carl was added without a type and reads as biological.
    for (const auto& c : reread->allChildsInFamily()) types << reread->childRelationForChild(c.get())->type();
    EXPECT_EQ(types, QList<qint64>({ChildRelationTypeBiological, ChildRelationTypeAdopted, ChildRelationTypeFoster}));
}

// Each refusal returns a null relation. The final count shows that the refused calls left nothing
// behind in the family.
TEST_F(FamilyTest, AddingAChildRefusesWhatCannotBeAChild)
{
    auto john = person("John", "Smith");
    auto f = family(john.get(), nullptr);
    auto place = context->insertNewObject(QStringLiteral("Place"));

    EXPECT_FALSE(f->addChildToFamily(nullptr));
    EXPECT_FALSE(f->addChildToFamily(place.get()));
    EXPECT_FALSE(f->addChildToFamily(john.get())); // a partner is no child of the same family

    // A second context with its own store: a person from there must not be linked into a family of
    // this one.
    ManagedObjectContext other(orvantaModel());
    ASSERT_TRUE(other.openStore(QDir(Testing::testRoot()).filePath("other.sqlite"),
                                ManagedObjectContext::OpenMode::CreateIfMissing));
    auto stranger = other.insertNewObject(QStringLiteral("Person"));
    EXPECT_FALSE(f->addChildToFamily(stranger.get()));

    // An unknown type reads as biological; setType refuses unknown types.
    auto kid = person("Kid", "Smith");
    // The two entry points treat an unknown type differently. Adding with 42 still makes a
    // relation, with the biological type, while setType(7) is ignored and the step type set just
    // before stays.
    ChildRelationRef relation = f->addChildToFamily(kid.get(), 42);
    ASSERT_TRUE(relation);
    EXPECT_EQ(relation->type(), ChildRelationTypeBiological);
    relation->setType(ChildRelationTypeStep);
    relation->setType(7);
    EXPECT_EQ(relation->type(), ChildRelationTypeStep);
    EXPECT_EQ(ChildRelation::keyForType(ChildRelationTypeStep), QStringLiteral("_ChildRelationType_Step"));
    // Of all the calls above only one succeeded, so exactly one relation exists.
    EXPECT_EQ(f->countForKey("childRelations"), 1);
}

// The name joins the partners' trimmed last names with " & ". Equal names appear once and empty
// ones are left out. The family's last name is the man's, or the woman's if he has none.
TEST_F(FamilyTest, NamesComeFromThePartnersLastNames)
{
    struct Case {
        // A null pointer means there is no partner, while an empty string means a partner without
        // a last name. Both must lead to the same family name.
        const char* manLast;     // nullptr: no man
        const char* womanLast;   // nullptr: no woman
        const char* familyName;
        const char* familyLastName;
    } cases[] = {
        {"Smith", "Miller", "Smith & Miller", "Smith"},
        {"Smith", "Smith", "Smith", "Smith"},
        {"Smith", "", "Smith", "Smith"},
        {"", "Miller", "Miller", "Miller"},
        {nullptr, "Miller", "Miller", "Miller"},
        {" Smith ", nullptr, "Smith", "Smith"},
        {nullptr, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        // Names the failing pair in the output; a missing partner shows as "-".
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(c.manLast ? c.manLast : "-", c.womanLast ? c.womanLast : "-").toStdString());
        auto man = c.manLast ? person("M", c.manLast) : Ref<Person>();
        auto woman = c.womanLast ? person("W", c.womanLast, true) : Ref<Person>();
        auto f = family(man.get(), woman.get());
        EXPECT_EQ(f->familyName(), QString::fromUtf8(c.familyName));
        EXPECT_EQ(f->valueForKey("familyName").toString(), QString::fromUtf8(c.familyName));
        EXPECT_EQ(f->valueForKey("familyLastName").toString(), QString::fromUtf8(c.familyLastName));
        // A family without any name is still described by something readable, the localized name
        // of its entity.
        if (*c.familyName) EXPECT_EQ(f->objectDescription(), QString::fromUtf8(c.familyName));
        else EXPECT_EQ(f->objectDescription(), BaseObject::localizedEntityName("Family"));
    }
}

// Removing someone from a family cuts the link only. The persons stay, and the family counts as
// empty once the last partner or child has gone.
TEST_F(FamilyTest, RemovingPersonsFromAFamilyKeepsThePersons)
{
    auto john = person("John", "Smith");
    auto mary = person("Mary", "Miller", true);
    auto anna = person("Anna", "Smith", true);
    auto stranger = person("Sam", "Other");
    auto f = family(john.get(), mary.get());
    f->addChildToFamily(anna.get());

    EXPECT_FALSE(f->removePersonFromFamily(stranger.get()));
    EXPECT_FALSE(f->removePersonFromFamily(nullptr));
    // John is in this family, but as a partner, so removing him as a child has to be refused.
    EXPECT_FALSE(f->removeChild(john.get()));

    EXPECT_TRUE(f->removePersonFromFamily(anna.get()));
    EXPECT_TRUE(f->allChildsInFamily().isEmpty());
    EXPECT_TRUE(PersonRelatives::familiesWithPersonAsChild(anna.get()).isEmpty());
    // The relation must also be gone when seen from the child, or Anna would keep a link to a
    // family that no longer lists her.
    EXPECT_EQ(anna->countForKey("childRelations"), 0);

    EXPECT_TRUE(f->removePersonFromFamily(john.get()));
    EXPECT_FALSE(f->man());
    EXPECT_EQ(f->woman().get(), mary.get());
    EXPECT_TRUE(PersonRelatives::familiesWithPersonAsParent(john.get()).isEmpty());
    EXPECT_FALSE(john->isDeleted());
    EXPECT_FALSE(anna->isDeleted());
    // Mary is still there, so the family is not empty yet.
    EXPECT_FALSE(f->isEmpty());
    EXPECT_TRUE(f->removePersonFromFamily(mary.get()));
    EXPECT_TRUE(f->isEmpty());
    EXPECT_TRUE(f->valueForKey("isEmpty").toBool());
}

TEST_F(FamilyTest, RemovingAFamilyDropsItsChildRelationsButNotItsPersons)
{
    auto john = person("John", "Smith");
    auto mary = person("Mary", "Miller", true);
    auto anna = person("Anna", "Smith", true);
    auto f = family(john.get(), mary.get());
    // Mary and Anna belong to this second family too, so the test can tell the links of the
    // removed family from those that must survive.
    auto other = family(nullptr, mary.get());
    ChildRelationRef relation = f->addChildToFamily(anna.get());
    other->addChildToFamily(anna.get(), ChildRelationTypeStep);
    ASSERT_TRUE(context->save());

    ASSERT_TRUE(ContextAdditions::removeFamily(*context, f.get()));
    // The relation has no meaning without its family, so it is deleted along with it.
    EXPECT_TRUE(relation->isDeleted());
    for (const auto& p : {john, mary, anna}) EXPECT_FALSE(p->isDeleted());
    // The remaining family has no man, so it is named after Mary alone.
    EXPECT_EQ(familyNames(PersonRelatives::familiesWithPersonAsChild(anna.get())), QStringList({"Miller"}));
    EXPECT_TRUE(PersonRelatives::familiesWithPerson(john.get()).isEmpty());
    // John was Anna's parent only through the removed family. Mary remains, because the second
    // family still links them.
    EXPECT_EQ(names(PersonRelatives::allParents(anna.get())), QStringList({"Mary"}));

    // Deleting a child removes it from its families.
    ASSERT_TRUE(ContextAdditions::removePerson(*context, anna.get()));
    EXPECT_TRUE(other->allChildsInFamily().isEmpty());
    // The relation itself has to go, not just the child's entry in the list.
    EXPECT_EQ(other->countForKey("childRelations"), 0);
    EXPECT_TRUE(context->save());
}

// The representative of a family is the man, then the woman, then a child if there are no
// partners. A family with nobody in it has none.
TEST_F(FamilyTest, PartnersAndRepresentatives)
{
    auto john = person("John", "Smith");
    auto mary = person("Mary", "Miller", true);
    auto kid = person("Kid", "Smith");
    auto f = family(john.get(), mary.get());
    f->addChildToFamily(kid.get());
    EXPECT_EQ(f->partnerForPerson(john.get()).get(), mary.get());
    EXPECT_EQ(f->partnerForPerson(mary.get()).get(), john.get());
    // A child is in the family but has no partner there, so the answer is null.
    EXPECT_FALSE(f->partnerForPerson(kid.get()));
    EXPECT_EQ(f->representativePerson().get(), john.get());

    // A family with only a woman.
    auto single = family(nullptr, mary.get());
    auto daughter = person("Dora", "Miller", true);
    single->addChildToFamily(daughter.get());
    EXPECT_FALSE(single->partnerForPerson(mary.get()));
    EXPECT_EQ(single->representativePerson().get(), mary.get());
    EXPECT_EQ(names(single->allPersonsInFamily()), QStringList({"Mary", "Dora"}));
    EXPECT_EQ(names(PersonRelatives::allParents(daughter.get())), QStringList({"Mary"}));
    // Mary is in two families, but the one without a man adds nobody, not even an empty entry.
    EXPECT_EQ(names(PersonRelatives::allPartners(mary.get())), QStringList({"John"}));

    // A child without parents: the family as child represents it.
    auto orphanage = family(nullptr, nullptr);
    auto orphan = person("Otto", "");
    orphanage->addChildToFamily(orphan.get());
    EXPECT_EQ(orphanage->representativePerson().get(), orphan.get());
    // Otto is a partner nowhere, so the family in which he is a child represents him.
    EXPECT_EQ(PersonRelatives::representativeFamily(orphan.get()).get(), orphanage.get());
    EXPECT_TRUE(PersonRelatives::allParents(orphan.get()).isEmpty());
    EXPECT_TRUE(PersonRelatives::allDirectlyRelatedPersons(orphan.get()).isEmpty());

    auto loner = person("Lone", "Wolf");
    EXPECT_FALSE(PersonRelatives::representativeFamily(loner.get()));
    // Read by key, a missing family must be a value that holds no object.
    EXPECT_FALSE(kvcFromVariant(loner->valueForKey("representativeFamily")));
    EXPECT_FALSE(family(nullptr, nullptr)->representativePerson());
}

// John: child of his parents (made first) and of a foster family; married
// first to Ann (1950), later to Beth (1960), also in an undated family with Cleo.
TEST_F(FamilyTest, RelativesOfAPersonInSeveralFamilies)
{
    auto john = person("John", "Smith");
    auto father = person("Frank", "Smith");
    auto mother = person("Martha", "Jones", true);
    auto foster = person("Fiona", "Keen", true);
    auto ann = person("Ann", "Adams", true);
    auto beth = person("Beth", "Brown", true);
    auto cleo = person("Cleo", "Cole", true);
    auto kid1 = person("Kid1", "Smith");
    auto kid2 = person("Kid2", "Smith");
    auto kid3 = person("Kid3", "Smith");

    // The parents' family is made before the foster family, and the families John belongs to as a
    // child are expected in that order.
    auto parents = family(father.get(), mother.get());
    auto fosterFamily = family(nullptr, foster.get());
    parents->addChildToFamily(john.get());
    fosterFamily->addChildToFamily(john.get(), ChildRelationTypeFoster);
    parents->addChildToFamily(person("Sis", "Smith", true).get());

    // The three families are created in the reverse of the expected order, so creation order can't
    // produce the right answer by chance.
    auto withCleo = family(john.get(), cleo.get());
    auto withBeth = family(john.get(), beth.get());
    auto withAnn = family(john.get(), ann.get());
    setMarriageDate(withBeth.get(), 1960);
    setMarriageDate(withAnn.get(), 1950);
    // Kid2 is added before Kid1 on purpose: children follow the order of adding, not their names.
    withAnn->addChildToFamily(kid2.get());
    withAnn->addChildToFamily(kid1.get());
    withBeth->addChildToFamily(kid3.get());
    withCleo->addChildToFamily(kid1.get()); // the same child listed in two families

    // Families sort by marriage date, 1950 before 1960, and the one without a date comes last.
    EXPECT_EQ(familyNames(PersonRelatives::familiesWithPersonAsParent(john.get())),
              QStringList({"Smith & Adams", "Smith & Brown", "Smith & Cole"}));
    EXPECT_EQ(familyNames(PersonRelatives::familiesWithPersonAsChild(john.get())), QStringList({"Smith & Jones", "Keen"}));
    // Families where John is a partner come before those where he is a child.
    EXPECT_EQ(familyNames(PersonRelatives::familiesWithPerson(john.get())),
              QStringList({"Smith & Adams", "Smith & Brown", "Smith & Cole", "Smith & Jones", "Keen"}));
    // The first family in the sorted list of partnerships is chosen, here the one of 1950.
    EXPECT_EQ(PersonRelatives::representativeFamily(john.get()).get(), withAnn.get());

    // Collected family by family in marriage order: Kid2 and Kid1 from Ann, then Kid3 from Beth.
    // Cleo's family lists Kid1 again, which is dropped because only the first appearance counts.
    EXPECT_EQ(names(PersonRelatives::allChildren(john.get())), QStringList({"Kid2", "Kid1", "Kid3"}));
    EXPECT_EQ(names(PersonRelatives::allPartners(john.get())), QStringList({"Ann", "Beth", "Cleo"}));
    EXPECT_EQ(names(PersonRelatives::allParents(john.get())), QStringList({"Frank", "Martha", "Fiona"}));
    // Parents, then partners, then children, each group in its own order. The sister is absent, as
    // siblings are not direct relatives here.
    EXPECT_EQ(names(PersonRelatives::allDirectlyRelatedPersons(john.get())),
              QStringList({"Frank", "Martha", "Fiona", "Ann", "Beth", "Cleo", "Kid2", "Kid1", "Kid3"}));

    // The same answers by key, as lists and sheets read them.
    EXPECT_EQ(namesOfVariant(john->valueForKey("allChildren")), QStringList({"Kid2", "Kid1", "Kid3"}));
    EXPECT_EQ(namesOfVariant(john->valueForKey("allParents")), QStringList({"Frank", "Martha", "Fiona"}));
    EXPECT_EQ(john->valueForKey("familiesWithPersonAsParent").toList().size(), 3);
    EXPECT_EQ(kvcFromVariant(john->valueForKey("representativeFamily")), withAnn.get());

    // A later marriage date moves the family.
    setMarriageDate(withAnn.get(), 1970);
    EXPECT_EQ(familyNames(PersonRelatives::familiesWithPersonAsParent(john.get())),
              QStringList({"Smith & Brown", "Smith & Adams", "Smith & Cole"}));
}

// Marital state is read from the types of the family's events. An engagement does not count as
// married, and an annulment counts as divorced.
TEST_F(FamilyTest, MarriedAndDivorcedFollowTheFamilyEvents)
{
    auto f = family(person("John", "Smith").get(), person("Mary", "Miller", true).get());
    EXPECT_FALSE(f->isMarried());
    EXPECT_FALSE(f->isDivorced());

    // Sets the type before the event joins the family and attaches it from the family's side. The
    // reference is returned so that a test can take the event out again.
    auto addEvent = [&](const char* key) {
        const EventTypeInfo* info = EventCatalogue::eventTypeInfoForKey(EventKind::Family, QString::fromLatin1(key));
        EXPECT_TRUE(info);
        ManagedObjectRef event = context->insertNewObject(QStringLiteral("FamilyEvent"));
        EXPECT_TRUE(event);
        if (!event || !info) return event;
        event->setValueForKey(info->type, QStringLiteral("type"));
        f->addObject(event.get(), QStringLiteral("events"));
        return event;
    };
    addEvent("_FamilyEvent_Engagement");
    EXPECT_FALSE(f->isMarried());
    ManagedObjectRef marriage = addEvent("_FamilyEvent_Marriage");
    EXPECT_TRUE(f->isMarried());
    EXPECT_TRUE(f->valueForKey("isMarried").toBool());
    EXPECT_FALSE(f->isDivorced());
    addEvent("_FamilyEvent_Annulment");
    EXPECT_TRUE(f->valueForKey("isDivorced").toBool());

    // The event is only taken out of the relationship, not deleted, and that alone must end the
    // married state.
    f->removeObject(marriage.get(), QStringLiteral("events"));
    EXPECT_FALSE(f->isMarried());
}

// The observed keys are derived, so a notice must travel from the link or name that changed to
// everyone whose answer depends on it. Counters are compared with zero, because one change may
// send several notices.
TEST_F(FamilyTest, ObserversFollowRelationshipChanges)
{
    auto john = person("John", "Smith");
    auto mary = person("Mary", "Miller", true);
    auto f = family(john.get(), nullptr);
    auto kid = person("Kid", "Smith");
    QObject owner;

    // A notice sent before the change adds nothing, since isPrior is set on it. The counters
    // therefore stand for changes that have already taken effect.
    int childrenNotices = 0, partnerNotices = 0, nameNotices = 0, parentNotices = 0;
    john->addObserver(&owner, QStringLiteral("allChildren"), 0,
                      [&](KeyValueCoding*, const QString&, const KeyValueChange& c) { childrenNotices += !c.isPrior; });
    john->addObserver(&owner, QStringLiteral("allPartners"), 0,
                      [&](KeyValueCoding*, const QString&, const KeyValueChange& c) { partnerNotices += !c.isPrior; });
    f->addObserver(&owner, QStringLiteral("familyName"), 0,
                   [&](KeyValueCoding*, const QString&, const KeyValueChange& c) { nameNotices += !c.isPrior; });
    kid->addObserver(&owner, QStringLiteral("allParents"), 0,
                     [&](KeyValueCoding*, const QString&, const KeyValueChange& c) { parentNotices += !c.isPrior; });

    f->addChildToFamily(kid.get());
    EXPECT_GT(childrenNotices, 0);
    EXPECT_GT(parentNotices, 0);

    f->setWoman(mary.get());
    EXPECT_GT(partnerNotices, 0);
    EXPECT_GT(nameNotices, 0);

    // Reset so that the checks below can only be met by the next changes and not by the earlier
    // ones.
    parentNotices = 0;
    nameNotices = 0;
    // The name belongs to Mary, yet the family's observer must hear it, because the family name is
    // built from hers.
    mary->setLastName(QStringLiteral("Moore"));
    EXPECT_GT(nameNotices, 0);
    EXPECT_EQ(f->familyName(), QStringLiteral("Smith & Moore"));
    // The child's list of parents shrinks although nothing on the child was touched.
    f->setMan(nullptr);
    EXPECT_GT(parentNotices, 0);
    EXPECT_EQ(names(PersonRelatives::allParents(kid.get())), QStringList({"Mary"}));

    // Removing the child is heard by the child and by the remaining parent.
    int maryChildren = 0;
    mary->addObserver(&owner, QStringLiteral("allChildren"), KeyValueObservingOptionNew,
                      [&](KeyValueCoding*, const QString&, const KeyValueChange& c) {
                          if (!c.isPrior) ++maryChildren;
                          // Kid is her only child, so the new value sent with the notice must
                          // already be an empty list and not the one from before the removal.
                          EXPECT_TRUE(c.newValue.toList().isEmpty());
                      });
    parentNotices = 0;
    ASSERT_TRUE(f->removeChild(kid.get()));
    EXPECT_GT(parentNotices, 0);
    EXPECT_GT(maryChildren, 0);

    // A change made from the person's side is heard as well.
    partnerNotices = 0;
    // The family has had no man since setMan(nullptr), so this link makes John a partner again,
    // this time set from his own list.
    john->addObject(f.get(), QStringLiteral("familiesAsMan"));
    EXPECT_GT(partnerNotices, 0);
    EXPECT_EQ(names(PersonRelatives::allPartners(john.get())), QStringList({"Mary"}));
}

// A list of persons watches the whole entity and not single objects. New families must reach it
// through the derived keys of the persons involved.
TEST_F(FamilyTest, PersonListsHearWhenFamiliesChange)
{
    auto john = person("John", "Smith");
    auto mary = person("Mary", "Miller", true);
    auto kid = person("Kid", "Smith");
    // Lets the creation of the persons settle before the observer is added, so that the names
    // collected come from the family changes.
    Testing::advance(0);

    QObject owner;
    QSet<QString> changedFirstNames;
    context->addEntityObserver(&owner, QStringLiteral("Person"),
                               {QStringLiteral("familiesWithPersonAsParent"), QStringLiteral("allParents")},
                               [&](const EntityChanges& changes) {
                                   // A set, because a person may be reported more than once and in
                                   // any order.
                                   for (const auto& o : changes.objects) changedFirstNames << o->valueForKey("firstName").toString();
                               });
    auto f = family(john.get(), mary.get());
    f->addChildToFamily(kid.get());
    // The result is checked only after this step, by which time the changes must have been
    // delivered. John and Mary are expected as new parents, and Kid because a list of parents
    // changed.
    Testing::advance(0);
    EXPECT_EQ(changedFirstNames, QSet<QString>({"John", "Mary", "Kid"}));
}
