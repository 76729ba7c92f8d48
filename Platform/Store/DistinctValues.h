#pragma once

#include "Platform/Base/Error.h"

#include <QList>
#include <QVariant>

#include <functional>
#include <QPair>
#include <QString>
#include <QStringList>

namespace Platform {

class ManagedObjectContext;

// What distinctStringsWithPrefix looks for.
struct PrefixQuery {
    QString entityName;       // the objects of this entity and its subentities
    QString key;              // a string attribute of the entity
    QString prefix;           // compared folded (case and diacritics ignored); taken literally
    QStringList omitting;     // values left out (compared exactly)
    qint64 limit = 0;         // at most this many values; 0: no limit
};

// The distinct, non-nil values of a string attribute that begin with a
// prefix, ignoring case and diacritics: shortest first, then in the order of
// their folded forms, then of the values themselves. Unsaved changes of the
// context count (inserted and changed objects with their current values,
// deleted ones not at all).
//
// Searchable attributes are answered by the store from their folded column
// through an index "i_<Entity>_f_<key>" on (folded, value), made the first
// time it is needed, so that a prefix of one letter over a large tree still
// reads only the matching index entries. The prefix is a bound range, never
// part of the statement's text. Other string attributes are filtered in
// memory. An unknown entity, a key that is not a string attribute or a store
// that fails give an error and no values.
QStringList distinctStringsWithPrefix(ManagedObjectContext& context, const PrefixQuery& query, Error* error = nullptr);

// What countValuesInStore counts.
struct ValueCountQuery {
    QString entityName; // a concrete entity
    QString key;        // an attribute of the entity
    // Only rows whose boolean attribute filterKey (nil counting as false)
    // equals filterValue; no filter when filterKey is empty.
    QString filterKey;
    bool filterValue = false;
};

// How often each value of an attribute occurs among the saved rows of an
// entity, in one grouped statement: (value, count) pairs in no particular
// order, the nil value as a null string. Only the saved state is read, so a
// caller whose context holds unsaved objects of the entity counts them
// itself. False (and no rows) for an abstract or unknown entity, a key or
// filter that is not an attribute, or a store that fails.
bool countValuesInStore(ManagedObjectContext& context, const ValueCountQuery& query, QList<QPair<QString, qint64>>* rows,
                        Error* error = nullptr);

// What readColumnsInStore reads.
struct ColumnReadQuery {
    QString entityName; // a concrete entity
    QStringList keys;   // attributes or to-one relationships of the entity
    // Only rows whose integer attribute filterKey equals filterValue; no
    // filter when filterKey is empty.
    QString filterKey;
    qint64 filterValue = 0;
};

// The saved rows of an entity, one statement, each handed to visit as the
// row's object ID followed by the keys' stored values in their order: null
// for nil, numbers as qint64 (booleans 0 or 1, dates as milliseconds since
// 1970 UTC, to-one relationships as the destination's object ID) or double,
// strings as QString. Only the saved state is read, as with
// countValuesInStore. False for an abstract or unknown entity, a key that is
// neither an attribute nor a to-one relationship, or a store that fails.
bool readColumnsInStore(ManagedObjectContext& context, const ColumnReadQuery& query,
                        const std::function<void(const QVariantList& row)>& visit, Error* error = nullptr);

// The rows as readColumnsInStore gives them: from the store in one statement
// when the context holds no unsaved changes, else from the context's objects
// (so that what is read is what the user sees before saving). False, with
// the error, when neither can be read.
bool readColumns(ManagedObjectContext& context, const ColumnReadQuery& query,
                 const std::function<void(const QVariantList& row)>& visit, Error* error = nullptr);

} // namespace Platform
