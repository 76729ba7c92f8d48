#pragma once

#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMTileCache.h"

// A tile texture without OpenGL: only its name, for the cache and the
// quadtree to hand on.
class FakeTileTexture : public OSMTileTexture {
public:
    explicit FakeTileTexture(unsigned name)
        : name_(name)
    {
    }
    unsigned glName() const override { return name_; }

private:
    unsigned name_;
};
