#pragma once

#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace Platform {
class Object;
}

// A place's coordinate in degrees (east and north positive).
struct OSMCoordinate {
    double longitude = 0;
    double latitude = 0;
};

// The globe's handle on one model object of the tree: a person or an event.
// The pins read only what is declared here, so the pin logic stays free of
// the model; the globe pane subclasses it over the model objects. Identity is
// the handle itself: two handles are the same object exactly when they are
// the same pointer, so the pane hands out one handle per model object.
class OSMCoreDataObject {
public:
    virtual ~OSMCoreDataObject() = default;
    OSMCoreDataObject(const OSMCoreDataObject&) = delete;
    OSMCoreDataObject& operator=(const OSMCoreDataObject&) = delete;

    // An event's date, none when it has no usable date (a person has none).
    // Its year() is the year in the Gregorian calendar.
    virtual std::optional<QDate> dateAsDate() const { return std::nullopt; }
    // The coordinate of the event's assigned place
    // ("assignedPlace.coordinate"); none without a place or coordinate.
    virtual std::optional<OSMCoordinate> coordinate() const { return std::nullopt; }
    // A person's sort name ("cached_fullNameForSorting").
    virtual QString cachedFullNameForSorting() const { return {}; }
    // The model object's own one-line description, for diagnostics.
    virtual QString description() const = 0;
    // The model object behind the handle (the hover balloon lists them);
    // null for a handle over plain data.
    virtual Platform::Object* modelObject() const { return nullptr; }

protected:
    OSMCoreDataObject() = default;
};

using OSMCoreDataObjectRef = std::shared_ptr<OSMCoreDataObject>;

// One person dictionary of the globe pane: the person ("PersonObjectKey")
// and its located events in date order ("EventObjectsKey").
struct OSMPersonDict {
    OSMCoreDataObjectRef person;
    std::vector<OSMCoreDataObjectRef> events;
};

using OSMPersonDicts = std::vector<OSMPersonDict>;
