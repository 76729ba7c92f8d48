#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The catalogues of typed records the application offers in menus, sheets
// and reports: person and family event types, person fact types, additional
// name types, associate relation types, to-do types, priorities and statuses,
// citation quality, information and evidence, and the LDS temples and
// ordinance statuses. Plain data plus functions, independent of the object
// store: the model classes' class operations answer from here.
//
// Type numbers are stored in databases and never change meaning. An event's
// key ("_PersonEvent_Birth") is what callers pass around and what the
// settings store; it is also the key of its name in the string table
// "CoreEventStrings" of the bundle "OrvantaCore". Every type also carries its
// GEDCOM tag for import and export.
//
// Thread-safety: the tables are immutable and may be read from any thread.
// Functions that read or write settings (creation order, event icons) belong
// on the main thread like every settings access.

enum class EventKind { Person, Family };

struct EventTypeInfo {
    qint64 type = -1;        // stable, stored in databases
    QString eventKey;        // "_PersonEvent_Birth"; also the localisation key
    QString gedcomTag;       // "BIRT"; "EVEN" for the custom event
    QString iconName;        // standard icon in Resources/images
    int naturalOrder = 0;    // base order of events of this type in a life
    bool isLDS = false;      // an LDS ordinance (temple and status apply)
};

// One entry of a small numbered catalogue (facts, names, associates, ...).
struct CatalogueEntry {
    qint64 type = -1;
    QString key;             // localisation key, "_PersonFact_EyeColor"
    QString gedcomTag;       // empty when the type has no tag of its own
};

// One item of a menu built from a catalogue: the title is already localised.
struct CatalogueMenuItem {
    QString title;
    qint64 tag = -1;
    QString representedObject;   // the event key for event menus, else empty
    QString iconName;            // empty when the item has no picture
};

// The picture of an event type: the user's own (PNG bytes stored under
// "eventInfosV4") or else the standard icon of that name.
struct EventIcon {
    QString standardIconName;
    QByteArray userPicture;
    bool hasUserPicture() const { return !userPicture.isEmpty(); }
};

class EventCatalogue {
public:
    EventCatalogue() = delete;

    // The string table and bundle of every text named here.
    static QString stringTable();   // "CoreEventStrings"
    static QString bundle();        // "OrvantaCore"
    // The text of a key of that table (the key itself when missing).
    static QString localizedString(const QString& key);

    // ---- Event types -------------------------------------------------------
    static const QList<EventTypeInfo>& personEventTypes();
    static const QList<EventTypeInfo>& familyEventTypes();
    static const QList<EventTypeInfo>& eventTypes(EventKind kind);
    // nullptr when kind has no such type or key.
    static const EventTypeInfo* eventTypeInfo(EventKind kind, qint64 type);
    static const EventTypeInfo* eventTypeInfoForKey(EventKind kind, const QString& eventKey);

    // type → event key, and event key → type.
    static QMap<qint64, QString> eventKeyDictionary(EventKind kind);
    static QMap<QString, qint64> eventTypeDictionary(EventKind kind);
    static QMap<qint64, QString> personEventKeyDictionary() { return eventKeyDictionary(EventKind::Person); }
    static QMap<qint64, QString> familyEventKeyDictionary() { return eventKeyDictionary(EventKind::Family); }
    static QMap<QString, qint64> personEventTypeDictionary() { return eventTypeDictionary(EventKind::Person); }
    static QMap<QString, qint64> familyEventTypeDictionary() { return eventTypeDictionary(EventKind::Family); }

    // Empty for an unknown type; -1 for an unknown key.
    static QString eventKeyForType(EventKind kind, qint64 type);
    static qint64 eventTypeForKey(EventKind kind, const QString& eventKey);
    // GEDCOM tag ↔ type; -1 and empty when unknown. Tags are upper case.
    static qint64 eventTypeForGedcomTag(EventKind kind, const QString& tag);
    static QString gedcomTagForType(EventKind kind, qint64 type);

    // The localised name; the key itself for an unknown key, empty for an unknown type.
    static QString localizedStringForEventKey(EventKind kind, const QString& eventKey);
    static QString localizedNameForType(EventKind kind, qint64 type);
    // Base natural order of a type (birth before christening ... death
    // before burial); an unknown type sorts after every known one.
    static int baseNaturalSortingOrderForEventType(EventKind kind, qint64 type);
    // Every type in natural order.
    static QList<qint64> typesInNaturalOrder(EventKind kind);
    // One item per type: title = localised name, tag = type, represented
    // object = event key, icon = the type's icon name (see iconNameForEvent);
    // sorted by title, by plain case-sensitive comparison.
    static QList<CatalogueMenuItem> eventMenu(EventKind kind);

    // ---- Settings kept per kind --------------------------------------------
    // The settings key of the creation order of kind.
    static QString creationOrderUserDefaultsKey(EventKind kind);
    // The standard creation order: the event keys offered, in turn, as the
    // type of a new event.
    static QStringList standardCreationOrderForEvents(EventKind kind);
    // Writes the settings of kind (the creation order) where absent, or
    // always with overwrite.
    static void setEventUserDefaults(EventKind kind, bool overwrite);
    // The stored order (event keys, duplicates allowed; unknown keys dropped),
    // the standard order when none is stored.
    static QStringList creationOrderForEvents(EventKind kind);
    static void setCreationOrderForEvents(EventKind kind, const QStringList& eventKeys);
    // The type for a new event of an owner that already has events of the
    // given types: the first entry of the creation order not yet used up
    // (a key listed twice stands for two events); past the end, the custom
    // event. existingTypes may hold unknown or repeated numbers.
    static qint64 defaultTypeForNewEvent(EventKind kind, const QList<qint64>& existingTypes);

    // ---- Event icons -------------------------------------------------------
    // The settings key of the user's pictures: an array of maps
    // {"eventKey": key, "icon": PNG bytes}.
    static QString eventInfosUserDefaultsKey();   // "eventInfosV4"
    // Writes an empty list of user pictures where none is stored, and drops
    // the cache.
    static void setStandardEventIcons();
    // Drops the cached user pictures; call after changing "eventInfosV4".
    static void resetEventIconCache();
    // The picture of a type: the user's (the last entry for its key wins)
    // plus the standard icon name. Unknown keys give an empty icon.
    static EventIcon iconForEventKey(EventKind kind, const QString& eventKey);
    // The name of the picture to show: the standard icon's name, or, when the
    // user has a picture of their own, userIconNamePrefix() + event key.
    static QString iconNameForEvent(EventKind kind, qint64 type);
    static QString userIconNamePrefix();   // "eventInfosV4:"
    static bool hasUserIcon(EventKind kind, qint64 type);

    // ---- LDS ordinances ----------------------------------------------------
    static QStringList ldsTempleCodes();
    // Empty for an unknown code.
    static QString ldsTempleNameForTempleCode(const QString& code);
    // The status keys of an ordinance's event key, in order; empty for an
    // event key that is not an LDS ordinance.
    static QStringList statusKeysForLDSEvent(const QString& eventKey);
    static QString statusStringForLDSStatusKey(const QString& statusKey);

    // ---- Person facts ------------------------------------------------------
    static const QList<CatalogueEntry>& personFactTypes();
    static QMap<qint64, QString> factKeyDictionary();
    static QMap<QString, qint64> factTypeDictionary();
    static QString factKeyForType(qint64 type);     // empty when unknown
    static qint64 factTypeForKey(const QString& factKey);   // -1 when unknown
    static qint64 factTypeForGedcomTag(const QString& tag); // -1 when unknown
    static QString localizedStringForFactKey(const QString& factKey);
    // Sorted by title like eventMenu; no represented object, no icon.
    static QList<CatalogueMenuItem> factMenu();

    // ---- Additional names --------------------------------------------------
    static const QList<CatalogueEntry>& additionalNameTypes();
    static QList<qint64> allAdditionalNameTypes();
    static QString additionalNameTypeStringForType(qint64 type);   // empty when unknown

    // ---- Associate relations -----------------------------------------------
    static const QList<CatalogueEntry>& associateRelationTypes();
    static QList<qint64> availableAssociateRelationTypes();
    // "Godparent"; empty when unknown.
    static QString localizedAssociateRelationType(qint64 type);
    // The relation seen from the other side: "Godchild"; empty when unknown.
    static QString localizedInvertedAssociateRelationType(qint64 type);

    // ---- To-dos ------------------------------------------------------------
    // The to-do's own codes and texts (ToDo in Source.h). Each answers an
    // empty string past the last value, which ends the lists.
    static QString localizedToDoTypeForType(qint64 type);
    static QString localizedToDoTypeForPriority(qint64 priority);
    static QString localizedToDoStatusForStatus(qint64 status);
    static QString iconNameForPriority(qint64 priority);   // empty when unknown
    static QString iconNameForStatus(qint64 status);       // empty when unknown
    // Tags 0, 1, 2, ... in order, up to the first value without a name.
    static QList<CatalogueMenuItem> toDoTypeMenu();
    static QList<CatalogueMenuItem> toDoPriorityMenu();
    static QList<CatalogueMenuItem> toDoStatusMenu();

    // ---- Source citations --------------------------------------------------
    // The citation's own codes and texts (SourceRelation in Source.h):
    // quality 0...2, information 0...2, evidence 0...3. Empty outside.
    static QString localizedStringForSourceRelationQuality(qint64 quality);
    static QString localizedStringForSourceRelationInformation(qint64 information);
    static QString localizedStringForSourceRelationEvidence(qint64 evidence);
    static QList<CatalogueMenuItem> sourceRelationQualityMenu();
    static QList<CatalogueMenuItem> sourceRelationInformationMenu();
    static QList<CatalogueMenuItem> sourceRelationEvidenceMenu();
};
