/*
 * Turns the events of the chosen persons into pins and, for each frame, reduces them to the
 * representatives worth drawing. Setting new persons rebuilds the pins, links each person's pins
 * into a chain and fills the quadtree; getPinsForQueryRadius then resets the cluster state and
 * lets visible pins absorb their neighbours through that tree. pins_ owns the pins, while the
 * tree, the chains and representatives_ hold plain pointers to them, so these must not outlive a
 * rebuild.
 */
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPinSet.h"

#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPin.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPinQuadTreeNode.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPinSetPi = 3.14159265358979323846;

float pinDegreesToRadians(double degrees)
{
    return static_cast<float>(degrees / 180.0 * kPinSetPi);
}

// A position the pins can stand on: a coordinate whose numbers are finite.
// (Comparisons with NaN are all false, so such pins would never settle in the
// quadtree.)
bool isOnTheGlobe(const std::optional<OSMCoordinate>& coordinate)
{
    return coordinate && std::isfinite(coordinate->longitude) && std::isfinite(coordinate->latitude);
}

} // namespace

OSMPinSet::OSMPinSet(float earthRadius)
    : earthRadius_(earthRadius)
    , root_(makeRoot())
{
}

// Defaulted here, where the pin and node types are complete, as the unique_ptr members need for
// deletion.
OSMPinSet::~OSMPinSet() = default;

std::unique_ptr<OSMPinQuadTreeNode> OSMPinSet::makeRoot()
{
    return std::make_unique<OSMPinQuadTreeNode>(maxPinsPerQuad_, static_cast<float>(-kPinSetPi), static_cast<float>(kPinSetPi),
                                                static_cast<float>(-kPinSetPi / 2), static_cast<float>(kPinSetPi / 2),
                                                nullptr, this);
}

void OSMPinSet::setPersonDicts(std::shared_ptr<const OSMPersonDicts> personDicts)
{
    if (personDicts == personDicts_) return;
    personDicts_ = std::move(personDicts);
    rebuildPinsArray();
    // Runs after the rebuild, so the handler sees the new pins. Persons without any located event
    // still count as persons: the flag is false although no pin exists.
    if (noPersons_) noPersons_(!personDicts_ || personDicts_->empty());
}

void OSMPinSet::rebuildPinsArray()
{
    removeAllPins();
    firstEventYear_ = 0;
    lastEventYear_ = 0;
    if (personDicts_) {
        std::size_t eventCount = 0;
        for (const OSMPersonDict& dict : *personDicts_) eventCount += dict.events.size();
        pins_.reserve(eventCount);
        bool dated = false;
        for (const OSMPersonDict& dict : *personDicts_) {
            // Starts afresh for each person, so a chain never links two persons.
            OSMPin* previous = nullptr;
            for (const OSMCoreDataObjectRef& event : dict.events) {
                if (!event) continue;
                std::optional<QDate> date = event->dateAsDate();
                // An invalid date counts as none: the event still gets its pin but does not touch
                // the year range.
                if (date && !date->isValid()) date.reset();
                const std::optional<OSMCoordinate> coordinate = event->coordinate();
                // The chain goes on past an event without a place (a damaged
                // number is none: it has no place on the globe or in the tree).
                if (!isOnTheGlobe(coordinate)) continue;
                const PolarLocation location = {earthRadius_, pinDegreesToRadians(coordinate->longitude),
                                                pinDegreesToRadians(coordinate->latitude)};
                auto pin = std::make_unique<OSMPin>(location, this, earthRadius_);
                pin->setDate(date);
                pin->setRelatedEventObject(event);
                pin->setRelatedPersonObject(dict.person);
                if (previous) {
                    pin->setPrevPin(previous);
                    previous->setNextPin(pin.get());
                }
                previous = addPin(std::move(pin));
                // Only pins span the years: the first dated one sets both ends.
                if (date && !dated) {
                    // Starting from the first dated pin matters, since a minimum taken against the
                    // initial 0 would stay 0. Years 1950, 1920 and 1980 give 1920 to 1980.
                    firstEventYear_ = lastEventYear_ = date->year();
                    dated = true;
                } else if (date) {
                    firstEventYear_ = std::min(firstEventYear_, date->year());
                    lastEventYear_ = std::max(lastEventYear_, date->year());
                }
            }
        }
    }
    if (timelineUpdate_) timelineUpdate_();
}

OSMPin* OSMPinSet::addPin(std::unique_ptr<OSMPin> pin)
{
    OSMPin* added = pin.get();
    pins_.push_back(std::move(pin));
    root_->addPin(added);
    return added;
}

void OSMPinSet::removeAllPins()
{
    // The representatives and the old tree point into pins_, so both are dropped before the pins
    // are destroyed.
    representatives_.clear();
    root_ = makeRoot();
    pins_.clear();
    ++generation_;
}

void OSMPinSet::setSelectedEventObject(OSMCoreDataObjectRef event)
{
    if (event == selectedEventObject_) return;
    selectedEventObject_ = std::move(event);
    if (timelineUpdate_) timelineUpdate_();
}

bool OSMPinSet::isPinVisible(const OSMPin& pin, const OSMPinViewState& view)
{
    if (view.intersects) {
        const OSMPinBox& box = view.visibleBox;
        return isInsideBounds(pin.location(), box.phiMin, box.phiMax, box.thetaMin, box.thetaMax);
    }
    return !isOnFarSide(pin.location(), view.xRot, view.yRot);
}

const std::vector<OSMPin*>& OSMPinSet::getPinsForQueryRadius(float radius, const OSMPinViewState& view)
{
    const OSMCoreDataObject* selected = selectedEventObject_.get();
    // Every pin must be reset before the loop below, or folds from the previous frame would still
    // hide pins. The check on selected keeps a pin without an event from matching when nothing is
    // selected.
    for (const auto& pin : pins_) pin->resetClusterState(selected && pin->relatedEventObject().get() == selected);

    // isOnFarSide for every pin, with the camera's direction worked out once
    // and the pins' model-space positions kept from their creation.
    const CartesianPoint towardsCamera = viewToWorldDirection({0, 0, 1}, view.xRot, view.yRot);
    const OSMPinBox& box = view.visibleBox;
    representatives_.clear();
    for (const auto& pin : pins_) {
        if (pin->isOverlapped()) continue;
        const bool visible = view.intersects
            ? isInsideBounds(pin->location(), box.phiMin, box.phiMax, box.thetaMin, box.thetaMax)
            : dotProduct(pin->cartesianLocation(), towardsCamera) >= 0;
        if (!visible) {
            // A hidden pin gathers no others, but a visible pin later in the order may still fold
            // it, as the tree's marking does not check visibility.
            pin->setVisibleOnScreen(false);
            continue;
        }
        // The outcome depends on pin order. For pins A, B and C in a row, 0.8 radius apart, A
        // folds B; C lies 1.6 radius from A and becomes its own representative, although it is
        // near B.
        root_->markAllOverlappedPinsForPin(*pin, radius);
        representatives_.push_back(pin.get());
    }
    return representatives_;
}

void OSMPinSet::handle(double seconds)
{
    for (const auto& pin : pins_) pin->handle(seconds);
}

OSMPinBox OSMPinSet::boxForPersons(const OSMPersonDicts& personDicts)
{
    OSMPinBox box;
    bool first = true;
    for (const OSMPersonDict& dict : personDicts) {
        for (const OSMCoreDataObjectRef& event : dict.events) {
            if (!event) continue;
            const std::optional<OSMCoordinate> coordinate = event->coordinate();
            if (!isOnTheGlobe(coordinate)) continue;
            const float phi = pinDegreesToRadians(coordinate->longitude);
            const float theta = pinDegreesToRadians(coordinate->latitude);
            if (first) {
                // The first event replaces the zero box, which would otherwise pull the result
                // towards longitude and latitude 0.
                box = {phi, phi, theta, theta};
                first = false;
                continue;
            }
            box.thetaMin = std::min(box.thetaMin, theta);
            box.thetaMax = std::max(box.thetaMax, theta);
            if (isAngleInRange(phi, box.phiMin, box.phiMax)) continue;
            // Grow towards the nearer edge.
            const float east = eastwardSpan(box.phiMax, phi);
            const float west = eastwardSpan(phi, box.phiMin);
            // With the box at 170° and an event at -170°, east is 20° and west 340°, so phiMax
            // moves to -170° and the box crosses the meridian. A tie grows east.
            if (east <= west)
                box.phiMax = phi;
            else
                box.phiMin = phi;
        }
    }
    return box;
}

float OSMPinSet::pinHeightForScale(float scale, float hiDPiScale)
{
    // Both branches agree at scale 1, so the size does not jump there. With hiDPiScale 2 the
    // height is 0.24 up to scale 1 and 0.12 at scale 2.
    return scale < 1 ? hiDPiScale * 0.12f : hiDPiScale * 0.12f / scale;
}
