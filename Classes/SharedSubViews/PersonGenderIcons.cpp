/*
 * Builds a person's name with the gender icon in front, optionally with the birth date behind, and
 * offers the form without the date as a computed key on the Person class object. The short
 * function and the key both go through the one that takes the flag, so a change to the layout
 * there reaches all of them.
 */
#include "Classes/SharedSubViews/PersonGenderIcons.h"

#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/UI/Images.h"

namespace PersonGenderIcons {

Platform::AttributedString fullNameWithGenderIconAndIncludeBirthDate(const Person* person, bool includeBirthDate)
{
    if (!person) return {};
    const QSizeF iconSize(14, 14);
    Platform::TextAttachment icon;
    icon.image = Platform::Images::imageNamed(person->genderIcon(), iconSize);
    icon.bounds = QRectF(QPointF(0, 0), iconSize);
    Platform::MutableAttributedString text(Platform::AttributedString::attributedStringWithAttachment(icon));

    QString name = QStringLiteral(" ") + person->fullNameWithMarriedName();
    if (includeBirthDate) {
        const QString birthDate = PersonDates::birthDate(person);
        // Without a birth date the parentheses are left out too, so the text never ends in an
        // empty pair.
        if (!birthDate.isEmpty()) name += QStringLiteral(" (") + birthDate + QLatin1Char(')');
    }
    text.append(name, {{Platform::AttributeName::BaselineOffset, 3.0}});

    Platform::ParagraphStyle style;
    style.lineBreakMode = Platform::LineBreakMode::TruncatingMiddle;
    // Set last, because the range from 0 to the length must take in the icon as well as the name.
    text.addAttribute(Platform::AttributeName::ParagraphStyle, QVariant::fromValue(style), 0, text.length());
    return text;
}

Platform::AttributedString fullNameWithGenderIcon(const Person* person)
{
    return fullNameWithGenderIconAndIncludeBirthDate(person, false);
}

void registerPersonGenderIcons()
{
    Platform::ClassObject* person = Platform::ClassRegistry::shared().mutableClassNamed(QStringLiteral("Person"));
    if (!person) return; // model classes not registered: nothing to extend
    // These keys tell when the value is out of date. The birth date is not among them because the
    // registered form leaves it out; a form with the date would need its key here.
    QStringList keys = Person::nameKeys();
    keys << QStringLiteral("marriedName") << QStringLiteral("isFemale");
    person->addComputedKey(
        QStringLiteral("fullNameWithGenderIcon"),
        [](const Platform::KeyValueCoding* object) -> QVariant {
            const auto* p = dynamic_cast<const Person*>(object);
            return p ? QVariant::fromValue(fullNameWithGenderIcon(p)) : QVariant();
        },
        keys, {coreDataPackageController_NameFormatUserDefaultsKey});
}

} // namespace PersonGenderIcons
