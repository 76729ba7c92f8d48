/*
 * Runs a managed object context against a real SQLite file and checks what reaches the file, what
 * stays in memory and what each side reports. The fixture opens one context per test; most tests
 * change objects, save, then reopen so that later checks read from the file and not from objects
 * still in memory. Undo steps, change notices and entity observers are settled at the end of a run
 * loop pass, so those tests end the pass explicitly before looking. Where the context's own word
 * is not enough, raw SQLite connections read or alter the same file. Counts and ID checks assume
 * that a test starts with an empty store.
 */
#include "Store/TestModel.h"

#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/DistinctValues.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/PredicateSql.h"
#include "Platform/Store/SqliteStore.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Platform;
using namespace TestModel;

namespace {

// Gives an empty array when the file cannot be opened. An empty file still has a full 32-byte
// digest, so the two cases differ.
QByteArray fileDigest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// GoogleTest builds a new fixture object for each test, so model, path and context are not carried
// over from one test to the next. Tests may drop or replace the context freely, as long as they
// put one back before calling person() or fetch().
class StoreTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so tests can use the context
    // without checking it first.
    void SetUp() override
    {
        registerClasses();
        model = makeModel();
        path = QDir(Testing::testRoot()).filePath(QStringLiteral("tree.sqlite"));
        context = open();
        ASSERT_TRUE(context);
    }

    // Opens a further context on the fixture's path and leaves the member context alone, so two
    // connections can be open side by side. Without a model it uses the fixture's. The error is
    // written only on failure, together with a null result.
    std::unique_ptr<ManagedObjectContext> open(std::shared_ptr<ManagedObjectModel> m = nullptr, Error* error = nullptr)
    {
        auto c = std::make_unique<ManagedObjectContext>(m ? m : model);
        Error e;
        if (!c->openStore(path, ManagedObjectContext::OpenMode::CreateIfMissing, &e)) {
            if (error) *error = e;
            return nullptr;
        }
        return c;
    }

    void reopen()
    {
        // The old context has to go before the new one opens; otherwise both would hold the file
        // at once. Unsaved changes are lost here, and objects the test still refers to no longer
        // belong to a context.
        context.reset();
        context = open();
        ASSERT_TRUE(context);
    }

    // Only inserts into the context; nothing reaches the file before a save. A null QString leaves
    // the attribute nil, while an empty one is stored as empty text.
    ManagedObjectRef person(const QString& first, const QString& last)
    {
        ManagedObjectRef p = context->insertNewObject(QStringLiteral("TPerson"));
        p->setValueForKey(first, QStringLiteral("firstName"));
        p->setValueForKey(last, QStringLiteral("lastName"));
        return p;
    }

    QList<ManagedObjectRef> fetch(const QString& entity, const QString& format = QString(), const QVariantList& args = {},
                                  QList<SortDescriptor> sort = {})
    {
        // An empty format gives a null predicate, which selects all objects of the entity. A
        // failing fetch is recorded by a non-fatal check, so the caller still gets a list and goes
        // on.
        FetchRequest request(entity, format.isEmpty() ? Predicate() : Predicate::predicateWithFormat(format, args), sort);
        Error error;
        auto result = context->executeFetchRequest(request, &error);
        EXPECT_TRUE(error.isNull()) << qPrintable(error.description());
        return result;
    }

    static QStringList names(const QList<ManagedObjectRef>& objects, const QString& key = QStringLiteral("firstName"))
    {
        QStringList list;
        // A nil value shows up as an empty string, so this helper cannot tell nil from empty text.
        for (const auto& o : objects) list << o->valueForKey(key).toString();
        return list;
    }

    std::shared_ptr<ManagedObjectModel> model;
    QString path;
    // Members are destroyed in reverse order of declaration, so the context closes before the path
    // and the fixture's hold on the model go away.
    std::unique_ptr<ManagedObjectContext> context;
};

TEST_F(StoreTest, EveryAttributeTypeRoundTripsThroughTheFile)
{
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(-1234567890123LL, QTimeZone::utc()); // before 1970, with milliseconds
    // The explicit length is needed because the data holds a zero byte; without it the array would
    // end after "a".
    const QByteArray bytes("a\0b\xff", 4);
    const QVariantMap extras{{QStringLiteral("list"), QVariantList{1, QStringLiteral("x")}}, {QStringLiteral("n"), 2.5}};
    {
        // The block drops this reference before reopen(), so the checks further down work on an
        // object loaded from the file.
        ManagedObjectRef p = person(QStringLiteral("Åsa"), QString(QLatin1String("")));
        // Too large for 32 bits, so narrowing anywhere between the object, the column and the way
        // back would change the value.
        p->setValueForKey(qint64(1) << 50, QStringLiteral("birthYear"));
        // 1.75 has an exact binary form, which makes the plain equality check further down
        // reliable.
        p->setValueForKey(1.75, QStringLiteral("height"));
        p->setValueForKey(false, QStringLiteral("isLiving"));
        p->setValueForKey(date, QStringLiteral("birthDate"));
        p->setValueForKey(bytes, QStringLiteral("portrait"));
        p->setValueForKey(extras, QStringLiteral("extras"));
        ASSERT_TRUE(context->save());
    }
    reopen();
    const auto persons = fetch(QStringLiteral("TPerson"));
    ASSERT_EQ(persons.size(), 1);
    const ManagedObjectRef& p = persons.first();
    EXPECT_EQ(p->valueForKey(QStringLiteral("firstName")), QVariant(QStringLiteral("Åsa")));
    const QVariant empty = p->valueForKey(QStringLiteral("lastName"));
    EXPECT_TRUE(empty.isValid() && empty.toString().isEmpty()); // empty, not nil
    EXPECT_FALSE(p->valueForKey(QStringLiteral("nickname")).isValid()); // nil stays nil
    EXPECT_EQ(p->valueForKey(QStringLiteral("birthYear")), QVariant(qint64(1) << 50));
    EXPECT_EQ(p->valueForKey(QStringLiteral("height")), QVariant(1.75));
    EXPECT_EQ(p->valueForKey(QStringLiteral("isLiving")), QVariant(false));
    EXPECT_EQ(p->valueForKey(QStringLiteral("isPrivate")), QVariant(false)); // default of the root entity
    // gender was never set, so this value too comes from the model's defaults.
    EXPECT_EQ(p->valueForKey(QStringLiteral("gender")), QVariant(qint64(0)));
    EXPECT_EQ(p->valueForKey(QStringLiteral("birthDate")).toDateTime(), date);
    EXPECT_EQ(p->valueForKey(QStringLiteral("portrait")).toByteArray(), bytes);
    EXPECT_EQ(p->valueForKey(QStringLiteral("extras")).toMap(), extras);
}

// A bulk fill's encoded rows must hold exactly what an object's save writes:
// every type, nil against empty, folded copies of searchable texts, to-ones.
TEST_F(StoreTest, EncodedRowsWriteWhatAnObjectsSaveWrites)
{
    ManagedObjectRef family = context->insertNewObject(QStringLiteral("TFamily"));
    // The three names cover folding of upper case, of accents and of ß, as well as an empty last
    // name and a nil first name.
    const struct {
        QString first;
        QString last;
    } names[] = {{QStringLiteral("ANNA Maria"), QString(QLatin1String(""))}, {QStringLiteral("Åsa"), QStringLiteral("Ünal-Øster")},
                 {QString(), QStringLiteral("Straße")}};
    QList<ManagedObjectRef> persons;
    for (const auto& name : names) {
        ManagedObjectRef p = person(name.first, name.last);
        p->setValueForKey(qint64(1) << 50, QStringLiteral("birthYear"));
        p->setValueForKey(-1.75, QStringLiteral("height"));
        p->setValueForKey(false, QStringLiteral("isLiving"));
        p->setValueForKey(QDateTime::fromMSecsSinceEpoch(-1234567890123LL, QTimeZone::utc()), QStringLiteral("birthDate"));
        p->setValueForKey(QByteArray("a\0b\xff", 4), QStringLiteral("portrait"));
        p->setValueForKey(QVariantMap{{QStringLiteral("n"), 2.5}}, QStringLiteral("extras"));
        p->setObjectForKey(family.get(), QStringLiteral("childOf"));
        persons << p;
    }
    persons.last()->setValueForKey(QByteArray(""), QStringLiteral("portrait")); // empty, not nil
    ASSERT_TRUE(context->save());

    // The same values in slot buffers, encoded and written under new IDs.
    SqliteStore* store = context->store();
    const EntityDescription* entity = context->entity(QStringLiteral("TPerson"));
    SqliteStore::EncodedRows rows;
    // Pairs each saved object with the row encoded from it, so the two can be compared once both
    // are in the table.
    QList<QPair<qint64, qint64>> pairs; // object's ID, row's ID
    for (const ManagedObjectRef& p : persons) {
        // The buffer belongs to this loop: it is allocated for the entity, filled, encoded by
        // append and destroyed with the same entity. append must have taken what it needs by then,
        // since the rows are written only after all buffers are gone.
        char* buffer = ObjectSlots::allocate(entity);
        // Attributes and to-one relationships are the kinds copied into the buffer. Other kinds
        // are passed over, which leaves their slots as allocate made them.
        for (const auto& property : entity->properties()) {
            if (property.kind == EntityDescription::PropertyKind::Attribute)
                ObjectSlots::setValue(buffer, property, p->primitiveValueForKey(property.attribute->name));
            else if (property.kind == EntityDescription::PropertyKind::ToOne)
                ObjectSlots::setToOneID(buffer, property, p->objectForKey(property.relationship->name) ? family->objectID() : 0);
        }
        // The ID comes from the store's own sequence, so the encoded row cannot clash with the
        // object it mirrors.
        const qint64 id = store->allocateID(entity);
        rows.append(entity, id, buffer);
        ObjectSlots::destroy(entity, buffer);
        pairs.append({p->objectID(), id});
    }
    // The rows are inserted inside a transaction that the caller opens and commits. They are moved
    // into the call, so the local must not be used afterwards.
    ASSERT_TRUE(store->begin(nullptr));
    ASSERT_TRUE(store->insertEncodedRows(std::move(rows), nullptr));
    ASSERT_TRUE(store->commit(nullptr));

    // Column by column, type and bytes alike; positions in ordered
    // relationships come from the owner's list, which is written apart.
    auto columns = [&](qint64 id) {
        QStringList out;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(store->db(), "SELECT * FROM e_TPerson WHERE id = ?", -1, &statement, nullptr), SQLITE_OK);
        sqlite3_bind_int64(statement, 1, id);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            // Starts at 1 to leave out the id, the one column that has to differ between the two
            // rows.
            for (int i = 1; i < sqlite3_column_count(statement); ++i) {
                if (QByteArray(sqlite3_column_name(statement, i)).startsWith("o_")) continue;
                // The type has to be read before the blob: fetching a number as a blob converts
                // the value, and SQLite leaves the column type undefined after a conversion.
                const int type = sqlite3_column_type(statement, i);
                const QByteArray bytes(static_cast<const char*>(sqlite3_column_blob(statement, i)), sqlite3_column_bytes(statement, i));
                // Name, type and bytes together tell nil from empty: NULL gives type 5 and an
                // empty text type 3, though neither has any bytes.
                out << QStringLiteral("%1=%2:%3").arg(QString::fromUtf8(sqlite3_column_name(statement, i))).arg(type).arg(QString::fromLatin1(bytes.toHex()));
            }
        }
        sqlite3_finalize(statement);
        return out;
    };
    for (const auto& [objectID, rowID] : pairs) {
        const QStringList expected = columns(objectID);
        // A missing row yields an empty list. Without this check two missing rows would compare
        // equal and the test would pass for nothing.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(columns(rowID), expected);
    }
}

TEST_F(StoreTest, RelationshipsKeepTheirInversesAndSurviveReopening)
{
    QString familyID;
    {
        ManagedObjectRef father = person(QStringLiteral("Karl"), QStringLiteral("Berg"));
        ManagedObjectRef mother = person(QStringLiteral("Eva"), QStringLiteral("Lund"));
        ManagedObjectRef family = context->insertNewObject(QStringLiteral("TFamily"));
        // The two partners are linked from opposite ends, man from the family and the woman from
        // her own list, so both directions of keeping inverses in step are exercised.
        family->setObjectForKey(father.get(), QStringLiteral("man"));
        mother->addObject(family.get(), QStringLiteral("familiesAsWoman")); // from the to-many side
        for (const char* name : {"Anna", "Bo", "Cia"}) family->addObject(person(QString::fromLatin1(name), QStringLiteral("Berg")).get(), QStringLiteral("children"));
        ManagedObjectRef dan = person(QStringLiteral("Dan"), QStringLiteral("Berg"));
        // Inserting at index 0 turns Anna, Bo, Cia into Dan, Anna, Bo, Cia. That order has to come
        // back from the file after reopening.
        family->insertObject(dan.get(), 0, QStringLiteral("children"));
        ManagedObjectRef label = context->insertNewObject(QStringLiteral("TLabel"));
        label->setValueForKey(QStringLiteral("Emigrants"), QStringLiteral("name"));
        father->addObject(label.get(), QStringLiteral("labels"));
        family->addObject(label.get(), QStringLiteral("labels"));
        ManagedObjectRef picture = context->insertNewObject(QStringLiteral("TPicture"));
        picture->addObject(father.get(), QStringLiteral("persons"));

        // These checks run before the save, so the inverses must already be in place in memory and
        // not be worked out on loading.
        EXPECT_EQ(father->objectsForKey(QStringLiteral("familiesAsMan")).value(0), family);
        EXPECT_EQ(family->objectForKey(QStringLiteral("woman")), mother);
        EXPECT_EQ(dan->objectForKey(QStringLiteral("childOf")), family);
        EXPECT_EQ(label->countForKey(QStringLiteral("objects")), 2);
        // The ID string is taken before the save and still has to find the family after it.
        familyID = family->objectIDString();
        ASSERT_TRUE(context->save());
    }
    reopen();
    ManagedObjectRef family = context->objectForID(familyID);
    ASSERT_TRUE(family);
    EXPECT_EQ(family->valueForKeyPath(QStringLiteral("man.firstName")), QVariant(QStringLiteral("Karl")));
    EXPECT_EQ(family->valueForKeyPath(QStringLiteral("woman.firstName")), QVariant(QStringLiteral("Eva")));
    EXPECT_EQ(names(family->objectsForKey(QStringLiteral("children"))),
              (QStringList{QStringLiteral("Dan"), QStringLiteral("Anna"), QStringLiteral("Bo"), QStringLiteral("Cia")}));
    ManagedObjectRef karl = family->objectForKey(QStringLiteral("man"));
    EXPECT_EQ(karl->valueForKeyPath(QStringLiteral("labels.@count")), QVariant(qint64(1)));
    // Only the picture's persons list was set, so this count shows that the inverse on the person
    // was stored as well.
    EXPECT_EQ(karl->valueForKeyPath(QStringLiteral("media.@count")), QVariant(qint64(1)));
    ManagedObjectRef label = karl->objectsForKey(QStringLiteral("labels")).value(0);
    EXPECT_EQ(label->countForKey(QStringLiteral("objects")), 2);

    // Moving a child to another family takes it out of the first one, order kept.
    ManagedObjectRef other = context->insertNewObject(QStringLiteral("TFamily"));
    // Index 2 of Dan, Anna, Bo, Cia is Bo. The move is made from the child's side and has to
    // shorten the old family's list.
    ManagedObjectRef bo = family->objectsForKey(QStringLiteral("children")).value(2);
    bo->setObjectForKey(other.get(), QStringLiteral("childOf"));
    ASSERT_TRUE(context->save());
    reopen();
    family = context->objectForID(familyID);
    EXPECT_EQ(names(family->objectsForKey(QStringLiteral("children"))),
              (QStringList{QStringLiteral("Dan"), QStringLiteral("Anna"), QStringLiteral("Cia")}));

    // Undoing a move puts the child back where it stood, and redo moves it again.
    UndoManager undo;
    context->setUndoManager(&undo);
    ManagedObjectRef anna = family->objectsForKey(QStringLiteral("children")).value(1);
    other = context->insertNewObject(QStringLiteral("TFamily"));
    // Ending the pass closes the undo group that holds the new family's insert, and clearing the
    // stack drops it. The next undo() then takes back the move alone and leaves the family in
    // place.
    RunLoop::main().flushEndOfPass();
    undo.removeAllActions();
    anna->setObjectForKey(other.get(), QStringLiteral("childOf"));
    RunLoop::main().flushEndOfPass();
    undo.undo();
    // Anna must return to index 1, between Dan and Cia. Appending her would restore the
    // relationship but lose the order.
    EXPECT_EQ(names(family->objectsForKey(QStringLiteral("children"))),
              (QStringList{QStringLiteral("Dan"), QStringLiteral("Anna"), QStringLiteral("Cia")}));
    EXPECT_TRUE(other->objectsForKey(QStringLiteral("children")).isEmpty());
    undo.redo();
    EXPECT_EQ(names(family->objectsForKey(QStringLiteral("children"))), (QStringList{QStringLiteral("Dan"), QStringLiteral("Cia")}));
    EXPECT_EQ(names(other->objectsForKey(QStringLiteral("children"))), QStringList{QStringLiteral("Anna")});
    // Undo after redo has to find the old position again, so redoing the move must record it once
    // more.
    undo.undo();
    EXPECT_EQ(names(family->objectsForKey(QStringLiteral("children"))),
              (QStringList{QStringLiteral("Dan"), QStringLiteral("Anna"), QStringLiteral("Cia")}));
    // The undo manager is a local that dies before the fixture's context, so the context lets go
    // of it first.
    context->setUndoManager(nullptr);
}

// One object graph covers three delete rules: the label may not go while it labels something, the
// person's events go with the person, and the family only loses its link to him.
TEST_F(StoreTest, DeleteRulesNullifyCascadeAndDeny)
{
    ManagedObjectRef father = person(QStringLiteral("Karl"), QStringLiteral("Berg"));
    ManagedObjectRef family = context->insertNewObject(QStringLiteral("TFamily"));
    family->setObjectForKey(father.get(), QStringLiteral("man"));
    ManagedObjectRef birth = context->insertNewObject(QStringLiteral("TEvent"));
    birth->setObjectForKey(father.get(), QStringLiteral("person"));
    ManagedObjectRef label = context->insertNewObject(QStringLiteral("TLabel"));
    label->addObject(family.get(), QStringLiteral("objects"));
    ASSERT_TRUE(context->save());

    Error error;
    // A denied delete must leave no trace: the call returns false with its own error code, and the
    // label does not count as deleted.
    EXPECT_FALSE(context->deleteObject(label.get(), &error)); // deny: it still labels the family
    EXPECT_EQ(error.code(), StoreDeleteDeniedError);
    EXPECT_FALSE(label->isDeleted());

    // Up to the save the deletion exists only in memory, yet the event, the family's link and
    // later fetches already reflect it.
    ASSERT_TRUE(context->deleteObject(father.get()));
    EXPECT_TRUE(father->isDeleted());
    EXPECT_TRUE(birth->isDeleted());                                  // cascade
    EXPECT_FALSE(family->objectForKey(QStringLiteral("man")));        // nullify
    EXPECT_TRUE(fetch(QStringLiteral("TEvent")).isEmpty());           // a fetch no longer finds them
    ASSERT_TRUE(context->save());
    // Once the deletion is saved the object no longer belongs to a context, though the test's
    // reference keeps it alive.
    EXPECT_EQ(father->managedObjectContext(), nullptr);
    reopen();
    EXPECT_TRUE(fetch(QStringLiteral("TPerson")).isEmpty());
    EXPECT_TRUE(fetch(QStringLiteral("TEvent")).isEmpty());
    ASSERT_EQ(fetch(QStringLiteral("TFamily")).size(), 1);
    label = fetch(QStringLiteral("TLabel")).value(0);
    // The family was the only object the label was attached to, so taking it out lifts the deny
    // rule, even before that change is saved.
    label->removeObject(fetch(QStringLiteral("TFamily")).value(0).get(), QStringLiteral("objects"));
    EXPECT_TRUE(context->deleteObject(label.get())); // nothing left to deny it
}

// A worker fills a store through a connection of its own while this context
// waits; afterwards neither IDs nor the saved sequence may repeat the worker's.
TEST_F(StoreTest, IDsStayUniqueAfterAnotherConnectionWrote)
{
    // The fixture's context has its store open before the worker starts, so the worker's IDs are
    // handed out without its knowledge.
    ASSERT_TRUE(context->save());
    {
        auto worker = open();
        ASSERT_TRUE(worker);
        for (int i = 0; i < 5; ++i) worker->insertNewObject(QStringLiteral("TPerson"))->setValueForKey(QStringLiteral("W%1").arg(i), QStringLiteral("firstName"));
        // The worker's connection closes at the end of this block, so its five rows are finished
        // when the first context writes again.
        ASSERT_TRUE(worker->save());
    }
    // Without reloading, a save of other objects still never lowers the file's sequence.
    context->insertNewObject(QStringLiteral("TFamily"));
    ASSERT_TRUE(context->save());
    ASSERT_TRUE(context->store()->reloadMetadata(nullptr));
    // This person comes after the reload, so its ID has to lie beyond the worker's five. A
    // repeated ID would make the insert fail on the primary key.
    ManagedObjectRef mine = person(QStringLiteral("Mine"), QStringLiteral("Own"));
    Error error;
    ASSERT_TRUE(context->save(&error)) << qPrintable(error.description());
    reopen();
    // Five from the worker plus Mine make six. Later, added in the next session, makes seven;
    // fewer would mean a row was lost.
    EXPECT_EQ(fetch(QStringLiteral("TPerson")).size(), 6);
    // And the next session goes on after every ID taken so far.
    ManagedObjectRef later = person(QStringLiteral("Later"), QString());
    ASSERT_TRUE(context->save(&error)) << qPrintable(error.description());
    reopen();
    EXPECT_EQ(fetch(QStringLiteral("TPerson")).size(), 7);
}

// Follows one person through lookup by ID string, by number and by fetch, and expects the same
// object each time. Later parts cover reading faults in batches, refusing bad ID strings and
// obtaining permanent IDs.
TEST_F(StoreTest, IdentityMapLazyLoadingAndObjectIDs)
{
    QString anna;
    {
        anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"))->objectIDString();
        person(QStringLiteral("Bo"), QStringLiteral("Berg"));
        ASSERT_TRUE(context->save());
    }
    reopen();
    EXPECT_EQ(context->registeredObjectCount(), 0);
    // A lookup by ID returns a fault: an object with a known identity whose values are not read
    // yet. The first value asked for makes it load.
    ManagedObjectRef a = context->objectForID(anna);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isFault());
    EXPECT_EQ(context->objectForID(anna), a); // one object per ID
    EXPECT_EQ(a->valueForKey(QStringLiteral("firstName")), QVariant(QStringLiteral("Anna")));
    EXPECT_FALSE(a->isFault());
    // The fetch must hand back the object already registered and not a second one with the same
    // row behind it, or changes made to one would be invisible in the other.
    EXPECT_EQ(fetch(QStringLiteral("TPerson"), QStringLiteral("firstName == 'Anna'")).value(0), a);
    const qint64 id = a->objectID();
    // The context keeps what it handed out: a bare pointer taken from a
    // temporary reference stays good until the context closes.
    ManagedObject* bare = a.get();
    a = nullptr;
    // Still registered after the test gave up its reference, which shows that the context holds
    // one of its own.
    EXPECT_EQ(context->registeredObjectCount(), 1);
    EXPECT_EQ(bare->valueForKey(QStringLiteral("firstName")), QVariant(QStringLiteral("Anna")));
    EXPECT_EQ(context->objectWithID(id).get(), bare);

    // Faults of one entity are read together: touching one fills the others.
    reopen();
    ManagedObjectRef first = context->objectForID(anna);
    // Bo was inserted directly after Anna, so his ID is the next number.
    ManagedObjectRef second = context->objectWithID(id + 1);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(second->isFault());
    // The value is not used. The read is made for its effect on the other fault waiting in the
    // same context.
    first->valueForKey(QStringLiteral("firstName"));
    EXPECT_FALSE(second->isFault());
    EXPECT_EQ(second->valueForKey(QStringLiteral("firstName")), QVariant(QStringLiteral("Bo")));

    const QString foreign = QString(anna).replace(context->storeIdentifier(), QStringLiteral("00000000-0000-0000-0000-000000000000"));
    const QString wrongEntity = QString(anna).replace(QStringLiteral("/TPerson/"), QStringLiteral("/TFamily/"));
    // Most of these are the good ID changed in one respect: another store, another entity, a
    // number not handed out, the parent entity, or text added at the end. Each lookup must give a
    // null reference.
    for (const QString& bad : {QString(), QStringLiteral("garbage"), foreign, wrongEntity,
                               QString(anna).replace(QStringLiteral("/p"), QStringLiteral("/p9")),
                               QString(anna).replace(QStringLiteral("/TPerson/"), QStringLiteral("/TRoot/")),
                               anna + QStringLiteral("'; DROP TABLE e_TPerson; --")})
        EXPECT_FALSE(context->objectForID(bad)) << qPrintable(bad);
    // Both rows are still there, so the ID string with SQL at its end was not run as part of a
    // statement.
    EXPECT_EQ(fetch(QStringLiteral("TPerson")).size(), 2);

    // IDs are permanent from the insert on: obtaining them changes nothing;
    // an object of another context or none at all is refused.
    ManagedObjectRef fresh = person(QStringLiteral("Cai"), QStringLiteral("Berg"));
    const QString before = fresh->objectIDString();
    Error error;
    // One object is unsaved and one saved; the call accepts both and leaves the ID string as it
    // was.
    EXPECT_TRUE(context->obtainPermanentIDsForObjects({fresh, first}, &error));
    EXPECT_EQ(fresh->objectIDString(), before);
    ASSERT_TRUE(context->save());
    // The save keeps the object registered under the ID it had before, so the same instance comes
    // back.
    EXPECT_EQ(context->objectForID(before), fresh);
    std::unique_ptr<ManagedObjectContext> other = open();
    ASSERT_TRUE(other);
    ManagedObjectRef stranger = other->insertNewObject(QStringLiteral("TPerson"));
    ASSERT_TRUE(stranger);
    // A single object from another context is enough to make the whole call fail, even though
    // fresh on its own was accepted.
    EXPECT_FALSE(context->obtainPermanentIDsForObjects({fresh, stranger}, &error));
    EXPECT_EQ(error.code(), Platform::StoreForeignObjectError);
    EXPECT_FALSE(context->obtainPermanentIDsForObjects({ManagedObjectRef()}, nullptr));
}

// Builds three undo steps: the inserts with their relationship, a rename, and a delete. It walks
// back through them and forward again, checking both ends of the relationship on the way.
TEST_F(StoreTest, UndoAndRedoOfInsertsDeletesAttributesAndRelationships)
{
    UndoManager undo;
    context->setUndoManager(&undo);
    ManagedObjectRef karl, family;
    // The explicit outer group joins both inserts and the nested group into a single step, so one
    // undo() later removes all of it.
    undo.beginUndoGrouping();
    karl = person(QStringLiteral("Karl"), QStringLiteral("Berg"));
    family = context->insertNewObject(QStringLiteral("TFamily"));
    undo.beginUndoGrouping(); // nested: the relationship
    family->setObjectForKey(karl.get(), QStringLiteral("man"));
    undo.endUndoGrouping();
    undo.endUndoGrouping();
    // Ending the pass closes the current undo step. Without it the rename below could fall into
    // the same step as the inserts.
    RunLoop::main().flushEndOfPass();

    karl->setValueForKey(QStringLiteral("Carl"), QStringLiteral("firstName"));
    RunLoop::main().flushEndOfPass();
    context->deleteObject(family.get());
    RunLoop::main().flushEndOfPass();
    EXPECT_TRUE(karl->objectsForKey(QStringLiteral("familiesAsMan")).isEmpty());

    undo.undo(); // the delete
    EXPECT_FALSE(family->isDeleted());
    // Bringing the family back has to restore its link to the man and also his list of families,
    // which the delete had emptied.
    EXPECT_EQ(family->objectForKey(QStringLiteral("man")), karl);
    EXPECT_EQ(karl->objectsForKey(QStringLiteral("familiesAsMan")).value(0), family);
    undo.undo(); // the rename
    EXPECT_EQ(karl->valueForKey(QStringLiteral("firstName")), QVariant(QStringLiteral("Karl")));
    undo.undo(); // the inserts and the nested relationship group
    EXPECT_TRUE(karl->isDeleted());
    EXPECT_TRUE(family->isDeleted());
    // Nothing here was saved yet, so undoing the inserts leaves no work for a save: neither
    // inserts nor deletes may stay pending.
    EXPECT_FALSE(context->hasChanges());
    EXPECT_TRUE(fetch(QStringLiteral("TPerson")).isEmpty());

    undo.redo();
    // Redo revives the same objects and does not make new ones, so the references taken before the
    // undo stay usable.
    EXPECT_FALSE(karl->isDeleted());
    EXPECT_EQ(karl->valueForKey(QStringLiteral("lastName")), QVariant(QStringLiteral("Berg"))); // set in the inserting group
    EXPECT_EQ(family->objectForKey(QStringLiteral("man")), karl);
    undo.redo();
    EXPECT_EQ(karl->valueForKey(QStringLiteral("firstName")), QVariant(QStringLiteral("Carl")));
    undo.redo();
    EXPECT_TRUE(family->isDeleted());
    ASSERT_TRUE(context->save());
    reopen();
    // The saved file matches the end of the redo chain: the renamed man is there, the deleted
    // family is not.
    EXPECT_EQ(names(fetch(QStringLiteral("TPerson"))), QStringList{QStringLiteral("Carl")});
    EXPECT_TRUE(fetch(QStringLiteral("TFamily")).isEmpty());
}

TEST_F(StoreTest, InsertsOfOneGroupUndoTogetherAroundOtherChanges)
{
    // Saved before the undo manager is attached, so this insert is not on the undo stack and must
    // survive the undo.
    ManagedObjectRef saved = person(QStringLiteral("Saved"), QStringLiteral("A"));
    ASSERT_TRUE(context->save());
    UndoManager undo;
    context->setUndoManager(&undo);
    undo.beginUndoGrouping();
    ManagedObjectRef a = person(QStringLiteral("A"), QStringLiteral("X"));
    ManagedObjectRef b = person(QStringLiteral("B"), QStringLiteral("X"));
    // An attribute change sits between the inserts of the same group on purpose: undo has to take
    // back the inserts on both sides of it and this rename too.
    saved->setValueForKey(QStringLiteral("Renamed"), QStringLiteral("firstName"));
    ManagedObjectRef c = person(QStringLiteral("C"), QStringLiteral("X"));
    // The family is made inside the group and has no reference of its own here; it too must vanish
    // and return with the rest.
    c->setObjectForKey(context->insertNewObject(QStringLiteral("TFamily")).get(), QStringLiteral("childOf"));
    undo.endUndoGrouping();
    RunLoop::main().flushEndOfPass();

    undo.undo();
    EXPECT_EQ(names(fetch(QStringLiteral("TPerson"))), QStringList{QStringLiteral("Saved")});
    EXPECT_TRUE(fetch(QStringLiteral("TFamily")).isEmpty());
    // Undone inserts must leave the list of pending inserts as well, or the next save would write
    // them.
    EXPECT_TRUE(context->insertedObjects().isEmpty());
    undo.redo();
    // A sort is given because the fetch alone promises no order. Renamed shows that redo also
    // repeats the attribute change.
    EXPECT_EQ(names(fetch(QStringLiteral("TPerson"), QString(), {}, {SortDescriptor(QStringLiteral("firstName"))})),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("Renamed")}));
    EXPECT_EQ(c->valueForKeyPath(QStringLiteral("childOf.children.@count")), QVariant(qint64(1)));
    EXPECT_EQ(b->valueForKey(QStringLiteral("lastName")), QVariant(QStringLiteral("X")));
}

TEST_F(StoreTest, UndoingASavedDeletionBringsTheObjectBack)
{
    UndoManager undo;
    context->setUndoManager(&undo);
    ManagedObjectRef karl = person(QStringLiteral("Karl"), QStringLiteral("Berg"));
    ManagedObjectRef family = context->insertNewObject(QStringLiteral("TFamily"));
    family->setObjectForKey(karl.get(), QStringLiteral("man"));
    // Closes the step with the inserts, so that the undo further down reverses the deletion only.
    RunLoop::main().flushEndOfPass();
    ASSERT_TRUE(context->save());
    context->deleteObject(karl.get());
    RunLoop::main().flushEndOfPass();
    // This save removes the row from the file and detaches the object, so the undo has no stored
    // row to fall back on.
    ASSERT_TRUE(context->save());
    EXPECT_EQ(karl->managedObjectContext(), nullptr);

    undo.undo();
    // The very same object returns to the context, so the reference held since its creation works
    // again.
    EXPECT_EQ(karl->managedObjectContext(), context.get());
    EXPECT_EQ(family->objectForKey(QStringLiteral("man")), karl);
    // The revived object must be written as a new row here. The reopened store then shows the
    // person and the family's restored link to him.
    ASSERT_TRUE(context->save());
    reopen();
    EXPECT_EQ(names(fetch(QStringLiteral("TPerson"))), QStringList{QStringLiteral("Karl")});
    EXPECT_EQ(fetch(QStringLiteral("TFamily")).value(0)->valueForKeyPath(QStringLiteral("man.lastName")), QVariant(QStringLiteral("Berg")));
}

// Lists, sheets and delayed calls keep bare pointers to the objects they
// show: the context holds every object it handed out, deleted and rolled back
// ones included, until it closes, and lets them go then.
TEST_F(StoreTest, ObjectsLiveUntilTheContextCloses)
{
    ManagedObjectRef saved = person(QStringLiteral("Saved"), QStringLiteral("A"));
    ManagedObjectRef deleted = person(QStringLiteral("Deleted"), QStringLiteral("B"));
    ASSERT_TRUE(context->save());
    context->deleteObject(deleted.get());
    ASSERT_TRUE(context->save());
    ManagedObjectRef rolledBack = person(QStringLiteral("Rolled"), QStringLiteral("C"));
    context->rollback();
    // Of the three persons only the saved one is left: one deletion is on file and the other
    // insert was rolled back.
    const ManagedObjectRef fetched = fetch(QStringLiteral("TPerson")).value(0);
    ASSERT_EQ(fetched, saved);

    // Counted without copies of our references: ours, the fetch's for the
    // saved one, and the context's.
    const ManagedObject* objects[] = {saved.get(), deleted.get(), rolledBack.get()};
    for (const ManagedObject* object : objects)
        EXPECT_EQ(object->retainCount(), fetched == object ? 3 : 2) << qPrintable(object->description());
    EXPECT_EQ(deleted->managedObjectContext(), nullptr);
    // An insert that was rolled back counts as deleted, although it never had a row.
    EXPECT_TRUE(rolledBack->isDeleted());

    context.reset();
    // Ours are the last references, and the objects no longer reach the context.
    for (const ManagedObject* object : objects) {
        // Closing the context takes exactly one reference from each object: the saved one drops
        // from 3 to 2, the others from 2 to 1.
        EXPECT_EQ(object->retainCount(), fetched == object ? 2 : 1);
        EXPECT_EQ(object->managedObjectContext(), nullptr);
    }
    // Values already loaded stay readable without a context.
    EXPECT_EQ(saved->valueForKey(QStringLiteral("firstName")), QVariant(QStringLiteral("Saved")));
}

TEST_F(StoreTest, RollbackForgetsEveryUnsavedChange)
{
    ManagedObjectRef kept = person(QStringLiteral("Kept"), QStringLiteral("A"));
    ManagedObjectRef gone = person(QStringLiteral("Gone"), QStringLiteral("B"));
    ASSERT_TRUE(context->save());
    // A change, a deletion and an insert are pending together, and rollback() has to undo each in
    // its own way: restore the value, revive the object, drop the new one.
    kept->setValueForKey(QStringLiteral("Changed"), QStringLiteral("firstName"));
    context->deleteObject(gone.get());
    ManagedObjectRef fresh = person(QStringLiteral("New"), QStringLiteral("C"));
    context->rollback();
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(kept->valueForKey(QStringLiteral("firstName")), QVariant(QStringLiteral("Kept")));
    EXPECT_FALSE(gone->isDeleted());
    EXPECT_EQ(fresh->managedObjectContext(), nullptr);
    QStringList all = names(fetch(QStringLiteral("TPerson")));
    // The fetch has no sort descriptors, so the names are sorted here before they are compared.
    all.sort();
    EXPECT_EQ(all, (QStringList{QStringLiteral("Gone"), QStringLiteral("Kept")}));
}

TEST_F(StoreTest, PrefetchedRelationshipsMatchTheLazyOnesWithUnsavedChanges)
{
    // Person Pi gets i + 1 events, so P0, P1 and P2 have one, two and three. The event type spells
    // both numbers: E21 is the second event of P2.
    for (int i = 0; i < 3; ++i) {
        ManagedObjectRef p = person(QStringLiteral("P%1").arg(i), QStringLiteral("X"));
        for (int e = 0; e <= i; ++e) {
            ManagedObjectRef event = context->insertNewObject(QStringLiteral("TEvent"));
            event->setValueForKey(QStringLiteral("E%1%2").arg(i).arg(e), QStringLiteral("type"));
            event->setObjectForKey(p.get(), QStringLiteral("person"));
        }
    }
    ASSERT_TRUE(context->save());
    reopen();
    // The deletion stays unsaved, so the file still holds E21. Prefetching reads that row and must
    // leave it out of the relationship.
    context->deleteObject(fetch(QStringLiteral("TEvent"), QStringLiteral("type == 'E21'")).value(0).get());
    FetchRequest request(QStringLiteral("TPerson"), Predicate(), {SortDescriptor(QStringLiteral("firstName"))});
    // Names one to-many and one to-one relationship. None of these persons has a family, so
    // prefetching childOf also meets empty links.
    request.relationshipKeyPathsForPrefetching = {QStringLiteral("events"), QStringLiteral("childOf")};
    const auto persons = context->executeFetchRequest(request);
    ASSERT_EQ(persons.size(), 3);
    QList<qint64> counts;
    for (const auto& p : persons) counts << p->countForKey(QStringLiteral("events"));
    // Three events minus the deleted one leave two for P2.
    EXPECT_EQ(counts, (QList<qint64>{1, 2, 2}));
    EXPECT_EQ(names(persons[2]->objectsForKey(QStringLiteral("events")), QStringLiteral("type")),
              (QStringList{QStringLiteral("E20"), QStringLiteral("E22")}));
}

TEST_F(StoreTest, ChangeNotificationsOncePerPass)
{
    ManagedObjectRef kept = person(QStringLiteral("Kept"), QStringLiteral("A"));
    ManagedObjectRef gone = person(QStringLiteral("Gone"), QStringLiteral("B"));
    // Saved before the observer is added. The notice further down lists only fresh as inserted, so
    // these two no longer count as new.
    ASSERT_TRUE(context->save());
    QList<QVariantMap> notices;
    QObject owner;
    // Registered for this context as the sender, so changes in other contexts would not be
    // collected here.
    NotificationCenter::defaultCenter().addObserver(&owner, ManagedObjectContextObjectsDidChangeNotification,
                                                    QVariant::fromValue<QObject*>(context.get()),
                                                    [&](const Notification& n) { notices << n.userInfo; });
    kept->setValueForKey(QStringLiteral("K"), QStringLiteral("firstName"));
    // The name ends where it started, yet the object is still reported as updated: the notice
    // tells that a value was set, not that it differs.
    kept->setValueForKey(QStringLiteral("Kept"), QStringLiteral("firstName"));
    context->deleteObject(gone.get());
    ManagedObjectRef fresh = person(QStringLiteral("New"), QStringLiteral("C"));
    EXPECT_TRUE(notices.isEmpty()); // nothing before the end of the pass
    Testing::advance(0);
    ASSERT_EQ(notices.size(), 1);
    // Turns a list from the notice into bare pointers, so the checks compare object identity and
    // not contents.
    auto ids = [](const QVariant& list) {
        QList<Object*> objects;
        for (const QVariant& v : list.toList()) objects << objectFromVariant(v);
        return objects;
    };
    EXPECT_EQ(ids(notices[0].value(InsertedObjectsKey)), QList<Object*>{fresh.get()});
    EXPECT_EQ(ids(notices[0].value(UpdatedObjectsKey)), QList<Object*>{kept.get()});
    EXPECT_EQ(ids(notices[0].value(DeletedObjectsKey)), QList<Object*>{gone.get()});
    // A pass without changes posts nothing, and the earlier changes are not reported again.
    Testing::advance(0);
    EXPECT_EQ(notices.size(), 1);

    // An object made and not saved yet is updated in a later pass.
    fresh->setValueForKey(QStringLiteral("Newer"), QStringLiteral("firstName"));
    Testing::advance(0);
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(ids(notices[1].value(UpdatedObjectsKey)), QList<Object*>{fresh.get()});
    EXPECT_TRUE(ids(notices[1].value(InsertedObjectsKey)).isEmpty());
}

// Sets direct observation, which reports at once, against entity observation, which gathers a pass
// into one notice. The observed keys are computed from other objects or settings, so each notice
// depends on tracing a change back to them.
TEST_F(StoreTest, ObservationPerObjectAndPerEntity)
{
    ManagedObjectRef karl = person(QStringLiteral("Karl"), QStringLiteral("Berg"));
    ManagedObjectRef family = context->insertNewObject(QStringLiteral("TFamily"));
    family->setObjectForKey(karl.get(), QStringLiteral("man"));
    ManagedObjectRef birth = context->insertNewObject(QStringLiteral("TEvent"));
    birth->setValueForKey(QStringLiteral("BIRT"), QStringLiteral("type"));
    birth->setObjectForKey(karl.get(), QStringLiteral("person"));
    ASSERT_TRUE(context->save());
    Testing::advance(0);

    // Per object: a key path across a relationship and a dependent key.
    QObject owner;
    QStringList perObject;
    // familyName is computed from the man's last name, so the observer on the family must hear of
    // a change made to another object.
    family->addObserver(&owner, QStringLiteral("familyName"), KeyValueObservingOptionNew,
                        [&](KeyValueCoding*, const QString&, const KeyValueChange& c) { perObject << c.newValue.toString(); });
    karl->setValueForKey(QStringLiteral("Lund"), QStringLiteral("lastName"));
    // Checked without ending the pass: a per-object observer is called while the value is being
    // set.
    EXPECT_EQ(perObject, QStringList{QStringLiteral("Lund")});

    // Per entity: one notice per pass with the changed objects and keys, dependencies included.
    QList<EntityChanges> personChanges, familyChanges;
    context->addEntityObserver(&owner, QStringLiteral("TPerson"), {QStringLiteral("fullName"), QStringLiteral("birthPlace")},
                               [&](const EntityChanges& c) { personChanges << c; });
    context->addEntityObserver(&owner, QStringLiteral("TFamily"), {QStringLiteral("familyName")},
                               [&](const EntityChanges& c) { familyChanges << c; });
    // Two changes to names and one to the birth event follow within one pass. They must melt into
    // a single notice holding one person and both observed keys.
    karl->setValueForKey(QStringLiteral("Carl"), QStringLiteral("firstName"));
    karl->setValueForKey(QStringLiteral("Berg"), QStringLiteral("lastName"));
    birth->setValueForKey(QStringLiteral("Uppsala"), QStringLiteral("place")); // reaches the person through the inverse
    Testing::advance(0);
    ASSERT_EQ(personChanges.size(), 1);
    ASSERT_EQ(personChanges[0].objects.size(), 1);
    EXPECT_EQ(personChanges[0].objects[0], karl);
    // objects and keys run in parallel: keys[0] belongs to objects[0].
    EXPECT_EQ(personChanges[0].keys[0], (QSet<QString>{QStringLiteral("fullName"), QStringLiteral("birthPlace")}));
    // The last name went back to Berg, which changes the man's part in familyName, so the family
    // gets its notice too.
    ASSERT_EQ(familyChanges.size(), 1);
    EXPECT_EQ(familyChanges[0].objects.value(0), family);
    EXPECT_EQ(karl->valueForKey(QStringLiteral("birthPlace")), QVariant(QStringLiteral("Uppsala")));

    // A setting the name depends on: one notice for every object.
    personChanges.clear();
    // A setting belongs to no single object, so the context reports all objects of the entity and
    // gives the affected keys separately.
    UserDefaults::standardUserDefaults()->setBool(true, ReversedNamesSetting);
    Testing::advance(0);
    ASSERT_EQ(personChanges.size(), 1);
    EXPECT_TRUE(personChanges[0].allObjects);
    EXPECT_EQ(personChanges[0].allObjectsKeys, QSet<QString>{QStringLiteral("fullName")});
    EXPECT_EQ(karl->valueForKey(QStringLiteral("fullName")), QVariant(QStringLiteral("Berg, Carl")));

    // A key path observed as it stands: the family hears when what the
    // partner's computed name depends on changes, and when the partner is replaced.
    QList<EntityChanges> pathChanges;
    context->addEntityObserver(&owner, QStringLiteral("TFamily"), {QStringLiteral("man.fullName")},
                               [&](const EntityChanges& c) { pathChanges << c; });
    // Only the man's first name changes. The family is found by following the observed path
    // backwards from him.
    karl->setValueForKey(QStringLiteral("Karl"), QStringLiteral("firstName"));
    Testing::advance(0);
    ASSERT_EQ(pathChanges.size(), 1);
    EXPECT_EQ(pathChanges[0].objects.value(0), family);
    EXPECT_EQ(pathChanges[0].keys.value(0), QSet<QString>{QStringLiteral("man.fullName")});
    // Replacing the man changes what the path leads to, though no name was touched on the old one.
    family->setObjectForKey(person(QStringLiteral("Nils"), QStringLiteral("Ek")).get(), QStringLiteral("man"));
    Testing::advance(0);
    ASSERT_EQ(pathChanges.size(), 2);
    EXPECT_EQ(pathChanges[1].objects.value(0), family);
    karl->setValueForKey(QStringLiteral("Carl"), QStringLiteral("firstName")); // no longer the family's man
    Testing::advance(0);
    // Still two: after the replacement, changes to the former man must no longer reach the family.
    EXPECT_EQ(pathChanges.size(), 2);
}

TEST_F(StoreTest, FetchesSeeUnsavedChangesSubentitiesSortingAndLimits)
{
    // Only the first pair names its type; the others take it from there. The names go through
    // fromUtf8 because some hold letters outside ASCII.
    for (auto [first, last] : {std::pair{"Åsa", "Öberg"}, {"anna", "Berg"}, {"Bo", "berg"}, {"Cia", "Dahl"}}) person(QString::fromUtf8(first), QString::fromUtf8(last));
    context->insertNewObject(QStringLiteral("TPicture"))->setValueForKey(QStringLiteral("Wedding"), QStringLiteral("caption"));
    context->insertNewObject(QStringLiteral("TAudio"))->setValueForKey(QStringLiteral("Interview"), QStringLiteral("caption"));
    ASSERT_TRUE(context->save());
    // Unsaved: one rename that changes membership, one insert, one delete.
    ManagedObjectRef cia = fetch(QStringLiteral("TPerson"), QStringLiteral("firstName == 'Cia'")).value(0);
    // In the file Cia is still Dahl, so a fetch for Berg finds her only if unsaved values are
    // taken into account.
    cia->setValueForKey(QStringLiteral("Berg"), QStringLiteral("lastName"));
    person(QStringLiteral("Dag"), QStringLiteral("BERG"));
    // Four persons remain from here on: Åsa, anna, Cia and the unsaved Dag.
    context->deleteObject(fetch(QStringLiteral("TPerson"), QStringLiteral("firstName == 'Bo'")).value(0).get());

    // The file alone would give anna and Bo. Adding Cia and Dag and dropping Bo has to happen
    // before the sort, so that all three names come out in order.
    const auto bergs = fetch(QStringLiteral("TPerson"), QStringLiteral("lastName ==[c] %@"), {QStringLiteral("berg")},
                             {SortDescriptor(QStringLiteral("firstName"), true, SortDescriptor::LocalizedCaseInsensitiveCompare)});
    EXPECT_EQ(names(bergs), (QStringList{QStringLiteral("anna"), QStringLiteral("Cia"), QStringLiteral("Dag")}));
    // Folding case and accents makes "Öberg" contain "obe".
    EXPECT_EQ(names(fetch(QStringLiteral("TPerson"), QStringLiteral("lastName CONTAINS[cd] 'OBE'"))), QStringList{QStringLiteral("Åsa")});
    EXPECT_EQ(fetch(QStringLiteral("TMedia")).size(), 2); // both kinds under the abstract entity
    // Four persons plus two media objects: the root entity takes in both branches.
    EXPECT_EQ(fetch(QStringLiteral("TRoot")).size(), 6);

    FetchRequest limited(QStringLiteral("TPerson"), Predicate(), {SortDescriptor(QStringLiteral("firstName"), false)});
    // Descending order is Åsa, anna, Dag, Cia. The offset skips Åsa and the limit keeps the next
    // two, so both have to apply after unsaved objects are merged in.
    limited.fetchLimit = 2;
    limited.fetchOffset = 1;
    // Plain comparison is by code unit: "Åsa" > "anna" > "Dag" > "Cia".
    EXPECT_EQ(names(context->executeFetchRequest(limited)), (QStringList{QStringLiteral("anna"), QStringLiteral("Dag")}));
    EXPECT_EQ(context->countForFetchRequest(FetchRequest(QStringLiteral("TPerson"))), 4);
    // Counts with unsaved changes agree with the fetches, sub-entities included;
    // an object made and deleted before the save counts for nothing.
    EXPECT_EQ(context->countForFetchRequest(FetchRequest(QStringLiteral("TMedia"))), 2);
    EXPECT_EQ(context->countForFetchRequest(FetchRequest(QStringLiteral("TRoot"))), 6);
    ManagedObjectRef brief = person(QStringLiteral("Eve"), QStringLiteral("Brief"));
    context->deleteObject(brief.get());
    EXPECT_EQ(context->countForFetchRequest(FetchRequest(QStringLiteral("TPerson"))), 4);
    ASSERT_TRUE(context->save());
    // After the save the count comes to three: anna, Cia and Dag. "Öberg" folds to a text
    // beginning with o and stays out.
    EXPECT_EQ(context->countForFetchRequest(FetchRequest(QStringLiteral("TPerson"), Predicate::predicateWithFormat(QStringLiteral("lastName BEGINSWITH[cd] 'b'")))), 3);
    // Distinct values keep their case, so "BERG" and "Berg" are two entries. They are sorted here
    // because the call is not expected to return them in any order.
    QVariantList lastNames = context->distinctValuesForKey(QStringLiteral("TPerson"), QStringLiteral("lastName"));
    std::sort(lastNames.begin(), lastNames.end(), [](const QVariant& a, const QVariant& b) { return a.toString() < b.toString(); });
    EXPECT_EQ(lastNames, (QVariantList{QStringLiteral("BERG"), QStringLiteral("Berg"), QStringLiteral("Öberg")}));
}

// The same predicates through SQLite and in memory select the same objects.
TEST_F(StoreTest, PredicatesAgreeBetweenTheStoreAndMemory)
{
    // The columns are last name, first name and birth year. An empty year leaves birthYear unset,
    // which is not the same as zero.
    const char* people[][3] = {{"Müller", "Jörg", "1900"}, {"MULLER", "jorg", "1910"}, {"Mueller", "Anna", ""}, {"Smith", "Åsa", "1950"},
                               {"smyth", "Bo", "1850"},   {"", "Empty", "2000"},     {"O'Brien", "Sean", "1920"}};
    for (const auto& row : people) {
        ManagedObjectRef p = person(QString::fromUtf8(row[1]), QString::fromUtf8(row[0]));
        if (*row[2]) p->setValueForKey(QString::fromLatin1(row[2]).toLongLong(), QStringLiteral("birthYear"));
    }
    // A person with no names or year brings NULL into each comparison. SQL's NOT of an unknown
    // result is still unknown, so this row shows whether a negated predicate means the same on
    // both sides.
    ManagedObjectRef nobody = context->insertNewObject(QStringLiteral("TPerson"));
    ASSERT_TRUE(context->save());
    reopen();
    const QList<ManagedObjectRef> all = fetch(QStringLiteral("TPerson"));
    // The list mixes stored attributes with fullName, which is computed, and with MATCHES.
    // Whatever SQL cannot settle has to be settled another way without changing the selection.
    const QStringList formats = {
        QStringLiteral("lastName == 'Müller'"), QStringLiteral("lastName ==[cd] 'muller'"), QStringLiteral("lastName CONTAINS[cd] 'ULL'"),
        QStringLiteral("lastName BEGINSWITH[c] 'm'"), QStringLiteral("lastName ENDSWITH 'er'"), QStringLiteral("lastName LIKE[c] 'sm?th'"),
        QStringLiteral("lastName == NULL"), QStringLiteral("lastName != NULL"), QStringLiteral("lastName == ''"),
        QStringLiteral("birthYear > 1900 AND birthYear <= 1950"), QStringLiteral("birthYear BETWEEN {1850, 1910}"),
        QStringLiteral("NOT (birthYear < 1920) OR firstName ==[cd] 'asa'"), QStringLiteral("birthYear IN {1850, 2000}"),
        QStringLiteral("firstName CONTAINS[cd] \"o'\" OR lastName CONTAINS \"'\""), QStringLiteral("fullName CONTAINS[cd] 'jorg'"),
        QStringLiteral("lastName CONTAINS[cd] 'ull' AND fullName CONTAINS 'Anna'"), QStringLiteral("TRUEPREDICATE"),
        QStringLiteral("kekule != NULL"), QStringLiteral("lastName MATCHES '[A-Z].*'"),
        QStringLiteral("lastName BEGINSWITH[d] 'Mu'"), QStringLiteral("lastName BEGINSWITH[c] 'mu'"),
        QStringLiteral("firstName BEGINSWITH[cd] 'a'"), QStringLiteral("firstName BEGINSWITH[c] 'Å'"),
        QStringLiteral("lastName BEGINSWITH[c] \"o'\""), QStringLiteral("firstName BEGINSWITH[d] 'j'"),
    };
    for (const QString& format : formats) {
        const Predicate predicate = Predicate::predicateWithFormat(format);
        ASSERT_FALSE(predicate.isNull()) << qPrintable(format);
        // Sets of IDs are compared, so the order in which either side finds the objects does not
        // matter.
        QSet<qint64> memory, store;
        for (const ManagedObjectRef& o : all)
            if (predicate.evaluateWithObject(static_cast<const KeyValueCoding*>(o.get()))) memory.insert(o->objectID());
        for (const ManagedObjectRef& o : fetch(QStringLiteral("TPerson"), format)) store.insert(o->objectID());
        EXPECT_EQ(store, memory) << qPrintable(format);
    }
    Q_UNUSED(nobody);
}

// "ANY relationship.key" over one-to-many and many-to-many relationships is
// said in SQL and selects what memory selects; unsaved changes of the
// related objects are judged in memory.
TEST_F(StoreTest, AnyOverToManyRelationshipsAgreesBetweenTheStoreAndMemory)
{
    const ManagedObjectRef anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"));
    const ManagedObjectRef bo = person(QStringLiteral("Bo"), QStringLiteral("Dahl"));
    // Cia has no events. ANY over an empty relationship is false, so NOT (ANY ...) has to select
    // her.
    person(QStringLiteral("Cia"), QStringLiteral("Ek"));
    auto event = [&](const ManagedObjectRef& owner, const char* type, const char* place) {
        ManagedObjectRef e = context->insertNewObject(QStringLiteral("TEvent"));
        e->setValueForKey(QString::fromLatin1(type), QStringLiteral("type"));
        e->setValueForKey(QString::fromUtf8(place), QStringLiteral("place"));
        e->setObjectForKey(owner.get(), QStringLiteral("person"));
    };
    event(anna, "BIRT", "Uppsala");
    event(anna, "DEAT", "Lund");
    event(bo, "BIRT", "Umeå");
    ManagedObjectRef brick = context->insertNewObject(QStringLiteral("TLabel"));
    brick->setValueForKey(QStringLiteral("Brick"), QStringLiteral("name"));
    anna->addObject(brick.get(), QStringLiteral("labels"));
    ASSERT_TRUE(context->save());
    reopen();

    const QList<ManagedObjectRef> all = fetch(QStringLiteral("TPerson"));
    // Worked case: Anna and Bo both have a BIRT event, so the NOT format selects Cia alone. The
    // last format compares a text with a number, where SQL's and memory's ideas of equality could
    // part.
    const QStringList formats = {
        QStringLiteral("ANY events.place CONTAINS[cd] 'UME'"), QStringLiteral("ANY events.place == 'Lund'"),
        QStringLiteral("ANY events.type == 'BIRT' AND lastName != 'Berg'"), QStringLiteral("ANY labels.name BEGINSWITH[c] 'br'"),
        QStringLiteral("ANY events.place CONTAINS 'x' OR lastName == 'Ek'"), QStringLiteral("NOT (ANY events.type == 'BIRT')"),
        QStringLiteral("ANY events.place == 5"),
    };
    const EntityDescription* entity = context->model()->entity(QStringLiteral("TPerson"));
    for (const QString& format : formats) {
        const Predicate predicate = Predicate::predicateWithFormat(format);
        ASSERT_FALSE(predicate.isNull()) << qPrintable(format);
        // exact means that the SQL expresses the whole predicate. Without this check the sets
        // could still agree merely because memory filtered the rows again.
        EXPECT_TRUE(translatePredicateToSql(predicate, *context->store()->resolverForEntity(entity)).exact) << qPrintable(format);
        QSet<qint64> memory, store;
        for (const ManagedObjectRef& o : all)
            if (predicate.evaluateWithObject(static_cast<const KeyValueCoding*>(o.get()))) memory.insert(o->objectID());
        for (const ManagedObjectRef& o : fetch(QStringLiteral("TPerson"), format)) store.insert(o->objectID());
        EXPECT_EQ(store, memory) << qPrintable(format);
    }

    // Bo's event moves to Lund without being saved: the store's rows still
    // say Umeå, and the fetch must not believe them.
    const ManagedObjectRef bos = fetch(QStringLiteral("TPerson"), QStringLiteral("firstName == 'Bo'")).value(0);
    ASSERT_TRUE(bos);
    bos->objectsForKey(QStringLiteral("events")).value(0)->setValueForKey(QStringLiteral("Lund"), QStringLiteral("place"));
    QStringList found;
    for (const ManagedObjectRef& o : fetch(QStringLiteral("TPerson"), QStringLiteral("ANY events.place == 'Lund'")))
        found << o->valueForKey(QStringLiteral("firstName")).toString();
    found.sort();
    // Anna is found through her saved event in Lund, and Bo only through the unsaved change.
    EXPECT_EQ(found, (QStringList{QStringLiteral("Anna"), QStringLiteral("Bo")}));
}

// One text answer of a query on a connection of its own choosing.
QString queryText(sqlite3* db, const char* sql, int* status = nullptr)
{
    // Stays null when preparing fails, and sqlite3_finalize accepts a null statement, so there is
    // one way out for success and failure.
    sqlite3_stmt* statement = nullptr;
    QString text;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    // The text is copied before the statement is finalized, because SQLite's pointer is no longer
    // valid after that. Only the first column of the first row is read.
    if (rc == SQLITE_ROW) text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    // Success is reported as SQLITE_ROW, not SQLITE_OK, because the step's result replaces that of
    // the prepare. A locked file shows up here as SQLITE_BUSY.
    if (status) *status = rc;
    return text;
}

// The caller must close the returned connection. The flags lack SQLITE_OPEN_CREATE, so a missing
// file gives null and is not made.
sqlite3* openPlainConnection(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and that handle has to be
        // closed as well.
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// Indexes that SQLite makes by itself have no SQL text and are left out. The inner ORDER BY gives
// the joined list a fixed order, so two lists can be compared as strings.
const char* const indexNames = "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name)";

TEST_F(StoreTest, BulkLoadingAnEmptyStoreHoldsTheFileAndEndsWithTheLogAndItsIndexes)
{
    SqliteStore* store = context->store();
    const QString indexes = queryText(store->db(), indexNames);
    // Makes sure that the list holds a known index; otherwise the comparison after the load could
    // succeed on two empty lists.
    ASSERT_TRUE(indexes.contains(QStringLiteral("i_TPerson_r_childOf"))) << qPrintable(indexes);

    store->setBulkLoading(true, true);
    // In this mode the rollback journal lives in memory instead of in a write-ahead log beside the
    // file.
    EXPECT_EQ(queryText(store->db(), "PRAGMA journal_mode"), QStringLiteral("memory"));
    ManagedObjectRef family = context->insertNewObject(QStringLiteral("TFamily"));
    for (int i = 0; i < 50; ++i) person(QStringLiteral("P%1").arg(i), QStringLiteral("Berg"))->setObjectForKey(family.get(), QStringLiteral("childOf"));
    ASSERT_TRUE(context->save());
    // The file is this connection's alone while it loads.
    sqlite3* other = openPlainConnection(path);
    ASSERT_TRUE(other);
    int status = SQLITE_OK;
    // The lock shows on the first read and not on opening, since SQLite touches the file only when
    // it needs it. The connection sets no busy timeout, so the answer comes at once.
    queryText(other, "SELECT count(*) FROM e_TPerson", &status);
    EXPECT_EQ(status, SQLITE_BUSY);
    sqlite3_close(other);
    // Without the log a rollback still undoes what its transaction wrote.
    ASSERT_TRUE(store->begin(nullptr));
    // Goes past the context and overwrites all last names, which the rollback must restore. The
    // count of 'Berg' rows further down would be 0 otherwise.
    ASSERT_EQ(sqlite3_exec(store->db(), "UPDATE e_TPerson SET a_lastName = 'Gone'", nullptr, nullptr, nullptr), SQLITE_OK);
    store->rollbackTransaction();
    store->setBulkLoading(false);

    EXPECT_EQ(queryText(store->db(), "PRAGMA journal_mode"), QStringLiteral("wal"));
    // After the load the same indexes must exist as before it, by name.
    EXPECT_EQ(queryText(store->db(), indexNames), indexes);
    other = openPlainConnection(path);
    ASSERT_TRUE(other);
    // A separate connection can read again, which shows that the file is no longer held. All 50
    // rows must have their family and their old last name.
    EXPECT_EQ(queryText(other, "SELECT count(*) FROM e_TPerson WHERE r_childOf IS NOT NULL AND a_lastName = 'Berg'"), QStringLiteral("50"));
    // integrity_check also compares the indexes with their tables, so an index that misses rows
    // from the load would be reported.
    EXPECT_EQ(queryText(other, "PRAGMA integrity_check"), QStringLiteral("ok"));
    sqlite3_close(other);
    reopen();
    EXPECT_EQ(fetch(QStringLiteral("TPerson")).size(), 50);
}

TEST_F(StoreTest, BulkLoadingBesideAnotherConnectionOrIntoRowsKeepsTheLog)
{
    SqliteStore* store = context->store();
    const QString indexes = queryText(store->db(), indexNames);
    // Another connection has the file open: it goes on reading during the load.
    sqlite3* other = openPlainConnection(path);
    ASSERT_TRUE(other);
    // The query matters for more than its answer: SQLite opens the file lazily, so only this read
    // makes the other connection a real user of it.
    EXPECT_EQ(queryText(other, "SELECT count(*) FROM e_TPerson"), QStringLiteral("0"));
    store->setBulkLoading(true, true);
    // The same request as in the test before, but the journal mode must not change while somebody
    // else is reading.
    EXPECT_EQ(queryText(store->db(), "PRAGMA journal_mode"), QStringLiteral("wal"));
    person(QStringLiteral("Anna"), QStringLiteral("Berg"));
    ASSERT_TRUE(context->save());
    // The reader sees the committed row while bulk loading is still on, so it is not locked out.
    EXPECT_EQ(queryText(other, "SELECT count(*) FROM e_TPerson"), QStringLiteral("1"));
    store->setBulkLoading(false);
    // Closed before the second part, so that there the existing row is the only reason left to
    // keep the log.
    sqlite3_close(other);
    EXPECT_EQ(queryText(store->db(), indexNames), indexes);

    // A store that holds rows keeps its log too, whatever becomes of the load.
    store->setBulkLoading(true, true);
    EXPECT_EQ(queryText(store->db(), "PRAGMA journal_mode"), QStringLiteral("wal"));
    person(QStringLiteral("Bo"), QStringLiteral("Berg"));
    ASSERT_TRUE(context->save());
    store->setBulkLoading(false);
    EXPECT_EQ(fetch(QStringLiteral("TPerson")).size(), 2);
}

TEST_F(StoreTest, AFailedSaveLeavesTheFileAndKeepsTheChanges)
{
    person(QStringLiteral("Saved"), QStringLiteral("A"));
    ASSERT_TRUE(context->save());
    // Comes before the clashing object and has no conflict of its own, so it shows whether a
    // half-finished save is taken back as a whole.
    ManagedObjectRef later = person(QStringLiteral("Later"), QStringLiteral("B"));
    ManagedObjectRef clash = person(QStringLiteral("Clash"), QStringLiteral("C"));
    // Another writer took the ID this context gave out: the save's insert fails half-way.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    // Uses the very ID of the unsaved object, so the save's insert has to violate the primary key.
    const QByteArray sql = QStringLiteral("INSERT INTO e_TPerson (id, a_firstName) VALUES (%1, 'Intruder')").arg(clash->objectID()).toUtf8();
    ASSERT_EQ(sqlite3_exec(other, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    Error error;
    EXPECT_FALSE(context->save(&error));
    EXPECT_EQ(error.domain(), StoreErrorDomain);
    // The context still holds its changes, so they are not lost with the failed save, and later is
    // still marked as an insert.
    EXPECT_TRUE(context->hasChanges());
    EXPECT_TRUE(later->isInserted());

    // A second context reads what is really in the file, since the first one would mix in its
    // unsaved objects.
    auto second = open();
    ASSERT_TRUE(second);
    QStringList stored;
    for (const auto& o : second->executeFetchRequest(FetchRequest(QStringLiteral("TPerson")))) stored << o->valueForKey(QStringLiteral("firstName")).toString();
    stored.sort();
    EXPECT_EQ(stored, (QStringList{QStringLiteral("Intruder"), QStringLiteral("Saved")})); // nothing of the failed save
}

TEST_F(StoreTest, AProcessKilledMidSaveLeavesTheLastSavedState)
{
    person(QStringLiteral("Saved"), QStringLiteral("A"));
    ASSERT_TRUE(context->save());
    // The connection is closed before fork(), because an SQLite connection must not be carried
    // into a child process.
    context.reset();
    const pid_t child = fork();
    if (child == 0) {
        // Writes half a save straight through SQLite and dies without committing.
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        // No COMMIT follows, so both the delete and the insert belong to an open transaction when
        // the process ends.
        sqlite3_exec(db, "BEGIN; DELETE FROM e_TPerson; INSERT INTO e_TPerson (id, a_firstName) VALUES (99, 'Half');", nullptr, nullptr, nullptr);
        // _exit runs no destructors or exit handlers, so nothing closes the database in an orderly
        // way, and the child does not go on running the tests.
        _exit(0);
    }
    int status = 0;
    // Waits for the child to be gone, and its file locks with it, before the store is opened
    // again.
    waitpid(child, &status, 0);
    context = open();
    ASSERT_TRUE(context);
    EXPECT_EQ(names(fetch(QStringLiteral("TPerson"))), QStringList{QStringLiteral("Saved")});
}

TEST_F(StoreTest, BadFilesAreRefusedAndLeftAsTheyWere)
{
    person(QStringLiteral("Saved"), QStringLiteral("A"));
    ASSERT_TRUE(context->save());
    context.reset();

    // A newer model's store.
    {
        // Opening with the version 3 model raises the version recorded in the file. The block
        // closes this context before the file is measured.
        auto newer = open(makeModel(3));
        ASSERT_TRUE(newer);
        EXPECT_EQ(newer->store()->storedModelVersion(), 3);
    }
    // Taken once the newer context is closed, so any difference afterwards must come from the
    // refused open.
    const QByteArray before = fileDigest(path);
    Error error;
    EXPECT_FALSE(open(model, &error));
    EXPECT_EQ(error.code(), StoreNewerModelError);
    EXPECT_EQ(fileDigest(path), before);

    struct Case { const char* name; QByteArray content; int code; };
    QFile source(path);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray store = source.readAll();
    // The broken files are built from a good store: 100 bytes are just SQLite's file header, and
    // the third keeps the first 4096 bytes so that it looks like a database at the start, with
    // garbage behind.
    const Case cases[] = {
        {"text", QByteArray("0 HEAD\n1 CHAR UTF-8\n"), StoreNotAStoreError},
        {"truncated", store.left(100), StoreNotAStoreError},
        {"garbage pages", store.left(4096) + QByteArray(8192, '\x5a'), StoreDamagedError},
    };
    for (const Case& c : cases) {
        const QString bad = QDir(Testing::testRoot()).filePath(QString::fromLatin1(c.name));
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        // A context of its own is used because open() always works on the fixture's path and
        // creates missing files, while these must only be opened if they exist.
        ManagedObjectContext ctx(model);
        Error e;
        EXPECT_FALSE(ctx.openStore(bad, ManagedObjectContext::OpenMode::OpenExisting, &e)) << c.name;
        // Either code will do for any of the files: where the damage is noticed decides which of
        // the two is reported.
        EXPECT_TRUE(e.code() == StoreNotAStoreError || e.code() == StoreDamagedError) << c.name << " " << qPrintable(e.description());
        EXPECT_FALSE(e.localizedDescription().isEmpty());
        // The content is read back byte for byte, and no log file may appear beside it: a refused
        // file must not have been switched to another journal mode.
        QFile check(bad);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), c.content) << c.name;
        EXPECT_FALSE(QFile::exists(bad + QStringLiteral("-wal"))) << c.name;
    }
    ManagedObjectContext missing(model);
    Error e;
    // With OpenExisting a missing file is an error of its own and does not count as an empty
    // store.
    EXPECT_FALSE(missing.openStore(path + QStringLiteral(".none"), ManagedObjectContext::OpenMode::OpenExisting, &e));
    EXPECT_EQ(e.code(), StoreMissingError);
}

TEST_F(StoreTest, AdditiveModelChangesMigrateSilently)
{
    ManagedObjectRef label = context->insertNewObject(QStringLiteral("TLabel"));
    label->setValueForKey(QStringLiteral("Old"), QStringLiteral("name"));
    ASSERT_TRUE(context->save());
    context.reset();
    // Opening with the version 2 model is all it takes; no separate migration call is made. The
    // file was written and closed under the fixture's model before.
    auto upgraded = open(makeModel(2));
    ASSERT_TRUE(upgraded);
    auto labels = upgraded->executeFetchRequest(FetchRequest(QStringLiteral("TLabel")));
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->valueForKey(QStringLiteral("name")), QVariant(QStringLiteral("Old")));
    // Rows from before the upgrade have no value for the added attribute and read as nil, after
    // which it can be set and saved like any other.
    EXPECT_FALSE(labels[0]->valueForKey(QStringLiteral("color")).isValid());
    labels[0]->setValueForKey(QStringLiteral("blue"), QStringLiteral("color"));
    EXPECT_TRUE(upgraded->save());
    EXPECT_EQ(upgraded->store()->storedModelVersion(), 2);
}

} // namespace

TEST_F(StoreTest, ValuesAreCountedInTheStoreByOneGroupedStatement)
{
    const auto living = [this](const QString& first, const QString& last, bool isLiving) {
        person(first, last)->setValueForKey(isLiving, QStringLiteral("isLiving"));
    };
    living(QStringLiteral("Anna"), QStringLiteral("Berg"), true);
    living(QStringLiteral("Carl"), QStringLiteral("Berg"), false);
    living(QStringLiteral("Dora"), QStringLiteral("Lind"), true);
    // A null last name is stored as nil and has to form a group of its own in the counts.
    person(QStringLiteral("Emil"), QString());
    ASSERT_TRUE(context->save());
    // Added after the save and left pending: counting it would give Berg 3 instead of 2.
    person(QStringLiteral("Unsaved"), QStringLiteral("Berg")); // only the saved rows count

    const auto counted = [this](const ValueCountQuery& query, bool* ok) {
        QList<QPair<QString, qint64>> rows;
        *ok = countValuesInStore(*context, query, &rows);
        // A map drops the order of the rows, which the counts do not promise. The marker keeps a
        // nil value apart from an empty text.
        QMap<QString, qint64> byValue;
        for (const auto& row : rows) byValue.insert(row.first.isNull() ? QStringLiteral("<nil>") : row.first, row.second);
        return byValue;
    };
    bool ok = false;
    using Counts = QMap<QString, qint64>;
    EXPECT_EQ(counted({QStringLiteral("TPerson"), QStringLiteral("lastName"), {}, false}, &ok),
              (Counts{{QStringLiteral("Berg"), 2}, {QStringLiteral("Lind"), 1}, {QStringLiteral("<nil>"), 1}}));
    EXPECT_TRUE(ok);
    // The third member names a flag whose true rows are left out. Anna and Dora have isLiving true
    // and go uncounted, so Carl alone gives Berg 1; Emil, whose flag was not set here, is not
    // counted either.
    EXPECT_EQ(counted({QStringLiteral("TPerson"), QStringLiteral("lastName"), QStringLiteral("isLiving"), false}, &ok),
              (Counts{{QStringLiteral("Berg"), 1}}));
    EXPECT_TRUE(ok);

    // What the store cannot count answers false and no rows.
    for (const ValueCountQuery& bad : {ValueCountQuery{QStringLiteral("TMedia"), QStringLiteral("caption"), {}, false},
                                       ValueCountQuery{QStringLiteral("TNothing"), QStringLiteral("name"), {}, false},
                                       ValueCountQuery{QStringLiteral("TPerson"), QStringLiteral("events"), {}, false},
                                       ValueCountQuery{QStringLiteral("TPerson"), QStringLiteral("lastName"), QStringLiteral("x\" OR 1=1 --"), true}}) {
        // The queries fail for different reasons: an abstract entity, an unknown entity, a to-many
        // relationship where an attribute is needed, and a flag name that is no attribute and so
        // must not reach the SQL text.
        Error error;
        // Filled beforehand to show that a failing call empties the list, so a caller cannot
        // mistake old rows for an answer.
        QList<QPair<QString, qint64>> rows{{QStringLiteral("stale"), 1}};
        EXPECT_FALSE(countValuesInStore(*context, bad, &rows, &error)) << qPrintable(bad.entityName + QLatin1Char('.') + bad.key);
        EXPECT_TRUE(rows.isEmpty());
        EXPECT_FALSE(error.isNull());
    }
}
