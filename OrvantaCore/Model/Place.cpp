/*
 * Keeps the name texts of places and their events in step, merges several places into one, and
 * keeps the two forms of a coordinate, decimal degrees and degrees/minutes/seconds, in agreement.
 * A write to one of a place's four name keys arrives in Place::applyValueForKey, which passes the
 * text on to the place's events. A write to a coordinate key arrives in
 * Coordinate::applyValueForKey, which checks it and derives the other form with primitive writes,
 * so the derivation does not start itself again. Place::mergePlaces builds on both: it settles
 * names and coordinate first, then moves media and other members, and deletes the merged places
 * last. registerPlaceClasses ties the classes to their entity names and declares what each
 * computed key depends on.
 */
#include "OrvantaCore/Model/Place.h"

#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QSet>
#include <cmath>

using Platform::ManagedObjectRef;

namespace PlaceModel {

// The keys that make up a place's location text. Events carry the same four keys, which is why
// applyValueForKey and mergePlaces can copy from place to event key by key.
const QStringList& componentKeys()
{
    static const QStringList keys{QStringLiteral("place"), QStringLiteral("county"), QStringLiteral("state"),
                                  QStringLiteral("country")};
    return keys;
}

// A setting that was never stored counts as true, so the complete form is the default.
bool showsCompleteLocationString()
{
    const QVariant v = Platform::UserDefaults::standardUserDefaults()->objectForKey(Place::showCompleteLocationStringKey);
    return !v.isValid() || v.isNull() || v.toBool();
}

// Key names of one axis of a coordinate.
struct AxisKeys {
    QString decimal, degrees, minutes, seconds, hemisphere;
    // Largest magnitude allowed, in degrees. It bounds the decimal value and, as a whole number,
    // the degrees entry.
    double limit;
};

// The tables are function-local statics, so callers may hold the returned reference for as long as
// they like.
const AxisKeys& keysFor(Coordinate::Axis axis)
{
    static const AxisKeys latitude{QStringLiteral("latitude"), QStringLiteral("latitudeDegrees"),
                                   QStringLiteral("latitudeMinutes"), QStringLiteral("latitudeSeconds"),
                                   QStringLiteral("latitudeIsSouth"), 90.0};
    static const AxisKeys longitude{QStringLiteral("longitude"), QStringLiteral("longitudeDegrees"),
                                    QStringLiteral("longitudeMinutes"), QStringLiteral("longitudeSeconds"),
                                    QStringLiteral("longitudeIsWest"), 180.0};
    return axis == Coordinate::Axis::Latitude ? latitude : longitude;
}

// Which axis and which part of it a key names; false for other keys.
enum class AxisPart { Decimal, Degrees, Minutes, Seconds, Hemisphere };
bool axisPartForKey(const QString& key, Coordinate::Axis* axis, AxisPart* part)
{
    for (Coordinate::Axis a : {Coordinate::Axis::Latitude, Coordinate::Axis::Longitude}) {
        // The axis is set before the key has matched, so after a false result its content means
        // nothing; callers read both outputs only on true.
        const AxisKeys& k = keysFor(a);
        *axis = a;
        if (key == k.decimal) *part = AxisPart::Decimal;
        else if (key == k.degrees) *part = AxisPart::Degrees;
        else if (key == k.minutes) *part = AxisPart::Minutes;
        else if (key == k.seconds) *part = AxisPart::Seconds;
        else if (key == k.hemisphere) *part = AxisPart::Hemisphere;
        else continue;
        return true;
    }
    return false;
}

// Blank text counts as absent, but the number 0 does not: a coordinate on the equator has a
// latitude.
bool isAbsent(const QVariant& v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// A degree entry as a whole number ≥ 0: from a number or a text of digits.
// Absent counts as 0.
bool parseDegreeEntry(const QVariant& v, qint64* out)
{
    if (isAbsent(v)) {
        *out = 0;
        return true;
    }
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        // isDigit alone would also accept digits of other scripts, hence the ASCII bound. Signs
        // and decimal points fail here too, so "-5" and "12.0" are refused as text, and the output
        // is left untouched.
        for (QChar c : text)
            if (!c.isDigit() || c.unicode() > 127) return false;
        bool ok = false;
        *out = text.toLongLong(&ok);
        // Digits too long for 64 bits fail the conversion and are refused.
        return ok;
    }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        // Only whole numbers pass: 12.0 is taken, 12.5 is not. The upper bound keeps the cast to
        // qint64 defined.
        if (!std::isfinite(d) || d < 0 || d != std::floor(d) || d > 1e15) return false;
        *out = qint64(d);
        return true;
    }
    bool ok = false;
    *out = v.toLongLong(&ok);
    return ok && *out >= 0;
}

// Decimal degrees from a value; false for anything that is not a finite number.
bool parseDecimal(const QVariant& v, double* out)
{
    bool ok = false;
    // The text conversion uses the C locale whatever the user's language, so "48.5" is read and
    // "48,5" is refused.
    if (v.typeId() == QMetaType::QString) *out = v.toString().trimmed().toDouble(&ok);
    else *out = v.toDouble(&ok);
    // The conversion accepts texts such as "inf" and "nan", so the finite check is needed besides
    // ok.
    return ok && std::isfinite(*out);
}

// The store does not yet load a one-to-one partner's values before it lets go
// of it; loading them first keeps the partner from being written as a fault.
void loadCoordinateValues(const Coordinate* c)
{
    if (c) (void)c->primitiveValueForKey(QStringLiteral("latitude"));
}

// Entries are stored as text, and a zero is stored as no value at all. Readers must therefore
// treat an absent entry as 0, as parseDegreeEntry does.
QVariant entryValue(qint64 n)
{
    return n > 0 ? QVariant(QString::number(n)) : QVariant();
}

// Gives, for instance, 48°30'00"N for 48.5, with minutes and seconds padded to two digits. A value
// that is not finite or lies beyond the limit gives a null string, and 0 takes the positive
// letter.
QString readable(float value, double limit, QChar positive, QChar negative)
{
    if (!std::isfinite(value) || std::fabs(double(value)) > limit) return QString();
    const Coordinate::DegreeForm f = Coordinate::degreeFormForValue(double(value));
    return QStringLiteral("%1°%2'%3\"%4")
        .arg(f.degrees)
        .arg(f.minutes, 2, 10, QLatin1Char('0'))
        .arg(f.seconds, 2, 10, QLatin1Char('0'))
        .arg(f.southOrWest ? negative : positive);
}

} // namespace PlaceModel

// ---------------------------------------------------------------- Place

const QString Place::showCompleteLocationStringKey = QStringLiteral("showCompleteLocationString");

bool Place::showsCompleteLocationString()
{
    return PlaceModel::showsCompleteLocationString();
}

// Stores the value as passed, then writes the trimmed text to every live event of the place whose
// own text differs. Blank text clears the event's key instead of storing an empty string. Other
// keys, and places already deleted, stop after the base class has stored the value.
void Place::applyValueForKey(const QVariant& value, const QString& key)
{
    BaseObject::applyValueForKey(value, key);
    if (!PlaceModel::componentKeys().contains(key) || isDeleted()) return;
    const Platform::ManagedObjectContext* context = managedObjectContext();
    // A place without a context or an undo manager still updates its events; only a running undo
    // or redo holds this back.
    const Platform::UndoManager* undo = context ? context->undoManager() : nullptr;
    // Undo puts the events' own text back as it recorded it.
    if (undo && (undo->isUndoing() || undo->isRedoing())) return;
    const QString text = value.toString().trimmed();
    for (const ManagedObjectRef& event : events())
        if (event && !event->isDeleted() && event->valueForKey(key).toString().trimmed() != text)
            event->setValueForKey(text.isEmpty() ? QVariant() : QVariant(text), key);
}

// For an empty place, county "Kent", state "England" and country "UK", the complete form is "Kent,
// England, UK" and the short form "Kent, UK". The short form takes the first part that is not
// blank among place, county and state, then the country. If all four are blank, the result is
// empty.
QString Place::locationStringForComponents(const QString& place, const QString& county, const QString& state,
                                           const QString& country, bool complete)
{
    const QString parts[] = {place.trimmed(), county.trimmed(), state.trimmed(), country.trimmed()};
    QStringList shown;
    if (complete) {
        for (const QString& p : parts)
            if (!p.isEmpty()) shown.append(p);
    } else {
        for (int i = 0; i < 3; ++i)
            if (!parts[i].isEmpty()) {
                shown.append(parts[i]);
                break;
            }
        if (!parts[3].isEmpty()) shown.append(parts[3]);
    }
    return shown.join(QStringLiteral(", "));
}

QString Place::locationString() const
{
    return locationStringForComponents(place(), county(), state(), country(), PlaceModel::showsCompleteLocationString());
}

Platform::Ref<Coordinate> Place::coordinate() const
{
    return Platform::Ref<Coordinate>(dynamic_cast<Coordinate*>(objectForKey(QStringLiteral("coordinate")).get()));
}

bool Place::hasCoordinate() const
{
    return coordinate() != nullptr;
}

// Calling this again answers the coordinate already there, so a place does not collect several.
// Without a context nothing can be inserted and the result is null.
Platform::Ref<Coordinate> Place::createCoordinate()
{
    if (Platform::Ref<Coordinate> existing = coordinate()) return existing;
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return nullptr;
    ManagedObjectRef made = context->insertNewObject(QStringLiteral("Coordinate"));
    setObjectForKey(made.get(), QStringLiteral("coordinate"));
    // Read back through the relationship, so the caller gets what the place now really holds.
    return coordinate();
}

void Place::removeCoordinate()
{
    // This reference keeps the object reachable after the relationship is cleared, since it is
    // still needed for the deletion.
    Platform::Ref<Coordinate> existing = coordinate();
    if (!existing || !managedObjectContext()) return;
    PlaceModel::loadCoordinateValues(existing.get());
    setObjectForKey(nullptr, QStringLiteral("coordinate"));
    managedObjectContext()->deleteObject(existing.get());
}

// Merges the given places into keepingPlace and deletes them. Answers false, with nothing changed,
// when keepingPlace is null, deleted or without a context. If no usable other place is left after
// filtering, it answers true and merges nothing.
bool Place::mergePlaces(const QList<Place*>& places, Place* keepingPlace)
{
    if (!keepingPlace || keepingPlace->isDeleted() || !keepingPlace->managedObjectContext()) return false;
    Platform::ManagedObjectContext* context = keepingPlace->managedObjectContext();

    QList<Platform::Ref<Place>> others;
    // Starting with the kept place lets callers pass it in the list as well; it is skipped like a
    // repeated entry, and so is not deleted at the end.
    QSet<const Place*> seen{keepingPlace};
    for (Place* p : places) {
        // Places of another context are passed over, since their objects cannot be related to
        // those of this one.
        if (!p || seen.contains(p) || p->isDeleted() || p->managedObjectContext() != context) continue;
        seen.insert(p);
        others.append(Platform::Ref<Place>(p));
    }

    Platform::UndoManager* undo = context->undoManager();
    // Groups all the steps below so that one undo takes back the whole merge. The code up to
    // endUndoGrouping must not return early, or the group would stay open.
    if (undo) undo->beginUndoGrouping();

    // Names the kept place lacks, from the first merged place that has them.
    for (const QString& key : PlaceModel::componentKeys()) {
        // Blank text counts as lacking. If the kept county is blank and the merged places have "",
        // "Kent" and "Essex", the county becomes "Kent".
        if (!keepingPlace->stringValue(key).trimmed().isEmpty()) continue;
        for (const Platform::Ref<Place>& p : others) {
            const QString v = p->stringValue(key);
            if (v.trimmed().isEmpty()) continue;
            // This passes through applyValueForKey, so the events the kept place already has
            // receive the name too.
            keepingPlace->setValueForKey(v, key);
            break;
        }
    }
    // The coordinate moves over when the kept place has none, or one never
    // filled in (which goes, rather than outlive the real one of a merged place).
    const Platform::Ref<Coordinate> keptCoordinate = keepingPlace->coordinate();
    // A coordinate with just one axis filled in is not empty, so it stays and those of the merged
    // places are not considered.
    if (!keptCoordinate || keptCoordinate->isEmpty()) {
        for (const Platform::Ref<Place>& p : others) {
            Platform::Ref<Coordinate> c = p->coordinate();
            if (!c || c->isEmpty()) continue;
            // The empty coordinate is unlinked and deleted before the real one takes its place, so
            // it is not left behind without an owner.
            if (keptCoordinate) keepingPlace->removeCoordinate();
            PlaceModel::loadCoordinateValues(c.get());
            // Detached from its old place before being attached to the new one, so the two places
            // do not share it.
            p->setObjectForKey(nullptr, QStringLiteral("coordinate"));
            keepingPlace->setObjectForKey(c.get(), QStringLiteral("coordinate"));
            break;
        }
    }

    // The media of the merged places follow the kept place's own, each
    // place's in its order; a medium the kept place shows already is shown
    // once, so its second relation goes.
    {
        QList<MediaRelationRef> kept = MediaContainer::mediaRelations(keepingPlace);
        QSet<const BaseMedia*> shown;
        for (const MediaRelationRef& r : kept) shown.insert(r->baseMedia().get());
        // Relies on the list being sorted by order, so that its last relation has the highest
        // number. With orders 0, 1 and 4 the first moved relation gets 5; with no media of its own
        // the kept place starts at 0.
        qint64 nextOrder = kept.isEmpty() ? 0 : kept.last()->order() + 1;
        for (const Platform::Ref<Place>& other : others)
            for (const MediaRelationRef& r : MediaContainer::mediaRelations(other.get())) {
                const BaseMediaRef media = r->baseMedia();
                // Media taken over from earlier merged places are in the set as well, so a medium
                // shared by two merged places also appears once. A relation without a medium is
                // not a duplicate of anything and moves over.
                if (media && shown.contains(media.get())) {
                    context->deleteObject(r.get());
                    continue;
                }
                if (media) shown.insert(media.get());
                r->setOrder(nextOrder++);
                keepingPlace->addObject(r.get(), QStringLiteral("mediaRelations"));
            }
    }

    // Every other to-many relationship of a place (events, citations, notes,
    // labels, to-dos, book entries) moves its members over.
    const Platform::EntityDescription* entity = keepingPlace->entity();
    QList<ManagedObjectRef> movedEvents;
    // The relationships come from the entity description, so a to-many relationship added to the
    // model later is moved without a change here. Media relations are skipped because they were
    // renumbered and moved above.
    for (const QString& name : entity->relationshipNames()) {
        const Platform::EntityDescription::Property* p = entity->property(name);
        if (!p || !p->relationship || !p->relationship->toMany || name == QLatin1String("mediaRelations")) continue;
        for (const Platform::Ref<Place>& other : others) {
            // Walks a copy, since adding a member to the kept place can change the relationship it
            // comes from.
            const QList<ManagedObjectRef> members = other->objectsForKey(name);
            const QList<ManagedObjectRef> present = keepingPlace->objectsForKey(name);
            for (const ManagedObjectRef& m : members) {
                // A member that belongs to both places, as in a many-to-many relationship, is not
                // added a second time.
                if (!present.contains(m)) keepingPlace->addObject(m.get(), name);
                // Collected even when already present, so that every event of a merged place has
                // its names checked below.
                if (name == QLatin1String("events")) movedEvents.append(m);
            }
        }
    }
    // The moved events now name the kept place.
    for (const ManagedObjectRef& event : movedEvents)
        for (const QString& key : PlaceModel::componentKeys()) {
            // Absent names are copied too: a county the kept place lacks is cleared in the moved
            // events, so no part of a merged place's name remains in them.
            const QVariant v = keepingPlace->valueForKey(key);
            if (event->valueForKey(key) != v) event->setValueForKey(v, key);
        }

    // Comes last, because the steps above still read names, coordinate and members from these
    // places.
    for (const Platform::Ref<Place>& other : others)
        context->deleteObject(other.get());

    if (undo) undo->endUndoGrouping();
    return true;
}

// ---------------------------------------------------------------- Coordinate

bool Coordinate::isEmpty() const
{
    // One axis with a value is enough for a coordinate not to be empty, and 0 counts as a value.
    return PlaceModel::isAbsent(valueForKey(QStringLiteral("latitude")))
        && PlaceModel::isAbsent(valueForKey(QStringLiteral("longitude")));
}

// Checks the range before writing so that the caller learns of a refusal. A write by key alone is
// refused in applyValueForKey with nothing but a log line. The degree entries follow from the
// write itself.
bool Coordinate::setLatitude(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 90.0) {
        Platform::logf(QStringLiteral("Coordinate: latitude %f refused (outside -90...90)"), value);
        return false;
    }
    setValueForKey(value, QStringLiteral("latitude"));
    return true;
}

bool Coordinate::setLongitude(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 180.0) {
        Platform::logf(QStringLiteral("Coordinate: longitude %f refused (outside -180...180)"), value);
        return false;
    }
    setValueForKey(value, QStringLiteral("longitude"));
    return true;
}

// Splits a decimal value into whole degrees, minutes and seconds. For -33.8688 the magnitude is
// 121927.68 seconds, rounded to 121928, which gives 33° 52' 8" with southOrWest set. The sign
// needs its own flag because -0.5 has 0 degrees, which cannot carry it. A value that is not finite
// gives the default form.
Coordinate::DegreeForm Coordinate::degreeFormForValue(double value)
{
    DegreeForm f;
    if (!std::isfinite(value)) return f;
    f.southOrWest = value < 0;
    // Round once, on whole seconds, so that 59.9999" carries into the minute.
    const qint64 total = std::llround(std::fabs(value) * 3600.0);
    f.degrees = total / 3600;
    f.minutes = (total % 3600) / 60;
    f.seconds = total % 60;
    return f;
}

QString Coordinate::userReadableLatitude(float latitude)
{
    return PlaceModel::readable(latitude, 90.0, QLatin1Char('N'), QLatin1Char('S'));
}

QString Coordinate::userReadableLongitude(float longitude)
{
    return PlaceModel::readable(longitude, 180.0, QLatin1Char('E'), QLatin1Char('W'));
}

// Sets all parts of one axis at once. Everything is checked before the first write, so a refusal
// leaves the coordinate as it was. Minutes and seconds above 59 are allowed as long as the sum
// stays within the limit: for a latitude, 88° 75' is 89.25 and passes, while 89° 75' is 90.25 and
// is refused.
bool Coordinate::setDegrees(Axis axis, const QString& degrees, const QString& minutes, const QString& seconds,
                            bool southOrWest)
{
    const PlaceModel::AxisKeys& k = PlaceModel::keysFor(axis);
    qint64 d = 0, m = 0, s = 0;
    if (!PlaceModel::parseDegreeEntry(degrees, &d) || !PlaceModel::parseDegreeEntry(minutes, &m)
        || !PlaceModel::parseDegreeEntry(seconds, &s) || d > qint64(k.limit) || m > 1'000'000 || s > 1'000'000
        || double(d) + m / 60.0 + s / 3600.0 > k.limit) {
        Platform::logf(QStringLiteral("Coordinate: %@ %@° %@' %@\" refused"), k.decimal, degrees, minutes, seconds);
        return false;
    }
    // The entries are written without judging the decimal in between; the
    // last write (the hemisphere) settles the sign.
    setValueForKey(PlaceModel::entryValue(d), k.degrees);
    setValueForKey(PlaceModel::entryValue(m), k.minutes);
    setValueForKey(PlaceModel::entryValue(s), k.seconds);
    setValueForKey(southOrWest, k.hemisphere);
    // Writing the hemisphere only changes the sign of the decimal. This call computes it once more
    // from all four new values together.
    updateDecimalFromDegrees(axis);
    return true;
}

// Writes the derived side of a coordinate. The primitive write does not pass through
// applyValueForKey; otherwise decimal and entries would keep recomputing each other. An unchanged
// value is not written, so it causes no change of its key.
void Coordinate::writeDerived(const QString& key, const QVariant& value)
{
    const QVariant current = primitiveValueForKey(key);
    if (current == value && current.isValid() == value.isValid()) return;
    changeValueForKey(key, [&] { setPrimitiveValue(value, key); });
}

// Derives the entries from the decimal: -33.8688 gives "33", "52" and "8" with the hemisphere set.
// Without a decimal the three entries are cleared and the hemisphere keeps its value.
void Coordinate::updateDegreesFromDecimal(Axis axis)
{
    const PlaceModel::AxisKeys& k = PlaceModel::keysFor(axis);
    const QVariant decimal = primitiveValueForKey(k.decimal);
    if (PlaceModel::isAbsent(decimal)) {
        writeDerived(k.degrees, QVariant());
        writeDerived(k.minutes, QVariant());
        writeDerived(k.seconds, QVariant());
        return;
    }
    const double value = decimal.toDouble();
    const DegreeForm f = degreeFormForValue(value);
    writeDerived(k.degrees, PlaceModel::entryValue(f.degrees));
    writeDerived(k.minutes, PlaceModel::entryValue(f.minutes));
    writeDerived(k.seconds, PlaceModel::entryValue(f.seconds));
    // At 0 the hemisphere stays as chosen.
    if (value != 0) writeDerived(k.hemisphere, f.southOrWest);
}

// Derives the decimal from the entries: 33, 52 and 8 in the south give -(33 + 52/60 + 8/3600),
// about -33.868889. The entries hold whole seconds, so this does not restore a more precise
// decimal they once came from.
void Coordinate::updateDecimalFromDegrees(Axis axis)
{
    const PlaceModel::AxisKeys& k = PlaceModel::keysFor(axis);
    qint64 d = 0, m = 0, s = 0;
    const QVariant dv = primitiveValueForKey(k.degrees), mv = primitiveValueForKey(k.minutes),
                   sv = primitiveValueForKey(k.seconds);
    // One entry is enough for a value, the others counting as 0. With all three absent, which is
    // also how three zeros are stored, the decimal is cleared.
    if (PlaceModel::isAbsent(dv) && PlaceModel::isAbsent(mv) && PlaceModel::isAbsent(sv)) {
        writeDerived(k.decimal, QVariant());
        return;
    }
    // The results are not checked: stored text that cannot be read leaves its part at 0.
    PlaceModel::parseDegreeEntry(dv, &d);
    PlaceModel::parseDegreeEntry(mv, &m);
    PlaceModel::parseDegreeEntry(sv, &s);
    // Minutes and seconds are kept as typed (75 minutes stay 75); the decimal
    // value stops at the pole or the antimeridian.
    double value = std::min(k.limit, double(d) + double(m) / 60.0 + double(s) / 3600.0);
    if (primitiveValueForKey(k.hemisphere).toBool()) value = -value;
    writeDerived(k.decimal, value);
}

// Takes every write by key to the coordinate and keeps both forms of the axis in step. A decimal
// updates the entries and hemisphere, an entry updates the decimal, and the hemisphere changes the
// decimal's sign. A refused value is logged and returns before anything is written, so both forms
// keep their old, matching state. Keys that belong to neither axis are stored unchanged.
void Coordinate::applyValueForKey(const QVariant& value, const QString& key)
{
    Axis axis;
    PlaceModel::AxisPart part;
    if (!PlaceModel::axisPartForKey(key, &axis, &part)) {
        ManagedObject::applyValueForKey(value, key);
        return;
    }
    const PlaceModel::AxisKeys& k = PlaceModel::keysFor(axis);
    switch (part) {
    case PlaceModel::AxisPart::Decimal: {
        if (PlaceModel::isAbsent(value)) {
            ManagedObject::applyValueForKey(QVariant(), key);
        } else {
            double d = 0;
            if (!PlaceModel::parseDecimal(value, &d) || std::fabs(d) > k.limit) {
                Platform::logf(QStringLiteral("Coordinate: %@ %@ refused"), key, value.toString());
                return;
            }
            // Stores the parsed number, so a value that arrived as text is kept as a double.
            ManagedObject::applyValueForKey(d, key);
        }
        updateDegreesFromDecimal(axis);
        return;
    }
    case PlaceModel::AxisPart::Degrees:
    case PlaceModel::AxisPart::Minutes:
    case PlaceModel::AxisPart::Seconds: {
        qint64 n = 0;
        // Unlike setDegrees, this judges one entry alone, because the others may still be about to
        // change. The sum is only capped when the decimal is derived.
        if (!PlaceModel::parseDegreeEntry(value, &n) || n > 1'000'000
            || (part == PlaceModel::AxisPart::Degrees && n > qint64(k.limit))) {
            Platform::logf(QStringLiteral("Coordinate: %@ %@ refused"), key, value.toString());
            return;
        }
        // Goes through entryValue, so "07" is stored as "7" and "0" as no value.
        ManagedObject::applyValueForKey(PlaceModel::entryValue(n), key);
        updateDecimalFromDegrees(axis);
        return;
    }
    case PlaceModel::AxisPart::Hemisphere: {
        // An absent value reads as false, meaning north or east.
        const bool southOrWest = value.toBool();
        ManagedObject::applyValueForKey(southOrWest, key);
        // The decimal follows the hemisphere, keeping its precision.
        const QVariant decimal = primitiveValueForKey(k.decimal);
        if (!PlaceModel::isAbsent(decimal)) {
            // Only the sign is replaced. Recomputing from the entries would turn 33.8688 into
            // 33.868889.
            const double magnitude = std::fabs(decimal.toDouble());
            writeDerived(k.decimal, southOrWest ? -magnitude : magnitude);
        }
        return;
    }
    }
}

// ---------------------------------------------------------------- registration

void registerPlaceClasses()
{
    Platform::ClassObject* place = registerModelClass<Place>(QStringLiteral("Place"));
    const QStringList components = PlaceModel::componentKeys();
    // Lists everything locationString reads, the four name keys and the user setting, so that
    // observers hear of a change in either. A new input to the text must be added here too.
    place->addComputedKey(
        QStringLiteral("locationString"),
        [](const Platform::KeyValueCoding* o) { return QVariant(static_cast<const Place*>(o)->locationString()); },
        components, {Place::showCompleteLocationStringKey});
    // Depends on locationString rather than on the name keys, and so follows the setting as well.
    place->addComputedKey(
        QStringLiteral("objectDescription"),
        [](const Platform::KeyValueCoding* o) { return QVariant(static_cast<const Place*>(o)->objectDescription()); },
        {QStringLiteral("locationString")});
    place->addComputedKey(
        QStringLiteral("hasCoordinate"),
        [](const Platform::KeyValueCoding* o) { return QVariant(static_cast<const Place*>(o)->hasCoordinate()); },
        {QStringLiteral("coordinate")});
    // The mark of the has-coordinate column in place lists; nil without one.
    place->addComputedKey(
        QStringLiteral("hasCoordinateIcon"),
        [](const Platform::KeyValueCoding* o) -> QVariant {
            const auto* p = dynamic_cast<const Place*>(o);
            return p && p->hasCoordinate() ? QVariant(Place::hasCoordinateIconName()) : QVariant();
        },
        {QStringLiteral("coordinate"), QStringLiteral("coordinate.latitude"), QStringLiteral("coordinate.longitude")});

    Platform::ClassObject* coordinate = registerModelClass<Coordinate>(QStringLiteral("Coordinate"));
    coordinate->addComputedKey(
        QStringLiteral("isEmpty"),
        [](const Platform::KeyValueCoding* o) { return QVariant(static_cast<const Coordinate*>(o)->isEmpty()); },
        {QStringLiteral("latitude"), QStringLiteral("longitude")});
}
