#pragma once

#include "Platform/UI/Nib.h"

#include <QString>
#include <memory>

// Hands out the nib of a name, read once and kept for the life of the
// application; every caller instantiates its own copy of the nib's objects.
class NibCache {
public:
    // Null for a null or unknown name, without logging (the caller logs); an
    // unknown name is not remembered, so a later request looks again.
    static std::shared_ptr<Platform::Nib> nibNamed(const QString& name);
    // Forgets every nib (tests that register nibs of their own).
    static void removeAllNibs();
};
