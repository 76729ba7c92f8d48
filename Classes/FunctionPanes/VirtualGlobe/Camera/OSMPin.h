#pragma once

#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeGeometry.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMCoreDataObject.h"

#include <optional>
#include <vector>

class OSMPinSet;

// One located event on the globe. Pins are made by their pin set, linked
// person by person in date order (prevPin, nextPin) and never changed after
// the rebuild that made them except for their per-frame clustering state,
// which the pin set's clustering pass resets and recomputes every frame and
// which stays valid until the next pass (hit testing and the hover label
// read it between passes).
class OSMPin {
public:
    // A pin at location (clamped as setLocation does), visible, not
    // overlapped, not selected, with its clock at 0.
    OSMPin(const PolarLocation& location, OSMPinSet* pinController, float earthRadius);
    OSMPin(const OSMPin&) = delete;
    OSMPin& operator=(const OSMPin&) = delete;

    OSMPinSet* pinController() const { return pinController_; }
    float earthRadius() const { return earthRadius_; }

    const PolarLocation& location() const { return location_; }
    // Clamps phi to [−π, π] and theta to [−π/2, π/2] (single-precision
    // limits).
    void setLocation(const PolarLocation& location);
    // The location in model space and the cosine of its latitude, kept with
    // the location because every frame's far-side and overlap tests use them.
    const CartesianPoint& cartesianLocation() const { return cartesian_; }
    float cosTheta() const { return cosTheta_; }

    OSMPin* prevPin() const { return prevPin_; }
    void setPrevPin(OSMPin* pin) { prevPin_ = pin; }
    OSMPin* nextPin() const { return nextPin_; }
    void setNextPin(OSMPin* pin) { nextPin_ = pin; }

    // The pin's animation clock in seconds.
    double time() const { return time_; }
    void setTime(double time) { time_ = time; }
    void handle(double seconds) { time_ += seconds; }

    const std::optional<QDate>& date() const { return date_; }
    // Also sets year: the date's Gregorian year, 0 without a date.
    void setDate(const std::optional<QDate>& date);
    int year() const { return year_; }

    const OSMCoreDataObjectRef& relatedEventObject() const { return relatedEventObject_; }
    void setRelatedEventObject(OSMCoreDataObjectRef event) { relatedEventObject_ = std::move(event); }
    const OSMCoreDataObjectRef& relatedPersonObject() const { return relatedPersonObject_; }
    void setRelatedPersonObject(OSMCoreDataObjectRef person) { relatedPersonObject_ = std::move(person); }

    // The clustering state of the current frame. A pin with no represented
    // pins answers an empty list (the storage is kept from frame to frame, so
    // the pass allocates nothing once warm).
    const std::vector<OSMPin*>& representedPins() const { return representedPins_; }
    bool hasRepresentedPins() const { return !representedPins_.empty(); }
    OSMPin* representingPin() const { return representingPin_; }
    bool visibleOnScreen() const { return visibleOnScreen_; }
    void setVisibleOnScreen(bool visible) { visibleOnScreen_ = visible; }
    bool isOverlapped() const { return isOverlapped_; }
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected) { isSelected_ = selected; }

    // The state at the start of a clustering pass: visible, not overlapped,
    // folded into nothing, representing nothing.
    void resetClusterState(bool selected);
    // Folds pin into this one: pin represents nothing and is overlapped, and
    // this pin becomes selected when pin is.
    void representPin(OSMPin& pin);

    // Whether other lies within radius of this pin: the distance
    // R·√(Δθ² + Δφ²·cos²θ) with this pin's radius and latitude, and the plain
    // difference of longitudes (no wrap across the 180-degree meridian). Not
    // symmetric when the latitudes differ.
    bool overlappsPin(const OSMPin& other, float radius) const;

    // The distinct persons of this pin and then of the pins it represents,
    // in that order.
    std::vector<OSMCoreDataObjectRef> getAllPersonObjects() const;
    // One dictionary per person of getAllPersonObjects, sorted by the
    // persons' sort names: this pin's event, then the represented pins'
    // events in order, each under its person.
    OSMPersonDicts pinInformation() const;

    // One diagnostic line: the pin, its phi and theta, its event handle and
    // the event's own description.
    QString description() const;

private:
    OSMPinSet* pinController_;
    float earthRadius_;
    PolarLocation location_;
    CartesianPoint cartesian_;
    float cosTheta_ = 1;
    OSMPin* prevPin_ = nullptr;
    OSMPin* nextPin_ = nullptr;
    double time_ = 0;
    std::optional<QDate> date_;
    int year_ = 0;
    OSMCoreDataObjectRef relatedEventObject_;
    OSMCoreDataObjectRef relatedPersonObject_;
    std::vector<OSMPin*> representedPins_;
    OSMPin* representingPin_ = nullptr;
    bool visibleOnScreen_ = true;
    bool isOverlapped_ = false;
    bool isSelected_ = false;
};
