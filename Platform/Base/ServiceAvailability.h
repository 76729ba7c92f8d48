#pragma once

#include <optional>

namespace Platform {

// Which optional system services this build offers. Callers ask before they
// show what depends on a service (a scanner row in a chooser, a share menu
// entry, a user-location switch) and leave it out when the answer is no.
// Every service answers no until its stand-in is built; tests may force an
// answer for as long as a ScopedOverride lives, to reach the callers' other
// branch.
namespace ServiceAvailability {

enum class Service {
    Scanners,          // image capture devices
    MediaLibrary,      // the system's picture library with sources and groups
    SharingServices,   // sending a document through a system sharing service
    LocationServices,  // the user's own location
};

bool isAvailable(Service service);

// Shorthands for the four services.
inline bool scannersAvailable() { return isAvailable(Service::Scanners); }
inline bool mediaLibraryAvailable() { return isAvailable(Service::MediaLibrary); }
inline bool sharingServicesAvailable() { return isAvailable(Service::SharingServices); }
inline bool locationServicesEnabled() { return isAvailable(Service::LocationServices); }

// Forces the answer for one service until destroyed, then restores what was
// there before (overrides nest). Main thread only.
class ScopedOverride {
public:
    ScopedOverride(Service service, bool available);
    ~ScopedOverride();
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    Service service_;
    std::optional<bool> previous_;
};

} // namespace ServiceAvailability

} // namespace Platform
