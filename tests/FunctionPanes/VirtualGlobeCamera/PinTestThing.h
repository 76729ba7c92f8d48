#pragma once

#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMCoreDataObject.h"

#include <QString>

#include <optional>

// Degrees to radians as the pins convert them (double, stored as float), so
// that box edges and pins on them compare exactly.
inline float pinTestRadians(double degrees)
{
    return static_cast<float>(degrees / 180.0 * 3.14159265358979323846);
}

// A person or an event with plain data.
class PinTestThing : public OSMCoreDataObject {
public:
    explicit PinTestThing(QString name)
        : name_(std::move(name))
    {
    }
    std::optional<QDate> dateAsDate() const override { return date; }
    std::optional<OSMCoordinate> coordinate() const override { return place; }
    QString cachedFullNameForSorting() const override { return name_; }
    QString description() const override { return name_; }

    std::optional<QDate> date;
    std::optional<OSMCoordinate> place;

private:
    QString name_;
};
