#pragma once

#include "Platform/Base/Error.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

namespace Platform {

class KeyValueCoding;
struct PredicateNode;
struct PredicateExpression;
struct PredicatePreparedOperand;

inline const QString PredicateErrorDomain = QStringLiteral("OrvantaPredicateErrorDomain");
constexpr qint64 PredicateFormatError = 1;

// A filter over objects, parsed once from a predicate format string and then
// evaluated any number of times. Immutable; copies share the parsed tree.
//
// Format strings: comparisons (== = != <> < <= =< > >= =>), BETWEEN, IN,
// CONTAINS, BEGINSWITH, ENDSWITH, LIKE (* and ?), MATCHES (a regular
// expression over the whole string), the options [c] [d] [cd] ([n] and [l] are
// accepted and ignored), AND && OR || NOT !, parentheses, ANY SOME ALL NONE,
// key paths with @count @sum @avg @min @max, SELF, SUBQUERY(collection, $x,
// predicate), $variables, numbers, quoted strings with backslash escapes, YES
// NO TRUE FALSE NULL NIL, TRUEPREDICATE FALSEPREDICATE, aggregates {a, b} and
// CAST(seconds, "NSDate") (seconds since 2001-01-01 UTC, as dates print).
// Keywords are recognised in any case; a key named like one is written with a
// leading '#' (#size). Arguments: %@ (any value, always a constant, never a
// key), %K (a key path given as a string), %d %i %u %ld %lld %lu (integers),
// %f %lf %g (doubles), %s (text), consumed in order; extra arguments are
// ignored. Inside quotes nothing is substituted, except that %% stands for one
// %. Nesting deeper than 200 levels is refused as malformed.
//
// Comparisons follow Cocoa: numbers compare numerically whatever their type
// (booleans as 0/1), strings in binary UTF-16 order (== is exact unless [c]/[d]
// fold both sides, see TextFolding.h), dates chronologically, objects by
// identity, lists element by element. NULL equals only NULL (a null QString and
// an invalid QDateTime are NULL, an empty string is not); ordering against NULL,
// or between unlike types, is false. String operators on anything but two
// strings are false, and so is CONTAINS, BEGINSWITH or ENDSWITH of an empty
// string. ANY holds when the comparison holds for some element of the list on
// the left, ALL when for every one (ALL and NONE of an empty list are true).
// IN asks whether the left value is an element of the list on the right, or a
// substring of the string on the right; CONTAINS with a list on the left asks
// whether the list holds the right value. LIKE's ? matches one character (a
// code point with its combining marks); a backslash makes * or ? literal.
// An unknown key answers invalid through valueForUndefinedKey (which logs) and
// compares as NULL.
class Predicate {
public:
    // The null predicate: "no predicate". Callers test isNull(); evaluating it
    // answers true.
    Predicate();

    // Parses format with arguments. A malformed format (or a %K argument that is
    // not a key path, too few arguments, a BETWEEN bound that is not a pair, an
    // invalid constant regular expression) answers the null predicate and, when
    // error is given, an error in PredicateErrorDomain, code PredicateFormatError,
    // described as `Unable to parse the format string "<format>"` with the reason
    // and the position in its recovery suggestion.
    static Predicate predicateWithFormat(const QString& format, const QVariantList& arguments = {},
                                         Error* error = nullptr);
    static Predicate predicateWithValue(bool value); // TRUEPREDICATE / FALSEPREDICATE
    // Compounds; null members are left out. AND of nothing is TRUEPREDICATE, OR of
    // nothing FALSEPREDICATE; NOT of the null predicate is null.
    static Predicate andPredicate(const QList<Predicate>& subpredicates);
    static Predicate orPredicate(const QList<Predicate>& subpredicates);
    static Predicate notPredicate(const Predicate& predicate);
    // A typed search: every word must satisfy one of the formats, each of
    // which takes the word as its one %@ argument (a value, never syntax).
    // No words: TRUEPREDICATE.
    static Predicate predicateMatchingEveryWord(const QStringList& words, const QStringList& formats);

    bool isNull() const { return !root_; }

    // object: a Ref<Object> or QObject* (read through key-value coding), a
    // QVariantMap (keys read from the map), or a plain value for SELF comparisons.
    // variables: the values of $name variables (an unknown variable is NULL).
    bool evaluateWithObject(const QVariant& object, const QVariantMap& variables = {}) const;
    // The same for an object by pointer. SELF of a model object nobody holds a
    // reference to yet (retain count 0) is NULL: wrapping it would free it.
    bool evaluateWithObject(const KeyValueCoding* object, const QVariantMap& variables = {}) const;

    // A canonical format string that parses back to the same predicate (except
    // for object and data constants, which print by their description).
    QString predicateFormat() const;

    // Every key path read from the evaluated object, in order of appearance,
    // without duplicates ("children.@count", "events", "events.type" for a
    // SUBQUERY over events testing $e.type). SELF is not listed.
    QStringList keyPaths() const;

    // The parsed tree, for the SQL translator and the store.
    const PredicateNode* node() const { return root_.get(); }

    // Shares an existing tree (used by the compounds and the translator).
    explicit Predicate(std::shared_ptr<const PredicateNode> root) : root_(std::move(root)) {}
    const std::shared_ptr<const PredicateNode>& sharedNode() const { return root_; }

private:
    std::shared_ptr<const PredicateNode> root_;
};

// ---------------------------------------------------------------- the tree

enum class PredicateOperator {
    LessThan,
    LessThanOrEqualTo,
    GreaterThan,
    GreaterThanOrEqualTo,
    EqualTo,
    NotEqualTo,
    Matches,
    Like,
    BeginsWith,
    EndsWith,
    In,
    Contains,
    Between,
};

// NONE is parsed as NOT ANY.
enum class PredicateModifier { Direct, Any, All };

struct PredicateExpression {
    enum Kind {
        Constant,  // constant (format arguments included; an all-constant aggregate is a list constant)
        KeyPath,   // keyPath read from the evaluated object
        Self,      // the evaluated object itself
        Variable,  // $variable, then keyPath (may be empty) read from its value
        Aggregate, // {a, b} with non-constant elements
        Subquery,  // SUBQUERY(collection, $variable, predicate), then keyPath (may be empty)
    };
    Kind kind = Constant;
    QVariant constant;
    QString keyPath;
    QString variable;
    QList<std::shared_ptr<const PredicateExpression>> elements;
    std::shared_ptr<const PredicateExpression> collection;
    std::shared_ptr<const PredicateNode> predicate;
};

struct PredicateNode {
    enum Kind { True, False, And, Or, Not, Comparison };
    Kind kind = True;
    QList<std::shared_ptr<const PredicateNode>> subpredicates; // And, Or (any number), Not (one)
    // Comparison:
    PredicateModifier modifier = PredicateModifier::Direct;
    PredicateOperator op = PredicateOperator::EqualTo;
    unsigned options = 0; // FoldCase | FoldDiacritics (TextFolding.h)
    std::shared_ptr<const PredicateExpression> left;
    std::shared_ptr<const PredicateExpression> right;
    // A constant right operand folded, compiled or indexed once (evaluation's business).
    std::shared_ptr<const PredicatePreparedOperand> preparedRight;
};

// ---------------------------------------------------------------- shared rules

// The comparison rules above, for the SQL translator and the sort code.
namespace PredicateValues {
// Booleans and every integer and floating-point type.
bool isNumberType(int metaTypeId);
// Invalid, null pointers and objects, a null QString or QByteArray, an invalid QDateTime.
bool isNull(const QVariant& value);
// == under options (FoldCase | FoldDiacritics for strings).
bool equal(const QVariant& a, const QVariant& b, unsigned options = 0);
// <0, 0, >0, or false in *ok when the two values have no order (NULL, unlike types, NaN).
int order(const QVariant& a, const QVariant& b, unsigned options, bool* ok);
// LIKE: text and pattern both already folded as wanted.
bool likeMatches(QStringView text, QStringView pattern);
// Lists (QVariantList, QStringList and other sequences) as a QVariantList; ok false otherwise.
QVariantList toList(const QVariant& value, bool* ok);
// MATCHES: the expression for a pattern under options ([c] ignores case, [d]
// folds diacritics of pattern and text), anchored to the whole text.
QRegularExpression matchesExpression(const QString& pattern, unsigned options);
bool matchesText(const QRegularExpression& expression, const QString& text, unsigned options);
} // namespace PredicateValues

} // namespace Platform
