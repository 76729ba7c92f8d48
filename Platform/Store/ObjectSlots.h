#pragma once

#include "Platform/Store/ManagedObjectModel.h"

#include <QList>
#include <QVariant>

namespace Platform::ObjectSlots {

// The slot buffer of one object: laid out by its entity (see
// EntityDescription::Property::storage and offset), every value nil and every
// to-many relationship not loaded at first.
char* allocate(const EntityDescription* entity);
void destroy(const EntityDescription* entity, char* buffer);

using Property = EntityDescription::Property;

// Attributes as values of their type (invalid for nil); to-one as the ID (invalid for nil).
QVariant value(const char* buffer, const Property& p);
// Sets an attribute (already of the attribute's type, or invalid for nil) or a to-one ID.
void setValue(char* buffer, const Property& p, const QVariant& value);
bool isNil(const char* buffer, const Property& p);

// Straight from a text column (never nil: the empty string stays a value).
void setString(char* buffer, const Property& p, const QChar* text, qsizetype length);
// Straight from a column: integers, booleans, dates (UTC milliseconds) and to-one IDs; doubles.
void setScalar(char* buffer, const Property& p, bool nil, qint64 value);
void setDouble(char* buffer, const Property& p, bool nil, double value);

qint64 toOneID(const char* buffer, const Property& p); // 0 for nil
void setToOneID(char* buffer, const Property& p, qint64 id);

QList<qint64>* toMany(const char* buffer, const Property& p); // null while not loaded
QList<qint64>& ensureToMany(char* buffer, const Property& p);
void setToMany(char* buffer, const Property& p, QList<qint64> ids);

} // namespace Platform::ObjectSlots
