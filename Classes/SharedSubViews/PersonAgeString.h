#pragma once

#include "Platform/UI/AttributedString.h"

#include <optional>

class Person;

// A person's age as lists and widgets show it, with the death icon for the
// dead. Also reachable by key on every person as "attributedAgeStringWithIcon"
// (nil where there is no age), see registerPersonAgeString.
namespace PersonAgeString {

// None when the person's age (getPersonAgeIfBirthAndDeathEventPresent: the
// age at death, or today's age of a living person) is negative or not a
// number, and for null. Otherwise, for a person not living and when there is
// a death-event icon, that icon drawn into a new 16×16 image and attached as
// the file "EventIcon.png" holding its TIFF data; then the age text
// (DateParser::stringFromAge) 3 points above the baseline.
std::optional<Platform::AttributedString> attributedAgeStringWithIcon(const Person* person);

// Registers "attributedAgeStringWithIcon" on the "Person" class object (after
// the model classes); it follows the person's dates, "maxPersonAge" and the
// user's event pictures.
void registerPersonAgeString();

} // namespace PersonAgeString
