/*
 * Renders one triangle list at many places through an instanced mesh in a small view and compares
 * single pixels read back from it. Tests fill the fixture's mesh first and then call frame(),
 * whose draw callback sets up the projection, clears, draws and keeps the result of mesh.draw() in
 * drew. The mesh and the texture hold resources of the view's context, so they are released while
 * that context is current and before the view goes. The shape tests at the end use no view.
 */
#include "OpenGLTestSupport.h"

#include "Platform/UI/OpenGL/GL.h"
#include "Platform/UI/OpenGL/GLInstancedMesh.h"

#include <gtest/gtest.h>

using namespace Platform;
using namespace Platform::GL;
using namespace OpenGLTesting;

namespace GLInstancedMeshTestFile {

constexpr int side = 64;

// Each axis vector gets a single entry, so the mesh is scaled by size and not turned. Size 16 at x
// 16 reaches half a size to either side, from 8 to 24.
InstancedMesh::Instance instance(float x, float y, float size, QColor color)
{
    // The braces give a defined value to the fields not set below; instances meant to show no
    // texture rely on texRect being left that way.
    InstancedMesh::Instance i{};
    i.origin[0] = x;
    i.origin[1] = y;
    i.axisX[0] = size;
    i.axisY[1] = size;
    i.axisZ[2] = size;
    i.color[0] = float(color.redF());
    i.color[1] = float(color.greenF());
    i.color[2] = float(color.blueF());
    i.color[3] = float(color.alphaF());
    return i;
}

// A 64×64 view with a pixel projection (origin bottom left), cleared black,
// drawing the meshes the test sets up.
class GLInstancedMeshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shown = std::make_unique<ShownView>(QSize(side, side));
        ASSERT_TRUE(shown->view->hasContext()) << qPrintable(shown->view->contextFailureReason());
    }
    void TearDown() override
    {
        // Runs after a failed SetUp too, so both the view and its context are checked before
        // anything is released in it.
        if (shown && shown->view->makeCurrentContext()) {
            mesh.releaseResources();
            texture.reset();
        }
        shown.reset();
    }
    QImage frame()
    {
        shown->view->draw = [this] {
            matrixMode(MatrixMode::Projection);
            loadIdentity();
            // One unit is one pixel, 64 across 64, so instance origins can be compared with pixel
            // positions directly.
            ortho(0, side, 0, side, -100, 100);
            matrixMode(MatrixMode::ModelView);
            loadIdentity();
            viewport(0, 0, side, side);
            clearColor(0, 0, 0, 1);
            clear(ColorBufferBit | DepthBufferBit);
            drew = mesh.draw();
        };
        return shown->view->readFrame();
    }

    std::unique_ptr<ShownView> shown;
    InstancedMesh mesh;
    std::unique_ptr<Texture> texture;
    bool drew = false;
};

TEST_F(GLInstancedMeshTest, DrawsEveryInstanceInItsPlaceAndColour)
{
    mesh.setTriangles(InstancedMesh::square());
    mesh.setInstances({instance(16, 16, 16, Qt::red), instance(48, 48, 16, Qt::green)});
    QImage image = frame();
    ASSERT_TRUE(drew);
    EXPECT_EQ(pixelFromBottom(image, 16, 16), QColor(Qt::red));
    EXPECT_EQ(pixelFromBottom(image, 48, 48), QColor(Qt::green));
    EXPECT_EQ(pixelFromBottom(image, 16, 48), QColor(Qt::black));
    EXPECT_EQ(pixelFromBottom(image, 28, 16), QColor(Qt::black)) << "outside the first square's half size";

    // Changed instances are drawn again from the same buffers.
    mesh.mutableInstances()[0].origin[0] = 48;
    mesh.mutableInstances()[0].origin[1] = 16;
    // Editing through mutableInstances() is followed by this call, which tells the mesh that its
    // instances differ from those last drawn.
    mesh.instancesChanged();
    image = frame();
    EXPECT_EQ(pixelFromBottom(image, 48, 16), QColor(Qt::red));
    EXPECT_EQ(pixelFromBottom(image, 16, 16), QColor(Qt::black));
}

TEST_F(GLInstancedMeshTest, FadesTowardsTheColourWithDistanceAndLights)
{
    mesh.setTriangles(InstancedMesh::square());
    mesh.setInstances({instance(32, 32, 32, Qt::white)});
    // The square lies at eye distance 0: a fade starting below it mixes fully.
    mesh.setFade({{0, 0, 1}, -2, -1, 1});
    EXPECT_EQ(pixelFromBottom(frame(), 32, 32), QColor(Qt::blue));
    // The fade has to go before lighting is tested, or its blue would cover the lit colour.
    mesh.setFade({});
    // A light behind the square leaves only the ambient part.
    mesh.setLighting({{0, 0, -1}, 0.5f, 0.5f, 0, 16});
    const QColor dim = pixelFromBottom(frame(), 32, 32);
    // Half of white is 0.5 × 255 = 127.5; the tolerance leaves room for rounding.
    EXPECT_NEAR(dim.red(), 128, 2);
    // Turned to face the square, the light adds its 0.5 to the ambient 0.5, which makes full
    // white.
    mesh.setLighting({{0, 0, 1}, 0.5f, 0.5f, 0, 16});
    EXPECT_EQ(pixelFromBottom(frame(), 32, 32), QColor(Qt::white));
}

TEST_F(GLInstancedMeshTest, InstancesShowTheirRectangleOfTheTextureAndRegionsReplace)
{
    // The texture is made outside the draw callback, so the context has to be made current by
    // hand.
    ASSERT_TRUE(shown->view->makeCurrentContext());
    // Two columns of yellow, two of cyan, two left transparent.
    QImage atlas(6, 2, QImage::Format_RGBA8888);
    atlas.fill(Qt::transparent);
    texture = Texture::create(atlas, TextureTarget::Texture2D);
    ASSERT_NE(texture, nullptr);
    // Nearest filtering keeps neighbouring columns from mixing where yellow meets cyan.
    texture->setFilter(TextureFilter::Nearest, TextureFilter::Nearest);
    QImage left(2, 2, QImage::Format_ARGB32);
    left.fill(Qt::yellow);
    QImage right(2, 2, QImage::Format_ARGB32);
    right.fill(Qt::cyan);
    ASSERT_TRUE(replaceTextureRegion(*texture, 0, 0, left));
    ASSERT_TRUE(replaceTextureRegion(*texture, 2, 0, right));
    // Two columns from column 5 would need column 6, but the last one is 5.
    EXPECT_FALSE(replaceTextureRegion(*texture, 5, 0, right)) << "reaches past the texture";

    mesh.setTriangles(InstancedMesh::square());
    auto a = instance(16, 32, 20, Qt::red);
    // The rectangle runs from (0, 0) to (2 / 6, 1) as fractions of the texture, which is columns 0
    // and 1 of 6: the yellow ones.
    a.texRect[0] = 0, a.texRect[1] = 0, a.texRect[2] = 2 / 6.f, a.texRect[3] = 1;
    auto b = instance(48, 32, 20, Qt::red);
    b.texRect[0] = 2 / 6.f, b.texRect[1] = 0, b.texRect[2] = 4 / 6.f, b.texRect[3] = 1;
    auto none = instance(32, 8, 8, Qt::red);
    // Transparent instances show the texture alone: a label's clear parts leave the scene be.
    auto label = instance(16, 56, 8, QColor(255, 0, 0, 0));
    label.texRect[0] = 0, label.texRect[1] = 0, label.texRect[2] = 2 / 6.f, label.texRect[3] = 1;
    auto clear = instance(48, 56, 8, QColor(255, 0, 0, 0));
    clear.texRect[0] = 4 / 6.f, clear.texRect[1] = 0, clear.texRect[2] = 1, clear.texRect[3] = 1;
    mesh.setInstances({a, b, none, label, clear});
    mesh.setTexture(texture.get());
    const QImage image = frame();
    EXPECT_EQ(pixelFromBottom(image, 16, 32), QColor(Qt::yellow));
    EXPECT_EQ(pixelFromBottom(image, 48, 32), QColor(Qt::cyan));
    EXPECT_EQ(pixelFromBottom(image, 32, 8), QColor(Qt::red)) << "an instance without a rectangle keeps its colour";
    EXPECT_EQ(pixelFromBottom(image, 16, 56), QColor(Qt::yellow));
    // Columns 4 and 5 were never replaced and the instance's own alpha is 0, so the cleared black
    // shows through and no red.
    EXPECT_EQ(pixelFromBottom(image, 48, 56), QColor(Qt::black));
}

TEST(GLInstancedMeshShapes, ShapesAreWholeTriangles)
{
    for (const auto& shape : {InstancedMesh::square(), InstancedMesh::box(), InstancedMesh::sphere(12, 6),
                              InstancedMesh::torus(1, 0.2f, 16, 6), InstancedMesh::cylinder(8)}) {
        EXPECT_FALSE(shape.empty());
        EXPECT_EQ(shape.size() % 3, 0u);
    }
    // The box's top and bottom take no texture; its sides do.
    int untextured = 0;
    // A negative first coordinate marks a vertex without texture. Two faces of two triangles each
    // give 2 × 2 × 3 = 12 such vertices.
    for (const auto& v : InstancedMesh::box()) untextured += v.texCoord[0] < 0;
    EXPECT_EQ(untextured, 12);
}

TEST(GLInstancedMeshShapes, DrawingWithoutAContextAnswersFalse)
{
    InstancedMesh mesh;
    mesh.setTriangles(InstancedMesh::square());
    // With triangles and an instance in place, the false answer comes from the absent context and
    // not from an empty mesh.
    mesh.setInstances({instance(0, 0, 1, Qt::red)});
    EXPECT_FALSE(mesh.draw());
}

} // namespace GLInstancedMeshTestFile
