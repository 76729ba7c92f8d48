// Where events happened: an event's place text and the tree's Place it refers to.
#include "OrvantaCore/Model/Event.h"

#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"

using Platform::ManagedObjectRef;

namespace EventPlaceFile {

const QString kAssignedPlace = QStringLiteral("assignedPlace");
const QString kLatitude = QStringLiteral("latitude");
const QString kLongitude = QStringLiteral("longitude");

// The order of these four keys is the order of every component list in this file: index 0 is
// place, 1 county, 2 state, 3 country. locationString and the loops over values and keys depend on
// it, so a reordering has to be made everywhere at once.
const QStringList& componentKeys()
{
    static const QStringList keys{QStringLiteral("place"), QStringLiteral("county"), QStringLiteral("state"),
                                  QStringLiteral("country")};
    return keys;
}

bool isComponentKey(const QString& key)
{
    return componentKeys().contains(key);
}

QStringList componentsOf(const Platform::ManagedObject* object)
{
    // Values are trimmed and an unset value becomes an empty string, so the list has four entries
    // whatever the object holds and can be compared with another list by ==.
    QStringList values;
    for (const QString& key : componentKeys()) values.append(object->valueForKey(key).toString().trimmed());
    return values;
}

bool allEmpty(const QStringList& components)
{
    for (const QString& c : components)
        if (!c.isEmpty()) return false;
    return true;
}

// Undo and redo put back what was recorded, the assigned place included;
// resolving again then would record new changes in the middle of it.
bool isReplayingUndo(const Platform::ManagedObject* object)
{
    // Without a context or an undo manager nothing can be replaying, so the answer is false.
    const Platform::ManagedObjectContext* context = object->managedObjectContext();
    const Platform::UndoManager* undo = context ? context->undoManager() : nullptr;
    return undo && (undo->isUndoing() || undo->isRedoing());
}

bool readNumber(const QVariant& value, double& out)
{
    // Missing and null values are refused before the conversion, so that an absent coordinate is
    // not read as 0.
    if (!value.isValid() || value.isNull()) return false;
    bool ok = false;
    out = value.toDouble(&ok);
    return ok;
}

} // namespace EventPlaceFile

const QStringList& Event::componentKeys()
{
    return EventPlaceFile::componentKeys();
}

QStringList Event::componentsOfPlace(const Place* place)
{
    return EventPlaceFile::componentsOf(place);
}

QStringList Event::components() const
{
    return EventPlaceFile::componentsOf(this);
}

// Changes the texts only. Callers raise settingPlace_ around it, otherwise applyValueForKey would
// look for a place after each single component, with the list half old and half new.
void Event::writeComponents(const QStringList& values)
{
    const QStringList& keys = EventPlaceFile::componentKeys();
    for (int i = 0; i < keys.size(); ++i) {
        // A list shorter than four clears the remaining components.
        const QString value = i < values.size() ? values.at(i).trimmed() : QString();
        // Empty text is stored as an invalid QVariant, not as an empty string.
        const QVariant stored = value.isEmpty() ? QVariant() : QVariant(value);
        // Writing only real differences keeps unchanged components from being recorded as changes.
        if (valueForKey(keys.at(i)).toString().trimmed() != value) setValueForKey(stored, keys.at(i));
    }
}

Platform::Ref<Place> Event::placeMatchingComponents(Platform::ManagedObjectContext* context, const QStringList& components,
                                                   Place* prefer)
{
    // Four empty texts match no place, so an event without place text ends up with no assigned
    // place.
    if (!context || EventPlaceFile::allEmpty(components)) return {};
    // The place already assigned wins while its texts still fit. This saves the fetch and keeps
    // the event from jumping to another place with the same texts.
    if (prefer && !prefer->isDeleted() && EventPlaceFile::componentsOf(prefer) == components)
        return Platform::Ref<Place>(prefer);
    // Only constant key names go into the format; the texts are arguments.
    QStringList clauses;
    QVariantList arguments;
    const QStringList& keys = EventPlaceFile::componentKeys();
    for (int i = 0; i < keys.size(); ++i) {
        const QString value = components.value(i);
        if (value.isEmpty()) {
            // An empty component has to be empty in the place too. For Berlin, no county, no
            // state, Germany the format is "place == %@ AND (county == nil OR county == '') AND
            // (state == nil OR state == '') AND country == %@", with the arguments Berlin and
            // Germany.
            clauses.append(QStringLiteral("(%1 == nil OR %1 == '')").arg(keys.at(i)));
        } else {
            clauses.append(QStringLiteral("%1 == %@").arg(keys.at(i)));
            arguments.append(value);
        }
    }
    Platform::FetchRequest request(QStringLiteral("Place"),
                                   Platform::Predicate::predicateWithFormat(clauses.join(QStringLiteral(" AND ")), arguments));
    // Stored texts may carry blanks the user typed around them; compare trimmed.
    for (const ManagedObjectRef& o : context->executeFetchRequest(request))
        if (auto* place = dynamic_cast<Place*>(o.get()); place && !place->isDeleted()) return Platform::Ref<Place>(place);
    return {};
}

// Empty components are left out, while locationString is present in every result. Coordinates
// appear only when the assigned place has a non-empty one.
QVariantMap Event::placeComponentsDictionary() const
{
    QVariantMap result;
    const QStringList values = components();
    const QStringList& keys = EventPlaceFile::componentKeys();
    for (int i = 0; i < keys.size(); ++i)
        if (!values.at(i).isEmpty()) result.insert(keys.at(i), values.at(i));
    result.insert(QStringLiteral("locationString"), locationString());
    if (Platform::Ref<Place> place = assignedPlace()) {
        result.insert(EventPlaceFile::kAssignedPlace, Platform::toVariant(place));
        if (Platform::Ref<Coordinate> c = place->coordinate(); c && !c->isEmpty()) {
            result.insert(EventPlaceFile::kLatitude, c->latitude());
            result.insert(EventPlaceFile::kLongitude, c->longitude());
        }
    }
    return result;
}

// Takes the texts and the coordinates from the dictionary; its assignedPlace and locationString
// entries are not read. A component missing from the dictionary is cleared. The place is found by
// its texts, or created when none fits.
void Event::setPlaceComponentsDictionary(const QVariantMap& dictionary)
{
    QStringList values;
    for (const QString& key : EventPlaceFile::componentKeys()) values.append(dictionary.value(key).toString().trimmed());
    Platform::ManagedObjectContext* context = managedObjectContext();
    // Holds back applyValueForKey until all four texts are in; the place is then resolved once,
    // below.
    settingPlace_ = true;
    writeComponents(values);
    settingPlace_ = false;
    if (!context) return;

    Platform::Ref<Place> place = placeMatchingComponents(context, values, assignedPlace().get());
    if (!place && !EventPlaceFile::allEmpty(values)) {
        place = Platform::Ref<Place>(dynamic_cast<Place*>(context->insertNewObject(QStringLiteral("Place")).get()));
        if (place) {
            const QStringList& keys = EventPlaceFile::componentKeys();
            // Components left unset here are found again later through the nil clause of
            // placeMatchingComponents.
            for (int i = 0; i < keys.size(); ++i)
                if (!values.at(i).isEmpty()) place->setValueForKey(values.at(i), keys.at(i));
        }
    }
    // With four empty texts place is still null, and this call removes the assignment.
    assignPlace(place.get());

    double latitude = 0, longitude = 0;
    // Both numbers must be readable; otherwise the place keeps the coordinate it has.
    if (place && EventPlaceFile::readNumber(dictionary.value(EventPlaceFile::kLatitude), latitude)
        && EventPlaceFile::readNumber(dictionary.value(EventPlaceFile::kLongitude), longitude)) {
        Platform::Ref<Coordinate> existing = place->coordinate();
        // An equal position is not written again, so saving an unedited dictionary leaves the
        // coordinate alone.
        const bool same = existing && !existing->isEmpty() && existing->latitude() == latitude && existing->longitude() == longitude;
        if (!same && Coordinate::userReadableLatitude(float(latitude)).size()
            && Coordinate::userReadableLongitude(float(longitude)).size()) {
            Platform::Ref<Coordinate> c = place->createCoordinate();
            if (c) {
                c->setLatitude(latitude);
                c->setLongitude(longitude);
            }
        }
    }
}

QString Event::locationString() const
{
    const QStringList c = components();
    return Place::locationStringForComponents(c.at(0), c.at(1), c.at(2), c.at(3), Place::showsCompleteLocationString());
}

Platform::Ref<Place> Event::assignedPlace() const
{
    return Platform::Ref<Place>(dynamic_cast<Place*>(objectForKey(EventPlaceFile::kAssignedPlace).get()));
}

// Leaves settingPlace_ down, so toOneRelationshipDidChange copies the place's texts into the
// event. assignPlace is the counterpart that leaves the texts as they are.
void Event::setAssignedPlace(Place* place)
{
    setObjectForKey(place, EventPlaceFile::kAssignedPlace);
}

void Event::assignPlace(Place* place)
{
    // Assigning the same place again would only record an empty change.
    if (assignedPlace().get() == place) return;
    settingPlace_ = true;
    setObjectForKey(place, EventPlaceFile::kAssignedPlace);
    settingPlace_ = false;
}

void Event::applyValueForKey(const QVariant& value, const QString& key)
{
    // The base class stores the value first, so components() below already contains the new text.
    BaseObject::applyValueForKey(value, key);
    if (settingPlace_ || isDeleted() || EventPlaceFile::isReplayingUndo(this)) return;
    if (!EventPlaceFile::isComponentKey(key)) return;
    Platform::Ref<Place> current = assignedPlace();
    Platform::Ref<Place> match = placeMatchingComponents(managedObjectContext(), components(), current.get());
    // Unlike setPlaceComponentsDictionary, this creates no place. If the country changes from
    // France to Italy and no place has the new combination, match is null and the event loses its
    // assigned place but keeps its texts.
    assignPlace(match.get());
}

void Event::toOneRelationshipDidChange(const QString& key, ManagedObject* oldDestination, ManagedObject* newDestination)
{
    BaseObject::toOneRelationshipDidChange(key, oldDestination, newDestination);
    if (key != EventPlaceFile::kAssignedPlace || settingPlace_ || isDeleted() || EventPlaceFile::isReplayingUndo(this)) return;
    // Assigned from either side (the event's key, the place's "events"): the
    // event takes the place's text. Losing the place keeps the text.
    auto* place = dynamic_cast<Place*>(newDestination);
    if (!place) return;
    // The flag stops applyValueForKey from resolving a place from the texts being copied, which
    // could replace the one just assigned.
    settingPlace_ = true;
    writeComponents(componentsOfPlace(place));
    settingPlace_ = false;
}
