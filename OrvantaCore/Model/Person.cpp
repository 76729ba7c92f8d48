/*
 * Builds the names of persons from five name parts and a bit-coded format in the user defaults,
 * one form for display and one for sorting, and stores both in cached attributes. A write to a
 * name part passes through applyValueForKey, which stores it and then recomputes the caches; after
 * a change of the format settings, updateAllCachedNames has to go over the persons of a context.
 * Additional names use the same formatter but are formatted on demand. The registration function
 * publishes the methods as computed keys, together with the keys and settings their results depend
 * on, so those lists must change along with the methods.
 */
#include "OrvantaCore/Model/Person.h"

#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"

namespace PersonNames {

const QString cachedFullNameKey = QStringLiteral("cached_fullName");
const QString cachedFullNameForSortingKey = QStringLiteral("cached_fullNameForSorting");

// Bits of the name format.
constexpr qint64 withoutMiddleNames = 1;
constexpr qint64 withoutPrefixAndSuffix = 2;
constexpr qint64 lastNameFirst = 4;
// All three bits set: 1 + 2 + 4. A new bit has to raise this limit too, since validFormat turns
// anything above it into 0.
constexpr qint64 highestFormat = 7;

// The fallback serves only a value that is unset or not a number. A number outside 0 to 7 becomes
// 0, the full name in reading order, and not the fallback: with a fallback of 4, an unset value
// gives 4 but a stored 9 gives 0.
qint64 validFormat(const QVariant& value, qint64 fallback)
{
    bool ok = false;
    const qint64 format = value.toLongLong(&ok);
    if (!value.isValid() || !ok) return fallback;
    return format >= 0 && format <= highestFormat ? format : 0;
}

// Blank parts are dropped here, so that joining the list with spaces never leaves a double,
// leading or trailing space.
void appendPart(QStringList& parts, const QString& part)
{
    const QString trimmed = part.trimmed();
    if (!trimmed.isEmpty()) parts << trimmed;
}

// Takes the common base class because Person and AdditionalName are unrelated types that store the
// same five keys. The keys read here must match Person::nameKeys(), or a change of a part would
// not refresh what is derived from it.
PersonNameParts partsOf(const BaseObject* object)
{
    PersonNameParts parts;
    parts.firstName = object->stringValue(QStringLiteral("firstName"));
    parts.nameMiddle = object->stringValue(QStringLiteral("nameMiddle"));
    parts.lastName = object->stringValue(QStringLiteral("lastName"));
    parts.namePrefix = object->stringValue(QStringLiteral("namePrefix"));
    parts.nameSuffix = object->stringValue(QStringLiteral("nameSuffix"));
    return parts;
}

// Gives null when the object is of another class; the computed keys below then answer with an
// invalid QVariant.
template <class T>
const T* asModel(const Platform::KeyValueCoding* object)
{
    return dynamic_cast<const T*>(object);
}

} // namespace PersonNames

// ---------------------------------------------------------------- formatting

const QStringList& Person::nameKeys()
{
    // One list with several uses: it decides which writes refresh the caches, which keys the
    // computed names depend on, and which parts the isEmpty methods look at. The married name is
    // left out because neither cached name contains it.
    static const QStringList keys{QStringLiteral("firstName"), QStringLiteral("nameMiddle"), QStringLiteral("lastName"),
                                  QStringLiteral("namePrefix"), QStringLiteral("nameSuffix")};
    return keys;
}

qint64 Person::nameFormat()
{
    return PersonNames::validFormat(
        Platform::UserDefaults::standardUserDefaults()->objectForKey(coreDataPackageController_NameFormatUserDefaultsKey), 0);
}

// Sorting follows the display format until it has a setting of its own. With a display format of 1
// and no sorting setting the result is 1; a sorting setting out of range gives 0 and not 1.
qint64 Person::nameFormatForSorting()
{
    return PersonNames::validFormat(Platform::UserDefaults::standardUserDefaults()->objectForKey(
                                        coreDataPackageController_NameFormatForSortingUserDefaultsKey),
                                    nameFormat());
}

bool Person::nameFormatForSortingIncludesNamePrefix()
{
    const QVariant value = Platform::UserDefaults::standardUserDefaults()->objectForKey(
        coreDataPackageController_NameFormatForSortingIncludesNamePrefixUserDefaultsKey);
    // Unset counts as yes. The setting matters only while the sorting format keeps prefixes: with
    // bit 2 set, formattedName leaves the prefix out anyway.
    return value.isValid() ? value.toBool() : true;
}

// Puts the parts together without reading any setting, so callers choose the format. For Dr. /
// Anna / Maria / Berg / Jr., format 0 gives "Dr. Anna Maria Berg Jr.", format 4 gives "Berg, Dr.
// Anna Maria Jr." and format 7 gives "Berg, Anna". If all parts are blank, the result is empty.
QString Person::formattedName(const PersonNameParts& parts, qint64 format)
{
    // Callers may pass any number; one out of range is treated as 0 before its bits are read.
    format = PersonNames::validFormat(format, 0);
    const bool middle = !(format & PersonNames::withoutMiddleNames);
    const bool titles = !(format & PersonNames::withoutPrefixAndSuffix);

    QStringList given; // everything but the last name, in reading order
    if (titles) PersonNames::appendPart(given, parts.namePrefix);
    PersonNames::appendPart(given, parts.firstName);
    if (middle) PersonNames::appendPart(given, parts.nameMiddle);
    const QString last = parts.lastName.trimmed();
    // Kept apart from the given names because its place depends on the order: after the last name
    // in reading order, after the given names when the last name leads.
    const QString suffix = titles ? parts.nameSuffix.trimmed() : QString();

    if (format & PersonNames::lastNameFirst) {
        QStringList rest = given;
        if (!suffix.isEmpty()) rest << suffix;
        const QString tail = rest.join(QLatin1Char(' '));
        // The comma appears only between two non-empty halves, so a person with just a first name
        // gets "Anna" and one with just a last name gets "Berg".
        if (last.isEmpty()) return tail;
        return tail.isEmpty() ? last : last + QStringLiteral(", ") + tail;
    }
    QStringList all = given;
    if (!last.isEmpty()) all << last;
    if (!suffix.isEmpty()) all << suffix;
    return all.join(QLatin1Char(' '));
}

PersonNameParts Person::nameParts() const
{
    return PersonNames::partsOf(this);
}

QString Person::fullNameForParts(const PersonNameParts& parts)
{
    return formattedName(parts, nameFormat());
}

// Takes the parts by value, since the prefix may be cleared: the caller's parts stay as they were.
QString Person::fullNameForSortingForParts(PersonNameParts parts)
{
    if (!nameFormatForSortingIncludesNamePrefix()) parts.namePrefix.clear();
    return formattedName(parts, nameFormatForSorting());
}

QString Person::fullName() const
{
    return fullNameForParts(nameParts());
}

QString Person::fullNameForSorting() const
{
    return fullNameForSortingForParts(nameParts());
}

// Adds the married name in brackets, as in "Anna Berg (Holm)". It is left out when blank or equal
// to the last name; both are trimmed first, but the comparison is case-sensitive.
QString Person::fullNameWithMarriedName() const
{
    const QString name = fullName();
    const QString married = marriedName().trimmed();
    if (married.isEmpty() || married == lastName().trimmed()) return name;
    if (name.isEmpty()) return QStringLiteral("(") + married + QStringLiteral(")");
    return name + QStringLiteral(" (") + married + QStringLiteral(")");
}

namespace PersonNames {

// Appends the number in square brackets, as in "Anna Berg [5]". An unset, non-numeric, zero or
// negative number leaves the name unchanged, and a nameless person shows the tag alone.
QString withKekule(const QString& name, const QVariant& kekule)
{
    bool ok = false;
    const qint64 number = kekule.toLongLong(&ok);
    if (!kekule.isValid() || !ok || number <= 0) return name;
    const QString tag = QStringLiteral("[") + QString::number(number) + QStringLiteral("]");
    return name.isEmpty() ? tag : name + QLatin1Char(' ') + tag;
}

} // namespace PersonNames

QString Person::fullNameWithKekule() const
{
    return PersonNames::withKekule(fullName(), kekule());
}

QString Person::fullNameWithMarriedNameAndKekule() const
{
    return PersonNames::withKekule(fullNameWithMarriedName(), kekule());
}

// Only 1 selects the female icon; any other number gives the male one.
QString Person::genderIconForGender(qint64 gender)
{
    return gender == 1 ? QStringLiteral("GenderFemale") : QStringLiteral("GenderMale");
}

// ---------------------------------------------------------------- birth date and pictures

QString Person::fullNameWithBirthDateIfAvailable() const
{
    const QString name = fullName();
    // Uses the cached text of the birth date, so no event is loaded to build the name.
    const QString birth = stringValue(QStringLiteral("cached_birthDate")).trimmed();
    if (birth.isEmpty()) return name;
    const QString tag = QStringLiteral("(") + birth + QStringLiteral(")");
    return name.isEmpty() ? tag : name + QLatin1Char(' ') + tag;
}

// Gives the first year of the decade as text, or an empty string without a valid cached date. 1987
// gives "1980". Integer division cuts towards zero, so negative years add 9 first: -5 gives -(14 /
// 10) * 10 = -10, and -11 gives -(20 / 10) * 10 = -20.
QString Person::birthDateDecadeString() const
{
    const QDateTime birth = valueForKey(QStringLiteral("cached_birthDateAsDate")).toDateTime();
    if (!birth.isValid()) return QString();
    // The year is read in UTC, so that a date close to New Year falls into the same decade
    // whatever the computer's time zone.
    const int year = birth.toUTC().date().year();
    // Round towards the earlier decade, before the year 1 as well.
    const int decade = (year >= 0 ? year / 10 : -((-year + 9) / 10)) * 10;
    return QString::number(decade);
}

QString Person::defaultSmallPersonPicture() const
{
    return isFemale() ? QStringLiteral("DefaultSmallPersonPictureFemale") : QStringLiteral("DefaultSmallPersonPictureMale");
}

// ---------------------------------------------------------------- FamilySearch

namespace PersonNames {
const QString knownBadMatchesKey = QStringLiteral("knownBadFamilySearchPersonMatches");
const QString familySearchIDKey = QStringLiteral("familySearchID");
} // namespace PersonNames

// An identifier of nothing but spaces counts as not connected.
bool Person::isConnectedToFamilySearch() const
{
    return !familySearchID().trimmed().isEmpty();
}

QString Person::isConnectedToFamilySearchIcon() const
{
    return isConnectedToFamilySearch() ? QStringLiteral("FamilySearchListIcon") : QString();
}

// An unset attribute gives an empty list, and empty entries are skipped. As
// addFamilySearchIDToKnownBadPersonMatches starts from this result, such entries also vanish from
// the stored list at the next addition.
QStringList Person::knownBadFamilySearchPersonMatches() const
{
    QStringList ids;
    for (const QVariant& v : valueForKey(PersonNames::knownBadMatchesKey).toList()) {
        const QString id = v.toString();
        if (!id.isEmpty()) ids.append(id);
    }
    return ids;
}

bool Person::hasFamilySearchIDsMarkedAsBadPersonPatches() const
{
    return !knownBadFamilySearchPersonMatches().isEmpty();
}

// Returns true only if the list has changed: a blank identifier, one already listed or a deleted
// person gives false. The identifier is trimmed before the comparison, so " AB1 " is a duplicate
// of "AB1".
bool Person::addFamilySearchIDToKnownBadPersonMatches(const QString& familySearchID)
{
    const QString id = familySearchID.trimmed();
    if (id.isEmpty() || isDeleted()) return false;
    QStringList ids = knownBadFamilySearchPersonMatches();
    if (ids.contains(id)) return false;
    ids.append(id);
    // The attribute holds the list as a single value, so an addition writes the whole list back.
    setValueForKey(QVariant(ids), PersonNames::knownBadMatchesKey);
    return true;
}

// Stops at the first person without an identifier. Deleted persons are passed over, a person
// outside a context gives false, and a fetch that finds nobody to check gives true.
bool Person::allPersonsInTreeConnectedToFamilySearch() const
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return false;
    for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")))) {
        auto* person = dynamic_cast<Person*>(object.get());
        if (person && !person->isDeleted() && !person->isConnectedToFamilySearch()) return false;
    }
    return true;
}

// ---------------------------------------------------------------- caches

void Person::writeCache(const QString& key, const QString& value, bool* changed)
{
    // The validity test tells an unset cache from an empty one. An invalid QVariant also converts
    // to an empty string, so without the test a nameless person's cache would stay unset.
    const QVariant current = primitiveValueForKey(key);
    if (current.isValid() && current.toString() == value) return;
    // Observers hear it; undo does not record it (undoing the name change
    // recomputes the cache).
    changeValueForKey(key, [&] { setPrimitiveValue(value, key); });
    *changed = true;
}

// Both calls share one flag, which writeCache sets but never clears, so the result is true if
// either cache changed.
bool Person::updateCachedNames()
{
    bool changed = false;
    writeCache(PersonNames::cachedFullNameKey, fullName(), &changed);
    writeCache(PersonNames::cachedFullNameForSortingKey, fullNameForSorting(), &changed);
    return changed;
}

// Meant for a change of the format settings, which no write to a person announces. The result
// counts persons, not caches: someone whose two caches both change adds 1, and someone whose names
// come out the same adds 0 and is not written.
qint64 Person::updateAllCachedNames(Platform::ManagedObjectContext& context)
{
    qint64 count = 0;
    const QList<Platform::ManagedObjectRef> persons = context.executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")));
    for (const Platform::ManagedObjectRef& object : persons) {
        auto* person = dynamic_cast<Person*>(object.get());
        if (person && !person->isDeleted() && person->updateCachedNames()) ++count;
    }
    return count;
}

void Person::awakeFromInsert()
{
    // The base class goes first; after that the caches are filled, so that a new person has set
    // values there even before a name is entered.
    BaseObject::awakeFromInsert();
    updateCachedNames();
}

void Person::applyValueForKey(const QVariant& value, const QString& key)
{
    // The value has to be stored first, because updateCachedNames reads the parts back from the
    // object and would otherwise cache the old name. The cache keys are not among the name keys,
    // so writing them cannot set off another round.
    BaseObject::applyValueForKey(value, key);
    if (nameKeys().contains(key) && !isDeleted()) updateCachedNames();
}

// ---------------------------------------------------------------- additional names

QString AdditionalName::fullAdditionalName() const
{
    return Person::formattedName(PersonNames::partsOf(this), Person::nameFormat());
}

void AdditionalName::setType(qint64 type)
{
    // Types run from 0 to 10, the same range addAdditionName accepts; any other value is ignored
    // and the old type stays.
    if (type < 0 || type > 10) return;
    setValueForKey(type, QStringLiteral("type"));
}

QString AdditionalName::typeStringForType(qint64 type)
{
    return EventCatalogue::additionalNameTypeStringForType(type);
}

QList<qint64> AdditionalName::allTypes()
{
    return EventCatalogue::allAdditionalNameTypes();
}

// Looks at the name parts only: a record with a type and a person but blank names is still empty.
bool AdditionalName::isEmpty() const
{
    for (const QString& key : Person::nameKeys())
        if (entity() && entity()->property(key) && !valueForKey(key).toString().trimmed().isEmpty()) return false;
    return true;
}

// ---------------------------------------------------------------- additional names and emptiness of persons

Platform::Ref<AdditionalName> Person::addAdditionName(qint64 type)
{
    // Everything is checked before the insertion, so a refused call leaves no new record in the
    // context. The caller gets an empty reference instead.
    if (type < 0 || type > 10 || !managedObjectContext() || isDeleted()) return {};
    Platform::ManagedObjectRef made = managedObjectContext()->insertNewObject(QStringLiteral("AdditionalName"));
    auto* name = dynamic_cast<AdditionalName*>(made.get());
    if (!name) return {};
    name->setValueForKey(type, QStringLiteral("type"));
    name->setObjectForKey(this, QStringLiteral("person"));
    return Platform::Ref<AdditionalName>(name);
}

bool Person::removeAdditionalName(Platform::ManagedObject* name)
{
    auto* n = dynamic_cast<AdditionalName*>(name);
    // Only a live additional name of this very person is deleted. Null or an object of another
    // class fails the cast and gives false as well.
    if (!n || n->isDeleted() || n->objectForKey(QStringLiteral("person")).get() != this || !managedObjectContext())
        return false;
    return managedObjectContext()->deleteObject(n);
}

// A person is empty without any name part, any related record from the list below, and any notes,
// media or citations. The married name and the stored identifiers are not among the keys checked
// here. A new relation that should count belongs both in this list and in the dependencies of
// "isEmpty" in registerPersonClasses.
bool Person::isEmpty() const
{
    for (const QString& key : nameKeys())
        if (!valueForKey(key).toString().trimmed().isEmpty()) return false;
    static const QString relations[] = {QStringLiteral("events"), QStringLiteral("facts"), QStringLiteral("additionalNames"),
                                        QStringLiteral("familiesAsMan"), QStringLiteral("familiesAsWoman"),
                                        QStringLiteral("childRelations")};
    for (const QString& key : relations)
        if (countForKey(key) > 0) return false;
    return !hasNotesMediaOrCitations();
}

QString Person::dateStringForSearching() const
{
    return stringValue(QStringLiteral("cached_birthDate"));
}

// ---------------------------------------------------------------- registration

void registerPersonClasses()
{
    using PersonNames::asModel;
    const QStringList& names = Person::nameKeys();
    const QStringList formatSetting{coreDataPackageController_NameFormatUserDefaultsKey};
    // The display format belongs here too, because nameFormatForSorting falls back to it when
    // sorting has no format of its own.
    const QStringList sortingSettings{coreDataPackageController_NameFormatUserDefaultsKey,
                                      coreDataPackageController_NameFormatForSortingUserDefaultsKey,
                                      coreDataPackageController_NameFormatForSortingIncludesNamePrefixUserDefaultsKey};
    QStringList withMarried = names;
    withMarried << QStringLiteral("marriedName");
    QStringList withKekule = names;
    withKekule << QStringLiteral("kekule");
    QStringList withMarriedAndKekule = withMarried;
    withMarriedAndKekule << QStringLiteral("kekule");

    Platform::ClassObject* person = registerModelClass<Person>(QStringLiteral("Person"));
    // Turns a const method of Person into the getter of a computed key. The method pointer is
    // captured by value, so the getter remains usable after this function has returned.
    auto string = [](auto method) {
        return [method](const Platform::KeyValueCoding* object) -> QVariant {
            const Person* p = asModel<Person>(object);
            return p ? QVariant((p->*method)()) : QVariant();
        };
    };
    person->addComputedKey(QStringLiteral("fullName"), string(&Person::fullName), names, formatSetting);
    person->addComputedKey(QStringLiteral("fullNameWithMarriedName"), string(&Person::fullNameWithMarriedName), withMarried,
                           formatSetting);
    person->addComputedKey(QStringLiteral("fullNameWithKekule"), string(&Person::fullNameWithKekule), withKekule,
                           formatSetting);
    person->addComputedKey(QStringLiteral("fullNameWithMarriedNameAndKekule"),
                           string(&Person::fullNameWithMarriedNameAndKekule), withMarriedAndKekule, formatSetting);
    person->addComputedKey(QStringLiteral("genderIcon"), string(&Person::genderIcon), {QStringLiteral("isFemale")});
    person->addComputedKey(QStringLiteral("fullNameWithBirthDateIfAvailable"),
                           string(&Person::fullNameWithBirthDateIfAvailable),
                           names + QStringList{QStringLiteral("cached_birthDate")}, formatSetting);
    // Has its own getter because a missing decade must be an invalid QVariant; the shared wrapper
    // would pass on an empty string as a value. The icon key below does the same.
    person->addComputedKey(QStringLiteral("birthDateDecadeString"),
                           [](const Platform::KeyValueCoding* object) -> QVariant {
                               const Person* p = asModel<Person>(object);
                               const QString decade = p ? p->birthDateDecadeString() : QString();
                               return decade.isEmpty() ? QVariant() : QVariant(decade);
                           },
                           {QStringLiteral("cached_birthDateAsDate")});
    person->addComputedKey(QStringLiteral("defaultSmallPersonPicture"), string(&Person::defaultSmallPersonPicture),
                           {QStringLiteral("isFemale")});
    person->addComputedKey(QStringLiteral("isConnectedToFamilySearch"),
                           [](const Platform::KeyValueCoding* object) -> QVariant {
                               const Person* p = asModel<Person>(object);
                               return p ? QVariant(p->isConnectedToFamilySearch()) : QVariant();
                           },
                           {PersonNames::familySearchIDKey});
    person->addComputedKey(QStringLiteral("isConnectedToFamilySearchIcon"),
                           [](const Platform::KeyValueCoding* object) -> QVariant {
                               const Person* p = asModel<Person>(object);
                               const QString icon = p ? p->isConnectedToFamilySearchIcon() : QString();
                               return icon.isEmpty() ? QVariant() : QVariant(icon);
                           },
                           {PersonNames::familySearchIDKey});
    person->addComputedKey(QStringLiteral("hasFamilySearchIDsMarkedAsBadPersonPatches"),
                           [](const Platform::KeyValueCoding* object) -> QVariant {
                               const Person* p = asModel<Person>(object);
                               return p ? QVariant(p->hasFamilySearchIDsMarkedAsBadPersonPatches()) : QVariant();
                           },
                           {PersonNames::knownBadMatchesKey});
    // The caches change with the names (written by the person itself) and with
    // the settings (rewritten by updateAllCachedNames in the same pass).
    person->setKeyPathsForValuesAffectingKey(PersonNames::cachedFullNameKey, names);
    person->setSettingsAffectingKey(PersonNames::cachedFullNameKey, formatSetting);
    person->setKeyPathsForValuesAffectingKey(PersonNames::cachedFullNameForSortingKey, names);
    person->setSettingsAffectingKey(PersonNames::cachedFullNameForSortingKey, sortingSettings);
    person->setKeyPathsForValuesAffectingKey(QStringLiteral("objectDescription"), names);
    person->setSettingsAffectingKey(QStringLiteral("objectDescription"), formatSetting);

    Platform::ClassObject* additionalName = registerModelClass<AdditionalName>(QStringLiteral("AdditionalName"));
    additionalName->addComputedKey(
        QStringLiteral("fullAdditionalName"),
        [](const Platform::KeyValueCoding* object) -> QVariant {
            const AdditionalName* n = asModel<AdditionalName>(object);
            return n ? QVariant(n->fullAdditionalName()) : QVariant();
        },
        names, formatSetting);
    additionalName->setKeyPathsForValuesAffectingKey(QStringLiteral("objectDescription"), names);
    additionalName->addComputedKey(QStringLiteral("typeString"),
                                   [](const Platform::KeyValueCoding* object) -> QVariant {
                                       const AdditionalName* n = asModel<AdditionalName>(object);
                                       return n ? QVariant(n->typeString()) : QVariant();
                                   },
                                   {QStringLiteral("type")});
    additionalName->setKeyPathsForValuesAffectingKey(QStringLiteral("isEmpty"), names);
    // Mirrors the name parts and relations that Person::isEmpty reads, so that observers of
    // "isEmpty" hear of a change in any of them.
    person->setKeyPathsForValuesAffectingKey(QStringLiteral("isEmpty"),
                                             names + QStringList{QStringLiteral("events"), QStringLiteral("facts"),
                                                                 QStringLiteral("additionalNames"), QStringLiteral("familiesAsMan"),
                                                                 QStringLiteral("familiesAsWoman"), QStringLiteral("childRelations")});
    person->setKeyPathsForValuesAffectingKey(QStringLiteral("dateStringForSearching"), {QStringLiteral("cached_birthDate")});
    additionalName->setSettingsAffectingKey(QStringLiteral("objectDescription"), formatSetting);
}
