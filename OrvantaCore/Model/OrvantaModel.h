#pragma once

#include "Platform/Store/ManagedObjectModel.h"

#include <memory>

// The description of every stored entity of a family tree: attributes and
// relationships only. Computed keys and operations live on the model classes.
// Stored caches (attributes named cached_...) are kept up to date by those
// classes so that lists sort and search without touching related objects.

// Bump for every change of the model; additive changes migrate silently.
constexpr int OrvantaModelVersion = 2;

// Built and finalised once (thread-safe), then shared by every context.
std::shared_ptr<const Platform::ManagedObjectModel> orvantaModel();
