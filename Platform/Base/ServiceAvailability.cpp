/*
 * Answers from a table of forced answers, one optional per service, and says no where none is set;
 * ScopedOverride replaces an entry in its constructor and puts the earlier one back in its
 * destructor.
 */
#include "Platform/Base/ServiceAvailability.h"

#include <array>

namespace Platform {

namespace ServiceAvailabilityDetail {

// Must cover the Service enumerators: slot() turns LocationServices into 3, the last index.
constexpr std::size_t serviceCount = 4;

std::array<std::optional<bool>, serviceCount>& overrides()
{
    static std::array<std::optional<bool>, serviceCount> forced;
    return forced;
}

std::size_t slot(ServiceAvailability::Service service)
{
    return static_cast<std::size_t>(service);
}

} // namespace ServiceAvailabilityDetail

namespace ServiceAvailability {

bool isAvailable(Service service)
{
    const std::optional<bool>& forced = ServiceAvailabilityDetail::overrides()[ServiceAvailabilityDetail::slot(service)];
    if (forced) return *forced;
    // No stand-in for any of them is built yet.
    return false;
}

ScopedOverride::ScopedOverride(Service service, bool available)
    : service_(service), previous_(ServiceAvailabilityDetail::overrides()[ServiceAvailabilityDetail::slot(service)])
{
    // The initializer list has already copied the old entry. It may be empty, and restoring it
    // then brings back the built-in no.
    ServiceAvailabilityDetail::overrides()[ServiceAvailabilityDetail::slot(service)] = available;
}

ScopedOverride::~ScopedOverride()
{
    ServiceAvailabilityDetail::overrides()[ServiceAvailabilityDetail::slot(service_)] = previous_;
}

} // namespace ServiceAvailability

} // namespace Platform
