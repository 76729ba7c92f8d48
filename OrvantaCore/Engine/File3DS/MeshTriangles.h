#pragma once

// A 3DS scene as independent triangles with smooth normals, and the one
// vertex buffer the engine draws a mesh from. No OpenGL here: the buffer's
// bytes and block lengths are made and checked without a context.

#include "OrvantaCore/Engine/File3DS/File3DS.h"

#include <QByteArray>

#include <vector>

namespace File3DS {

// Three vertices per triangle, in the faces' order, object after object.
struct Triangles {
    std::vector<float> positions; // 3 per vertex
    std::vector<float> texCoords; // 2 per vertex, or empty when an object has none
    std::vector<float> normals;   // 3 per vertex, unit length
    int vertexCount() const { return int(positions.size() / 3); }
};

// The triangles of every object. A corner's normal is the mean of the unit
// normals of the object's faces that touch its position (the same
// coordinates, whichever vertex index) and share a smoothing group with its
// face; a face of no group, or whose neighbours cancel out, keeps its own
// normal. A face of no area counts for nothing and gets (0, 0, 1).
Triangles triangles(const Scene& scene);

// Byte lengths of the blocks of a mesh's buffer, which holds in this order:
// positions (3 floats per vertex) at 0, colours (3 floats per vertex, or
// none) at vertexLength, texture coordinates (2 floats per vertex, or none)
// after them, normals (3 floats per vertex) at vertexLength + colorLength +
// texLength.
struct BufferLayout {
    quint32 normalLength = 0;
    quint32 colorLength = 0;
    quint32 vertexLength = 0;
    quint32 texLength = 0;

    quint32 colorOffset() const { return vertexLength; }
    quint32 texOffset() const { return vertexLength + colorLength; }
    quint32 normalOffset() const { return vertexLength + colorLength + texLength; }
    quint32 totalLength() const { return normalOffset() + normalLength; }
    int vertexCount() const { return int(vertexLength / 12); }
};

// The buffer's bytes (floats in the machine's order, as OpenGL reads them)
// and their layout. 3DS files carry no per-vertex colours: colorLength is 0.
QByteArray bufferData(const Triangles& triangles, BufferLayout* layout);

} // namespace File3DS
