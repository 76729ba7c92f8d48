#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QVariant>

namespace Platform {

class Error;

// Property lists (bool, integers, reals, floats, strings, dates, data, arrays
// and string-keyed dicts) as "tagged JSON": every value is a JSON object with
// exactly one member, named after its kind, so that the kinds JSON lacks
// (64-bit integers, floats, data, dates, non-finite reals) come back as they
// went in. The settings file, the pasteboard, transformable attributes and the
// store's metadata all use this one form; docs/settings-file.md describes it.
//
//   {"bool": true}
//   {"integer": "-42"}                   decimal string, all 64 bits
//   {"real": 0.1}  {"real": "nan"}       also "inf", "-inf", "-0"
//   {"float": 0.1}                       the float's shortest text
//   {"string": "..."}
//   {"date": "2026-12-14T17:00:00.123Z"} UTC, milliseconds
//   {"data": "<base64>"}
//   {"array": [<tagged>, ...]}
//   {"dict": {"<key>": <tagged>, ...}}
//
// Decoding also takes what older writers produced: "+inf" for infinity, and
// integers beyond the signed 64-bit range (as quint64).
//
// Errors name where the problem is as a path of dict keys and array indexes,
// e.g. `unknown tag "url" (at ["people"][3])`.
namespace PropertyList {

// Containers nested deeper than this are refused both ways, so that hostile
// input cannot exhaust the stack.
constexpr int maxDepth = 256;

// Whether normalized() keeps unsigned integers beyond the signed 64-bit
// range (as quint64). The settings refuse them; elsewhere they are kept so
// that whatever decode() answers can be encoded again.
enum class LargeUnsigned { Kept, Refused };

// The value in stored form: every integer type as qint64 (or quint64, see
// above), double, float, bool, QString and QByteArray (null ones as empty),
// UTC QDateTime (years 1 to 9999), QVariantList (QStringList too) and
// QVariantMap (QVariantHash too). An invalid QVariant, with *why filled, for
// anything that is not a property list: objects, URLs, points, invalid dates,
// null elements, nesting beyond maxDepth.
QVariant normalized(const QVariant& value, QString* why = nullptr,
                    LargeUnsigned largeUnsigned = LargeUnsigned::Kept);

// The tagged form of a value (normalised first). An undefined QJsonValue,
// with *why filled, when it is not a property list.
QJsonValue encode(const QVariant& value, QString* why = nullptr);
// A tagged value back in stored form. An invalid QVariant, with *problem
// filled, for malformed input (not one member, unknown tag, wrong member
// type, nesting beyond maxDepth).
QVariant decode(const QJsonValue& json, QString* problem = nullptr);

// A whole document, {"orvanta.plist": 1, "root": <tagged>}, as compact JSON:
// the form kept on pasteboards, in transformable attributes and in the
// store's metadata. encodeDocument answers empty bytes on failure.
QByteArray encodeDocument(const QVariant& value, QString* why = nullptr);
QVariant decodeDocument(const QByteArray& json, QString* problem = nullptr);

// --- XML property lists (the exchange form other applications write)
//
// Limits of what readXml takes, so that a hostile or broken file cannot
// exhaust memory or the stack. maxDepth above PropertyList::maxDepth counts
// as PropertyList::maxDepth.
struct XmlLimits {
    qint64 maxBytes = 128 * 1024 * 1024;  // the document's size
    int maxDepth = 64;                     // nested arrays and dicts
    qint64 maxValues = 4 * 1024 * 1024;    // values of every kind together
};

// A value of an XML property list (<plist version="1.0"> around one value,
// or the value alone): dict (QVariantMap; of keys given twice the last
// counts), array (QVariantList), string (QString), integer (qint64, or
// quint64 above its range; decimal, or hexadecimal with "0x"), real
// (double; also "nan", "inf", "+inf", "-inf"), true/false (bool), date
// (UTC QDateTime from "YYYY-MM-DDTHH:MM:SSZ") and data (QByteArray from
// base64, white space ignored).
//
// Refused, with *problem naming the place as a path of keys and indexes: a
// document that is not well-formed XML, unknown elements, a key without a
// value, text that does not parse as its kind, entity declarations and
// references (no expansion attacks), binary property lists, and anything
// beyond the limits. An invalid QVariant then.
QVariant readXml(const QByteArray& xml, QString* problem = nullptr, const XmlLimits& limits = {});

// readXml on a file. A file larger than limits.maxBytes is refused before
// it is read. Errors (CocoaErrorDomain): FileReadNoSuchFileError,
// FileReadNoPermissionError, FileReadTooLargeError, and
// PropertyListReadCorruptError for content readXml refuses; the description
// names the file and the problem.
QVariant readXmlFile(const QString& path, Error* error = nullptr, const XmlLimits& limits = {});

} // namespace PropertyList

} // namespace Platform
