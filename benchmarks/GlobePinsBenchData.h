#pragma once

// The maps benchmark's tree as the globe's pins see it, plain data: 2,500
// persons with a birth, an occupation, a residence and a death, each event at
// a place of its own over Europe and beyond, drawn from the same random
// sequence. 10,000 pins.

#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMCoreDataObject.h"

#include <QRandomGenerator>

#include <algorithm>
#include <memory>

namespace GlobePinsBenchData {

// An event of the generated tree: a date and a place.
class BenchEvent : public OSMCoreDataObject {
public:
    BenchEvent(int year, OSMCoordinate place)
        : date_(year, 1, 1)
        , place_(place)
    {
    }
    std::optional<QDate> dateAsDate() const override { return date_; }
    std::optional<OSMCoordinate> coordinate() const override { return place_; }
    QString description() const override { return QStringLiteral("event"); }

private:
    QDate date_;
    OSMCoordinate place_;
};

class BenchPerson : public OSMCoreDataObject {
public:
    explicit BenchPerson(int number)
        : name_(QStringLiteral("Family %1, Person %2").arg(number / 4).arg(number))
    {
    }
    QString cachedFullNameForSorting() const override { return name_; }
    QString description() const override { return name_; }

private:
    QString name_;
};

inline std::shared_ptr<OSMPersonDicts> mapsBenchmarkPersons()
{
    constexpr int persons = 2500;
    constexpr int eventsPerPerson = 4;
    auto dicts = std::make_shared<OSMPersonDicts>();
    dicts->reserve(persons);
    QRandomGenerator random(59);
    for (int p = 0; p < persons; ++p) {
        OSMPersonDict dict{std::make_shared<BenchPerson>(p), {}};
        const int born = 1600 + int(random.bounded(320));
        const int ages[eventsPerPerson] = {0, 20 + int(random.bounded(10)), 30 + int(random.bounded(20)), 55 + int(random.bounded(25))};
        for (int e = 0; e < eventsPerPerson; ++e) {
            OSMCoordinate place;
            place.latitude = -40 + random.generateDouble() * 100;
            place.longitude = -120 + random.generateDouble() * 180;
            dict.events.push_back(std::make_shared<BenchEvent>(std::min(1999, born + ages[e]), place));
        }
        dicts->push_back(std::move(dict));
    }
    return dicts;
}

} // namespace GlobePinsBenchData
