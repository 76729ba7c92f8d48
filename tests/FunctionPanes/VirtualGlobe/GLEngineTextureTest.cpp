/*
 * Checks how a texture list turns images and named picture files into OpenGL textures, and what it
 * holds when that fails. Each test starts with a current context and an empty image folder of its
 * own; pictures are written there and asked for by name, or handed to the list directly. Results
 * are read from the texture, the list's count and the captured log. The size limit and the
 * missing-rectangles switch are set through global functions, so they are put back after use.
 * Textures must be removed while the view's context still exists, which fixes the order of the
 * tear-down.
 */
#include "Classes/FunctionPanes/VirtualGlobe/GLEngineTexture.h"

#include "PlatformOpenGL/OpenGLTestSupport.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/OpenGL/GL.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace OpenGLTesting;

namespace GLEngineTextureTestFile {

QImage picture(QSize size, QColor colour = QColor(200, 40, 10))
{
    // A new QImage of a given size has undefined pixels; the fill gives it a known content.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Picks out one kind of message, so a test can compare those lines exactly whatever else was
// logged.
QStringList linesStartingWith(const QString& prefix)
{
    QStringList lines;
    for (const QString& line : Testing::capturedLog())
        if (line.startsWith(prefix)) lines << line;
    return lines;
}

} // namespace GLEngineTextureTestFile

using namespace GLEngineTextureTestFile;

// Each test runs with a shown view's context current (as the engine view's
// texture operations are called) and the images resolved from a folder of its own.
class GLEngineTextureTest : public ::testing::Test {
protected:
    // The context is checked first so that a failure prints its reason. A failed assertion here
    // skips the test body but not TearDown, which therefore cannot count on a shown view.
    void SetUp() override
    {
        shown = std::make_unique<ShownView>(QSize(32, 32));
        ASSERT_TRUE(shown->view->hasContext()) << qPrintable(shown->view->contextFailureReason());
        ASSERT_TRUE(shown->view->makeCurrentContext());
        ASSERT_TRUE(resources.isValid());
        ASSERT_TRUE(QDir(resources.path()).mkpath(QStringLiteral("images")));
        // Read before the folder is replaced, for TearDown to put back.
        previousResources = Platform::AppPaths::resourcesDirectoryForTesting();
        Platform::AppPaths::setResourcesDirectoryForTesting(resources.path());
    }
    void TearDown() override
    {
        Platform::GL::setTextureRectangleMissingForTesting(false);
        Platform::GL::setMaxTextureSizeLimitForTesting(0);
        // The list outlives the view, as it goes only with the fixture, so it is emptied here
        // while the context can still be made current.
        if (shown && shown->view->makeCurrentContext()) list.removeAllTextures();
        shown.reset();
        Platform::AppPaths::setResourcesDirectoryForTesting(previousResources);
    }
    // The list is asked for the bare name, without folder or ending; the path is for tests that
    // remove the file again. Saving is checked with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    QString writeImage(const QString& name, QSize size)
    {
        const QString path = resources.path() + QStringLiteral("/images/") + name + QStringLiteral(".png");
        EXPECT_TRUE(picture(size).save(path));
        return path;
    }

    std::unique_ptr<ShownView> shown;
    QTemporaryDir resources;
    QString previousResources;
    GLEngineTextureList list;
};

TEST_F(GLEngineTextureTest, ImagesAreFittedToTheTargetAndTheLargestSize)
{
    struct Case {
        const char* name;
        QSize image;
        unsigned mode;
        int maximum; // 0: the context's own
        bool rectanglesMissing;
        QSizeF size;
        unsigned resultMode;
        QString overMaximumLine; // empty: none logged
    };
    // A 2-D texture takes the image's width for both sides: 600 × 300 becomes 600 × 600. A
    // rectangle above the limit is scaled by one factor: 8192 / 10000 = 0.8192, and 5000 × 0.8192
    // = 4096. The logged line gives the limit and then the size before fitting.
    const Case cases[] = {
        {"a 2-D texture is made square by its width", {600, 300}, GLEngineTexture::Texture2D, 0, false, {600, 600},
         GLEngineTexture::Texture2D, {}},
        {"a rectangle texture keeps the image's size", {600, 300}, GLEngineTexture::TextureRectangle, 0, false,
         {600, 300}, GLEngineTexture::TextureRectangle, {}},
        {"without rectangles a square 2-D texture", {600, 300}, GLEngineTexture::TextureRectangle, 0, true,
         {600, 600}, GLEngineTexture::Texture2D, {}},
        {"a square image fits a 2-D texture as it is", {256, 256}, GLEngineTexture::Texture2D, 0, false, {256, 256},
         GLEngineTexture::Texture2D, {}},
        {"too large a rectangle shrinks in proportion", {10000, 5000}, GLEngineTexture::TextureRectangle, 8192, false,
         {8192, 4096}, GLEngineTexture::TextureRectangle,
         QStringLiteral("Over Max Texture Size: 8192 10000.000000 5000.000000")},
        {"too large a 2-D texture becomes the largest square", {10000, 5000}, GLEngineTexture::Texture2D, 8192, false,
         {8192, 8192}, GLEngineTexture::Texture2D,
         QStringLiteral("Over Max Texture Size: 8192 10000.000000 5000.000000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, or the line of one case would count against the next.
        Testing::clearCapturedLog();
        // Both switches are set before the texture is made, because its size and target are
        // decided then.
        Platform::GL::setMaxTextureSizeLimitForTesting(c.maximum);
        Platform::GL::setTextureRectangleMissingForTesting(c.rectanglesMissing);
        GLEngineTexture* texture = list.createTextureForImage(picture(c.image), c.mode);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->size(), c.size);
        EXPECT_EQ(texture->textureMode(), c.resultMode);
        EXPECT_NE(texture->glTextureID(), 0u);
        EXPECT_FALSE(texture->hasBeenDeleted());
        const QStringList logged = linesStartingWith(QStringLiteral("Over Max Texture Size"));
        if (c.overMaximumLine.isEmpty()) {
            EXPECT_TRUE(logged.isEmpty()) << qPrintable(logged.join('\n'));
        } else {
            // The whole list is compared, so a line logged twice fails too.
            EXPECT_EQ(logged, QStringList{c.overMaximumLine});
        }
        // The next case starts with an empty list and the context's own limits.
        list.removeAllTextures();
        Platform::GL::setMaxTextureSizeLimitForTesting(0);
        Platform::GL::setTextureRectangleMissingForTesting(false);
    }
}

TEST_F(GLEngineTextureTest, AFileNameIsLoadedOnceAndFoundAgain)
{
    const QString path = writeImage(QStringLiteral("GlobeTestPicture"), QSize(64, 32));
    GLEngineTexture* first = list.textureForFileName(QStringLiteral("GlobeTestPicture"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->fileName(), QStringLiteral("GlobeTestPicture"));
    // No target was named in the call, and a rectangle is what comes out.
    EXPECT_EQ(first->textureMode(), GLEngineTexture::TextureRectangle);
    EXPECT_EQ(first->size(), QSizeF(64, 32));

    // With the file gone a second load would fail: the list answers the first texture.
    ASSERT_TRUE(QFile::remove(path));
    // The image cache has to go as well as the file, or a second load could still be served from
    // memory.
    Platform::Images::clearCache();
    // Asks for another target on purpose: the name alone decides, and the first texture comes back
    // with the target it was made with.
    EXPECT_EQ(list.textureForFileName(QStringLiteral("GlobeTestPicture"), GLEngineTexture::Texture2D), first);
    EXPECT_EQ(list.findTextureForFileName(QStringLiteral("GlobeTestPicture")), first);
    EXPECT_EQ(list.count(), 1);
    EXPECT_TRUE(Testing::capturedLog().filter(QStringLiteral("Could not load")).isEmpty());
}

TEST_F(GLEngineTextureTest, AMissingNameGivesNoTextureAndLeavesTheListAlone)
{
    // One texture is in the list beforehand, so a count of 1 afterwards shows that the failure
    // neither added nor removed an entry.
    writeImage(QStringLiteral("PresentPicture"), QSize(8, 8));
    ASSERT_NE(list.textureForFileName(QStringLiteral("PresentPicture")), nullptr);
    EXPECT_EQ(list.textureForFileName(QStringLiteral("NoSuchGlobePicture")), nullptr);
    EXPECT_EQ(list.count(), 1);
    EXPECT_TRUE(Testing::capturedLog().contains(QStringLiteral("Could not load Texture NoSuchGlobePicture")));
    // The stand-in picture of a missing name is never uploaded in its place.
    EXPECT_EQ(list.findTextureForFileName(QStringLiteral("NoSuchGlobePicture")), nullptr);
}

TEST_F(GLEngineTextureTest, ATextureFromAnImageIsNeverFoundByName)
{
    GLEngineTexture* made = list.createTextureForImage(picture(QSize(16, 16)), GLEngineTexture::Texture2D);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->fileName().isEmpty());
    // The image's texture has an empty file name, so a lookup that merely compared names would
    // find it here. Null and empty strings are both tried, since QString tells them apart by
    // isNull().
    EXPECT_EQ(list.findTextureForFileName(QString()), nullptr);
    EXPECT_EQ(list.findTextureForFileName(QStringLiteral("")), nullptr);
    EXPECT_EQ(list.count(), 1);
    // Asking by a name loads that name and does not answer the image's texture.
    writeImage(QStringLiteral("NamedGlobePicture"), QSize(16, 16));
    GLEngineTexture* named = list.textureForFileName(QStringLiteral("NamedGlobePicture"));
    ASSERT_NE(named, nullptr);
    EXPECT_NE(named, made);
    EXPECT_EQ(list.count(), 2);
    // Entries stand in the order they were made.
    EXPECT_EQ(list.at(0), made);
    EXPECT_EQ(list.at(1), named);
}

TEST_F(GLEngineTextureTest, AFailedUploadAnswersFalseAndNothingEntersTheList)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QImage image;
        QString errorLine;
    };
    // In the last case the width shrinks from 10000 to 8192, which leaves 1 × 0.8192 of a row. The
    // first case names no error line, so only the general message is checked for it.
    const Case cases[] = {
        {"no image", [] {}, QImage(), QString()},
        {"no current context", [this] { shown->view->clearCurrentContext(); }, picture(QSize(16, 16)),
         QStringLiteral("ERROR GEN TEXTURE: 1282")},
        // Fitted under the maximum the picture keeps no whole row: OpenGL has nothing to hold.
        {"an upload refused", [] { Platform::GL::setMaxTextureSizeLimitForTesting(8192); }, picture(QSize(10000, 1)),
         QStringLiteral("ERROR TexImage TEXTURE: 1281")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::clearCapturedLog();
        // Made current before arrange() runs: the case before may have cleared the context, and
        // this one may be about to clear it.
        ASSERT_TRUE(shown->view->makeCurrentContext());
        c.arrange();
        EXPECT_EQ(list.createTextureForImage(c.image, GLEngineTexture::TextureRectangle), nullptr);
        EXPECT_EQ(list.count(), 0);
        EXPECT_TRUE(Testing::capturedLog().contains(QStringLiteral("Could not load custom Texture")));
        // The general message is expected in every case; the line with the OpenGL error comes on
        // top where the case names one.
        if (!c.errorLine.isEmpty()) {
            EXPECT_TRUE(Testing::capturedLog().contains(c.errorLine)) << qPrintable(Testing::capturedLog().join('\n'));
        }
        Platform::GL::setMaxTextureSizeLimitForTesting(0);
    }
    // By name as well: the name's picture exists, the upload fails.
    ASSERT_TRUE(shown->view->makeCurrentContext());
    writeImage(QStringLiteral("UnuploadablePicture"), QSize(16, 16));
    // Cleared after the file is written, so a missing picture cannot be the cause of the failure.
    shown->view->clearCurrentContext();
    EXPECT_EQ(list.textureForFileName(QStringLiteral("UnuploadablePicture")), nullptr);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(Testing::capturedLog().contains(QStringLiteral("Could not load Texture UnuploadablePicture")));
}

TEST_F(GLEngineTextureTest, DeletingKeepsSizeAndTargetAndHappensOnce)
{
    writeImage(QStringLiteral("DeletedPicture"), QSize(20, 10));
    GLEngineTexture* texture = list.textureForFileName(QStringLiteral("DeletedPicture"), GLEngineTexture::Texture2D);
    ASSERT_NE(texture, nullptr);
    texture->deleteTexture();
    EXPECT_TRUE(texture->hasBeenDeleted());
    EXPECT_EQ(texture->glTextureID(), 0u);
    EXPECT_TRUE(texture->fileName().isEmpty());
    // The size is the fitted one, not the file's: 20 × 10 became 20 × 20 for the 2-D target, and
    // it outlasts the deletion.
    EXPECT_EQ(texture->size(), QSizeF(20, 20));
    EXPECT_EQ(texture->textureMode(), GLEngineTexture::Texture2D);
    // A second call has to leave the texture as it is, still marked deleted.
    texture->deleteTexture();
    EXPECT_TRUE(texture->hasBeenDeleted());
    // A deleted texture has no name left to be found by.
    EXPECT_EQ(list.findTextureForFileName(QStringLiteral("DeletedPicture")), nullptr);
    // The list must also accept a texture whose OpenGL name is already gone.
    list.removeTexture(texture);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(GLEngineTextureTest, ABoundTextureDrawsItsPicture)
{
    // One colour throughout, so the expected pixel does not depend on which way up the picture is
    // drawn.
    QImage image = picture(QSize(4, 4), QColor(0, 0, 255));
    GLEngineTexture* texture = list.createTextureForImage(image, GLEngineTexture::Texture2D);
    ASSERT_NE(texture, nullptr);
    // The function is kept by the view and runs when the frame is read below. It copies the
    // pointer, so the texture has to stay in the list until then.
    shown->view->draw = [texture] {
        using namespace Platform::GL;
        matrixMode(MatrixMode::Projection);
        loadIdentity();
        // One unit is one pixel with the origin at the bottom left, the same corner
        // pixelFromBottom counts from.
        gluOrtho2D(0, 32, 0, 32);
        matrixMode(MatrixMode::ModelView);
        loadIdentity();
        viewport(0, 0, 32, 32);
        clearColor(0, 0, 0, 1);
        clear(ColorBufferBit);
        // Takes the texture's colour unchanged, without mixing in the current drawing colour, so
        // the frame can be compared with pure blue.
        texEnv(TextureEnvironment::Replace);
        enable(Capability::Texture2D);
        texture->setTexture();
        begin(Primitive::Quads);
        // A 2-D texture is addressed from 0 to 1 whatever its size; the 4 × 4 picture is stretched
        // over 16 × 16 pixels.
        texCoord2f(0, 0);
        vertex2f(0, 0);
        texCoord2f(1, 0);
        vertex2f(16, 0);
        texCoord2f(1, 1);
        vertex2f(16, 16);
        texCoord2f(0, 1);
        vertex2f(0, 16);
        end();
        disable(Capability::Texture2D);
    };
    const QImage frame = shown->view->readFrame();
    // (8, 8) lies in the middle of the quad; (24, 24) lies outside it and keeps the black of the
    // clear.
    EXPECT_EQ(pixelFromBottom(frame, 8, 8), QColor(0, 0, 255));
    EXPECT_EQ(pixelFromBottom(frame, 24, 24), QColor(0, 0, 0));
}
