/*
 * Builds the schema that the store's tests run on and registers the computed keys that go with it.
 * The two halves are joined by entity and key names alone: makeModel declares the entities with
 * their attributes and inverses, and registerClasses binds computations to the same strings, so a
 * rename has to be made in both. Each makeModel call returns a new finalized model of its own,
 * whereas registerClasses writes into the one shared ClassRegistry.
 */
#pragma once

// A model of the same shape as the application's, for the store's tests and
// benchmarks: a common root, an abstract media entity with two kinds, persons
// with about fourteen attributes, families with man, woman and ordered
// children, events with date, place and type, labels shared by many objects.

#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/ManagedObjectModel.h"

#include <memory>

namespace TestModel {

using namespace Platform;

// Names both the setting fullName reads and the setting it declares as a dependency. A test that
// flips the order of names should go through this constant so that the two stay the same key.
inline const QString ReversedNamesSetting = QStringLiteral("TestModelReversedNames");

// Holds no data of its own: both getters read through valueForKey, so they see what key-value
// access sees. An invalid variant turns into a null QString.
class TPerson : public ManagedObject {
public:
    QString firstName() const { return valueForKey(QStringLiteral("firstName")).toString(); }
    QString lastName() const { return valueForKey(QStringLiteral("lastName")).toString(); }
};

// Entities refer to each other by name, and some names come before their entity: TRoot points to
// TLabel, which is added last. Such references can therefore be checked only in finalize, once all
// the entities are in. A version below 2 gives the base schema; from 2 on TLabel has a color as
// well.
inline std::shared_ptr<ManagedObjectModel> makeModel(int version = 1)
{
    auto model = std::make_shared<ManagedObjectModel>(version);
    // Labels hang on the root, so every entity below it can carry them, and TLabel.objects can
    // hold persons, families, events and media side by side.
    model->addEntity(QStringLiteral("TRoot"), QString(), true)
        .addAttribute(QStringLiteral("changeDate"), AttributeType::Date)
        .addAttribute(QStringLiteral("isPrivate"), AttributeType::Boolean, false)
        .addToMany(QStringLiteral("labels"), QStringLiteral("TLabel"), QStringLiteral("objects"));
    // The persons and media relationships are to-many at both ends, so this pair is many-to-many.
    // It is declared on the abstract entity and thus serves pictures and audio alike.
    model->addEntity(QStringLiteral("TMedia"), QStringLiteral("TRoot"), true)
        .addAttribute(QStringLiteral("caption"), AttributeType::String, QVariant(), true)
        .addAttribute(QStringLiteral("data"), AttributeType::Binary)
        .addToMany(QStringLiteral("persons"), QStringLiteral("TPerson"), QStringLiteral("media"));
    model->addEntity(QStringLiteral("TPicture"), QStringLiteral("TMedia"))
        .addAttribute(QStringLiteral("width"), AttributeType::Integer, 0);
    model->addEntity(QStringLiteral("TAudio"), QStringLiteral("TMedia"))
        .addAttribute(QStringLiteral("seconds"), AttributeType::Double, 0.0);
    // Some numbers have a default and some do not: gender starts at 0, while birthYear and kekule
    // start without a value, which keeps "unknown" apart from 0. Man and woman need separate
    // family relationships here because each relationship names exactly one inverse. Deleting a
    // person cascades to its events.
    model->addEntity(QStringLiteral("TPerson"), QStringLiteral("TRoot"))
        .addAttribute(QStringLiteral("firstName"), AttributeType::String, QVariant(), true)
        .addAttribute(QStringLiteral("lastName"), AttributeType::String, QVariant(), true)
        .addAttribute(QStringLiteral("namePrefix"), AttributeType::String)
        .addAttribute(QStringLiteral("nameSuffix"), AttributeType::String)
        .addAttribute(QStringLiteral("nickname"), AttributeType::String)
        .addAttribute(QStringLiteral("gender"), AttributeType::Integer, 0)
        .addAttribute(QStringLiteral("birthYear"), AttributeType::Integer)
        .addAttribute(QStringLiteral("height"), AttributeType::Double)
        .addAttribute(QStringLiteral("isLiving"), AttributeType::Boolean, true)
        .addAttribute(QStringLiteral("birthDate"), AttributeType::Date)
        .addAttribute(QStringLiteral("gedcomID"), AttributeType::String)
        .addAttribute(QStringLiteral("portrait"), AttributeType::Binary)
        .addAttribute(QStringLiteral("extras"), AttributeType::Transformable)
        .addAttribute(QStringLiteral("kekule"), AttributeType::Integer)
        .addToMany(QStringLiteral("events"), QStringLiteral("TEvent"), QStringLiteral("person"), DeleteRule::Cascade)
        .addToMany(QStringLiteral("familiesAsMan"), QStringLiteral("TFamily"), QStringLiteral("man"))
        .addToMany(QStringLiteral("familiesAsWoman"), QStringLiteral("TFamily"), QStringLiteral("woman"))
        .addToOne(QStringLiteral("childOf"), QStringLiteral("TFamily"), QStringLiteral("children"))
        .addToMany(QStringLiteral("media"), QStringLiteral("TMedia"), QStringLiteral("persons"));
    // The last argument of children makes them ordered; Nullify is spelled out only because that
    // argument comes after the delete rule. Deleting a family therefore clears childOf and keeps
    // the children, but takes the family's events with it.
    model->addEntity(QStringLiteral("TFamily"), QStringLiteral("TRoot"))
        .addAttribute(QStringLiteral("marriageYear"), AttributeType::Integer)
        .addToOne(QStringLiteral("man"), QStringLiteral("TPerson"), QStringLiteral("familiesAsMan"))
        .addToOne(QStringLiteral("woman"), QStringLiteral("TPerson"), QStringLiteral("familiesAsWoman"))
        .addToMany(QStringLiteral("children"), QStringLiteral("TPerson"), QStringLiteral("childOf"), DeleteRule::Nullify, true)
        .addToMany(QStringLiteral("events"), QStringLiteral("TEvent"), QStringLiteral("family"), DeleteRule::Cascade);
    // An event has a to-one end for a person and another for a family, and both owners cascade to
    // it. If both are set, deleting either one deletes the event.
    model->addEntity(QStringLiteral("TEvent"), QStringLiteral("TRoot"))
        .addAttribute(QStringLiteral("type"), AttributeType::String)
        .addAttribute(QStringLiteral("date"), AttributeType::Date)
        .addAttribute(QStringLiteral("place"), AttributeType::String, QVariant(), true)
        .addToOne(QStringLiteral("person"), QStringLiteral("TPerson"), QStringLiteral("events"))
        .addToOne(QStringLiteral("family"), QStringLiteral("TFamily"), QStringLiteral("events"));
    // Has no parent entity, so a label has no changeDate, isPrivate or labels itself. Deny refuses
    // to delete a label while objects still carry it.
    model->addEntity(QStringLiteral("TLabel"))
        .addAttribute(QStringLiteral("name"), AttributeType::String)
        .addToMany(QStringLiteral("objects"), QStringLiteral("TRoot"), QStringLiteral("labels"), DeleteRule::Deny);
    // Has to run before finalize. This one attribute is the whole difference in shape between
    // versions 1 and 2.
    if (version >= 2) model->mutableEntity(QStringLiteral("TLabel"))->addAttribute(QStringLiteral("color"), AttributeType::String, QStringLiteral("red"));
    QString problem;
    // qFatal ends the process, so a caller never receives a model that failed to finalize.
    if (!model->finalize(&problem)) qFatal("test model: %s", qPrintable(problem));
    return model;
}

// Computed keys with dependencies on the same object, across a relationship and on a setting.
inline void registerClasses()
{
    auto& registry = ClassRegistry::shared();
    auto* person = registry.registerClass<ObjectClass<TPerson>>(QStringLiteral("TPerson"), QStringLiteral("TRoot"));
    // "Ada" and "Berg" give "Ada Berg", or "Berg, Ada" when the setting is on. The setting is read
    // at each evaluation; the two lists after the lambda name the keys and the settings whose
    // change makes an earlier result stale.
    person->addComputedKey(QStringLiteral("fullName"), [](const KeyValueCoding* o) {
        const QString f = o->valueForKey(QStringLiteral("firstName")).toString();
        const QString l = o->valueForKey(QStringLiteral("lastName")).toString();
        const bool reversed = UserDefaults::standardUserDefaults()->boolForKey(ReversedNamesSetting);
        return QVariant(reversed ? l + QStringLiteral(", ") + f : f + QLatin1Char(' ') + l);
    }, {QStringLiteral("firstName"), QStringLiteral("lastName")}, {ReversedNamesSetting});
    // The first event of type BIRT decides, even if its place is empty; later ones are not looked
    // at. The dependency on events covers events added or removed, and the two key paths cover
    // edits inside an event that stays in the list.
    person->addComputedKey(QStringLiteral("birthPlace"), [](const KeyValueCoding* o) {
        const QVariantList events = o->valueForKey(QStringLiteral("events")).toList();
        for (const QVariant& e : events) {
            const KeyValueCoding* event = kvcFromVariant(e);
            if (event && event->valueForKey(QStringLiteral("type")).toString() == QLatin1String("BIRT"))
                return event->valueForKey(QStringLiteral("place"));
        }
        return QVariant();
    }, {QStringLiteral("events"), QStringLiteral("events.place"), QStringLiteral("events.type")});
    // No C++ class is given for families, so the computed key is attached to the class entry found
    // under the name.
    auto* family = registry.ensureClass(QStringLiteral("TFamily"), QStringLiteral("TRoot"));
    // Both dependencies are needed: "man" changes when another person takes that role,
    // "man.lastName" when the same person is renamed.
    family->addComputedKey(QStringLiteral("familyName"), [](const KeyValueCoding* o) {
        return o->valueForKeyPath(QStringLiteral("man.lastName"));
    }, {QStringLiteral("man"), QStringLiteral("man.lastName")});
    registry.ensureClass(QStringLiteral("TRoot"));
}

} // namespace TestModel
