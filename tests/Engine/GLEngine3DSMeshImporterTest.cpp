#include "PlatformOpenGL/OpenGLTestSupport.h"

#include "OrvantaCore/Engine/File3DS/MeshTriangles.h"
#include "OrvantaCore/Engine/GLEngine3DSMeshImporter.h"
#include "Platform/UI/OpenGL/GL.h"

#include <QDir>
#include <QFile>
#include <QOpenGLContext>

#include <set>
#include <gtest/gtest.h>

namespace GLEngine3DSMeshImporterTestFile {

using namespace Platform::GL;
using namespace OpenGLTesting;

constexpr int side = 128;

const QString pinNames[] = {QStringLiteral("single_pin"), QStringLiteral("multiple_pin"), QStringLiteral("single_pin_selected"),
                            QStringLiteral("multiple_pin_selected")};

// The triangles of a mesh file the build wrote, read without OpenGL.
int fileVertexCount(const QString& name)
{
    QFile file(QDir(GLEngine3DSMeshImporter::meshesDirectory()).filePath(name + QStringLiteral(".3ds")));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const auto scene = File3DS::read(file.readAll());
    return scene ? File3DS::triangles(*scene).vertexCount() : -1;
}

// A small valid file and its damaged forms, made by the engine's writer.
QByteArray triangleFile()
{
    File3DS::MeshObject mesh;
    mesh.name = QStringLiteral("t");
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.faces = {File3DS::Face{{0, 1, 2}, 0, 1}};
    File3DS::Scene scene;
    scene.objects = {mesh};
    return File3DS::write(scene);
}

} // namespace GLEngine3DSMeshImporterTestFile

using namespace GLEngine3DSMeshImporterTestFile;

class GLEngine3DSMeshImporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shown = std::make_unique<ShownView>(QSize(side, side));
        ASSERT_TRUE(shown->view->hasContext()) << qPrintable(shown->view->contextFailureReason());
        ASSERT_TRUE(shown->view->makeCurrentContext());
        Testing::clearCapturedLog();
    }
    void TearDown() override
    {
        GLEngine3DSMeshImporter::setMeshesDirectoryForTesting(QString());
        if (shown && shown->view->makeCurrentContext()) meshes.clear();
        shown.reset();
    }

    // The frame of the mesh seen from the front (+z), the cube -1 … 1 filling
    // the view, lit and coloured as a pin is: yellow both faces, back faces
    // culled, depth tested.
    QImage frame(GLEngine3DSMeshObject& mesh)
    {
        shown->view->draw = [&mesh] {
            matrixMode(MatrixMode::Projection);
            loadIdentity();
            ortho(-1, 1, -1, 1, -10, 10);
            matrixMode(MatrixMode::ModelView);
            loadIdentity();
            viewport(0, 0, side, side);
            clearColor(0, 0, 0, 1);
            clearDepth(1);
            clear(ColorBufferBit | DepthBufferBit);
            enable(Capability::DepthTest);
            depthFunc(DepthFunction::LessOrEqual);
            enable(Capability::CullFace);
            enable(Capability::Lighting);
            enable(Capability::Light0);
            const float yellow[4] = {0.8f, 0.8f, 0, 1};
            const float specular[4] = {0.5f, 0.5f, 0.5f, 1};
            material(Face::FrontAndBack, MaterialParameter::AmbientAndDiffuse, yellow);
            material(Face::FrontAndBack, MaterialParameter::Specular, specular);
            materialf(Face::FrontAndBack, MaterialParameter::Shininess, 10);
            mesh.draw();
            disable(Capability::Lighting);
            disable(Capability::CullFace);
            disable(Capability::DepthTest);
        };
        return shown->view->readFrame();
    }

    // The pixel where the model point (x, y) lands.
    static QColor at(const QImage& image, float x, float y)
    {
        return pixelFromBottom(image, int((x + 1) / 2 * side), int((y + 1) / 2 * side));
    }

    GLEngine3DSMeshObject* load(const QString& name)
    {
        auto mesh = GLEngine3DSMeshImporter().create3DSMeshObjectFromFileNamed(name);
        if (!mesh) return nullptr;
        meshes.push_back(std::move(mesh));
        return meshes.back().get();
    }

    std::unique_ptr<ShownView> shown;
    std::vector<std::unique_ptr<GLEngine3DSMeshObject>> meshes;
};

// Each pin mesh in a buffer of its own, its record telling the layout:
// positions then normals, no colours or texture coordinates, as many
// vertices as the file has triangle corners.
TEST_F(GLEngine3DSMeshImporterTest, ThePinMeshesLoadWithTheirInfoRecords)
{
    std::set<quint32> buffers;
    for (const QString& name : pinNames) {
        SCOPED_TRACE(qPrintable(name));
        GLEngine3DSMeshObject* mesh = load(name);
        ASSERT_NE(mesh, nullptr) << qPrintable(Testing::capturedLog().join(QLatin1Char('\n')));
        const GLEngine3DSMeshInfoStruct info = mesh->getInfoStruct();
        EXPECT_NE(info.vboID, 0u);
        buffers.insert(info.vboID);
        EXPECT_EQ(info.colorLength, 0u);
        EXPECT_EQ(info.texLength, 0u);
        EXPECT_EQ(info.normalLength, info.vertexLength);
        EXPECT_EQ(int(info.vertexLength / 12), fileVertexCount(name));
        EXPECT_LT(info.vertexLength / 12 / 3, 200u);
        EXPECT_TRUE(mesh->hasNormals());
        EXPECT_FALSE(mesh->hasColors());
    }
    EXPECT_EQ(buffers.size(), 4u);
    EXPECT_TRUE(Testing::capturedLog().isEmpty());
    EXPECT_EQ(error(), 0u);
}

// The head shows yellow where it is projected, lit from the front; the
// selected pin's ring shows beside the head, where the plain pin leaves the
// background.
TEST_F(GLEngine3DSMeshImporterTest, APinDrawsWhereItIsProjected)
{
    GLEngine3DSMeshObject* plain = load(QStringLiteral("single_pin"));
    GLEngine3DSMeshObject* selected = load(QStringLiteral("single_pin_selected"));
    ASSERT_TRUE(plain && selected);
    const QImage plainFrame = frame(*plain);
    const QImage selectedFrame = frame(*selected);
    ASSERT_FALSE(plainFrame.isNull());
    for (const QImage* image : {&plainFrame, &selectedFrame}) {
        // Yellow, with the white highlight of the front light on top.
        const QColor head = at(*image, 0, 0.3f);
        EXPECT_GT(head.red(), 150);
        EXPECT_NEAR(head.red(), head.green(), 3);
        EXPECT_LT(head.blue(), head.red() - 80);
        const QColor headSide = at(*image, -0.14f, 0.25f);
        EXPECT_GT(headSide.red(), 60);
        EXPECT_LT(headSide.blue(), headSide.red() / 2);
        EXPECT_EQ(at(*image, 0.6f, -0.6f), QColor(Qt::black));
        EXPECT_EQ(at(*image, 0, 0.8f), QColor(Qt::black)); // above the head
    }
    const QColor ringSpot = at(selectedFrame, 0.26f, 0.3f);
    EXPECT_GT(ringSpot.red(), 40);
    EXPECT_NEAR(ringSpot.red(), ringSpot.green(), 3);
    EXPECT_LT(ringSpot.blue(), ringSpot.red());
    EXPECT_EQ(at(plainFrame, 0.26f, 0.3f), QColor(Qt::black));
}

// Missing, damaged or refused files and a missing context answer null with
// one log line each, naming the mesh.
TEST_F(GLEngine3DSMeshImporterTest, WhatCannotBeLoadedAnswersNullWithOneLogLine)
{
    const QString folder = Testing::testRoot() + QStringLiteral("/Meshes");
    ASSERT_TRUE(QDir().mkpath(folder));
    GLEngine3DSMeshImporter::setMeshesDirectoryForTesting(folder);
    const QByteArray good = triangleFile();
    const auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile file(QDir(folder).filePath(name + QStringLiteral(".3ds")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    put(QStringLiteral("good"), good);
    put(QStringLiteral("cut"), good.left(good.size() - 3));
    QByteArray badIndex = good;
    badIndex[badIndex.size() - 18] = 3; // the face's first vertex: before b, c, its flags and the smoothing chunk (10 bytes)
    put(QStringLiteral("index"), badIndex);
    put(QStringLiteral("empty"), QByteArray());
    File3DS::Scene noTriangles;
    put(QStringLiteral("none"), File3DS::write(noTriangles));
    put(QStringLiteral("large"), QByteArray(GLEngine3DSMeshImporter::MaxFileBytes + 1, '\0'));

    ASSERT_NE(load(QStringLiteral("good")), nullptr);
    EXPECT_EQ(load(QStringLiteral("good"))->vertexCount(), 3);
    const struct {
        QString name;
        const char* reason;
    } cases[] = {
        {QStringLiteral("missing"), "does not exist"},
        {QStringLiteral("cut"), "damaged"},
        {QStringLiteral("index"), "names vertex 3 of 3"},
        {QStringLiteral("empty"), "too short"},
        {QStringLiteral("none"), "no triangles"},
        {QStringLiteral("large"), ""},
        {QStringLiteral("../Meshes/good"), "not a resource name"},
        {QStringLiteral(".hidden"), "not a resource name"},
        {QString(), "not a resource name"},
    };
    for (const auto& c : cases) {
        Testing::clearCapturedLog();
        EXPECT_EQ(GLEngine3DSMeshImporter().create3DSMeshObjectFromFileNamed(c.name), nullptr) << qPrintable(c.name);
        const QStringList log = Testing::capturedLog();
        ASSERT_EQ(log.size(), 1) << qPrintable(c.name);
        EXPECT_TRUE(log[0].contains(QStringLiteral("\"%1\"").arg(c.name))) << qPrintable(log[0]);
        EXPECT_TRUE(log[0].contains(QLatin1String(c.reason))) << qPrintable(log[0]);
    }

    // No context current: nothing is uploaded.
    shown->view->clearCurrentContext();
    if (QOpenGLContext::currentContext()) QOpenGLContext::currentContext()->doneCurrent();
    Testing::clearCapturedLog();
    EXPECT_EQ(GLEngine3DSMeshImporter().create3DSMeshObjectFromFileNamed(QStringLiteral("good")), nullptr);
    ASSERT_EQ(Testing::capturedLog().size(), 1);
    EXPECT_TRUE(Testing::capturedLog()[0].contains(QStringLiteral("no OpenGL context is current")));
}

TEST_F(GLEngine3DSMeshImporterTest, TheMeshesFolderIsTheResourcesOneOrTheBuildsOne)
{
    const QString built = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/orvanta/Meshes"));
    EXPECT_EQ(GLEngine3DSMeshImporter::meshesDirectory(), built);
    GLEngine3DSMeshImporter::setMeshesDirectoryForTesting(QStringLiteral("/nowhere"));
    EXPECT_EQ(GLEngine3DSMeshImporter::meshesDirectory(), QStringLiteral("/nowhere"));
}
