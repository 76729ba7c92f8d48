#pragma once

#include "Platform/UI/AttributedString.h"

class Person;

// A person's name as lists and widgets show it: the gender icon in front.
// Also reachable by key on every person as "fullNameWithGenderIcon" (family
// lists bind "man.fullNameWithGenderIcon"), see registerPersonGenderIcons.
namespace PersonGenderIcons {

// The gender icon as an attachment of 14×14 points, then a blank and the
// full name with the married name, followed, when includeBirthDate is set and
// the person has a birth date, by a blank and the birth date in parentheses;
// that text sits 3 points above the baseline. The whole string truncates in
// the middle. Empty for null.
Platform::AttributedString fullNameWithGenderIconAndIncludeBirthDate(const Person* person, bool includeBirthDate);
// The same without the birth date.
Platform::AttributedString fullNameWithGenderIcon(const Person* person);

// Registers "fullNameWithGenderIcon" on the "Person" class object (after the
// model classes); it follows the name keys, the married name, the gender and
// the name format.
void registerPersonGenderIcons();

} // namespace PersonGenderIcons
