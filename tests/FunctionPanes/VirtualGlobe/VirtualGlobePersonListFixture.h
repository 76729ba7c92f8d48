#pragma once

// A small tree for the globe's person list: persons, their events and their
// families' events at places with or without coordinates. Events are made
// through the store by entity name, so the fixture needs no event classes.

#include "OrvantaCore/TreeFixture.h"

#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobePane_PersonSelection.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"

#include <QStringList>

#include <cmath>

class VirtualGlobePersonListFixture : public TreeFixture {
protected:
    using PersonSelection = VirtualGlobePane_PersonSelection;

    Platform::Ref<Person> newPerson(const QString& firstName, const QString& lastName)
    {
        Platform::Ref<Person> person(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        person->setFirstName(firstName);
        person->setLastName(lastName);
        return person;
    }

    Platform::Ref<Family> newFamily(Person* man, Person* woman)
    {
        Platform::Ref<Family> family(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
        family->setMan(man);
        family->setWoman(woman);
        return family;
    }

    // A place; NaN leaves it without coordinate.
    Platform::Ref<Place> newPlace(const QString& name, double longitude = NAN, double latitude = NAN)
    {
        Platform::Ref<Place> place(dynamic_cast<Place*>(context->insertNewObject(QStringLiteral("Place")).get()));
        place->setValueForKey(name, QStringLiteral("place"));
        if (!std::isnan(longitude)) {
            Platform::Ref<Coordinate> coordinate = place->createCoordinate();
            EXPECT_TRUE(coordinate->setLatitude(latitude));
            EXPECT_TRUE(coordinate->setLongitude(longitude));
        }
        return place;
    }

    // Person event types: 0 birth, 3 death, 19 residence; family: 0 marriage.
    Platform::Ref<BaseObject> personEvent(Person* person, qint64 type, const QString& date, Place* place)
    {
        return event(QStringLiteral("PersonEvent"), QStringLiteral("person"), person, type, date, place);
    }
    Platform::Ref<BaseObject> familyEvent(Family* family, qint64 type, const QString& date, Place* place)
    {
        return event(QStringLiteral("FamilyEvent"), QStringLiteral("family"), family, type, date, place);
    }

    // The persons' first names of the dictionaries, in order.
    static QStringList names(const QList<Platform::Ref<VirtualGlobePersonDict>>& dicts)
    {
        QStringList out;
        for (const auto& dict : dicts)
            out << (dict->personObject ? dynamic_cast<Person*>(dict->personObject->managedObject())->firstName()
                                       : QStringLiteral("all"));
        return out;
    }
    // The labels given to events (see label()), in the dictionary's order.
    QStringList eventLabels(const VirtualGlobePersonDict* dict) const
    {
        QStringList out;
        for (const auto& item : dict->eventObjects) out << labels.value(item->eventObject->managedObject());
        return out;
    }

    // Each event made by the fixture gets a label for the tests to read.
    QHash<const BaseObject*, QString> labels;

private:
    Platform::Ref<BaseObject> event(const QString& entity, const QString& ownerKey, BaseObject* owner, qint64 type,
                                    const QString& date, Place* place)
    {
        Platform::Ref<BaseObject> made(dynamic_cast<BaseObject*>(context->insertNewObject(entity).get()));
        made->setValueForKey(type, QStringLiteral("type"));
        made->setValueForKey(date, QStringLiteral("date"));
        made->setObjectForKey(owner, ownerKey);
        if (place) made->setObjectForKey(place, QStringLiteral("assignedPlace"));
        return made;
    }
};
