/*
 * Turns model values into what a control shows: scaled numbers, localised texts, integers and
 * readable coordinates. Each transformer first passes a missing value through as an empty
 * QVariant, then converts. The numeric ones go through floatValue or intValue, which read the
 * leading number of a text and convert other types directly. registerFoundationValueTransformers
 * makes them reachable by name, so it has to run before a name is looked up.
 */
#include "Classes/Foundation/ValueTransformers.h"

#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/Localization.h"

#include <QRegularExpression>

#include <memory>

namespace ValueTransformers {

// The leading number of a text as the text classes read it: leading white
// space skipped, an optional sign, digits (and for a float a fraction and an
// exponent); 0 when there is none.
double leadingNumber(const QString& text, bool integer)
{
    static const QRegularExpression floatPattern(QStringLiteral(R"(^\s*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?))"));
    static const QRegularExpression intPattern(QStringLiteral(R"(^\s*([+-]?\d+))"));
    // Matching stops at the first character that does not fit: "12.7 km" gives 12.7 as a float and
    // 12 as an integer, and "km 12" gives 0.
    const QRegularExpressionMatch match = (integer ? intPattern : floatPattern).match(text);
    if (!match.hasMatch()) return 0;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    return ok ? value : 0;
}

bool isText(const QVariant& value)
{
    // Byte arrays count as text, so they also take the leading-number path instead of QVariant's
    // own conversion, which rejects trailing characters.
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
}

float floatValue(const QVariant& value)
{
    if (isText(value)) return float(leadingNumber(value.toString(), false));
    return value.toFloat();
}

int intValue(const QVariant& value)
{
    double number = isText(value) ? leadingNumber(value.toString(), true) : value.toDouble();
    // Saturate as the text classes do rather than overflow.
    if (number > 2147483647.0) number = 2147483647.0;
    // Both limits are exact in a double, so a clamped number converts without loss: "-3000000000"
    // becomes -2147483648. A fraction is cut toward zero, 2.9 to 2.
    if (number < -2147483648.0) number = -2147483648.0;
    return int(number);
}

} // namespace ValueTransformers

QVariant MultiplyByFiveValueTransformer::transformedValue(const QVariant& value) const
{
    // A missing value stays missing; floatValue would make it 0.
    if (!value.isValid() || value.isNull()) return QVariant();
    return QVariant(float(ValueTransformers::floatValue(value) * 5.0));
}

QVariant LocalizedStringForKeyValueTransformer::transformedValue(const QVariant& value) const
{
    if (!value.isValid() || value.isNull()) return QVariant();
    const QString key = value.toString();
    const QString text = Platform::localizedString(key);
    // Getting the key back counts as a miss, so a text that equals its key also goes on to the
    // second table.
    if (text != key) return text;
    return Platform::localizedString(key, QStringLiteral("CoreEventStrings"), QStringLiteral("OrvantaCore"));
}

QVariant NumberFromStringValueTransformer::transformedValue(const QVariant& value) const
{
    if (!value.isValid() || value.isNull()) return QVariant();
    // Held as a 64-bit integer, though intValue has already limited it to the 32-bit range.
    return QVariant(qint64(ValueTransformers::intValue(value)));
}

QVariant CoordinateLatitudeValueTransformer::transformedValue(const QVariant& value) const
{
    if (!value.isValid() || value.isNull()) return QVariant();
    return Coordinate::userReadableLatitude(ValueTransformers::floatValue(value));
}

QVariant CoordinateLongitudeValueTransformer::transformedValue(const QVariant& value) const
{
    if (!value.isValid() || value.isNull()) return QVariant();
    return Coordinate::userReadableLongitude(ValueTransformers::floatValue(value));
}

void registerFoundationValueTransformers()
{
    using Platform::ValueTransformer;
    ValueTransformer::setValueTransformer(std::make_shared<MultiplyByFiveValueTransformer>(),
                                          QStringLiteral("MultiplyByFiveValueTransformer"));
    ValueTransformer::setValueTransformer(std::make_shared<LocalizedStringForKeyValueTransformer>(),
                                          QStringLiteral("LocalizedStringForKeyValueTransformer"));
    ValueTransformer::setValueTransformer(std::make_shared<NumberFromStringValueTransformer>(),
                                          QStringLiteral("NumberFromStringValueTransformer"));
    ValueTransformer::setValueTransformer(std::make_shared<CoordinateLatitudeValueTransformer>(),
                                          QStringLiteral("CoordinateLatitudeValueTransformer"));
    ValueTransformer::setValueTransformer(std::make_shared<CoordinateLongitudeValueTransformer>(),
                                          QStringLiteral("CoordinateLongitudeValueTransformer"));
}
