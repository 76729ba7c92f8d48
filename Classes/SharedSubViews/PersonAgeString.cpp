/*
 * Builds the styled text of a person's age and makes it reachable by key on the Person class
 * object. The age comes from PersonDates and must pass a validity check; for a person not living,
 * the icon of the death event goes in first as an attachment, and the age text follows.
 * registerPersonAgeString wraps the same function in a computed key, so code and bindings get the
 * same text.
 */
#include "Classes/SharedSubViews/PersonAgeString.h"

#include "Classes/SharedSubViews/EventMenus.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/UI/Images.h"

#include <QBuffer>
#include <QImageWriter>

#include <cmath>

namespace PersonAgeStringDetail {

QByteArray tiffRepresentation(const QImage& image)
{
    // Encodes in memory. When Qt has no TIFF writer or the encoding fails, the result is empty;
    // the attachment then still has its image, but no file contents.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    if (!writer.write(image)) return {};
    return data;
}

} // namespace PersonAgeStringDetail

namespace PersonAgeString {

std::optional<Platform::AttributedString> attributedAgeStringWithIcon(const Person* person)
{
    if (!person) return std::nullopt;
    const double age = PersonDates::getPersonAgeIfBirthAndDeathEventPresent(person);
    // NaN compares false with every number, so the test for a negative age alone would let it
    // through. An age of 0 is valid and gets a text.
    if (std::isnan(age) || age < 0) return std::nullopt;

    Platform::MutableAttributedString text;
    if (!PersonDates::isLiving(person)) {
        const QSizeF iconSize(16, 16);
        const QImage deathIcon = EventMenus::iconForEventKey(EventKind::Person, QStringLiteral("_PersonEvent_Death"), iconSize);
        if (!deathIcon.isNull()) {
            Platform::TextAttachment attachment;
            attachment.image = Platform::Images::scaledImageWithSize(deathIcon, iconSize);
            attachment.bounds = QRectF(QPointF(0, 0), iconSize);
            attachment.fileName = QStringLiteral("EventIcon.png");
            attachment.fileContents = PersonAgeStringDetail::tiffRepresentation(attachment.image);
            text.appendAttributedString(Platform::AttributedString::attributedStringWithAttachment(attachment));
        }
    }
    text.append(DateParser::stringFromAge(static_cast<float>(age)), {{Platform::AttributeName::BaselineOffset, 3.0}});
    return Platform::AttributedString(text);
}

void registerPersonAgeString()
{
    Platform::ClassObject* person = Platform::ClassRegistry::shared().mutableClassNamed(QStringLiteral("Person"));
    if (!person) return; // model classes not registered: nothing to extend
    person->addComputedKey(
        QStringLiteral("attributedAgeStringWithIcon"),
        [](const Platform::KeyValueCoding* object) -> QVariant {
            // An object that is no Person, or a person without an age, gives an invalid QVariant,
            // which is the nil that readers by key see.
            const auto* p = dynamic_cast<const Person*>(object);
            const std::optional<Platform::AttributedString> age = p ? attributedAgeStringWithIcon(p) : std::nullopt;
            return age ? QVariant::fromValue(*age) : QVariant();
        },
        {QStringLiteral("getPersonAgeIfBirthAndDeathEventPresent"), QStringLiteral("isLiving")},
        {MaxPersonAgeUserDefaultsKey, EventCatalogue::eventInfosUserDefaultsKey()});
}

} // namespace PersonAgeString
