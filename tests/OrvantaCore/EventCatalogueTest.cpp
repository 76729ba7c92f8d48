/*
 * Pins down the fixed event, fact, associate, ordinance and to-do tables of EventCatalogue through
 * its static lookup functions. The first tests walk whole tables, checking that numbers, keys and
 * tags are unique per kind and convert back and forth; later ones check ordering, menus and the
 * answers for values outside a table. The creation order and the user's pictures live in the
 * standard user defaults, and the menu test also swaps the resources directory. These settings and
 * the icon cache are shared by the process, so the order of writes, removals and resets inside a
 * test matters.
 */
#include "OrvantaCore/Model/EventCatalogue.h"

#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

Platform::UserDefaults* eventCatalogueDefaults()
{
    // Returns the process-wide defaults, the store in which the tests below find what
    // EventCatalogue has written.
    return Platform::UserDefaults::standardUserDefaults();
}

// Builds one entry of the stored event infos list. An empty key or an empty icon is allowed on
// purpose, since the icon test needs such incomplete entries.
QVariantMap eventInfo(const QString& key, const QByteArray& icon)
{
    return QVariantMap{{QStringLiteral("eventKey"), key}, {QStringLiteral("icon"), icon}};
}

// Every key a catalogue names, with what it is, so a failure says where.
struct NamedKey {
    QString what;
    QString key;
};

// Collects the text keys of several catalogues in one list, so a single loop can look each of them
// up. Some keys are not stored whole but put together here: the status BIC becomes _LDSStatus_BIC,
// and an associate key gets a second form ending in _Inverted.
QList<NamedKey> everyLocalisationKey()
{
    QList<NamedKey> keys;
    for (EventKind kind : {EventKind::Person, EventKind::Family}) {
        for (const EventTypeInfo& info : EventCatalogue::eventTypes(kind))
            keys.append({QStringLiteral("event"), info.eventKey});
    }
    for (const CatalogueEntry& entry : EventCatalogue::personFactTypes())
        keys.append({QStringLiteral("fact"), entry.key});
    for (const CatalogueEntry& entry : EventCatalogue::associateRelationTypes()) {
        keys.append({QStringLiteral("associate"), entry.key});
        // A relation reads differently from its other end, so each entry needs two texts although
        // the table holds just one key.
        keys.append({QStringLiteral("inverted associate"), entry.key + QStringLiteral("_Inverted")});
    }
    for (const QString& code : EventCatalogue::ldsTempleCodes())
        keys.append({QStringLiteral("temple"), QStringLiteral("_LDSTemple_") + code});
    // Statuses are asked for by ordinance. A status shared by several ordinances enters the list
    // more than once, which merely repeats its check.
    for (const QString& eventKey : {QStringLiteral("_PersonEvent_LDSBaptism"), QStringLiteral("_PersonEvent_LDSEndowment"),
                                    QStringLiteral("_PersonEvent_LDSSealingToParents"), QStringLiteral("_FamilyEvent_LDSSealingToSpouse")}) {
        for (const QString& status : EventCatalogue::statusKeysForLDSEvent(eventKey))
            keys.append({QStringLiteral("LDS status"), QStringLiteral("_LDSStatus_") + status});
    }
    return keys;
}

} // namespace

// Uniqueness is tested by size: a set drops duplicates, so it is as large as the table only if no
// value occurs twice. The texts are looked up afterwards, outside the loop over the kinds.
TEST(EventCatalogue, EveryTypeIsUniqueWithinItsKindAndHasAText)
{
    for (EventKind kind : {EventKind::Person, EventKind::Family}) {
        SCOPED_TRACE(kind == EventKind::Person ? "person" : "family");
        const QList<EventTypeInfo>& types = EventCatalogue::eventTypes(kind);
        // An empty table would pass the loop and the size comparisons below without testing
        // anything, so the test stops here.
        ASSERT_FALSE(types.isEmpty());
        // The sets start afresh for each kind, because numbers and tags need to be unique only
        // within a kind. CENS and EVEN, for example, are used by both persons and families.
        QSet<qint64> numbers;
        QSet<QString> keys, tags;
        for (const EventTypeInfo& info : types) {
            SCOPED_TRACE(info.eventKey.toStdString());
            // The lookups answer -1 for an unknown key or tag, so a real type may not be negative.
            EXPECT_GE(info.type, 0);
            EXPECT_TRUE(info.eventKey.startsWith(kind == EventKind::Person ? QStringLiteral("_PersonEvent_") : QStringLiteral("_FamilyEvent_")));
            EXPECT_FALSE(info.iconName.isEmpty());
            numbers.insert(info.type);
            keys.insert(info.eventKey);
            tags.insert(info.gedcomTag);
        }
        // With 30 types of which two shared a number, the set would hold 29 and the comparison
        // would fail.
        EXPECT_EQ(numbers.size(), types.size());
        EXPECT_EQ(keys.size(), types.size());
        EXPECT_EQ(tags.size(), types.size());
    }

    // Every name, including those of the smaller catalogues, is in the shipped table.
    for (const NamedKey& named : everyLocalisationKey()) {
        SCOPED_TRACE((named.what + QLatin1Char(' ') + named.key).toStdString());
        const QString text = Platform::localizedString(named.key, QStringLiteral("CoreEventStrings"), QStringLiteral("OrvantaCore"));
        EXPECT_FALSE(text.isEmpty());
        // A text equal to its key is no translation; the user would see the raw key.
        EXPECT_NE(text, named.key);
    }
}

// Follows each type from number to key to tag and back, by the dictionaries and by the single
// lookups, so the two routes cannot drift apart. Fixed pairs and refused values come after that.
TEST(EventCatalogue, KeysTypesAndTagsRoundTrip)
{
    for (EventKind kind : {EventKind::Person, EventKind::Family}) {
        const QMap<qint64, QString> keyByType = EventCatalogue::eventKeyDictionary(kind);
        const QMap<QString, qint64> typeByKey = EventCatalogue::eventTypeDictionary(kind);
        // A map keeps one entry per key, so a repeated number or event key would make one of the
        // maps smaller than the table. The loop would then miss a type, hence the assertions.
        ASSERT_EQ(keyByType.size(), EventCatalogue::eventTypes(kind).size());
        ASSERT_EQ(typeByKey.size(), keyByType.size());
        for (auto it = keyByType.cbegin(); it != keyByType.cend(); ++it) {
            // The default of -1 matters: without it a missing key would give 0, which is allowed
            // as a type number.
            EXPECT_EQ(typeByKey.value(it.value(), -1), it.key());
            EXPECT_EQ(EventCatalogue::eventTypeForKey(kind, it.value()), it.key());
            EXPECT_EQ(EventCatalogue::eventKeyForType(kind, it.key()), it.value());
            const QString tag = EventCatalogue::gedcomTagForType(kind, it.key());
            EXPECT_EQ(EventCatalogue::eventTypeForGedcomTag(kind, tag), it.key()) << tag.toStdString();
            // Tags are matched without regard to case, so birt must find the same type as BIRT.
            EXPECT_EQ(EventCatalogue::eventTypeForGedcomTag(kind, tag.toLower()), it.key()) << tag.toStdString();
        }
    }
    // Facts belong to persons alone, so their lookups take no kind. They have to make the same
    // round trip as the events.
    for (const CatalogueEntry& fact : EventCatalogue::personFactTypes()) {
        EXPECT_EQ(EventCatalogue::factTypeForKey(EventCatalogue::factKeyForType(fact.type)), fact.type);
        EXPECT_EQ(EventCatalogue::factTypeForGedcomTag(fact.gedcomTag), fact.type);
        EXPECT_EQ(EventCatalogue::factKeyDictionary().value(fact.type), fact.key);
        EXPECT_EQ(EventCatalogue::factTypeDictionary().value(fact.key, -1), fact.type);
    }

    // The keys the application names, with their tags.
    const struct {
        EventKind kind;
        const char* key;
        const char* tag;
    } named[] = {
        {EventKind::Person, "_PersonEvent_Birth", "BIRT"},       {EventKind::Person, "_PersonEvent_Christening", "CHR"},
        {EventKind::Person, "_PersonEvent_Occupation", "OCCU"},  {EventKind::Person, "_PersonEvent_Death", "DEAT"},
        {EventKind::Person, "_PersonEvent_Burial", "BURI"},      {EventKind::Person, "_PersonEvent_Census", "CENS"},
        {EventKind::Person, "_PersonEvent_Custom", "EVEN"},      {EventKind::Family, "_FamilyEvent_Marriage", "MARR"},
        {EventKind::Family, "_FamilyEvent_Census", "CENS"},      {EventKind::Family, "_FamilyEvent_Custom", "EVEN"},
        {EventKind::Family, "_FamilyEvent_LDSSealingToSpouse", "SLGS"},
    };
    for (const auto& n : named) {
        SCOPED_TRACE(n.key);
        const qint64 type = EventCatalogue::eventTypeForKey(n.kind, QLatin1String(n.key));
        // Checked on its own so that an unknown key shows up as such, and not just as a wrong tag
        // in the next comparison.
        EXPECT_GE(type, 0);
        EXPECT_EQ(EventCatalogue::gedcomTagForType(n.kind, type), QLatin1String(n.tag));
    }
    // Only the presence of these three facts is required; their numbers are left open.
    EXPECT_GE(EventCatalogue::factTypeForKey(QStringLiteral("_PersonFact_EyeColor")), 0);
    EXPECT_GE(EventCatalogue::factTypeForKey(QStringLiteral("_PersonFact_HairColor")), 0);
    EXPECT_GE(EventCatalogue::factTypeForKey(QStringLiteral("_PersonFact_Height")), 0);

    // Unknown values and keys of the other kind are refused, never mapped to a neighbour.
    EXPECT_EQ(EventCatalogue::eventTypeForKey(EventKind::Family, QStringLiteral("_PersonEvent_Birth")), -1);
    EXPECT_EQ(EventCatalogue::eventTypeForKey(EventKind::Person, QString()), -1);
    // An empty and a null QString compare equal, so these lines ask for an empty answer and do not
    // tell the two apart.
    EXPECT_EQ(EventCatalogue::eventKeyForType(EventKind::Person, -1), QString());
    EXPECT_EQ(EventCatalogue::eventKeyForType(EventKind::Family, 9999), QString());
    EXPECT_EQ(EventCatalogue::eventTypeForGedcomTag(EventKind::Family, QStringLiteral("BIRT")), -1);
    EXPECT_EQ(EventCatalogue::factTypeForKey(QStringLiteral("_PersonFact_Nothing")), -1);
    EXPECT_EQ(EventCatalogue::factKeyForType(-1), QString());
    // The two name lookups fail differently: an unknown key comes back unchanged as its own text,
    // while an unknown number, having nothing to show, gives an empty string.
    EXPECT_EQ(EventCatalogue::localizedStringForEventKey(EventKind::Family, QStringLiteral("_PersonEvent_Birth")),
              QStringLiteral("_PersonEvent_Birth"));
    EXPECT_EQ(EventCatalogue::localizedNameForType(EventKind::Person, 9999), QString());
    EXPECT_EQ(EventCatalogue::localizedStringForEventKey(EventKind::Person, QStringLiteral("_PersonEvent_Birth")), QStringLiteral("Birth"));
}

// Compares neighbours only, which is enough because the order is transitive: the 19 person tags
// need 18 comparisons, the 8 family tags 7. A type that is not listed here may stand anywhere
// except first.
TEST(EventCatalogue, NaturalOrderFollowsALife)
{
    const char* const personOrder[] = {"BIRT", "CHR", "BAPM", "ADOP", "FCOM", "CONF", "GRAD", "OCCU", "EMIG", "IMMI",
                                       "NATU", "RESI", "CENS", "RETI", "WILL", "DEAT", "BURI", "CREM", "PROB"};
    const char* const familyOrder[] = {"ENGA", "MARB", "MARC", "MARL", "MARR", "DIVF", "DIV", "ANUL"};
    const struct {
        EventKind kind;
        QList<const char*> tags;
    } cases[] = {{EventKind::Person, QList<const char*>(std::begin(personOrder), std::end(personOrder))},
                 {EventKind::Family, QList<const char*>(std::begin(familyOrder), std::end(familyOrder))}};
    for (const auto& c : cases) {
        for (int i = 1; i < c.tags.size(); ++i) {
            // The first operand is made a std::string because two plain C strings cannot be joined
            // with a plus sign.
            SCOPED_TRACE(std::string(c.tags[i - 1]) + " < " + c.tags[i]);
            const qint64 before = EventCatalogue::eventTypeForGedcomTag(c.kind, QLatin1String(c.tags[i - 1]));
            const qint64 after = EventCatalogue::eventTypeForGedcomTag(c.kind, QLatin1String(c.tags[i]));
            // Without these two assertions a misspelt tag would give -1 and be compared as an
            // unknown type, which sorts last and could pass as the later of the pair.
            ASSERT_GE(before, 0);
            ASSERT_GE(after, 0);
            EXPECT_LT(EventCatalogue::baseNaturalSortingOrderForEventType(c.kind, before),
                      EventCatalogue::baseNaturalSortingOrderForEventType(c.kind, after));
        }
        const QList<qint64> ordered = EventCatalogue::typesInNaturalOrder(c.kind);
        // Sorting may neither lose nor repeat a type, so the ordered list is as long as the table.
        EXPECT_EQ(ordered.size(), EventCatalogue::eventTypes(c.kind).size());
        // The first tag of each list also has to lead the whole kind: BIRT for persons and ENGA
        // for families.
        EXPECT_EQ(ordered.first(), EventCatalogue::eventTypeForGedcomTag(c.kind, QLatin1String(c.tags.first())));
    }
    // An unknown type sorts after every known one.
    const QList<qint64> ordered = EventCatalogue::typesInNaturalOrder(EventKind::Person);
    // The last type in natural order has the highest known position, so being greater than that
    // one covers the rest.
    EXPECT_GT(EventCatalogue::baseNaturalSortingOrderForEventType(EventKind::Person, 9999),
              EventCatalogue::baseNaturalSortingOrderForEventType(EventKind::Person, ordered.last()));
}

// Points the localisation at a small table written on the spot, builds the menus from it, and then
// puts the former resources directory back.
TEST(EventCatalogue, MenusAreSortedByLocalisedTitle)
{
    // Our own table, whose names sort differently from the keys and the
    // shipped texts; plain comparison puts upper case before lower case.
    QTemporaryDir dir;
    // The path below the resources directory follows the names used in the lookup: the module
    // OrvantaCore is the folder and the table CoreEventStrings is the file.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("strings/OrvantaCore")));
    QFile file(dir.filePath(QStringLiteral("strings/OrvantaCore/CoreEventStrings.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"_FamilyEvent_Marriage": "zeta", "_FamilyEvent_Divorce": "Zeta", "_FamilyEvent_Engagement": "alpha",
                   "_PersonFact_Height": "aaa", "_PersonFact_EyeColor": "Zzz"})");
    // Closing writes out what QFile still holds in its buffer, so the table is complete on disk
    // before the menus read it.
    file.close();
    // Remembered for the end of the test, because other tests compare with the shipped texts, such
    // as Birth or Completed.
    const QString previous = Platform::AppPaths::resourcesDirectoryForTesting();
    Platform::AppPaths::setResourcesDirectoryForTesting(dir.path());

    const QList<CatalogueMenuItem> family = EventCatalogue::eventMenu(EventKind::Family);
    ASSERT_EQ(family.size(), EventCatalogue::familyEventTypes().size());
    // Equal titles are allowed side by side, so this is less-or-equal and not strictly less.
    for (int i = 1; i < family.size(); ++i)
        EXPECT_LE(family[i - 1].title, family[i].title);
    QStringList titles;
    for (const CatalogueMenuItem& item : family) {
        titles.append(item.title);
        // A menu item carries its type twice, as a number in tag and as a key in
        // representedObject, and both must name the same event.
        EXPECT_EQ(EventCatalogue::eventKeyForType(EventKind::Family, item.tag), item.representedObject);
        EXPECT_EQ(item.iconName, EventCatalogue::iconNameForEvent(EventKind::Family, item.tag));
    }
    // Characters compare by code: Z is 90, a is 97 and z is 122, giving Zeta, alpha, zeta. A
    // comparison that ignored case would put alpha before both.
    EXPECT_LT(titles.indexOf(QStringLiteral("Zeta")), titles.indexOf(QStringLiteral("alpha")));
    EXPECT_LT(titles.indexOf(QStringLiteral("alpha")), titles.indexOf(QStringLiteral("zeta")));
    // Marriage has the title zeta in our table, so it ends the menu; this shows that the title
    // decides and not the key or the place in the catalogue.
    EXPECT_EQ(family.last().title, QStringLiteral("zeta"));
    EXPECT_EQ(family.last().representedObject, QStringLiteral("_FamilyEvent_Marriage"));

    const QList<CatalogueMenuItem> facts = EventCatalogue::factMenu();
    ASSERT_EQ(facts.size(), EventCatalogue::personFactTypes().size());
    // The lower case a (97) comes after the Z (90) of Zzz, so the height goes last although aaa
    // would lead an ordinary alphabetical list.
    EXPECT_EQ(facts.last().title, QStringLiteral("aaa"));
    EXPECT_EQ(facts.last().tag, EventCatalogue::factTypeForKey(QStringLiteral("_PersonFact_Height")));
    for (int i = 1; i < facts.size(); ++i)
        EXPECT_LE(facts[i - 1].title, facts[i].title);

    // From here on texts are looked up in the former directory again; the temporary one is deleted
    // when dir goes out of scope.
    Platform::AppPaths::setResourcesDirectoryForTesting(previous);
}

// Runs the person key through its states in turn: absent, filled with the standard order, changed
// by the user, left alone, and overwritten. The family key is watched alongside to show that the
// kinds do not touch each other.
TEST(EventCatalogue, EventUserDefaultsAreWrittenOnlyWhenAbsentUnlessOverwriting)
{
    Platform::UserDefaults* defaults = eventCatalogueDefaults();
    const QString personKey = EventCatalogue::creationOrderUserDefaultsKey(EventKind::Person);
    const QString familyKey = EventCatalogue::creationOrderUserDefaultsKey(EventKind::Family);
    ASSERT_NE(personKey, familyKey);
    // The test needs a start without a stored order, as the first call below would otherwise leave
    // the old value in place.
    ASSERT_FALSE(defaults->hasPersistentValueForKey(personKey));

    EventCatalogue::setEventUserDefaults(EventKind::Person, false);
    EXPECT_EQ(defaults->stringArrayForKey(personKey), EventCatalogue::standardCreationOrderForEvents(EventKind::Person));
    // Writing the person order must not create the family one; line by line the kinds are stored
    // under separate keys.
    EXPECT_FALSE(defaults->hasPersistentValueForKey(familyKey));

    // The same key twice is a valid order and has to survive storing and reading; removing
    // duplicates would change how many residences are proposed.
    const QStringList mine = {QStringLiteral("_PersonEvent_Residence"), QStringLiteral("_PersonEvent_Residence")};
    EventCatalogue::setCreationOrderForEvents(EventKind::Person, mine);
    // The flag is false and a value is present, so this call must change nothing.
    EventCatalogue::setEventUserDefaults(EventKind::Person, false);
    EXPECT_EQ(defaults->stringArrayForKey(personKey), mine);
    EXPECT_EQ(EventCatalogue::creationOrderForEvents(EventKind::Person), mine);

    // With the flag set, the user's own order is replaced by the standard one.
    EventCatalogue::setEventUserDefaults(EventKind::Person, true);
    EXPECT_EQ(defaults->stringArrayForKey(personKey), EventCatalogue::standardCreationOrderForEvents(EventKind::Person));

    EventCatalogue::setEventUserDefaults(EventKind::Family, false);
    EXPECT_EQ(defaults->stringArrayForKey(familyKey), EventCatalogue::standardCreationOrderForEvents(EventKind::Family));
}

// The existing events use up entries of the creation order, one entry per event, and the first
// entry left over is the type for the new event. When none is left, the custom type is the answer.
TEST(EventCatalogue, NewEventsTakeTheNextTypeOfTheCreationOrder)
{
    auto type = [](const char* key) { return EventCatalogue::eventTypeForKey(EventKind::Person, QLatin1String(key)); };
    const qint64 birth = type("_PersonEvent_Birth");
    const qint64 residence = type("_PersonEvent_Residence");
    const qint64 custom = type("_PersonEvent_Custom");
    // A key listed twice stands for two events; unknown stored keys are skipped.
    EventCatalogue::setCreationOrderForEvents(EventKind::Person, {QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_FamilyEvent_Marriage"),
                                                                  QStringLiteral("_PersonEvent_Residence"), QStringLiteral("_PersonEvent_Residence")});
    // Four keys were stored, but the family marriage is no person event and is skipped on reading,
    // which leaves birth, residence, residence.
    EXPECT_EQ(EventCatalogue::creationOrderForEvents(EventKind::Person).size(), 3);

    // Each row is matched against birth, residence, residence. With birth and one residence
    // present, the second residence is still free; with both residences present nothing is left
    // and custom follows. Where only a residence exists, birth is proposed, so gaps are filled
    // from the front. The numbers 9999 and -1 match no entry and use up nothing.
    const struct {
        QList<qint64> existing;
        qint64 expected;
    } cases[] = {
        {{}, birth},
        {{birth}, residence},
        {{residence}, birth},
        {{birth, residence}, residence},
        {{birth, residence, residence}, custom},
        {{9999, -1, birth}, residence},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing.size());
        EXPECT_EQ(EventCatalogue::defaultTypeForNewEvent(EventKind::Person, c.existing), c.expected);
    }
    // With nothing stored, the standard order applies.
    eventCatalogueDefaults()->removeObjectForKey(EventCatalogue::creationOrderUserDefaultsKey(EventKind::Family));
    // No event exists yet, so the answer is the first entry, which makes marriage the head of the
    // standard family order.
    EXPECT_EQ(EventCatalogue::defaultTypeForNewEvent(EventKind::Family, {}),
              EventCatalogue::eventTypeForKey(EventKind::Family, QStringLiteral("_FamilyEvent_Marriage")));
}

// Takes the icons through three states: no user pictures, a stored list with good and unusable
// entries, and a list removed again. The lookups answer from a cache, so a change in the defaults
// shows only after the cache has been dropped.
TEST(EventCatalogue, UserPicturesUnderEventInfosDecideTheIcon)
{
    Platform::UserDefaults* defaults = eventCatalogueDefaults();
    const qint64 birth = EventCatalogue::eventTypeForKey(EventKind::Person, QStringLiteral("_PersonEvent_Birth"));
    const qint64 marriage = EventCatalogue::eventTypeForKey(EventKind::Family, QStringLiteral("_FamilyEvent_Marriage"));
    // Kept as the value to compare with, since this name must come back whenever no usable user
    // picture exists.
    const QString standardBirth = EventCatalogue::eventTypeInfo(EventKind::Person, birth)->iconName;

    EventCatalogue::setStandardEventIcons();
    // An empty list means that no user pictures are set, so the built-in icon applies.
    EXPECT_EQ(defaults->arrayForKey(EventCatalogue::eventInfosUserDefaultsKey()), QVariantList());
    EXPECT_EQ(EventCatalogue::iconNameForEvent(EventKind::Person, birth), standardBirth);
    EXPECT_FALSE(EventCatalogue::hasUserIcon(EventKind::Person, birth));

    // The last entry for a key wins; entries without a key or a picture are ignored.
    defaults->setObject(QVariantList{eventInfo(QStringLiteral("_PersonEvent_Birth"), "old"),
                                     eventInfo(QStringLiteral("_PersonEvent_Birth"), "new"),
                                     eventInfo(QStringLiteral("_PersonEvent_Death"), QByteArray()),
                                     eventInfo(QString(), "orphan"), QVariant(QStringLiteral("not a map")),
                                     eventInfo(QStringLiteral("_FamilyEvent_Marriage"), "rings")},
                        EventCatalogue::eventInfosUserDefaultsKey());
    // Cached until told otherwise, as the preferences pane does after each change.
    EXPECT_EQ(EventCatalogue::iconNameForEvent(EventKind::Person, birth), standardBirth);
    EventCatalogue::resetEventIconCache();

    // A user picture is not returned by this function; the name only says where it belongs, as the
    // prefix followed by the event key.
    EXPECT_EQ(EventCatalogue::iconNameForEvent(EventKind::Person, birth), EventCatalogue::userIconNamePrefix() + QStringLiteral("_PersonEvent_Birth"));
    EXPECT_EQ(EventCatalogue::iconForEventKey(EventKind::Person, QStringLiteral("_PersonEvent_Birth")).userPicture, QByteArray("new"));
    // The built-in name stays available next to the user's picture, so callers can still offer or
    // show it.
    EXPECT_EQ(EventCatalogue::iconForEventKey(EventKind::Person, QStringLiteral("_PersonEvent_Birth")).standardIconName, standardBirth);
    EXPECT_TRUE(EventCatalogue::hasUserIcon(EventKind::Family, marriage));
    const qint64 death = EventCatalogue::eventTypeForKey(EventKind::Person, QStringLiteral("_PersonEvent_Death"));
    // The death entry has a key but an empty picture, which counts as no user icon at all.
    EXPECT_FALSE(EventCatalogue::hasUserIcon(EventKind::Person, death));
    EXPECT_FALSE(EventCatalogue::iconForEventKey(EventKind::Person, QStringLiteral("_PersonEvent_Death")).hasUserPicture());
    // An unknown type has no icon, not even a substitute.
    EXPECT_EQ(EventCatalogue::iconNameForEvent(EventKind::Person, -5), QString());

    // The standard set-up never overwrites the user's pictures; a reset (removal first) does.
    EventCatalogue::setStandardEventIcons();
    // The list stored above is still there, so the set-up call had to leave it as it was.
    EXPECT_TRUE(EventCatalogue::hasUserIcon(EventKind::Person, birth));
    defaults->removeObjectForKey(EventCatalogue::eventInfosUserDefaultsKey());
    EventCatalogue::setStandardEventIcons();
    // The test makes no call to resetEventIconCache after the removal, so the old pictures must
    // have left the cache by other means before these checks.
    EXPECT_FALSE(EventCatalogue::hasUserIcon(EventKind::Person, birth));
    EXPECT_FALSE(EventCatalogue::hasUserIcon(EventKind::Family, marriage));
}

// The valid numbers of each catalogue run from 0 without gaps. The first table tests the ends with
// known counts, the second tests the menus against the same text functions.
TEST(EventCatalogue, NumberedCataloguesEndAtTheirLastValue)
{
    // The texts themselves belong to citations and to-dos; the catalogue
    // answers the same number of them, ending where they end.
    const struct {
        const char* what;
        QString (*text)(qint64);
        // The number of valid values, not the highest one: a count of 3 means that 0, 1 and 2 have
        // texts while 3 and -1 give an empty string.
        int count;
    } cases[] = {
        {"quality", &EventCatalogue::localizedStringForSourceRelationQuality, 3},
        {"information", &EventCatalogue::localizedStringForSourceRelationInformation, 3},
        {"evidence", &EventCatalogue::localizedStringForSourceRelationEvidence, 4},
        {"to-do status", &EventCatalogue::localizedToDoStatusForStatus, 4},
        {"to-do priority", &EventCatalogue::localizedToDoTypeForPriority, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.count; ++i)
            EXPECT_FALSE(c.text(i).isEmpty());
        EXPECT_EQ(c.text(-1), QString());
        EXPECT_EQ(c.text(c.count), QString());
    }

    const struct {
        const char* what;
        QList<CatalogueMenuItem> items;
        QString (*text)(qint64);
        // Null for menus whose icons are not checked; the loop below tests the pointer before
        // calling it.
        QString (*icon)(qint64);
    } menus[] = {
        {"quality", EventCatalogue::sourceRelationQualityMenu(), &EventCatalogue::localizedStringForSourceRelationQuality, nullptr},
        {"evidence", EventCatalogue::sourceRelationEvidenceMenu(), &EventCatalogue::localizedStringForSourceRelationEvidence, nullptr},
        {"to-do type", EventCatalogue::toDoTypeMenu(), &EventCatalogue::localizedToDoTypeForType, nullptr},
        {"to-do priority", EventCatalogue::toDoPriorityMenu(), &EventCatalogue::localizedToDoTypeForPriority, &EventCatalogue::iconNameForPriority},
        {"to-do status", EventCatalogue::toDoStatusMenu(), &EventCatalogue::localizedToDoStatusForStatus, &EventCatalogue::iconNameForStatus},
    };
    for (const auto& m : menus) {
        SCOPED_TRACE(m.what);
        ASSERT_FALSE(m.items.isEmpty());
        for (int i = 0; i < m.items.size(); ++i) {
            // The tag is the number that the text function takes, and it equals the position in
            // the menu. Sorting these menus by title would break this, unlike the event menus.
            EXPECT_EQ(m.items[i].tag, i);
            EXPECT_EQ(m.items[i].title, m.text(i));
            if (m.icon) {
                EXPECT_FALSE(m.items[i].iconName.isEmpty());
                EXPECT_EQ(m.items[i].iconName, m.icon(i));
            }
        }
        // The menu and the text function must end together: after the last item, at index
        // items.size(), there is no further text. To-do types have no count in the first table, so
        // this is their upper limit.
        EXPECT_EQ(m.text(m.items.size()), QString());
    }
    // The to-do wizard files its to-dos as type 2.
    EXPECT_FALSE(EventCatalogue::localizedToDoTypeForType(2).isEmpty());
}

// Checks the smaller tables by their numbers and codes, and pins a few texts to fixed numbers,
// because renumbering would give existing values another meaning.
TEST(EventCatalogue, NamesAssociatesAndOrdinances)
{
    // Additional name types 0...10 are stored; each has its own text.
    const QList<qint64> nameTypes = EventCatalogue::allAdditionalNameTypes();
    // The numbers 0 to 10 make eleven types, so 11 is the first one without a text further down.
    ASSERT_EQ(nameTypes.size(), 11);
    for (qint64 type : nameTypes) EXPECT_FALSE(EventCatalogue::additionalNameTypeStringForType(type).isEmpty()) << type;
    EXPECT_EQ(EventCatalogue::additionalNameTypeStringForType(0), QStringLiteral("Maiden Name"));
    EXPECT_EQ(EventCatalogue::additionalNameTypeStringForType(3), QStringLiteral("Married Name"));
    EXPECT_EQ(EventCatalogue::additionalNameTypeStringForType(7), QStringLiteral("Nickname"));
    EXPECT_EQ(EventCatalogue::additionalNameTypeStringForType(11), QString());

    for (qint64 type : EventCatalogue::availableAssociateRelationTypes()) {
        EXPECT_FALSE(EventCatalogue::localizedAssociateRelationType(type).isEmpty());
        EXPECT_FALSE(EventCatalogue::localizedInvertedAssociateRelationType(type).isEmpty());
    }
    // Number 0 describes one relation from both ends: the associate is the godparent, and seen
    // from the associate the person is the godchild.
    EXPECT_EQ(EventCatalogue::localizedAssociateRelationType(0), QStringLiteral("Godparent"));
    EXPECT_EQ(EventCatalogue::localizedInvertedAssociateRelationType(0), QStringLiteral("Godchild"));
    EXPECT_EQ(EventCatalogue::localizedAssociateRelationType(-1), QString());

    // Only ordinances have statuses; index 0 means none, so a new ordinance has no status.
    for (EventKind kind : {EventKind::Person, EventKind::Family}) {
        for (const EventTypeInfo& info : EventCatalogue::eventTypes(kind)) {
            SCOPED_TRACE(info.eventKey.toStdString());
            const QStringList statuses = EventCatalogue::statusKeysForLDSEvent(info.eventKey);
            // Compares two truth values, so it fails both for an ordinance without statuses and
            // for an ordinary event that has some.
            EXPECT_EQ(!statuses.isEmpty(), info.isLDS);
            if (info.isLDS) {
                EXPECT_EQ(statuses.first(), QStringLiteral("NONE"));
                EXPECT_TRUE(statuses.contains(QStringLiteral("COMPLETED")));
            }
        }
    }
    EXPECT_TRUE(EventCatalogue::statusKeysForLDSEvent(QStringLiteral("_PersonEvent_LDSSealingToParents")).contains(QStringLiteral("BIC")));
    EXPECT_EQ(EventCatalogue::statusStringForLDSStatusKey(QStringLiteral("COMPLETED")), QStringLiteral("Completed"));
    const QStringList codes = EventCatalogue::ldsTempleCodes();
    // A code listed twice would make the set smaller than the list.
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), codes.size());
    EXPECT_EQ(EventCatalogue::ldsTempleNameForTempleCode(QStringLiteral("SLAKE")), QStringLiteral("Salt Lake City, Utah"));
    // An unknown temple code gives an empty name, whereas an unknown event key is returned as its
    // own text.
    EXPECT_EQ(EventCatalogue::ldsTempleNameForTempleCode(QStringLiteral("NOPE")), QString());
}
