#pragma once

#include "OrvantaCore/Model/BaseObject.h"

#include <QList>
#include <QString>
#include <QVariant>

class Coordinate;

// A place of the tree: its name components, an optional coordinate and the
// events that happened there.
//
// Keys: "place", "county", "state", "country" (stored), "coordinate",
// "events", and the computed keys "locationString", "objectDescription" and
// "hasCoordinate".
class Place : public BaseObject {
public:
    // The setting that chooses between the complete location text (every
    // component) and the short one (the most specific component and the
    // country). Absent means complete.
    static const QString showCompleteLocationStringKey; // "showCompleteLocationString"
    static bool showsCompleteLocationString();

    QString place() const { return stringValue(QStringLiteral("place")); }
    void setPlace(const QString& v) { setValueForKey(v, QStringLiteral("place")); }
    QString county() const { return stringValue(QStringLiteral("county")); }
    void setCounty(const QString& v) { setValueForKey(v, QStringLiteral("county")); }
    QString state() const { return stringValue(QStringLiteral("state")); }
    void setState(const QString& v) { setValueForKey(v, QStringLiteral("state")); }
    QString country() const { return stringValue(QStringLiteral("country")); }
    void setCountry(const QString& v) { setValueForKey(v, QStringLiteral("country")); }

    // The non-empty components joined by ", " (place, county, state, country);
    // with the setting off, the most specific component and the country only.
    QString locationString() const;
    QString objectDescription() const { return locationString(); }

    // A reference: the identity map does not keep unchanged objects alive.
    Platform::Ref<Coordinate> coordinate() const;
    bool hasCoordinate() const;
    // The image name the key "hasCoordinateIcon" answers when the place has a
    // coordinate (nil otherwise).
    static QString hasCoordinateIconName() { return QStringLiteral("HasCoordinateIcon"); }
    // The coordinate to fill in: the existing one, else a new empty one.
    Platform::Ref<Coordinate> createCoordinate();
    // Deletes the coordinate, if any.
    void removeCoordinate();

    QList<Platform::ManagedObjectRef> events() const { return objectsForKey(QStringLiteral("events")); }

    // Makes one place of several: every event, citation, medium, note, label,
    // to-do and book entry of the other places moves to keepingPlace, which
    // also takes each name component it lacks and the coordinate if it has
    // none or an empty one (from the first place in the list that has a
    // filled-in one); the events moved
    // over take the kept place's components as their own place text. The
    // moved media follow the kept place's own in the places' order, and a
    // medium the kept place already shows keeps only its relation. The other
    // places are then deleted. One undo group. keepingPlace may or may not be
    // in the list; places of another context are ignored. Returns false (and
    // changes nothing) without a kept place in a context.
    static bool mergePlaces(const QList<Place*>& places, Place* keepingPlace);

    // A renamed place renames the events that refer to it.
    void applyValueForKey(const QVariant& value, const QString& key) override;

    // The composition used by locationString, exposed for callers composing
    // components that are not stored on a place (an event's own text).
    static QString locationStringForComponents(const QString& place, const QString& county, const QString& state,
                                               const QString& country, bool complete);
};

// A geographic position in two forms kept in step: decimal degrees
// ("latitude", "longitude"; negative south and west) and the degree form as
// typed ("latitudeDegrees", "latitudeMinutes", "latitudeSeconds" and the
// longitude ones: strings of whole numbers, absent when 0; "latitudeIsSouth",
// "longitudeIsWest"). Writing either form recomputes the other; a value out of
// range (latitude beyond ±90, longitude beyond ±180, not a number, a degree
// entry that is not a whole number ≥ 0) is refused with a log line and
// nothing changes.
class Coordinate : public Platform::ManagedObject {
public:
    enum class Axis { Latitude, Longitude };

    // Both decimal values absent (a coordinate made but never filled in).
    bool isEmpty() const;

    double latitude() const { return valueForKey(QStringLiteral("latitude")).toDouble(); }
    double longitude() const { return valueForKey(QStringLiteral("longitude")).toDouble(); }
    // False (nothing changed) when out of range.
    bool setLatitude(double value);
    bool setLongitude(double value);
    // Sets the degree form of one axis at once (empty texts: absent), so that
    // no intermediate combination is judged. False (nothing changed) when
    // invalid or out of range.
    bool setDegrees(Axis axis, const QString& degrees, const QString& minutes, const QString& seconds,
                    bool southOrWest);

    // "52°31'12"N": whole degrees, minutes and seconds (two digits), then the
    // hemisphere letter (N/S, E/W; 0 counts as N and E). Empty for a value
    // out of range or not a number.
    static QString userReadableLatitude(float latitude);
    static QString userReadableLongitude(float longitude);

    // The degree form of a decimal value, rounded to whole seconds.
    struct DegreeForm {
        qint64 degrees = 0;
        qint64 minutes = 0;
        qint64 seconds = 0;
        bool southOrWest = false;
    };
    static DegreeForm degreeFormForValue(double value);

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override;

private:
    // Writes the other form after one was stored, as caches: observers hear
    // it, undo does not record it.
    void updateDegreesFromDecimal(Axis axis);
    void updateDecimalFromDegrees(Axis axis);
    void writeDerived(const QString& key, const QVariant& value);
};
