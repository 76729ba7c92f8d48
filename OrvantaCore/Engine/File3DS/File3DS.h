#pragma once

// The 3DS binary mesh format, read and written without OpenGL: the engine's
// meshes (the globe's pins) are files of this format, made at build time.
//
// A file is a tree of chunks, each a little-endian header (16-bit ID, 32-bit
// length counting the header's 6 bytes) followed by its data and children.
// Only the path to triangle meshes is read:
//   main 0x4D4D > editor 0x3D3D > object 0x4000 (name, nul-terminated)
//     > triangle mesh 0x4100 > vertex list 0x4110, face list 0x4120
//       (> smoothing groups 0x4150), mapping coordinates 0x4140
// every other chunk is skipped by its length. Coordinates are taken as they
// stand (the engine's y-up space), not turned from 3DS's z-up.
//
// The reader never reads past the bytes it is given: a chunk shorter than its
// header, one reaching past its parent or the file, a count larger than its
// chunk, a face naming a vertex that does not exist, a list given twice or a
// value that is not a finite number make the whole file damaged (no scene,
// and the reason as text), so that a cut-off or hostile file costs nothing.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace File3DS {

enum ChunkID : quint16 {
    MainChunk = 0x4D4D,
    VersionChunk = 0x0002,
    EditorChunk = 0x3D3D,
    MeshVersionChunk = 0x3D3E,
    ObjectChunk = 0x4000,
    TriangleMeshChunk = 0x4100,
    VertexListChunk = 0x4110,
    FaceListChunk = 0x4120,
    MappingCoordinatesChunk = 0x4140,
    SmoothingGroupsChunk = 0x4150,
};

inline constexpr int ChunkHeaderBytes = 6;

struct Face {
    std::array<quint16, 3> vertices{0, 0, 0}; // counter-clockwise seen from outside
    quint16 flags = 0;
    quint32 smoothingGroups = 0; // bit per group; 0: a face of its own
};

struct MeshObject {
    QString name; // at most 10 Latin-1 characters are written
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<float, 2>> texCoords; // empty, or one per vertex
    std::vector<Face> faces;
};

struct Scene {
    std::vector<MeshObject> objects;
};

// The scene of a file, or nothing with error set to the reason (naming the
// chunk and its byte offset) when the file is damaged. A file without any
// triangle mesh is a valid, empty scene.
std::optional<Scene> read(QByteArrayView bytes, QString* error = nullptr);

// The file of a scene: main > version, editor > mesh version, one object per
// mesh object (vertex list, mapping coordinates when there are any, face
// list with its smoothing groups). Counts above 65535 cannot be written:
// such an object is left out.
QByteArray write(const Scene& scene);

} // namespace File3DS
