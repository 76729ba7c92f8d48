#pragma once

#include "Platform/Store/ManagedObject.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <utility>

namespace Platform {
class ManagedObjectContext;
} // namespace Platform

// The preset rows of a list section: one row per preset type whether or not
// the owner (a person, a family) has an object of that type, plus one plain
// row per other object. Typing into an empty preset row creates the object,
// and an object that becomes empty again is removed, so that the row is an
// empty preset row once more. Serves the person's events, facts and
// additional names and the family events of a person's families; the section
// supplies what differs (how objects are made, removed and typed) as
// callbacks and keeps its own watchers, columns and widgets.
//
// Rows: a plain row is the object itself (Platform::toVariant of a
// ManagedObjectRef); a preset row is its row key, a QString. Ungrouped, the
// row key is the preset key itself ("_PersonEvent_Birth", or a name type
// written as "%d"). Grouped (one set of preset rows per group, such as per
// family), the row key is composeRowKey(presetKey, groupID).
//
// The map: for every row key, either no entry, the null marker (a preset row
// without an object) or the object the preset row shows. An object shown by a
// preset row is never listed again as a plain row.
//
// First-update rule (ungrouped): at the first update after creation or after
// setPresetKeys, a preset key that takes no object gets the null marker;
// later updates leave a key without entry as it is. Whether an object can
// fill a preset row depends on nullMarkerBlocksFilling: off (events, facts),
// a row with no entry or the null marker takes the first object of its type;
// on (additional names), only a row with no entry at all does, so a preset
// row left empty since the first update stays empty and a new object of its
// type shows as a plain row until the next rebuild.
//
// Removal: while the hold counter is 0, setValue removes an object of a
// preset row as soon as it reports itself empty (BaseObject::isEmpty). A
// notes widget holds removal while it is open (hold); the closing of a notes
// or labels widget runs the sweep, which removes every preset object left
// empty, and then releases one hold (sweepAndRelease; never below 0).
//
// Undo: setValue, forceCreate and the sweep each record their changes in one
// undo group of the owner's context (nested in the event loop's automatic
// group when one is open), so one user edit is one undo step.
//
// The engine does not observe the model: the section watches the owner and
// its objects and calls update (or updateGrouped) on every change it sees,
// then reloads its list. Main thread only.
class EditSheetPresetRows {
public:
    // Separates preset key and group ID in a grouped row key (five colons).
    static inline const QString RowKeySeparator = QStringLiteral(":::::");

    struct Callbacks {
        // Required. A new object of the owner for the preset row rowKey (its
        // type set from the preset key; grouped: in the group the key names),
        // or null when it cannot be made (then nothing is stored).
        std::function<Platform::ManagedObjectRef(const QString& rowKey)> createObject;
        // Required. The owner (or the object's group) removes the object.
        std::function<void(Platform::ManagedObject* object)> removeObject;
        // Required. The preset key an object's type stands for ("eventKey",
        // "factKey", or a name type as "%d"); never composed with a group.
        std::function<QString(const Platform::ManagedObject* object)> presetKeyOfObject;
        // Optional: the object counts as empty. Default: BaseObject::isEmpty
        // (false for anything else).
        std::function<bool(const Platform::ManagedObject* object)> isEmpty;
    };

    struct Options {
        // Grouped rows: row keys are composed of preset key and group ID.
        bool grouped = false;
        // The null marker keeps an object of the type out of the preset row.
        bool nullMarkerBlocksFilling = false;
        // Before an emptied object is removed, this key is set to -1 (the
        // type, so that caches that depend on it let go first); empty: none.
        QString keyToClearBeforeRemoval = QStringLiteral("type");
        // The sweep's counterpart: the same for removals by the sweep.
        QString keyToClearBeforeSweepRemoval = QStringLiteral("type");
    };

    // One group of a grouped update: its ID (for a family, its permanent
    // object-ID string) and its objects in order.
    struct Group {
        QString groupID;
        QList<Platform::ManagedObjectRef> objects;
    };

    // What the map holds for a row key.
    enum class Entry { None, NullMarker, Object };

    explicit EditSheetPresetRows(Callbacks callbacks);
    EditSheetPresetRows(Callbacks callbacks, Options options);

    // The context whose undo manager groups the engine's edits (the owner's);
    // without one, no explicit group is opened.
    void setManagedObjectContext(Platform::ManagedObjectContext* context) { context_ = context; }
    Platform::ManagedObjectContext* managedObjectContext() const { return context_; }

    // --- Row keys --------------------------------------------------------------
    static QString composeRowKey(const QString& presetKey, const QString& groupID);
    // (preset key, group ID); a key without separator gives (key, "").
    static std::pair<QString, QString> splitRowKey(const QString& rowKey);
    // The preset key of a row key (the row key itself when ungrouped).
    QString presetKeyOfRowKey(const QString& rowKey) const;

    // --- Presets -----------------------------------------------------------------
    // Ordered, without repeats, as given.
    const QStringList& presetKeys() const { return presetKeys_; }
    bool isPresetKey(const QString& presetKey) const { return presetKeys_.contains(presetKey); }
    // Initial presets: no other effect (use at creation, before the first update).
    void setInitialPresetKeys(const QStringList& keys);
    // A change of presets: takes the keys, empties the map and sets the
    // first-update flag. The caller then runs its update. Objects stay; only
    // which types get preset rows changes.
    void setPresetKeys(const QStringList& keys);

    // --- Updates -------------------------------------------------------------------
    // Ungrouped: the owner's current objects (in the owner's order) become the
    // rows. Drops map entries whose object is no longer among them or is no
    // longer of the row's type (a retyped object moves to the row of its new
    // type, or becomes a plain row); fills
    // preset rows by the first-update and filling rules; appends a row per
    // preset key; removes every object the map shows from the plain rows.
    // Clears the first-update flag.
    void update(const QList<Platform::ManagedObjectRef>& objects);
    // Grouped: per group, in order, each object of a preset type fills the
    // group's preset row when the row has no object (the first one does; a
    // second of the type is a plain row), every other object is a plain row,
    // and every preset key gets a row in every group (the null marker where
    // no object is shown). A retyped object leaves its old row first (no
    // entry). Afterwards, map entries whose object is in no group become the
    // null marker. The caller empties the map (clearMap) when the
    // groups themselves changed. Clears the first-update flag.
    void updateGrouped(const QList<Group>& groups);
    // Row key to object; a null Ref is the null marker.
    const QHash<QString, Platform::ManagedObjectRef>& map() const { return map_; }
    // Empties the map (no entries at all).
    void clearMap() { map_.clear(); }

    const QVariantList& rows() const { return rows_; }
    // Every object of the last update (plain and preset rows alike).
    const QList<Platform::ManagedObjectRef>& allObjects() const { return allObjects_; }

    // --- Rows ----------------------------------------------------------------------
    // A row object is a preset row when it is a string.
    static bool isPresetRow(const QVariant& rowObject);
    static QString rowKeyOfRow(const QVariant& rowObject);
    Entry entryForRowKey(const QString& rowKey) const;
    // The object a preset row shows, or null (no entry, null marker, or an
    // object deleted since the last update).
    Platform::ManagedObject* objectForRowKey(const QString& rowKey) const;
    // The object a row stands for: a plain row's object, a preset row's
    // object, or null for a preset row without one (and anything else).
    Platform::ManagedObject* resolve(const QVariant& rowObject) const;
    // As resolve, but a preset row without an object gets one (forceCreate).
    Platform::ManagedObject* resolveCreating(const QVariant& rowObject);
    // The value of a preset row by key path; null without an object.
    QVariant valueForPresetRow(const QString& rowKey, const QString& keyPath) const;

    // --- Edits ---------------------------------------------------------------------
    // Makes the object of a preset row and stores it in the map (null when
    // the callback made none). An existing object is replaced in the map, not
    // removed: callers check first.
    Platform::ManagedObject* forceCreate(const QString& rowKey);
    // A typed value for a preset row. Without an object, one is made first
    // unless the value is an empty string or an empty dictionary (anything
    // else, a null value included, makes it). Then the value is set on the
    // object for valueKey; when the hold counter is 0 and the object is now
    // empty, it is removed: ungrouped, its entry becomes the null marker (or
    // goes when its key is no longer a preset); grouped, the entry goes (the
    // next update marks the row). Answers the object the row shows afterwards.
    Platform::ManagedObject* setValue(const QVariant& value, const QString& rowKey, const QString& valueKey);
    // Removes every preset object that is empty, whatever the hold counter;
    // each entry becomes the null marker. Only rows whose preset key is still
    // a preset are looked at.
    void sweep();

    // --- Holding removal (widgets) -----------------------------------------------
    // A notes widget opens.
    void hold() { ++dontRemoveEmptyEventsFromMap_; }
    // A notes or labels widget closes: sweep first, then the counter goes
    // down (not below 0).
    void sweepAndRelease();
    int dontRemoveEmptyEventsFromMap() const { return dontRemoveEmptyEventsFromMap_; }

    const Options& options() const { return options_; }

private:
    void removeEmptiedObject(Platform::ManagedObject* object, const QString& clearKey);
    bool objectIsEmpty(const Platform::ManagedObject* object) const;
    bool objectFitsRowKey(const Platform::ManagedObject* object, const QString& rowKey) const;

    Callbacks callbacks_;
    Options options_;
    Platform::ManagedObjectContext* context_ = nullptr;
    QStringList presetKeys_;
    // A null Ref is the null marker.
    QHash<QString, Platform::ManagedObjectRef> map_;
    QVariantList rows_;
    QList<Platform::ManagedObjectRef> allObjects_;
    bool isFirstUpdate_ = true;
    int dontRemoveEmptyEventsFromMap_ = 0;
};
