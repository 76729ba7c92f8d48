#pragma once

// One mesh drawn many times in a single call, each instance with its own
// placement, colour and texture rectangle: what scenes of many alike
// objects (a tree of thousands of persons) draw with. The fixed-function
// subset of GL.h has no instancing; this uses its matrices, viewport and
// switches (depth test, blending, culling) and has a lighting of its own:
// one directional light with ambient, diffuse and a white highlight, and a
// fade towards a colour with the distance from the eye.
//
// Buffers live in the share group and are remade only when their data
// change; the program and vertex array belong to the context current at the
// draw and are remade when another one is.

#include "Platform/UI/OpenGL/GL.h"

#include <QImage>

#include <array>
#include <memory>
#include <vector>

namespace Platform::GL {

class InstancedMesh {
public:
    // A vertex of the mesh, in the instance's own space.
    struct Vertex {
        float position[3];
        float normal[3];
        // Negative: the vertex takes no texture (the instance's colour only).
        float texCoord[2];
    };
    // An instance: its space is origin + x·axisX + y·axisY + z·axisZ. When the
    // mesh faces the eye (setFacesEye) only the lengths of axisX and axisY
    // count: the mesh's x and y run along the screen's right and up.
    struct Instance {
        float origin[3];
        float axisX[3];
        float axisY[3];
        float axisZ[3];
        float color[4];
        // The rectangle of the bound texture the mesh's texture coordinates
        // 0…1 map to (s0, t0, s1, t1); s1 <= s0: no texture for the instance.
        // The texel covers the instance's colour by its alpha; an instance of
        // alpha 0 shows the texel alone, alpha too (a label to blend).
        float texRect[4];
    };

    struct Lighting {
        std::array<float, 3> direction{0, 0, 1}; // towards the light, eye space
        float ambient = 1;                       // 1 and diffuse 0: unlit
        float diffuse = 0;
        float specular = 0;
        float shininess = 16;
    };
    struct Fade {
        std::array<float, 3> color{0, 0, 0};
        float start = 0; // eye distances; end <= start: no fade
        float end = 0;
        float strength = 0; // at end and beyond: mixed this far towards color
    };

    InstancedMesh();
    ~InstancedMesh();
    InstancedMesh(const InstancedMesh&) = delete;
    InstancedMesh& operator=(const InstancedMesh&) = delete;

    void setTriangles(std::vector<Vertex> vertices); // three per triangle
    void setInstances(std::vector<Instance> instances);
    const std::vector<Instance>& instances() const { return instances_; }
    // Changes instances in place; call instancesChanged() after.
    std::vector<Instance>& mutableInstances() { return instances_; }
    void instancesChanged() { instancesDirty_ = true; }

    void setFacesEye(bool faces) { facesEye_ = faces; }
    void setLighting(const Lighting& lighting) { lighting_ = lighting; }
    void setFade(const Fade& fade) { fade_ = fade; }
    // The 2-D texture the instances' rectangles are in (null: none). Not owned.
    void setTexture(const Texture* texture) { texture_ = texture; }

    // Draws every instance with the current context's matrices and switches.
    // False without a current context or when the program cannot be made.
    bool draw();

    // With the context the mesh drew in current: deletes its program, vertex
    // array and buffers now (they are remade at the next draw).
    void releaseResources();

    // Shapes, for callers and tests: a unit square in x, y (-0.5…0.5, normal
    // +z, texture over the whole), a box of half extents 1 (texture on the
    // four side faces), a sphere of radius 1, a torus in the x-z plane, and a
    // cylinder of radius 1 along y from 0 to 1.
    static std::vector<Vertex> square();
    static std::vector<Vertex> box();
    static std::vector<Vertex> sphere(int slices, int stacks);
    static std::vector<Vertex> torus(float majorRadius, float minorRadius, int segments, int sides);
    static std::vector<Vertex> cylinder(int sides);

private:
    struct Private;
    std::unique_ptr<Private> d_;
    std::vector<Vertex> vertices_;
    std::vector<Instance> instances_;
    bool verticesDirty_ = true;
    bool instancesDirty_ = true;
    bool facesEye_ = false;
    Lighting lighting_;
    Fade fade_;
    const Texture* texture_ = nullptr;
};

// Replaces the texels of a rectangle of a 2-D texture by an image (any
// format; converted to straight RGBA8, row 0 at the rectangle's t0): an atlas
// changes one entry without uploading the whole. False without a current
// context or when the rectangle leaves the texture.
bool replaceTextureRegion(const Texture& texture, int x, int y, const QImage& image);

} // namespace Platform::GL
