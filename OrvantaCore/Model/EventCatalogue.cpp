/*
 * Holds the fixed tables of event, fact, additional name, associate and LDS types, and answers
 * lookups, localized names and menus from them. Constant rows become shared lists on first use,
 * kept in function-local statics, and lookups by type, key or GEDCOM tag search those lists or a
 * hash built from them. Texts go through localizedString, except that additional names use their
 * own string table and to-do and citation texts come from their own classes. User settings add two
 * changeable parts: the creation order, read again on each call, and the user's event pictures,
 * cached behind a mutex until resetEventIconCache is called.
 */
#include "OrvantaCore/Model/EventCatalogue.h"

#include "OrvantaCore/Model/Source.h"

#include "Platform/Base/Localization.h"
#include "Platform/Base/UserDefaults.h"

#include <QHash>
#include <QMutex>
#include <QVariantMap>

#include <algorithm>

namespace EventCatalogueData {

// One row of an event table. The type is written out instead of being taken from the position, so
// rows may stand in any order, but a type must be unique within its table because lookups return
// the first match.
struct EventRow {
    // Zero is a real type (Birth or Marriage), so failed lookups answer -1 instead.
    qint64 type;
    const char* name;   // the key without its "_PersonEvent_" / "_FamilyEvent_" prefix
    const char* tag;
    // Sort position only; it is separate from the type and may change without touching stored
    // numbers.
    int order;
    bool lds;
};

// Type numbers are stored in databases: append new types, never renumber.
// The natural order leaves gaps so that types added later can slot in.
const EventRow personEventRows[] = {
    {0, "Birth", "BIRT", 100, false},
    {1, "Christening", "CHR", 200, false},
    {2, "Baptism", "BAPM", 300, false},
    {3, "Death", "DEAT", 2000, false},
    {4, "Burial", "BURI", 2100, false},
    {5, "Cremation", "CREM", 2200, false},
    {6, "Adoption", "ADOP", 400, false},
    {7, "Confirmation", "CONF", 600, false},
    {8, "FirstCommunion", "FCOM", 500, false},
    {9, "Ordination", "ORDN", 900, false},
    {10, "Naturalization", "NATU", 1000, false},
    {11, "Emigration", "EMIG", 950, false},
    {12, "Immigration", "IMMI", 960, false},
    {13, "Census", "CENS", 1100, false},
    {14, "Probate", "PROB", 2300, false},
    {15, "Will", "WILL", 1900, false},
    {16, "Graduation", "GRAD", 800, false},
    {17, "Retirement", "RETI", 1500, false},
    {18, "Occupation", "OCCU", 850, false},
    {19, "Residence", "RESI", 1050, false},
    {20, "Custom", "EVEN", 1200, false},
    {21, "LDSBaptism", "BAPL", 2400, true},
    {22, "LDSConfirmation", "CONL", 2410, true},
    {23, "LDSEndowment", "ENDL", 2420, true},
    {24, "LDSSealingToParents", "SLGC", 2430, true},
    {25, "BarMitzvah", "BARM", 650, false},
    {26, "BasMitzvah", "BASM", 660, false},
    {27, "Blessing", "BLES", 350, false},
    {28, "AdultChristening", "CHRA", 700, false},
};

// Family types are numbered on their own: 0 is Marriage here but Birth among the person events, so
// a type number means nothing without its EventKind. The tags CENS and EVEN also occur in both
// tables.
const EventRow familyEventRows[] = {
    {0, "Marriage", "MARR", 500, false},
    {1, "MarriageBanns", "MARB", 200, false},
    {2, "MarriageContract", "MARC", 300, false},
    {3, "MarriageLicense", "MARL", 400, false},
    {4, "MarriageSettlement", "MARS", 450, false},
    {5, "Engagement", "ENGA", 100, false},
    {6, "Divorce", "DIV", 900, false},
    {7, "DivorceFiled", "DIVF", 850, false},
    {8, "Annulment", "ANUL", 950, false},
    {9, "Census", "CENS", 700, false},
    {10, "Custom", "EVEN", 750, false},
    {11, "LDSSealingToSpouse", "SLGS", 600, true},
};

// These two must equal the type of the "Custom" row in their table. defaultTypeForNewEvent falls
// back to them without a lookup.
constexpr qint64 personCustomEventType = 20;
constexpr qint64 familyCustomEventType = 10;

// A row without a type number: buildEntries numbers the rows by position, starting at 0.
struct EntryRow {
    const char* key;
    const char* tag;
};

// The position is the type: EyeColor is 0 and Custom is 15. Inserting or moving a row renumbers
// those after it, so new facts belong at the end, even after Custom.
const EntryRow personFactRows[] = {
    {"_PersonFact_EyeColor", "_EYES"},
    {"_PersonFact_HairColor", "_HAIR"},
    {"_PersonFact_Height", "_HEIG"},
    {"_PersonFact_Weight", "_WEIG"},
    {"_PersonFact_Education", "EDUC"},
    {"_PersonFact_Religion", "RELI"},
    {"_PersonFact_Nationality", "NATI"},
    {"_PersonFact_Title", "TITL"},
    {"_PersonFact_Caste", "CAST"},
    {"_PersonFact_PhysicalDescription", "DSCR"},
    {"_PersonFact_NumberOfChildren", "NCHI"},
    {"_PersonFact_NumberOfMarriages", "NMR"},
    {"_PersonFact_IdentityNumber", "IDNO"},
    {"_PersonFact_SocialSecurityNumber", "SSN"},
    {"_PersonFact_Property", "PROP"},
    {"_PersonFact_Custom", "FACT"},
};

// The tag is the GEDCOM name type where one exists.
const EntryRow additionalNameRows[] = {
    {"_AdditionalName_Type_MaidenName", "maiden"},
    {"_AdditionalName_Type_ArtistsName", ""},
    {"_AdditionalName_Type_Other", "aka"},
    {"_AdditionalName_Type_MarriedName", "married"},
    {"_AdditionalName_Type_DoubleBarrelledName", ""},
    {"_AdditionalName_Type_FamilyName", ""},
    {"_AdditionalName_Type_NameVariation", ""},
    {"_AdditionalName_Type_Nickname", ""},
    {"_AdditionalName_Type_AdoptiveName", ""},
    {"_AdditionalName_Type_FormalName", ""},
    {"_AdditionalName_Type_ReligiousName", ""},
};

// An associate type's inverted name is its key with "_Inverted" appended.
const EntryRow associateRows[] = {
    {"_AssociateRelation_Godparent", ""},
    {"_AssociateRelation_Witness", ""},
    {"_AssociateRelation_Guardian", ""},
    {"_AssociateRelation_Employer", ""},
    {"_AssociateRelation_Teacher", ""},
    {"_AssociateRelation_Friend", ""},
    {"_AssociateRelation_Neighbour", ""},
    {"_AssociateRelation_Informant", ""},
    {"_AssociateRelation_Other", ""},
};

// Each code is also the tail of the string key for the temple's name, so "SLAKE" is looked up as
// "_LDSTemple_SLAKE".
const char* const templeCodes[] = {"SLAKE", "LOGAN", "MANTI", "SGEOR", "PROVO", "OGDEN", "JORDA", "LANGE",
                                   "OAKLA", "IFALL", "MESA", "LAIE", "WASHI", "TORON", "MEXIC", "SPAUL",
                                   "LONDO", "SWISS", "FRANK", "FREIB", "STOCK", "NZEAL", "SYDNE", "TOKYO"};

// "NONE" comes first so that a new ordinance (status index 0) has no status.
const QStringList& ldsOrdinanceStatuses()
{
    // The position in this list is the status index, so a status put in the middle would shift the
    // meaning of the later ones. The four lists differ: index 4 is PRE-1970 here, INFANT for an
    // endowment, DNS for a child sealing and DNS/CAN for a spouse sealing.
    static const QStringList list = {"NONE", "CHILD", "COMPLETED", "EXCLUDED", "PRE-1970", "STILLBORN", "SUBMITTED", "UNCLEARED"};
    return list;
}
const QStringList& ldsEndowmentStatuses()
{
    static const QStringList list = {"NONE", "CHILD", "COMPLETED", "EXCLUDED", "INFANT", "PRE-1970", "STILLBORN", "SUBMITTED", "UNCLEARED"};
    return list;
}
const QStringList& ldsChildSealingStatuses()
{
    static const QStringList list = {"NONE", "BIC", "COMPLETED", "EXCLUDED", "DNS", "PRE-1970", "STILLBORN", "SUBMITTED", "UNCLEARED"};
    return list;
}
const QStringList& ldsSpouseSealingStatuses()
{
    static const QStringList list = {"NONE", "CANCELED", "COMPLETED", "DNS", "DNS/CAN", "EXCLUDED", "PRE-1970", "SUBMITTED", "UNCLEARED"};
    return list;
}

// Taking the array by reference lets the compiler deduce N, so a row added to a table needs no
// count changed elsewhere. With the prefix "_PersonEvent_", the row named "Death" gets the key
// "_PersonEvent_Death" and the icon "EventIcon_Death".
template <std::size_t N>
QList<EventTypeInfo> buildEventTypes(const EventRow (&rows)[N], const QString& prefix)
{
    QList<EventTypeInfo> list;
    for (const EventRow& row : rows) {
        EventTypeInfo info;
        info.type = row.type;
        info.eventKey = prefix + QLatin1String(row.name);
        info.gedcomTag = QLatin1String(row.tag);
        // The icon name leaves out the kind prefix, so person and family events of the same name,
        // Census and Custom, share one built-in icon. User pictures are stored by full key and
        // stay separate.
        info.iconName = QStringLiteral("EventIcon_") + QLatin1String(row.name);
        info.naturalOrder = row.order;
        info.isLDS = row.lds;
        list.append(info);
    }
    return list;
}

// Numbers the rows 0, 1, 2, ... in table order. The additional name and associate lookups rely on
// this, since they use the type directly as a list index.
template <std::size_t N>
QList<CatalogueEntry> buildEntries(const EntryRow (&rows)[N])
{
    QList<CatalogueEntry> list;
    qint64 type = 0;
    for (const EntryRow& row : rows) {
        list.append(CatalogueEntry{type++, QLatin1String(row.key), QLatin1String(row.tag)});
    }
    return list;
}

template <std::size_t N>
QString textAt(const char* const (&keys)[N], qint64 index)
{
    if (index < 0 || index >= qint64(N))
        return QString();
    return EventCatalogue::localizedString(QLatin1String(keys[index]));
}

// Items tagged 0, 1, 2, ... up to the first value without a name.
template <typename TextFunction, typename IconFunction>
QList<CatalogueMenuItem> numberedMenu(TextFunction text, IconFunction icon)
{
    QList<CatalogueMenuItem> items;
    // The loop has no upper bound: it ends only when the text function returns an empty string. A
    // function passed in must therefore answer empty for the first code past its last one, and a
    // gap in the codes would cut the menu short.
    for (qint64 value = 0;; ++value) {
        const QString title = text(value);
        if (title.isEmpty())
            break;
        items.append(CatalogueMenuItem{title, value, QString(), icon(value)});
    }
    return items;
}

// Titles compare by character code, not by the rules of a language, so "Zebra" comes before
// "apple" and an accented capital falls after Z. The stable sort keeps items with equal titles in
// table order.
void sortByTitle(QList<CatalogueMenuItem>& items)
{
    // Plain, case-sensitive comparison of the titles, as the menus always had.
    std::stable_sort(items.begin(), items.end(),
                     [](const CatalogueMenuItem& a, const CatalogueMenuItem& b) { return a.title < b.title; });
}

// The user's event pictures by event key, read from "eventInfosV4" on first use.
struct IconCache {
    // Guards the other three fields; hold it for any read or write of them.
    QMutex mutex;
    // Distinguishes "not read yet" from "read, but the user has no pictures", so that an empty
    // result is not read again on each lookup.
    bool loaded = false;
    // Only compared with the current instance, never dereferenced, so it may outlive the settings
    // it points to.
    const Platform::UserDefaults* source = nullptr;   // the settings the pictures were read from
    QHash<QString, QByteArray> pictures;
};

// One cache for the whole process, created on first use. Both event kinds share it because the
// keys carry their kind in the prefix.
IconCache& iconCache()
{
    static IconCache cache;
    return cache;
}

// Returns the user's picture for a key, or an empty array if there is none. Stored changes are not
// noticed while the settings instance stays the same; only resetEventIconCache makes the next call
// read them again.
QByteArray userPictureForKey(const QString& eventKey)
{
    IconCache& cache = iconCache();
    // Held across the loading too, so two threads cannot fill the hash at once. The mutex is not
    // recursive: nothing called from here may come back to this function or to
    // resetEventIconCache, or the thread would deadlock.
    QMutexLocker lock(&cache.mutex);
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    // Fresh settings (a new shared instance) read their own pictures.
    if (!cache.loaded || cache.source != defaults) {
        // Without this, pictures from the previous settings would remain for keys that the new
        // ones do not contain.
        cache.pictures.clear();
        cache.source = defaults;
        const QVariantList entries = defaults->arrayForKey(EventCatalogue::eventInfosUserDefaultsKey());
        for (const QVariant& entry : entries) {
            const QVariantMap map = entry.toMap();
            const QString key = map.value(QStringLiteral("eventKey")).toString();
            const QByteArray icon = map.value(QStringLiteral("icon")).toByteArray();
            // Entries without a key or a picture are ignored; a later entry replaces an earlier one.
            if (!key.isEmpty() && !icon.isEmpty())
                cache.pictures.insert(key, icon);
        }
        cache.loaded = true;
    }
    // The picture is returned by value while the lock is held, so a later reset cannot pull it
    // away from the caller.
    return cache.pictures.value(eventKey);
}

} // namespace EventCatalogueData

using namespace EventCatalogueData;

QString EventCatalogue::stringTable()
{
    return QStringLiteral("CoreEventStrings");
}

QString EventCatalogue::bundle()
{
    return QStringLiteral("OrvantaCore");
}

// Looks up a key in the shared table and bundle. It does not check that the key belongs to the
// catalogue; callers that need this test the key first.
QString EventCatalogue::localizedString(const QString& key)
{
    return Platform::localizedString(key, stringTable(), bundle());
}

// ---- Event types ------------------------------------------------------------

const QList<EventTypeInfo>& EventCatalogue::personEventTypes()
{
    static const QList<EventTypeInfo> types = buildEventTypes(personEventRows, QStringLiteral("_PersonEvent_"));
    return types;
}

const QList<EventTypeInfo>& EventCatalogue::familyEventTypes()
{
    static const QList<EventTypeInfo> types = buildEventTypes(familyEventRows, QStringLiteral("_FamilyEvent_"));
    return types;
}

// Any kind other than Person gets the family list.
const QList<EventTypeInfo>& EventCatalogue::eventTypes(EventKind kind)
{
    return kind == EventKind::Person ? personEventTypes() : familyEventTypes();
}

// The pointer leads into a static list that is not modified after it is built, so callers may keep
// it but must not delete it. An unknown type gives nullptr, which the methods below turn into
// their own fallback values.
const EventTypeInfo* EventCatalogue::eventTypeInfo(EventKind kind, qint64 type)
{
    for (const EventTypeInfo& info : eventTypes(kind)) {
        if (info.type == type)
            return &info;
    }
    return nullptr;
}

const EventTypeInfo* EventCatalogue::eventTypeInfoForKey(EventKind kind, const QString& eventKey)
{
    for (const EventTypeInfo& info : eventTypes(kind)) {
        if (info.eventKey == eventKey)
            return &info;
    }
    return nullptr;
}

QMap<qint64, QString> EventCatalogue::eventKeyDictionary(EventKind kind)
{
    QMap<qint64, QString> map;
    for (const EventTypeInfo& info : eventTypes(kind))
        map.insert(info.type, info.eventKey);
    return map;
}

QMap<QString, qint64> EventCatalogue::eventTypeDictionary(EventKind kind)
{
    QMap<QString, qint64> map;
    for (const EventTypeInfo& info : eventTypes(kind))
        map.insert(info.eventKey, info.type);
    return map;
}

QString EventCatalogue::eventKeyForType(EventKind kind, qint64 type)
{
    const EventTypeInfo* info = eventTypeInfo(kind, type);
    return info ? info->eventKey : QString();
}

// An unknown key, or a key of the other kind, gives -1.
qint64 EventCatalogue::eventTypeForKey(EventKind kind, const QString& eventKey)
{
    const EventTypeInfo* info = eventTypeInfoForKey(kind, eventKey);
    return info ? info->type : -1;
}

namespace EventCatalogueData {

// Types by GEDCOM tag, the first of a tag winning; an importer asks for
// every line of a file.
template <class Entry>
QHash<QString, qint64> typesByGedcomTag(const QList<Entry>& entries)
{
    // Keeping the first entry makes table order decide if two rows ever share a tag; a plain
    // insert would let the last one win.
    QHash<QString, qint64> index;
    for (const Entry& entry : entries)
        if (!index.contains(entry.gedcomTag))
            index.insert(entry.gedcomTag, entry.type);
    return index;
}

// Tries the tag as given and normalizes it only after a miss. " birt " misses, becomes "BIRT" and
// finds type 0 in the person index.
qint64 typeForGedcomTag(const QHash<QString, qint64>& index, const QString& tag)
{
    // Files write tags in upper case without blanks: most need one lookup.
    const auto found = index.constFind(tag);
    if (found != index.cend())
        return found.value();
    const QString upper = tag.trimmed().toUpper();
    // If normalizing changed nothing, the first lookup has already settled the answer and a second
    // one would be wasted. Unknown tags give -1.
    return upper == tag ? -1 : index.value(upper, -1);
}

} // namespace EventCatalogueData

qint64 EventCatalogue::eventTypeForGedcomTag(EventKind kind, const QString& tag)
{
    // Each kind needs its own index: CENS is type 13 for a person but 9 for a family. Both are
    // built on the first call, whichever kind is asked for.
    static const QHash<QString, qint64> person = EventCatalogueData::typesByGedcomTag(personEventTypes());
    static const QHash<QString, qint64> family = EventCatalogueData::typesByGedcomTag(familyEventTypes());
    return EventCatalogueData::typeForGedcomTag(kind == EventKind::Person ? person : family, tag);
}

QString EventCatalogue::gedcomTagForType(EventKind kind, qint64 type)
{
    const EventTypeInfo* info = eventTypeInfo(kind, type);
    return info ? info->gedcomTag : QString();
}

// A key that is not in the table comes back unchanged, so the caller still has something to show.
// localizedNameForType answers an unknown type with an empty string instead.
QString EventCatalogue::localizedStringForEventKey(EventKind kind, const QString& eventKey)
{
    // Only keys of this kind are looked up, so a family key never names a person event.
    if (!eventTypeInfoForKey(kind, eventKey))
        return eventKey;
    return localizedString(eventKey);
}

QString EventCatalogue::localizedNameForType(EventKind kind, qint64 type)
{
    const EventTypeInfo* info = eventTypeInfo(kind, type);
    return info ? localizedString(info->eventKey) : QString();
}

int EventCatalogue::baseNaturalSortingOrderForEventType(EventKind kind, qint64 type)
{
    const EventTypeInfo* info = eventTypeInfo(kind, type);
    // Unknown types get a value far above the highest order in the tables, 2430, and so sort after
    // the known ones.
    return info ? info->naturalOrder : 100000;
}

QList<qint64> EventCatalogue::typesInNaturalOrder(EventKind kind)
{
    // Sorts a copy, because the shared list is const and its order is the table order that menus
    // and dictionaries start from. For families the result begins 5, 1, 2, 3, 4, 0: engagement,
    // banns, contract, license, settlement, marriage.
    QList<EventTypeInfo> sorted = eventTypes(kind);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const EventTypeInfo& a, const EventTypeInfo& b) { return a.naturalOrder < b.naturalOrder; });
    QList<qint64> types;
    for (const EventTypeInfo& info : sorted)
        types.append(info.type);
    return types;
}

// Built anew on each call, so the icon names follow the user's pictures as the cache now holds
// them. Each item carries both the type and the event key.
QList<CatalogueMenuItem> EventCatalogue::eventMenu(EventKind kind)
{
    QList<CatalogueMenuItem> items;
    for (const EventTypeInfo& info : eventTypes(kind))
        items.append(CatalogueMenuItem{localizedString(info.eventKey), info.type, info.eventKey, iconNameForEvent(kind, info.type)});
    sortByTitle(items);
    return items;
}

// ---- Settings ---------------------------------------------------------------

QString EventCatalogue::creationOrderUserDefaultsKey(EventKind kind)
{
    return kind == EventKind::Person ? QStringLiteral("PersonEvent_CreationOrderForEvents")
                                     : QStringLiteral("FamilyEvent_CreationOrderForEvents");
}

// The keys must match the event tables exactly: defaultTypeForNewEvent turns them back into types,
// and a misspelled one would become -1.
QStringList EventCatalogue::standardCreationOrderForEvents(EventKind kind)
{
    if (kind == EventKind::Person) {
        return {QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_PersonEvent_Christening"),
                QStringLiteral("_PersonEvent_Death"), QStringLiteral("_PersonEvent_Burial"),
                QStringLiteral("_PersonEvent_Occupation"), QStringLiteral("_PersonEvent_Residence")};
    }
    return {QStringLiteral("_FamilyEvent_Marriage"), QStringLiteral("_FamilyEvent_Engagement"),
            QStringLiteral("_FamilyEvent_Divorce")};
}

// Stores the standard order. Without overwrite, an order that is already persistent is kept; with
// it, the user's own order is lost.
void EventCatalogue::setEventUserDefaults(EventKind kind, bool overwrite)
{
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    const QString key = creationOrderUserDefaultsKey(kind);
    if (overwrite || !defaults->hasPersistentValueForKey(key))
        defaults->setObject(standardCreationOrderForEvents(kind), key);
}

QStringList EventCatalogue::creationOrderForEvents(EventKind kind)
{
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    const QString key = creationOrderUserDefaultsKey(kind);
    const QVariant stored = defaults->objectForKey(key);
    // Only a missing value brings back the standard order. A stored empty list stays empty, and
    // new events then go straight to the custom type.
    if (!stored.isValid())
        return standardCreationOrderForEvents(kind);
    QStringList order;
    for (const QVariant& value : defaults->arrayForKey(key)) {
        const QString eventKey = value.toString();
        // Keys of types that no longer exist (or of the other kind) are skipped, not fatal.
        if (eventTypeInfoForKey(kind, eventKey))
            order.append(eventKey);
    }
    return order;
}

// Stores the keys as given. Unknown ones are filtered out when creationOrderForEvents reads them
// back.
void EventCatalogue::setCreationOrderForEvents(EventKind kind, const QStringList& eventKeys)
{
    Platform::UserDefaults::standardUserDefaults()->setObject(eventKeys, creationOrderUserDefaultsKey(kind));
}

// Suggests the first event in the creation order that the record does not have yet. With the
// standard person order and existing types 0 and 1, Birth and Christening are used up and the
// answer is 3, Death. Once the whole order is used up, the custom type is returned.
qint64 EventCatalogue::defaultTypeForNewEvent(EventKind kind, const QList<qint64>& existingTypes)
{
    QHash<qint64, int> remaining;
    // Counts are kept instead of a set so that a key listed twice in the order is offered twice:
    // with "Birth, Birth" and one existing birth, the second entry is still free.
    for (qint64 type : existingTypes)
        ++remaining[type];
    for (const QString& eventKey : creationOrderForEvents(kind)) {
        const qint64 type = eventTypeForKey(kind, eventKey);
        // The [] operator inserts a zero for a type not seen before. The reference is used up
        // before the next insertion, which could move the hash's contents.
        int& count = remaining[type];
        if (count == 0)
            return type;
        --count;
    }
    return kind == EventKind::Person ? personCustomEventType : familyCustomEventType;
}

// ---- Event icons ------------------------------------------------------------

QString EventCatalogue::eventInfosUserDefaultsKey()
{
    return QStringLiteral("eventInfosV4");
}

// Makes sure a list of pictures exists without touching one the user already has. The cache is
// reset after the write, so the next lookup reads what is stored now.
void EventCatalogue::setStandardEventIcons()
{
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    if (!defaults->hasPersistentValueForKey(eventInfosUserDefaultsKey()))
        defaults->setObject(QVariantList(), eventInfosUserDefaultsKey());
    resetEventIconCache();
}

// Must be called after the stored event pictures change. It only empties the cache; the next
// picture lookup reads the settings again.
void EventCatalogue::resetEventIconCache()
{
    IconCache& cache = iconCache();
    QMutexLocker lock(&cache.mutex);
    cache.loaded = false;
    cache.pictures.clear();
}

// Returns the built-in icon name and the user's picture together; the picture is empty if the user
// has none. An unknown key gives a default EventIcon without reading the cache.
EventIcon EventCatalogue::iconForEventKey(EventKind kind, const QString& eventKey)
{
    const EventTypeInfo* info = eventTypeInfoForKey(kind, eventKey);
    if (!info)
        return EventIcon();
    return EventIcon{info->iconName, userPictureForKey(eventKey)};
}

// A single name covers both cases: "eventInfosV4:_PersonEvent_Birth" when the user has a picture
// for births, otherwise "EventIcon_Birth". The prefix tells the two apart.
QString EventCatalogue::iconNameForEvent(EventKind kind, qint64 type)
{
    const EventTypeInfo* info = eventTypeInfo(kind, type);
    if (!info)
        return QString();
    if (!userPictureForKey(info->eventKey).isEmpty())
        return userIconNamePrefix() + info->eventKey;
    return info->iconName;
}

QString EventCatalogue::userIconNamePrefix()
{
    // Written out separately from eventInfosUserDefaultsKey, so changing one does not change the
    // other.
    return QStringLiteral("eventInfosV4:");
}

bool EventCatalogue::hasUserIcon(EventKind kind, qint64 type)
{
    const EventTypeInfo* info = eventTypeInfo(kind, type);
    return info && !userPictureForKey(info->eventKey).isEmpty();
}

// ---- LDS ordinances ---------------------------------------------------------

QStringList EventCatalogue::ldsTempleCodes()
{
    QStringList codes;
    for (const char* code : templeCodes)
        codes.append(QLatin1String(code));
    return codes;
}

QString EventCatalogue::ldsTempleNameForTempleCode(const QString& code)
{
    // The match is exact and case-sensitive: "slake" gives an empty name. Checking first keeps
    // unknown codes from reaching the string table.
    if (!ldsTempleCodes().contains(code))
        return QString();
    return localizedString(QStringLiteral("_LDSTemple_") + code);
}

// Status indexes only make sense with the list returned for the same event key. Events without LDS
// statuses get an empty list.
QStringList EventCatalogue::statusKeysForLDSEvent(const QString& eventKey)
{
    if (eventKey == QLatin1String("_PersonEvent_LDSBaptism") || eventKey == QLatin1String("_PersonEvent_LDSConfirmation"))
        return ldsOrdinanceStatuses();
    if (eventKey == QLatin1String("_PersonEvent_LDSEndowment"))
        return ldsEndowmentStatuses();
    if (eventKey == QLatin1String("_PersonEvent_LDSSealingToParents"))
        return ldsChildSealingStatuses();
    if (eventKey == QLatin1String("_FamilyEvent_LDSSealingToSpouse"))
        return ldsSpouseSealingStatuses();
    return {};
}

QString EventCatalogue::statusStringForLDSStatusKey(const QString& statusKey)
{
    // The status key is appended without a check, slash and hyphen included: "DNS/CAN" becomes
    // "_LDSStatus_DNS/CAN".
    return localizedString(QStringLiteral("_LDSStatus_") + statusKey);
}

// ---- Person facts -----------------------------------------------------------

const QList<CatalogueEntry>& EventCatalogue::personFactTypes()
{
    static const QList<CatalogueEntry> types = buildEntries(personFactRows);
    return types;
}

QMap<qint64, QString> EventCatalogue::factKeyDictionary()
{
    QMap<qint64, QString> map;
    for (const CatalogueEntry& entry : personFactTypes())
        map.insert(entry.type, entry.key);
    return map;
}

QMap<QString, qint64> EventCatalogue::factTypeDictionary()
{
    QMap<QString, qint64> map;
    for (const CatalogueEntry& entry : personFactTypes())
        map.insert(entry.key, entry.type);
    return map;
}

QString EventCatalogue::factKeyForType(qint64 type)
{
    for (const CatalogueEntry& entry : personFactTypes()) {
        if (entry.type == type)
            return entry.key;
    }
    return QString();
}

qint64 EventCatalogue::factTypeForKey(const QString& factKey)
{
    for (const CatalogueEntry& entry : personFactTypes()) {
        if (entry.key == factKey)
            return entry.type;
    }
    return -1;
}

// Uses the same tag matching as events, with an index of its own: a fact tag such as EDUC is not
// found by eventTypeForGedcomTag, so a caller with an unsorted tag has to ask both.
qint64 EventCatalogue::factTypeForGedcomTag(const QString& tag)
{
    static const QHash<QString, qint64> facts = EventCatalogueData::typesByGedcomTag(personFactTypes());
    return EventCatalogueData::typeForGedcomTag(facts, tag);
}

QString EventCatalogue::localizedStringForFactKey(const QString& factKey)
{
    // Tests for a negative value because 0 is a valid fact type, EyeColor.
    if (factTypeForKey(factKey) < 0)
        return factKey;
    return localizedString(factKey);
}

QList<CatalogueMenuItem> EventCatalogue::factMenu()
{
    QList<CatalogueMenuItem> items;
    for (const CatalogueEntry& entry : personFactTypes())
        items.append(CatalogueMenuItem{localizedString(entry.key), entry.type, QString(), QString()});
    sortByTitle(items);
    return items;
}

// ---- Additional names -------------------------------------------------------

const QList<CatalogueEntry>& EventCatalogue::additionalNameTypes()
{
    static const QList<CatalogueEntry> types = buildEntries(additionalNameRows);
    return types;
}

QList<qint64> EventCatalogue::allAdditionalNameTypes()
{
    QList<qint64> types;
    for (const CatalogueEntry& entry : additionalNameTypes())
        types.append(entry.type);
    return types;
}

QString EventCatalogue::additionalNameTypeStringForType(qint64 type)
{
    const QList<CatalogueEntry>& types = additionalNameTypes();
    // The type serves as the list index, which works because buildEntries numbers the rows without
    // gaps. A negative or too large type gives an empty string.
    if (type < 0 || type >= types.size())
        return QString();
    // Their own table, which the name-type menus read as well.
    return Platform::localizedString(types.at(type).key, QStringLiteral("CoreAdditionalNames"), bundle());
}

// ---- Associate relations ----------------------------------------------------

const QList<CatalogueEntry>& EventCatalogue::associateRelationTypes()
{
    static const QList<CatalogueEntry> types = buildEntries(associateRows);
    return types;
}

QList<qint64> EventCatalogue::availableAssociateRelationTypes()
{
    QList<qint64> types;
    for (const CatalogueEntry& entry : associateRelationTypes())
        types.append(entry.type);
    return types;
}

QString EventCatalogue::localizedAssociateRelationType(qint64 type)
{
    const QList<CatalogueEntry>& types = associateRelationTypes();
    if (type < 0 || type >= types.size())
        return QString();
    return localizedString(types.at(type).key);
}

// Names the relation as seen from the other side, using the key with its suffix, such as
// "_AssociateRelation_Teacher_Inverted". A new associate row therefore needs two texts.
QString EventCatalogue::localizedInvertedAssociateRelationType(qint64 type)
{
    const QList<CatalogueEntry>& types = associateRelationTypes();
    if (type < 0 || type >= types.size())
        return QString();
    return localizedString(types.at(type).key + QStringLiteral("_Inverted"));
}

// ---- To-dos -----------------------------------------------------------------
// The codes and their texts are the to-do's own (Source.h); the catalogue
// answers them for the menus.

QString EventCatalogue::localizedToDoTypeForType(qint64 type)
{
    return ToDo::localizedToDoTypeForType(type);
}

QString EventCatalogue::localizedToDoTypeForPriority(qint64 priority)
{
    return ToDo::localizedToDoTypeForPriority(priority);
}

QString EventCatalogue::localizedToDoStatusForStatus(qint64 status)
{
    return ToDo::localizedToDoStatusForStatus(status);
}

QString EventCatalogue::iconNameForPriority(qint64 priority)
{
    return ToDo::iconForPriority(priority);
}

QString EventCatalogue::iconNameForStatus(qint64 status)
{
    return ToDo::iconForStatus(status);
}

QList<CatalogueMenuItem> EventCatalogue::toDoTypeMenu()
{
    return numberedMenu(&EventCatalogue::localizedToDoTypeForType, [](qint64) { return QString(); });
}

QList<CatalogueMenuItem> EventCatalogue::toDoPriorityMenu()
{
    // Text and icon are asked for with the same number, but only the text decides where the menu
    // ends; a priority without an icon is still listed.
    return numberedMenu(&EventCatalogue::localizedToDoTypeForPriority, &EventCatalogue::iconNameForPriority);
}

QList<CatalogueMenuItem> EventCatalogue::toDoStatusMenu()
{
    return numberedMenu(&EventCatalogue::localizedToDoStatusForStatus, &EventCatalogue::iconNameForStatus);
}

// ---- Source citations -------------------------------------------------------
// Likewise the citation's own codes (Source.h).

QString EventCatalogue::localizedStringForSourceRelationQuality(qint64 quality)
{
    return SourceRelation::localizedStringForSourceRelationQuality(quality);
}

QString EventCatalogue::localizedStringForSourceRelationInformation(qint64 information)
{
    return SourceRelation::localizedStringForSourceRelationInformation(information);
}

QString EventCatalogue::localizedStringForSourceRelationEvidence(qint64 evidence)
{
    return SourceRelation::localizedStringForSourceRelationEvidence(evidence);
}

QList<CatalogueMenuItem> EventCatalogue::sourceRelationQualityMenu()
{
    // Items stay in code order, not sorted by title like the event and fact menus. A new code in
    // SourceRelation appears here by itself if it follows the last one directly.
    return numberedMenu(&EventCatalogue::localizedStringForSourceRelationQuality, [](qint64) { return QString(); });
}

QList<CatalogueMenuItem> EventCatalogue::sourceRelationInformationMenu()
{
    return numberedMenu(&EventCatalogue::localizedStringForSourceRelationInformation, [](qint64) { return QString(); });
}

QList<CatalogueMenuItem> EventCatalogue::sourceRelationEvidenceMenu()
{
    return numberedMenu(&EventCatalogue::localizedStringForSourceRelationEvidence, [](qint64) { return QString(); });
}
