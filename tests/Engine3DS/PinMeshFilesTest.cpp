/*
 * Checks the pin meshes that the build produces, as they come out of the reader and the triangle
 * conversion. Each test loads meshes by name through meshTriangles, which records a failure if a
 * file is missing or damaged, and then measures the flat arrays, in which a vertex takes three
 * floats and a triangle three vertices. The tests cover size and shape, normals against winding,
 * the selected variants against the plain ones, and the layout of the final buffer. The files must
 * be in place beside the programs before the tests run.
 */
#include "OrvantaCore/Engine/File3DS/MeshTriangles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cmath>
#include <gtest/gtest.h>

namespace PinMeshFilesTestFile {

using namespace File3DS;

// The files the build writes (tools/orvanta_pin_meshes.cpp), where the
// importer finds them beside the programs.
QByteArray meshFile(const QString& name)
{
    QFile file(QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/orvanta/Meshes/") + name
                               + QStringLiteral(".3ds")));
    // A file that cannot be opened gives an empty array, which meshTriangles reports under the
    // mesh's name.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Triangles meshTriangles(const QString& name)
{
    const QByteArray bytes = meshFile(name);
    EXPECT_FALSE(bytes.isEmpty()) << qPrintable(name);
    QString error;
    const auto scene = read(bytes, &error);
    EXPECT_TRUE(scene) << qPrintable(name) << ": " << qPrintable(error);
    // The checks above do not stop the function, so a failed read still needs a value: no
    // triangles.
    return scene ? triangles(*scene) : Triangles();
}

// The plain pins come first; the ring test takes entries 0 and 1 and adds "_selected" to get their
// partners.
const QString names[] = {QStringLiteral("single_pin"), QStringLiteral("multiple_pin"), QStringLiteral("single_pin_selected"),
                         QStringLiteral("multiple_pin_selected")};

} // namespace PinMeshFilesTestFile

using namespace PinMeshFilesTestFile;

TEST(PinMeshFilesTest, EachFitsTheCubeWithTheNeedlesPointAtTheBottomInFewerThan200Triangles)
{
    for (const QString& name : names) {
        SCOPED_TRACE(qPrintable(name));
        const Triangles t = meshTriangles(name);
        const int triangleCount = t.vertexCount() / 3;
        EXPECT_GT(triangleCount, 50);
        EXPECT_LT(triangleCount, 200);
        // Both start beyond the far side of the cube, so the first vertex inside it replaces them.
        float low[3] = {1, 1, 1}, high[3] = {-1, -1, -1};
        for (int v = 0; v < t.vertexCount(); ++v) {
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], t.positions[v * 3 + k]);
                high[k] = std::max(high[k], t.positions[v * 3 + k]);
            }
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(low[k], -0.5f) << "axis " << k;
            EXPECT_LE(high[k], 0.5f) << "axis " << k;
        }
        // Equality is safe because -0.5 is exact as a float, and the search for the needle's point
        // below relies on the same value.
        EXPECT_EQ(low[1], -0.5f);
        EXPECT_GT(high[1], 0.45f) << "the heads reach the top";
        // The lowest point is the needle's, on the axis.
        for (int v = 0; v < t.vertexCount(); ++v) {
            if (t.positions[v * 3 + 1] == -0.5f) {
                EXPECT_EQ(t.positions[v * 3], 0.0f);
                EXPECT_EQ(t.positions[v * 3 + 2], 0.0f);
            }
        }
        // Slim: below the heads the needle stays within 0.05 of the axis.
        for (int v = 0; v < t.vertexCount(); ++v) {
            if (t.positions[v * 3 + 1] < -0.1f) {
                EXPECT_LT(std::hypot(t.positions[v * 3], t.positions[v * 3 + 2]), 0.05f);
            }
        }
    }
}

// Smooth, unit normals that agree with each face's winding (counter-clockwise
// from outside, as back-face culling needs): a face drawn inside out would
// show its normals pointing against its own.
TEST(PinMeshFilesTest, NormalsAreSmoothUnitAndAgreeWithTheWinding)
{
    for (const QString& name : names) {
        SCOPED_TRACE(qPrintable(name));
        const Triangles t = meshTriangles(name);
        int smoothed = 0;
        for (int f = 0; f < t.vertexCount() / 3; ++f) {
            const float* p = &t.positions[f * 9];
            const float e1[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
            const float e2[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
            // The cross product of two edges points outwards for a counter-clockwise face, and its
            // length is twice the face's area.
            const float faceNormal[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            const float faceLength = std::sqrt(faceNormal[0] * faceNormal[0] + faceNormal[1] * faceNormal[1] + faceNormal[2] * faceNormal[2]);
            // Stops the test here because the agreement below divides by this length.
            ASSERT_GT(faceLength, 0) << "face " << f << " has no area";
            for (int c = 0; c < 3; ++c) {
                const float* n = &t.normals[(f * 3 + c) * 3];
                EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-4);
                // With a unit normal this is the cosine of the angle between the corner's normal
                // and the face's. Above 0.3 means less than about 73 degrees apart; below 0.9999,
                // more than about 0.8 degrees, counts as smoothed.
                const float agreement = (n[0] * faceNormal[0] + n[1] * faceNormal[1] + n[2] * faceNormal[2]) / faceLength;
                EXPECT_GT(agreement, 0.3f) << "face " << f << " corner " << c;
                if (agreement < 0.9999f) ++smoothed;
            }
        }
        EXPECT_GT(smoothed, t.vertexCount() * 3 / 4) << "most corners take their neighbours' normals";
        // The top of the head faces up.
        int top = 0;
        // Finds the highest vertex; on a tie the first one stays.
        for (int v = 1; v < t.vertexCount(); ++v)
            if (t.positions[v * 3 + 1] > t.positions[top * 3 + 1]) top = v;
        EXPECT_GT(t.normals[top * 3 + 1], 0.9f);
    }
}

// A selected pin is its pin with a ring added round the head: the same
// triangles first, then the ring's, lying level and wider than the heads.
TEST(PinMeshFilesTest, TheSelectedMeshesAreThePinsWithARing)
{
    for (const QString& name : {names[0], names[1]}) {
        SCOPED_TRACE(qPrintable(name));
        const Triangles plain = meshTriangles(name);
        const Triangles selected = meshTriangles(name + QStringLiteral("_selected"));
        // Has to stop the test on failure: the comparison below runs over the plain mesh's length
        // and needs at least as many positions in the selected one.
        ASSERT_GT(selected.vertexCount(), plain.vertexCount());
        EXPECT_TRUE(std::equal(plain.positions.begin(), plain.positions.end(), selected.positions.begin()));
        float headReach = 0, headLow = 1, headHigh = -1;
        for (int v = 0; v < plain.vertexCount(); ++v) {
            headReach = std::max(headReach, std::hypot(plain.positions[v * 3], plain.positions[v * 3 + 2]));
            // Heights above 0 are taken as the head, which leaves the lower needle out of the
            // range that the ring must lie in.
            if (plain.positions[v * 3 + 1] > 0) {
                headLow = std::min(headLow, plain.positions[v * 3 + 1]);
                headHigh = std::max(headHigh, plain.positions[v * 3 + 1]);
            }
        }
        float ringReach = 0;
        // The ring's vertices begin where the plain mesh's end, as its triangles come first.
        for (int v = plain.vertexCount(); v < selected.vertexCount(); ++v) {
            const float y = selected.positions[v * 3 + 1];
            EXPECT_GT(y, headLow);
            EXPECT_LT(y, headHigh);
            ringReach = std::max(ringReach, std::hypot(selected.positions[v * 3], selected.positions[v * 3 + 2]));
        }
        EXPECT_GT(ringReach, headReach);
    }
}

TEST(PinMeshFilesTest, BuffersHaveNormalsAndNoColours)
{
    for (const QString& name : names) {
        SCOPED_TRACE(qPrintable(name));
        BufferLayout layout;
        const QByteArray data = bufferData(meshTriangles(name), &layout);
        EXPECT_EQ(layout.colorLength, 0u);
        EXPECT_EQ(layout.texLength, 0u);
        EXPECT_EQ(layout.normalLength, layout.vertexLength);
        // A triangle takes 3 corners of 12 bytes, so a remainder would mean a broken triangle.
        EXPECT_EQ(layout.vertexLength % 36, 0u);
        // Positions and normals fill the buffer with nothing else: 100 triangles give 3600 bytes
        // of each, 7200 in all.
        EXPECT_EQ(quint32(data.size()), 2 * layout.vertexLength);
    }
}
