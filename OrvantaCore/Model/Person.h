#pragma once

#include "OrvantaCore/Model/BaseObject.h"

#include <QString>

namespace Platform { class ManagedObjectContext; }

class Person;
using PersonRef = Platform::Ref<Person>;

// The parts of a person's (or an additional name's) name as stored.
struct PersonNameParts {
    QString firstName;
    QString nameMiddle;
    QString lastName;
    QString namePrefix;
    QString nameSuffix;
};

// A person of the tree: names and gender.
//
// Name formats. The integer stored under
// coreDataPackageController_NameFormatUserDefaultsKey (default 0) is read as
// three flags:
//   bit 0 (1): leave out the middle names ("nameMiddle");
//   bit 1 (2): leave out the title parts ("namePrefix" and "nameSuffix");
//   bit 2 (4): last name first, followed by a comma.
// So the formats are, for prefix "Dr.", first "John", middle "Paul", last
// "Smith", suffix "Jr.":
//   0  Dr. John Paul Smith Jr.        4  Smith, Dr. John Paul Jr.
//   1  Dr. John Smith Jr.             5  Smith, Dr. John Jr.
//   2  John Paul Smith                6  Smith, John Paul
//   3  John Smith                     7  Smith, John
// Any other value (negative, above 7, not a number) reads as 0. Parts are
// trimmed; empty and nil parts are left out together with their blank, and
// the comma appears only when there is a last name and something after it.
//
// The sorting form ("cached_fullNameForSorting") uses the format under
// coreDataPackageController_NameFormatForSortingUserDefaultsKey, falling back
// to the name format when that key has no value, and leaves out the prefix
// when coreDataPackageController_NameFormatForSortingIncludesNamePrefixUserDefaultsKey
// is NO (absent reads as YES).
//
// Caches. "cached_fullName" and "cached_fullNameForSorting" are stored so that
// fetches can search and sort by them in SQL. They follow every change of a
// name key (undo included, since undo sets the name key again). They do not
// follow a change of the format settings by themselves: whoever changes a
// format setting calls Person::updateAllCachedNames(context) for each open
// context, in the same pass (for example from its user-defaults observer).
// The computed key "fullName" and both caches declare the settings, so a list
// observing them per entity hears one notice for all persons at the end of
// that pass, when the caches are already fresh. The same call fills the
// caches of persons written without them (by an older store, say).
//
// Gender: "isFemale" (false: male). "genderIcon" answers the name of the
// gender's image (looked up in Resources/images by the views).
class AdditionalName;

class Person : public BaseObject {
public:
    // --- stored name keys
    QString firstName() const { return stringValue(QStringLiteral("firstName")); }
    void setFirstName(const QString& v) { setValueForKey(v, QStringLiteral("firstName")); }
    QString lastName() const { return stringValue(QStringLiteral("lastName")); }
    void setLastName(const QString& v) { setValueForKey(v, QStringLiteral("lastName")); }
    QString nameMiddle() const { return stringValue(QStringLiteral("nameMiddle")); }
    void setNameMiddle(const QString& v) { setValueForKey(v, QStringLiteral("nameMiddle")); }
    QString namePrefix() const { return stringValue(QStringLiteral("namePrefix")); }
    void setNamePrefix(const QString& v) { setValueForKey(v, QStringLiteral("namePrefix")); }
    QString nameSuffix() const { return stringValue(QStringLiteral("nameSuffix")); }
    void setNameSuffix(const QString& v) { setValueForKey(v, QStringLiteral("nameSuffix")); }
    QString marriedName() const { return stringValue(QStringLiteral("marriedName")); }
    void setMarriedName(const QString& v) { setValueForKey(v, QStringLiteral("marriedName")); }

    bool isFemale() const { return boolValue(QStringLiteral("isFemale")); }
    void setIsFemale(bool v) { setValueForKey(v, QStringLiteral("isFemale")); }
    // The Kekule (ancestor) number, or an invalid QVariant when none.
    QVariant kekule() const { return valueForKey(QStringLiteral("kekule")); }

    // --- display
    PersonNameParts nameParts() const;
    // The name in the current name format.
    QString fullName() const;
    // fullName, then the married name in parentheses when there is one that
    // differs from the last name: "Jane Smith (Miller)".
    QString fullNameWithMarriedName() const;
    // fullName (fullNameWithMarriedName) followed by " [n]" when the person
    // has a Kekule number.
    QString fullNameWithKekule() const;
    QString fullNameWithMarriedNameAndKekule() const;
    // The sorting form (see above).
    QString fullNameForSorting() const;

    QString genderIcon() const { return genderIconForGender(isFemale() ? 1 : 0); }
    // 1: female, anything else: male.
    static QString genderIconForGender(qint64 gender);

    // fullName followed by " (birth date)" when the person has a birth date
    // (the text as typed): "John Smith (12 May 1900)".
    QString fullNameWithBirthDateIfAvailable() const;
    // The decade of the readable birth date as text ("1900" for 1905, "-10"
    // for 5 BC); null without one. Lists group by it and sort the groups by
    // its number.
    QString birthDateDecadeString() const;
    // The image name of the person's standard small picture, by gender.
    QString defaultSmallPersonPicture() const;

    // --- FamilySearch
    QString familySearchID() const { return stringValue(QStringLiteral("familySearchID")); }
    void setFamilySearchID(const QString& v) { setValueForKey(v, QStringLiteral("familySearchID")); }
    // Linked to a FamilySearch person: a "familySearchID" that is not blank.
    bool isConnectedToFamilySearch() const;
    // The image name for lists ("FamilySearchListIcon"), null when not connected.
    QString isConnectedToFamilySearchIcon() const;
    // The FamilySearch IDs the user rejected as matches of this person
    // (stored "knownBadFamilySearchPersonMatches", a list of strings).
    QStringList knownBadFamilySearchPersonMatches() const;
    bool hasFamilySearchIDsMarkedAsBadPersonPatches() const;
    // Records a rejected match. The ID is trimmed; an empty ID or one already
    // recorded changes nothing and answers false.
    bool addFamilySearchIDToKnownBadPersonMatches(const QString& familySearchID);
    // Asked of the root person of a download: true when every person of the
    // person's tree (all persons of its context, itself included) is
    // connected to FamilySearch. False without a context.
    bool allPersonsInTreeConnectedToFamilySearch() const;

    // --- caches
    // Recomputes both caches; true when either changed.
    bool updateCachedNames();
    // Recomputes the caches of every person of the context; answers how many
    // persons changed.
    static qint64 updateAllCachedNames(Platform::ManagedObjectContext& context);

    // --- formatting, shared with additional names
    static QString formattedName(const PersonNameParts& parts, qint64 format);
    // fullName and fullNameForSorting of a person with these name parts, in
    // the current settings: what the caches hold (rows written without objects).
    static QString fullNameForParts(const PersonNameParts& parts);
    static QString fullNameForSortingForParts(PersonNameParts parts);
    // The current settings.
    static qint64 nameFormat();
    static qint64 nameFormatForSorting();
    static bool nameFormatForSortingIncludesNamePrefix();
    // The name keys that fullName and the caches derive from.
    static const QStringList& nameKeys();

    // Lists and menus show the person by the full name.
    QString objectDescription() const override { return fullName(); }

    // --- additional names
    // A new additional name of the type (null for a type outside 0...10 or
    // a person without a context). Spelled as its callers know it.
    Platform::Ref<AdditionalName> addAdditionName(qint64 type = 0);
    // Deletes one of the person's additional names; false for anything else.
    bool removeAdditionalName(Platform::ManagedObject* name);

    // No name, no event, fact, additional name or family, no notes, media or
    // citations.
    bool isEmpty() const override;
    // The birth date.
    QString dateStringForSearching() const override;

    void awakeFromInsert() override;

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override;

private:
    void writeCache(const QString& key, const QString& value, bool* changed);
};

// An additional name of a person (maiden, artist's, married, ...).
// "fullAdditionalName" is its name in the current name format.
//
// Types (stored "type", table "CoreAdditionalNames"): 0 maiden name, 1
// artist's name, 2 other, 3 married name, 4 double-barrelled name, 5 family
// name, 6 name variation, 7 nickname, 8 adoptive name, 9 formal name, 10
// religious name.
class AdditionalName : public BaseObject {
public:
    QString fullAdditionalName() const;
    QString objectDescription() const override { return fullAdditionalName(); }

    qint64 type() const { return integerValue(QStringLiteral("type")); }
    // Types outside 0...10 are refused (nothing changes).
    void setType(qint64 type);
    QString typeString() const { return typeStringForType(type()); }
    // The localised name of a type; null outside 0...10.
    static QString typeStringForType(qint64 type);
    static QList<qint64> allTypes();

    // No name part.
    bool isEmpty() const override;
};
