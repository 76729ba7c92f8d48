/*
 * Checks how life events drive the dates, ages and living state read from persons and families.
 * The tests attach events to an owner, then edit, retype, move, delete or undo them, and read the
 * outcome through PersonDates and FamilyDates, through value keys, or from the stored cached_
 * values. Those cached values are the state that the different routes of change have in common, so
 * each route must leave them matching the events. Objects live in the context supplied by
 * TreeFixture, and a test that reopens the store carries object ids across and looks the objects
 * up again.
 */
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/Event.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "TreeFixture.h"

#include <cmath>

using Platform::ManagedObjectRef;
using Platform::Ref;

namespace {

// Types are looked up by key, so the tests depend on the catalogue's key strings and not on its
// numbers.
qint64 personType(const char* key)
{
    return EventCatalogue::eventTypeForKey(EventKind::Person, QString::fromLatin1(key));
}

// A full date n years before today, as the user would type it.
QString yearsAgo(int years, int extraDays = 0)
{
    // Counted in UTC, like the dates the tests compare with. A negative extraDays moves the date
    // further back: yearsAgo(42, -3) is a birthday that was reached three days ago, so the person
    // is already 42.
    const QDate d = QDateTime::currentDateTimeUtc().date().addYears(-years).addDays(extraDays);
    return DateParser::stringFromDate(QDateTime(d, QTime(0, 0), Qt::UTC), QStringLiteral("d MMM yyyy"));
}

QDateTime utc(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
}

} // namespace

// Helpers for building persons with events. They work on BaseObject because that is what the
// PersonDates functions are given here.
class EventTest : public TreeFixture {
protected:
    Ref<BaseObject> newPerson()
    {
        ManagedObjectRef o = context->insertNewObject(QStringLiteral("Person"));
        return Ref<BaseObject>(dynamic_cast<BaseObject*>(o.get()));
    }

    // The event belongs to the person before its type and date are set, so both setters run on an
    // attached event and have to update the person's cached dates. An empty date string makes an
    // undated event.
    EventRef addEvent(BaseObject* person, const char* key, const QString& date)
    {
        EventRef e = PersonDates::createNewPersonEvent(person);
        e->setType(personType(key));
        e->setDate(date);
        return e;
    }

    // Reads the stored cache value itself and not the derived key such as birthDate, so a test can
    // tell whether the cache was really written or cleared.
    static QVariant cached(const BaseObject* p, const char* key) { return p->primitiveValueForKey(QString::fromLatin1(key)); }
};

// Type and key are two views of the same value, while dateAsDate, hasValidDate and the description
// are worked out from the date text. "ABT 1900" counts as valid and reads as 1 January 1900, yet
// the description keeps the text as typed.
TEST_F(EventTest, EventKeysFollowTypeAndDate)
{
    Ref<BaseObject> p = newPerson();
    EventRef e = addEvent(p.get(), "_PersonEvent_Birth", QStringLiteral("ABT 1900"));
    EXPECT_TRUE(dynamic_cast<PersonEvent*>(e.get()));
    EXPECT_EQ(dynamic_cast<PersonEvent*>(e.get())->person().get(), p.get());
    EXPECT_EQ(e->eventKey(), QStringLiteral("_PersonEvent_Birth"));
    EXPECT_EQ(e->valueForKey(QStringLiteral("dateAsDate")).toDateTime(), utc(1900, 1, 1));
    EXPECT_TRUE(e->valueForKey(QStringLiteral("hasValidDate")).toBool());
    const QString birthName = EventCatalogue::localizedNameForType(EventKind::Person, personType("_PersonEvent_Birth"));
    EXPECT_EQ(e->valueForKey(QStringLiteral("objectDescription")).toString(), birthName + QStringLiteral(" (ABT 1900)"));

    // Text the parser can't read is accepted by the setter, but the event then has no date value.
    e->setDate(QStringLiteral("sometime"));
    EXPECT_FALSE(e->hasValidDate());
    EXPECT_FALSE(e->valueForKey(QStringLiteral("dateAsDate")).isValid());
    // Without date text the description is the bare type name, with no empty brackets after it.
    e->setDate(QString());
    EXPECT_EQ(e->objectDescription(), birthName);

    // Natural order follows the type, not the date.
    EventRef burial = addEvent(p.get(), "_PersonEvent_Burial", QStringLiteral("1800"));
    // The birth has no date at this point and the burial is dated 1800, yet the birth must still
    // sort first.
    EXPECT_LT(e->valueForKey(QStringLiteral("naturalSortingOrder")).toInt(),
              burial->valueForKey(QStringLiteral("naturalSortingOrder")).toInt());
    e->setEventKey(QStringLiteral("_PersonEvent_Death"));
    EXPECT_EQ(e->type(), personType("_PersonEvent_Death"));
    // The unknown key must leave the death type from the line above in place, not reset it.
    e->setEventKey(QStringLiteral("_PersonEvent_NoSuchThing"));   // ignored
    EXPECT_EQ(e->type(), personType("_PersonEvent_Death"));

    // The search goes by the current type: the first event was created as a birth but is a death
    // by now, so no birth is found any more.
    EXPECT_EQ(PersonDates::firstEventOfType(p.get(), personType("_PersonEvent_Burial")).get(), burial.get());
    EXPECT_FALSE(PersonDates::firstEventOfType(p.get(), personType("_PersonEvent_Birth")));
}

// Follows one person's cached dates through a chain of edits. The steps build on each other: the
// christening stays in place throughout and takes over again whenever no dated birth is left.
TEST_F(EventTest, CachesFollowEventEditsAndSurviveReopening)
{
    Ref<BaseObject> p = newPerson();
    // A person without events has no value at all, which is different from an empty string.
    EXPECT_FALSE(cached(p.get(), "cached_birthDate").isValid());
    EXPECT_FALSE(p->valueForKey(QStringLiteral("birthDate")).isValid());

    // A christening stands in for a missing birth date; a dated birth wins.
    addEvent(p.get(), "_PersonEvent_Christening", QStringLiteral("3 Feb 1900"));
    EXPECT_EQ(PersonDates::birthDate(p.get()), QStringLiteral("3 Feb 1900"));
    // A birth without a date must not hide the christening, so the birth date stays at 3 Feb 1900
    // until the birth gets its own date.
    EventRef birth = addEvent(p.get(), "_PersonEvent_Birth", QString());
    EXPECT_EQ(PersonDates::birthDate(p.get()), QStringLiteral("3 Feb 1900"));
    birth->setDate(QStringLiteral("1 Feb 1900"));
    EXPECT_EQ(p->valueForKey(QStringLiteral("birthDate")).toString(), QStringLiteral("1 Feb 1900"));
    // The text and the parsed date are cached separately. "1 Feb 1900" is kept as typed and also
    // stored as midnight UTC of that day.
    EXPECT_EQ(cached(p.get(), "cached_birthDateAsDate").toDateTime(), utc(1900, 2, 1));

    // A burial stands in for death; an unreadable date is kept as text only.
    EventRef burial = addEvent(p.get(), "_PersonEvent_Burial", QStringLiteral("after the war"));
    EXPECT_EQ(cached(p.get(), "cached_deathDate").toString(), QStringLiteral("after the war"));
    EXPECT_FALSE(cached(p.get(), "cached_deathDateAsDate").isValid());

    // Changing the type away from birth drops it.
    birth->setType(personType("_PersonEvent_Occupation"));
    EXPECT_EQ(PersonDates::birthDate(p.get()), QStringLiteral("3 Feb 1900"));
    // Once the text can be read, the date cache fills too: "1950" becomes 1 January 1950.
    burial->setDate(QStringLiteral("1950"));
    EXPECT_EQ(PersonDates::deathDateAsDate(p.get()), utc(1950, 1, 1));

    // The id is all that is carried over the reopening. The person is then fetched from the new
    // context, and the cached_ keys are read to show that the values reached the store.
    const qint64 id = p->objectID();
    reopen();
    ManagedObjectRef again = context->objectWithID(id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->valueForKey(QStringLiteral("cached_birthDate")).toString(), QStringLiteral("3 Feb 1900"));
    EXPECT_EQ(again->valueForKey(QStringLiteral("cached_deathDateAsDate")).toDateTime(), utc(1950, 1, 1));
}

// Covers events that arrive, leave or change owner, where both the old and the new owner need
// fresh caches. The facts at the end follow the same ownership rule.
TEST_F(EventTest, CachesFollowAdditionsRemovalsAndMoves)
{
    Ref<BaseObject> p = newPerson();
    Ref<BaseObject> other = newPerson();
    EventRef death = addEvent(p.get(), "_PersonEvent_Death", QStringLiteral("5 May 1960"));
    EXPECT_EQ(PersonDates::deathDate(p.get()), QStringLiteral("5 May 1960"));

    // Removing an event that belongs elsewhere changes nothing.
    EXPECT_FALSE(PersonDates::removePersonEvent(other.get(), death.get()));
    // A refused removal has to be free of side effects, so the event and the date are checked
    // again after both refusals.
    EXPECT_FALSE(PersonDates::removePersonEvent(p.get(), nullptr));
    EXPECT_FALSE(death->isDeleted());
    EXPECT_EQ(PersonDates::deathDate(p.get()), QStringLiteral("5 May 1960"));

    // Moving the event moves the date.
    death->setObjectForKey(other.get(), QStringLiteral("person"));
    EXPECT_TRUE(PersonDates::deathDate(p.get()).isEmpty());
    EXPECT_EQ(PersonDates::deathDate(other.get()), QStringLiteral("5 May 1960"));

    ASSERT_TRUE(PersonDates::removePersonEvent(other.get(), death.get()));
    EXPECT_TRUE(death->isDeleted());
    // A deleted event can still be held by a reference; its type then reads as -1.
    EXPECT_EQ(death->type(), -1);
    // Both caches have to go. If only the text were cleared, the parsed date would still give a
    // death to a person who has no events left.
    EXPECT_FALSE(cached(other.get(), "cached_deathDate").isValid());
    EXPECT_FALSE(cached(other.get(), "cached_deathDateAsDate").isValid());
    EXPECT_TRUE(PersonDates::events(other.get()).isEmpty());

    // Facts.
    Ref<PersonFact> fact = PersonDates::createNewPersonFact(p.get());
    ASSERT_TRUE(fact);
    fact->setType(EventCatalogue::factTypeForKey(QStringLiteral("_PersonFact_EyeColor")));
    fact->setValue(QStringLiteral("blue"));
    EXPECT_EQ(fact->person().get(), p.get());
    EXPECT_EQ(fact->valueForKey(QStringLiteral("factKey")).toString(), QStringLiteral("_PersonFact_EyeColor"));
    // The description is the localized type name and the value joined by a colon, here ending in
    // ": blue".
    EXPECT_EQ(fact->objectDescription(), fact->localizedFactTypeString() + QStringLiteral(": blue"));
    // As with events, only the person who owns the fact can remove it. The refusal must leave it
    // in place for the removal that follows.
    EXPECT_FALSE(PersonDates::removePersonFact(other.get(), fact.get()));
    EXPECT_TRUE(PersonDates::removePersonFact(p.get(), fact.get()));
    EXPECT_EQ(p->countForKey(QStringLiteral("facts")), 0);
}

// Changes made from the person's side of the relationship, and deletions
// straight through the context, keep the caches right as well.
TEST_F(EventTest, CachesFollowThePersonsSideAndPlainDeletion)
{
    Platform::UndoManager undo;
    context->setUndoManager(&undo);
    Ref<BaseObject> p = newPerson();
    Ref<BaseObject> other = newPerson();
    EventRef birth = addEvent(other.get(), "_PersonEvent_Birth", QStringLiteral("3 Mar 1901"));
    ASSERT_TRUE(context->save());
    Testing::advance(0);
    // The undo stack is emptied after the setup has been saved, so the undo further down can only
    // reach the tested deletion and not the creation of the persons.
    undo.removeAllActions();

    // An event has one person, so adding it to this person's events takes it away from the other
    // one, whose birth date must become empty.
    p->addObject(birth.get(), QStringLiteral("events"));
    EXPECT_EQ(PersonDates::birthDate(p.get()), QStringLiteral("3 Mar 1901"));
    EXPECT_TRUE(PersonDates::birthDate(other.get()).isEmpty());
    // Taking the event out of the relationship leaves it without an owner but does not delete it,
    // which is why the same object can be added again two lines later.
    p->removeObject(birth.get(), QStringLiteral("events"));
    EXPECT_TRUE(PersonDates::birthDate(p.get()).isEmpty());
    p->addObject(birth.get(), QStringLiteral("events"));
    Testing::advance(0);

    // The group holds nothing but the deletion, so a single undo brings back the event together
    // with its link to the person.
    undo.beginUndoGrouping();
    ASSERT_TRUE(context->deleteObject(birth.get()));
    undo.endUndoGrouping();
    EXPECT_TRUE(PersonDates::birthDate(p.get()).isEmpty());
    undo.undo();
    EXPECT_FALSE(birth->isDeleted());
    EXPECT_EQ(PersonDates::birthDate(p.get()), QStringLiteral("3 Mar 1901"));
    // The parsed date has to return along with the text, since undo must restore both caches.
    EXPECT_EQ(cached(p.get(), "cached_birthDateAsDate").toDateTime(), utc(1901, 3, 3));
}

// Undo and redo change events without going through the calls that made the edit, so the caches
// must follow the restored state by themselves. The edit, the removal and the addition each get a
// group of their own, so one undo takes back exactly one of them.
TEST_F(EventTest, CachesFollowUndoAndRedo)
{
    Platform::UndoManager undo;
    context->setUndoManager(&undo);
    Ref<BaseObject> p = newPerson();
    EventRef birth = addEvent(p.get(), "_PersonEvent_Birth", QStringLiteral("1 Jan 1900"));
    ASSERT_TRUE(context->save());
    Testing::advance(0);
    undo.removeAllActions();

    // Counts notices for the derived key birthDate, which the test never sets directly: the edit
    // is made on the event.
    int heard = 0;
    QObject owner;
    p->addObserver(&owner, QStringLiteral("birthDate"), 0,
                   [&](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) { ++heard; });

    undo.beginUndoGrouping();
    birth->setDate(QStringLiteral("2 Jan 1900"));
    undo.endUndoGrouping();
    // At least one notice is required. More than one per edit is allowed, as text and date caches
    // may both lead to one.
    EXPECT_GE(heard, 1);
    undo.undo();
    EXPECT_EQ(PersonDates::birthDate(p.get()), QStringLiteral("1 Jan 1900"));
    EXPECT_EQ(PersonDates::birthDateAsDate(p.get()), utc(1900, 1, 1));
    undo.redo();
    EXPECT_EQ(PersonDates::birthDate(p.get()), QStringLiteral("2 Jan 1900"));

    // Removal, undone and redone twice over.
    undo.beginUndoGrouping();
    ASSERT_TRUE(PersonDates::removePersonEvent(p.get(), birth.get()));
    undo.endUndoGrouping();
    EXPECT_TRUE(PersonDates::birthDate(p.get()).isEmpty());
    // The second round shows that the restored event is still fully connected: it can be removed
    // and restored again. Each round ends with a redo, so the event is gone after the loop.
    for (int round = 0; round < 2; ++round) {
        undo.undo();
        EXPECT_FALSE(birth->isDeleted());
        // A removed event reads as type -1, so undo has to restore the type as well, or the event
        // would not count as a birth.
        EXPECT_EQ(birth->type(), personType("_PersonEvent_Birth"));
        EXPECT_EQ(PersonDates::birthDate(p.get()), QStringLiteral("2 Jan 1900")) << round;
        undo.redo();
        EXPECT_TRUE(PersonDates::birthDate(p.get()).isEmpty()) << round;
    }

    // Undoing an addition.
    undo.beginUndoGrouping();
    EventRef death = addEvent(p.get(), "_PersonEvent_Death", QStringLiteral("1970"));
    undo.endUndoGrouping();
    EXPECT_EQ(PersonDates::deathDate(p.get()), QStringLiteral("1970"));
    undo.undo();
    EXPECT_TRUE(PersonDates::deathDate(p.get()).isEmpty());
}

// A person is living when there is a birth date, no death event, and an age below the limit. The
// limit is 100 unless the setting gives a usable one.
TEST_F(EventTest, IsLivingFollowsDeathEventsAndMaxPersonAge)
{
    struct Case {
        const char* name;
        int bornYearsAgo;   // -1: no birth date
        bool deathEvent;    // an undated death event
        QVariant maxAge;    // the setting; invalid: absent
        bool living;
    };
    // The limit itself no longer counts as living: 99 is below 100 and passes, 100 does not. A
    // setting of 50 rules out someone aged 60, and 120 lets someone aged 110 through. With -3 the
    // limit falls back to 100, so 90 is living.
    const Case cases[] = {
        {"young", 30, false, QVariant(), true},
        {"no birth date", -1, false, QVariant(), false},
        {"died, undated", 30, true, QVariant(), false},
        {"just under 100", 99, false, QVariant(), true},
        {"exactly 100", 100, false, QVariant(), false},
        {"lower limit", 60, false, QVariant(50), false},
        {"higher limit", 110, false, QVariant(120), true},
        {"nonsense limit reads as 100", 90, false, QVariant(-3), true},
    };
    auto* defaults = Platform::UserDefaults::standardUserDefaults();
    for (const Case& c : cases) {
        // The setting outlives a single pass of the loop, so each case either writes it or removes
        // it. Otherwise the limit of one case would decide the next.
        if (c.maxAge.isValid())
            defaults->setObject(c.maxAge, MaxPersonAgeUserDefaultsKey);
        else
            defaults->removeObjectForKey(MaxPersonAgeUserDefaultsKey);
        Ref<BaseObject> p = newPerson();
        if (c.bornYearsAgo >= 0) addEvent(p.get(), "_PersonEvent_Birth", yearsAgo(c.bornYearsAgo));
        // The death event carries no date on purpose: its mere presence ends the living state.
        if (c.deathEvent) addEvent(p.get(), "_PersonEvent_Death", QString());
        EXPECT_EQ(PersonDates::isLiving(p.get()), c.living) << c.name;
        EXPECT_EQ(p->valueForKey(QStringLiteral("isLiving")).toBool(), c.living) << c.name;
    }
}

// Walks one person through the edge cases of age: no birth, a leap-day birth, no death event,
// partial dates and a death before the birth. Numeric functions answer "no age" with a negative
// number and the display key with an invalid value, so callers must test for it before use.
TEST_F(EventTest, AgesAtTheEdges)
{
    Ref<BaseObject> p = newPerson();
    // No birth: no age at all.
    EXPECT_LT(PersonDates::ageAtDate(p.get(), utc(1950, 1, 1)), 0);
    EXPECT_LT(PersonDates::getPersonAgeIfBirthAndDeathEventPresent(p.get()), 0);
    EXPECT_FALSE(p->valueForKey(QStringLiteral("displayPersonAge")).isValid());
    EXPECT_FALSE(PersonDates::projectedDeathDateAsDate(p.get(), false).isValid());

    EventRef birth = addEvent(p.get(), "_PersonEvent_Birth", QStringLiteral("29 Feb 1904"));
    // A leap-day birthday falls on 28 February in other years.
    EXPECT_LT(PersonDates::ageAtDate(p.get(), utc(1905, 2, 27)), 1.0);
    // 27 February 1905 is 364 days after the birth, so the age is just short of one, about 0.997,
    // and reaches exactly 1.0 a day later.
    EXPECT_GT(PersonDates::ageAtDate(p.get(), utc(1905, 2, 27)), 0.99);
    EXPECT_DOUBLE_EQ(PersonDates::ageAtDate(p.get(), utc(1905, 2, 28)), 1.0);
    EXPECT_DOUBLE_EQ(PersonDates::ageAtDate(p.get(), utc(1904, 2, 29)), 0.0);
    EXPECT_LT(PersonDates::ageAtDate(p.get(), utc(1900, 1, 1)), 0);   // before birth
    // An invalid date is answered like a date before the birth, with a negative number.
    EXPECT_LT(PersonDates::ageAtDate(p.get(), QDateTime()), 0);

    // Long dead without a death event: not living, so no age; projected from the limit.
    EXPECT_FALSE(PersonDates::isLiving(p.get()));
    EXPECT_TRUE(PersonDates::displayPersonAge(p.get()).isNull());
    // No death is recorded, so the default limit of 100 years is added to the birth: 29 February
    // 1904 gives 29 February 2004, which is a leap day again.
    EXPECT_EQ(PersonDates::projectedDeathDateAsDate(p.get(), true), utc(2004, 2, 29));

    // Partial dates count from 1 January.
    EventRef death = addEvent(p.get(), "_PersonEvent_Death", QStringLiteral("1950"));
    birth->setDate(QStringLiteral("1900"));
    // "1900" and "1950" both count from 1 January, so the difference is exactly 50 years and can
    // be compared without a tolerance.
    EXPECT_DOUBLE_EQ(PersonDates::getPersonAgeIfBirthAndDeathEventPresent(p.get()), 50.0);
    EXPECT_EQ(p->valueForKey(QStringLiteral("displayPersonAge")).toString(), DateParser::stringFromAge(50));
    EXPECT_EQ(PersonDates::ageAtEvent(p.get(), death.get()), 50.0);
    // A recorded death date takes the place of the projection; birth plus 100 would have given
    // 2000.
    EXPECT_EQ(PersonDates::projectedDeathDateAsDate(p.get(), true), utc(1950, 1, 1));

    // Death before birth: no age.
    death->setDate(QStringLiteral("1890"));
    EXPECT_LT(PersonDates::getPersonAgeIfBirthAndDeathEventPresent(p.get()), 0);
    EXPECT_FALSE(p->valueForKey(QStringLiteral("displayPersonAge")).isValid());

    // A living person's age runs to today.
    Ref<BaseObject> young = newPerson();
    // The birthday was three days ago, so the exact age is about 42.01. That keeps it clear of the
    // birthday itself and inside the range from 42.0 to 42.1.
    addEvent(young.get(), "_PersonEvent_Birth", yearsAgo(42, -3));
    EXPECT_TRUE(PersonDates::isLiving(young.get()));
    EXPECT_GE(PersonDates::getPersonAgeIfBirthAndDeathEventPresent(young.get()), 42.0);
    EXPECT_LT(PersonDates::getPersonAgeIfBirthAndDeathEventPresent(young.get()), 42.1);
    EXPECT_EQ(PersonDates::displayPersonAge(young.get()), DateParser::stringFromAge(42));
    // The flag caps the projection at today. Birth plus 100 years lies about 58 years ahead for
    // this person, so true gives today's date and false gives the full 100 years.
    EXPECT_EQ(PersonDates::projectedDeathDateAsDate(young.get(), true).date(), QDateTime::currentDateTimeUtc().date());
    EXPECT_EQ(PersonDates::projectedDeathDateAsDate(young.get(), false),
              PersonDates::birthDateAsDate(young.get()).addYears(100));
}

// The derived keys can also be written. A write ends up in an event of the matching type, which is
// reused if there is one and created otherwise.
TEST_F(EventTest, BirthAndDeathDatesCanBeWrittenByKey)
{
    Ref<BaseObject> p = newPerson();
    p->setValueForKey(QStringLiteral("4 Jul 1876"), QStringLiteral("birthDate"));
    EXPECT_EQ(PersonDates::birthDateAsDate(p.get()), utc(1876, 7, 4));
    ASSERT_EQ(PersonDates::events(p.get()).size(), 1);
    p->setValueForKey(QStringLiteral("1901"), QStringLiteral("birthDate"));
    // A second event would leave two births competing for the cached date, so the existing one
    // takes the new text.
    EXPECT_EQ(PersonDates::events(p.get()).size(), 1);   // the same event again
    EXPECT_EQ(PersonDates::birthDate(p.get()), QStringLiteral("1901"));
    p->setValueForKey(QString(), QStringLiteral("deathDate"));   // nothing to clear: no event made
    EXPECT_EQ(PersonDates::events(p.get()).size(), 1);
}

// ---------------------------------------------------------------- families

namespace {

// The family counterpart of personType; the event kind selects which set of keys is searched.
qint64 familyType(const char* key)
{
    return EventCatalogue::eventTypeForKey(EventKind::Family, QString::fromLatin1(key));
}

} // namespace

// The marriage date is cached on the family in the same way as birth and death on a person. One
// marriage event is dated, removed, restored and moved to another family, and the caches of both
// families are checked on the way.
TEST_F(EventTest, MarriageDateFollowsFamilyEventsThroughUndo)
{
    Platform::UndoManager undo;
    context->setUndoManager(&undo);
    Ref<BaseObject> f(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Family")).get()));
    ASSERT_TRUE(context->save());
    Testing::advance(0);
    undo.removeAllActions();

    // Banns do not stand in for the marriage; an undated marriage gives nothing.
    EventRef banns = FamilyDates::createNewFamilyEvent(f.get());
    banns->setType(familyType("_FamilyEvent_MarriageBanns"));
    banns->setDate(QStringLiteral("1 Jan 1920"));
    EventRef marriage = FamilyDates::createNewFamilyEvent(f.get());
    marriage->setType(familyType("_FamilyEvent_Marriage"));
    EXPECT_FALSE(f->valueForKey(QStringLiteral("marriageDate")).isValid());

    // The counter stands outside the block because the callback refers to it, and so it outlives
    // the observer's owner.
    int notices = 0;
    {
    // The owner lives only as long as this block, which covers the one edit whose notice is
    // counted.
    QObject owner;
    f->addObserver(&owner, QStringLiteral("marriageDateAsDate"), 0,
                   [&](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) { ++notices; });
    marriage->setDate(QStringLiteral("12 Jun 1920"));
    EXPECT_EQ(FamilyDates::marriageDate(f.get()), QStringLiteral("12 Jun 1920"));
    EXPECT_EQ(f->valueForKey(QStringLiteral("marriageDateAsDate")).toDateTime(), utc(1920, 6, 12));
    EXPECT_GE(notices, 1);
    }
    Testing::advance(0);
    // Emptied again, so that the undo below takes back the removal and not the setting of the
    // date.
    undo.removeAllActions();

    // Removing the event clears the caches; undo brings event and date back.
    undo.beginUndoGrouping();
    ASSERT_TRUE(FamilyDates::removeFamilyEvent(f.get(), marriage.get()));
    undo.endUndoGrouping();
    EXPECT_FALSE(f->primitiveValueForKey(QStringLiteral("cached_marriageDateAsDate")).isValid());
    undo.undo();
    EXPECT_FALSE(marriage->isDeleted());
    // The date is read back through the family, which shows that undo restored the link and the
    // cache and not just the event object.
    EXPECT_EQ(FamilyDates::marriageDateAsDate(f.get()), utc(1920, 6, 12));

    // Moving the event to another family moves the date with it.
    Ref<BaseObject> g(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Family")).get()));
    marriage->setObjectForKey(g.get(), QStringLiteral("family"));
    EXPECT_FALSE(FamilyDates::marriageDateAsDate(f.get()).isValid());
    EXPECT_EQ(FamilyDates::marriageDateAsDate(g.get()), utc(1920, 6, 12));

    // Refusals: an event of another family, a person's event, null.
    EXPECT_FALSE(FamilyDates::removeFamilyEvent(f.get(), marriage.get()));
    Ref<BaseObject> p = newPerson();
    EventRef personal = addEvent(p.get(), "_PersonEvent_Birth", QStringLiteral("1900"));
    EXPECT_FALSE(FamilyDates::removeFamilyEvent(f.get(), personal.get()));
    EXPECT_FALSE(FamilyDates::removeFamilyEvent(f.get(), nullptr));

    // Writing the key makes a marriage event when there is none.
    f->setValueForKey(QStringLiteral("ABT 1930"), QStringLiteral("marriageDate"));
    EventRef made = FamilyDates::firstEventOfType(f.get(), familyType("_FamilyEvent_Marriage"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->date(), QStringLiteral("ABT 1930"));

    // The second family is the one checked in the store, because the moved marriage date has to be
    // saved with its new owner.
    const qint64 id = g->objectID();
    reopen();
    ManagedObjectRef again = context->objectWithID(id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->valueForKey(QStringLiteral("cached_marriageDate")).toString(), QStringLiteral("12 Jun 1920"));
}

// Looks first at the type of a freshly created event, then at the span of years covered by the two
// partners.
TEST_F(EventTest, NewFamilyEventTakesDefaultTypeAndPartnersGiveLifeSpan)
{
    Ref<BaseObject> f(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Family")).get()));
    EventRef first = FamilyDates::createNewFamilyEventAndSetDefaultTypeFromPrefs(f.get(), true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type(), EventCatalogue::defaultTypeForNewEvent(EventKind::Family, {}));
    EXPECT_EQ(FamilyDates::events(f.get()).size(), 1);

    // A family without partners has no earliest date.
    EXPECT_FALSE(FamilyDates::earliestDateOfPartners(f.get()).isValid());
    Ref<BaseObject> man = newPerson();
    Ref<BaseObject> woman = newPerson();
    f->setObjectForKey(man.get(), QStringLiteral("man"));
    f->setObjectForKey(woman.get(), QStringLiteral("woman"));
    addEvent(man.get(), "_PersonEvent_Birth", QStringLiteral("1890"));
    addEvent(man.get(), "_PersonEvent_Death", QStringLiteral("1950"));
    addEvent(woman.get(), "_PersonEvent_Birth", QStringLiteral("1885"));
    // The woman has no death date: her projected one (birth + maxPersonAge) counts.
    EXPECT_EQ(FamilyDates::earliestDateOfPartners(f.get()), utc(1885, 1, 1));
    // The woman's projected end is 1885 + 100 = 1985, which is later than the man's recorded death
    // in 1950. Her 1885 is also the earlier of the two births.
    EXPECT_EQ(FamilyDates::latestDateOfPartners(f.get()), utc(1985, 1, 1));
}

// ---------------------------------------------------------------- ages, icons and LDS

TEST_F(EventTest, AgeOfOwnerAtPersonEventsClampedAtDeath)
{
    // Birth and death are exactly 50 years apart, so an event after 1950 shows the difference
    // between the plain and the clamped age.
    Ref<BaseObject> p = newPerson();
    addEvent(p.get(), "_PersonEvent_Birth", QStringLiteral("1 Jan 1900"));
    addEvent(p.get(), "_PersonEvent_Death", QStringLiteral("1 Jan 1950"));

    struct Case {
        const char* date;
        double age;          // negative: none
        double clampedAge;
    };
    const Case cases[] = {
        {"1 Jan 1930", 30, 30},
        {"1 Jan 1950", 50, 50},
        {"1 Jan 1960", 60, 50},   // buried ten years later: the age stops at death
        {"1890", -1, -1},         // before the birth
        {"", -1, -1},             // no date
        {"not a date", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        EventRef e = addEvent(p.get(), "_PersonEvent_Occupation", QString::fromLatin1(c.date));
        const QVariant text = e->valueForKey(QStringLiteral("ageOfPersonAtEventString"));
        const QVariant clampedText = e->valueForKey(QStringLiteral("ageOfPersonAtEventStringClampedAtDeath"));
        const double clamped = e->valueForKey(QStringLiteral("ageOfPersonAtEventClampedAtDeath")).toDouble();
        // A missing age has two forms: the text keys give an invalid value, while the numeric key
        // gives a negative number. Code that reads the number has to check its sign.
        if (c.age < 0) {
            EXPECT_FALSE(text.isValid());
            EXPECT_FALSE(clampedText.isValid());
            EXPECT_LT(clamped, 0);
        } else {
            EXPECT_EQ(text.toString(), DateParser::stringFromAge(float(c.age)));
            EXPECT_EQ(clampedText.toString(), DateParser::stringFromAge(float(c.clampedAge)));
            EXPECT_DOUBLE_EQ(clamped, c.clampedAge);
        }
        // The event is taken away again, so each case starts from the same birth and death.
        PersonDates::removePersonEvent(p.get(), e.get());
    }

    // Without a readable birth date there is no age at all.
    Ref<BaseObject> unknown = newPerson();
    EventRef e = addEvent(unknown.get(), "_PersonEvent_Occupation", QStringLiteral("1930"));
    EXPECT_FALSE(e->valueForKey(QStringLiteral("ageOfPersonAtEventString")).isValid());
    EXPECT_LT(e->valueForKey(QStringLiteral("ageOfPersonAtEventClampedAtDeath")).toDouble(), 0);
}

// The age text depends on two objects, the event and its owner. A view watching only the event
// must also hear of a change to the owner's birth.
TEST_F(EventTest, AgeTextIsHeardWhenTheOwnersBirthDateChanges)
{
    Ref<BaseObject> p = newPerson();
    EventRef birth = addEvent(p.get(), "_PersonEvent_Birth", QStringLiteral("1900"));
    EventRef job = addEvent(p.get(), "_PersonEvent_Occupation", QStringLiteral("1930"));
    QObject owner;
    QStringList heard;
    job->addObserver(&owner, QStringLiteral("ageOfPersonAtEventString"), 0,
                     [&](Platform::KeyValueCoding* o, const QString& key, const Platform::KeyValueChange&) {
                         // The value is read while the notice is being handled, so the last entry
                         // shows what an observer would put on screen at that moment.
                         heard << o->valueForKey(key).toString();
                     });
    birth->setDate(QStringLiteral("1910"));
    ASSERT_FALSE(heard.isEmpty());
    // 1930 less the new birth year 1910 is 20. Only the last notice is compared, since an edit may
    // send several.
    EXPECT_EQ(heard.last(), DateParser::stringFromAge(20));
    job->setDate(QStringLiteral("1935"));
    // The event's own date must be heard too: 1935 less 1910 is 25.
    EXPECT_EQ(heard.last(), DateParser::stringFromAge(25));
}

// A family event has no single owner, so its age keys are put together from the partners' births.
TEST_F(EventTest, AgesAtAFamilyEventAreThePartnersAges)
{
    Ref<BaseObject> man = newPerson();
    Ref<BaseObject> woman = newPerson();
    addEvent(man.get(), "_PersonEvent_Birth", QStringLiteral("1900"));
    addEvent(woman.get(), "_PersonEvent_Birth", QStringLiteral("1905"));
    BaseObjectRef family(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Family")).get()));
    family->setObjectForKey(woman.get(), QStringLiteral("woman"));
    EventRef marriage = FamilyDates::createNewFamilyEvent(family.get());
    marriage->setType(familyType("_FamilyEvent_Marriage"));
    marriage->setDate(QStringLiteral("1930"));
    const QString key = QStringLiteral("ageOfPersonAtEventString");

    // Only the woman is known: her age alone.
    EXPECT_EQ(marriage->valueForKey(key).toString(), DateParser::stringFromAge(25));
    EXPECT_DOUBLE_EQ(marriage->valueForKey(QStringLiteral("ageOfPersonAtEventClampedAtDeath")).toDouble(), 25.0);

    family->setObjectForKey(man.get(), QStringLiteral("man"));
    // The man comes first in the text although the woman was added first. In 1930 he is 30 and she
    // is 25.
    EXPECT_EQ(marriage->valueForKey(key).toString(),
              DateParser::stringFromAge(30) + QStringLiteral(" / ") + DateParser::stringFromAge(25));
    // The numeric key has room for one age only; with both partners known it is the man's 30.
    EXPECT_DOUBLE_EQ(marriage->valueForKey(QStringLiteral("ageOfPersonAtEventClampedAtDeath")).toDouble(), 30.0);

    // A partner who died before the event is counted at the age of death.
    addEvent(man.get(), "_PersonEvent_Death", QStringLiteral("1920"));
    EXPECT_EQ(marriage->valueForKey(QStringLiteral("ageOfPersonAtEventStringClampedAtDeath")).toString(),
              DateParser::stringFromAge(20) + QStringLiteral(" / ") + DateParser::stringFromAge(25));

    // No date: no age.
    marriage->setDate(QString());
    EXPECT_FALSE(marriage->valueForKey(key).isValid());
}

TEST_F(EventTest, IconAndLDSFollowTheType)
{
    Ref<BaseObject> p = newPerson();
    EventRef e = addEvent(p.get(), "_PersonEvent_Birth", QString());
    QObject owner;
    int heard = 0;
    e->addObserver(&owner, QStringLiteral("icon"), 0,
                   [&](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) { ++heard; });

    const struct {
        const char* key;
        bool lds;
    } cases[] = {{"_PersonEvent_Birth", false}, {"_PersonEvent_LDSBaptism", true}, {"_PersonEvent_Burial", false}};
    // The icon is compared with the catalogue's answer and not with a fixed name, so a new icon in
    // the catalogue doesn't break the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        e->setType(personType(c.key));
        const QString icon = e->valueForKey(QStringLiteral("icon")).toString();
        EXPECT_FALSE(icon.isEmpty());
        EXPECT_EQ(icon, EventCatalogue::iconNameForEvent(EventKind::Person, personType(c.key)));
        EXPECT_EQ(e->valueForKey(QStringLiteral("isLDSEvent")).toBool(), c.lds);
    }
    // The first case sets the type the event already has, so only the other two are real changes
    // and only two notices can be relied on.
    EXPECT_GE(heard, 2);

    // The setter takes a number that the catalogue doesn't know. The event then has no icon and is
    // not an LDS event.
    e->setType(9999);
    EXPECT_FALSE(e->valueForKey(QStringLiteral("icon")).isValid());
    EXPECT_FALSE(e->valueForKey(QStringLiteral("isLDSEvent")).toBool());
}

// person() and family() must hand out a reference that keeps the object alive. If nothing held the
// object in between, the caller would be left with one the store had already let go.
TEST_F(EventTest, AnEventsPersonAndFamilyStayAliveWhileTheCallerHoldsThem)
{
    qint64 personEventID = 0, familyEventID = 0, personID = 0, familyID = 0;
    {
        // Everything is created inside this block and only the ids leave it, so no reference from
        // the setup can keep the person or the family alive.
        Ref<BaseObject> p = newPerson();
        p->setValueForKey(QStringLiteral("Anna"), QStringLiteral("firstName"));
        personEventID = addEvent(p.get(), "_PersonEvent_Birth", QStringLiteral("1900"))->objectID();
        Ref<BaseObject> f(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Family")).get()));
        f->setValueForKey(Platform::toVariant(p), QStringLiteral("woman"));
        familyEventID = FamilyDates::createNewFamilyEvent(f.get())->objectID();
        personID = p->objectID();
        familyID = f->objectID();
    }
    // From the file, with nothing else holding the person or the family: the
    // store makes them when asked and keeps them only while someone holds them.
    reopen();
    // The plain pointer below does not keep the event alive; this reference has to stay in scope
    // for as long as the pointer is used.
    const ManagedObjectRef heldPersonEvent = context->objectWithID(personEventID);
    auto* personEvent = dynamic_cast<PersonEvent*>(heldPersonEvent.get());
    ASSERT_TRUE(personEvent);
    personEvent->date(); // read now, so that only the person is made below
    const int registered = context->registeredObjectCount();
    const BaseObjectRef person = personEvent->person();
    ASSERT_TRUE(person);
    // The one the caller holds is still the store's object, not a freed one.
    EXPECT_EQ(context->registeredObjectCount(), registered + 1);
    // Asking the context by id must give the very same object. A second copy would mean that the
    // first had been dropped.
    EXPECT_EQ(context->objectWithID(personID).get(), person.get());
    EXPECT_EQ(person->valueForKey(QStringLiteral("firstName")).toString(), QStringLiteral("Anna"));

    const ManagedObjectRef heldFamilyEvent = context->objectWithID(familyEventID);
    auto* familyEvent = dynamic_cast<FamilyEvent*>(heldFamilyEvent.get());
    ASSERT_TRUE(familyEvent);
    // Read for the same reason as the person event's date above: the count taken next must change
    // only through family().
    familyEvent->date();
    const int registeredBeforeFamily = context->registeredObjectCount();
    const BaseObjectRef family = familyEvent->family();
    ASSERT_TRUE(family);
    EXPECT_EQ(context->registeredObjectCount(), registeredBeforeFamily + 1);
    EXPECT_EQ(context->objectWithID(familyID).get(), family.get());
}
