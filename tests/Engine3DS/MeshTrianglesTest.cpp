#include "OrvantaCore/Engine/File3DS/MeshTriangles.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace MeshTrianglesTestFile {

using namespace File3DS;
using Vec3 = std::array<float, 3>;

Vec3 normalAt(const Triangles& t, int vertex) { return {t.normals[vertex * 3], t.normals[vertex * 3 + 1], t.normals[vertex * 3 + 2]}; }

Vec3 unit(Vec3 v)
{
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / l, v[1] / l, v[2] / l};
}

void expectNear(const Vec3& actual, const Vec3& expected, const char* what)
{
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], 1e-5) << what << " component " << k;
}

// A roof: two faces folded at a right angle along the edge x = 0..1 at
// y = z = 0, facing +z and +y. Each face has vertices of its own, so the
// shared edge is shared by position only.
MeshObject roof(quint32 groupA, quint32 groupB)
{
    MeshObject mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}, // face A in z = 0, normal +z
                     {0, 0, 0}, {0, 0, -1}, {1, 0, 0}}; // face B in y = 0, normal +y
    mesh.faces = {Face{{0, 2, 1}, 0, groupA}, Face{{3, 5, 4}, 0, groupB}};
    return mesh;
}

} // namespace MeshTrianglesTestFile

using namespace MeshTrianglesTestFile;

// Faces touching at a position average their normals there when they share
// a smoothing group; otherwise each keeps its own.
TEST(MeshTrianglesTest, NormalsFollowTheSmoothingGroups)
{
    const Vec3 up{0, 1, 0}, out{0, 0, 1};
    const Vec3 between = unit({0, 1, 1});
    const struct {
        const char* what;
        quint32 a, b;
        bool smooth;
    } cases[] = {
        {"same group", 1, 1, true},
        {"groups overlapping in one bit", 0x3, 0x6, true},
        {"different groups", 1, 2, false},
        {"both without a group", 0, 0, false},
        {"one without a group", 1, 0, false},
    };
    for (const auto& c : cases) {
        Scene scene;
        scene.objects = {roof(c.a, c.b)};
        const Triangles t = triangles(scene);
        ASSERT_EQ(t.vertexCount(), 6) << c.what;
        // Corners on the shared edge: 0 and 2 of face A (positions 0 and 1),
        // 0 and 1 of face B; the free corners keep the face's own normal.
        expectNear(normalAt(t, 0), c.smooth ? between : out, c.what);
        expectNear(normalAt(t, 2), c.smooth ? between : out, c.what);
        expectNear(normalAt(t, 1), out, c.what);
        expectNear(normalAt(t, 3), c.smooth ? between : up, c.what);
        expectNear(normalAt(t, 4), c.smooth ? between : up, c.what);
        expectNear(normalAt(t, 5), up, c.what);
    }
}

// A cube of one smoothing group: each corner's normal points out into the
// corner's octant (each triangle touching the corner counts once, so a
// corner on a side's diagonal leans towards that side); of no group, every
// normal is a side's.
TEST(MeshTrianglesTest, ACubeOfOneGroupHasDiagonalCornerNormalsAndOfNoGroupFlatOnes)
{
    MeshObject cube;
    for (int i = 0; i < 8; ++i) cube.vertices.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    // Two triangles per side, counter-clockwise from outside.
    const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& s : sides) {
        cube.faces.push_back(Face{{quint16(s[0]), quint16(s[1]), quint16(s[2])}, 0, 1});
        cube.faces.push_back(Face{{quint16(s[0]), quint16(s[2]), quint16(s[3])}, 0, 1});
    }
    Scene scene;
    scene.objects = {cube};
    const Triangles smooth = triangles(scene);
    ASSERT_EQ(smooth.vertexCount(), 36);
    for (int v = 0; v < 36; ++v) {
        const Vec3 p{smooth.positions[v * 3], smooth.positions[v * 3 + 1], smooth.positions[v * 3 + 2]};
        const Vec3 n = normalAt(smooth, v);
        // Pointing outwards, into the corner's octant, and of unit length.
        for (int k = 0; k < 3; ++k) EXPECT_GT(n[k] * p[k], 0.1) << "vertex " << v;
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-5);
    }
    for (Face& f : scene.objects[0].faces) f.smoothingGroups = 0;
    const Triangles flat = triangles(scene);
    for (int v = 0; v < 36; ++v) {
        const Vec3 n = normalAt(flat, v);
        EXPECT_NEAR(std::abs(n[0]) + std::abs(n[1]) + std::abs(n[2]), 1.0, 1e-5) << "vertex " << v << " is not along an axis";
    }
}

TEST(MeshTrianglesTest, AFaceWithoutAreaGetsAFixedNormalAndLeavesItsNeighboursAlone)
{
    MeshObject mesh = roof(1, 1);
    mesh.vertices.push_back({0.5f, 0, 0});
    mesh.faces.push_back(Face{{0, 6, 1}, 0, 1}); // a sliver along the shared edge
    Scene scene;
    scene.objects = {mesh};
    const Triangles t = triangles(scene);
    ASSERT_EQ(t.vertexCount(), 9);
    expectNear(normalAt(t, 0), unit({0, 1, 1}), "the roof's shared corner");
    for (int v = 6; v < 9; ++v) expectNear(normalAt(t, v), {0, 0, 1}, "the sliver");
}

TEST(MeshTrianglesTest, TheBufferHoldsPositionsTextureCoordinatesAndNormalsAtTheirOffsets)
{
    Scene scene;
    scene.objects = {roof(1, 1)};
    scene.objects[0].texCoords = {{0, 0}, {1, 0}, {0, 1}, {0.25f, 0.5f}, {1, 1}, {0.75f, 0.5f}};
    const Triangles t = triangles(scene);
    BufferLayout layout;
    const QByteArray data = bufferData(t, &layout);
    EXPECT_EQ(layout.vertexLength, 6u * 12);
    EXPECT_EQ(layout.colorLength, 0u);
    EXPECT_EQ(layout.texLength, 6u * 8);
    EXPECT_EQ(layout.normalLength, layout.vertexLength);
    EXPECT_EQ(layout.vertexCount(), 6);
    ASSERT_EQ(quint32(data.size()), layout.vertexLength + layout.colorLength + layout.texLength + layout.normalLength);
    const auto floatAt = [&](quint32 offset) {
        float f;
        std::memcpy(&f, data.constData() + offset, 4);
        return f;
    };
    // The third corner of the first face is vertex 1, (1, 0, 0), texture (1, 0).
    EXPECT_EQ(floatAt(2 * 12), 1.0f);
    EXPECT_EQ(floatAt(layout.texOffset() + 2 * 8), 1.0f);
    EXPECT_EQ(floatAt(layout.texOffset() + 2 * 8 + 4), 0.0f);
    // The second face's first corner: texture (0.25, 0.5), normal between +y and +z.
    EXPECT_EQ(floatAt(layout.texOffset() + 3 * 8), 0.25f);
    EXPECT_NEAR(floatAt(layout.normalOffset() + 3 * 12 + 4), std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(floatAt(layout.normalOffset() + 3 * 12 + 8), std::sqrt(0.5f), 1e-6);

    // One object without mapping coordinates: none for the whole buffer.
    scene.objects.push_back(roof(1, 1));
    const QByteArray mixed = bufferData(triangles(scene), &layout);
    EXPECT_EQ(layout.texLength, 0u);
    EXPECT_EQ(layout.vertexLength, 12u * 12);
    EXPECT_EQ(layout.normalOffset(), layout.vertexLength);
    EXPECT_EQ(quint32(mixed.size()), 2 * layout.vertexLength);
}
