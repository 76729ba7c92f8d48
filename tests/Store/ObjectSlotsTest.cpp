/*
 * Tests how the values of an object are kept in its slot buffer, and that objects resting on such
 * slots survive saving, reopening, editing and undo. The first tests need no store: they allocate
 * a TPerson buffer, write and read its slots and destroy it, or feed texts to a StringPool
 * directly. The later ones use a fixture with a context on an SQLite file, where reopen() replaces
 * the context so that values have to come from the file. Results are compared as text: describe()
 * renders one value with nil, null and empty told apart, and snapshot() applies it to the objects
 * of a context.
 */
#include "Store/TestModel.h"

#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/ObjectSlots.h"
#include "Platform/Store/StringPool.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

using namespace Platform;
using namespace TestModel;

namespace {

// A value as the tests compare it: the nil, the empty and the typed value
// told apart (QVariant's own comparison takes a null string for an empty one).
QString describe(const QVariant& v)
{
    // An invalid variant is the nil of an attribute. A null text or null data inside a valid
    // variant gets its own wording, so a slot that mixes up the two is caught.
    if (!v.isValid()) return QStringLiteral("nil");
    switch (v.metaType().id()) {
    case QMetaType::QString: return v.toString().isNull() ? QStringLiteral("null text") : QStringLiteral("text \"%1\"").arg(v.toString());
    case QMetaType::QByteArray:
        return v.toByteArray().isNull() ? QStringLiteral("null data") : QStringLiteral("data %1").arg(QString::fromLatin1(v.toByteArray().toHex()));
    // Milliseconds since 1970 compare the moment itself, whatever time zone the date is expressed
    // in.
    case QMetaType::QDateTime: return QStringLiteral("date %1").arg(v.toDateTime().toMSecsSinceEpoch());
    case QMetaType::QVariantMap:
    // Compact JSON makes nested lists and maps comparable as one line of text.
    case QMetaType::QVariantList: return QStringLiteral("plist %1").arg(QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact)));
    // The type's name is part of the text, so a flag read back as a number fails although the
    // value looks alike: "bool true" is not "qlonglong 1".
    default: return QStringLiteral("%1 %2").arg(QString::fromLatin1(v.metaType().name()), v.toString());
    }
}

// Every object of the context, by ID: each attribute described, to-ones as
// the destination's ID, to-many relationships as IDs (in their order when ordered).
QMap<qint64, QStringList> snapshot(ManagedObjectContext& context)
{
    // Keyed by object ID, so snapshots of different contexts on the same file can be compared
    // object by object. Tests also take one before saving, so the fetches below have to find
    // unsaved objects as well.
    QMap<qint64, QStringList> objects;
    for (const QString& entity : {QStringLiteral("TPerson"), QStringLiteral("TFamily"), QStringLiteral("TEvent"), QStringLiteral("TLabel")}) {
        for (const ManagedObjectRef& o : context.executeFetchRequest(FetchRequest(entity))) {
            QStringList values{entity};
            for (const auto& p : o->entity()->properties()) {
                const QString key = p.kind == EntityDescription::PropertyKind::Attribute ? p.attribute->name : p.relationship->name;
                switch (p.kind) {
                case EntityDescription::PropertyKind::Attribute: values << key + QLatin1Char('=') + describe(o->primitiveValueForKey(key)); break;
                case EntityDescription::PropertyKind::ToOne: {
                    const ManagedObjectRef d = o->objectForKey(key);
                    // 0 stands for a relationship without a destination.
                    values << key + QLatin1Char('=') + QString::number(d ? d->objectID() : 0);
                    break;
                }
                case EntityDescription::PropertyKind::ToMany: {
                    QList<qint64> ids;
                    for (const ManagedObjectRef& d : o->objectsForKey(key)) ids << d->objectID();
                    // The order of an unordered relationship means nothing and may change on
                    // reading, so 8,7 and 7,8 must give the same text. An ordered one keeps its
                    // sequence, which is part of what is tested.
                    if (!p.relationship->ordered) std::sort(ids.begin(), ids.end());
                    QStringList texts;
                    for (qint64 id : ids) texts << QString::number(id);
                    values << key + QLatin1Char('=') + texts.join(QLatin1Char(','));
                    break;
                }
                }
            }
            objects.insert(o->objectID(), values);
        }
    }
    return objects;
}

// Runs through a to z again and again, so a text cut short or shifted differs from the expected
// one: longText(28) ends in "zab".
QString longText(int length)
{
    QString s;
    s.reserve(length);
    for (int i = 0; i < length; ++i) s.append(QChar(u'a' + i % 26));
    return s;
}

// Gives each test a model and a context on a store file. Tests that call reopen() drop their
// object references first, because those belong to the context that is being replaced.
class ObjectSlotsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerClasses();
        model = makeModel();
        path = QDir(Testing::testRoot()).filePath(QStringLiteral("slots.sqlite"));
        reopen();
    }

    void reopen()
    {
        // The old context goes before the new one opens the file, so nothing it held in memory can
        // stand in for what was saved.
        context.reset();
        context = std::make_unique<ManagedObjectContext>(model);
        ASSERT_TRUE(context->openStore(path, ManagedObjectContext::OpenMode::CreateIfMissing));
    }

    // Returns the single match. A failed count is recorded with EXPECT, as gtest's ASSERT cannot
    // be used in a function that returns a value; with no match the reference is null, so callers
    // test it before use.
    ManagedObjectRef fetchOne(const QString& entity, const QString& format, const QVariantList& arguments)
    {
        const auto found = context->executeFetchRequest(FetchRequest(entity, Predicate::predicateWithFormat(format, arguments)));
        EXPECT_EQ(found.size(), 1) << qPrintable(format);
        return found.value(0);
    }

    std::shared_ptr<ManagedObjectModel> model;
    QString path;
    // Declared after the model, so it is destroyed before it.
    std::unique_ptr<ManagedObjectContext> context;
};

// Texts of every shape a slot meets: each reads back as set, nil and empty
// apart, and a reader's copy is its own.
TEST(ObjectSlots, TextsOfEveryShapeReadBackAsSet)
{
    // Each shape runs through the same sequence twice, without a pool and with one: set, read,
    // change the copy, set from raw characters, set nil, set again, destroy.
    auto model = makeModel();
    const EntityDescription* entity = model->entity(QStringLiteral("TPerson"));
    const auto& nickname = *entity->property(QStringLiteral("nickname"));
    QString roomy = QStringLiteral("spare");
    // Capacity far beyond the 5 letters, so the length must come from the text and not from its
    // allocation.
    roomy.reserve(4096);
    QString grownAtTheFront = QStringLiteral("tail");
    // Prepending can leave free room in front of the letters, so that they do not start where the
    // allocation does.
    for (int i = 0; i < 20; ++i) grownAtTheFront.prepend(QLatin1Char('x'));
    const QString whole = QStringLiteral("Anna Maria Lund");
    const struct {
        // The lengths 65,534 and 65,535 lie at the upper end of what 16 bits can count, and
        // 100,000 lies beyond it. The piece is "Maria", five letters from position 5 of the longer
        // text.
        const char* what;
        QString text;
    } cases[] = {
        {"null", QString()},
        {"empty", QString(QLatin1String(""))},
        {"literal", QStringLiteral("Åsa")},
        {"made", QString::fromUtf8("Ünal-Øster ß \xF0\x9F\x98\x80")},
        {"with room to spare", roomy},
        {"grown at the front", grownAtTheFront},
        {"a piece of another", whole.sliced(5, 5)},
        {"65,534 characters", longText(0xFFFE)},
        {"65,535 characters", longText(0xFFFF)},
        {"100,000 characters", longText(100000)},
    };
    StringPool pool;
    for (StringPool* through : {static_cast<StringPool*>(nullptr), &pool}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (through ? " pooled" : ""));
            // A new buffer for each case, so that nothing of the case before is left; its slots
            // must start out nil.
            char* buffer = ObjectSlots::allocate(entity);
            EXPECT_TRUE(ObjectSlots::isNil(buffer, nickname));
            // A null text is handed over as an invalid variant, which is how nil is set.
            ObjectSlots::setValue(buffer, nickname, c.text.isNull() ? QVariant() : QVariant(c.text), through);
            EXPECT_EQ(ObjectSlots::isNil(buffer, nickname), c.text.isNull());
            QString read = ObjectSlots::string(buffer, nickname);
            EXPECT_EQ(read.isNull(), c.text.isNull());
            EXPECT_EQ(read, c.text);
            // QString's comparison above takes null and empty for equal; this one tells them
            // apart.
            EXPECT_EQ(describe(ObjectSlots::value(buffer, nickname)), describe(c.text.isNull() ? QVariant() : QVariant(c.text)));
            // A copy changed by its reader leaves the slot as it was.
            read.append(QLatin1Char('!'));
            EXPECT_EQ(ObjectSlots::string(buffer, nickname), c.text);
            // Straight from a column: never nil.
            ObjectSlots::setString(buffer, nickname, c.text.constData(), c.text.size(), through);
            EXPECT_FALSE(ObjectSlots::string(buffer, nickname).isNull());
            EXPECT_EQ(ObjectSlots::string(buffer, nickname), c.text);
            // Going from a text to nil and back to a text makes the slot release what it held and
            // take a new value. The last value stays in place, so destroy() below has a text to
            // release.
            ObjectSlots::setValue(buffer, nickname, QVariant(), through);
            EXPECT_TRUE(ObjectSlots::isNil(buffer, nickname));
            ObjectSlots::setValue(buffer, nickname, c.text.isNull() ? QVariant() : QVariant(c.text), through);
            ObjectSlots::destroy(entity, buffer);
        }
    }
    // The sources must be untouched by the writes and by the append to the copies read back.
    EXPECT_EQ(roomy, QStringLiteral("spare"));
    EXPECT_EQ(whole, QStringLiteral("Anna Maria Lund"));
}

// Numbers, flags, dates and relationships of one buffer: each keeps its own
// value and nil through changes of its neighbours (flags and "not loaded"
// marks share bytes), and lists are loaded apart from being empty.
TEST(ObjectSlots, ScalarsAndListsKeepTheirOwnValues)
{
    auto model = makeModel();
    const EntityDescription* entity = model->entity(QStringLiteral("TPerson"));
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(-1234567890123LL, QTimeZone::utc());
    // Chosen to be mistaken easily for nil or for a neighbour: false, -1, both ends of the 64-bit
    // range, a negative fraction, the moment 0 and a date before 1970.
    const QList<std::pair<QString, QVariant>> values = {
        {QStringLiteral("isPrivate"), true},
        {QStringLiteral("isLiving"), false},
        {QStringLiteral("gender"), qint64(-1)},
        {QStringLiteral("birthYear"), std::numeric_limits<qint64>::min()},
        {QStringLiteral("kekule"), std::numeric_limits<qint64>::max()},
        {QStringLiteral("height"), -0.5},
        {QStringLiteral("changeDate"), date},
        {QStringLiteral("birthDate"), QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc())},
        {QStringLiteral("childOf"), qint64(42)},
    };
    char* buffer = ObjectSlots::allocate(entity);
    // Reads the whole list of values each time, so a write that spills into another slot fails at
    // once and not just when that slot's turn comes.
    auto read = [&] {
        QStringList out;
        for (const auto& [key, value] : values) out << key + QLatin1Char('=') + describe(ObjectSlots::value(buffer, *entity->property(key)));
        return out;
    };
    QStringList expected;
    for (const auto& [key, value] : values) expected << key + QStringLiteral("=nil");
    EXPECT_EQ(read(), expected);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const auto& [key, value] = values[i];
        const auto& p = *entity->property(key);
        // A to-one relationship is stored as the ID of its destination and has its own setter. It
        // reads back as a 64-bit number, so the expected text below is built the same way for both
        // kinds.
        if (p.kind == EntityDescription::PropertyKind::ToOne)
            ObjectSlots::setToOneID(buffer, p, value.toLongLong());
        else
            ObjectSlots::setValue(buffer, p, value);
        expected[i] = key + QLatin1Char('=') + describe(value);
        // Entries that are not set yet are still expected to be nil, so this also proves that a
        // write does not mark a neighbour as set. ASSERT stops at the first failure, since later
        // rounds would repeat it.
        ASSERT_EQ(read(), expected) << "after setting " << qPrintable(key);
    }
    // Flags flipped and set nil one at a time; the others stay.
    for (const QString& key : {QStringLiteral("isPrivate"), QStringLiteral("isLiving")}) {
        const auto& p = *entity->property(key);
        const qsizetype i = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == key; }) - values.begin();
        const bool was = values[i].second.toBool();
        ObjectSlots::setValue(buffer, p, !was);
        expected[i] = key + QLatin1Char('=') + describe(!was);
        EXPECT_EQ(read(), expected);
        // Sets the nil mark with a value of 0. The slot then describes as nil while its raw number
        // reads 0, so the number alone does not tell nil from false.
        ObjectSlots::setScalar(buffer, p, true, 0);
        expected[i] = key + QStringLiteral("=nil");
        EXPECT_EQ(read(), expected);
        EXPECT_EQ(ObjectSlots::scalar(buffer, p), 0);
    }

    const auto& events = *entity->property(QStringLiteral("events"));
    const auto& media = *entity->property(QStringLiteral("media"));
    // Not loaded and empty are different answers: the first means the list has yet to be read from
    // the store, the second that there is nothing in it. Setting an empty list has to mark events
    // as loaded and leave media as it was.
    EXPECT_FALSE(ObjectSlots::isToManyLoaded(buffer, events));
    ObjectSlots::setToMany(buffer, events, {});
    EXPECT_TRUE(ObjectSlots::isToManyLoaded(buffer, events));
    EXPECT_FALSE(ObjectSlots::isToManyLoaded(buffer, media));
    EXPECT_TRUE(ObjectSlots::toManyIDs(buffer, events).isEmpty());
    ObjectSlots::setToMany(buffer, media, {7, 8});
    // ensureToMany() hands out the stored list itself, so the append changes the slot without
    // setting it again.
    ObjectSlots::ensureToMany(buffer, events).append(9);
    EXPECT_EQ(ObjectSlots::toManyIDs(buffer, events), QList<qint64>{9});
    EXPECT_EQ(ObjectSlots::toManyIDs(buffer, media), (QList<qint64>{7, 8}));
    // Emptying a filled list must not turn it back into one that is not loaded.
    ObjectSlots::setToMany(buffer, media, {});
    EXPECT_TRUE(ObjectSlots::isToManyLoaded(buffer, media));
    EXPECT_TRUE(ObjectSlots::toManyIDs(buffer, media).isEmpty());
    EXPECT_EQ(ObjectSlots::toManyIDs(buffer, events), QList<qint64>{9});
    EXPECT_EQ(read(), expected); // the lists left every value alone
    ObjectSlots::destroy(entity, buffer);
}

// Repeated values of an attribute share one copy; an attribute whose values
// do not repeat leaves the pool after the sample instead of filling it.
TEST(ObjectSlots, ThePoolSharesRepeatedTextsAndLeavesUniqueOnesOut)
{
    auto model = makeModel();
    const EntityDescription* entity = model->entity(QStringLiteral("TPerson"));
    const AttributeDescription* last = entity->property(QStringLiteral("lastName"))->attribute;
    const AttributeDescription* id = entity->property(QStringLiteral("gedcomID"))->attribute;
    StringPool pool;
    QList<QString> lastNames, ids;
    // Two opposite attributes over 5000 rounds: last names repeat from 7 values, while each record
    // ID is new.
    for (int i = 0; i < 5000; ++i) {
        lastNames << pool.intern(last, QStringLiteral("Lund%1").arg(i % 7));
        ids << pool.intern(id, QStringView(QStringLiteral("@I%1@").arg(i)));
    }
    // Equal addresses prove a shared copy, where equal texts would not. The first 7 entries are
    // the originals: entry 4999 is compared with entry 4999 % 7 = 1.
    for (int i = 7; i < lastNames.size(); ++i) ASSERT_EQ(lastNames[i].constData(), lastNames[i % 7].constData());
    // The view given to intern() pointed at a temporary that is long gone, so the result must own
    // its letters even when the pool did not take the text in.
    EXPECT_EQ(ids[4321], QStringLiteral("@I4321@"));
    // At most the 7 last names and the IDs taken in during the sample; a pool that kept on
    // collecting IDs would hold more than 5000 texts.
    EXPECT_LE(pool.size(), 7 + qsizetype(StringPool::Sample));
    // Long texts are not pooled; the empty text is a value.
    const QString note = longText(StringPool::LongestPooled + 1);
    EXPECT_NE(pool.intern(last, QStringView(note)).constData(), pool.intern(last, QStringView(note)).constData());
    EXPECT_FALSE(pool.intern(last, QStringView()).isNull());
    pool.clear();
    EXPECT_EQ(pool.size(), 0);
    EXPECT_EQ(lastNames[3], QStringLiteral("Lund3")); // held texts outlive the pool
}

// A tree with every kind of value, saved and opened again, reads the same as
// before the save; persons read from the file share their repeated texts.
TEST_F(ObjectSlotsTest, AReopenedTreeEqualsWhatWasSaved)
{
    const QDateTime before1970 = QDateTime::fromMSecsSinceEpoch(-1234567890123LL, QTimeZone::utc());
    const QString veryLong = longText(70000);
    ManagedObjectRef family = context->insertNewObject(QStringLiteral("TFamily"));
    family->setValueForKey(qint64(1815), QStringLiteral("marriageYear"));
    ManagedObjectRef label = context->insertNewObject(QStringLiteral("TLabel"));
    label->setValueForKey(QStringLiteral("Emigrants"), QStringLiteral("name"));
    // The first person has an empty last name, a nil nickname and bytes with a zero in the middle,
    // which is why their length of 4 is given. The second has a zero height, empty data and an
    // empty list, none of which may come back as nil. The third has texts longer than 65,535
    // characters and mostly missing values.
    const struct {
        QVariant first, last, nickname, birthYear, height, isLiving, birthDate, portrait, extras;
    } kinds[] = {
        {QStringLiteral("Åsa"), QString(QLatin1String("")), QVariant(), qint64(1) << 50, -1.75, false, before1970, QByteArray("a\0b\xff", 4),
         QVariantMap{{QStringLiteral("list"), QVariantList{1, QStringLiteral("x")}}}},
        {QVariant(), QStringLiteral("Straße"), QString(QLatin1String("")), qint64(-7), 0.0, true, QVariant(), QByteArray(""), QVariantList{}},
        {veryLong, veryLong, QStringLiteral("Nick"), QVariant(), QVariant(), QVariant(), QDateTime(), QVariant(), QVariant()},
    };
    QList<ManagedObjectRef> persons;
    for (const auto& k : kinds) {
        ManagedObjectRef p = context->insertNewObject(QStringLiteral("TPerson"));
        p->setValueForKey(k.first, QStringLiteral("firstName"));
        p->setValueForKey(k.last, QStringLiteral("lastName"));
        p->setValueForKey(k.nickname, QStringLiteral("nickname"));
        p->setValueForKey(k.birthYear, QStringLiteral("birthYear"));
        p->setValueForKey(k.height, QStringLiteral("height"));
        p->setValueForKey(k.isLiving, QStringLiteral("isLiving"));
        p->setValueForKey(k.birthDate, QStringLiteral("birthDate"));
        p->setValueForKey(k.portrait, QStringLiteral("portrait"));
        p->setValueForKey(k.extras, QStringLiteral("extras"));
        persons << p;
    }
    family->setObjectForKey(persons[0].get(), QStringLiteral("man"));
    persons[1]->setObjectForKey(family.get(), QStringLiteral("childOf"));
    persons[2]->setObjectForKey(family.get(), QStringLiteral("childOf"));
    // Both children have joined the family through childOf. Inserting the third person at 0 puts
    // it ahead of the second, an order that reading by ID would not give.
    family->insertObject(persons[2].get(), 0, QStringLiteral("children")); // the user's order, not the insertion's
    persons[0]->addObject(label.get(), QStringLiteral("labels"));
    family->addObject(label.get(), QStringLiteral("labels"));
    // Enough persons and events for the pool to judge their attributes: few
    // last names and places, a record ID each.
    static const QString places[] = {QStringLiteral("Uppsala"), QStringLiteral("Lund"), QStringLiteral("Malmö")};
    // Twice the sample, so that half of the objects come after the pool can have judged an
    // attribute. The last names run from Berg0 to Berg4.
    for (int i = 0; i < 2 * int(StringPool::Sample); ++i) {
        ManagedObjectRef p = context->insertNewObject(QStringLiteral("TPerson"));
        p->setValueForKey(QStringLiteral("Berg%1").arg(i % 5), QStringLiteral("lastName"));
        p->setValueForKey(QStringLiteral("@I%1@").arg(i), QStringLiteral("gedcomID"));
        ManagedObjectRef event = context->insertNewObject(QStringLiteral("TEvent"));
        event->setValueForKey(QStringLiteral("BIRT"), QStringLiteral("type"));
        event->setValueForKey(places[i % 3], QStringLiteral("place"));
        event->setObjectForKey(p.get(), QStringLiteral("person"));
    }
    // The reference for the rest of the test, taken while the objects exist in memory alone.
    const QMap<qint64, QStringList> made = snapshot(*context);
    ASSERT_TRUE(context->save());
    // Saving may change neither the values nor the object IDs, which are the keys of the snapshot.
    EXPECT_EQ(snapshot(*context), made);
    const qint64 firstID = persons[0]->objectID();
    // The references are released before reopen() destroys the context they belong to; just the ID
    // is kept.
    persons.clear();
    family = ManagedObjectRef();
    label = ManagedObjectRef();

    reopen();
    const QMap<qint64, QStringList> read = snapshot(*context);
    EXPECT_EQ(read.size(), made.size());
    // Compared one by one and not as whole maps, so a failure names the object by its ID.
    for (auto it = made.cbegin(); it != made.cend(); ++it) EXPECT_EQ(read.value(it.key()), it.value()) << it.key();
    // The first person's last name was saved as an empty text and must not come back as nil.
    EXPECT_EQ(context->objectWithID(firstID)->valueForKey(QStringLiteral("lastName")).toString().isNull(), false);

    // The persons read share one copy of each last name and of each place.
    const auto berg = context->executeFetchRequest(
        FetchRequest(QStringLiteral("TPerson"), Predicate::predicateWithFormat(QStringLiteral("lastName == %@"), {QStringLiteral("Berg3")})));
    // Makes sure the comparison of addresses below has enough persons to mean something.
    ASSERT_GT(berg.size(), 100);
    const QString shared = berg.first()->valueForKey(QStringLiteral("lastName")).toString();
    for (const ManagedObjectRef& p : berg) ASSERT_EQ(p->valueForKey(QStringLiteral("lastName")).toString().constData(), shared.constData());
}

// Changes of objects read from the file: a shared text changes for one
// person only; nil, empty and long texts, scalars and relationships undo to
// what they were and save.
TEST_F(ObjectSlotsTest, EditsAndUndoOfObjectsReadFromTheFile)
{
    // Both persons get the same last name and place, so after reading they can share one copy of
    // each. The edits below must then not reach Berit through Anna.
    for (const char* first : {"Anna", "Berit"}) {
        ManagedObjectRef p = context->insertNewObject(QStringLiteral("TPerson"));
        p->setValueForKey(QString::fromLatin1(first), QStringLiteral("firstName"));
        p->setValueForKey(QStringLiteral("Lundgren"), QStringLiteral("lastName"));
        ManagedObjectRef event = context->insertNewObject(QStringLiteral("TEvent"));
        event->setValueForKey(QStringLiteral("Uppsala"), QStringLiteral("place"));
        event->setObjectForKey(p.get(), QStringLiteral("person"));
    }
    ASSERT_TRUE(context->save());
    // The objects under test must come from the file. The undo manager is set after that, so
    // making the two persons is not among the steps that can be undone.
    reopen();
    UndoManager undo;
    context->setUndoManager(&undo);
    ManagedObjectRef anna = fetchOne(QStringLiteral("TPerson"), QStringLiteral("firstName == %@"), {QStringLiteral("Anna")});
    ManagedObjectRef berit = fetchOne(QStringLiteral("TPerson"), QStringLiteral("firstName == %@"), {QStringLiteral("Berit")});
    ASSERT_TRUE(anna && berit);
    const QString veryLong = longText(80000);

    QStringList heard;
    QObject owner;
    // Listens to the nickname alone, so four of the ten steps below should be heard.
    anna->addObserver(&owner, QStringLiteral("nickname"), KeyValueObservingOptionNew,
                      [&](KeyValueCoding*, const QString&, const KeyValueChange& c) { heard << describe(c.newValue); });
    // One step each, undone in turn.
    const QList<std::pair<QString, QVariant>> steps = {
        {QStringLiteral("lastName"), QStringLiteral("Berg")},
        {QStringLiteral("nickname"), QString(QLatin1String(""))},
        {QStringLiteral("nickname"), veryLong},
        {QStringLiteral("nickname"), QVariant()},
        {QStringLiteral("nickname"), QStringLiteral("Nan")},
        {QStringLiteral("birthYear"), qint64(1850)},
        {QStringLiteral("height"), 1.62},
        {QStringLiteral("isLiving"), false},
        {QStringLiteral("portrait"), QByteArray("\x89PNG", 4)},
        {QStringLiteral("extras"), QVariantMap{{QStringLiteral("n"), 1}}},
    };
    // states[0] is Anna before the first edit and states[i] is Anna after step i, which gives one
    // entry more than there are steps.
    QList<QStringList> states{snapshot(*context).value(anna->objectID())};
    for (const auto& [key, value] : steps) {
        anna->setValueForKey(value, key);
        // Ends the pass of the run loop and with it the undo group. Without it, several steps
        // would fall into one group and a single undo would take them back together.
        RunLoop::main().flushEndOfPass();
        states << snapshot(*context).value(anna->objectID());
        EXPECT_EQ(describe(anna->valueForKey(key)), describe(value)) << qPrintable(key);
    }
    // Checked before the first undo, which would set the nickname again and add to the list.
    EXPECT_EQ(heard, (QStringList{QStringLiteral("text \"\""), describe(veryLong), QStringLiteral("nil"), QStringLiteral("text \"Nan\"")}));
    EXPECT_EQ(berit->valueForKey(QStringLiteral("lastName")), QVariant(QStringLiteral("Lundgren")));
    EXPECT_TRUE(anna->isUpdated());
    // Berit must not even be marked as changed, or a save would write a person nobody edited.
    EXPECT_FALSE(berit->isUpdated());

    // A relationship of the read objects: Anna's event moves to Berit.
    ManagedObjectRef event = anna->objectsForKey(QStringLiteral("events")).value(0);
    ASSERT_TRUE(event);
    // An event has one person, so adding it to Berit has to take it from Anna too. One undo must
    // then put both sides back.
    berit->addObject(event.get(), QStringLiteral("events"));
    RunLoop::main().flushEndOfPass();
    EXPECT_TRUE(anna->objectsForKey(QStringLiteral("events")).isEmpty());
    EXPECT_EQ(berit->countForKey(QStringLiteral("events")), 2);
    undo.undo();
    EXPECT_EQ(anna->objectsForKey(QStringLiteral("events")).value(0), event);
    EXPECT_EQ(berit->countForKey(QStringLiteral("events")), 1);

    // Walks backwards: undoing step i must give the state after step i - 1, so the last round
    // arrives at states[0].
    for (qsizetype i = steps.size(); i > 0; --i) {
        undo.undo();
        EXPECT_EQ(snapshot(*context).value(anna->objectID()), states[i - 1]) << "after undoing step " << i;
    }
    // One redo for each step and no more. The move of the event was undone first, so it is last in
    // line for redo and stays undone, which is why the result equals the state after the last
    // step.
    for (qsizetype i = 1; i <= steps.size(); ++i) undo.redo();
    EXPECT_EQ(snapshot(*context).value(anna->objectID()), states.last());
    const QStringList saved = states.last();
    ASSERT_TRUE(context->save());
    anna = ManagedObjectRef();
    berit = ManagedObjectRef();
    event = ManagedObjectRef();
    reopen();
    ManagedObjectRef reread = fetchOne(QStringLiteral("TPerson"), QStringLiteral("firstName == %@"), {QStringLiteral("Anna")});
    ASSERT_TRUE(reread);
    // Compares the file's version with the last state in memory, so the values set by redo must
    // have been saved and not merely shown.
    EXPECT_EQ(snapshot(*context).value(reread->objectID()), saved);
    // The name that was shared with Anna on reading is still Berit's own in the file.
    EXPECT_EQ(fetchOne(QStringLiteral("TPerson"), QStringLiteral("firstName == %@"), {QStringLiteral("Berit")})->valueForKey(QStringLiteral("lastName")),
              QVariant(QStringLiteral("Lundgren")));
}

} // namespace
