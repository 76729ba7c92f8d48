#pragma once

#include "Platform/Store/ManagedObjectModel.h"

#include <QList>
#include <QVariant>

namespace Platform {

class StringPool;

namespace ObjectSlots {

// The slot buffer of one object, laid out by its entity (see
// EntityDescription::Property::storage and offset): a word that points at
// the block of to-many lists, a bitmap (nils, lists not loaded, booleans'
// values), then one 8-byte cell per other attribute and per to-one.
// Integers, doubles, dates and to-one IDs sit in their cell; a text's cell
// holds its characters' shared block and length (nil and the empty string
// take none); data and transformable values are kept apart and pointed at.
// The block of lists, one cell per to-many relationship, is made when a
// list is first not empty; a loaded empty list is only its bit. Every value
// starts nil and every to-many relationship not loaded.
char* allocate(const EntityDescription* entity);
void destroy(const EntityDescription* entity, char* buffer);

using Property = EntityDescription::Property;

// Attributes as values of their type (invalid for nil); to-one as the ID (invalid for nil).
QVariant value(const char* buffer, const Property& p);
// Sets an attribute (already of the attribute's type, or invalid for nil) or
// a to-one ID. Texts are shared through pool where one is given.
void setValue(char* buffer, const Property& p, const QVariant& value, StringPool* pool = nullptr);
bool isNil(const char* buffer, const Property& p);

// A text attribute: null for nil.
QString string(const char* buffer, const Property& p);
// Straight from a text column (never nil: the empty string stays a value).
void setString(char* buffer, const Property& p, const QChar* text, qsizetype length, StringPool* pool = nullptr);
// A text as it is; a null text is the empty string, as in a column.
void setString(char* buffer, const Property& p, const QString& text, StringPool* pool = nullptr);
// Straight from a column: integers, booleans, dates (UTC milliseconds) and to-one IDs; doubles.
void setScalar(char* buffer, const Property& p, bool nil, qint64 value);
// Integers, booleans (0 or 1), dates (UTC milliseconds) and to-one IDs as a number: 0 for nil.
qint64 scalar(const char* buffer, const Property& p);
void setDouble(char* buffer, const Property& p, bool nil, double value);

qint64 toOneID(const char* buffer, const Property& p); // 0 for nil
void setToOneID(char* buffer, const Property& p, qint64 id);

bool isToManyLoaded(const char* buffer, const Property& p);
// The IDs of a to-many relationship; empty while not loaded.
const QList<qint64>& toManyIDs(const char* buffer, const Property& p);
// The list to change in place (loaded from then on).
QList<qint64>& ensureToMany(char* buffer, const Property& p);
void setToMany(char* buffer, const Property& p, QList<qint64> ids);

} // namespace ObjectSlots
} // namespace Platform
