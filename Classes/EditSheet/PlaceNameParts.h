#pragma once

#include <QString>

class QWidget;

namespace Platform {
class Object;
}

// The four parts of a place's name as the edit sheets' forms show them, a row
// each: "place", "county", "state", "country". A place and an event carry
// them under the same keys, so the place sheet's name section and the event
// sheets' place section edit them alike: labels in column 0, fields in column 1.
namespace PlaceNameParts {

inline constexpr qint64 rowCount = 4;

// The localisation key of a row's label; null outside the four rows.
const char* labelKeyOfRow(qint64 row);
// The key a row's field edits; empty outside the four rows.
QString keyOfRow(qint64 row);

// Binds a row's field (column 1) to object's key of that row, every
// keystroke writing through so that what shows the name follows the typing.
// Nothing for other cells or without an object.
void bindField(QWidget* control, qint64 row, qint64 column, Platform::Object* object);
// Removes what bindField made.
void unbindField(QWidget* control, qint64 row, qint64 column);

} // namespace PlaceNameParts
