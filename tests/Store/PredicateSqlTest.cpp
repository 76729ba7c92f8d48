/*
 * Checks that a predicate turned into SQL picks the same rows in SQLite as it picks when evaluated
 * on objects in memory. FixtureDatabase copies the fixture's objects into in-memory tables and
 * numbers the rows from 1 in fixture order, so the ids a query returns compare directly with the
 * positions from inMemory and with the expected lists of the case table. An exact translation has
 * to give the same list, while a partial one may select extra rows but must not lose a match.
 * Further tests pin the generated SQL text, the bound values and the registered SQL functions.
 */
#include "Platform/Store/PredicateSql.h"

#include "Platform/Store/TextFolding.h"
#include "PredicateFixture.h"

#include <QElapsedTimer>
#include <QSize>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace PredicateSqlTests {

using namespace Platform;
using namespace PredicateFixture;

namespace PredicateSqlTestHelpers {

// The entities that get a table. A query for another entity would fail when its statement is
// prepared, because its t_ table does not exist.
const QStringList fixtureEntities{"Person", "Family", "Event"};

// Chooses the bind call by the type stored in the QVariant; indexes start at 1, as SQLite counts
// them. A type without a branch is reported as a test failure. That includes bool, so booleans
// have to arrive as integers, which is what sqlBindingForValue makes of them.
bool bindValue(sqlite3_stmt* statement, int index, const QVariant& v)
{
    // Only an invalid QVariant becomes SQL NULL here. One that holds a null QString is still valid
    // and goes on to the text branch.
    if (!v.isValid()) return sqlite3_bind_null(statement, index) == SQLITE_OK;
    switch (v.metaType().id()) {
    case QMetaType::QString: {
        const QByteArray utf8 = v.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. The array dies at the end
        // of this block, before the statement is stepped.
        return sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
        return sqlite3_bind_int64(statement, index, v.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, v.toDouble()) == SQLITE_OK;
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        // The length is passed explicitly, so a zero byte inside the data does not cut the blob
        // short.
        return sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    default:
        ADD_FAILURE() << "unexpected binding type " << v.metaType().name();
        return false;
    }
}

// An in-memory database holding the fixture's stored attributes, one table per
// entity, with the folded columns the store keeps for searchable text.
class FixtureDatabase {
public:
    // The SQL functions are registered on this connection before any statement is prepared, since
    // SQLite rejects a statement that names an unknown function.
    explicit FixtureDatabase(const Fixture& fixture) : fixture_(fixture)
    {
        sqlite3_open(":memory:", &db_);
        EXPECT_TRUE(registerPredicateSqlFunctions(db_));
        for (const QString& entity : fixtureEntities) createTable(entity);
    }
    // sqlite3_close refuses to close a connection that still has open statements, so the methods
    // here finalize theirs before they return.
    ~FixtureDatabase() { sqlite3_close(db_); }

    sqlite3* db() const { return db_; }

    // The ids the translation selects, or false with the SQLite error.
    bool select(const QString& entity, const SqlTranslation& t, QList<int>* ids, QString* error) const
    {
        // An empty translation gives no WHERE and so selects the whole table. Both markers are
        // filled by a single arg call, which keeps a "%1" inside the where text from being
        // replaced again. ORDER BY makes the ids ascend like the lists they are compared with.
        const QString sql = QStringLiteral("SELECT id FROM \"t_%1\"%2 ORDER BY id")
                                .arg(entity, t.empty() ? QString() : QStringLiteral(" WHERE ") + t.where);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errmsg(db_)) + QStringLiteral(" in ") + sql;
            return false;
        }
        for (int i = 0; i < t.bindings.size(); ++i) bindValue(statement, i + 1, t.bindings[i]);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) ids->append(sqlite3_column_int(statement, 0));
        sqlite3_finalize(statement);
        // The loop also ends on an error while stepping, such as one raised by an SQL function.
        // Only SQLITE_DONE means that the ids are complete.
        if (rc != SQLITE_DONE) {
            *error = QString::fromUtf8(sqlite3_errmsg(db_)) + QStringLiteral(" in ") + sql;
            return false;
        }
        return true;
    }

    // Runs a query for its first column of its first row. SQL NULL comes back as an invalid
    // QVariant, integers as qint64 and other types as text. A statement that cannot be prepared
    // gives the string "error", which equals none of the results the tests expect.
    QVariant scalar(const char* sql) const
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) return QStringLiteral("error");
        QVariant out;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            switch (sqlite3_column_type(statement, 0)) {
            case SQLITE_NULL: break;
            case SQLITE_INTEGER: out = qint64(sqlite3_column_int64(statement, 0)); break;
            default: out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))); break;
            }
        }
        sqlite3_finalize(statement);
        return out;
    }

private:
    // Builds three lists that have to stay in step: the column definitions, the column names and,
    // for each object, the row values. A searchable attribute adds its f_ column directly after
    // its a_ column in all of them; a different order in one would put values into the wrong
    // columns.
    void createTable(const QString& entity)
    {
        const QList<AttributeSpec> attributes = storedAttributes(entity);
        QStringList columns{"id INTEGER PRIMARY KEY"};
        QStringList names{"id"};
        for (const AttributeSpec& a : attributes) {
            // Kinds other than text, real and binary share INTEGER: booleans are stored as 0 or 1,
            // dates as milliseconds and object references as row ids.
            const char* type = a.kind == SqlColumn::Text ? "TEXT" : a.kind == SqlColumn::Real ? "REAL" : a.kind == SqlColumn::Binary ? "BLOB" : "INTEGER";
            columns.append(QStringLiteral("\"a_%1\" %2").arg(a.key, QLatin1String(type)));
            names.append(QStringLiteral("\"a_%1\"").arg(a.key));
            if (a.searchable) {
                columns.append(QStringLiteral("\"f_%1\" TEXT").arg(a.key));
                names.append(QStringLiteral("\"f_%1\"").arg(a.key));
            }
        }
        run(QStringLiteral("CREATE TABLE \"t_%1\" (%2)").arg(entity, columns.join(", ")));
        const FixtureResolver resolver(fixture_, entity);
        const auto objects = fixture_.objects(entity);
        for (qsizetype n = 0; n < objects.size(); ++n) {
            // The id is the object's position plus one, the same numbering inMemory uses.
            QVariantList row{qint64(n + 1)};
            for (const AttributeSpec& a : attributes) {
                const QVariant value = objects[n]->values.value(a.key);
                // A reference is stored as the id the resolver gives for the object. The
                // translation gets its ids from the same kind of resolver, so "a_spouse" = ?
                // compares like with like. An object without an id is stored as NULL.
                if (a.kind == SqlColumn::ObjectID) {
                    const auto id = resolver.objectIDForValue(value);
                    row.append(id ? QVariant(*id) : QVariant());
                } else {
                    row.append(sqlBindingForValue(value, a.kind));
                }
                // A null value stays NULL in the folded column too, so a null test on either
                // column gives the same answer.
                if (a.searchable) row.append(PredicateValues::isNull(value) ? QVariant() : QVariant(foldString(value.toString(), FoldAll)));
            }
            QStringList marks;
            for (qsizetype i = 0; i < row.size(); ++i) marks.append("?");
            run(QStringLiteral("INSERT INTO \"t_%1\" (%2) VALUES (%3)").arg(entity, names.join(", "), marks.join(", ")), row);
        }
    }

    // ASSERT_EQ returns from the function it stands in without a value, so this has to stay void.
    void run(const QString& sql, const QVariantList& bindings = {})
    {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        for (int i = 0; i < bindings.size(); ++i) bindValue(statement, i + 1, bindings[i]);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db_);
        sqlite3_finalize(statement);
    }

    // Held by reference, so the tests declare the fixture before the database.
    const Fixture& fixture_;
    sqlite3* db_ = nullptr;
};

QList<int> inMemory(const Predicate& p, const Fixture& f, const QString& entity, const QVariantMap& variables = {})
{
    QList<int> out;
    const auto objects = f.objects(entity);
    for (qsizetype i = 0; i < objects.size(); ++i)
        if (p.evaluateWithObject(Fixture::v(objects[i].get()), variables)) out.append(int(i + 1));
    return out;
}

// The order of the arguments matters: the SQL ids go first and the required matches second. {1, 2,
// 3} covers {1, 3}, but {1} does not. An empty second list is covered by anything.
bool containsAll(const QList<int>& all, const QList<int>& some)
{
    for (int n : some)
        if (!all.contains(n)) return false;
    return true;
}

const char* sqlName(Sql s)
{
    return s == Sql::Exact ? "exact" : s == Sql::Partial ? "partial" : "none";
}

} // namespace PredicateSqlTestHelpers

using namespace PredicateSqlTestHelpers;

// Every case of the table runs both ways: SQL must select exactly what memory
// selects when exact, and never drop a match when it is a pre-filter.
TEST(PredicateSql, DifferentialAgainstEvaluationInMemory)
{
    Fixture f;
    FixtureDatabase database(f);
    for (const PredicateCase& c : predicateCases()) {
        SCOPED_TRACE(c.format.toStdString());
        const QVariantList arguments = c.arguments(f);
        const Predicate p = Predicate::predicateWithFormat(c.format, arguments);
        ASSERT_FALSE(p.isNull());
        const SqlTranslation t = translatePredicateToSql(p, FixtureResolver(f, c.entity));
        // Emptiness is asked first, so a translation without a where counts as None whatever its
        // exact flag says.
        const Sql kind = t.empty() ? Sql::None : t.exact ? Sql::Exact : Sql::Partial;
        EXPECT_EQ(sqlName(kind), sqlName(c.sql)) << t.where.toStdString();
        if (t.empty()) continue;
        QList<int> ids;
        QString error;
        ASSERT_TRUE(database.select(c.entity, t, &ids, &error)) << error.toStdString();
        if (t.exact) {
            EXPECT_EQ(ids, c.expected) << t.where.toStdString();
        } else {
            EXPECT_TRUE(containsAll(ids, c.expected)) << t.where.toStdString();
        }
        // Values are bound, never written into the SQL.
        for (const QVariant& a : arguments) {
            // Arguments for %K are key names and do belong in the SQL as column names. Strings
            // under three characters are left out because they could turn up by chance, as "a"
            // does in "a_lastName". Case is ignored so that a folded copy of the value would be
            // found as well.
            if (!c.format.contains("%K") && a.metaType().id() == QMetaType::QString && a.toString().size() >= 3) {
                EXPECT_FALSE(t.where.contains(a.toString(), Qt::CaseInsensitive)) << t.where.toStdString();
            }
        }
    }
}

// Pins the SQL word for word. With [cd], lastName is compared through its stored f_ column, while
// gedcomID goes through orvanta_fold at query time; with [c] alone, lastName needs the function
// too, since the f_ column is folded both ways.
TEST(PredicateSql, TranslationsUseFoldedColumnsAndBindEveryValue)
{
    Fixture f;
    // A long list is passed as one parameter read by json_each, while the short list {1, nil} gets
    // its own placeholder for the 1 and a separate IS NULL for the nil.
    QVariantList many;
    for (int i = 0; i < 100; ++i) many.append(qint64(i));
    struct Case {
        QString format;
        QVariantList arguments;
        QString where;
        QVariantList bindings;
        // False means memory still has to check the rows. AND may drop the half it cannot
        // translate, because the other half still lets every match through. OR may not, since rows
        // matching only the dropped half would be lost, and negating a pre-filter would also lose
        // matches.
        bool exact;
    };
    // Lengths count characters, not UTF-16 units: the emoji and "x" take three units in a QString
    // but bind -2. "Mü" is measured after folding, as the 2 of "mu". NOT wraps its operand in
    // IFNULL(..., 0), because NOT NULL is NULL in SQL and a person without an age would be missed.
    const Case cases[] = {
        {"lastName BEGINSWITH[cd] %@", {"Mü"}, R"(substr("f_lastName", 1, ?) = ?)", {qint64(2), "mu"}, true},
        {"lastName ENDSWITH %@", {"\U0001F600x"}, R"(substr("a_lastName", ?) = ?)", {qint64(-2), "\U0001F600x"}, true},
        {"gedcomID CONTAINS[cd] 'X'", {}, R"(instr(orvanta_fold("a_gedcomID", 3), ?) > 0)", {"x"}, true},
        {"lastName CONTAINS[c] 'X'", {}, R"(instr(orvanta_fold("a_lastName", 1), ?) > 0)", {"x"}, true},
        {"firstName == nil", {}, R"("a_firstName" IS NULL)", {}, true},
        {"lastName !=[cd] 'Ä'", {}, R"("f_lastName" IS NOT ?)", {"a"}, true},
        {"spouse == %@", {Fixture::v(f.person(1))}, R"("a_spouse" = ?)", {qint64(1)}, true},
        {"cached_birthDateAsDate >= %@", {utcDate(1970, 1, 2)}, R"("a_cached_birthDateAsDate" >= ?)", {qint64(86400000)}, true},
        {"living == YES", {}, R"("a_living" = ?)", {qint64(1)}, true},
        {"NOT age == 3", {}, R"(NOT IFNULL("a_age" = ?, 0))", {qint64(3)}, true},
        {"lastName LIKE[c] 'sm?th*'", {}, R"(orvanta_like(orvanta_fold("a_lastName", 1), ?) = 1)", {"sm?th*"}, true},
        {"firstName MATCHES[cd] 'a.*'", {}, R"(orvanta_regexp("a_firstName", ?, 3) = 1)", {"a.*"}, true},
        {"age BETWEEN {1, 2.5}", {}, R"(("a_age" >= ? AND "a_age" <= ?))", {qint64(1), 2.5}, true},
        {"age IN {1, nil}", {}, R"(("a_age" IS NULL OR "a_age" IN (?)))", {qint64(1)}, true},
        {"kekule IN %@", {QVariant(many)}, R"("a_kekule" IN (SELECT value FROM json_each(?)))", {}, true},
        {"age > 3 AND ANY children.age == 0", {}, R"(("a_age" > ?))", {qint64(3)}, false},
        {"age > 3 OR ANY children.age == 0", {}, QString(), {}, false},
        {"NOT (age > 3 AND ANY children.age == 0)", {}, QString(), {}, false},
        {"age > $limit", {}, QString(), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        const Predicate p = Predicate::predicateWithFormat(c.format, c.arguments);
        ASSERT_FALSE(p.isNull());
        const SqlTranslation t = translatePredicateToSql(p, FixtureResolver(f, "Person"));
        EXPECT_EQ(t.where, c.where);
        // An empty list in the table means that the bindings are not compared, as for the long
        // kekule list.
        if (!c.bindings.isEmpty()) {
            EXPECT_EQ(t.bindings, c.bindings);
        }
        EXPECT_EQ(t.exact, c.exact);
    }
    // A null predicate filters nothing out, so having no condition at all is already exact.
    EXPECT_TRUE(translatePredicateToSql(Predicate(), FixtureResolver(f, "Person")).exact);
}

// The stranger is not among the fixture's objects, so there is no id to bind for it, alone or
// inside a list. Both sides of the OR stay untranslated, which leaves the whole where empty.
TEST(PredicateSql, ObjectsWithoutAnIdAreLeftToMemory)
{
    Fixture f;
    auto stranger = make<FixtureObject>("Person", declaredKeys("Person"));
    const Predicate p = Predicate::predicateWithFormat("spouse == %@ OR SELF IN %@", {toVariant(stranger), QVariant(QVariantList{toVariant(stranger)})});
    const SqlTranslation t = translatePredicateToSql(p, FixtureResolver(f, "Person"));
    EXPECT_TRUE(t.empty());
    EXPECT_FALSE(t.exact);
}

TEST(PredicateSql, FunctionsMatchTheEvaluationInMemory)
{
    Fixture f;
    FixtureDatabase database(f);
    struct Case {
        const char* sql;
        QVariant expected;
    };
    // The number is a set of flags: 1 folds case, 2 drops diacritics and 3 does both. With 1 the ü
    // stays, but as u plus a combining mark. A NULL text or a malformed pattern such as '(' gives
    // 0 instead of NULL or an SQL error.
    const Case cases[] = {
        {"SELECT orvanta_fold('Straße Müller', 3)", "strasse muller"},
        {"SELECT orvanta_fold('Straße Müller', 1)", "strasse mu\u0308ller"},
        {"SELECT orvanta_fold('Åsa', 2)", "Asa"},
        {"SELECT orvanta_fold(NULL, 3)", QVariant()},
        {"SELECT orvanta_like('smith', 'sm?th')", qint64(1)},
        {"SELECT orvanta_like('smith', 'sm*x')", qint64(0)},
        {"SELECT orvanta_like(NULL, '*')", qint64(0)},
        {"SELECT orvanta_regexp('Müller', 'mu.*', 3)", qint64(1)},
        {"SELECT orvanta_regexp('Müller', 'mu.*', 0)", qint64(0)},
        {"SELECT orvanta_regexp('Müller', '(', 0)", qint64(0)},
        {"SELECT count(*) FROM \"t_Person\" WHERE orvanta_regexp(\"a_lastName\", 'S.*', 0) = 1", qint64(3)},
    };
    for (const Case& c : cases) EXPECT_EQ(database.scalar(c.sql), c.expected) << c.sql;
}

TEST(PredicateSql, BindingsForValues)
{
    struct Case {
        QVariant value;
        SqlColumn::Kind kind;
        QVariant expected;
    };
    // Dates become milliseconds since 1970, so one second is 1000 and one day 86400000. Null dates
    // and null strings become NULL, but "" stays text. The largest quint64 does not fit a signed
    // 64-bit integer and goes in as a double. Values with no form for the column, such as a list,
    // become NULL.
    const Case cases[] = {
        {utcDate(1970, 1, 1, 0, 0, 1), SqlColumn::Date, qint64(1000)},
        {QDate(1970, 1, 2), SqlColumn::Date, qint64(86400000)},
        {QDateTime(), SqlColumn::Date, QVariant()},
        {true, SqlColumn::Boolean, qint64(1)},
        {false, SqlColumn::Boolean, qint64(0)},
        {2.5, SqlColumn::Real, 2.5},
        {qint64(7), SqlColumn::Integer, qint64(7)},
        {7, SqlColumn::Real, qint64(7)},
        {"abc", SqlColumn::Text, "abc"},
        {QString(), SqlColumn::Text, QVariant()},
        {QString(""), SqlColumn::Text, QString("")},
        {QVariant(), SqlColumn::Integer, QVariant()},
        {QByteArray("\0x", 2), SqlColumn::Binary, QByteArray("\0x", 2)},
        {std::numeric_limits<quint64>::max(), SqlColumn::Integer, double(std::numeric_limits<quint64>::max())},
        {"12", SqlColumn::Integer, qint64(12)},
        {QVariantList{1, 2}, SqlColumn::Integer, QVariant()},
        {QVariant::fromValue(QSize(1, 2)), SqlColumn::Integer, QVariant()},
        {toVariant(make<FixtureObject>("Person", QSet<QString>())), SqlColumn::ObjectID, QVariant()},
    };
    for (const Case& c : cases) {
        const QVariant b = sqlBindingForValue(c.value, c.kind);
        EXPECT_EQ(b, c.expected) << c.value.toString().toStdString();
        // QVariant treats numbers of different types as equal, so 7 and 7.0 would pass the check
        // above. The type matters because bindValue chooses the bind call by it.
        EXPECT_EQ(b.metaType(), c.expected.metaType()) << c.value.toString().toStdString();
    }
}

// Random edits of the table's formats: whatever parses must translate to SQL
// that SQLite accepts and that agrees with the evaluation in memory.
TEST(PredicateSql, FuzzedPredicatesAgreeWithMemory)
{
    Fixture f;
    FixtureDatabase database(f);
    const QList<PredicateCase> cases = predicateCases();
    const QStringList pieces{"(", ")", "NOT ", " AND ", " OR ", "[cd]", "[c]", "[d]", " == ", " != ", " < ", " >= ",
                             " IN ", " CONTAINS ", " BEGINSWITH ", " ENDSWITH ", " LIKE ", " BETWEEN ", "nil", "''",
                             "'Ä'", "'ß'", "'*'", "'?'", "2", "-1.5", "{1, 'a', nil}", "lastName", "firstName", "age",
                             "height", "living", "spouse", "SELF", "gedcomID", "photo", "kekule", "%@"};
    // The global generator gives different edits on each run, so the failure messages print the
    // edited format to make a case repeatable.
    auto* rng = QRandomGenerator::global();
    QElapsedTimer timer;
    timer.start();
    int checked = 0;
    // Stops after about a second or 100000 rounds, whichever comes first.
    for (int iteration = 0; timer.elapsed() < 1000 && iteration < 100000; ++iteration) {
        const PredicateCase& c = cases[rng->bounded(int(cases.size()))];
        QString s = c.format;
        for (int e = 1 + rng->bounded(2); e > 0; --e) {
            // The extra one lets an edit land after the last character. bounded(n) gives 0 to n -
            // 1, so "age" allows positions 0 to 3.
            const int at = s.isEmpty() ? 0 : rng->bounded(int(s.size()) + 1);
            if (rng->bounded(3) == 0)
                s.remove(at, rng->bounded(5));
            else
                s.insert(at, pieces[rng->bounded(int(pieces.size()))]);
        }
        QVariantList arguments = c.arguments(f);
        // Up to two edits can each insert a "%@", and these two values keep such formats from
        // running out of arguments.
        arguments << QStringLiteral("Müller") << qint64(2);
        const Predicate p = Predicate::predicateWithFormat(s, arguments);
        if (p.isNull()) continue;
        const SqlTranslation t = translatePredicateToSql(p, FixtureResolver(f, c.entity));
        if (t.empty()) continue;
        ++checked;
        QList<int> ids;
        QString error;
        ASSERT_TRUE(database.select(c.entity, t, &ids, &error)) << s.toStdString() << ": " << error.toStdString();
        // The table's expected list no longer fits an edited format, so memory is asked afresh.
        // Variables go only to this side, since the translation does not receive them.
        const QList<int> expected = inMemory(p, f, c.entity, c.variables);
        if (t.exact) {
            ASSERT_EQ(ids, expected) << s.toStdString() << " as " << t.where.toStdString();
        } else {
            ASSERT_TRUE(containsAll(ids, expected)) << s.toStdString() << " as " << t.where.toStdString();
        }
    }
    // Guards against a run in which no edit gave any SQL and the loop passed without testing
    // anything.
    EXPECT_GT(checked, 0);
}

} // namespace PredicateSqlTests
