/*
 * Checks the matrix, projection and state calls of Platform::GL against results worked out by
 * hand, with no OpenGL context current. The calls share state that lives outside the fixture, so
 * each test starts by emptying both matrix stacks down to one identity matrix. Matrices are stored
 * column by column, with the translation in elements 12 to 14. Some tests drive the stacks and
 * read them back, others call the functions that return a matrix, and several compare the two.
 */
#include "Platform/UI/OpenGL/GL.h"

#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <cmath>

using namespace Platform::GL;

// The calls below run on the context-free state: no context may be current.
class ContextFreeGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QOpenGLContext* context = QOpenGLContext::currentContext()) context->doneCurrent();
        // ModelView comes last on purpose of order: it is the mode left current, and tests that
        // translate or rotate at once depend on it.
        for (MatrixMode mode : {MatrixMode::Projection, MatrixMode::ModelView}) {
            matrixMode(mode);
            // Popping answers false at the last matrix, which ends the loop; that one cannot be
            // removed, so it is reset to identity instead.
            while (popMatrix()) {
            }
            loadIdentity();
        }
    }
};

namespace {

void expectMatrixNear(const Matrix& actual, const Matrix& expected, double tolerance = 1e-12)
{
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[size_t(i)], expected[size_t(i)], tolerance) << "element " << i;
}

std::array<double, 3> apply(const Matrix& m, double x, double y, double z)
{
    // Elements 0, 4 and 8 form the first row and 12 is its offset. The point's w is taken as 1 and
    // nothing is divided, so this suits translations, rotations and scales but not a frustum.
    return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14]};
}

} // namespace

TEST_F(ContextFreeGLTest, MatrixStacksPushPopAndKeepTheirModesApart)
{
    EXPECT_EQ(matrixStackDepth(MatrixMode::ModelView), 1);
    EXPECT_FALSE(popMatrix()) << "the last matrix of a stack cannot be popped";
    translate(1, 2, 3);
    pushMatrix();
    EXPECT_EQ(matrixStackDepth(MatrixMode::ModelView), 2);
    scale(2, 2, 2);
    // The offset stays 1, 2, 3 because scaling multiplies on the right and leaves the last column
    // alone.
    expectMatrixNear(matrix(MatrixMode::ModelView), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1});
    matrixMode(MatrixMode::Projection);
    EXPECT_EQ(currentMatrixMode(), MatrixMode::Projection);
    gluOrtho2D(0, 200, 0, 100);
    matrixMode(MatrixMode::ModelView);
    EXPECT_TRUE(popMatrix());
    expectMatrixNear(matrix(MatrixMode::ModelView), translationMatrix(1, 2, 3));
    double read[16];
    getDoublev(MatrixMode::Projection, read);
    // The scales are 2 / 200 = 0.01 and 2 / 100 = 0.02, and the offsets of -1 put 0 at the left
    // and bottom edges. Depth runs from -1 to 1, which gives -2 / 2 = -1.
    expectMatrixNear(Matrix{read[0], read[1], read[2], read[3], read[4], read[5], read[6], read[7], read[8], read[9],
                            read[10], read[11], read[12], read[13], read[14], read[15]},
                     {0.01, 0, 0, 0, 0, 0.02, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1});
    // Calls multiply on the right: translate then scale scales first.
    loadIdentity();
    translate(10, 0, 0);
    scale(3, 1, 1);
    const auto p = apply(matrix(MatrixMode::ModelView), 1, 0, 0);
    // Scaling first gives 1 × 3 + 10 = 13; the other order would give (1 + 10) × 3 = 33.
    EXPECT_DOUBLE_EQ(p[0], 13.0);
}

TEST_F(ContextFreeGLTest, FrustumsMatchOpenGLsMatrix)
{
    struct Case {
        const char* name;
        double l, r, b, t, n, f;
        Matrix expected;
    };
    // Worked for the off-centre case: 2 × 2 / (2 - 0) = 2 and 2 × 2 / (3 + 1) = 1 on the diagonal,
    // (2 + 0) / 2 = 1 and (3 - 1) / 4 = 0.5 for the shift, then -(10 + 2) / 8 = -1.5 and -2 × 10 ×
    // 2 / 8 = -5 for depth.
    const Case cases[] = {
        {"symmetric, aspect 4:3", -1, 1, -0.75, 0.75, 1, 100,
         {1, 0, 0, 0, 0, 4.0 / 3.0, 0, 0, 0, 0, -101.0 / 99.0, -1, 0, 0, -200.0 / 99.0, 0}},
        {"off centre", 0, 2, -1, 3, 2, 10, {2, 0, 0, 0, 0, 1, 0, 0, 1, 0.5, -1.5, -1, 0, 0, -5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        matrixMode(MatrixMode::Projection);
        loadIdentity();
        frustum(c.l, c.r, c.b, c.t, c.n, c.f);
        expectMatrixNear(matrix(MatrixMode::Projection), c.expected);
    }
    // The near plane's corners land on the clip cube's corners.
    double winX, winY, winZ;
    const Matrix projection = frustumMatrix(-1, 1, -0.75, 0.75, 1, 100);
    const Matrix model = identityMatrix();
    const int viewport[4] = {0, 0, 800, 600};
    // The eye looks along -z, so the near plane lies at z -1. Its top right corner has w 1 and
    // lands on (1, 1, -1), which is pixel 800, 600 at depth 0.
    ASSERT_TRUE(gluProject(1, 0.75, -1, model.data(), projection.data(), viewport, &winX, &winY, &winZ));
    EXPECT_NEAR(winX, 800, 1e-9);
    EXPECT_NEAR(winY, 600, 1e-9);
    EXPECT_NEAR(winZ, 0, 1e-12);
    // The far plane is 100 times as distant as the near one and so 100 times as large: its bottom
    // left corner is (-100, -75), at depth 1.
    ASSERT_TRUE(gluProject(-100, -75, -100, model.data(), projection.data(), viewport, &winX, &winY, &winZ));
    EXPECT_NEAR(winX, 0, 1e-9);
    EXPECT_NEAR(winY, 0, 1e-9);
    EXPECT_NEAR(winZ, 1, 1e-12);
}

TEST_F(ContextFreeGLTest, RotatesAsOpenGLAboutATiltedAxis)
{
    // About (cos a, 0, sin a) by 90°: the axis stays, y turns to axis × y, and
    // the axis' perpendicular in the x-z plane turns to axis × it = -y.
    for (double a : {0.0, 30.0, 115.0, -60.0}) {
        SCOPED_TRACE(a);
        const double c = std::cos(a * M_PI / 180), s = std::sin(a * M_PI / 180);
        loadIdentity();
        rotate(90, c, 0, s);
        const Matrix m = matrix(MatrixMode::ModelView);
        const auto axis = apply(m, c, 0, s);
        EXPECT_NEAR(axis[0], c, 1e-12);
        EXPECT_NEAR(axis[1], 0, 1e-12);
        EXPECT_NEAR(axis[2], s, 1e-12);
        // The cross product (c, 0, s) × (0, 1, 0) is (-s, 0, c). At 0° the axis is x, and y turns
        // to z.
        const auto y = apply(m, 0, 1, 0);
        EXPECT_NEAR(y[0], -s, 1e-12);
        EXPECT_NEAR(y[1], 0, 1e-12);
        EXPECT_NEAR(y[2], c, 1e-12);
        const auto perpendicular = apply(m, -s, 0, c);
        EXPECT_NEAR(perpendicular[0], 0, 1e-12);
        EXPECT_NEAR(perpendicular[1], -1, 1e-12);
        EXPECT_NEAR(perpendicular[2], 0, 1e-12);
        // An axis of any length is normalised first.
        expectMatrixNear(rotationMatrix(90, 5 * c, 0, 5 * s), m);
    }
    // OpenGL's sense: a positive angle about +z turns x towards y.
    const auto p = apply(rotationMatrix(90, 0, 0, 1), 1, 0, 0);
    EXPECT_NEAR(p[0], 0, 1e-12);
    EXPECT_NEAR(p[1], 1, 1e-12);
    // An axis of length zero has no direction to normalise, and the answer is no rotation at all.
    expectMatrixNear(rotationMatrix(45, 0, 0, 0), identityMatrix());
}

TEST_F(ContextFreeGLTest, ProjectAndUnProjectRoundTrip)
{
    // A camera as the globe sets one: a frustum, then the model pushed back and turned.
    matrixMode(MatrixMode::Projection);
    loadIdentity();
    frustum(-0.5, 0.5, -0.3, 0.3, 1, 50);
    matrixMode(MatrixMode::ModelView);
    loadIdentity();
    translate(0, 0, -6);
    rotate(-23, 1, 0, 0);
    rotate(40, 0, 1, 0);
    scale(1.5, 1.5, 1.5);
    viewport(10, 20, 640, 480);
    double model[16], projection[16];
    int view[4];
    getDoublev(MatrixMode::ModelView, model);
    getDoublev(MatrixMode::Projection, projection);
    getViewport(view);
    EXPECT_EQ(view[0], 10);
    EXPECT_EQ(view[3], 480);
    const double points[][3] = {{0, 0, 0}, {1, 0, 0}, {0.3, -0.7, 0.2}, {-1, 1, 1}};
    for (const auto& p : points) {
        double wx, wy, wz, ox, oy, oz;
        ASSERT_TRUE(gluProject(p[0], p[1], p[2], model, projection, view, &wx, &wy, &wz));
        // The points lie at most 1.5 × √3, about 2.6, from a centre 6 in front of the eye. That is
        // well between the planes at 1 and 50, so the depth stays strictly inside 0 to 1.
        EXPECT_GT(wz, 0);
        EXPECT_LT(wz, 1);
        ASSERT_TRUE(gluUnProject(wx, wy, wz, model, projection, view, &ox, &oy, &oz));
        EXPECT_NEAR(ox, p[0], 1e-9);
        EXPECT_NEAR(oy, p[1], 1e-9);
        EXPECT_NEAR(oz, p[2], 1e-9);
    }
    // The origin sits in the middle of the viewport.
    double wx, wy, wz;
    ASSERT_TRUE(gluProject(0, 0, 0, model, projection, view, &wx, &wy, &wz));
    // Turning and scaling leave the origin where it is and the push goes along z only, so it lands
    // at 10 + 640 / 2 and 20 + 480 / 2.
    EXPECT_NEAR(wx, 10 + 320, 1e-9);
    EXPECT_NEAR(wy, 20 + 240, 1e-9);
    // Picking: the ray through a pixel from the near to the far plane meets the point seen there.
    double nx, ny, nz, fx, fy, fz;
    ASSERT_TRUE(gluUnProject(wx, wy, 0, model, projection, view, &nx, &ny, &nz));
    ASSERT_TRUE(gluUnProject(wx, wy, 1, model, projection, view, &fx, &fy, &fz));
    // The origin is on the line through the near and far points exactly when the two are parallel
    // as vectors, which makes their cross product zero. wx and wy still hold the origin's window
    // position.
    const double cross[3] = {ny * fz - nz * fy, nz * fx - nx * fz, nx * fy - ny * fx};
    EXPECT_NEAR(std::hypot(cross[0], cross[1], cross[2]), 0, 1e-9) << "the ray misses the origin";

    // A singular transform unprojects nothing and leaves the answers alone.
    const double zero[16] = {};
    double ox = 7, oy = 7, oz = 7;
    EXPECT_FALSE(gluUnProject(1, 1, 0.5, zero, projection, view, &ox, &oy, &oz));
    EXPECT_EQ(ox, 7);
    // A viewport without width or height offers no way back from pixels to coordinates.
    const int empty[4] = {0, 0, 0, 0};
    EXPECT_FALSE(gluUnProject(1, 1, 0.5, model, projection, empty, &ox, &oy, &oz));
    // A point in the eye's plane has w 0: no window position.
    const Matrix eyePlane = identityMatrix();
    // The identity keeps the point's z at 0, and a frustum sets w to -z, so there is nothing to
    // divide by.
    EXPECT_FALSE(gluProject(1, 1, 0, eyePlane.data(), projection, view, &wx, &wy, &wz));
}

TEST_F(ContextFreeGLTest, InvertsAndRefusesSingularMatrices)
{
    // The scale's factors multiply to 2 × 0.5 × 4 = 4 and the other two keep volume, so the
    // product has an inverse.
    Matrix m = multiply(translationMatrix(3, -2, 5), multiply(rotationMatrix(33, 1, 2, 3), scaleMatrix(2, 0.5, 4)));
    Matrix inverse;
    ASSERT_TRUE(invert(m, inverse));
    expectMatrixNear(multiply(m, inverse), identityMatrix(), 1e-12);
    Matrix untouched = identityMatrix();
    // A zero factor flattens y, which no matrix can undo; the output must keep the identity it
    // came with.
    EXPECT_FALSE(invert(scaleMatrix(1, 0, 1), untouched));
    expectMatrixNear(untouched, identityMatrix());
}

TEST_F(ContextFreeGLTest, KeepsTheRestOfTheStateWithoutAContext)
{
    color4f(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(currentColor(), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
    enable(Capability::DepthTest);
    EXPECT_TRUE(isEnabled(Capability::DepthTest));
    disable(Capability::DepthTest);
    EXPECT_FALSE(isEnabled(Capability::DepthTest));
    lineWidth(3);
    lineWidth(-1); // refused
    EXPECT_EQ(currentLineWidth(), 3.0f);
    // The fixture resets matrices only, so the width is put back by hand for whatever runs next.
    lineWidth(1);
    viewport(0, 0, -5, 10); // refused
    int view[4];
    getViewport(view);
    // Only the refused width is ruled out, because the viewport may still hold a size set by
    // another test.
    EXPECT_NE(view[2], -5);
    // Nothing to draw on: batches and textures answer without a crash.
    begin(Primitive::Triangles);
    vertex3f(0, 0, 0);
    end();
    QString error;
    EXPECT_EQ(Texture::create(QImage(4, 4, QImage::Format_RGBA8888), TextureTarget::Texture2D, &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("no OpenGL context is current"));
    // The qualified name is needed: the local variable error hides the function of the same name.
    EXPECT_EQ(Platform::GL::error(), 0u);
    EXPECT_TRUE(rendererString().isEmpty());
}
