/*
 * Expands indexed meshes into a flat list of triangle corners and packs that into one block of
 * floats. triangles() first decides whether the whole scene has texture coordinates, then appends
 * each object with a normal for each corner, flat or smoothed by group. bufferData() lays the
 * resulting arrays end to end and reports their byte lengths.
 */
#include "OrvantaCore/Engine/File3DS/MeshTriangles.h"

#include <QHash>

#include <cmath>
#include <cstring>

namespace File3DS {

namespace MeshTrianglesNormals {

using Vec3 = std::array<float, 3>;

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double length(const Vec3& v) { return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]); }

// A position as a hash key: equal coordinates, equal key (-0 and 0 alike).
struct PositionKey {
    float x, y, z;
    bool operator==(const PositionKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
// Keys that compare equal must hash equal, but 0 and -0 are equal with different bits, hence the
// folding.
size_t qHash(const PositionKey& k, size_t seed = 0)
{
    const auto bits = [](float f) {
        if (f == 0) f = 0; // folds -0 into 0
        quint32 b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    return qHashMulti(seed, bits(k.x), bits(k.y), bits(k.z));
}

// Indexes vertices and, when withTexCoords is set, coordinates unchecked: the faces must name
// existing vertices, as read() ensures.
void appendObject(const MeshObject& mesh, bool withTexCoords, Triangles& out)
{
    const size_t faceCount = mesh.faces.size();
    std::vector<Vec3> faceNormals(faceCount, Vec3{0, 0, 0});
    std::vector<bool> hasArea(faceCount, false);
    for (size_t f = 0; f < faceCount; ++f) {
        const auto& v = mesh.faces[f].vertices;
        // Counter-clockwise corners give an outward normal: (0,0,0), (1,0,0), (0,1,0) yields
        // (0,0,1).
        const Vec3 n = cross(sub(mesh.vertices[v[1]], mesh.vertices[v[0]]), sub(mesh.vertices[v[2]], mesh.vertices[v[0]]));
        const double l = length(n);
        // Faces without area have no direction. They keep their three corners in the output but
        // take no part in smoothing.
        if (l > 0 && std::isfinite(l)) {
            faceNormals[f] = {float(n[0] / l), float(n[1] / l), float(n[2] / l)};
            hasArea[f] = true;
        }
    }
    // The faces around each position.
    QHash<PositionKey, std::vector<quint32>> facesAt;
    // Keyed by position and not by index, so vertices duplicated along a texture seam still smooth
    // together.
    const auto key = [&](quint16 vertex) {
        const Vec3& p = mesh.vertices[vertex];
        return PositionKey{p[0], p[1], p[2]};
    };
    for (size_t f = 0; f < faceCount; ++f) {
        if (!hasArea[f]) continue;
        for (quint16 v : mesh.faces[f].vertices) {
            auto& list = facesAt[key(v)];
            if (list.empty() || list.back() != f) list.push_back(quint32(f));
        }
    }
    for (size_t f = 0; f < faceCount; ++f) {
        const Face& face = mesh.faces[f];
        for (quint16 v : face.vertices) {
            const Vec3& p = mesh.vertices[v];
            out.positions.insert(out.positions.end(), p.begin(), p.end());
            if (withTexCoords) out.texCoords.insert(out.texCoords.end(), mesh.texCoords[v].begin(), mesh.texCoords[v].end());
            // A face without area gets an arbitrary unit normal in place of a zero one.
            Vec3 n = hasArea[f] ? faceNormals[f] : Vec3{0, 0, 1};
            if (hasArea[f] && face.smoothingGroups) {
                Vec3 sum{0, 0, 0};
                for (quint32 other : facesAt.value(key(v))) {
                    // One common bit is enough: groups 3 and 6 share bit 2. The face itself is in
                    // the list, so its own normal is part of the sum.
                    if (!(mesh.faces[other].smoothingGroups & face.smoothingGroups)) continue;
                    for (int k = 0; k < 3; ++k) sum[k] += faceNormals[other][k];
                }
                const double l = length(sum);
                // Opposite normals such as (0,0,1) and (0,0,-1) cancel out; the face's own normal
                // then stays, as dividing by almost 0 would give nonsense.
                if (l > 1e-6) n = {float(sum[0] / l), float(sum[1] / l), float(sum[2] / l)};
            }
            out.normals.insert(out.normals.end(), n.begin(), n.end());
        }
    }
}

void appendFloats(QByteArray& out, const std::vector<float>& values)
{
    out.append(reinterpret_cast<const char*>(values.data()), qsizetype(values.size() * sizeof(float)));
}

} // namespace MeshTrianglesNormals

Triangles triangles(const Scene& scene)
{
    bool withTexCoords = !scene.objects.empty();
    for (const MeshObject& mesh : scene.objects) {
        // All or nothing, since the flat arrays must stay parallel: one mesh lacking coordinates
        // drops them for the whole scene. Meshes without faces add no corners and have no say.
        if (!mesh.faces.empty() && mesh.texCoords.size() != mesh.vertices.size()) withTexCoords = false;
    }
    Triangles out;
    for (const MeshObject& mesh : scene.objects) MeshTrianglesNormals::appendObject(mesh, withTexCoords, out);
    return out;
}

QByteArray bufferData(const Triangles& triangles, BufferLayout* layout)
{
    BufferLayout l;
    // Lengths are in bytes: one textured triangle has 36 of positions, 24 of texture coordinates
    // and 36 of normals, 96 in total.
    l.vertexLength = quint32(triangles.positions.size() * sizeof(float));
    l.colorLength = 0;
    l.texLength = quint32(triangles.texCoords.size() * sizeof(float));
    l.normalLength = quint32(triangles.normals.size() * sizeof(float));
    QByteArray data;
    data.reserve(qsizetype(l.totalLength()));
    // The sections carry no markers, so this order is part of the format: positions, texture
    // coordinates, normals, with floats in the host's byte order.
    MeshTrianglesNormals::appendFloats(data, triangles.positions);
    MeshTrianglesNormals::appendFloats(data, triangles.texCoords);
    MeshTrianglesNormals::appendFloats(data, triangles.normals);
    if (layout) *layout = l;
    return data;
}

} // namespace File3DS
