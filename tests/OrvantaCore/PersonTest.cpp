/*
 * Checks the values Person derives from its stored parts: formatted, labelled and sorting names,
 * the cached copies of names, gender icons, birth decades and the FamilySearch state. The two
 * PersonNames tests call static functions with plain data, while the PersonTest ones insert
 * objects into the context that TreeFixture supplies. Values are mostly read by key, so key lookup
 * is tested together with the method behind it. Name formats come from the shared user defaults:
 * computed names follow a changed setting at the next read, but cached names wait for
 * Person::updateAllCachedNames. Tests that count notices or undo steps call Testing::advance(0)
 * first, so that pending work is delivered before the count.
 */
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include "TreeFixture.h"

using namespace Platform;

namespace PersonTestSupport {

// The settings store the tests write name formats to. Person consults it when it builds a name, so
// a new format shows on the next read without touching the person.
UserDefaults* defaults() { return UserDefaults::standardUserDefaults(); }

// Adds a person factory and two cache readers to the tree fixture, whose context member the tests
// use directly.
class PersonTest : public TreeFixture {
protected:
    // Inserts a person through the context, so it takes part in saving, undo and notices, and then
    // sets the five name parts. Note the argument order: last comes before middle. Omitted parts
    // are written as null strings, which the formatter leaves out.
    Ref<Person> person(const QString& first, const QString& last, const QString& middle = QString(),
                       const QString& prefix = QString(), const QString& suffix = QString())
    {
        ManagedObjectRef object = context->insertNewObject(QStringLiteral("Person"));
        Ref<Person> p(dynamic_cast<Person*>(object.get()));
        // EXPECT and an early return are used because ASSERT macros work only in functions that
        // return void. The cast gives null if the model does not create a Person for this entity
        // name.
        EXPECT_TRUE(p);
        if (!p) return p;
        p->setFirstName(first);
        p->setLastName(last);
        p->setNameMiddle(middle);
        p->setNamePrefix(prefix);
        p->setNameSuffix(suffix);
        return p;
    }

    // Reads the stored cache by key instead of calling fullName(), so a cache that was not
    // refreshed shows up as a mismatch.
    static QString cached(const Ref<Person>& p) { return p->valueForKey(QStringLiteral("cached_fullName")).toString(); }
    static QString cachedForSorting(const Ref<Person>& p)
    {
        return p->valueForKey(QStringLiteral("cached_fullNameForSorting")).toString();
    }

};

// The initialiser order is first, middle, last, prefix, suffix. This differs from person(), which
// takes the last name second.
const PersonNameParts fullParts{QStringLiteral("John"), QStringLiteral("Paul"), QStringLiteral("Smith"),
                                QStringLiteral("Dr."), QStringLiteral("Jr.")};

} // namespace PersonTestSupport

using PersonTestSupport::PersonTest;

// The formats 0 to 7 behave like three switches added together: 1 drops the middle name, 2 drops
// prefix and suffix, 4 puts the last name in front with a comma. Format 6 is 4 + 2, so the full
// parts give "Smith, John Paul"; format 5 is 4 + 1 and gives "Smith, Dr. John Jr.".
TEST(PersonNames, FormatsWithAndWithoutEachPart)
{
    using PersonTestSupport::fullParts;
    PersonNameParts noMiddle = fullParts;
    noMiddle.nameMiddle = QString();
    PersonNameParts onlyLast{QString(), QString(), QStringLiteral("Smith"), QString(), QString()};
    // With no last name there is nothing to put in front, so formats 0 and 4 must give the same
    // text, without a leading comma.
    PersonNameParts noLast{QStringLiteral("John"), QStringLiteral("Paul"), QString(), QString(), QStringLiteral("Jr.")};
    PersonNameParts blanks{QStringLiteral("  John "), QStringLiteral("   "), QStringLiteral(" Smith"), QStringLiteral(""),
                           QStringLiteral(" ")};
    // Format 0 still shows the titles alone, whereas format 3 drops them and leaves an empty
    // string.
    PersonNameParts titlesOnly{QString(), QString(), QString(), QStringLiteral("Dr."), QStringLiteral("Jr.")};

    struct Case {
        PersonNameParts parts;
        qint64 format;
        const char* expected;
    } cases[] = {
        {fullParts, 0, "Dr. John Paul Smith Jr."},
        {fullParts, 1, "Dr. John Smith Jr."},
        {fullParts, 2, "John Paul Smith"},
        {fullParts, 3, "John Smith"},
        {fullParts, 4, "Smith, Dr. John Paul Jr."},
        {fullParts, 5, "Smith, Dr. John Jr."},
        {fullParts, 6, "Smith, John Paul"},
        {fullParts, 7, "Smith, John"},
        {fullParts, 8, "Dr. John Paul Smith Jr."},  // unknown formats read as 0
        {fullParts, -1, "Dr. John Paul Smith Jr."},
        {noMiddle, 0, "Dr. John Smith Jr."},
        {noMiddle, 4, "Smith, Dr. John Jr."},
        {onlyLast, 0, "Smith"},
        {onlyLast, 4, "Smith"},                      // no dangling comma
        {noLast, 0, "John Paul Jr."},
        {noLast, 4, "John Paul Jr."},
        {blanks, 0, "John Smith"},                   // trimmed, blank parts dropped
        {blanks, 4, "Smith, John"},
        {titlesOnly, 0, "Dr. Jr."},
        {titlesOnly, 3, ""},
        {PersonNameParts{}, 0, ""},
        {PersonNameParts{}, 4, ""},
    };
    // The rows share one assertion, so the format is added to the message to help tell which row
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(Person::formattedName(c.parts, c.format), QString::fromUtf8(c.expected)) << "format " << c.format;
}

// Gender 1 gives the female icon; the out-of-range value 7 falls back to the male icon, as 0 does.
TEST(PersonNames, GenderIcons)
{
    EXPECT_EQ(Person::genderIconForGender(0), QStringLiteral("GenderMale"));
    EXPECT_EQ(Person::genderIconForGender(1), QStringLiteral("GenderFemale"));
    EXPECT_EQ(Person::genderIconForGender(7), QStringLiteral("GenderMale"));
}

// The same person is read again after each settings change, which shows that fullName is computed
// from the current format and not kept from the first read.
TEST_F(PersonTest, FullNameFollowsTheNameFormatSetting)
{
    Ref<Person> p = person(QStringLiteral("John"), QStringLiteral("Smith"), QStringLiteral("Paul"), QStringLiteral("Dr."),
                           QStringLiteral("Jr."));
    EXPECT_EQ(p->valueForKey(QStringLiteral("fullName")).toString(), QStringLiteral("Dr. John Paul Smith Jr."));
    PersonTestSupport::defaults()->setInteger(7, coreDataPackageController_NameFormatUserDefaultsKey);
    EXPECT_EQ(p->valueForKey(QStringLiteral("fullName")).toString(), QStringLiteral("Smith, John"));
    EXPECT_EQ(p->valueForKey(QStringLiteral("objectDescription")).toString(), QStringLiteral("Smith, John"));
    // A setting that is not a number must not break the display: it reads as format 0, the full
    // form.
    PersonTestSupport::defaults()->setObject(QStringLiteral("garbage"), coreDataPackageController_NameFormatUserDefaultsKey);
    EXPECT_EQ(p->fullName(), QStringLiteral("Dr. John Paul Smith Jr."));

    // Nil parts (never set, or set to nil) are left out like empty ones.
    ManagedObjectRef bare = context->insertNewObject(QStringLiteral("Person"));
    // Qt treats a null and an empty string as equal, so this accepts either form of an empty name.
    EXPECT_EQ(bare->valueForKey(QStringLiteral("fullName")).toString(), QString());
    bare->setValueForKey(QStringLiteral("Anna"), QStringLiteral("firstName"));
    // An invalid QVariant is how nil is passed by key.
    bare->setValueForKey(QVariant(), QStringLiteral("lastName"));
    EXPECT_EQ(bare->valueForKey(QStringLiteral("fullName")).toString(), QStringLiteral("Anna"));
}

// Covers the labels added after a name: the married name in round brackets and the kekule number
// in square ones. A married name is trimmed and is left out when it is empty or equals the last
// name. A number that is nil or 0 adds no brackets, so " Miller " with 12 gives "Jane Smith
// (Miller) [12]", but with 0 it would end at "(Miller)".
TEST_F(PersonTest, MarriedNameKekuleAndGenderKeys)
{
    Ref<Person> p = person(QStringLiteral("Jane"), QStringLiteral("Smith"));
    struct Case {
        const char* married;
        QVariant kekule;
        const char* withMarried;
        const char* withMarriedAndKekule;
    } cases[] = {
        {"", QVariant(), "Jane Smith", "Jane Smith"},
        {"Miller", QVariant(), "Jane Smith (Miller)", "Jane Smith (Miller)"},
        {" Miller ", QVariant(qint64(12)), "Jane Smith (Miller)", "Jane Smith (Miller) [12]"},
        {"Smith", QVariant(qint64(3)), "Jane Smith", "Jane Smith [3]"}, // same as the last name: not repeated
        {"Miller", QVariant(qint64(0)), "Jane Smith (Miller)", "Jane Smith (Miller)"},
    };
    // One person serves all rows, so each pass writes both keys, even when empty or nil, to clear
    // what the previous row left.
    for (const auto& c : cases) {
        p->setMarriedName(QString::fromUtf8(c.married));
        p->setValueForKey(c.kekule, QStringLiteral("kekule"));
        EXPECT_EQ(p->valueForKey(QStringLiteral("fullNameWithMarriedName")).toString(), QString::fromUtf8(c.withMarried));
        EXPECT_EQ(p->valueForKey(QStringLiteral("fullNameWithMarriedNameAndKekule")).toString(),
                  QString::fromUtf8(c.withMarriedAndKekule));
    }
    // The married name "Miller" is still set from the last row, so this also shows that
    // fullNameWithKekule leaves it out.
    p->setValueForKey(qint64(5), QStringLiteral("kekule"));
    EXPECT_EQ(p->valueForKey(QStringLiteral("fullNameWithKekule")).toString(), QStringLiteral("Jane Smith [5]"));

    // Without a first or last name the brackets stand alone, with no space before them.
    ManagedObjectRef unnamed = context->insertNewObject(QStringLiteral("Person"));
    unnamed->setValueForKey(QStringLiteral("Miller"), QStringLiteral("marriedName"));
    EXPECT_EQ(unnamed->valueForKey(QStringLiteral("fullNameWithMarriedName")).toString(), QStringLiteral("(Miller)"));

    // Per-object observers of the derived keys hear the keys they derive from.
    QStringList heard;
    QObject owner;
    for (const char* key : {"genderIcon", "fullNameWithMarriedName"})
        p->addObserver(&owner, QString::fromLatin1(key), 0,
                       [&](KeyValueCoding*, const QString& keyPath, const KeyValueChange&) { heard << keyPath; });
    EXPECT_EQ(p->valueForKey(QStringLiteral("genderIcon")).toString(), QStringLiteral("GenderMale"));
    p->setIsFemale(true);
    EXPECT_EQ(p->valueForKey(QStringLiteral("genderIcon")).toString(), QStringLiteral("GenderFemale"));
    // Comparing the whole list checks the number of notices too: the gender change is reported
    // once, and the observer of the married name hears nothing.
    EXPECT_EQ(heard, QStringList{QStringLiteral("genderIcon")});
    heard.clear();
    p->setMarriedName(QStringLiteral("Berg"));
    EXPECT_EQ(heard, QStringList{QStringLiteral("fullNameWithMarriedName")});
}

// The sorting name has its own format and its own prefix switch. While no sorting format is set it
// falls back to the display format, which is why the first check already shows format 4.
TEST_F(PersonTest, SortingFormFollowsItsOwnSettings)
{
    Ref<Person> p = person(QStringLiteral("John"), QStringLiteral("Smith"), QStringLiteral("Paul"), QStringLiteral("von"),
                           QStringLiteral("Jr."));
    // Without a sorting format, the name format is used.
    PersonTestSupport::defaults()->setInteger(4, coreDataPackageController_NameFormatUserDefaultsKey);
    EXPECT_EQ(p->fullNameForSorting(), QStringLiteral("Smith, von John Paul Jr."));
    PersonTestSupport::defaults()->setInteger(6, coreDataPackageController_NameFormatForSortingUserDefaultsKey);
    EXPECT_EQ(p->fullNameForSorting(), QStringLiteral("Smith, John Paul"));
    PersonTestSupport::defaults()->setInteger(5, coreDataPackageController_NameFormatForSortingUserDefaultsKey);
    EXPECT_EQ(p->fullNameForSorting(), QStringLiteral("Smith, von John Jr."));
    // This switch removes just the prefix: format 5 goes from "Smith, von John Jr." to "Smith,
    // John Jr.", and the suffix stays.
    PersonTestSupport::defaults()->setBool(false, coreDataPackageController_NameFormatForSortingIncludesNamePrefixUserDefaultsKey);
    EXPECT_EQ(p->fullNameForSorting(), QStringLiteral("Smith, John Jr."));
    EXPECT_EQ(p->fullName(), QStringLiteral("Smith, von John Paul Jr.")); // the display form keeps the prefix
}

// The cached names must follow each change of a name part, whether it comes from an edit, undo or
// redo, yet must not add undo steps. Otherwise one user edit would need several undos.
TEST_F(PersonTest, CachesFollowEditsUndoAndRedoWithoutUndoOfTheirOwn)
{
    UndoManager undo;
    context->setUndoManager(&undo);
    Ref<Person> p = person(QStringLiteral("John"), QStringLiteral("Smith"));
    EXPECT_EQ(cached(p), QStringLiteral("John Smith"));
    EXPECT_EQ(cachedForSorting(p), QStringLiteral("John Smith"));
    ASSERT_TRUE(context->save());
    Testing::advance(0);
    // Inserting the person and setting its names registered undo actions. They are cleared so that
    // the count below covers the edit alone.
    undo.removeAllActions();

    // Observers of a cache hear it change.
    int heard = 0;
    QObject owner;
    p->addObserver(&owner, QStringLiteral("cached_fullName"), 0,
                   [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++heard; });

    undo.beginUndoGrouping();
    p->setFirstName(QStringLiteral("Jack"));
    undo.endUndoGrouping();
    Testing::advance(0);
    EXPECT_EQ(cached(p), QStringLiteral("Jack Smith"));
    // The number of notices per edit is left open; what matters is that the observer hears of the
    // change at all.
    EXPECT_GE(heard, 1);
    // One step for the first name. A second one here would mean that the cache refresh had been
    // recorded as well.
    EXPECT_EQ(undo.undoCount(), 1);

    undo.undo();
    EXPECT_EQ(p->firstName(), QStringLiteral("John"));
    // Undo restores the first name, and both caches must follow without any call from the test.
    EXPECT_EQ(cached(p), QStringLiteral("John Smith"));
    EXPECT_EQ(cachedForSorting(p), QStringLiteral("John Smith"));
    undo.redo();
    EXPECT_EQ(cached(p), QStringLiteral("Jack Smith"));

    // A name part set to nil drops out of the caches.
    p->setValueForKey(QVariant(), QStringLiteral("firstName"));
    EXPECT_EQ(cached(p), QStringLiteral("Smith"));

    // The caches are stored: a fresh context finds them in SQL.
    ASSERT_TRUE(context->save());
    // The person and the old context are let go before the file is opened again, so the result
    // comes from the saved store and not from objects in memory.
    p = Ref<Person>();
    context.reset();
    ManagedObjectContext reopened(orvantaModel());
    ASSERT_TRUE(reopened.openStore(path(), ManagedObjectContext::OpenMode::OpenExisting));
    // The predicate names the cached key itself, so it can match only if the refreshed text
    // "Smith" was written by the save.
    const auto found = reopened.executeFetchRequest(FetchRequest(
        QStringLiteral("Person"), Predicate::predicateWithFormat(QStringLiteral("cached_fullName == %@"), {QStringLiteral("Smith")})));
    EXPECT_EQ(found.size(), 1);
}

// Follows the notices sent to an observer of the whole Person entity. A name edit is reported per
// object, while a settings change is reported once for all persons, and only after the caches hold
// the new text.
TEST_F(PersonTest, FormatChangeGivesOneNoticeForAllPersonsAfterTheCachesAreRefreshed)
{
    Ref<Person> a = person(QStringLiteral("John"), QStringLiteral("Smith"));
    Ref<Person> b = person(QStringLiteral("Anna"), QStringLiteral("Berg"), QString(), QStringLiteral("Dr."));
    // Lets the notices about the inserts pass before the observer is added, so the counts below
    // start with the edit.
    Testing::advance(0);

    QList<EntityChanges> notices;
    QStringList sortingAtNotice;
    QObject owner;
    context->addEntityObserver(&owner, QStringLiteral("Person"),
                               {QStringLiteral("fullName"), QStringLiteral("cached_fullNameForSorting")},
                               [&](const EntityChanges& changes) {
                                   notices << changes;
                                   // Copies the caches at the moment of delivery. Reading them
                                   // after the test's own calls could not show whether the refresh
                                   // came before the notice.
                                   sortingAtNotice = {cachedForSorting(a), cachedForSorting(b)};
                               });

    // A name edit reaches the list as a change of the object's derived keys.
    b->setNameMiddle(QStringLiteral("Maria"));
    Testing::advance(0);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_FALSE(notices[0].allObjects);
    ASSERT_EQ(notices[0].objects.size(), 1);
    EXPECT_EQ(notices[0].objects[0].get(), b.get());
    // The keys list runs parallel to the objects list: entry 0 holds the changed keys of object 0.
    // A middle name affects both observed keys.
    EXPECT_EQ(notices[0].keys[0], (QSet<QString>{QStringLiteral("fullName"), QStringLiteral("cached_fullNameForSorting")}));
    notices.clear();

    // The format changes; the caller refreshes the caches in the same pass.
    PersonTestSupport::defaults()->setInteger(4, coreDataPackageController_NameFormatUserDefaultsKey);
    // The result counts persons, not cached values: both caches of both persons change, yet it is
    // 2. No sorting format is set, so format 4 reaches the sorting cache too.
    EXPECT_EQ(Person::updateAllCachedNames(*context), 2);
    EXPECT_EQ(Person::updateAllCachedNames(*context), 0); // nothing left to refresh
    Testing::advance(0);
    ASSERT_EQ(notices.size(), 1);
    // For a settings change the object list stays empty and the keys are in allObjectsKeys, so a
    // receiver has to look at allObjects before it reads objects. The two refreshed persons add no
    // notices of their own.
    EXPECT_TRUE(notices[0].allObjects);
    EXPECT_TRUE(notices[0].objects.isEmpty());
    EXPECT_EQ(notices[0].allObjectsKeys,
              (QSet<QString>{QStringLiteral("fullName"), QStringLiteral("cached_fullNameForSorting")}));
    EXPECT_EQ(sortingAtNotice, (QStringList{QStringLiteral("Smith, John"), QStringLiteral("Berg, Dr. Anna Maria")}));
    EXPECT_EQ(cached(a), QStringLiteral("Smith, John"));
    notices.clear();

    // The prefix setting reaches only keys that depend on it.
    PersonTestSupport::defaults()->setBool(false, coreDataPackageController_NameFormatForSortingIncludesNamePrefixUserDefaultsKey);
    // Just one person changes, because only Anna has a prefix: her sorting form goes from "Berg,
    // Dr. Anna Maria" to "Berg, Anna Maria". John's text stays the same and is not counted.
    EXPECT_EQ(Person::updateAllCachedNames(*context), 1);
    Testing::advance(0);
    ASSERT_EQ(notices.size(), 1);
    // fullName is missing from the set because the display form does not depend on this switch.
    EXPECT_EQ(notices[0].allObjectsKeys, QSet<QString>{QStringLiteral("cached_fullNameForSorting")});
    EXPECT_EQ(cachedForSorting(b), QStringLiteral("Berg, Anna Maria"));
    EXPECT_EQ(cached(b), QStringLiteral("Berg, Dr. Anna Maria"));
}

// An additional name is an object of its own that is formatted with the same setting as the
// person's name.
TEST_F(PersonTest, AdditionalNamesUseTheNameFormat)
{
    Ref<Person> p = person(QStringLiteral("Jane"), QStringLiteral("Smith"));
    ManagedObjectRef name = context->insertNewObject(QStringLiteral("AdditionalName"));
    name->setValueForKey(QStringLiteral("Jane"), QStringLiteral("firstName"));
    name->setValueForKey(QStringLiteral("Miller"), QStringLiteral("lastName"));
    // Setting the person on the name also makes it appear in the person's additionalNames, which
    // the key path below relies on.
    name->setObjectForKey(p.get(), QStringLiteral("person"));
    EXPECT_EQ(name->valueForKey(QStringLiteral("fullAdditionalName")).toString(), QStringLiteral("Jane Miller"));
    PersonTestSupport::defaults()->setInteger(7, coreDataPackageController_NameFormatUserDefaultsKey);
    // The key path collects one value per additional name into a list. value(0) returns an invalid
    // variant for an empty list, so a missing link fails the comparison instead of reading out of
    // range.
    EXPECT_EQ(p->valueForKeyPath(QStringLiteral("additionalNames.fullAdditionalName")).toList().value(0).toString(),
              QStringLiteral("Miller, Jane"));
}

// ---------------------------------------------------------------- birth date display and decades

TEST_F(PersonTest, BirthDateNameAndDecadeFollowTheBirthDate)
{
    struct Case {
        const char* birth;      // written by key; null: none
        const char* labelled;   // fullNameWithBirthDateIfAvailable
        const char* decade;     // birthDateDecadeString; null: nil
    };
    const Case cases[] = {
        {nullptr, "John Smith", nullptr},
        {"12 May 1905", "John Smith (12 May 1905)", "1900"},
        {"1899", "John Smith (1899)", "1890"},
        {"1 Jan 1910", "John Smith (1 Jan 1910)", "1910"},
        {"no date at all", "John Smith (no date at all)", nullptr},   // shown as typed, but no decade
    };
    for (const Case& c : cases) {
        // A null pointer cannot be printed as text, so the row without a date gets a name of its
        // own in the trace.
        SCOPED_TRACE(c.birth ? c.birth : "none");
        // Each row gets a new person, so no date carries over from the row before.
        Ref<Person> p = person(QStringLiteral("John"), QStringLiteral("Smith"));
        if (c.birth) p->setValueForKey(QString::fromLatin1(c.birth), QStringLiteral("birthDate"));
        EXPECT_EQ(p->valueForKey(QStringLiteral("fullNameWithBirthDateIfAvailable")).toString(), QString::fromLatin1(c.labelled));
        // Kept as a variant because nil and an empty string would look the same once converted to
        // text, and a missing decade must be nil.
        const QVariant decade = p->valueForKey(QStringLiteral("birthDateDecadeString"));
        if (c.decade) EXPECT_EQ(decade.toString(), QString::fromLatin1(c.decade));
        else EXPECT_FALSE(decade.isValid());
    }

    // A person without a name still shows the date.
    Ref<Person> nameless = person(QString(), QString());
    nameless->setValueForKey(QStringLiteral("1850"), QStringLiteral("birthDate"));
    EXPECT_EQ(nameless->fullNameWithBirthDateIfAvailable(), QStringLiteral("(1850)"));
}

// The label depends on the date and on the name, so a change to either must reach its observers.
TEST_F(PersonTest, BirthDateNameIsObservableThroughDateAndNameChanges)
{
    Ref<Person> p = person(QStringLiteral("Ann"), QStringLiteral("Lee"));
    QObject owner;
    QStringList heard;
    p->addObserver(&owner, QStringLiteral("fullNameWithBirthDateIfAvailable"), 0,
                   [&](KeyValueCoding* o, const QString& key, const KeyValueChange&) { heard << o->valueForKey(key).toString(); });
    p->setValueForKey(QStringLiteral("3 Mar 1921"), QStringLiteral("birthDate"));
    p->setFirstName(QStringLiteral("Anna"));
    ASSERT_FALSE(heard.isEmpty());
    // The list is searched, not compared as a whole, so extra notices are allowed. Only the last
    // entry is fixed, since it must show both changes.
    EXPECT_TRUE(heard.contains(QStringLiteral("Ann Lee (3 Mar 1921)")));
    EXPECT_EQ(heard.last(), QStringLiteral("Anna Lee (3 Mar 1921)"));

    // The decade follows the same change.
    QStringList decades;
    p->addObserver(&owner, QStringLiteral("birthDateDecadeString"), 0,
                   [&](KeyValueCoding* o, const QString& key, const KeyValueChange&) { decades << o->valueForKey(key).toString(); });
    p->setValueForKey(QStringLiteral("1948"), QStringLiteral("birthDate"));
    ASSERT_FALSE(decades.isEmpty());
    EXPECT_EQ(decades.last(), QStringLiteral("1940"));
}

// Checks that each gender has a picture and that the two differ, without tying the test to the
// picture names.
TEST_F(PersonTest, DefaultSmallPictureByGender)
{
    Ref<Person> p = person(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const QString male = p->valueForKey(QStringLiteral("defaultSmallPersonPicture")).toString();
    p->setIsFemale(true);
    const QString female = p->valueForKey(QStringLiteral("defaultSmallPersonPicture")).toString();
    EXPECT_FALSE(male.isEmpty());
    EXPECT_FALSE(female.isEmpty());
    EXPECT_NE(male, female);
}

// ---------------------------------------------------------------- FamilySearch

TEST_F(PersonTest, ConnectionToFamilySearchFollowsTheID)
{
    Ref<Person> p = person(QStringLiteral("Ann"), QStringLiteral("Lee"));
    QObject owner;
    int heard = 0;
    p->addObserver(&owner, QStringLiteral("isConnectedToFamilySearchIcon"), 0,
                   [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++heard; });

    const struct {
        const char* id;
        bool connected;
    } cases[] = {{nullptr, false}, {"", false}, {"   ", false}, {"KWCB-1QX", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id ? c.id : "nil");
        p->setValueForKey(c.id ? QVariant(QString::fromLatin1(c.id)) : QVariant(), QStringLiteral("familySearchID"));
        EXPECT_EQ(p->valueForKey(QStringLiteral("isConnectedToFamilySearch")).toBool(), c.connected);
        const QVariant icon = p->valueForKey(QStringLiteral("isConnectedToFamilySearchIcon"));
        // No icon may be reported as nil or as an empty string; both count as not connected.
        EXPECT_EQ(icon.isValid() && !icon.toString().isEmpty(), c.connected);
    }
    // There are four writes but three notices are enough, because the first one sets nil where no
    // ID was set before.
    EXPECT_GE(heard, 3);
}

// Adding a rejected ID returns true only when the list grew. IDs are trimmed before they are
// compared and stored, so " BBBB-222 " is kept as "BBBB-222" and the plain form is then refused as
// a duplicate.
TEST_F(PersonTest, RejectedMatchesRefuseEmptyAndDuplicateIDsAndSurviveReopening)
{
    Ref<Person> p = person(QStringLiteral("Ann"), QStringLiteral("Lee"));
    EXPECT_FALSE(p->hasFamilySearchIDsMarkedAsBadPersonPatches());
    EXPECT_FALSE(p->addFamilySearchIDToKnownBadPersonMatches(QString()));
    EXPECT_FALSE(p->addFamilySearchIDToKnownBadPersonMatches(QStringLiteral("   ")));
    EXPECT_FALSE(p->hasFamilySearchIDsMarkedAsBadPersonPatches());

    EXPECT_TRUE(p->addFamilySearchIDToKnownBadPersonMatches(QStringLiteral("AAAA-111")));
    EXPECT_TRUE(p->addFamilySearchIDToKnownBadPersonMatches(QStringLiteral(" BBBB-222 ")));
    EXPECT_FALSE(p->addFamilySearchIDToKnownBadPersonMatches(QStringLiteral("AAAA-111")));
    EXPECT_FALSE(p->addFamilySearchIDToKnownBadPersonMatches(QStringLiteral("BBBB-222")));
    EXPECT_EQ(p->knownBadFamilySearchPersonMatches(), (QStringList{QStringLiteral("AAAA-111"), QStringLiteral("BBBB-222")}));
    EXPECT_TRUE(p->valueForKey(QStringLiteral("hasFamilySearchIDsMarkedAsBadPersonPatches")).toBool());

    // The ID string is taken while the person is still held, as it is the means to find the same
    // person again after reopening.
    const QString id = p->objectIDString();
    p = nullptr;
    reopen();
    Ref<Person> again(dynamic_cast<Person*>(context->objectForID(id).get()));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->knownBadFamilySearchPersonMatches(), (QStringList{QStringLiteral("AAAA-111"), QStringLiteral("BBBB-222")}));
    // The duplicate check must also work against the list read back from the store, not just
    // against IDs added in this session.
    EXPECT_FALSE(again->addFamilySearchIDToKnownBadPersonMatches(QStringLiteral("AAAA-111")));
}

// The answer covers the persons in the context, related or not: Bob is never linked to Ann, yet he
// turns her result to false until he has an ID.
TEST_F(PersonTest, AllPersonsInTreeConnectedOnlyWhenEveryPersonHasAnID)
{
    Ref<Person> root = person(QStringLiteral("Ann"), QStringLiteral("Lee"));
    root->setFamilySearchID(QStringLiteral("ROOT-001"));
    EXPECT_TRUE(root->allPersonsInTreeConnectedToFamilySearch());

    Ref<Person> other = person(QStringLiteral("Bob"), QStringLiteral("Lee"));
    EXPECT_FALSE(root->allPersonsInTreeConnectedToFamilySearch()) << "an unconnected person anywhere in the tree counts";
    other->setFamilySearchID(QStringLiteral("OTHR-002"));
    EXPECT_TRUE(root->allPersonsInTreeConnectedToFamilySearch());

    // This person has no ID and would make the result false. The deletion is not saved, so the
    // check must already skip persons whose deletion is still pending.
    Ref<Person> third = person(QStringLiteral("Cy"), QStringLiteral("Lee"));
    ASSERT_TRUE(context->deleteObject(third.get()));
    EXPECT_TRUE(root->allPersonsInTreeConnectedToFamilySearch()) << "deleted persons do not count";
}
