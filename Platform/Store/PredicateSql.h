#pragma once

#include "Platform/Store/Predicate.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>

struct sqlite3;

namespace Platform {

// How an attribute is stored in a row of its entity's table.
struct SqlColumn {
    QString expression;       // the column, quoted as needed
    QString foldedExpression; // the column holding foldString(value, FoldAll), NULL where the value is NULL; empty when none
    enum Kind {
        Text,
        Integer,
        Real,
        Boolean,  // INTEGER 0/1
        Date,     // INTEGER milliseconds since the epoch, UTC
        Binary,
        ObjectID, // a to-one foreign key (INTEGER id); SELF is the row's own id
    } kind = Text;
    // A full-text table (trigram tokens, as they are) over the folded column,
    // whose rowid is the row's id; empty when none.
    QString textIndex;
};

class SqlColumnResolver;

// The rows of one concrete destination entity of a to-many relationship, as
// SQL: selectOwnerIDs is "SELECT <owner ID> FROM ... WHERE " and wants a
// condition over the destination's row (its columns as the destination's
// resolver names them) to select the IDs of the owners related to a row that
// meets it.
struct SqlRelatedRows {
    QString selectOwnerIDs;
    std::shared_ptr<const SqlColumnResolver> destination;
};

// The store's mapping from key paths to columns, per concrete entity.
class SqlColumnResolver {
public:
    virtual ~SqlColumnResolver() = default;
    // The column of a key path, or nullopt when it is not stored in the row
    // (computed keys, to-many relationships, paths across relationships). The
    // translator asks for "SELF" when the predicate compares the object itself.
    virtual std::optional<SqlColumn> columnForKeyPath(const QString& keyPath) const = 0;
    // The 64-bit ID of an object a predicate compares with; nullopt when it has none.
    virtual std::optional<qint64> objectIDForValue(const QVariant& value) const
    {
        Q_UNUSED(value);
        return std::nullopt;
    }
    // For "ANY relationship.key": one entry per concrete destination entity;
    // empty when the relationship is no to-many one the store can say, or
    // when the rows in the store may not be what the objects hold (unsaved
    // changes of the destination).
    virtual QList<SqlRelatedRows> relatedRowsForToMany(const QString& relationship) const
    {
        Q_UNUSED(relationship);
        return {};
    }
};

struct SqlTranslation {
    QString where;         // an SQL condition over the row; empty for "no condition"
    QVariantList bindings; // for the ? in where, in order: QString, qint64, double, QByteArray or invalid (NULL)
    bool exact = false;    // where selects exactly the rows the predicate accepts
    bool textIndexed = false; // where finds some of its rows through a text index
    bool empty() const { return where.isEmpty(); }
};

// A condition implied by the predicate, for SQLite to filter rows: the whole
// predicate when exact; for AND, the conjunction of the parts that translate
// (exact only if all do); for OR, all parts or nothing; NOT only of an exact
// part. The caller evaluates the predicate in memory on the rows found unless
// the translation is exact. A null predicate translates to no condition, exactly.
//
// What translates: comparisons of a stored attribute (or SELF, or a to-one
// relationship by object) with a constant, without ALL: every operator and
// option; with ANY, "ANY rel.key" over a to-many relationship rel the
// resolver can say, as "id IN (the owners of a related row that compares)". The rules are those of the evaluation in memory (Predicate.h):
// [c]/[d] compare the folded column when FoldAll is asked and the column has
// one, otherwise orvanta_fold() of the column, against a constant folded in
// C++; a comparison with a constant of an unlike type is decided at once
// (e.g. a text column never equals a number); NULL tests are IS NULL (for text
// a NULL column only, never an empty string); CONTAINS/BEGINSWITH/ENDSWITH use
// instr() and substr(), and where the column has a text index and the
// folded needle has three characters or more, only on the rows the index
// names (those holding every trigram of the needle; CONTAINS, BEGINSWITH and
// ENDSWITH under any options imply that the folded value holds the folded
// needle); LIKE and MATCHES call orvanta_like() and
// orvanta_regexp(), the same code as in memory; large IN lists travel as one
// JSON array. Every value is bound, never spliced into the SQL text.
//
// One known difference: SQLite orders text by its UTF-8 bytes, memory by
// UTF-16 code units. The two agree except between characters above U+FFFF and
// those in U+E000...U+FFFF, so <, >, BETWEEN on such text may differ.
SqlTranslation translatePredicateToSql(const Predicate& predicate, const SqlColumnResolver& resolver);

// Registers, on a connection, the functions translations use:
//   orvanta_fold(text, options)           foldString(text, options); NULL for NULL
//   orvanta_like(text, pattern)           LIKE of already folded text and pattern
//   orvanta_regexp(text, pattern, options) MATCHES under options
bool registerPredicateSqlFunctions(sqlite3* db);

// A value as bound for a column of kind: dates as qint64 milliseconds (UTC),
// booleans as 0/1, integral numbers as qint64, other numbers as double, strings
// as QString (anything for a text column as its text), data as QByteArray,
// NULL (a null value) as an invalid QVariant. Objects (whose IDs only the
// store's resolver knows), lists and values no such column holds give NULL.
QVariant sqlBindingForValue(const QVariant& value, SqlColumn::Kind kind);

} // namespace Platform
