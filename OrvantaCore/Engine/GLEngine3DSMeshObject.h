#pragma once

// A mesh uploaded to one OpenGL vertex buffer, as the engine's importer
// makes it (GLEngine3DSMeshImporter.h): the pins of the globe. The buffer
// holds, in this order, positions (3 floats per vertex) at 0, per-vertex
// colours at vertexLength, texture coordinates after the colours, and
// normals at vertexLength + colorLength + texLength; every three vertices
// are a triangle of their own.

#include <QtGlobal>

#include <memory>

namespace Platform::GL {
class VertexBuffer;
}

// The mesh's record, lengths in bytes. The mesh has normals when
// normalLength equals vertexLength and per-vertex colours when colorLength
// does; it has vertexLength / 12 vertices.
struct GLEngine3DSMeshInfoStruct {
    quint32 vboID = 0;
    quint32 normalLength = 0;
    quint32 colorLength = 0;
    quint32 vertexLength = 0;
    quint32 texLength = 0;
};

class GLEngine3DSMeshObject {
public:
    // Takes an uploaded buffer whose bytes follow info's layout.
    GLEngine3DSMeshObject(std::unique_ptr<Platform::GL::VertexBuffer> buffer, const GLEngine3DSMeshInfoStruct& info);
    // Frees the buffer: at once with a context of the share group current,
    // else the next time a view begins a frame.
    ~GLEngine3DSMeshObject();
    GLEngine3DSMeshObject(const GLEngine3DSMeshObject&) = delete;
    GLEngine3DSMeshObject& operator=(const GLEngine3DSMeshObject&) = delete;

    GLEngine3DSMeshInfoStruct getInfoStruct() const { return info_; }
    bool hasNormals() const { return info_.normalLength > 0 && info_.normalLength == info_.vertexLength; }
    bool hasColors() const { return info_.colorLength > 0 && info_.colorLength == info_.vertexLength; }
    bool hasTexCoords() const { return info_.texLength > 0 && info_.texLength == vertexCount() * 8u; }
    int vertexCount() const { return int(info_.vertexLength / 12); }

    // Draws every triangle from the buffer under the current matrices,
    // switches, colour and materials: positions, the normals and the
    // texture coordinates it has, and its colours when it has them (the
    // current colour otherwise; with colour-material tracking on they stand
    // for the tracked material). False without a current context.
    bool draw();

private:
    std::unique_ptr<Platform::GL::VertexBuffer> buffer_;
    GLEngine3DSMeshInfoStruct info_;
};
