#pragma once

#include "OrvantaCore/Model/Place.h"

#include <QLocale>
#include <QString>

// Reading what the user typed for one axis of a coordinate, without touching
// any model object: the coordinate widget asks these functions and stores
// only a valid answer. Limits: latitude -90...90, longitude -180...180
// (the bounds themselves included), minutes and seconds below 60.
namespace CoordinateEntry {

enum class Status {
    Empty,   // nothing typed: the value is to be removed, not set to 0
    Valid,   // value holds the decimal degrees (negative south and west)
    Invalid, // not a coordinate of the axis, or outside its limits
};

struct DecimalResult {
    Status status = Status::Empty;
    double value = 0;
};

// One text for one axis. Accepted forms, each with blanks allowed between
// the parts:
// - a number in the locale's notation (its decimal separator, no group
//   separators), e.g. "52.5" or "52,5" — a sign in front is allowed;
// - degrees, minutes and seconds with their marks, e.g. "52°31'12"" or
//   "52° 31′ 12.5″"; minutes and seconds may be left out from the end and
//   the last part given may have decimals;
// - either form followed by a capital hemisphere letter of the axis ("N" or
//   "S" for a latitude, "E" or "W" for a longitude). "S" and "W" make the
//   value southern or western; a minus sign together with "S" or "W" still
//   means one southern or western value, while a minus sign with "N" or "E"
//   contradicts itself and is invalid, as is a letter of the other axis or
//   a lower-case letter.
// A value beyond the axis's limit is invalid (never clamped); 0 is valid.
DecimalResult parseDecimalText(const QString& text, Coordinate::Axis axis, const QLocale& locale);

// The degree form as the widget's three fields hold it.
struct DegreeResult {
    Status status = Status::Empty;
    // The entries to store, as whole-number texts; empty means absent.
    QString degrees, minutes, seconds;
    // Fields that held a negative number and are to be emptied.
    bool clearDegrees = false, clearMinutes = false, clearSeconds = false;
    // Something was typed but every part is 0: the axis is 0 (the equator or
    // the prime meridian), which the degree form alone cannot tell from
    // "nothing".
    bool isZero = false;
};

// The three fields of one axis: whole numbers, each empty or ≥ 0 (a negative
// number counts as empty and asks for its field to be emptied). Degrees above
// the axis's limit are lowered to it; minutes or seconds of 60 or more, text
// that is no whole number, or a total beyond the limit (90° 30') are
// invalid. 0 counts as absent for each entry.
DegreeResult parseDegreeFields(const QString& degrees, const QString& minutes, const QString& seconds,
                               Coordinate::Axis axis);

// The limit of an axis: 90 for the latitude, 180 for the longitude.
double limitForAxis(Coordinate::Axis axis);

// The text the decimal field shows for a value: the locale's notation, as
// short as the value allows, so that parseDecimalText reads it back.
QString decimalText(double value, const QLocale& locale);

} // namespace CoordinateEntry
