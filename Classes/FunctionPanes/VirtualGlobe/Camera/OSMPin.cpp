/*
 * Keeps one pin's position together with the values derived from it, and its place in the current
 * frame's clusters. Folding links two pins both ways with plain pointers that own nothing, so the
 * pins must outlive those links. The person and event lists are built on demand from this pin and
 * the pins folded into it, and thus reflect the latest clustering.
 */
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPin.h"

#include <algorithm>
#include <cmath>

namespace {

// π and π/2 as the nearest floats (3.1415927, 1.5707964).
constexpr float kPinPhiLimit = 3.14159265358979323846f;
constexpr float kPinThetaLimit = 1.57079632679489661923f;

} // namespace

OSMPin::OSMPin(const PolarLocation& location, OSMPinSet* pinController, float earthRadius)
    : pinController_(pinController)
    , earthRadius_(earthRadius)
{
    setLocation(location);
}

void OSMPin::setLocation(const PolarLocation& location)
{
    location_ = location;
    location_.phi = std::clamp(location.phi, -kPinPhiLimit, kPinPhiLimit);
    location_.theta = std::clamp(location.theta, -kPinThetaLimit, kPinThetaLimit);
    // Both cached values come from the clamped angles, so location_ must not be changed anywhere
    // else without recomputing them.
    cartesian_ = polarToCartesian(location_);
    cosTheta_ = std::cos(location_.theta);
}

void OSMPin::setDate(const std::optional<QDate>& date)
{
    date_ = date;
    // 0 can stand for "undated" because QDate has no year 0; the line colouring relies on this.
    year_ = date && date->isValid() ? date->year() : 0;
}

void OSMPin::resetClusterState(bool selected)
{
    isOverlapped_ = false;
    visibleOnScreen_ = true;
    isSelected_ = selected;
    representingPin_ = nullptr;
    representedPins_.clear();
}

void OSMPin::representPin(OSMPin& pin)
{
    // Whatever pin represented before is dropped, not passed on, and those pins still point to it.
    // A caller that folds a whole group must fold each member into the final representative
    // itself.
    pin.representedPins_.clear();
    pin.representingPin_ = this;
    pin.isOverlapped_ = true;
    if (pin.isSelected_) isSelected_ = true;
    representedPins_.push_back(&pin);
}

bool OSMPin::overlappsPin(const OSMPin& other, float radius) const
{
    const float dTheta = location_.theta - other.location_.theta;
    const float dPhi = location_.phi - other.location_.phi;
    // Longitude differences shrink with the cosine of the latitude: at 60 degrees a difference of
    // 0.2 counts as 0.1, which is a distance of 1 on a globe of radius 10. A distance equal to the
    // radius still overlaps.
    const float d = earthRadius_ * std::sqrt(dTheta * dTheta + dPhi * dPhi * cosTheta_ * cosTheta_);
    return d <= radius;
}

std::vector<OSMCoreDataObjectRef> OSMPin::getAllPersonObjects() const
{
    std::vector<OSMCoreDataObjectRef> persons;
    if (relatedPersonObject_) persons.push_back(relatedPersonObject_);
    for (const OSMPin* pin : representedPins_) {
        const OSMCoreDataObjectRef& person = pin->relatedPersonObject_;
        if (person && std::find(persons.begin(), persons.end(), person) == persons.end()) persons.push_back(person);
    }
    return persons;
}

OSMPersonDicts OSMPin::pinInformation() const
{
    std::vector<OSMCoreDataObjectRef> persons = getAllPersonObjects();
    // Each name once, not once per comparison.
    std::vector<std::pair<QString, OSMCoreDataObjectRef>> keyed;
    keyed.reserve(persons.size());
    // std::move is only a cast here; the handle is emptied inside emplace_back, after the name has
    // been read. The persons vector holds only emptied handles afterwards.
    for (OSMCoreDataObjectRef& person : persons) keyed.emplace_back(person->cachedFullNameForSorting(), std::move(person));
    // A stable sort keeps persons with equal names in the order found, this pin's own person
    // first. They stay separate entries, because events are matched by handle and not by name.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return QString::compare(a.first, b.first) < 0; });

    OSMPersonDicts dicts;
    dicts.reserve(keyed.size());
    for (auto& entry : keyed) dicts.push_back({std::move(entry.second), {}});
    const auto append = [&dicts](const OSMPin& pin) {
        if (!pin.relatedPersonObject_) return;
        for (OSMPersonDict& dict : dicts) {
            if (dict.person == pin.relatedPersonObject_) {
                dict.events.push_back(pin.relatedEventObject_);
                return;
            }
        }
    };
    append(*this);
    for (const OSMPin* pin : representedPins_) append(*pin);
    return dicts;
}

QString OSMPin::description() const
{
    // The event's own text is inserted last, so a percent sign followed by a digit in it cannot be
    // taken for a place marker.
    return QStringLiteral("<OSMPin %1> phi: %2 theta: %3 event: %4 %5")
        .arg(quintptr(this), 0, 16)
        .arg(double(location_.phi), 0, 'f', 6)
        .arg(double(location_.theta), 0, 'f', 6)
        .arg(quintptr(relatedEventObject_.get()), 0, 16)
        .arg(relatedEventObject_ ? relatedEventObject_->description() : QStringLiteral("(none)"));
}
