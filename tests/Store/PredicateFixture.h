/*
 * Gives predicate tests a fixed set of objects and, for each format, the numbers of the objects it
 * must select. The attribute list drives both halves: it declares the keys an object answers in
 * memory and names the columns the resolver offers to SQL. Fixture creates all objects, then fills
 * them, and an object's place in its entity's list becomes the number used in expected results and
 * as its SQL object ID. Arguments are functions of the Fixture, so the case table can be built
 * before any Fixture exists. Changing one stored value can change the expected list of many cases.
 */
#pragma once

// A small family tree for the predicate tests: persons (names with diacritics,
// case variants, "ß", null and empty strings), families, events, labels, and
// the table of predicate formats with the objects each one selects. Shared by
// the in-memory tests and the SQL differential test.

#include "Platform/Base/Object.h"
#include "Platform/Store/PredicateSql.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTimeZone>
#include <functional>

namespace PredicateFixture {

using Platform::Object;
using Platform::Ref;
using Platform::SqlColumn;

// A model object whose values live in a map. Keys its entity declares answer
// NULL when unset; any other key is undefined (logged, answers invalid).
class FixtureObject : public Object {
public:
    // The key set only decides how an unset key answers. It does not restrict what may be put into
    // the map.
    FixtureObject(QString entity, QSet<QString> keys) : entity_(std::move(entity)), keys_(std::move(keys)) {}
    QString className() const override { return entity_; }
    QVariant valueForKey(const QString& key) const override
    {
        // The map is asked first, so a stored value wins even if its key was never declared. A
        // stored empty string or null string is returned as it is, which keeps it distinct from a
        // key that was never set.
        auto it = values.constFind(key);
        if (it != values.constEnd()) return *it;
        // An invalid QVariant stands for NULL here. Person 3 has no kekule, so the key answers
        // NULL and "kekule != NULL" leaves that person out, without falling through to the base
        // class.
        if (keys_.contains(key)) return QVariant();
        return Object::valueForKey(key);
    }
    // Public because Fixture assigns whole maps after construction and clears them again in its
    // destructor.
    QVariantMap values;

private:
    QString entity_;
    QSet<QString> keys_;
};

// One attribute that has its own SQL column. The resolver copies the kind into the SqlColumn it
// returns, and the key becomes part of the column name.
struct AttributeSpec {
    QString key;
    SqlColumn::Kind kind;
    // Entries that omit this flag get false. Text can lack the folded column too: gedcomID does,
    // yet its CONTAINS[cd] case is still expected to translate exactly.
    bool searchable = false; // has a folded column
};

// Lists the attributes that SQL can see for an entity. A key left out, such as children or
// stringWithAllChildNames, gets no column from the resolver, so the cases using it are marked None
// or Partial. Adding a key here also declares it for the in-memory objects, through declaredKeys.
inline QList<AttributeSpec> storedAttributes(const QString& entity)
{
    if (entity == QLatin1String("Person"))
        return {{"firstName", SqlColumn::Text, true},
                {"lastName", SqlColumn::Text, true},
                {"fullName", SqlColumn::Text, true},
                {"birthPlace", SqlColumn::Text, true},
                {"deathPlace", SqlColumn::Text, true},
                {"gedcomID", SqlColumn::Text, false},
                {"cached_birthDateAsDate", SqlColumn::Date},
                {"cached_deathDateAsDate", SqlColumn::Date},
                {"kekule", SqlColumn::Integer},
                {"height", SqlColumn::Real},
                {"living", SqlColumn::Boolean},
                {"age", SqlColumn::Integer},
                {"size", SqlColumn::Integer},
                {"photo", SqlColumn::Binary},
                {"spouse", SqlColumn::ObjectID}};
    // man and woman are plain object IDs. The columns of the person they point to are not
    // reachable from here, so "man.fullName" has no column although "man" does.
    if (entity == QLatin1String("Family"))
        return {{"marriagePlace", SqlColumn::Text, true},
                {"marriageDateAsDate", SqlColumn::Date},
                {"man", SqlColumn::ObjectID},
                {"woman", SqlColumn::ObjectID}};
    if (entity == QLatin1String("Event"))
        return {{"type", SqlColumn::Text, false}, {"userDescription", SqlColumn::Text, true}, {"dateAsDate", SqlColumn::Date}};
    // Label, AdditionalName and Note end here: they have declared keys but no columns.
    return {};
}

// Starts from the stored attributes and adds the keys that exist only in memory, so the two lists
// cannot drift apart. A format that uses an in-memory key not named here would reach the
// undefined-key path on any object where it is unset.
inline QSet<QString> declaredKeys(const QString& entity)
{
    QSet<QString> keys;
    for (const AttributeSpec& a : storedAttributes(entity)) keys.insert(a.key);
    if (entity == QLatin1String("Person"))
        keys += QSet<QString>{"children", "labels", "events", "additionalNames", "notes"};
    if (entity == QLatin1String("Family")) keys += QSet<QString>{"children", "stringWithAllChildNames"};
    if (entity == QLatin1String("Label")) keys += QSet<QString>{"name"};
    if (entity == QLatin1String("AdditionalName")) keys += QSet<QString>{"fullAdditionalName"};
    if (entity == QLatin1String("Note")) keys += QSet<QString>{"text"};
    return keys;
}

// Builds the instant in UTC, so that the expected results do not depend on the time zone of the
// machine running the tests. The milliseconds allow values just before midnight, as for person 6.
inline QDateTime utcDate(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), QTimeZone::utc());
}

class Fixture {
public:
    Fixture()
    {
        // Every object has to exist before the first map is filled, because the maps point
        // forwards: person 1 refers to persons 2, 3 and 4. The counts also set the valid range of
        // person(), family(), event() and label(). Filling order does not matter, since the maps
        // hold references to the objects and not copies of their values.
        for (int i = 0; i < 7; ++i) make("Person");
        for (int i = 0; i < 2; ++i) make("Family");
        for (int i = 0; i < 5; ++i) make("Event");
        for (int i = 0; i < 2; ++i) make("Label");
        label(1)->values = {{"name", "Family"}};
        label(2)->values = {{"name", "Research"}};

        // Event 3 has no description and event 5 has no date. The gaps test missing values:
        // "dateAsDate <= 1 May 1972" selects events 1, 2 and 3, and not the undated event 5.
        event(1)->values = {{"type", "BIRT"}, {"userDescription", "Born in Zürich"}, {"dateAsDate", utcDate(1950, 3, 1)}};
        event(2)->values = {{"type", "MARR"}, {"userDescription", "Married in Luzern"}, {"dateAsDate", utcDate(1972, 5, 1)}};
        event(3)->values = {{"type", "BIRT"}, {"dateAsDate", utcDate(1948, 7, 15)}};
        event(4)->values = {{"type", "DEAT"}, {"userDescription", "Died at home"}, {"dateAsDate", utcDate(2010, 1, 2)}};
        event(5)->values = {{"type", "BAPM"}, {"userDescription", "Baptised"}};

        // The only person with a size and a photo. The children are 49 and 12 years old, which
        // gives the aggregate cases their numbers: sum 61, average 30.5, maximum 49. The height of
        // 1.65 is the exact bound in "height > 1.65", so this person must be left out there.
        person(1)->values = {{"firstName", "Anna"}, {"lastName", "Müller"}, {"fullName", "Anna Müller"},
                             {"birthPlace", "Zürich"}, {"gedcomID", "@I1@"},
                             {"cached_birthDateAsDate", utcDate(1950, 3, 1)}, {"kekule", qint64(1)},
                             {"height", 1.65}, {"living", true}, {"age", qint64(74)}, {"size", qint64(3)},
                             {"photo", QByteArray("\x01\x02", 2)}, {"spouse", v(person(2))},
                             {"children", list({person(3), person(4)})}, {"labels", list({label(1)})},
                             {"events", list({event(1), event(2)})},
                             {"additionalNames", list({named("AdditionalName", "fullAdditionalName", "Annie")})},
                             {"notes", list({named("Note", "text", "Emigrated to Ohio")})}};
        // The same surname as person 1 but in capitals and without the umlaut. A search for
        // "müller" in fullName with [c] therefore finds person 1 only, while "muller" with [cd]
        // finds persons 1, 2 and 3. The shared spouse links and children make "ANY children" cases
        // select both parents.
        person(2)->values = {{"firstName", "Hans"}, {"lastName", "MULLER"}, {"fullName", "Hans MULLER"},
                             {"birthPlace", "Bern"}, {"deathPlace", "Bern"}, {"gedcomID", "@I2@"},
                             {"cached_birthDateAsDate", utcDate(1948, 7, 15)},
                             {"cached_deathDateAsDate", utcDate(2010, 1, 2)}, {"kekule", qint64(2)},
                             {"height", 1.8}, {"living", false}, {"age", qint64(76)}, {"spouse", v(person(1))},
                             {"children", list({person(3), person(4)})}, {"labels", list({label(1), label(2)})},
                             {"events", list({event(3), event(4)})}, {"additionalNames", QVariantList()},
                             {"notes", list({named("Note", "text", "Farmer"), named("Note", "text", "müller by trade")})}};
        // Has no kekule and no spouse, and an empty birthPlace, while person 5 has no birthPlace
        // at all. This separates "birthPlace == ''", which selects 3, from "birthPlace == NIL",
        // which selects 5. The first name sorts before 'B' only once the ring is folded away, so
        // "<[cd]" includes it and "<" does not.
        person(3)->values = {{"firstName", "Åsa"}, {"lastName", "muller"}, {"fullName", "Åsa muller"},
                             {"birthPlace", ""}, {"gedcomID", "@I3@"}, {"cached_birthDateAsDate", utcDate(1975, 6, 30)},
                             {"height", 1.7}, {"living", true}, {"age", qint64(49)}, {"children", QVariantList()},
                             {"labels", QVariantList()}, {"events", QVariantList()}};
        // Has neither birth date nor height, so ordered comparisons on those keys must skip this
        // person. The three children are aged 0, 30 and 49, hence the minimum of 0 and the count
        // of 3. The surname's "ß" has to fold to "ss" to match "STRASSE".
        person(4)->values = {{"firstName", "Peter"}, {"lastName", "Straße"}, {"fullName", "Peter Straße"},
                             {"birthPlace", "Strasbourg"}, {"gedcomID", "@I4@"}, {"kekule", qint64(3)},
                             {"living", true}, {"age", qint64(12)}, {"spouse", v(person(7))},
                             {"children", list({person(5), person(6), person(3)})}, {"labels", list({label(2)})},
                             {"events", list({event(5)})},
                             {"additionalNames", list({named("AdditionalName", "fullAdditionalName", "Pete"),
                                                       named("AdditionalName", "fullAdditionalName", "Peter the Great")})}};
        // firstName is set to a null QString, which must count as NULL and not as an empty string.
        // The height is an integer in a Real column, so both "height == 2" and "height == 2.0"
        // must find it. The birth date is the zero point of NSDate, 1 January 2001 UTC, so ">=
        // CAST(0, \"NSDate\")" includes this person exactly on the bound.
        person(5)->values = {{"firstName", QString()}, {"lastName", "Smith"}, {"fullName", "Smith"},
                             {"gedcomID", "@I5@"}, {"cached_birthDateAsDate", utcDate(2001, 1, 1)},
                             {"kekule", qint64(4)}, {"height", qint64(2)}, {"living", false}, {"age", qint64(0)}};
        // The counterpart of person 5: an empty first name that must match '' but not NULL. There
        // is no gedcomID, which is why "gedcomID == NULL OR gedcomID BEGINSWITH '@I1'" selects 1
        // and 6.
        person(6)->values = {{"firstName", ""}, {"lastName", "smyth"}, {"fullName", "smyth"}, {"birthPlace", "Bern"},
                             {"cached_birthDateAsDate", utcDate(1999, 12, 31, 23, 59, 59, 999)},
                             {"kekule", qint64(5)}, {"height", 1.5}, {"living", false}, {"age", qint64(30)}};
        // The children key is left unset here, whereas person 3 holds an empty list. Both must
        // behave as having no children: "ALL children.living == YES" and "NONE children.age < 20"
        // hold for each of them.
        person(7)->values = {{"firstName", "Zoë"}, {"lastName", "STRASSE"}, {"fullName", "Zoë STRASSE"},
                             {"birthPlace", "Genève"}, {"gedcomID", "@I7@"},
                             {"cached_birthDateAsDate", utcDate(1980, 2, 29)}, {"kekule", qint64(6)},
                             {"height", 1.6}, {"living", true}, {"age", qint64(44)}, {"spouse", v(person(4))},
                             {"labels", list({label(1)})}};

        family(1)->values = {{"marriagePlace", "Luzern"}, {"marriageDateAsDate", utcDate(1972, 5, 1)},
                             {"man", v(person(2))}, {"woman", v(person(1))},
                             {"children", list({person(3), person(4)})}, {"stringWithAllChildNames", "Åsa, Peter"}};
        // Has no marriage date, and its man, person 4, has no birth date, so the date cases select
        // family 1 only. The place is spelled with "ss", so that "STRAß" matches it only after
        // folding.
        family(2)->values = {{"marriagePlace", "Strassburg"}, {"man", v(person(4))}, {"woman", v(person(7))},
                             {"children", list({person(5), person(6)})}, {"stringWithAllChildNames", "Smith, smyth"}};
    }

    ~Fixture()
    {
        // Persons refer to each other; empty every map so that all objects go.
        for (auto& list : objects_)
            for (auto& o : list) o->values.clear();
        // These objects are not listed in objects_, so the loop above does not reach them.
        for (auto& o : extras_) o->values.clear();
    }

    // Numbers start at 1, and n must lie within the count made by the constructor, because at()
    // does not accept an index outside the list. The pointer is borrowed: value() returns a
    // temporary list, but the object itself is held by objects_ and lives as long as that does.
    FixtureObject* person(int n) const { return objects_.value("Person").at(n - 1).get(); }
    FixtureObject* family(int n) const { return objects_.value("Family").at(n - 1).get(); }
    FixtureObject* event(int n) const { return objects_.value("Event").at(n - 1).get(); }
    FixtureObject* label(int n) const { return objects_.value("Label").at(n - 1).get(); }
    // Returns the objects in number order, so index 0 is number 1. An entity that has no numbered
    // objects gives an empty list.
    QList<Ref<FixtureObject>> objects(const QString& entity) const { return objects_.value(entity); }

    // Wraps an object the way relations and object arguments are passed to predicates.
    // FixtureResolver unwraps such a value again with objectFromVariant.
    static QVariant v(FixtureObject* o) { return Platform::toVariant(o); }
    static QVariantList list(std::initializer_list<FixtureObject*> items)
    {
        QVariantList out;
        for (FixtureObject* o : items) out.append(v(o));
        return out;
    }

    // The 1-based number of an object within its entity, or 0.
    qint64 numberOf(const void* object) const
    {
        // Compares addresses, not contents, and searches all entities. The number alone does not
        // tell the entity: person 1 and label 1 both give 1. Additional names and notes are not
        // searched and give 0.
        for (const auto& list : objects_)
            for (qsizetype i = 0; i < list.size(); ++i)
                if (list[i].get() == object) return i + 1;
        return 0;
    }

private:
    // Creates an object and appends it to its entity's list, so the order of calls fixes the
    // numbers. Inserting a call in the middle would shift nothing, but removing one shortens the
    // range the accessors accept.
    FixtureObject* make(const QString& entity)
    {
        auto o = Platform::make<FixtureObject>(entity, declaredKeys(entity));
        objects_[entity].append(o);
        return o.get();
    }

    // Creates an object with a single value for use inside a relation. It goes to extras_ and not
    // to objects_, so it gets no number and never appears in objects().
    FixtureObject* named(const QString& entity, const QString& key, const QString& value)
    {
        auto o = Platform::make<FixtureObject>(entity, declaredKeys(entity));
        o->values.insert(key, value);
        extras_.append(o);
        return o.get();
    }

    // Keyed by entity name. Position plus one is the object's number, so these lists must not be
    // reordered or have items removed from them.
    QHash<QString, QList<Ref<FixtureObject>>> objects_;
    QList<Ref<FixtureObject>> extras_;
};

// What the SQL translation of a case must be.
enum class Sql {
    Exact,   // the whole predicate, exactly
    // For "age < 20 AND ANY children.age == 0", SQL can test only the age, which lets persons 4
    // and 5 through. The check in memory then drops person 5, who has no children, and leaves 4.
    // The pre-filter may pass too many rows but must not lose a match.
    Partial, // a pre-filter; the caller re-checks in memory
    // An OR with one untranslatable side ends up here as well. In the "ohio" case person 1 matches
    // only through a note, so filtering on fullName alone would lose that match.
    None,    // nothing SQL can say
};

using Arguments = std::function<QVariantList(const Fixture&)>;

// Wraps fixed arguments that do not need the fixture. Cases that pass an object use their own
// lambda instead. Each list element is one format argument, so a list meant as a single argument
// has to be wrapped in QVariant first, as in the "kekule IN %@" cases.
inline Arguments args(const QVariantList& values = {})
{
    // Captures a copy, because the reference usually names a temporary that is gone before the
    // function is called.
    return [values](const Fixture&) { return values; };
}

// The fields are filled by position in the table below, so their order matters.
struct PredicateCase {
    QString entity;
    QString format;
    Arguments arguments;
    QList<int> expected; // numbers of the objects of entity that match
    Sql sql;
    // Values for $name variables in the format. It has a default, so cases without variables can
    // leave it out.
    QVariantMap variables = {};
};

// Returns n numbers starting at 100 in steps of 10, so 150 gives 100 to 1590. None equals a kekule
// value in the fixture, which runs from 1 to 6, so they lengthen an IN list without adding
// matches.
inline QVariantList numbersUpTo(int n)
{
    QVariantList out;
    for (int i = 0; i < n; ++i) out.append(qint64(i * 10 + 100));
    return out;
}

inline QList<PredicateCase> predicateCases()
{
    const QString P = QStringLiteral("Person");
    const QString F = QStringLiteral("Family");
    const QString E = QStringLiteral("Event");
    // Has to name every person the constructor makes. It is used for formats that are true
    // regardless of the object.
    const QList<int> everyone{1, 2, 3, 4, 5, 6, 7};
    // A long list with the useful values at the end: 1 selects person 1, 6.0 must equal the
    // integer 6 of person 7, NULL selects person 3, who has no kekule, and 'x' selects nobody. The
    // expected result is therefore 1, 3 and 7.
    QVariantList manyKekules = numbersUpTo(150);
    manyKekules << qint64(1) << 6.0 << QVariant() << QStringLiteral("x");
    // One hundred names that nobody has, then one that matches persons 1, 2 and 3 once case and
    // diacritics are folded.
    QVariantList manyNames;
    for (int i = 0; i < 100; ++i) manyNames.append(QStringLiteral("Name %1").arg(i));
    manyNames << QStringLiteral("MÜLLER");

    // Missing values follow two-valued logic, unlike plain SQL, where a comparison with NULL
    // yields NULL and the row is dropped. "spouse != person 1" must include persons 3, 5 and 6,
    // who have no spouse, and "NOT (kekule IN {1, 2})" must include person 3. Types that do not
    // fit compare as unequal instead of failing, so "kekule != 'x'" selects everyone. MATCHES
    // covers the whole string: '[A-Z][a-z]+' rejects "Zoë" although "Zo" would fit.
    return {
        // The formats the application uses, verbatim.
        {P, "lastName BEGINSWITH[cd] %@", args({"mu"}), {1, 2, 3}, Sql::Exact},
        {P, "%@ BEGINSWITH[cd] %@", args({"Müller", "MU"}), everyone, Sql::Exact},
        {P, "%@ BEGINSWITH[cd] %@", args({"Müller", "x"}), {}, Sql::Exact},
        {P, "kekule != NULL", args(), {1, 2, 4, 5, 6, 7}, Sql::Exact},
        {P, "fullName CONTAINS[cd] %@", args({"muller"}), {1, 2, 3}, Sql::Exact},
        {P, "fullName CONTAINS[cd] %@", args({"STRASSE"}), {4, 7}, Sql::Exact},
        {P, "birthPlace CONTAINS[cd] %@", args({"zurich"}), {1}, Sql::Exact},
        {P, "deathPlace CONTAINS[cd] %@", args({"BERN"}), {2}, Sql::Exact},
        {P, "gedcomID CONTAINS[cd] %@", args({"@i4"}), {4}, Sql::Exact},
        {P, "(ANY additionalNames.fullAdditionalName CONTAINS[cd] %@)", args({"pete"}), {4}, Sql::None},
        {P, "(fullName CONTAINS[cd] %@) OR (ANY notes.text CONTAINS[cd] %@)", args({"ohio", "ohio"}), {1}, Sql::None},
        {P, "(fullName CONTAINS[cd] %@) OR (ANY notes.text CONTAINS[cd] %@)", args({"muller", "muller"}), {1, 2, 3}, Sql::None},
        {P, "(ANY events.userDescription CONTAINS[cd] %@)", args({"zurich"}), {1}, Sql::None},
        {P, "cached_birthDateAsDate >= %@", args({utcDate(1975, 6, 30)}), {3, 5, 6, 7}, Sql::Exact},
        {P, "cached_deathDateAsDate <= %@", args({utcDate(2010, 1, 2)}), {2}, Sql::Exact},
        {P, "%@ IN labels", [](const Fixture& f) { return QVariantList{Fixture::v(f.label(1))}; }, {1, 2, 7}, Sql::None},
        {P, "(fullName CONTAINS[cd] %@ AND fullName CONTAINS[cd] %@)", args({"anna", "MÜLLER"}), {1}, Sql::Exact},
        {P, "(fullName CONTAINS[cd] %@ AND fullName CONTAINS[cd] %@) OR (fullName CONTAINS[cd] %@ AND fullName CONTAINS[cd] %@) ",
         args({"hans", "muller", "peter", "strasse"}), {2, 4}, Sql::Exact},
        {P, "(fullName CONTAINS[cd] %@ AND (ANY notes.text CONTAINS[cd] %@)) ", args({"muller", "trade"}), {2}, Sql::Partial},
        {F, "man.fullName CONTAINS[cd] %@", args({"hans"}), {1}, Sql::None},
        {F, "woman.fullName CONTAINS[cd] %@", args({"zoe"}), {2}, Sql::None},
        {F, "marriagePlace CONTAINS[cd] %@", args({"STRAß"}), {2}, Sql::Exact},
        {F, "stringWithAllChildNames CONTAINS[cd] %@", args({"asa"}), {1}, Sql::None},
        {F, "marriageDateAsDate >= %@", args({utcDate(1970, 1, 1)}), {1}, Sql::Exact},
        {F, "man.cached_birthDateAsDate >= %@ AND woman.cached_birthDateAsDate >= %@",
         args({utcDate(1940, 1, 1), utcDate(1940, 1, 1)}), {1}, Sql::None},
        {F, "(man.fullName CONTAINS[cd] %@ OR woman.fullName CONTAINS[cd] %@) ", args({"zoë", "zoë"}), {2}, Sql::None},
        {E, "dateAsDate <= %@", args({utcDate(1972, 5, 1)}), {1, 2, 3}, Sql::Exact},
        {E, "userDescription CONTAINS[cd] %@", args({"IN"}), {1, 2}, Sql::Exact},

        // Typical store forms.
        {P, "lastName == %@", args({"Smith"}), {5}, Sql::Exact},
        {P, "lastName == %@", args({"smith"}), {}, Sql::Exact},
        {P, "lastName ==[c] %@", args({"SMITH"}), {5}, Sql::Exact},
        {P, "SELF IN %@", [](const Fixture& f) { return QVariantList{QVariant(Fixture::list({f.person(1), f.person(3)}))}; }, {1, 3}, Sql::Exact},
        {P, "spouse == %@", [](const Fixture& f) { return QVariantList{Fixture::v(f.person(1))}; }, {2}, Sql::Exact},
        {P, "spouse != %@", [](const Fixture& f) { return QVariantList{Fixture::v(f.person(1))}; }, {1, 3, 4, 5, 6, 7}, Sql::Exact},
        {F, "man == %@", [](const Fixture& f) { return QVariantList{Fixture::v(f.person(4))}; }, {2}, Sql::Exact},
        {P, "children.@count > 0", args(), {1, 2, 4}, Sql::None},
        {P, "children.@count > 2", args(), {4}, Sql::None},
        {P, "SUBQUERY(events, $e, $e.type == 'BIRT').@count > 0", args(), {1, 2}, Sql::None},
        {P, "cached_birthDateAsDate BETWEEN {%@, %@}", args({utcDate(1950, 1, 1), utcDate(1980, 12, 31)}), {1, 3, 7}, Sql::Exact},
        {P, "lastName LIKE[c] 'sm?th*'", args(), {5, 6}, Sql::Exact},

        // Comparisons and numbers.
        {P, "age > 40 AND age < 75", args(), {1, 3, 7}, Sql::Exact},
        {P, "age >= 74 && living == YES", args(), {1}, Sql::Exact},
        {P, "age =< 12", args(), {4, 5}, Sql::Exact},
        {P, "age => 76", args(), {2}, Sql::Exact},
        {P, "age <> 12 AND age != 0", args(), {1, 2, 3, 6, 7}, Sql::Exact},
        {P, "age = 30", args(), {6}, Sql::Exact},
        {P, "height > 1.65", args(), {2, 3, 5}, Sql::Exact},
        {P, "height == 2", args(), {5}, Sql::Exact},
        {P, "height == 2.0", args(), {5}, Sql::Exact},
        {P, "height < -1", args(), {}, Sql::Exact},
        {P, "height >= -1.5e1", args(), {1, 2, 3, 5, 6, 7}, Sql::Exact},
        {P, "age > 1e1 and age < 5e1", args(), {3, 4, 6, 7}, Sql::Exact},
        {P, "kekule == 0x4", args(), {5}, Sql::Exact},
        {P, "kekule IN {1, 3, 5}", args(), {1, 4, 6}, Sql::Exact},
        {P, "kekule IN %@", args({QVariant(QVariantList{qint64(2), 6.0})}), {2, 7}, Sql::Exact},
        {P, "kekule IN %@", args({QVariant(manyKekules)}), {1, 3, 7}, Sql::Exact},
        {P, "NOT (kekule IN {1, 2})", args(), {3, 4, 5, 6, 7}, Sql::Exact},
        {P, "! (age > 40)", args(), {4, 5, 6}, Sql::Exact},
        {P, "NOT NOT age == 0", args(), {5}, Sql::Exact},
        {P, "living == TRUE", args(), {1, 3, 4, 7}, Sql::Exact},
        {P, "living == NO", args(), {2, 5, 6}, Sql::Exact},
        {P, "living == 1", args(), {1, 3, 4, 7}, Sql::Exact},
        {P, "living == 'YES'", args(), {}, Sql::Exact},
        {P, "kekule < NULL", args(), {}, Sql::Exact},
        {P, "lastName > 5", args(), {}, Sql::Exact},
        {P, "kekule == 'x'", args(), {}, Sql::Exact},
        {P, "kekule != 'x'", args(), everyone, Sql::Exact},
        {P, "age IN {12, 'x', nil}", args(), {4}, Sql::Exact},
        {P, "age BETWEEN %@", args({QVariant(QVariantList{qint64(40), qint64(50)})}), {3, 7}, Sql::Exact},
        {P, "(age > 70 OR age < 1) AND NOT living == YES", args(), {2, 5}, Sql::Exact},
        {P, "photo == %@", args({QByteArray("\x01\x02", 2)}), {1}, Sql::Exact},
        {P, "kekule == %d", args({4}), {5}, Sql::Exact},
        {P, "kekule == %lld AND age > %ld", args({qint64(1), 3}), {1}, Sql::Exact},
        {P, "height > %f", args({1.75}), {2, 5}, Sql::Exact},
        {P, "lastName == %s", args({"Smith"}), {5}, Sql::Exact},

        // NULL and empty strings.
        {P, "firstName == NULL", args(), {5}, Sql::Exact},
        {P, "firstName == nil", args(), {5}, Sql::Exact},
        {P, "firstName == ''", args(), {6}, Sql::Exact},
        {P, "firstName != nil", args(), {1, 2, 3, 4, 6, 7}, Sql::Exact},
        {P, "firstName IN {nil, 'Hans'}", args(), {2, 5}, Sql::Exact},
        {P, "birthPlace == ''", args(), {3}, Sql::Exact},
        {P, "birthPlace == NIL", args(), {5}, Sql::Exact},
        {P, "gedcomID == NULL OR gedcomID BEGINSWITH '@I1'", args(), {1, 6}, Sql::Exact},
        {P, "spouse == nil", args(), {3, 5, 6}, Sql::Exact},

        // Strings: order, folding, string operators.
        {P, "firstName < 'B'", args(), {1, 6}, Sql::Exact},
        {P, "firstName <[cd] 'B'", args(), {1, 3, 6}, Sql::Exact},
        {P, "fullName CONTAINS[c] %@", args({"müller"}), {1}, Sql::Exact},
        {P, "fullName CONTAINS %@", args({"Müller"}), {1}, Sql::Exact},
        {P, "fullName CONTAINS[d] %@", args({"Muller"}), {1}, Sql::Exact},
        {P, "lastName ENDSWITH[cd] 'SSE'", args(), {4, 7}, Sql::Exact},
        {P, "lastName ENDSWITH 'ße'", args(), {4}, Sql::Exact},
        {P, "lastName BEGINSWITH ''", args(), {}, Sql::Exact},
        {P, "lastName CONTAINS[cd] 'ß'", args(), {4, 7}, Sql::Exact},
        {P, "firstName CONTAINS[cd] %@", args({QStringLiteral("\u0301")}), {}, Sql::Exact},
        {P, "gedcomID ENDSWITH[c] '3@'", args(), {3}, Sql::Exact},
        {P, "firstName MATCHES '[A-Z][a-z]+'", args(), {1, 2, 4}, Sql::Exact},
        {P, "firstName MATCHES[cd] 'a.*'", args(), {1, 3}, Sql::Exact},
        {P, "lastName MATCHES 'S.*'", args(), {4, 5, 7}, Sql::Exact},
        {P, "firstName LIKE 'P*r'", args(), {4}, Sql::Exact},
        {P, "firstName LIKE '?sa'", args(), {3}, Sql::Exact},
        {P, "firstName LIKE[cd] 'zoe'", args(), {7}, Sql::Exact},
        {P, "lastName IN {'Smith', 'smyth'}", args(), {5, 6}, Sql::Exact},
        {P, "lastName IN[c] {'SMITH'}", args(), {5}, Sql::Exact},
        {P, "lastName IN[cd] {'MULLER'}", args(), {1, 2, 3}, Sql::Exact},
        {P, "lastName IN[cd] %@", args({QVariant(manyNames)}), {1, 2, 3}, Sql::Exact},
        {P, "firstName IN %@", args({QStringList{"Anna", "Zoë"}}), {1, 7}, Sql::Exact},
        {P, "'Smithsonian' CONTAINS lastName", args(), {5}, Sql::Exact},
        {P, "lastName IN 'Smithsonian'", args(), {5}, Sql::Exact},
        {P, "lastName IN[c] 'the SMYTH family'", args(), {6}, Sql::Exact},
        {P, "{'Anna', 'Hans'} CONTAINS firstName", args(), {1, 2}, Sql::Exact},
        {P, "'B' > firstName", args(), {1, 6}, Sql::Exact},
        {P, "firstName == 'Zo\\u00eb'", args(), {7}, Sql::Exact},
        {P, "lastName == 'MULLER' or lastName == \"muller\"", args(), {2, 3}, Sql::Exact},

        // Keys, SELF, variables, to-many.
        {P, "SELF == %@", [](const Fixture& f) { return QVariantList{Fixture::v(f.person(3))}; }, {3}, Sql::Exact},
        {P, "SELF != %@", [](const Fixture& f) { return QVariantList{Fixture::v(f.person(3))}; }, {1, 2, 4, 5, 6, 7}, Sql::Exact},
        {P, "SELF.lastName == 'Smith'", args(), {5}, Sql::Exact},
        {P, "spouse.firstName == 'Zoë'", args(), {4}, Sql::None},
        {P, "#size == 3", args(), {1}, Sql::Exact},
        {P, "%K == %@", args({"lastName", "Smith"}), {5}, Sql::Exact},
        {P, "%K BEGINSWITH[cd] %@", args({"fullName", "åsa"}), {3}, Sql::Exact},
        {P, "%K.@count == 3", args({"children"}), {4}, Sql::None},
        {P, "firstName ==[c] $name", args(), {4}, Sql::None, {{"name", "PETER"}}},
        {P, "ANY children.firstName == 'Peter'", args(), {1, 2}, Sql::None},
        {P, "ALL children.living == YES", args(), {1, 2, 3, 5, 6, 7}, Sql::None},
        {P, "NONE children.age < 20", args(), {3, 5, 6, 7}, Sql::None},
        {P, "SOME labels.name == 'Research'", args(), {2, 4}, Sql::None},
        {P, "ANY events.type IN {'DEAT', 'BAPM'}", args(), {2, 4}, Sql::None},
        {P, "ANY children == %@", [](const Fixture& f) { return QVariantList{Fixture::v(f.person(4))}; }, {1, 2}, Sql::None},
        {P, "labels CONTAINS %@", [](const Fixture& f) { return QVariantList{Fixture::v(f.label(2))}; }, {2, 4}, Sql::None},
        {P, "children.@count == 3", args(), {4}, Sql::None},
        {P, "labels.@count >= 1", args(), {1, 2, 4, 7}, Sql::None},
        {P, "children.@sum.age == 61", args(), {1, 2}, Sql::None},
        {P, "children.@avg.age > 30", args(), {1, 2}, Sql::None},
        {P, "children.@min.age == 0", args(), {4}, Sql::None},
        {P, "children.@max.age == 49", args(), {1, 2, 4}, Sql::None},
        {P, "SUBQUERY(children, $c, $c.age < 20 AND $c.living == YES).@count > 0", args(), {1, 2}, Sql::None},
        {P, "SUBQUERY(children, $c, SUBQUERY($c.children, $g, $g.age == 0).@count > 0).@count > 0", args(), {1, 2}, Sql::None},
        {P, "cached_birthDateAsDate >= CAST(0, \"NSDate\")", args(), {5}, Sql::Exact},
        {P, "age > 40 AND ANY children.age == 0", args(), {}, Sql::Partial},
        {P, "age < 20 AND ANY children.age == 0", args(), {4}, Sql::Partial},
        {P, "TRUEPREDICATE", args(), everyone, Sql::Exact},
        {P, "FALSEPREDICATE", args(), {}, Sql::Exact},
        {P, "truepredicate OR age > 1000", args(), everyone, Sql::Exact},
        {P, "FalsePredicate AND ANY children.age == 0", args(), {}, Sql::Partial},
    };
}

// Formats that must not parse: (format, arguments).
inline QList<std::pair<QString, QVariantList>> malformedFormats()
{
    // Some entries differ from a valid format in one detail: "size == 3" must fail because size is
    // reserved, while the case table accepts "#size == 3". The pattern '(' must be refused when
    // parsing, not when matching. The 1000 nested parentheses are balanced and the 5000 NOTs are
    // well formed, so only their depth makes them malformed. The parser therefore needs a nesting
    // limit below these depths.
    return {
        {"", {}},
        {"   ", {}},
        {"(name == 'x'", {}},
        {"name == 'x')", {}},
        {"name === 'x'", {}},
        {"name ~= 'x'", {}},
        {"name", {}},
        {"name ==", {}},
        {"== 'x'", {}},
        {"name == 'x' AND", {}},
        {"name == 'x' garbage", {}},
        {"name == 'unterminated", {}},
        {"name == \"unterminated", {}},
        {"name == %@", {}},
        {"name == %@ AND age == %@", {"x"}},
        {"%K == 1", {42}},
        {"%K == 1", {"not a key"}},
        {"name == %q", {"x"}},
        {"name CONTAINS[x] 'a'", {}},
        {"name CONTAINS[] 'a'", {}},
        {"name CONTAINS[c 'a'", {}},
        {"size == 3", {}},
        {"AND == 3", {}},
        {"name BETWEEN {1}", {}},
        {"name BETWEEN 3", {}},
        {"name IN 3", {}},
        {"name MATCHES '('", {}},
        {"SUBQUERY(children, x, x.age > 1).@count > 0", {}},
        {"SUBQUERY(children, $x).@count > 0", {}},
        {"name == 12abc", {}},
        {"name == 'x'.length", {}},
        {"name == $", {}},
        {"name == #", {}},
        {"a.@ == 1", {}},
        {"@count == 1", {}},
        {"name == {1, 2", {}},
        {"name == {1 2}", {}},
        {"ANY == 1", {}},
        {"name == 'x' & age == 1", {}},
        {"name == 'x' | age == 1", {}},
        {"name == 'x' ;", {}},
        {"NOT", {}},
        {"()", {}},
        {"name == CAST('x', 'NSString')", {}},
        {"name == '\\u12'", {}},
        {QString(1000, '(') + "a == 1" + QString(1000, ')'), {}},
        {QString("NOT ").repeated(5000) + "a == 1", {}},
        {"a IN " + QString("{").repeated(5000), {}},
    };
}

// A translation resolver over the fixture's tables: t_<Entity>(id, a_<key>, f_<key>).
class FixtureResolver : public Platform::SqlColumnResolver {
public:
    // Keeps a reference to the fixture, which must outlive the resolver. The entity chooses whose
    // attributes count as columns.
    FixtureResolver(const Fixture& fixture, QString entity) : fixture_(fixture), entity_(std::move(entity)) {}
    std::optional<SqlColumn> columnForKeyPath(const QString& keyPath) const override
    {
        // The object itself maps to the id column, which lets "SELF IN %@" compare IDs. It has no
        // folded form.
        if (keyPath == QLatin1String("SELF")) return SqlColumn{QStringLiteral("id"), QString(), SqlColumn::ObjectID, QString()};
        for (const AttributeSpec& a : storedAttributes(entity_)) {
            // The whole key path has to equal an attribute key, so "man.fullName" or
            // "children.@count" matches nothing and falls through to nullopt.
            if (a.key != keyPath) continue;
            SqlColumn c;
            // The double quotes make the name an SQL identifier, so lastName becomes "a_lastName"
            // with its case kept.
            c.expression = QStringLiteral("\"a_%1\"").arg(a.key);
            // Left empty for other attributes, so the translation must not count on a folded
            // column being there for every text key.
            if (a.searchable) c.foldedExpression = QStringLiteral("\"f_%1\"").arg(a.key);
            c.kind = a.kind;
            return c;
        }
        // No column for this path, which is how the translation learns that SQL cannot express
        // that part of the predicate.
        return std::nullopt;
    }
    std::optional<qint64> objectIDForValue(const QVariant& value) const override
    {
        // Uses the fixture number as the row ID, so person 3 gives 3, and the rows in the tables
        // must carry the same numbers. The entity is not checked here.
        const qint64 n = fixture_.numberOf(Platform::objectFromVariant(value));
        // Zero means the object has no number in the fixture, and so no row ID to compare with.
        if (n == 0) return std::nullopt;
        return n;
    }

private:
    const Fixture& fixture_;
    QString entity_;
};

} // namespace PredicateFixture
