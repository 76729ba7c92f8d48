#include "Classes/FunctionPanes/VirtualGlobe/GLEngineString.h"

#include "PlatformOpenGL/OpenGLTestSupport.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/OpenGL/GL.h"
#include "support/TestSupport.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace OpenGLTesting;

namespace GLEngineStringTestFile {

constexpr int kSide = 64;

// A "text" of exactly 100 × 14 points: one inline picture in a colour
// nothing else in the picture has, so its pixels show where the text went.
// A line is as deep as its font's descent and leading at least: a font of one
// point, the picture lowered by the descent and shortened by the leading,
// makes the line exactly 14 high with the picture from its top.
Platform::AttributedString textOf100By14()
{
    const QFont font = Platform::Fonts::fontWithName(QStringLiteral("Helvetica"), 1);
    const QFontMetricsF metrics(font);
    QImage glyphs(100, 14, QImage::Format_ARGB32_Premultiplied);
    glyphs.fill(QColor(0, 255, 0));
    Platform::TextAttachment attachment;
    attachment.image = glyphs;
    attachment.bounds = QRectF(0, -metrics.descent(), 100, 14 - metrics.leading());
    return Platform::AttributedString(QString(QChar(Platform::kAttachmentCharacter)),
                                      QVariantMap{{Platform::AttributeName::Attachment, QVariant::fromValue(attachment)},
                                                  {Platform::AttributeName::Font, font}});
}

// The bounding box of the pixels that are mostly of that colour (row 0 at the top).
QRect boxOf(const QImage& image, QColor colour)
{
    QRect box;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const auto near = [&](QColor c) {
        return c.alpha() > 128 && std::abs(c.red() - colour.red()) < 64 && std::abs(c.green() - colour.green()) < 64
               && std::abs(c.blue() - colour.blue()) < 64;
    };
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (near(argb.pixelColor(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

QColor at(const QImage& image, int x, int y) { return image.convertToFormat(QImage::Format_ARGB32).pixelColor(x, y); }

} // namespace GLEngineStringTestFile

using namespace GLEngineStringTestFile;

// A shown view whose projection maps its pixels one to one with y pointing
// down (as the engine view draws its hint), cleared to black.
class GLEngineStringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shown = std::make_unique<ShownView>(QSize(kSide, kSide));
        ASSERT_TRUE(shown->view->hasContext()) << qPrintable(shown->view->contextFailureReason());
    }
    void TearDown() override
    {
        Platform::GL::setTextureRectangleMissingForTesting(false);
        if (shown) shown->view->makeCurrentContext();
        strings.clear();
        shown.reset();
    }
    // The frame with text drawn into bounds.
    QImage frameWith(GLEngineString& text, const QRectF& bounds)
    {
        shown->view->draw = [&text, bounds] {
            using namespace Platform::GL;
            matrixMode(MatrixMode::Projection);
            loadIdentity();
            ortho(0, kSide, kSide, 0, -1, 1);
            matrixMode(MatrixMode::ModelView);
            loadIdentity();
            viewport(0, 0, kSide, kSide);
            clearColor(0, 0, 0, 1);
            clear(ColorBufferBit);
            texEnv(TextureEnvironment::Replace);
            text.drawWithBounds(bounds);
            disable(Capability::Texture2D);
            disable(Capability::TextureRectangle);
        };
        return shown->view->readFrame();
    }
    // The colour at (x, y) of the frame counted from its top left.
    static QColor fromTop(const QImage& frame, int x, int y) { return pixelFromBottom(frame, x, kSide - 1 - y); }

    GLEngineString& make(const Platform::AttributedString& text, QColor box, QColor border)
    {
        strings.push_back(std::make_unique<GLEngineString>(text, QColor(Qt::white), box, border));
        return *strings.back();
    }
    // A box of 20 × 10 without text: red inside a blue one-point border.
    GLEngineString& redBoxWithBlueBorder()
    {
        GLEngineString& box = make(Platform::AttributedString(), QColor(255, 0, 0), QColor(0, 0, 255));
        box.useStaticFrame(QSizeF(20, 10));
        return box;
    }

    std::unique_ptr<ShownView> shown;
    std::vector<std::unique_ptr<GLEngineString>> strings;
};

TEST_F(GLEngineStringTest, ATextOf100By14GivesA108By18TextureWithTheTextInsideTheMargins)
{
    GLEngineString& text = make(textOf100By14(), QColor(255, 255, 255, 0), QColor(255, 255, 255, 0));
    ASSERT_EQ(text.string().size(), QSizeF(100, 14));
    EXPECT_EQ(text.marginSize(), QSizeF(4, 2));
    EXPECT_FALSE(text.staticFrame());
    EXPECT_TRUE(text.hasShadow());
    EXPECT_EQ(text.frameSize(), QSizeF(108, 18));

    const QImage picture = text.picture();
    ASSERT_EQ(picture.size(), QSize(108, 18));
    // The rectangle (4, 2, 104, 16) of the unflipped picture is rows 0 to 15
    // counted from the top; the text starts at its top left corner.
    const QRect drawn = boxOf(picture, QColor(0, 255, 0));
    EXPECT_EQ(drawn.topLeft(), QPoint(4, 0));
    EXPECT_TRUE(QRect(4, 0, 104, 16).contains(drawn)) << drawn.x() << "," << drawn.y() << " " << drawn.width() << "×"
                                                       << drawn.height();
    EXPECT_EQ(drawn.size(), QSize(100, 14));

    ASSERT_TRUE(shown->view->makeCurrentContext());
    text.genTexture();
    EXPECT_NE(text.texName(), 0u);
    EXPECT_EQ(text.texSize(), QSizeF(108, 18));
}

TEST_F(GLEngineStringTest, BoxAndBorderDrawOnlyWhenTheirColoursShow)
{
    struct Case {
        const char* name;
        QColor box;
        QColor border;
        QColor edge;   // on the border, away from text and shadow
        QColor inside; // just inside the border
    };
    const QColor none(0, 0, 0, 0);
    const Case cases[] = {
        {"alpha 0 draws neither", QColor(255, 0, 0, 0), QColor(0, 0, 255, 0), none, none},
        {"a box without a border", QColor(255, 0, 0), QColor(0, 0, 255, 0), QColor(255, 0, 0), QColor(255, 0, 0)},
        {"a border without a box", QColor(255, 0, 0, 0), QColor(0, 0, 255), QColor(0, 0, 255), none},
        {"a border around a box", QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 0, 255), QColor(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLEngineString& text = make(textOf100By14(), c.box, c.border);
        const QImage picture = text.picture();
        ASSERT_EQ(picture.size(), QSize(108, 18));
        // The left edge's middle lies outside the text and its shadow, which falls to the right.
        const QColor edge = at(picture, 0, 9);
        const QColor inside = at(picture, 1, 9);
        EXPECT_EQ(edge.alpha() == 0 ? none : edge, c.edge);
        EXPECT_EQ(inside.alpha() == 0 ? none : inside, c.inside);
    }
}

TEST_F(GLEngineStringTest, TheTextShowsUprightInTheBoundsWithItsShadow)
{
    GLEngineString& text = make(textOf100By14(), QColor(255, 255, 255, 0), QColor(255, 255, 255, 0));
    text.useStaticFrame(QSizeF(40, 24));
    const QImage frame = frameWith(text, QRectF(10, 20, 40, 24));
    // The text's top left is at the margin from the bounds' top left; the shadow
    // falls 3 points right of and below it.
    EXPECT_EQ(fromTop(frame, 14, 20), QColor(0, 255, 0));
    EXPECT_EQ(fromTop(frame, 13, 20), QColor(0, 0, 0));
    EXPECT_EQ(fromTop(frame, 49, 21), QColor(0, 255, 0));
    EXPECT_EQ(fromTop(frame, 30, 19), QColor(0, 0, 0));
    EXPECT_EQ(fromTop(frame, 30, 50), QColor(0, 0, 0));
}

TEST_F(GLEngineStringTest, TheSameTextSetAgainIsMadeAnew)
{
    ASSERT_TRUE(shown->view->makeCurrentContext());
    GLEngineString& text = make(textOf100By14(), QColor(255, 0, 0), QColor(255, 255, 255, 0));
    text.genTexture();
    ASSERT_NE(text.texName(), 0u);
    text.setString(text.string());
    EXPECT_EQ(text.texName(), 0u);
    EXPECT_FALSE(text.isTextureStale());
    const QImage frame = frameWith(text, QRectF(0, 0, 54, 9));
    EXPECT_NE(text.texName(), 0u);
    EXPECT_EQ(fromTop(frame, 1, 1), QColor(255, 0, 0));
}

TEST_F(GLEngineStringTest, EveryChangeDropsTheTexture)
{
    ASSERT_TRUE(shown->view->makeCurrentContext());
    GLEngineString& text = make(textOf100By14(), QColor(255, 0, 0), QColor(255, 255, 255, 0));
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"margins", [&] { text.setMargins(QSizeF(6, 3)); }},
        {"static frame", [&] { text.useStaticFrame(QSizeF(50, 20)); }},
        {"dynamic frame", [&] { text.useDynamicFrame(); }},
        {"text", [&] { text.setString(QStringLiteral("Hint"), {}); }},
        {"text colour", [&] { text.setTextColor(QColor(Qt::yellow)); }},
        {"box colour", [&] { text.setBoxColor(QColor(Qt::green)); }},
        {"border colour", [&] { text.setBorderColor(QColor(Qt::blue)); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        text.genTexture();
        ASSERT_NE(text.texName(), 0u);
        change();
        EXPECT_EQ(text.texName(), 0u);
    }
    // Margins reset a dynamic frame, which is then measured again.
    text.setMargins(QSizeF(1, 1));
    EXPECT_EQ(text.frameSize(), text.string().size() + QSizeF(2, 2));
    // A static frame keeps its size through new margins and text.
    text.useStaticFrame(QSizeF(30, 12));
    text.setMargins(QSizeF(5, 5));
    text.setString(textOf100By14());
    EXPECT_EQ(text.frameSize(), QSizeF(30, 12));
}

TEST_F(GLEngineStringTest, AChangeWithoutAContextNeverLetsTheOldTextShow)
{
    GLEngineString& box = redBoxWithBlueBorder();
    QImage frame = frameWith(box, QRectF(10, 10, 20, 10));
    EXPECT_EQ(fromTop(frame, 20, 15), QColor(255, 0, 0));
    const unsigned oldName = box.texName();
    ASSERT_NE(oldName, 0u);

    shown->view->clearCurrentContext();
    box.setBoxColor(QColor(0, 255, 0));
    // Nothing can be deleted without a context: the texture waits, marked stale.
    EXPECT_TRUE(box.isTextureStale());
    EXPECT_EQ(box.texName(), oldName);

    frame = frameWith(box, QRectF(10, 10, 20, 10));
    EXPECT_FALSE(box.isTextureStale());
    EXPECT_EQ(fromTop(frame, 20, 15), QColor(0, 255, 0));
    EXPECT_EQ(fromTop(frame, 10, 15), QColor(0, 0, 255));
}

TEST_F(GLEngineStringTest, WithoutAContextNoTextureIsMadeAndNothingDrawn)
{
    shown->view->clearCurrentContext();
    GLEngineString& text = make(textOf100By14(), QColor(255, 0, 0), QColor(255, 255, 255, 0));
    text.genTexture();
    EXPECT_EQ(text.texName(), 0u);
    EXPECT_EQ(text.texSize(), QSizeF(108, 18));
    EXPECT_TRUE(
        Testing::capturedLog().contains(QStringLiteral("StringTexture -genTexture: Failure to get current OpenGL context\n")));
    // A later draw with a context makes it.
    const QImage frame = frameWith(text, QRectF(0, 0, 54, 9));
    EXPECT_NE(text.texName(), 0u);
    EXPECT_EQ(fromTop(frame, 1, 1), QColor(255, 0, 0));
}

TEST_F(GLEngineStringTest, TheTextShowsWithAndWithoutRectangleTextures)
{
    // Drawn one to one: the border on the quad's edge, the box inside. Where
    // rectangles are missing the texture is a 2-D one, addressed over the
    // unit square; texel coordinates there would repeat the picture over
    // every pixel and lose the border.
    for (bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "rectangles missing" : "rectangles");
        Platform::GL::setTextureRectangleMissingForTesting(missing);
        GLEngineString& box = redBoxWithBlueBorder();
        const QImage frame = frameWith(box, QRectF(10, 10, 20, 10));
        ASSERT_NE(box.texName(), 0u);
        EXPECT_EQ(fromTop(frame, 10, 15), QColor(0, 0, 255)); // left border
        EXPECT_EQ(fromTop(frame, 29, 15), QColor(0, 0, 255)); // right border
        EXPECT_EQ(fromTop(frame, 20, 10), QColor(0, 0, 255)); // top border
        EXPECT_EQ(fromTop(frame, 20, 19), QColor(0, 0, 255)); // bottom border
        EXPECT_EQ(fromTop(frame, 20, 15), QColor(255, 0, 0));
        EXPECT_EQ(fromTop(frame, 12, 12), QColor(255, 0, 0));
        EXPECT_EQ(fromTop(frame, 9, 15), QColor(0, 0, 0));
        EXPECT_EQ(fromTop(frame, 30, 15), QColor(0, 0, 0));
    }
}

TEST_F(GLEngineStringTest, TheSimpleFormsDrawWhiteTextWithoutBoxOrBorder)
{
    GLEngineString plain(QStringLiteral("Esc"), QVariantMap{});
    EXPECT_EQ(plain.textColor(), QColor::fromRgbF(1, 1, 1, 1));
    EXPECT_EQ(plain.boxColor().alphaF(), 0);
    EXPECT_EQ(plain.borderColor().alphaF(), 0);
    EXPECT_EQ(plain.texName(), 0u);
    EXPECT_EQ(plain.texSize(), QSizeF(0, 0));
    // The text takes the text colour where it names none of its own.
    const QImage picture = plain.picture();
    EXPECT_FALSE(boxOf(picture, QColor(255, 255, 255)).isEmpty());
}
