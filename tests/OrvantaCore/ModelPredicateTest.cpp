// The predicates the application's lists, pickers, searches and maintenance
// tools run, on the real model: each must find the same objects whether the
// objects are new (judged in memory) or stored (translated to SQL where it
// can be, the rest judged in memory), and the same as evaluating it on each
// object.
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Store/Predicate.h"
#include "TreeFixture.h"

#include <functional>

using Platform::ManagedObjectRef;
using Platform::Ref;

namespace {

QDateTime utcYear(int year)
{
    return QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC);
}

} // namespace

class ModelPredicateTest : public TreeFixture {
protected:
    // name → object ID of the fixture's objects
    QMap<QString, qint64> ids;

    ManagedObjectRef object(const QString& name) { return context->objectWithID(ids.value(name)); }

    ManagedObjectRef make(const QString& name, const char* entity)
    {
        ManagedObjectRef o = context->insertNewObject(QString::fromLatin1(entity));
        ids.insert(name, o->objectID());
        return o;
    }

    Person* person(const QString& name, const QString& first, const QString& last, bool female)
    {
        auto* p = dynamic_cast<Person*>(make(name, "Person").get());
        p->setFirstName(first);
        p->setLastName(last);
        p->setIsFemale(female);
        return p;
    }

    EventRef event(const QString& name, BaseObject* person, const char* key, const QString& date, const QString& place = {},
                   const QString& country = {})
    {
        EventRef e = PersonDates::createNewPersonEvent(person);
        e->setEventKey(QString::fromLatin1(key));
        if (!date.isEmpty()) e->setDate(date);
        if (!place.isEmpty())
            e->setPlaceComponentsDictionary({{QStringLiteral("place"), place}, {QStringLiteral("country"), country}});
        ids.insert(name, e->objectID());
        return e;
    }

    void build()
    {
        Person* anna = person(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Müller"), true);
        Person* bernd = person(QStringLiteral("bernd"), QStringLiteral("Bernd"), QStringLiteral("Miller"), false);
        Person* carla = person(QStringLiteral("carla"), QStringLiteral("Carla"), QStringLiteral("Mills"), true);
        make(QStringLiteral("nobody"), "Person");

        anna->setValueForKey(1, QStringLiteral("kekule"));
        anna->setValueForKey(QStringLiteral("I1"), QStringLiteral("gedcomID"));
        anna->setIsBookmarked(true);
        bernd->setValueForKey(QStringLiteral("KW7S-123"), QStringLiteral("familySearchID"));
        bernd->setValueForKey(QStringLiteral("i2"), QStringLiteral("gedcomID"));
        Ref<AdditionalName> married = anna->addAdditionName(3);
        married->setValueForKey(QStringLiteral("Schmidt"), QStringLiteral("lastName"));
        anna->createNote()->setValueForKey(QStringLiteral("Emigrated to Ohio in 1923"), QStringLiteral("text"));
        ManagedObjectRef label = make(QStringLiteral("label"), "Label");
        label->setValueForKey(QStringLiteral("Research"), QStringLiteral("title"));
        anna->addLabel(label.get());

        event(QStringLiteral("annaBirth"), anna, "_PersonEvent_Birth", QStringLiteral("1 Jan 1900"), QStringLiteral("Berlin"),
              QStringLiteral("Germany"));
        event(QStringLiteral("annaDeath"), anna, "_PersonEvent_Death", QStringLiteral("1980"), QStringLiteral("Köln"),
              QStringLiteral("Germany"));
        event(QStringLiteral("berndBirth"), bernd, "_PersonEvent_Birth", QStringLiteral("1895"));
        EventRef job = event(QStringLiteral("berndJob"), bernd, "_PersonEvent_Occupation", QString());
        job->setValueForKey(QStringLiteral("Baker"), QStringLiteral("userDescription"));
        event(QStringLiteral("carlaBirth"), carla, "_PersonEvent_Birth", QStringLiteral("1925"));

        auto* f1 = dynamic_cast<Family*>(make(QStringLiteral("f1"), "Family").get());
        f1->setMan(bernd);
        f1->setWoman(anna);
        f1->addChildToFamily(carla);
        EventRef marriage = FamilyDates::createNewFamilyEvent(f1);
        marriage->setEventKey(QStringLiteral("_FamilyEvent_Marriage"));
        marriage->setDate(QStringLiteral("1920"));
        marriage->setPlaceComponentsDictionary({{QStringLiteral("place"), QStringLiteral("Hamburg")}});
        ids.insert(QStringLiteral("marriage"), marriage->objectID());
        make(QStringLiteral("f2"), "Family");

        Ref<Place> berlin = dynamic_cast<::Event*>(object(QStringLiteral("annaBirth")).get())->assignedPlace();
        ids.insert(QStringLiteral("berlin"), berlin->objectID());
        berlin->createCoordinate()->setLatitude(52.5);
        ids.insert(QStringLiteral("koeln"), dynamic_cast<::Event*>(object(QStringLiteral("annaDeath")).get())->assignedPlace()->objectID());
        ids.insert(QStringLiteral("hamburg"), marriage->assignedPlace()->objectID());

        ManagedObjectRef s1 = make(QStringLiteral("s1"), "Source");
        s1->setValueForKey(QStringLiteral("Parish register of St. Marien"), QStringLiteral("title"));
        s1->setValueForKey(true, QStringLiteral("isBookmarked"));
        make(QStringLiteral("s2"), "Source")->setValueForKey(QStringLiteral("Census 1910"), QStringLiteral("title"));

        ManagedObjectRef t1 = make(QStringLiteral("t1"), "ToDo");
        t1->setValueForKey(0, QStringLiteral("status"));
        t1->addObject(anna, QStringLiteral("objects"));
        ManagedObjectRef t2 = make(QStringLiteral("t2"), "ToDo");
        t2->setValueForKey(3, QStringLiteral("status"));
        t2->addObject(anna, QStringLiteral("objects"));
        t2->addObject(bernd, QStringLiteral("objects"));
        make(QStringLiteral("t3"), "ToDo")->setValueForKey(1, QStringLiteral("status"));

        make(QStringLiteral("grave"), "MediaURL")->setValueForKey(QStringLiteral("Grave of Anna"), QStringLiteral("title"));
        make(QStringLiteral("letter"), "MediaURL")->setValueForKey(QStringLiteral("Letter"), QStringLiteral("title"));
        make(QStringLiteral("repo"), "SourceRepository")->setValueForKey(QStringLiteral("State Archive"), QStringLiteral("name"));
    }

    QStringList namesOf(const QList<ManagedObjectRef>& objects)
    {
        QStringList names;
        for (const ManagedObjectRef& o : objects) {
            const QString name = ids.key(o->objectID(), QStringLiteral("?%1").arg(o->objectID()));
            if (!name.startsWith(u'?') || !o->entity()->isKindOfEntity(orvantaModel()->entity(QStringLiteral("Note"))))
                names.append(name);
        }
        names.sort();
        return names;
    }

    struct Case {
        const char* entity;
        const char* format;
        std::function<QVariantList(ModelPredicateTest&)> arguments;
        QStringList expected;
    };

    // Runs every case as a fetch and as an evaluation on every object of the entity.
    void check(const QList<Case>& cases, const char* stage)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(stage) + ": " + c.entity + " " + c.format);
            Platform::Error error;
            const QVariantList args = c.arguments ? c.arguments(*this) : QVariantList();
            Platform::Predicate predicate = Platform::Predicate::predicateWithFormat(QString::fromLatin1(c.format), args, &error);
            ASSERT_FALSE(predicate.isNull()) << error.localizedDescription().toStdString();
            const QString entity = QString::fromLatin1(c.entity);
            QStringList expected = c.expected;
            expected.sort();

            Platform::Error fetchError;
            const QList<ManagedObjectRef> fetched =
                context->executeFetchRequest(Platform::FetchRequest(entity, predicate), &fetchError);
            EXPECT_EQ(namesOf(fetched), expected) << fetchError.localizedDescription().toStdString();

            QList<ManagedObjectRef> evaluated;
            for (const ManagedObjectRef& o : context->executeFetchRequest(Platform::FetchRequest(entity)))
                if (predicate.evaluateWithObject(o.get())) evaluated.append(o);
            EXPECT_EQ(namesOf(evaluated), expected);
        }
    }

    QList<Case> cases()
    {
        auto values = [](QVariantList list) { return [list](ModelPredicateTest&) { return list; }; };
        auto objects = [](QStringList names) {
            return [names](ModelPredicateTest& t) {
                QVariantList list;
                for (const QString& n : names) list.append(Platform::toVariant(t.object(n)));
                return list;
            };
        };
        return {
            // maintenance, kekule reset, coordinates
            {"Person", "kekule != NULL", {}, {QStringLiteral("anna")}},
            {"Place", "coordinate != NULL", {}, {QStringLiteral("berlin")}},
            {"Place", "coordinate == NULL", {}, {QStringLiteral("hamburg"), QStringLiteral("koeln")}},
            {"Event", "date != NULL", {},
             {QStringLiteral("annaBirth"), QStringLiteral("annaDeath"), QStringLiteral("berndBirth"), QStringLiteral("carlaBirth"),
              QStringLiteral("marriage")}},
            {"BaseObject", "isEmpty == 1", {}, {QStringLiteral("nobody"), QStringLiteral("f2")}},
            // lists and bookmarks
            {"ToDo", "status in %@", values({QVariantList{0, 1}}), {QStringLiteral("t1"), QStringLiteral("t3")}},
            {"ToDo", "status in %@", values({QVariantList{}}), {}},
            {"Source", "isBookmarked == 1", {}, {QStringLiteral("s1")}},
            {"Source", "isBookmarked != 1", {}, {QStringLiteral("s2")}},
            {"Person", "isBookmarked==1", {}, {QStringLiteral("anna")}},
            {"Person", "cached_fullName contains[cd] %@", values({QStringLiteral("mull")}), {QStringLiteral("anna")}},
            {"MediaURL", "title CONTAINS[cd] %@", values({QStringLiteral("GRAVE")}), {QStringLiteral("grave")}},
            {"SourceRepository", "name CONTAINS[cd] %@", values({QStringLiteral("archive")}), {QStringLiteral("repo")}},
            // completion: the key spliced in by the caller, the typed text an argument
            {"Person", "lastName BEGINSWITH[cd] %@", values({QStringLiteral("mil")}),
             {QStringLiteral("bernd"), QStringLiteral("carla")}},
            // person list
            {"Person", "ANY additionalNames.lastName CONTAINS[cd] %@", values({QStringLiteral("schm")}), {QStringLiteral("anna")}},
            {"Person", "familySearchID BEGINSWITH[c] %@", values({QStringLiteral("kw7")}), {QStringLiteral("bernd")}},
            {"Person", "gedcomID BEGINSWITH[d] %@", values({QStringLiteral("I")}), {QStringLiteral("anna")}},
            {"Family", "man.cached_fullName CONTAINS[cd] %@ OR woman.cached_fullName CONTAINS[cd] %@",
             values({QStringLiteral("anna"), QStringLiteral("anna")}), {QStringLiteral("f1")}},
            // search pane clauses
            {"Person",
             "(fullName CONTAINS[cd] %@) OR (ANY additionalNames.fullAdditionalName CONTAINS[cd] %@) OR (ANY notes.text "
             "CONTAINS[cd] %@) OR (ANY events.userDescription CONTAINS[cd] %@)",
             values({QStringLiteral("ohio"), QStringLiteral("ohio"), QStringLiteral("ohio"), QStringLiteral("ohio")}),
             {QStringLiteral("anna")}},
            {"Person", "(ANY events.userDescription CONTAINS[cd] %@)", values({QStringLiteral("bäker")}), {QStringLiteral("bernd")}},
            {"Person", "(birthPlace CONTAINS[cd] %@)", values({QStringLiteral("berlin")}), {QStringLiteral("anna")}},
            {"Person", "(deathPlace CONTAINS[cd] %@)", values({QStringLiteral("koln")}), {QStringLiteral("anna")}},
            {"Person", "cached_birthDateAsDate >= %@ AND cached_birthDateAsDate <= %@", values({utcYear(1899), utcYear(1930)}),
             {QStringLiteral("anna"), QStringLiteral("carla")}},
            {"Person", "cached_deathDateAsDate <= %@", values({utcYear(1990)}), {QStringLiteral("anna")}},
            {"Family", "marriageDateAsDate >= %@", values({utcYear(1919)}), {QStringLiteral("f1")}},
            {"Family", "(marriagePlace CONTAINS[cd] %@) ", values({QStringLiteral("hamb")}), {QStringLiteral("f1")}},
            {"Family", "(stringWithAllChildNames CONTAINS[cd] %@)", values({QStringLiteral("carla")}), {QStringLiteral("f1")}},
            {"Family", "man.cached_birthDateAsDate <= %@ AND woman.cached_birthDateAsDate <= %@", values({utcYear(1901), utcYear(1901)}),
             {QStringLiteral("f1")}},
            {"Event", "dateAsDate <= %@", values({utcYear(1900)}), {QStringLiteral("annaBirth"), QStringLiteral("berndBirth")}},
            {"Person", "%@ IN labels", objects({QStringLiteral("label")}), {QStringLiteral("anna")}},
            // pickers
            {"Person", "fullName CONTAINS[cd] %@ AND NOT (SELF IN %@)",
             [](ModelPredicateTest& t) {
                 return QVariantList{QStringLiteral("m"), QVariantList{Platform::toVariant(t.object(QStringLiteral("anna")))}};
             },
             {QStringLiteral("bernd"), QStringLiteral("carla")}},
            {"SourceContainer", "className != %@ AND stringForSearching CONTAINS[cd] %@",
             values({QStringLiteral("Person"), QStringLiteral("hamburg")}), {QStringLiteral("hamburg")}},
            {"Place", "locationString CONTAINS[cd] %@", values({QStringLiteral("germany")}),
             {QStringLiteral("berlin"), QStringLiteral("koeln")}},
            // to-do wizard duplicates
            {"ToDo", "(objects.@count == %d) AND (SUBQUERY(objects, $x, $x IN %@).@count == %d)",
             [](ModelPredicateTest& t) {
                 return QVariantList{1, QVariantList{Platform::toVariant(t.object(QStringLiteral("anna")))}, 1};
             },
             {QStringLiteral("t1")}},
        };
    }
};

TEST_F(ModelPredicateTest, SameAnswersForNewAndStoredObjects)
{
    build();
    check(cases(), "new objects");
    reopen();
    check(cases(), "stored objects");
}
