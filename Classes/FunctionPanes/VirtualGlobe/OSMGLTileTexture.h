#pragma once

#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMTileCache.h"
#include "Platform/UI/OpenGL/GL.h"

#include <memory>

// A tile's OpenGL texture (2-D, linear, clamped to the edge), as the tile
// loading uploads it and the globe's frame binds it.
class OSMGLTileTexture : public OSMTileTexture {
public:
    explicit OSMGLTileTexture(std::unique_ptr<Platform::GL::Texture> texture)
        : texture_(std::move(texture))
    {
    }
    unsigned glName() const override { return texture_ ? texture_->name() : 0; }
    const Platform::GL::Texture* glTexture() const { return texture_.get(); }

private:
    std::unique_ptr<Platform::GL::Texture> texture_;
};
