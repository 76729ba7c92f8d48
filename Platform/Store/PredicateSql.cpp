/*
 * Turns a parsed predicate tree into an SQL condition with ? parameters, and supplies the SQLite
 * functions and value conversions that condition relies on. The translator walks the tree
 * recursively; each comparison asks the resolver for a column and yields a piece of SQL with its
 * bindings, and the compounds join those pieces. A piece may be invalid (not sayable in SQL) or
 * inexact (it lets through more rows than the predicate does), and both states travel up to the
 * result, so the caller knows whether rows still have to be evaluated in memory. The custom
 * functions must be registered on a connection before it prepares translated SQL that calls them.
 */
#include "Platform/Store/PredicateSql.h"

#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Object.h"
#include "Platform/Store/TextFolding.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace Platform {

namespace PredicateSqlDetail {

// Lists longer than this travel as one JSON array instead of one parameter each.
constexpr qsizetype inlineListLimit = 64;

// The coarse types a constant is sorted into before it meets a column. Column kinds are matched
// against these, so every integer and floating-point type and the booleans share NumberValue.
enum ValueKind { NullValue, NumberValue, StringValue, DateValue, ObjectValue, BytesValue, ListValue, OtherValue };

ValueKind kindOf(const QVariant& v)
{
    // Null must be tested first: a null QString still has the QString type and would otherwise
    // pass for a StringValue and be compared as text.
    if (PredicateValues::isNull(v)) return NullValue;
    if (PredicateValues::isNumberType(v.metaType().id())) return NumberValue;
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return StringValue;
    case QMetaType::QDateTime:
        return DateValue;
    case QMetaType::QByteArray:
        return BytesValue;
    default:
        break;
    }
    // Pointers to any QObject subclass have their own type ids, so they are recognised by the
    // type's flag and not by the switch above.
    if (v.metaType() == QMetaType::fromType<ObjectRef>() || (v.metaType().flags() & QMetaType::PointerToQObject))
        return ObjectValue;
    // The list test comes last, so strings and byte arrays have already been given their own
    // kinds.
    bool isList = false;
    PredicateValues::toList(v, &isList);
    return isList ? ListValue : OtherValue;
}

// NaN equals nothing and has no order, so callers must settle it before binding. SQLite would
// store a bound NaN as NULL, which would change what the comparison means.
bool isNaN(const QVariant& v)
{
    const int id = v.metaType().id();
    return (id == QMetaType::Double || id == QMetaType::Float) && std::isnan(v.toDouble());
}

// A translated piece: valid false when it cannot be said in SQL.
struct Piece {
    bool valid = false;
    // When false, sql accepts every row the predicate accepts and perhaps others. Code that
    // negates a piece depends on this distinction.
    bool exact = false;
    bool textIndexed = false; // some part is found through a text index
    QString sql;
    // One value for each ? in sql, in the order the marks appear in the text. Whoever joins or
    // wraps pieces must keep the two in step.
    QVariantList bindings;
};

// A condition already decided, the same for every row. It is exact, so it can be negated and
// combined like any other piece.
Piece constant(bool value)
{
    Piece p;
    p.valid = true;
    p.exact = true;
    p.sql = value ? QStringLiteral("1") : QStringLiteral("0");
    return p;
}

Piece exactPiece(QString sql, QVariantList bindings)
{
    Piece p;
    p.valid = true;
    p.exact = true;
    p.sql = std::move(sql);
    p.bindings = std::move(bindings);
    return p;
}

// Whether a constant of kind can ever compare with a column of kind (as the
// evaluation in memory decides it).
bool compatible(ValueKind value, SqlColumn::Kind column)
{
    // Numeric columns take any number: 1.5 against an Integer column is still a real comparison,
    // which SQLite performs numerically. A string against a number column is not, even when it
    // reads "5".
    switch (column) {
    case SqlColumn::Text:
        return value == StringValue;
    case SqlColumn::Integer:
    case SqlColumn::Real:
    case SqlColumn::Boolean:
        return value == NumberValue;
    case SqlColumn::Date:
        return value == DateValue;
    case SqlColumn::Binary:
        return value == BytesValue;
    case SqlColumn::ObjectID:
        return value == ObjectValue;
    }
    return false;
}

// Holds no state but the resolver, so one instance belongs to one table's columns. A comparison on
// related rows makes a second translator with the resolver of the destination.
class Translator {
public:
    explicit Translator(const SqlColumnResolver& resolver) : resolver_(resolver) {}

    Piece node(const PredicateNode& n)
    {
        switch (n.kind) {
        case PredicateNode::True:
            return constant(true);
        case PredicateNode::False:
            return constant(false);
        case PredicateNode::And: {
            Piece out;
            out.exact = true;
            QStringList parts;
            for (const auto& sub : n.subpredicates) {
                Piece p = node(*sub);
                if (!p.valid) {
                    // Dropping a member of an AND only widens the result. For a == 1 AND
                    // (something untranslatable), the SQL is (a = ?) and the piece is marked
                    // inexact, so the extra rows must be removed in memory.
                    out.exact = false;
                    continue;
                }
                out.exact = out.exact && p.exact;
                out.textIndexed = out.textIndexed || p.textIndexed;
                parts.append(p.sql);
                // Appended in the same order as the SQL parts, and only for members that were
                // kept, so marks and values stay aligned.
                out.bindings += p.bindings;
            }
            // With no member translated there is nothing to filter by, so the whole AND counts as
            // untranslatable.
            if (parts.isEmpty()) return Piece();
            out.valid = true;
            out.sql = QLatin1Char('(') + parts.join(QLatin1String(" AND ")) + QLatin1Char(')');
            return out;
        }
        case PredicateNode::Or: {
            Piece out;
            out.valid = true;
            out.exact = true;
            QStringList parts;
            for (const auto& sub : n.subpredicates) {
                Piece p = node(*sub);
                // Unlike in an AND, a member cannot be dropped here: rows that match through that
                // member alone would be lost. An inexact member is acceptable, because it only
                // adds rows.
                if (!p.valid) return Piece();
                out.exact = out.exact && p.exact;
                out.textIndexed = out.textIndexed || p.textIndexed;
                parts.append(p.sql);
                out.bindings += p.bindings;
            }
            // An OR of nothing is false, and joining no parts would give the invalid SQL "()".
            if (parts.isEmpty()) return constant(false);
            out.sql = QLatin1Char('(') + parts.join(QLatin1String(" OR ")) + QLatin1Char(')');
            return out;
        }
        case PredicateNode::Not: {
            if (n.subpredicates.isEmpty()) return Piece();
            Piece inner = node(*n.subpredicates.first());
            // An inexact piece accepts too many rows, so its negation would reject rows that
            // belong in the result. Only an exact piece may be negated.
            if (!inner.valid || !inner.exact) return Piece();
            // SQL's NULL ("unknown") is false in memory: make it so before negating.
            inner.sql = QStringLiteral("NOT IFNULL(%1, 0)").arg(inner.sql);
            // For a row whose age is NULL, age > 5 gives NULL, IFNULL makes it 0 and NOT makes it
            // 1, so the row matches NOT (age > 5) as it does in memory.
            return inner;
        }
        case PredicateNode::Comparison:
            return comparison(n);
        }
        return Piece();
    }

private:
    // SELF counts as a column too; the resolver decides what it maps to. Variables, aggregates and
    // subqueries do not count, so comparisons with them are left to memory.
    static bool isColumn(const PredicateExpression& e)
    {
        return e.kind == PredicateExpression::KeyPath || e.kind == PredicateExpression::Self;
    }

    // Brings a comparison into the form "column operator constant" and hands it to compareColumn.
    // ALL, two columns, or an operand of another kind give an invalid piece.
    Piece comparison(const PredicateNode& n)
    {
        if (n.modifier == PredicateModifier::Any) return anyComparison(n);
        if (n.modifier != PredicateModifier::Direct) return Piece();
        const PredicateExpression& left = *n.left;
        const PredicateExpression& right = *n.right;
        if (left.kind == PredicateExpression::Constant && right.kind == PredicateExpression::Constant) {
            // Nothing of the object is read: decide it now.
            const Predicate whole(std::shared_ptr<const PredicateNode>(&n, [](const PredicateNode*) {}));
            // The pointer above has a deleter that does nothing, because the tree still owns n.
            // The wrapping predicate must therefore not outlive this block.
            return constant(whole.evaluateWithObject(QVariant()));
        }
        PredicateOperator op = n.op;
        const PredicateExpression* columnSide = nullptr;
        const PredicateExpression* valueSide = nullptr;
        if (isColumn(left) && right.kind == PredicateExpression::Constant) {
            columnSide = &left;
            valueSide = &right;
        } else if (isColumn(right) && left.kind == PredicateExpression::Constant) {
            columnSide = &right;
            valueSide = &left;
            // The constant stands on the left, so the operator is mirrored to put the column
            // first: 5 < age becomes age > 5. Equality reads the same both ways.
            switch (op) {
            case PredicateOperator::EqualTo:
            case PredicateOperator::NotEqualTo:
                break;
            case PredicateOperator::LessThan: op = PredicateOperator::GreaterThan; break;
            case PredicateOperator::LessThanOrEqualTo: op = PredicateOperator::GreaterThanOrEqualTo; break;
            case PredicateOperator::GreaterThan: op = PredicateOperator::LessThan; break;
            case PredicateOperator::GreaterThanOrEqualTo: op = PredicateOperator::LessThanOrEqualTo; break;
            case PredicateOperator::In: op = PredicateOperator::Contains; break;  // 'x' IN name: name CONTAINS 'x'
            case PredicateOperator::Contains: op = PredicateOperator::In; break;  // {..} CONTAINS x: x IN {..}
            // BETWEEN, LIKE, MATCHES, BEGINSWITH and ENDSWITH have no mirrored operator, so with
            // the constant on the left they stay in memory.
            default:
                return Piece();
            }
        } else {
            return Piece();
        }
        const QString keyPath = columnSide->kind == PredicateExpression::Self ? QStringLiteral("SELF") : columnSide->keyPath;
        const std::optional<SqlColumn> column = resolver_.columnForKeyPath(keyPath);
        if (!column) return Piece();
        // A column holds one value: CONTAINS of a list, or IN of a text column
        // reversed from CONTAINS, only make sense for the text forms below.
        return compareColumn(*column, op, n.options & FoldAll, valueSide->constant, columnSide == &right);
    }

    // "ANY rel.key op constant": the owners of a related row that compares.
    Piece anyComparison(const PredicateNode& n)
    {
        const PredicateExpression& left = *n.left;
        const PredicateExpression& right = *n.right;
        if (left.kind != PredicateExpression::KeyPath || right.kind != PredicateExpression::Constant) return Piece();
        const int dot = left.keyPath.indexOf(QLatin1Char('.'));
        // Exactly one dot, not at the start, is accepted: "events.type" splits into the
        // relationship "events" and the key "type", while "type" or "a.b.c" is refused.
        if (dot <= 0 || left.keyPath.indexOf(QLatin1Char('.'), dot + 1) >= 0) return Piece();
        const QList<SqlRelatedRows> related = resolver_.relatedRowsForToMany(left.keyPath.left(dot));
        if (related.isEmpty()) return Piece();
        // A copy of the node, since the tree is shared and immutable. The copy loses ANY and the
        // relationship prefix, so it reads as a plain comparison on one related row.
        PredicateNode direct = n;
        direct.modifier = PredicateModifier::Direct;
        auto key = std::make_shared<PredicateExpression>(left);
        key->keyPath = left.keyPath.mid(dot + 1);
        direct.left = key;
        Piece out;
        out.valid = true;
        out.exact = true;
        QStringList parts;
        for (const SqlRelatedRows& rows : related) {
            // Every source of related rows must translate. Skipping one would lose the owners
            // found through it.
            if (!rows.destination) return Piece();
            Translator inner(*rows.destination);
            const Piece p = inner.comparison(direct);
            if (!p.valid || !p.exact) return Piece();
            // The owner query is followed directly by the condition in parentheses, so
            // selectOwnerIDs must end where such a condition can stand. Both texts go into one arg
            // call, so a % sequence inside one is not taken for a placeholder.
            parts << QStringLiteral("id IN (%1(%2))").arg(rows.selectOwnerIDs, p.sql);
            out.bindings += p.bindings;
            out.textIndexed = out.textIndexed || p.textIndexed;
        }
        out.sql = QLatin1Char('(') + parts.join(QLatin1String(" OR ")) + QLatin1Char(')');
        return out;
    }

    // Picks the cheapest way to get the text folded as asked: the plain column without options,
    // the ready folded expression when both folds are wanted, and otherwise a function call for
    // each row.
    QString textExpression(const SqlColumn& column, unsigned options) const
    {
        if (!options) return column.expression;
        if (options == FoldAll && !column.foldedExpression.isEmpty()) return column.foldedExpression;
        return QStringLiteral("orvanta_fold(%1, %2)").arg(column.expression).arg(options);
    }

    // Constants are folded once here, with the same options as the column expression. Both sides
    // must be folded alike or equal texts would not meet.
    static QString folded(const QString& s, unsigned options) { return options ? foldString(s, options) : s; }

    // The binding of a compatible, non-null constant for column; false when the
    // object has no ID (then nothing can be said in SQL).
    bool binding(const SqlColumn& column, const QVariant& value, unsigned options, QVariant* out) const
    {
        // Only object columns can fail here, and out is then left untouched. Callers that have
        // already excluded object columns may ignore the result.
        if (column.kind == SqlColumn::ObjectID) {
            const std::optional<qint64> id = resolver_.objectIDForValue(value);
            if (!id) return false;
            *out = *id;
            return true;
        }
        if (column.kind == SqlColumn::Text) {
            *out = folded(value.toString(), options);
            return true;
        }
        *out = sqlBindingForValue(value, column.kind);
        return true;
    }

    QString valueExpression(const SqlColumn& column, unsigned options) const
    {
        return column.kind == SqlColumn::Text ? textExpression(column, options) : column.expression;
    }

    Piece compareColumn(const SqlColumn& column, PredicateOperator op, unsigned options, const QVariant& value, bool reversed)
    {
        const ValueKind kind = kindOf(value);
        const bool isText = column.kind == SqlColumn::Text;
        // Folding means nothing outside text, so the options are cleared before the column
        // expression is built.
        if (!isText) options = 0;
        const QString x = valueExpression(column, options);
        switch (op) {
        case PredicateOperator::EqualTo:
        case PredicateOperator::NotEqualTo: {
            const bool equal = op == PredicateOperator::EqualTo;
            // A comparison with NULL through = would never be true in SQL, so it needs its own
            // operator. The unfolded column is enough to test for NULL.
            if (kind == NullValue)
                return exactPiece(column.expression + (equal ? QLatin1String(" IS NULL") : QLatin1String(" IS NOT NULL")), {});
            // Values of unlike types, and NaN, are never equal, so == is false and != is true for
            // every row, including rows where the column is NULL.
            if (!compatible(kind, column.kind) || isNaN(value)) return constant(!equal);
            QVariant b;
            if (!binding(column, value, options, &b)) return Piece();
            // IS NOT is used for != because NULL <> 'x' gives NULL in SQL and would drop the row,
            // whereas in memory NULL differs from 'x' and the row matches.
            return exactPiece(x + (equal ? QLatin1String(" = ?") : QLatin1String(" IS NOT ?")), {b});
        }
        case PredicateOperator::LessThan:
        case PredicateOperator::LessThanOrEqualTo:
        case PredicateOperator::GreaterThan:
        case PredicateOperator::GreaterThanOrEqualTo: {
            // A NULL constant ends here as well, since its kind is compatible with no column;
            // ordering against NULL is false.
            if (!ordered(column.kind) || !compatible(kind, column.kind) || isNaN(value)) return constant(false);
            QVariant b;
            // Cannot fail: the ordered check has excluded object columns, the one kind whose
            // binding may be missing.
            binding(column, value, options, &b);
            return exactPiece(QStringLiteral("%1 %2 ?").arg(x, QLatin1String(orderOperator(op))), {b});
        }
        case PredicateOperator::Between: {
            bool isList = false;
            const QVariantList bounds = PredicateValues::toList(value, &isList);
            if (!isList || bounds.size() != 2 || !ordered(column.kind)) return constant(false);
            QVariantList bindings;
            for (const QVariant& bound : bounds) {
                // One bound that is NULL, NaN or of another type makes the whole range false, not
                // just open on that side.
                if (!compatible(kindOf(bound), column.kind) || isNaN(bound)) return constant(false);
                QVariant b;
                binding(column, bound, options, &b);
                bindings.append(b);
            }
            // Both ends are included: BETWEEN {3, 7} on x gives (x >= ? AND x <= ?) with 3 and 7
            // bound in that order.
            return exactPiece(QStringLiteral("(%1 >= ? AND %1 <= ?)").arg(x), bindings);
        }
        case PredicateOperator::In:
            if (kind == StringValue) {
                // Substring: the column's text inside the constant.
                if (!isText) return constant(false);
                // The test for '' is needed because instr finds an empty text at position 1, which
                // would make every empty column value match. The column appears twice but there is
                // one ?, so one value is bound.
                return exactPiece(QStringLiteral("(%1 <> '' AND instr(?, %1) > 0)").arg(x), {folded(value.toString(), options)});
            }
            if (kind == ListValue) return inList(column, x, options, value);
            return constant(false);
        case PredicateOperator::Contains:
        case PredicateOperator::BeginsWith:
        case PredicateOperator::EndsWith: {
            if (!isText || kind != StringValue) return constant(false);
            const QString needle = folded(value.toString(), options);
            // Tested after folding, so a needle that folds away to nothing matches no row either.
            if (needle.isEmpty()) return constant(false);
            Piece piece = textComparison(column, op, options, x, needle);
            // The index needs the original value, not the needle: it holds fully folded text,
            // while the needle is folded only by the options of this comparison.
            return withTextIndex(column, value.toString(), std::move(piece));
        }
        case PredicateOperator::Like:
            if (reversed || !isText || kind != StringValue) return reversed ? Piece() : constant(false);
            // The matcher expects text and pattern already folded, so x carries the folding for
            // the column and the pattern is folded here.
            return exactPiece(QStringLiteral("orvanta_like(%1, ?) = 1").arg(x), {folded(value.toString(), options)});
        case PredicateOperator::Matches: {
            if (reversed || !isText || kind != StringValue) return reversed ? Piece() : constant(false);
            // Compiled here only to find out whether the pattern is valid. An invalid one matches
            // nothing, and deciding that now spares the query a call for every row.
            const QRegularExpression re = PredicateValues::matchesExpression(value.toString(), options);
            if (!re.isValid()) return constant(false);
            // Column and pattern are passed unfolded, with the options as a third argument,
            // because the matching functions apply the folding themselves. Folding the pattern
            // first could alter its syntax.
            return exactPiece(QStringLiteral("orvanta_regexp(%1, ?, %2) = 1").arg(column.expression).arg(options),
                              {value.toString()});
        }
        }
        return Piece();
    }

    // CONTAINS, BEGINSWITH or ENDSWITH of a non-empty folded needle.
    static Piece textComparison(const SqlColumn& column, PredicateOperator op, unsigned options, const QString& x,
                                const QString& needle)
    {
        if (op == PredicateOperator::Contains) return exactPiece(QStringLiteral("instr(%1, ?) > 0").arg(x), {needle});
        // SQLite's substr counts code points while QString counts UTF-16 units. A character
        // outside the basic plane has a QString size of 2 but must count as 1 here.
        const qint64 length = qint64(needle.toUcs4().size());
        if (op == PredicateOperator::BeginsWith) {
            const QChar first = needle.at(0);
            if (x == column.expression || x == column.foldedExpression || first.unicode() >= 128)
                return exactPiece(QStringLiteral("substr(%1, 1, ?) = ?").arg(x), {length, needle});
            // Folding runs for every row; it cannot change the first
            // character of a text that begins with an ASCII character
            // other than by case, so only those rows that begin with the
            // needle's first character (either case under [c]) or with
            // any other character are folded.
            const QChar other = (options & FoldCase) ? first.toUpper() : first;
            // The values follow the marks from left to right. For "ab" under [c] they are "a",
            // "A", 2 and "ab": a row "Abc" passes the cheap test on its first character and only
            // then is folded and compared.
            return exactPiece(QStringLiteral("((unicode(%1) > 127 OR substr(%1, 1, 1) IN (?, ?)) AND substr(%2, 1, ?) = ?)")
                                  .arg(column.expression, x),
                              {QString(first), QString(other), length, needle});
        }
        // A negative start counts from the end, so "ab" binds -2. A text shorter than the needle
        // yields less than the needle and does not match.
        return exactPiece(QStringLiteral("substr(%1, ?) = ?").arg(x), {-length, needle});
    }

    // The comparison only on the rows whose folded value holds every trigram
    // of the folded needle, as the column's text index names them. Whatever
    // the options, a value that holds (begins or ends with) the needle once
    // folded by them holds it once fully folded too (the fold is made of
    // steps that map each character on its own), so the index loses no row;
    // the comparison itself still decides. Shorter needles read every row.
    static Piece withTextIndex(const SqlColumn& column, const QString& value, Piece piece)
    {
        if (column.textIndex.isEmpty() || !piece.valid || !piece.exact) return piece;
        const QList<uint> points = foldString(value, FoldAll).toUcs4();
        if (points.size() < 3) return piece;
        QStringList trigrams;
        // A window of three code points slides over the value: "abcd" gives "abc" and "bcd", and
        // "aaaa" gives "aaa" once because duplicates are skipped.
        for (qsizetype i = 0; i + 3 <= points.size(); ++i) {
            QString trigram = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + i), 3);
            // In a full-text query a quoted string is taken literally and a quote inside it is
            // doubled, so a"b becomes "a""b" and is not read as query syntax.
            trigram.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            trigram = QLatin1Char('"') + trigram + QLatin1Char('"');
            if (!trigrams.contains(trigram)) trigrams << trigram;
        }
        // The index's rowid must equal the table's id for this lookup to select the right rows.
        piece.sql = QStringLiteral("(id IN (SELECT rowid FROM %1 WHERE %1 MATCH ?) AND %2)").arg(column.textIndex, piece.sql);
        // The MATCH mark stands before the marks of the comparison, so its value has to go in
        // front of theirs.
        piece.bindings.prepend(trigrams.join(QLatin1String(" AND ")));
        piece.textIndexed = true;
        return piece;
    }

    // Byte arrays and object identities have no order, so <, >= and BETWEEN on such columns are
    // decided as false.
    static bool ordered(SqlColumn::Kind kind)
    {
        return kind != SqlColumn::Binary && kind != SqlColumn::ObjectID;
    }

    // Expects one of the four ordering operators; any other would come out as ">=".
    static const char* orderOperator(PredicateOperator op)
    {
        switch (op) {
        case PredicateOperator::LessThan: return "<";
        case PredicateOperator::LessThanOrEqualTo: return "<=";
        case PredicateOperator::GreaterThan: return ">";
        default: return ">=";
        }
    }

    // Builds column IN (...) from the elements that can equal the column. On an Integer column {1,
    // NULL, "a"} becomes (x IS NULL OR x IN (?)) with 1 bound: NULL gets its own test and the
    // string is dropped.
    Piece inList(const SqlColumn& column, const QString& x, unsigned options, const QVariant& value)
    {
        bool isList = false;
        const QVariantList elements = PredicateValues::toList(value, &isList);
        bool hasNull = false;
        QVariantList bindings;
        for (const QVariant& e : elements) {
            const ValueKind kind = kindOf(e);
            if (kind == NullValue) {
                hasNull = true;
                continue;
            }
            if (!compatible(kind, column.kind) || isNaN(e)) continue; // never equal
            QVariant b;
            // An object without an ID makes the whole list untranslatable, instead of being
            // skipped as an element of the wrong type is.
            if (!binding(column, e, options, &b)) return Piece();
            bindings.append(b);
        }
        QString sql;
        // With 64 values there are 64 marks; with 65 there is one mark bound to a JSON array,
        // which keeps long lists clear of SQLite's limit on parameters. Byte arrays stay inline
        // because JSON has no type for them.
        if (bindings.size() > inlineListLimit && column.kind != SqlColumn::Binary) {
            QJsonArray array;
            for (const QVariant& b : std::as_const(bindings)) array.append(QJsonValue::fromVariant(b));
            sql = QStringLiteral("%1 IN (SELECT value FROM json_each(?))").arg(x);
            bindings = {QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact))};
        } else if (!bindings.isEmpty()) {
            QStringList marks;
            for (qsizetype i = 0; i < bindings.size(); ++i) marks.append(QStringLiteral("?"));
            sql = QStringLiteral("%1 IN (%2)").arg(x, marks.join(QLatin1String(", ")));
        }
        // IN does not find NULL in SQL, so a NULL element is tested separately on the unfolded
        // column.
        if (hasNull) {
            const QString isNull = column.expression + QLatin1String(" IS NULL");
            sql = sql.isEmpty() ? isNull : QStringLiteral("(%1 OR %2)").arg(isNull, sql);
        }
        // Reached for an empty list and for one in which no element fits the column's type.
        if (sql.isEmpty()) return constant(false);
        return exactPiece(sql, bindings);
    }

    // Held by reference and not owned, so the resolver must outlive the translator.
    const SqlColumnResolver& resolver_;
};

// ---------------------------------------------------------------- SQL functions

QString textArgument(sqlite3_value* v)
{
    // The text must be fetched before its length: the first call may convert the value to UTF-8,
    // and the second then reports the size of the converted bytes.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(text, sqlite3_value_bytes(v));
}

// NULL stays NULL, so a comparison on the folded column behaves as it would on the column itself.
void foldFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const unsigned options = argc > 1 ? unsigned(sqlite3_value_int(argv[1])) : unsigned(FoldAll);
    const QByteArray folded = foldString(textArgument(argv[0]), options).toUtf8();
    // The byte array dies when this function returns, so SQLite is told to make its own copy.
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// Answers 0 for NULL, so the caller's "= 1" is plainly false for a missing text or pattern.
void likeFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc < 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    sqlite3_result_int(context, PredicateValues::likeMatches(textArgument(argv[0]), textArgument(argv[1])) ? 1 : 0);
}

// SQLite calls this when it discards the cached expression, which it owns once it has been handed
// over.
void deleteRegex(void* p)
{
    delete static_cast<QRegularExpression*>(p);
}

void regexpFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc < 3 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The options are written into the SQL text as a number, so they do not change between rows,
    // and the cache can hang on the pattern argument alone.
    const unsigned options = unsigned(sqlite3_value_int(argv[2]));
    // The compiled expression lives as long as SQLite keeps the pattern argument constant.
    auto* re = static_cast<QRegularExpression*>(sqlite3_get_auxdata(context, 1));
    if (!re) {
        re = new QRegularExpression(PredicateValues::matchesExpression(textArgument(argv[1]), options));
        sqlite3_set_auxdata(context, 1, re, deleteRegex);
        // Setting the data passes ownership, and SQLite may delete the expression at once. The
        // pointer is therefore read back and the old one must not be used.
        re = static_cast<QRegularExpression*>(sqlite3_get_auxdata(context, 1));
        if (!re) {
            // SQLite dropped it at once (a pattern that changes per row): use it once.
            const QRegularExpression once = PredicateValues::matchesExpression(textArgument(argv[1]), options);
            sqlite3_result_int(context, PredicateValues::matchesText(once, textArgument(argv[0]), options) ? 1 : 0);
            return;
        }
    }
    sqlite3_result_int(context, PredicateValues::matchesText(*re, textArgument(argv[0]), options) ? 1 : 0);
}

} // namespace PredicateSqlDetail

// The null predicate gives no condition and is exact, as it accepts every row. An untranslatable
// one returns without a condition, and its rows have to be evaluated in memory. Otherwise the
// bindings go to the ? marks in order.
SqlTranslation translatePredicateToSql(const Predicate& predicate, const SqlColumnResolver& resolver)
{
    SqlTranslation translation;
    if (predicate.isNull()) {
        translation.exact = true;
        return translation;
    }
    PredicateSqlDetail::Translator translator(resolver);
    PredicateSqlDetail::Piece piece = translator.node(*predicate.node());
    if (!piece.valid) return translation;
    translation.where = std::move(piece.sql);
    translation.bindings = std::move(piece.bindings);
    translation.exact = piece.exact;
    translation.textIndexed = piece.textIndexed;
    return translation;
}

// SQLite keeps functions per connection, so every connection that runs translated SQL needs this
// call. The argument counts must match the calls the translator writes. Registration stops at the
// first failure and answers false.
bool registerPredicateSqlFunctions(sqlite3* db)
{
    int flags = SQLITE_UTF8;
#ifdef SQLITE_DETERMINISTIC
    // Tells SQLite that equal arguments give equal results, which lets it evaluate constant calls
    // once and accept the functions in indexes.
    flags |= SQLITE_DETERMINISTIC;
#endif
#ifdef SQLITE_INNOCUOUS
    // Lets the functions be used from views, triggers and other parts of the schema even where
    // SQLite is set to distrust it.
    flags |= SQLITE_INNOCUOUS;
#endif
    using namespace PredicateSqlDetail;
    bool ok = sqlite3_create_function_v2(db, "orvanta_fold", 2, flags, nullptr, foldFunction, nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function_v2(db, "orvanta_like", 2, flags, nullptr, likeFunction, nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function_v2(db, "orvanta_regexp", 3, flags, nullptr, regexpFunction, nullptr, nullptr, nullptr) == SQLITE_OK;
    return ok;
}

QVariant sqlBindingForValue(const QVariant& value, SqlColumn::Kind kind)
{
    using namespace PredicateSqlDetail;
    const ValueKind valueKind = kindOf(value);
    // Objects take their IDs from the store's resolver; they, lists and other
    // values no column holds bind as NULL.
    if (valueKind == NullValue || valueKind == ObjectValue || valueKind == ListValue) return QVariant();
    // The column kind decides before the value type does: a number bound for a Text column becomes
    // its text, so 5 is bound as "5".
    if (kind == SqlColumn::Text) return value.toString();
    if (kind == SqlColumn::Binary) return value.toByteArray();
    // Dates are stored as milliseconds since 1970 UTC, so they compare as plain integers.
    if (valueKind == DateValue) return value.toDateTime().toMSecsSinceEpoch();
    // A date without a time counts as midnight UTC, whatever the local zone: 1970-01-02 gives
    // 86400000.
    if (value.metaType().id() == QMetaType::QDate) return value.toDate().startOfDay(QTimeZone::utc()).toMSecsSinceEpoch();
    if (valueKind == NumberValue) {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
            return qint64(value.toBool() ? 1 : 0);
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        case QMetaType::ULongLong:
        case QMetaType::ULong: {
            const quint64 u = value.toULongLong();
            // SQLite's integers are signed 64-bit. A larger unsigned value becomes a double, which
            // loses some precision but stays large and positive, where a plain cast would turn it
            // negative.
            if (u > quint64(std::numeric_limits<qint64>::max())) return double(u);
            return qint64(u);
        }
        default:
            return value.toLongLong();
        }
    }
    if (valueKind == StringValue) {
        // Text stored in a number column: as SQLite would read it.
        bool ok = false;
        // Integer is tried before double, so "42" binds as 42 and "1.5" as 1.5, while "abc" stays
        // text. Comparisons do not come this way, since a string is not compatible with a number
        // column.
        const qint64 i = value.toString().toLongLong(&ok);
        if (ok) return i;
        const double d = value.toString().toDouble(&ok);
        if (ok) return d;
        return value.toString();
    }
    return QVariant();
}

} // namespace Platform
