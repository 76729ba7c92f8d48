/*
 * Checks the Orvanta data model in two ways: as a description held in memory, and through objects
 * stored in an SQLite file. The plain tests walk the entities and properties of the shared model
 * and compare them with tables of expected names, kinds and types. The fixture tests insert
 * objects into a context, save, drop that context and open the same file with a new one, so that
 * what they read afterwards has come from the store. Free helpers look up entities, follow key
 * paths and supply sample values for both groups.
 */
#include "OrvantaCore/Model/OrvantaModel.h"

#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSet>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Platform;

namespace OrvantaModelTestSupport {

using Kind = EntityDescription::PropertyKind;

// Answers a raw pointer into the model, not owned by the caller. Keeping it after the call relies
// on orvantaModel() handing out the same shared model each time, which the first test checks by
// comparing two results. Callers that pass a name which may be absent test the pointer before
// using it.
const EntityDescription* entityNamed(const QString& name)
{
    return orvantaModel()->entity(name);
}

// Follows a key path through the model; answers the last property or null.
const EntityDescription::Property* resolveKeyPath(const QString& entityName, const QString& keyPath)
{
    const EntityDescription* entity = entityNamed(entityName);
    const EntityDescription::Property* property = nullptr;
    // Each step looks a key up in the current entity and then moves to that property's
    // destination. For "man.lastName" from Family, "man" is found on Family, its destination
    // becomes the current entity, and "lastName" is found there. A property without a destination
    // can be the last key; one more key after it makes the next round answer null.
    for (const QString& key : keyPath.split(QLatin1Char('.'))) {
        if (!entity) return nullptr;
        property = entity->property(key);
        if (!property) return nullptr;
        entity = property->destination;
    }
    return property;
}

// One value of each attribute type, chosen so that a lost or defaulted value shows.
QVariant sampleValue(AttributeType type)
{
    // The integer is above the signed 32-bit maximum of 2147483647, so a store that narrowed it to
    // 32 bits would give back -52725054. The date lies before 1970 and carries 123 milliseconds,
    // which shows up both a lost sign and a cut to whole seconds. The boolean is true because an
    // unset variant converts to false.
    switch (type) {
    case AttributeType::String: return QStringLiteral("Müller-Straße, Œuvre");
    case AttributeType::Integer: return qint64(4242424242LL);
    case AttributeType::Double: return -33.8675;
    case AttributeType::Boolean: return true;
    case AttributeType::Date: return QDateTime(QDate(1861, 3, 14), QTime(7, 8, 9, 123), QTimeZone::utc());
    // The length is passed explicitly because the bytes contain a zero after "PNG". Without the 8,
    // QByteArray would measure the literal as a C string and keep just the first 4 bytes.
    case AttributeType::Binary: return QByteArray("\x89PNG\0\r\n\x1a", 8);
    case AttributeType::Transformable: return QStringList{QStringLiteral("KWCJ-4XY"), QStringLiteral("L1ZQ-9PD")};
    }
    return QVariant();
}

// Converts both sides to the attribute's own type before comparing, so a variant that comes back
// holding another but convertible type still counts as equal. Doubles are compared exactly, with
// no tolerance, since storing a value is not meant to round it. Dates are compared as instants in
// milliseconds, so the time zone a date is expressed in makes no difference.
bool sameValue(AttributeType type, const QVariant& read, const QVariant& written)
{
    switch (type) {
    case AttributeType::Integer: return read.toLongLong() == written.toLongLong();
    case AttributeType::Double: return read.toDouble() == written.toDouble();
    case AttributeType::Boolean: return read.toBool() == written.toBool();
    case AttributeType::Date: return read.toDateTime().toMSecsSinceEpoch() == written.toDateTime().toMSecsSinceEpoch();
    case AttributeType::Binary: return read.toByteArray() == written.toByteArray();
    case AttributeType::Transformable: return read.toStringList() == written.toStringList();
    case AttributeType::String: return read.toString() == written.toString();
    }
    return false;
}

// The first attribute of each type an entity has, inherited ones included.
QList<const AttributeDescription*> oneAttributePerType(const EntityDescription* entity)
{
    QList<const AttributeDescription*> result;
    // Holds the types already taken, as ints, so that a second attribute of the same type is
    // skipped. The result depends on nothing but the entity's property order, which is why the
    // round-trip test can call this once for writing and again for reading and meet the same
    // attributes.
    QSet<int> seen;
    for (const auto& p : entity->properties()) {
        if (p.kind != Kind::Attribute || seen.contains(int(p.attribute->type))) continue;
        seen.insert(int(p.attribute->type));
        result << p.attribute;
    }
    return result;
}

// Collects names from the entity itself and everything under it, so a concrete starting entity is
// part of its own result. The name must exist in the model, because the lookup is dereferenced
// without a check.
QSet<QString> concreteNamesBelow(const QString& entityName)
{
    QSet<QString> names;
    for (const EntityDescription* e : entityNamed(entityName)->selfAndSubentities())
        if (!e->isAbstract()) names.insert(e->name());
    return names;
}

// Gives each test a context on a store file and the means to close and reopen it. Objects belong
// to the context they came from, so after saveAndReopen() a test has to fetch again whatever it
// wants to read. Entity descriptions come from the model instead and stay usable across a reopen.
class OrvantaModelStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path has to be set before open(), which reads it. The file name is the same for
        // every test here, and the object counts they expect hold for a store that starts out
        // empty.
        path = QDir(Testing::testRoot()).filePath(QStringLiteral("tree.sqlite"));
        open();
    }

    // Serves both the first opening and each reopening: CreateIfMissing makes the file the first
    // time and finds it again later. ASSERT_TRUE leaves just the function it stands in, but gtest
    // skips the test body when a fatal failure was recorded during SetUp().
    void open()
    {
        context = std::make_unique<ManagedObjectContext>(orvantaModel());
        Error error;
        ASSERT_TRUE(context->openStore(path, ManagedObjectContext::OpenMode::CreateIfMissing, &error))
            << qPrintable(error.description());
    }

    void saveAndReopen()
    {
        Error error;
        ASSERT_TRUE(context->save(&error)) << qPrintable(error.description());
        // The old context is destroyed before open() builds the next one, so two contexts never
        // have the file open at once and nothing held in memory by the first can answer for the
        // second.
        context.reset();
        open();
    }

    QList<ManagedObjectRef> fetch(const QString& entity)
    {
        Error error;
        auto result = context->executeFetchRequest(FetchRequest(entity), &error);
        // EXPECT rather than ASSERT, because ASSERT expands to a plain return and can't be used in
        // a function that answers a value. A failed fetch is recorded and whatever result came
        // back is still passed on.
        EXPECT_TRUE(error.isNull()) << qPrintable(error.description());
        return result;
    }

    // The one object of exactly this entity (fetches include subentities).
    ManagedObjectRef only(const QString& entity)
    {
        QList<ManagedObjectRef> objects;
        for (const ManagedObjectRef& o : fetch(entity))
            if (o->entity()->name() == entity) objects << o;
        EXPECT_EQ(objects.size(), 1) << qPrintable(entity);
        return objects.isEmpty() ? ManagedObjectRef() : objects.first();
    }

    // Reduces objects to the set of their kinds, so neither the order of a fetch nor several
    // objects of one kind affects a comparison.
    static QSet<QString> entityNames(const QList<ManagedObjectRef>& objects)
    {
        QSet<QString> names;
        for (const auto& o : objects) names.insert(o->entity()->name());
        return names;
    }

    // Kept for the life of the test so that each reopening reaches the same file.
    QString path;
    std::unique_ptr<ManagedObjectContext> context;
};

} // namespace OrvantaModelTestSupport

using namespace OrvantaModelTestSupport;

// Walks every relationship of every entity, inherited ones included, and follows it to its inverse
// and back. The null checks are ASSERTs because the lines after them dereference the same
// pointers.
TEST(OrvantaModel, FinalisesOnceWithConsistentInverses)
{
    auto model = orvantaModel();
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->isFinalized());
    EXPECT_EQ(model->version(), OrvantaModelVersion);
    EXPECT_EQ(model.get(), orvantaModel().get()) << "the model is built once and shared";

    for (const EntityDescription* entity : model->entities()) {
        for (const auto& p : entity->properties()) {
            if (p.kind == Kind::Attribute) continue;
            const QString where = entity->name() + QLatin1Char('.') + p.relationship->name;
            ASSERT_TRUE(p.inverse) << qPrintable(where);
            ASSERT_TRUE(p.destination) << qPrintable(where);
            // The inverse points back at the entity that declares this relationship.
            const auto* back = p.destination->property(p.inverse->name);
            ASSERT_TRUE(back) << qPrintable(where);
            EXPECT_EQ(back->inverse->name, p.relationship->name) << qPrintable(where);
            // The two entities need not be equal, since a relationship may be declared higher up
            // in the hierarchy. From PersonEvent, "assignedPlace" leads to Place, whose "events"
            // points back at Event, an ancestor of PersonEvent, and that is accepted. An unrelated
            // entity fails in both directions.
            EXPECT_TRUE(entity->isKindOfEntity(back->destination) || back->destination->isKindOfEntity(entity))
                << qPrintable(where);
        }
    }
}

// Pins down which entities can have objects and which exist to be inherited from. An entity added
// below one of the containers compared as a whole set has to be added to the expected set here
// too.
TEST(OrvantaModel, AbstractAndConcreteEntities)
{
    const QStringList abstract = {QStringLiteral("BaseObject"), QStringLiteral("MediaContainer"),
                                  QStringLiteral("SourceContainer"), QStringLiteral("AssociateContainer"),
                                  QStringLiteral("Event"), QStringLiteral("BaseMedia"), QStringLiteral("BookBaseItem")};
    for (const QString& name : abstract) {
        ASSERT_TRUE(entityNamed(name)) << qPrintable(name);
        EXPECT_TRUE(entityNamed(name)->isAbstract()) << qPrintable(name);
    }
    const QSet<QString> records = concreteNamesBelow(QStringLiteral("BaseObject"));
    // This list is a minimum: other concrete entities under BaseObject don't fail the test. The
    // comparisons below use whole sets, so there an extra name fails just as a missing one does.
    for (const char* name : {"Person", "Family", "PersonEvent", "FamilyEvent", "PersonFact", "AdditionalName",
                             "AssociateRelation", "Place", "Source", "SourceRelation", "SourceRepository", "Note",
                             "ToDo", "MediaPicture", "MediaPDF", "MediaAudio", "MediaVideo", "MediaURL"})
        EXPECT_TRUE(records.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(concreteNamesBelow(QStringLiteral("BaseMedia")),
              (QSet<QString>{QStringLiteral("MediaPicture"), QStringLiteral("MediaPDF"), QStringLiteral("MediaAudio"),
                             QStringLiteral("MediaVideo"), QStringLiteral("MediaURL")}));
    // Every record that cites sources, and nothing else: a source's own
    // "sourceRelations" are the citations of it.
    const QSet<QString> citing = {QStringLiteral("Person"),       QStringLiteral("Family"),
                                  QStringLiteral("PersonEvent"),  QStringLiteral("FamilyEvent"),
                                  QStringLiteral("PersonFact"),   QStringLiteral("Place"),
                                  QStringLiteral("MediaPicture"), QStringLiteral("MediaPDF"),
                                  QStringLiteral("MediaAudio"),   QStringLiteral("MediaVideo"),
                                  QStringLiteral("MediaURL")};
    EXPECT_EQ(concreteNamesBelow(QStringLiteral("SourceContainer")), citing);
    // Source can hold media but isn't among the citing records, so this set is the 11 citing names
    // plus one, 12 in all.
    EXPECT_EQ(concreteNamesBelow(QStringLiteral("MediaContainer")), citing + QSet<QString>{QStringLiteral("Source")});
    EXPECT_EQ(concreteNamesBelow(QStringLiteral("AssociateContainer")),
              (QSet<QString>{QStringLiteral("Person"), QStringLiteral("Family")}));
}

TEST(OrvantaModel, StoredKeysExistWithTheirKind)
{
    struct Case {
        const char* entity;
        const char* key;
        Kind kind;
        // The default lets a row that ends in A stand for a text attribute. That matters for
        // dates: PersonEvent.date is expected to be text, while Book.date names Date explicitly.
        // For relationship rows the field has no meaning and isn't compared.
        AttributeType type = AttributeType::String;
    };
    const Kind A = Kind::Attribute, One = Kind::ToOne, Many = Kind::ToMany;
    const auto Int = AttributeType::Integer, Bool = AttributeType::Boolean, Date = AttributeType::Date,
               Real = AttributeType::Double, Data = AttributeType::Binary, List = AttributeType::Transformable;
    const Case cases[] = {
        {"Person", "labels", Many}, {"Person", "isPrivate", A, Bool}, {"Person", "isBookmarked", A, Bool},
        {"Person", "toDos", Many}, {"Person", "creationDate", A, Date}, {"Person", "changeDate", A, Date},
        {"Person", "notes", Many}, {"Person", "mediaRelations", Many}, {"Person", "sourceRelations", Many},
        {"Person", "firstName", A}, {"Person", "lastName", A}, {"Person", "nameMiddle", A},
        {"Person", "namePrefix", A}, {"Person", "nameSuffix", A}, {"Person", "marriedName", A},
        {"Person", "isFemale", A, Bool}, {"Person", "kekule", A, Int}, {"Person", "isStartPerson", A, Bool},
        {"Person", "ancestralFileNumberID", A}, {"Person", "referenceNumberID", A},
        {"Person", "familySearchID", A}, {"Person", "gedcomID", A},
        {"Person", "knownBadFamilySearchPersonMatches", A, List},
        {"Person", "cached_fullName", A}, {"Person", "cached_fullNameForSorting", A},
        {"Person", "cached_birthDate", A}, {"Person", "cached_deathDate", A},
        {"Person", "cached_birthDateAsDate", A, Date}, {"Person", "cached_deathDateAsDate", A, Date},
        {"Person", "events", Many}, {"Person", "facts", Many}, {"Person", "additionalNames", Many},
        {"Person", "familiesAsMan", Many}, {"Person", "familiesAsWoman", Many},
        {"Person", "associateRelations", Many}, {"Person", "targetAssociateRelations", Many},
        {"Family", "man", One}, {"Family", "woman", One}, {"Family", "events", Many},
        {"Family", "childRelations", Many}, {"Family", "associateRelations", Many},
        {"Family", "cached_marriageDate", A}, {"Family", "cached_marriageDateAsDate", A, Date},
        {"ChildRelation", "child", One}, {"ChildRelation", "family", One}, {"ChildRelation", "type", A, Int},
        {"PersonEvent", "type", A, Int}, {"PersonEvent", "date", A}, {"PersonEvent", "userDescription", A},
        {"PersonEvent", "place", A}, {"PersonEvent", "county", A}, {"PersonEvent", "state", A},
        {"PersonEvent", "country", A}, {"PersonEvent", "address", A}, {"PersonEvent", "agency", A},
        {"PersonEvent", "cause", A}, {"PersonEvent", "templeCodeIndex", A, Int}, {"PersonEvent", "ldsStatus", A, Int},
        {"PersonEvent", "assignedPlace", One}, {"PersonEvent", "person", One}, {"PersonEvent", "labels", Many},
        {"PersonEvent", "sourceRelations", Many}, {"FamilyEvent", "family", One}, {"FamilyEvent", "notes", Many},
        {"PersonFact", "type", A, Int}, {"PersonFact", "value", A}, {"PersonFact", "person", One},
        {"PersonFact", "mediaRelations", Many},
        {"AdditionalName", "type", A, Int}, {"AdditionalName", "firstName", A}, {"AdditionalName", "lastName", A},
        {"AdditionalName", "nameMiddle", A}, {"AdditionalName", "person", One},
        {"AssociateRelation", "associatedPerson", One}, {"AssociateRelation", "associatedContainer", One},
        {"AssociateRelation", "type", A, Int}, {"AssociateRelation", "date", A},
        {"Place", "place", A}, {"Place", "county", A}, {"Place", "state", A}, {"Place", "country", A},
        {"Place", "coordinate", One}, {"Place", "events", Many}, {"Place", "sourceRelations", Many},
        {"Coordinate", "latitude", A, Real}, {"Coordinate", "longitude", A, Real},
        {"Coordinate", "latitudeDegrees", A}, {"Coordinate", "longitudeSeconds", A},
        {"Coordinate", "latitudeIsSouth", A, Bool}, {"Coordinate", "longitudeIsWest", A, Bool},
        {"Source", "title", A}, {"Source", "author", A}, {"Source", "publication", A}, {"Source", "abbreviation", A},
        {"Source", "date", A}, {"Source", "place", A}, {"Source", "agency", A}, {"Source", "referenceNumber", A},
        {"Source", "referenceType", A}, {"Source", "text", A}, {"Source", "sourceRepository", One},
        {"Source", "sourceRelations", Many}, {"Source", "mediaRelations", Many},
        {"SourceRelation", "page", A}, {"SourceRelation", "quality", A, Int},
        {"SourceRelation", "information", A, Int}, {"SourceRelation", "evidence", A, Int},
        {"SourceRelation", "source", One}, {"SourceRelation", "sourceContainer", One},
        {"SourceRelation", "notes", Many},
        {"SourceRepository", "name", A}, {"SourceRepository", "sources", Many},
        {"Note", "text", A}, {"Note", "creationDate", A, Date}, {"Note", "labels", Many},
        {"ToDo", "title", A}, {"ToDo", "dueDate", A}, {"ToDo", "note", A}, {"ToDo", "priority", A, Int},
        {"ToDo", "type", A, Int}, {"ToDo", "status", A, Int}, {"ToDo", "objects", Many},
        {"Label", "title", A}, {"Label", "objects", Many},
        {"MediaPicture", "title", A}, {"MediaPicture", "creationDate", A, Date}, {"MediaPicture", "isPrivate", A, Bool},
        {"MediaPicture", "mediaContainerRelations", Many}, {"MediaVideo", "sourceRelations", Many},
        {"MediaAudio", "notes", Many}, {"MediaPicture", "pictureData", A, Data},
        {"MediaPicture", "pictureFileIdentifier", A}, {"MediaURL", "url", A},
        {"MediaRelation", "order", A, Int}, {"MediaRelation", "baseMedia", One},
        {"MediaRelation", "mediaContainer", One}, {"MediaRelation", "mediaRelationAssignment", One},
        {"MediaRelationAssignmentPicture", "mediaRelation", One},
        {"SavedChart", "title", A}, {"SavedChart", "date", A, Date},
        {"SavedChart", "diagramObjectsContainerData", A, Data}, {"SavedChart", "thumbnailData", A, Data},
        {"SavedReport", "title", A}, {"SavedReport", "reportControllerData", A, Data},
        {"SavedReport", "thumbnailData", A, Data},
        {"Book", "title", A}, {"Book", "author", A}, {"Book", "date", A, Date}, {"Book", "templateClassName", A},
        {"Book", "styleFontScaling", A, Real}, {"Book", "chaptersOnSeparatePage", A, Bool},
        {"Book", "children", Many}, {"BookChapter", "name", A}, {"BookChapter", "parent", One},
        {"BookChapter", "children", Many}, {"BookPersonSection", "person", One},
        {"BookFamilySection", "family", One}, {"BookReportGeneratorPerson", "baseObject", One},
    };
    // Entity and property are asserted before use, so the first missing one ends the test, while
    // wrong kinds and types are gathered over the whole table. Enum values are compared as ints so
    // that a mismatch prints as numbers.
    for (const Case& c : cases) {
        const QString where = QString::fromLatin1(c.entity) + QLatin1Char('.') + QString::fromLatin1(c.key);
        const EntityDescription* entity = entityNamed(QString::fromLatin1(c.entity));
        ASSERT_TRUE(entity) << c.entity;
        const auto* p = entity->property(QString::fromLatin1(c.key));
        ASSERT_TRUE(p) << qPrintable(where);
        EXPECT_EQ(int(p->kind), int(c.kind)) << qPrintable(where);
        // Decided by the kind found in the model, not the one in the table. If a row expects an
        // attribute and the model has a relationship, the mismatch is already recorded above and
        // the attribute pointer is left alone.
        if (p->kind == Kind::Attribute) {
            EXPECT_EQ(int(p->attribute->type), int(c.type)) << qPrintable(where);
        }
    }
}

// Checks paths of several keys, where each key but the last must be a relationship.
// "childRelations.family.man" from Person passes through three relationships and has to end at
// Person again.
TEST(OrvantaModel, KeyPathsResolve)
{
    struct Case {
        const char* entity;
        const char* keyPath;
        const char* lastEntity; // destination of a relationship at the end, or null for an attribute
    };
    const Case cases[] = {
        {"Family", "man.lastName", nullptr},
        {"Family", "woman.marriedName", nullptr},
        {"Family", "man.cached_fullNameForSorting", nullptr},
        {"Family", "woman.additionalNames.lastName", nullptr},
        {"Family", "childRelations.child.cached_birthDateAsDate", nullptr},
        {"PersonEvent", "assignedPlace.coordinate.latitude", nullptr},
        {"Person", "childRelations.family.man", "Person"},
        {"SourceRelation", "source.sourceRepository.name", nullptr},
        {"MediaRelation", "baseMedia.isPrivate", nullptr},
        {"MediaRelationAssignmentPicture", "mediaRelation.mediaContainer", "MediaContainer"},
        {"Place", "events", "Event"},
        {"ToDo", "objects.labels.title", nullptr},
    };
    for (const Case& c : cases) {
        const auto* p = resolveKeyPath(QString::fromLatin1(c.entity), QString::fromLatin1(c.keyPath));
        ASSERT_TRUE(p) << c.entity << " " << c.keyPath;
        if (c.lastEntity) {
            EXPECT_EQ(p->destination->name(), QString::fromLatin1(c.lastEntity)) << c.keyPath;
        } else {
            EXPECT_EQ(int(p->kind), int(Kind::Attribute)) << c.keyPath;
        }
    }
    // Computed keys are not stored.
    for (const char* key : {"fullName", "isLiving", "birthDate", "displayPersonAge"})
        EXPECT_FALSE(resolveKeyPath(QStringLiteral("Person"), QString::fromLatin1(key))) << key;
    // The same absence one step deeper: "man" resolves, and the lookup of "fullName" on its
    // destination is what answers null. "man.lastName" in the table above shows that the first
    // step works.
    EXPECT_FALSE(resolveKeyPath(QStringLiteral("Family"), QStringLiteral("man.fullName")));
}

// Inserts one object for each concrete entity, fills one attribute of each type it has, and
// compares them after a reopen. Having exactly one object per entity is what allows only() to find
// each of them again.
TEST_F(OrvantaModelStoreTest, EveryConcreteEntityRoundTripsOneValueOfEachType)
{
    const auto concrete = orvantaModel()->concreteEntities();
    for (const EntityDescription* entity : concrete) {
        ManagedObjectRef object = context->insertNewObject(entity->name());
        ASSERT_TRUE(object) << qPrintable(entity->name());
        for (const AttributeDescription* a : oneAttributePerType(entity)) object->setPrimitiveValue(sampleValue(a->type), a->name);
    }
    saveAndReopen();
    for (const EntityDescription* entity : concrete) {
        ManagedObjectRef object = only(entity->name());
        ASSERT_TRUE(object);
        for (const AttributeDescription* a : oneAttributePerType(entity)) {
            const QVariant read = object->valueForKey(a->name);
            EXPECT_TRUE(sameValue(a->type, read, sampleValue(a->type)))
                << qPrintable(entity->name() + QLatin1Char('.') + a->name) << " read " << qPrintable(read.toString());
        }
    }
}

TEST_F(OrvantaModelStoreTest, DefaultsOfANewPerson)
{
    ManagedObjectRef person = context->insertNewObject(QStringLiteral("Person"));
    EXPECT_FALSE(person->valueForKey(QStringLiteral("isFemale")).toBool());
    EXPECT_FALSE(person->valueForKey(QStringLiteral("isPrivate")).toBool());
    // Tested with isValid() because toLongLong() answers 0 for an unset value, which would hide
    // the difference between no number and a stored zero.
    EXPECT_FALSE(person->valueForKey(QStringLiteral("kekule")).isValid()) << "no Kekule number until one is generated";
    ManagedObjectRef event = context->insertNewObject(QStringLiteral("PersonEvent"));
    // An unset value would read as 0 here, so -1 shows that a real default was applied on
    // insertion.
    EXPECT_EQ(event->valueForKey(QStringLiteral("templeCodeIndex")).toLongLong(), -1);
    ManagedObjectRef citation = context->insertNewObject(QStringLiteral("SourceRelation"));
    EXPECT_FALSE(citation->valueForKey(QStringLiteral("quality")).isValid()) << "not assessed";
}

// Stores one object of each concrete entity, then compares what a fetch by an abstract name brings
// back with the subentities the model lists. This ties the store's idea of the hierarchy to the
// model's.
TEST_F(OrvantaModelStoreTest, FetchesOfAbstractEntitiesCombineTheirKinds)
{
    for (const EntityDescription* entity : orvantaModel()->concreteEntities()) context->insertNewObject(entity->name());
    saveAndReopen();
    EXPECT_EQ(entityNames(fetch(QStringLiteral("BaseObject"))), concreteNamesBelow(QStringLiteral("BaseObject")));
    EXPECT_EQ(entityNames(fetch(QStringLiteral("BaseMedia"))),
              (QSet<QString>{QStringLiteral("MediaPicture"), QStringLiteral("MediaPDF"), QStringLiteral("MediaAudio"),
                             QStringLiteral("MediaVideo"), QStringLiteral("MediaURL")}));
    EXPECT_EQ(entityNames(fetch(QStringLiteral("Event"))),
              (QSet<QString>{QStringLiteral("PersonEvent"), QStringLiteral("FamilyEvent")}));
    // Compares numbers instead of names: with one object stored per entity, the fetch must answer
    // as many objects as there are concrete names. An object returned twice would go unnoticed in
    // a set but fails here.
    EXPECT_EQ(fetch(QStringLiteral("SourceContainer")).size(), concreteNamesBelow(QStringLiteral("SourceContainer")).size());
}

// A small tree: a family with two children in the user's order, the father's
// events, fact, additional name and associate, a shared place and a label.
TEST_F(OrvantaModelStoreTest, RelationshipsKeepOrderAndFollowTheirDeleteRules)
{
    auto make = [&](const char* entity) { return context->insertNewObject(QString::fromLatin1(entity)); };
    ManagedObjectRef father = make("Person"), mother = make("Person"), anna = make("Person"), ben = make("Person");
    father->setValueForKey(QStringLiteral("Albrecht"), QStringLiteral("firstName"));
    anna->setValueForKey(QStringLiteral("Anna"), QStringLiteral("firstName"));
    ben->setValueForKey(QStringLiteral("Ben"), QStringLiteral("firstName"));
    ManagedObjectRef family = make("Family");
    family->setObjectForKey(father.get(), QStringLiteral("man"));
    family->setObjectForKey(mother.get(), QStringLiteral("woman"));
    // Ben goes before Anna though he is added after her: the order is the user's.
    for (const ManagedObjectRef& child : {anna, ben}) {
        ManagedObjectRef relation = make("ChildRelation");
        relation->setObjectForKey(child.get(), QStringLiteral("child"));
        // Both relations are inserted at index 0. Anna's goes in first, then Ben's pushes it to
        // index 1, giving Ben, Anna. A store that fell back to the order of insertion would answer
        // Anna, Ben after the reopen.
        family->insertObject(relation.get(), 0, QStringLiteral("childRelations"));
    }
    ManagedObjectRef place = make("Place");
    ManagedObjectRef birth = make("PersonEvent");
    // The event is linked from its own side and the father's "events" is never touched. The later
    // checks therefore also depend on inverses being kept up: the father's deletion has to find
    // this event, and the place has to count it.
    birth->setObjectForKey(father.get(), QStringLiteral("person"));
    birth->setObjectForKey(place.get(), QStringLiteral("assignedPlace"));
    ManagedObjectRef marriage = make("FamilyEvent");
    marriage->setObjectForKey(family.get(), QStringLiteral("family"));
    marriage->setObjectForKey(place.get(), QStringLiteral("assignedPlace"));
    father->addObject(make("PersonFact").get(), QStringLiteral("facts"));
    father->addObject(make("AdditionalName").get(), QStringLiteral("additionalNames"));
    ManagedObjectRef associate = make("AssociateRelation");
    associate->setObjectForKey(anna.get(), QStringLiteral("associatedPerson"));
    father->addObject(associate.get(), QStringLiteral("associateRelations"));
    ManagedObjectRef label = make("Label");
    father->addObject(label.get(), QStringLiteral("labels"));
    ManagedObjectRef toDo = make("ToDo");
    toDo->addObject(father.get(), QStringLiteral("objects"));
    saveAndReopen();

    family = only(QStringLiteral("Family"));
    const QStringList childNames = family->valueForKeyPath(QStringLiteral("childRelations.child.firstName")).toStringList();
    EXPECT_EQ(childNames, (QStringList{QStringLiteral("Ben"), QStringLiteral("Anna")}));
    EXPECT_EQ(family->valueForKeyPath(QStringLiteral("man.firstName")).toString(), QStringLiteral("Albrecht"));
    // The father is reached through the family because four Person objects exist, so only() could
    // not single him out.
    father = family->objectForKey(QStringLiteral("man"));
    // The to-do was linked through its "objects", so a count of 1 on the father's side comes from
    // the inverse. In the same way the place counts 2 events, the birth and the marriage, though
    // each was linked from the event.
    EXPECT_EQ(father->countForKey(QStringLiteral("toDos")), 1);
    EXPECT_EQ(fetch(QStringLiteral("Place")).first()->countForKey(QStringLiteral("events")), 2);

    // Deleting the father takes what belongs to him and leaves what is shared.
    ASSERT_TRUE(context->deleteObject(father.get()));
    saveAndReopen();
    // The associate relation goes although it also points at Anna: it belongs to the father, who
    // holds it in "associateRelations". Anna herself stays, as the count of persons below
    // confirms.
    for (const char* gone : {"PersonEvent", "PersonFact", "AdditionalName", "AssociateRelation"})
        EXPECT_TRUE(fetch(QString::fromLatin1(gone)).isEmpty()) << gone;
    family = only(QStringLiteral("Family"));
    EXPECT_FALSE(family->objectForKey(QStringLiteral("man")));
    EXPECT_EQ(family->countForKey(QStringLiteral("childRelations")), 2);
    EXPECT_EQ(only(QStringLiteral("Label"))->countForKey(QStringLiteral("objects")), 0);
    EXPECT_EQ(only(QStringLiteral("ToDo"))->countForKey(QStringLiteral("objects")), 0);
    // Four persons were made and one deleted, which leaves the mother, Anna and Ben.
    EXPECT_EQ(fetch(QStringLiteral("Person")).size(), 3);

    // Deleting the place leaves the family's event without one; deleting the
    // family takes its events and child relations, never the children.
    ASSERT_TRUE(context->deleteObject(only(QStringLiteral("Place")).get()));
    saveAndReopen();
    // only() expects exactly one FamilyEvent, so this line checks both that the marriage outlived
    // the place and that its link to the place was cleared.
    EXPECT_FALSE(only(QStringLiteral("FamilyEvent"))->objectForKey(QStringLiteral("assignedPlace")));
    ASSERT_TRUE(context->deleteObject(only(QStringLiteral("Family")).get()));
    saveAndReopen();
    EXPECT_TRUE(fetch(QStringLiteral("FamilyEvent")).isEmpty());
    EXPECT_TRUE(fetch(QStringLiteral("ChildRelation")).isEmpty());
    // Still the same three: removing the two child relations has not reached the persons they
    // pointed to, and the mother outlives the family as well.
    EXPECT_EQ(fetch(QStringLiteral("Person")).size(), 3);
}
