#pragma once

namespace Platform { class ClassRegistry; }

// Registers the classes of this library that are created or looked up by name.
void registerPlatformStoreClasses();
