/*
 * Checks the rules for associate relations, which join a holder (a person or a family) to an
 * associated person under a numbered type. Records are made through the context that the tests get
 * from TreeFixture, then handed to the functions of AssociateContainer, which offer types, create
 * relations and remove them. Results are read back from both ends of the link, by method and by
 * key. Later cases delete a person, undo the deletion and reopen the tree, so the links are also
 * checked beyond the call that made them.
 */
#include "OrvantaCore/Model/Associate.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/UndoManager.h"
#include "support/TestSupport.h"

#include <QObject>
#include <gtest/gtest.h>

#include "TreeFixture.h"

using namespace Platform;

namespace AssociateTestSupport {

// Supplies short builders for people and families and a lookup that turns a catalogue key into its
// type number. Going through the key keeps the tests free of literal type values, apart from the
// deliberately unknown ones.
class AssociateTest : public TreeFixture {
protected:
    // A failed cast is recorded as a test failure and yields a null reference. The setters are
    // skipped in that case, so the helper itself does not dereference null.
    Ref<Person> person(const QString& first, const QString& last)
    {
        // insertNewObject hands back a general managed object. The cast succeeds only if the
        // context built the registered model class for the entity, so each use of the helper tests
        // that registration too.
        Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        EXPECT_TRUE(p);
        if (p) {
            p->setFirstName(first);
            p->setLastName(last);
        }
        return p;
    }
    // Either partner may be null. Several tests pass nullptr for the man to get a family that has
    // only a woman.
    FamilyRef family(Person* man, Person* woman)
    {
        FamilyRef f(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
        EXPECT_TRUE(f);
        if (f) {
            f->setMan(man);
            f->setWoman(woman);
        }
        return f;
    }
    // Searches the catalogue in order and returns the type of the first entry whose key matches.
    // An unknown key records a failure and gives -1, a value the naming test below also uses as a
    // type that has no name.
    static qint64 typeOf(const char* key)
    {
        for (const CatalogueEntry& entry : EventCatalogue::associateRelationTypes())
            if (entry.key == QLatin1String(key)) return entry.type;
        // ADD_FAILURE does not end the test. The fatal ASSERT macros return without a value, so
        // they cannot be used in a function that returns a number.
        ADD_FAILURE() << "no associate type " << key;
        return -1;
    }
};

TEST_F(AssociateTest, PersonsAreOfferedEveryTypeAndFamiliesTheCoupleTypes)
{
    Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Miller"));
    FamilyRef couple = family(nullptr, anna.get());
    // A person is offered as many types as the catalogue holds. Godparent is checked by name
    // because it is one of the types missing from the family list below.
    const QList<qint64> personTypes = AssociateContainer::availableAssociateRelationTypes(anna.get());
    EXPECT_EQ(personTypes.size(), EventCatalogue::associateRelationTypes().size());
    EXPECT_TRUE(personTypes.contains(typeOf("_AssociateRelation_Godparent")));

    const QList<qint64> familyTypes = AssociateContainer::availableAssociateRelationTypes(couple.get());
    // List comparison is sensitive to order, so this fixes the sequence as well as the choice.
    // Godparent, Guardian, Employer and Teacher are among the types a family is not offered.
    const QList<qint64> expected = {typeOf("_AssociateRelation_Witness"), typeOf("_AssociateRelation_Friend"),
                                    typeOf("_AssociateRelation_Neighbour"), typeOf("_AssociateRelation_Informant"),
                                    typeOf("_AssociateRelation_Other")};
    EXPECT_EQ(familyTypes, expected);

    // Read by key, the same list arrives as variants and each number has to be unpacked. The size
    // is asserted first because first() must not be called on an empty list.
    const QVariantList byKey = couple->valueForKey(QStringLiteral("availableAssociateRelationTypes")).toList();
    ASSERT_EQ(byKey.size(), expected.size());
    EXPECT_EQ(byKey.first().toLongLong(), expected.first());

    // A note is a managed object but neither a person nor a family. It gets an empty list, just as
    // a null holder does.
    ManagedObjectRef note = context->insertNewObject(QStringLiteral("Note"));
    EXPECT_TRUE(AssociateContainer::availableAssociateRelationTypes(note.get()).isEmpty());
    EXPECT_TRUE(AssociateContainer::availableAssociateRelationTypes(nullptr).isEmpty());
}

TEST_F(AssociateTest, TypeNamesAndTheirInvertedFormsFollowTheHolder)
{
    Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Miller"));
    FamilyRef couple = family(nullptr, anna.get());
    // The plain name says what the associate is to the holder, and the inverted name says what the
    // holder is to the associate. If Anna's associate is her Godparent, Anna is the Godchild, and
    // a family in her place is the "Godchild's Family".
    struct Case {
        const char* key;
        const char* name;
        const char* invertedForPerson;
        const char* invertedForFamily;
    };
    const Case cases[] = {
        {"_AssociateRelation_Godparent", "Godparent", "Godchild", "Godchild's Family"},
        {"_AssociateRelation_Witness", "Witness", "Witnessed Person", "Family Witnessed"},
        {"_AssociateRelation_Guardian", "Guardian", "Ward", "Ward's Family"},
        {"_AssociateRelation_Employer", "Employer", "Employee", "Employing Family"},
        {"_AssociateRelation_Teacher", "Teacher", "Pupil", "Pupil's Family"},
        {"_AssociateRelation_Friend", "Friend", "Friend", "Friends"},
        {"_AssociateRelation_Neighbour", "Neighbour", "Neighbour", "Neighbours"},
        {"_AssociateRelation_Informant", "Informant", "Person Informed About", "Family Informed About"},
        {"_AssociateRelation_Other", "Other Relation", "Other Relation", "Other Relation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const qint64 type = typeOf(c.key);
        EXPECT_EQ(AssociateRelation::localizedAssociateRelationType(type), QLatin1String(c.name));
        EXPECT_EQ(AssociateRelation::localizedInvertedAssociateRelationType(type, anna.get()), QLatin1String(c.invertedForPerson));
        // With no holder given, the wording for a person is used.
        EXPECT_EQ(AssociateRelation::localizedInvertedAssociateRelationType(type, nullptr), QLatin1String(c.invertedForPerson));
        EXPECT_EQ(AssociateRelation::localizedInvertedAssociateRelationType(type, couple.get()), QLatin1String(c.invertedForFamily));
    }
    // Neither 99 nor -1 is a known type. Both give an empty string, in the plain and in the
    // inverted form.
    EXPECT_TRUE(AssociateRelation::localizedAssociateRelationType(99).isEmpty());
    EXPECT_TRUE(AssociateRelation::localizedInvertedAssociateRelationType(-1, couple.get()).isEmpty());
}

TEST_F(AssociateTest, CreatingARelationLinksBothSidesAndDescribesIt)
{
    Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Miller"));
    Ref<Person> bob = person(QStringLiteral("Bob"), QStringLiteral("Stone"));
    Error error;
    // The first argument becomes the holder and the second the associate. Swapping them would make
    // Bob the holder and turn the meaning of Godparent around.
    AssociateRelationRef relation =
        AssociateContainer::createNewAssociateRelationToPerson(anna.get(), bob.get(), typeOf("_AssociateRelation_Godparent"), &error);
    ASSERT_TRUE(relation) << error.description().toStdString();
    EXPECT_EQ(relation->associatedContainer().get(), anna.get());
    EXPECT_EQ(relation->associatedPerson().get(), bob.get());
    // One call fills both ends: the relation is counted under associateRelations on Anna and under
    // targetAssociateRelations on Bob.
    EXPECT_EQ(anna->countForKey(QStringLiteral("associateRelations")), 1);
    EXPECT_EQ(bob->countForKey(QStringLiteral("targetAssociateRelations")), 1);
    EXPECT_EQ(relation->objectDescription(), QStringLiteral("Godparent: ") + bob->fullName());
    // The date is kept as text, so an approximate date comes back by key exactly as it was
    // written.
    relation->setDate(QStringLiteral("ABT 1900"));
    EXPECT_EQ(relation->valueForKey(QStringLiteral("date")).toString(), QStringLiteral("ABT 1900"));

    QObject owner;
    QStringList heard;
    // The description is derived from the type, so changing the type must also notify observers of
    // objectDescription. The test asks only for at least one notice, not for an exact number.
    relation->addObserver(&owner, QStringLiteral("objectDescription"), 0,
                          [&](KeyValueCoding*, const QString& path, const KeyValueChange&) { heard << path; });
    relation->setType(typeOf("_AssociateRelation_Teacher"));
    EXPECT_FALSE(heard.isEmpty()) << "the description follows the type";
    EXPECT_TRUE(relation->objectDescription().startsWith(QStringLiteral("Teacher: ")));

    FamilyRef couple = family(bob.get(), anna.get());
    Ref<Person> carl = person(QStringLiteral("Carl"), QStringLiteral("Berg"));
    // A family can be the holder as well, with a type from its shorter list. The error argument is
    // optional and is left out here.
    AssociateRelationRef witness =
        AssociateContainer::createNewAssociateRelationToPerson(couple.get(), carl.get(), typeOf("_AssociateRelation_Witness"));
    ASSERT_TRUE(witness);
    EXPECT_EQ(witness->associatedContainer().get(), couple.get());
}

TEST_F(AssociateTest, CreatingRefusesWhatCannotBeAnAssociate)
{
    Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Miller"));
    Ref<Person> bob = person(QStringLiteral("Bob"), QStringLiteral("Stone"));
    FamilyRef couple = family(bob.get(), anna.get());
    ManagedObjectRef note = context->insertNewObject(QStringLiteral("Note"));
    // A second context on its own store file, built from the same model, provides a record of the
    // right entity that belongs to another tree.
    Platform::ManagedObjectContext other(orvantaModel());
    ASSERT_TRUE(other.openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("other.sqlite")),
                                Platform::ManagedObjectContext::OpenMode::CreateIfMissing));
    ManagedObjectRef stranger = other.insertNewObject(QStringLiteral("Person"));
    // The reference keeps the deleted person reachable, so it can still be passed in as an
    // argument below.
    ManagedObjectRef gone = context->insertNewObject(QStringLiteral("Person"));
    ASSERT_TRUE(context->deleteObject(gone.get()));
    const qint64 godparent = typeOf("_AssociateRelation_Godparent");

    // Each row breaks one condition and leaves the other arguments acceptable, so the expected
    // code shows which check refused the call. Godparent suits this because it is valid for a
    // person and refused for a family.
    struct Case {
        const char* what;
        ManagedObject* container;
        ManagedObject* person;
        qint64 type;
        qint64 code;
    };
    const Case cases[] = {
        {"null person", anna.get(), nullptr, godparent, AssociateContainerWrongPersonError},
        {"not a person", anna.get(), note.get(), godparent, AssociateContainerWrongPersonError},
        {"a family as associate", anna.get(), couple.get(), godparent, AssociateContainerWrongPersonError},
        {"person of another tree", anna.get(), stranger.get(), godparent, AssociateContainerWrongPersonError},
        {"deleted person", anna.get(), gone.get(), godparent, AssociateContainerWrongPersonError},
        {"the container itself", anna.get(), anna.get(), godparent, AssociateContainerWrongPersonError},
        {"null container", nullptr, bob.get(), godparent, AssociateContainerNotAContainerError},
        {"a note as container", note.get(), bob.get(), godparent, AssociateContainerNotAContainerError},
        {"unknown type", anna.get(), bob.get(), 42, AssociateContainerUnavailableTypeError},
        {"type not offered to a family", couple.get(), bob.get(), godparent, AssociateContainerUnavailableTypeError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Error for each row keeps a code left by the previous row from satisfying the
        // check.
        Error error;
        EXPECT_FALSE(AssociateContainer::createNewAssociateRelationToPerson(c.container, c.person, c.type, &error));
        EXPECT_EQ(error.domain(), AssociateContainerErrorDomain);
        EXPECT_EQ(error.code(), c.code);
    }
    // One fetch after the loop covers all ten rows, since a relation left behind by any of them
    // would show up here.
    FetchRequest all(QStringLiteral("AssociateRelation"));
    EXPECT_TRUE(context->executeFetchRequest(all).isEmpty()) << "a refusal makes nothing";
}

TEST_F(AssociateTest, RemovingTakesOnlyRelationsHeldByOrNamingTheContainer)
{
    Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Miller"));
    Ref<Person> bob = person(QStringLiteral("Bob"), QStringLiteral("Stone"));
    Ref<Person> carl = person(QStringLiteral("Carl"), QStringLiteral("Berg"));
    const qint64 friendType = typeOf("_AssociateRelation_Friend");
    // The three relations form a ring: Anna to Bob, Bob to Carl, Carl to Anna. Anna therefore
    // holds one, is named by another and has no part in the third.
    AssociateRelationRef annaToBob = AssociateContainer::createNewAssociateRelationToPerson(anna.get(), bob.get(), friendType);
    AssociateRelationRef bobToCarl = AssociateContainer::createNewAssociateRelationToPerson(bob.get(), carl.get(), friendType);
    AssociateRelationRef carlToAnna = AssociateContainer::createNewAssociateRelationToPerson(carl.get(), anna.get(), friendType);
    ASSERT_TRUE(annaToBob && bobToCarl && carlToAnna);

    Error error;
    // The relation exists and is valid, but Anna is at neither end. The call must fail with its
    // own code and leave the relation alone.
    EXPECT_FALSE(AssociateContainer::removeAssociateRelation(anna.get(), bobToCarl.get(), &error)) << "neither held by nor naming Anna";
    EXPECT_EQ(error.code(), AssociateContainerWrongRelationError);
    EXPECT_FALSE(bobToCarl->isDeleted());
    EXPECT_FALSE(AssociateContainer::removeAssociateRelation(anna.get(), nullptr));
    EXPECT_FALSE(AssociateContainer::removeAssociateRelation(anna.get(), bob.get())) << "not a relation";

    EXPECT_TRUE(AssociateContainer::removeAssociateRelation(anna.get(), annaToBob.get())) << "held by Anna";
    EXPECT_TRUE(annaToBob->isDeleted());
    // Removing the relation from the holder's side also clears it from the associate's inverse
    // list.
    EXPECT_EQ(bob->countForKey(QStringLiteral("targetAssociateRelations")), 0);
    // The person named by a relation may remove it too, and the holder's list then shrinks in the
    // same way.
    EXPECT_TRUE(AssociateContainer::removeAssociateRelation(anna.get(), carlToAnna.get())) << "naming Anna, from her sheet";
    EXPECT_EQ(carl->countForKey(QStringLiteral("associateRelations")), 0);
    EXPECT_FALSE(AssociateContainer::removeAssociateRelation(anna.get(), carlToAnna.get())) << "already removed";
}

TEST_F(AssociateTest, DeletingEitherPersonDeletesTheRelationAndUndoBringsItBack)
{
    UndoManager undo;
    context->setUndoManager(&undo);
    Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Miller"));
    Ref<Person> bob = person(QStringLiteral("Bob"), QStringLiteral("Stone"));
    AssociateRelationRef relation =
        AssociateContainer::createNewAssociateRelationToPerson(anna.get(), bob.get(), typeOf("_AssociateRelation_Guardian"));
    ASSERT_TRUE(relation);
    Testing::advance(0);
    // Drops the steps recorded while the records were being set up, so each undo in the loop takes
    // back a deletion and not the creation of a person.
    undo.removeAllActions();

    // Anna is the holder and Bob the associate, so the two rounds delete the relation from either
    // end. The second round uses the same objects and depends on the first undo having restored
    // them.
    for (Person* deleted : {anna.get(), bob.get()}) {
        SCOPED_TRACE(deleted->fullName().toStdString());
        // The explicit group turns the removal of the person and of the relation into one step,
        // which a single undo takes back.
        undo.beginUndoGrouping();
        ASSERT_TRUE(ContextAdditions::removePerson(*context, deleted));
        undo.endUndoGrouping();
        Testing::advance(0);
        EXPECT_TRUE(relation->isDeleted());
        Person* survivor = deleted == anna.get() ? bob.get() : anna.get();
        // The survivor is the associate in the first round and the holder in the second. Adding
        // both counts lets one check serve both rounds.
        EXPECT_EQ(survivor->countForKey(QStringLiteral("associateRelations"))
                      + survivor->countForKey(QStringLiteral("targetAssociateRelations")),
                  0);

        ASSERT_TRUE(undo.canUndo());
        undo.undo();
        Testing::advance(0);
        // The reference taken before the deletion is live again, so undo revives the same object
        // instead of making a replacement.
        EXPECT_FALSE(relation->isDeleted());
        EXPECT_EQ(relation->associatedContainer().get(), anna.get());
        EXPECT_EQ(relation->associatedPerson().get(), bob.get());
        EXPECT_EQ(anna->countForKey(QStringLiteral("associateRelations")), 1);
        EXPECT_EQ(bob->countForKey(QStringLiteral("targetAssociateRelations")), 1);
    }
}

TEST_F(AssociateTest, RelationsSurviveSaveAndReopen)
{
    Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Miller"));
    Ref<Person> bob = person(QStringLiteral("Bob"), QStringLiteral("Stone"));
    FamilyRef couple = family(nullptr, anna.get());
    AssociateRelationRef relation =
        AssociateContainer::createNewAssociateRelationToPerson(couple.get(), bob.get(), typeOf("_AssociateRelation_Witness"));
    ASSERT_TRUE(relation);
    relation->setDate(QStringLiteral("12 MAY 1921"));
    // The ID is read before the references are let go. After reopening, it is the only way back to
    // the family, so the checks below see what was loaded and not objects still held in memory.
    const QString familyID = couple->objectIDString();
    anna = nullptr;
    bob = nullptr;
    couple = nullptr;
    relation = nullptr;
    // No test code here calls save, so the relation reaches the store through reopen.
    reopen();

    ManagedObjectRef reopened = ContextAdditions::objectForID(*context, familyID);
    ASSERT_TRUE(reopened);
    const QList<ManagedObjectRef> relations = reopened->objectsForKey(QStringLiteral("associateRelations"));
    ASSERT_EQ(relations.size(), 1);
    auto* r = dynamic_cast<AssociateRelation*>(relations.first().get());
    ASSERT_TRUE(r) << "made as the model class";
    EXPECT_EQ(r->type(), typeOf("_AssociateRelation_Witness"));
    EXPECT_EQ(r->date(), QStringLiteral("12 MAY 1921"));
    // The link to Bob must be restored along with the relation's own values, so his first name is
    // read through it.
    ASSERT_TRUE(r->associatedPerson());
    EXPECT_EQ(r->associatedPerson()->valueForKey(QStringLiteral("firstName")).toString(), QStringLiteral("Bob"));
}

} // namespace AssociateTestSupport
