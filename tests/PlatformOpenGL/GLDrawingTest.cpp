/*
 * Exercises the Platform::GL drawing layer by rendering small scenes into a view and comparing the
 * pixels read back with values worked out by hand. A test hands its drawing calls to the fixture's
 * frame, which wraps them in a fixed projection and clear, lets the view run them and returns the
 * image. Textures and vertex buffers are made outside the frame, with the view's context made
 * current first. GL state belongs to the view and lasts from frame to frame, so drawing code puts
 * back the switches and modes that would disturb later frames. Other tests cover refused uploads,
 * sharing between views and the release of GL objects.
 */
#include "OpenGLTestSupport.h"

#include "Platform/UI/OpenGL/GL.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <gtest/gtest.h>

#include <cmath>

using namespace Platform;
using namespace Platform::GL;
using namespace OpenGLTesting;

namespace {
// The view size, the projection and the viewport all use this one value, which is what makes one
// unit equal one pixel. The sample positions in the tests are literals chosen for 64.
constexpr int side = 64;
} // namespace

// Each test draws into a 64×64 view whose projection maps pixels one to one
// (origin at the bottom left) on a black, cleared frame.
class GLDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shown = std::make_unique<ShownView>(QSize(side, side));
        // A fatal failure here skips the test body, but TearDown still runs, so TearDown must cope
        // with a view that has no context.
        ASSERT_TRUE(shown->view->hasContext()) << qPrintable(shown->view->contextFailureReason());
    }
    void TearDown() override
    {
        // These overrides are set through free functions and outlive the fixture, so they are
        // reset here, where the reset happens even if an ASSERT ended the test early.
        setTextureRectangleMissingForTesting(false);
        setMaxTextureSizeLimitForTesting(0);
        // Textures go first, while the view still exists and its context is current, so that their
        // GL names can be deleted at once.
        if (shown && shown->view->makeCurrentContext()) textures.clear();
        shown.reset();
    }

    // The frame drawn by draw after the pixel projection and a clear.
    QImage frame(const std::function<void()>& draw)
    {
        // The view stores this closure, so draw is captured by copy and does not depend on the
        // lifetime of the parameter.
        shown->view->draw = [draw] {
            matrixMode(MatrixMode::Projection);
            loadIdentity();
            gluOrtho2D(0, side, 0, side);
            matrixMode(MatrixMode::ModelView);
            loadIdentity();
            viewport(0, 0, side, side);
            clearColor(0, 0, 0, 1);
            clear(ColorBufferBit | DepthBufferBit);
            draw();
        };
        // Tests that touch GL directly after a frame call makeCurrentContext again instead of
        // relying on readFrame to leave the context current.
        return shown->view->readFrame();
    }

    // Creates a texture that the fixture owns. The returned pointer does not own it and stays
    // valid until TearDown, since growing the vector moves the unique_ptrs and not the textures.
    // Failures are reported with EXPECT and a null return, because ASSERT cannot be used in a
    // function that returns a value; callers therefore ASSERT on the pointer. Nearest filtering
    // keeps neighbouring texels from mixing in the sampled pixels.
    Texture* makeTexture(const QImage& image, TextureTarget target)
    {
        EXPECT_TRUE(shown->view->makeCurrentContext());
        QString error;
        auto texture = Texture::create(image, target, &error);
        EXPECT_NE(texture, nullptr) << qPrintable(error);
        if (!texture) return nullptr;
        texture->setFilter(TextureFilter::Nearest, TextureFilter::Nearest);
        textures.push_back(std::move(texture));
        return textures.back().get();
    }

    std::unique_ptr<ShownView> shown;
    std::vector<std::unique_ptr<Texture>> textures;
};

namespace {

// A quad over (x0, y0)…(x1, y1) with texture coordinates s 0…sMax left to
// right and t 0 at the top to tMax at the bottom (the picture upright).
void texturedQuad(float x0, float y0, float x1, float y1, float sMax = 1, float tMax = 1)
{
    // The corners run counterclockwise from the bottom left, the default front face. The lower
    // edge gets tMax because the frame's y grows upwards while t = 0 is the picture's first row.
    begin(Primitive::Quads);
    texCoord2f(0, tMax);
    vertex2f(x0, y0);
    texCoord2f(sMax, tMax);
    vertex2f(x1, y0);
    texCoord2f(sMax, 0);
    vertex2f(x1, y1);
    texCoord2f(0, 0);
    vertex2f(x0, y1);
    end();
}

// The format is not premultiplied, so a half transparent colour keeps its full channel values:
// (255, 0, 0, 128) is stored with red 255.
QImage solid(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(color);
    return image;
}

// Compares red, green and blue only; alpha is not checked. The default tolerance of 2 levels
// leaves room for rounding in the blend and lighting arithmetic.
void expectColorNear(const QColor& actual, const QColor& expected, int tolerance = 2)
{
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << "red of " << qPrintable(actual.name());
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << "green of " << qPrintable(actual.name());
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << "blue of " << qPrintable(actual.name());
}

} // namespace

TEST_F(GLDrawingTest, TextureEnvironmentsCombineTheTexelWithTheColour)
{
    struct Case {
        const char* name;
        TextureEnvironment environment;
        QColor texel;
        QColor vertexColor;
        QColor expected;
    };
    // With c as value / 255, modulate gives texel × colour: green is 128 × 255 / 255 = 128. Decal
    // gives texel × a + colour × (1 − a): with a = 128 / 255, red is 128 and blue 255 − 128 = 127.
    const Case cases[] = {
        {"modulate multiplies", TextureEnvironment::Modulate, QColor(255, 128, 0), QColor(128, 255, 255), QColor(128, 128, 0)},
        {"decal lays the texel over by its alpha", TextureEnvironment::Decal, QColor(255, 0, 0, 128), QColor(0, 0, 255),
         QColor(128, 0, 127)},
        {"decal of an opaque texel is the texel", TextureEnvironment::Decal, QColor(0, 255, 0), QColor(0, 0, 255),
         QColor(0, 255, 0)},
        {"replace takes the texel", TextureEnvironment::Replace, QColor(10, 200, 30), QColor(255, 0, 0), QColor(10, 200, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Texture* texture = makeTexture(solid(QSize(2, 2), c.texel), TextureTarget::Texture2D);
        ASSERT_NE(texture, nullptr);
        const QImage image = frame([&] {
            enable(Capability::Texture2D);
            bindTexture(texture);
            texEnv(c.environment);
            color4f(c.vertexColor.redF(), c.vertexColor.greenF(), c.vertexColor.blueF(), 1.0f);
            texturedQuad(8, 8, 56, 56);
            disable(Capability::Texture2D);
        });
        expectColorNear(pixelFromBottom(image, 32, 32), c.expected);
        // The quad starts at 8, so (4, 4) must still show the cleared black.
        expectColorNear(pixelFromBottom(image, 4, 4), QColor(0, 0, 0));
    }
    // Texturing off: the colour alone.
    const QImage plain = frame([&] {
        // The first case's texture is bound, but Texture2D is not enabled, so its texel (255, 128,
        // 0) must have no effect on the blue.
        bindTexture(textures.front().get());
        color3f(0, 0, 1);
        texturedQuad(8, 8, 56, 56);
    });
    expectColorNear(pixelFromBottom(plain, 32, 32), QColor(0, 0, 255));
}

TEST_F(GLDrawingTest, ATexturesFirstRowIsThePicturesTop)
{
    QImage picture(2, 2, QImage::Format_RGBA8888);
    picture.setPixelColor(0, 0, Qt::red);
    picture.setPixelColor(1, 0, Qt::red);
    picture.setPixelColor(0, 1, Qt::blue);
    picture.setPixelColor(1, 1, Qt::blue);
    for (TextureTarget target : {TextureTarget::Texture2D, TextureTarget::Rectangle}) {
        SCOPED_TRACE(target == TextureTarget::Rectangle ? "rectangle" : "2-D");
        const Texture* texture = makeTexture(picture, target);
        ASSERT_NE(texture, nullptr);
        // The target has to be the one asked for, as the capability and coordinate range below are
        // chosen from the request.
        EXPECT_EQ(texture->target(), target);
        const Capability capability = target == TextureTarget::Rectangle ? Capability::TextureRectangle : Capability::Texture2D;
        // Rectangles take texel coordinates.
        const float extent = target == TextureTarget::Rectangle ? 2.0f : 1.0f;
        const QImage image = frame([&] {
            enable(capability);
            bindTexture(texture);
            texEnv(TextureEnvironment::Replace);
            texturedQuad(0, 0, side, side, extent, extent);
            disable(capability);
        });
        // pixelColor counts rows from the top, so row 8 lies in the upper half of the frame and
        // row 56 in the lower. A flipped upload would swap the two colours for either target.
        expectColorNear(image.pixelColor(32, 8), QColor(Qt::red));   // top of the frame
        expectColorNear(image.pixelColor(32, 56), QColor(Qt::blue)); // bottom
    }
}

TEST_F(GLDrawingTest, RectanglesFallBackToTwoDimensionsWhenMissing)
{
    ASSERT_TRUE(shown->view->makeCurrentContext());
    EXPECT_TRUE(hasTextureRectangle());
    // From here on a Rectangle request has to be served by a 2-D texture. TearDown lifts the
    // override again.
    setTextureRectangleMissingForTesting(true);
    EXPECT_FALSE(hasTextureRectangle());
    const Texture* texture = makeTexture(solid(QSize(4, 4), QColor(0, 200, 0)), TextureTarget::Rectangle);
    ASSERT_NE(texture, nullptr);
    // The fallback is not an error; target() is how the caller learns of it. Code that asks for a
    // rectangle must choose the capability and the coordinate range from target() and not from its
    // own request.
    EXPECT_EQ(texture->target(), TextureTarget::Texture2D);
    // Drawn as a 2-D texture, with normalised coordinates.
    const QImage image = frame([&] {
        enable(Capability::Texture2D);
        bindTexture(texture);
        texEnv(TextureEnvironment::Replace);
        texturedQuad(8, 8, 56, 56);
        disable(Capability::Texture2D);
    });
    expectColorNear(pixelFromBottom(image, 32, 32), QColor(0, 200, 0));
    // A rectangle enable does not draw a 2-D texture.
    const QImage wrongSwitch = frame([&] {
        enable(Capability::TextureRectangle);
        bindTexture(texture);
        texEnv(TextureEnvironment::Replace);
        color3f(1, 1, 1);
        texturedQuad(8, 8, 56, 56);
        disable(Capability::TextureRectangle);
    });
    // White is the quad's own colour, so the quad was drawn but the green texture was not sampled.
    expectColorNear(pixelFromBottom(wrongSwitch, 32, 32), QColor(255, 255, 255));
}

TEST_F(GLDrawingTest, UploadErrorsAreAnsweredToTheCaller)
{
    ASSERT_TRUE(shown->view->makeCurrentContext());
    EXPECT_GE(maxTextureSize(), 2048);
    // The limit applies to each side and is inclusive: 8 × 8 is accepted, while 9 × 4 is refused
    // for its width alone, although it has fewer texels.
    setMaxTextureSizeLimitForTesting(8);
    EXPECT_EQ(maxTextureSize(), 8);
    QString error;
    EXPECT_NE(Texture::create(solid(QSize(8, 8), Qt::red), TextureTarget::Texture2D, &error), nullptr);
    EXPECT_EQ(Texture::create(solid(QSize(9, 4), Qt::red), TextureTarget::Texture2D, &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("exceed the largest texture (8)"))) << qPrintable(error);
    EXPECT_EQ(Texture::create(QImage(), TextureTarget::Texture2D, &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("the image is empty"));
    // With alignment 8 a row of 3 pixels grows from 12 to 16 bytes, but the last row needs no
    // padding: 16 + 12 = 28 bytes for two rows. The 20 bytes given are therefore too few.
    pixelStoreUnpackAlignment(8);
    EXPECT_EQ(Texture::createFromRGBA(QByteArray(20, '\0'), 3, 2, TextureTarget::Texture2D, &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("28 needed"))) << qPrintable(error);
    // A zero side is refused as well, although no bytes would be needed for it.
    EXPECT_EQ(Texture::createFromRGBA(QByteArray(), 0, 2, TextureTarget::Texture2D, &error), nullptr);
    pixelStoreUnpackAlignment(4);
    // The qualified name is needed because the local QString error hides the function of the same
    // name.
    EXPECT_EQ(Platform::GL::error(), 0u) << "a refused upload leaves no OpenGL error behind";
}

TEST_F(GLDrawingTest, ReplacedTexelsKeepTheTextureAndItsRowOrder)
{
    QImage picture(2, 2, QImage::Format_RGBA8888);
    picture.fill(Qt::red);
    Texture* texture = makeTexture(picture, TextureTarget::Texture2D);
    ASSERT_NE(texture, nullptr);
    // Kept to show that replacing the texels writes into the same GL object, so that bindings and
    // pointers held elsewhere remain good.
    const unsigned name = texture->name();
    // Top row green, bottom row white.
    QByteArray bytes(16, char(0xff));
    // All 16 bytes start as white. Clearing red and blue of the first two pixels (bytes 0, 2, 4
    // and 6) leaves them green; bytes 8 to 15 are the untouched second row.
    for (int x = 0; x < 2; ++x) bytes[x * 4 + 0] = 0, bytes[x * 4 + 2] = 0;
    const auto draw = [&] {
        return frame([&] {
            enable(Capability::Texture2D);
            bindTexture(texture);
            texEnv(TextureEnvironment::Replace);
            texturedQuad(0, 0, side, side);
            disable(Capability::Texture2D);
        });
    };
    // Building the lambda draws nothing. The replacement below happens outside a frame, so it
    // needs the context to be current.
    ASSERT_TRUE(shown->view->makeCurrentContext());
    QString error;
    ASSERT_TRUE(texture->replaceFromRGBA(bytes, &error)) << qPrintable(error);
    EXPECT_EQ(texture->name(), name);
    QImage image = draw();
    expectColorNear(image.pixelColor(32, 8), QColor(0, 255, 0));
    expectColorNear(image.pixelColor(32, 56), QColor(255, 255, 255));
    // Too few bytes: refused, the texels stay.
    ASSERT_TRUE(shown->view->makeCurrentContext());
    // A 2 × 2 RGBA texture takes 2 × 2 × 4 = 16 bytes. The 12 zero bytes would turn the top row
    // black if part of them were uploaded, which the redraw below would show.
    EXPECT_FALSE(texture->replaceFromRGBA(QByteArray(12, '\0'), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("16 needed"))) << qPrintable(error);
    EXPECT_EQ(Platform::GL::error(), 0u);
    image = draw();
    expectColorNear(image.pixelColor(32, 8), QColor(0, 255, 0));
}

TEST_F(GLDrawingTest, UnpackAlignmentPadsTheRows)
{
    ASSERT_TRUE(shown->view->makeCurrentContext());
    // Three pixels of 4 bytes: 12 bytes a row, 16 with alignment 8. Top row
    // red, bottom row green; the padding is white and must never show.
    QByteArray bytes(16 + 12, char(0xff));
    // The second row starts at byte 16, not 12. If the padding were ignored, the white bytes 12 to
    // 15 would be read as the bottom row's first pixel.
    for (int x = 0; x < 3; ++x) {
        bytes[x * 4 + 0] = char(255), bytes[x * 4 + 1] = 0, bytes[x * 4 + 2] = 0;
        bytes[16 + x * 4 + 0] = 0, bytes[16 + x * 4 + 1] = char(255), bytes[16 + x * 4 + 2] = 0;
    }
    // Remembered so that the invalid value can be shown to leave the setting as it was, whatever
    // it was.
    const int before = unpackAlignment();
    pixelStoreUnpackAlignment(3); // not an alignment: ignored
    EXPECT_EQ(unpackAlignment(), before);
    pixelStoreUnpackAlignment(8);
    QString error;
    auto texture = Texture::createFromRGBA(bytes, 3, 2, TextureTarget::Texture2D, &error);
    // Put back before the ASSERT, so that a failed creation does not leave alignment 8 behind for
    // later uploads.
    pixelStoreUnpackAlignment(4);
    ASSERT_NE(texture, nullptr) << qPrintable(error);
    texture->setFilter(TextureFilter::Nearest, TextureFilter::Nearest);
    texture->setWrap(TextureWrap::ClampToEdge, TextureWrap::ClampToEdge);
    const QImage image = frame([&] {
        enable(Capability::Texture2D);
        bindTexture(texture.get());
        texEnv(TextureEnvironment::Replace);
        texturedQuad(0, 0, side, side);
        disable(Capability::Texture2D);
    });
    // Three texels over 64 pixels are about 21.3 pixels wide each, so x = 4, 32 and 60 sample one
    // column each. A shifted row would show white in at least one of them.
    for (int x : {4, 32, 60}) {
        expectColorNear(image.pixelColor(x, 8), QColor(255, 0, 0));
        expectColorNear(image.pixelColor(x, 56), QColor(0, 255, 0));
    }
    // This texture belongs to the test and not to the fixture's list, so the test itself makes the
    // context current and releases it before the unique_ptr goes out of scope.
    ASSERT_TRUE(shown->view->makeCurrentContext());
    texture.reset();
}

TEST_F(GLDrawingTest, SixteenBitStorageKeepsTheColoursToTheirStepsAndDrawsOpaque)
{
    ASSERT_TRUE(shown->view->makeCurrentContext());
    // Two rows of 2 pixels: the top row a colour between the 5- and 6-bit
    // steps, half transparent (the storage has no alpha: it draws opaque);
    // the bottom row pure blue.
    QByteArray bytes(16, char(0));
    // Five bits give steps of 255 / 31 ≈ 8.2 and six bits steps of 255 / 63 ≈ 4.0. Red 200 lies
    // between 197.4 and 205.6, so it cannot be stored exactly and the check has to allow one step.
    for (int x = 0; x < 2; ++x) {
        bytes[x * 4 + 0] = char(200), bytes[x * 4 + 1] = char(100), bytes[x * 4 + 2] = char(50),
                      bytes[x * 4 + 3] = char(128);
        bytes[8 + x * 4 + 2] = char(255), bytes[8 + x * 4 + 3] = char(255);
    }
    QString error;
    auto texture = Texture::createFromRGBA(bytes, 2, 2, TextureTarget::Texture2D, &error, Texture::Storage::RGB565);
    ASSERT_NE(texture, nullptr) << qPrintable(error);
    texture->setFilter(TextureFilter::Nearest, TextureFilter::Nearest);
    texture->setWrap(TextureWrap::ClampToEdge, TextureWrap::ClampToEdge);
    const QImage image = frame([&] {
        enable(Capability::Texture2D);
        enable(Capability::Blend);
        // The blend makes lost or kept alpha visible: if the 128 survived, red 200 over black
        // would come out near 200 × 128 / 255 ≈ 100, far outside the tolerance of 8.
        blendFunc(BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha);
        bindTexture(texture.get());
        texEnv(TextureEnvironment::Replace);
        texturedQuad(0, 0, side, side);
        disable(Capability::Blend);
        disable(Capability::Texture2D);
    });
    // Within one step of 5 bits (8 levels) of the colour, not blended with the black behind.
    for (int x : {8, 56}) {
        const QColor top = image.pixelColor(x, 8);
        EXPECT_NEAR(top.red(), 200, 8);
        EXPECT_NEAR(top.green(), 100, 4);
        EXPECT_NEAR(top.blue(), 50, 8);
        // Zero and 255 are both exact in 5 and 6 bits, so the bottom row needs only the usual
        // tolerance.
        expectColorNear(image.pixelColor(x, 56), QColor(0, 0, 255));
    }
    ASSERT_TRUE(shown->view->makeCurrentContext());
    texture.reset();
}

TEST_F(GLDrawingTest, ALitMeshIsBrighterFacingTheLight)
{
    // Two quads in one vertex buffer (position 3, normal 3 floats each) under
    // a light high above: the left one facing it, the right one turned 70°
    // away from it.
    const float turn = float(70 * M_PI / 180);
    // Only the normal is tilted, in the x–z plane and towards +x. Both quads lie flat at z = 0, so
    // a difference in brightness can come only from the normals.
    const float away[3] = {std::sin(turn), 0, std::cos(turn)};
    const float facing[3] = {0, 0, 1};
    QByteArray data;
    const auto quad = [&](float x0, float x1, const float* n) {
        // Two counterclockwise triangles per quad, six vertices of six floats (24 bytes) each. The
        // two quads together hold 12 vertices, the count passed to draw.
        const float corners[6][2] = {{x0, 8}, {x1, 8}, {x1, 56}, {x0, 8}, {x1, 56}, {x0, 56}};
        for (const auto& c : corners) {
            const float v[6] = {c[0], c[1], 0, n[0], n[1], n[2]};
            data.append(reinterpret_cast<const char*>(v), sizeof v);
        }
    };
    quad(0, 32, facing);
    quad(32, 64, away);
    VertexBuffer mesh(data);
    // The stride is 24 bytes for both arrays, with the position at offset 0 and the normal after
    // its three floats, at offset 12. These must match the layout of v in quad.
    mesh.setVertexPointer(3, 24, 0);
    mesh.setNormalPointer(24, 12);

    // Draws the mesh with one white light that adds only diffuse light. more runs after the common
    // light settings and before the draw, so it can override them for a single frame.
    const auto lit = [&](float linearAttenuation, const std::function<void()>& more = {}) {
        return frame([&] {
            enable(Capability::Lighting);
            enable(Capability::Light0);
            enable(Capability::RescaleNormal);
            // The last component 1 makes this a light at a point, where 0 would make it a
            // direction; attenuation needs a distance to work on. It is set while the model view
            // matrix is the identity, so the values are also eye coordinates.
            const float position[4] = {32, 32, 1000, 1};
            light(LightParameter::Position, position);
            const float white[4] = {1, 1, 1, 1};
            const float none[4] = {0, 0, 0, 1};
            light(LightParameter::Diffuse, white);
            light(LightParameter::Ambient, none);
            light(LightParameter::Specular, none);
            // Attenuation divides the light's share by 1 + factor × distance. With 0.001 and 1000
            // that is 2, so diffuse 0.8 becomes 0.4; with the scene's 0.2 × 0.2 = 0.04 added, 0.44
            // × 255 ≈ 112.
            lightf(LightParameter::LinearAttenuation, linearAttenuation);
            if (more) more();
            EXPECT_TRUE(mesh.draw(Primitive::Triangles, 0, 12));
            // The factor is put back to 0 so that the next frame starts without attenuation.
            // ColorMaterial is switched off below whether or not more enabled it.
            lightf(LightParameter::LinearAttenuation, 0);
            disable(Capability::ColorMaterial);
            disable(Capability::Lighting);
        });
    };
    const QImage image = lit(0);
    const QColor left = pixelFromBottom(image, 16, 32);
    // The light stands over x = 32, so at x = 48 its direction leans 16 / 1000 away from the
    // tilted normal. N·L drops from 0.342 to about 0.327, and the result from 80 to about 77,
    // which is why the check below allows 3 levels.
    const QColor right = pixelFromBottom(image, 48, 32);
    // Default material: ambient 0.2 × scene 0.2 + diffuse 0.8 × N·L.
    expectColorNear(left, QColor(214, 214, 214));
    // … and 0.8 × cos 70° where turned away.
    expectColorNear(right, QColor(80, 80, 80), 3);
    // Linear attenuation 0.001 at a distance of about 1000 halves the light.
    expectColorNear(pixelFromBottom(lit(0.001f), 16, 32), QColor(112, 112, 112), 3);
    // Colour-material tracking: the current colour stands for ambient and diffuse.
    const QImage tracked = lit(0, [] {
        enable(Capability::ColorMaterial);
        colorMaterial(Face::FrontAndBack, MaterialParameter::AmbientAndDiffuse);
        color3f(1, 0, 0);
    });
    // Red reaches 0.2 + 1.0 and is clamped to 255, while green and blue have neither ambient nor
    // diffuse to reflect.
    expectColorNear(pixelFromBottom(tracked, 16, 32), QColor(255, 0, 0));
    // A material's emission and specular highlight add to it.
    const QImage shiny = lit(0, [] {
        const float dark[4] = {0, 0, 0, 1};
        const float emission[4] = {0, 0, 0.5f, 1};
        const float specular[4] = {1, 1, 1, 1};
        const float white[4] = {1, 1, 1, 1};
        // Ambient and diffuse are black here, which leaves emission and specular as the only
        // sources of light in this frame.
        material(Face::FrontAndBack, MaterialParameter::AmbientAndDiffuse, dark);
        material(Face::Front, MaterialParameter::Emission, emission);
        material(Face::Front, MaterialParameter::Specular, specular);
        materialf(Face::Front, MaterialParameter::Shininess, 1);
        light(LightParameter::Specular, white);
    });
    const QColor highlight = pixelFromBottom(shiny, 16, 32);
    // Emission alone gives blue 0.5, about 128. The full 255 needs the highlight on top, and red,
    // which has no emission, can come from the highlight only.
    EXPECT_NEAR(highlight.blue(), 255, 2);
    EXPECT_GT(highlight.red(), 150) << "no specular highlight under the light";
    // Restore the default material for the frames the fixture draws later.
    ASSERT_TRUE(shown->view->makeCurrentContext());
    // These are OpenGL's default ambient, diffuse, emission and specular values, on which the 214
    // worked out above also rests.
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1}, black[4] = {0, 0, 0, 1};
    material(Face::FrontAndBack, MaterialParameter::Ambient, ambient);
    material(Face::FrontAndBack, MaterialParameter::Diffuse, diffuse);
    material(Face::FrontAndBack, MaterialParameter::Emission, black);
    material(Face::FrontAndBack, MaterialParameter::Specular, black);
    // Arrays reaching past the data draw nothing.
    EXPECT_FALSE(mesh.draw(Primitive::Triangles, 0, 13));
    // Four vertices fit within the twelve held, so here it is the primitive that is refused. Quads
    // for a vertex buffer must be split into triangles, as quad does above.
    EXPECT_FALSE(mesh.draw(Primitive::Quads, 0, 4));
}

TEST_F(GLDrawingTest, ASmoothedThreePixelLineStripIsThreePixelsWide)
{
    const auto strip = [&](bool smooth) {
        return frame([&] {
            if (smooth) enable(Capability::LineSmooth);
            lineWidth(3);
            color3f(1, 1, 1);
            // A width of 3 around y = 20.5 covers 19 to 22, exactly pixels 19, 20 and 21. The
            // vertical part covers columns 39, 40 and 41 in the same way.
            begin(Primitive::LineStrip); // right along y = 20.5, then up along x = 40.5
            vertex2f(8, 20.5f);
            vertex2f(40.5f, 20.5f);
            vertex2f(40.5f, 56);
            end();
            lineWidth(1);
            disable(Capability::LineSmooth);
        });
    };
    for (bool smooth : {true, false}) {
        SCOPED_TRACE(smooth ? "smoothed" : "wide");
        const QImage image = strip(smooth);
        // Across the horizontal segment at x = 20 and the vertical one at y = 40.
        double coverageAcross = 0, coverageAlong = 0;
        int litAcross = 0, litAlong = 0;
        // Each scan runs over 21 pixels centred on the line. On black, a white pixel's red is its
        // coverage, so the sum is the line's width in pixels, however the edges are shaded.
        for (int i = 10; i < 31; ++i) {
            const double a = pixelFromBottom(image, 20, i).redF();
            coverageAcross += a;
            litAcross += a > 0.5;
        }
        for (int i = 30; i < 51; ++i) {
            const double a = pixelFromBottom(image, i, 40).redF();
            coverageAlong += a;
            litAlong += a > 0.5;
        }
        EXPECT_NEAR(coverageAcross, 3.0, 0.35);
        EXPECT_NEAR(coverageAlong, 3.0, 0.35);
        // The sum alone would also accept a blurred line; the count of pixels above one half
        // requires three distinct ones.
        EXPECT_EQ(litAcross, 3);
        EXPECT_EQ(litAlong, 3);
        expectColorNear(pixelFromBottom(image, 20, 20), QColor(255, 255, 255));
        SCOPED_TRACE("the strip's corner");
        // This pixel is where the two segments meet, so the join must leave neither a gap nor a
        // dimmer spot.
        expectColorNear(pixelFromBottom(image, 40, 21), QColor(255, 255, 255));
    }
    // A strip line off a pixel's centre spreads the same coverage over more pixels.
    const QImage between = frame([&] {
        enable(Capability::LineSmooth);
        lineWidth(3);
        color3f(1, 1, 1);
        begin(Primitive::Lines);
        // Centred on y = 20 the line covers 18.5 to 21.5: pixels 18 and 21 by half, 19 and 20
        // fully, and 0.5 + 1 + 1 + 0.5 is again 3.
        vertex2f(8, 20);
        vertex2f(56, 20);
        end();
        lineWidth(1);
        disable(Capability::LineSmooth);
    });
    double coverage = 0;
    for (int y = 10; y < 31; ++y) coverage += pixelFromBottom(between, 20, y).redF();
    EXPECT_NEAR(coverage, 3.0, 0.35);
    EXPECT_NEAR(pixelFromBottom(between, 20, 18).redF(), 0.5, 0.1);
    EXPECT_NEAR(pixelFromBottom(between, 20, 21).redF(), 0.5, 0.1);
}

TEST_F(GLDrawingTest, DepthBlendingCullingAndPolygonModeFollowTheState)
{
    // Edges on pixel centres, so that outlines fall on whole pixels.
    const auto square = [](float z, float r, float g, float b, float a = 1, bool clockwise = false) {
        color4f(r, g, b, a);
        begin(Primitive::Quads);
        // The same four corners in reverse order, which turns the square's front face into its
        // back under the default winding.
        if (clockwise) {
            vertex3f(8.5f, 8.5f, z), vertex3f(8.5f, 55.5f, z), vertex3f(55.5f, 55.5f, z), vertex3f(55.5f, 8.5f, z);
        } else {
            vertex3f(8.5f, 8.5f, z), vertex3f(55.5f, 8.5f, z), vertex3f(55.5f, 55.5f, z), vertex3f(8.5f, 55.5f, z);
        }
        end();
    };
    struct Case {
        const char* name;
        std::function<void()> draw;
        QColor centre;
    };
    // The cases share one view, so each undoes the state it changed; otherwise a case would depend
    // on those before it.
    const Case cases[] = {
        {"the nearer square stays in front", [&] {
             enable(Capability::DepthTest);
             depthFunc(DepthFunction::Less);
             // gluOrtho2D looks along −z with depth (1 − z) / 2, so z = 0.5 is stored as 0.25 and
             // z = −0.5 as 0.75. The green square fails Less although it is drawn later.
             square(0.5f, 1, 0, 0); // z 0.5 is nearer than -0.5 under the ortho projection
             square(-0.5f, 0, 1, 0);
             disable(Capability::DepthTest);
         }, QColor(255, 0, 0)},
        {"without depth writes the later square wins", [&] {
             enable(Capability::DepthTest);
             depthMask(false);
             square(0.5f, 1, 0, 0);
             square(-0.5f, 0, 1, 0);
             // The mask must be back on before the next frame, because clearing the depth buffer
             // obeys it too and old depths would otherwise remain.
             depthMask(true);
             disable(Capability::DepthTest);
         }, QColor(0, 255, 0)},
        {"function always draws whatever the depth", [&] {
             enable(Capability::DepthTest);
             depthFunc(DepthFunction::Always);
             square(0.5f, 1, 0, 0);
             square(-0.5f, 0, 0, 1);
             depthFunc(DepthFunction::Less);
             disable(Capability::DepthTest);
         }, QColor(0, 0, 255)},
        {"half alpha blends over white", [&] {
             square(0, 1, 1, 1);
             enable(Capability::Blend);
             blendFunc(BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha);
             // Black at alpha 0.5 over white gives 0 × 0.5 + 1 × 0.5, or about 128 in each
             // channel.
             square(0, 0, 0, 0, 0.5f);
             disable(Capability::Blend);
         }, QColor(128, 128, 128)},
        {"a clockwise square is culled as a back face", [&] {
             enable(Capability::CullFace);
             cullFace(Face::Back);
             square(0, 1, 1, 1, 1, true);
             disable(Capability::CullFace);
         }, QColor(0, 0, 0)},
        {"front face clockwise keeps it", [&] {
             enable(Capability::CullFace);
             // The vertices are the same as in the case before; only the meaning of clockwise
             // changes, so the square now counts as a front face and survives culling.
             frontFace(Winding::Clockwise);
             square(0, 1, 1, 1, 1, true);
             frontFace(Winding::CounterClockwise);
             disable(Capability::CullFace);
         }, QColor(255, 255, 255)},
        {"polygon mode lines leaves the inside empty", [&] {
             polygonMode(Face::FrontAndBack, PolygonMode::Line);
             square(0, 1, 1, 1);
             polygonMode(Face::FrontAndBack, PolygonMode::Fill);
         }, QColor(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectColorNear(pixelFromBottom(frame(c.draw), 40, 20), c.centre); // off the quads' diagonal
    }
    const QImage outline = frame([&] {
        polygonMode(Face::FrontAndBack, PolygonMode::Line);
        square(0, 1, 1, 1);
        polygonMode(Face::FrontAndBack, PolygonMode::Fill);
    });
    int lit = 0;
    // The left edge at x = 8.5 falls in pixel column 8 and is 47 pixels long. Asking for more than
    // 40 leaves room for differences at its ends.
    for (int y = 0; y < side; ++y) lit += pixelFromBottom(outline, 8, y).red() > 128;
    EXPECT_GT(lit, 40) << "no left edge drawn";
}

TEST_F(GLDrawingTest, TexturesLiveInTheShareGroupAcrossViews)
{
    const Texture* texture = makeTexture(solid(QSize(2, 2), QColor(200, 100, 50)), TextureTarget::Texture2D);
    ASSERT_NE(texture, nullptr);
    // Declared after the texture was made in the fixture's view, so drawing works here only if the
    // two contexts share their textures.
    ShownView other(QSize(side, side));
    ASSERT_TRUE(other.view->hasContext());
    // This view does not go through frame, so it has to set up its own projection and clear.
    other.view->draw = [&] {
        matrixMode(MatrixMode::Projection);
        loadIdentity();
        gluOrtho2D(0, side, 0, side);
        clear(ColorBufferBit);
        enable(Capability::Texture2D);
        bindTexture(texture);
        texEnv(TextureEnvironment::Replace);
        texturedQuad(0, 0, side, side);
        disable(Capability::Texture2D);
    };
    expectColorNear(other.view->readFrame().pixelColor(32, 32), QColor(200, 100, 50));
    // Each view keeps its own state: the other view's switches are not this one's.
    ASSERT_TRUE(shown->view->makeCurrentContext());
    EXPECT_FALSE(isEnabled(Capability::Texture2D));
    // frame has not been called in this test, so this view's projection is still the identity. If
    // matrices were shared, the other view's gluOrtho2D would show up here.
    EXPECT_EQ(matrix(MatrixMode::Projection), identityMatrix());
}

TEST_F(GLDrawingTest, ATextureDestroyedWithoutAContextIsReleasedAtTheNextFrame)
{
    ASSERT_TRUE(shown->view->makeCurrentContext());
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    // Held by the test and not made with makeTexture, so that it can be destroyed at a chosen
    // moment. The name is noted beforehand because the object is gone when it is checked.
    auto texture = Texture::create(solid(QSize(2, 2), Qt::red), TextureTarget::Texture2D);
    ASSERT_NE(texture, nullptr);
    const GLuint name = texture->name();
    EXPECT_TRUE(f->glIsTexture(name));
    shown->view->clearCurrentContext();
    ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
    // With no current context the GL name cannot be deleted here, so its release has to wait.
    texture.reset();
    ASSERT_TRUE(shown->view->makeCurrentContext());
    EXPECT_TRUE(f->glIsTexture(name)) << "released without a context";
    // An empty frame is enough: drawing it releases the waiting names, while making the context
    // current alone did not, as the check above shows.
    frame([] {});
    ASSERT_TRUE(shown->view->makeCurrentContext());
    EXPECT_FALSE(f->glIsTexture(name));
}

TEST_F(GLDrawingTest, BatchesBeyondTheStreamBuffersSizeDrawWhole)
{
    // 4000 quads (24,000 vertices of 48 bytes) outgrow the first stream
    // buffer; the batches after them land at their own offsets.
    const QImage image = frame([] {
        color3f(0, 0, 1);
        begin(Primitive::Quads);
        // Each quad is a column one pixel wide and as high as the view, and x starts again at 0
        // after 63. The 4000 quads pass over the view 62.5 times, so it ends up entirely blue.
        for (int i = 0; i < 4000; ++i) {
            const float x = float(i % 64);
            vertex2f(x, 0), vertex2f(x + 1, 0), vertex2f(x + 1, side), vertex2f(x, side);
        }
        end();
        for (int i = 0; i < 8; ++i) {
            // Even triangles are green and odd ones yellow, so a batch drawn from the wrong offset
            // shows the wrong colour or place. Each has its right angle at the lower right, so a
            // sample 6 pixels into its 8-pixel cell at height 1 lies inside it.
            color3f(i % 2 ? 1.0f : 0.0f, 1, 0);
            begin(Primitive::Triangles);
            vertex2f(i * 8.0f, 0), vertex2f(i * 8.0f + 8, 0), vertex2f(i * 8.0f + 8, 8);
            end();
        }
    });
    expectColorNear(pixelFromBottom(image, 32, 40), QColor(0, 0, 255));
    expectColorNear(pixelFromBottom(image, 6, 1), QColor(0, 255, 0));
    expectColorNear(pixelFromBottom(image, 14, 1), QColor(255, 255, 0));
    expectColorNear(pixelFromBottom(image, 62, 1), QColor(255, 255, 0));
}

TEST_F(GLDrawingTest, WrapModesRepeatOrClampBeyondTheEdge)
{
    QImage picture(2, 1, QImage::Format_RGBA8888);
    picture.setPixelColor(0, 0, Qt::red);
    picture.setPixelColor(1, 0, Qt::blue);
    struct Case {
        const char* name;
        TextureWrap wrap;
        QColor beyond; // at s = 1.25
    };
    // At s = 1.25, repeat reads 0.25, the red half; clamping stays at the last texel, blue;
    // mirroring reads 2 − 1.25 = 0.75, also blue.
    const Case cases[] = {
        {"repeat starts the picture again", TextureWrap::Repeat, QColor(Qt::red)},
        {"clamp keeps the edge texel", TextureWrap::ClampToEdge, QColor(Qt::blue)},
        {"mirrored repeat turns back", TextureWrap::MirroredRepeat, QColor(Qt::blue)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture* texture = makeTexture(picture, TextureTarget::Texture2D);
        ASSERT_NE(texture, nullptr);
        texture->setWrap(c.wrap, c.wrap);
        const QImage image = frame([&] {
            enable(Capability::Texture2D);
            bindTexture(texture);
            texEnv(TextureEnvironment::Replace);
            texturedQuad(0, 0, side, side, 2, 1); // s 0…2 across the frame
            disable(Capability::Texture2D);
        });
        expectColorNear(pixelFromBottom(image, 8, 32), QColor(Qt::red));  // s = 0.25
        expectColorNear(pixelFromBottom(image, 40, 32), c.beyond);        // s = 1.25
    }
}

// A buffer uploaded before its first draw has its name at once, keeps it
// through draws, and cannot be uploaded without a context.
TEST_F(GLDrawingTest, AVertexBufferUploadedAheadKeepsItsName)
{
    const float triangle[9] = {8, 8, 0, 56, 8, 0, 8, 56, 0};
    VertexBuffer buffer(QByteArray(reinterpret_cast<const char*>(triangle), sizeof triangle));
    // A stride of 0 means tightly packed, here 12 bytes from one vertex to the next.
    buffer.setVertexPointer(3, 0, 0);
    // OpenGL never gives out 0 as a buffer name, so 0 can stand for a buffer that has not been
    // uploaded.
    EXPECT_EQ(buffer.name(), 0u);
    ASSERT_TRUE(shown->view->makeCurrentContext());
    ASSERT_TRUE(buffer.upload());
    const unsigned name = buffer.name();
    EXPECT_NE(name, 0u);
    // A second upload succeeds and keeps the buffer object, so callers may upload ahead without
    // tracking whether it was done before.
    EXPECT_TRUE(buffer.upload());
    EXPECT_EQ(buffer.name(), name);
    const QImage image = frame([&] {
        color3f(1, 0, 0);
        EXPECT_TRUE(buffer.draw(Primitive::Triangles, 0, 3));
    });
    EXPECT_EQ(pixelFromBottom(image, 16, 16), QColor(255, 0, 0));
    EXPECT_EQ(buffer.name(), name);

    shown->view->clearCurrentContext();
    // A fresh buffer is needed, since the first one already has its name and would not show what
    // an initial upload does.
    VertexBuffer other(QByteArray(reinterpret_cast<const char*>(triangle), sizeof triangle));
    EXPECT_FALSE(other.upload());
    EXPECT_EQ(other.name(), 0u);
    // The first buffer is destroyed when the test body ends, before TearDown makes the context
    // current, so it has to be current by then.
    ASSERT_TRUE(shown->view->makeCurrentContext());
}
