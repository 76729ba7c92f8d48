#include "Platform/UI/AttributedString.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Shadow.h"
#include "Platform/UI/StringDrawing.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Platform;

namespace FontsTextTestFile {

QVariantMap fontAttributes(const QFont& font, const QColor& color = Qt::black)
{
    return {{AttributeName::Font, font}, {AttributeName::ForegroundColor, color}};
}

// Draws into a white image of size in a context of the given flippedness.
QImage render(const QSize& size, bool flipped, const std::function<void()>& draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        ImageFocus focus(image, flipped);
        draw();
        focus.image();
    }
    return image;
}

bool isDark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// First and last rows (from the top) and columns holding dark pixels; -1 when none.
struct Ink {
    int top = -1, bottom = -1, left = -1, right = -1;
};

Ink inkOf(const QImage& image)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!isDark(image, x, y))
                continue;
            if (ink.top < 0)
                ink.top = y;
            ink.bottom = y;
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
        }
    }
    return ink;
}

QImage solidImage(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

} // namespace FontsTextTestFile

using namespace FontsTextTestFile;

TEST(FontsText, SystemFontsAndNames)
{
    EXPECT_EQ(Fonts::systemFontFamily(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(Fonts::systemFontSize(), 13);
    EXPECT_EQ(Fonts::smallSystemFontSize(), 11);

    const QFont system = Fonts::systemFontOfSize(13);
    EXPECT_EQ(system.pixelSize(), 13);
    EXPECT_FALSE(Fonts::isBold(system));
    EXPECT_EQ(Fonts::systemFontOfSize(0).pixelSize(), 13);
    EXPECT_TRUE(Fonts::isBold(Fonts::boldSystemFontOfSize(16)));
    EXPECT_EQ(Fonts::boldSystemFontOfSize(16).pixelSize(), 16);

    struct Case {
        const char* name;
        bool bold;
    };
    for (const Case& c : {Case{"Helvetica", false}, Case{"Helvetica Bold", true}, Case{"Helvetica-Bold", true},
                          Case{"LucidaGrande", false}, Case{"NoSuchFontAnywhere", false}}) {
        const QFont font = Fonts::fontWithName(QString::fromLatin1(c.name), 10);
        EXPECT_EQ(font.family(), QStringLiteral("Liberation Sans")) << c.name;
        EXPECT_EQ(font.pixelSize(), 10) << c.name;
        EXPECT_EQ(Fonts::isBold(font), c.bold) << c.name;
    }
    EXPECT_TRUE(Fonts::hasFontNamed(QStringLiteral("Helvetica")));
    EXPECT_FALSE(Fonts::hasFontNamed(QStringLiteral("NoSuchFontAnywhere")));
}

TEST(FontsText, FontManagerConversionsAndMetrics)
{
    const QFont base = Fonts::fontWithName(QStringLiteral("Helvetica"), 10);
    const QFont boldItalic = Fonts::convertFont(base, Fonts::BoldFontMask | Fonts::ItalicFontMask);
    EXPECT_TRUE(Fonts::isBold(boldItalic));
    EXPECT_TRUE(Fonts::isItalic(boldItalic));
    EXPECT_EQ(boldItalic.pixelSize(), 10);
    const QFont plain = Fonts::convertFont(boldItalic, Fonts::UnboldFontMask | Fonts::UnitalicFontMask);
    EXPECT_FALSE(Fonts::isBold(plain));
    EXPECT_FALSE(Fonts::isItalic(plain));
    const QFont large = Fonts::convertFont(boldItalic, 26);
    EXPECT_EQ(Fonts::pointSize(Fonts::convertFont(base, 9.6)), 10);
    EXPECT_EQ(large.pixelSize(), 26);
    EXPECT_TRUE(Fonts::isBold(large));

    EXPECT_GT(Fonts::ascender(base), 0);
    EXPECT_LT(Fonts::descender(base), 0);
    EXPECT_NEAR(Fonts::lineHeight(base), Fonts::ascender(base) - Fonts::descender(base) + Fonts::leading(base), 1e-9);
    EXPECT_GT(Fonts::lineHeight(Fonts::systemFontOfSize(20)), Fonts::lineHeight(base));
}

TEST(FontsText, SizesAreStablePositiveAndGrowWithTheFont)
{
    const QString text = QStringLiteral("Anna Maria Sommer");
    const QSizeF small = StringDrawing::sizeWithAttributes(text, fontAttributes(Fonts::systemFontOfSize(11)));
    const QSizeF regular = StringDrawing::sizeWithAttributes(text, fontAttributes(Fonts::systemFontOfSize(13)));
    EXPECT_GT(small.width(), 50);
    EXPECT_GT(regular.width(), small.width());
    EXPECT_NEAR(small.height(), Fonts::lineHeight(Fonts::systemFontOfSize(11)), 0.01);
    EXPECT_NEAR(regular.height(), Fonts::lineHeight(Fonts::systemFontOfSize(13)), 0.01);
    EXPECT_EQ(StringDrawing::sizeWithAttributes(text, fontAttributes(Fonts::systemFontOfSize(13))), regular);
    // Without a font the text is Helvetica 12.
    EXPECT_EQ(StringDrawing::sizeWithAttributes(text, {}),
              StringDrawing::sizeWithAttributes(text, fontAttributes(Fonts::fontWithName("Helvetica", 12))));
    EXPECT_EQ(StringDrawing::sizeWithAttributes(QString(), {}), QSizeF(0, 0));
    // Two paragraphs are two lines as wide as the wider one.
    const QSizeF two = StringDrawing::sizeWithAttributes(text + "\nA", fontAttributes(Fonts::systemFontOfSize(13)));
    EXPECT_DOUBLE_EQ(two.width(), regular.width());
    EXPECT_NEAR(two.height(), 2 * regular.height(), 0.01);
}

TEST(FontsText, WrappingAndOneLineModes)
{
    const QString text = QStringLiteral("one two three four five six seven eight");
    const QFont font = Fonts::systemFontOfSize(13);
    const qreal line = Fonts::lineHeight(font);
    const qreal oneLineWidth = StringDrawing::sizeWithAttributes(text, fontAttributes(font)).width();

    QVariantMap wrapping = fontAttributes(font);
    const QRectF wrapped = StringDrawing::boundingRectWithSize(text, QSizeF(oneLineWidth / 2.5, 100000),
                                                               UsesLineFragmentOrigin, wrapping);
    EXPECT_NEAR(wrapped.height(), 3 * line, 0.01);
    EXPECT_LE(wrapped.width(), oneLineWidth / 2.5);
    EXPECT_EQ(TextLayout::lineCount(AttributedString(text, wrapping), oneLineWidth / 2.5), 3);

    QVariantMap truncating = wrapping;
    truncating[AttributeName::ParagraphStyle] =
        StringDrawing::paragraphStyle(TextAlignment::Left, LineBreakMode::TruncatingTail);
    const QRectF oneLine = StringDrawing::boundingRectWithSize(text, QSizeF(oneLineWidth / 2.5, 100000),
                                                               UsesLineFragmentOrigin, truncating);
    EXPECT_NEAR(oneLine.height(), line, 0.01);
    EXPECT_LE(oneLine.width(), oneLineWidth / 2.5 + 0.01);

    // Without line-fragment origin the rectangle is one line around the baseline.
    const QRectF baselineRect = StringDrawing::boundingRectWithSize(text, QSizeF(50, 100), 0, wrapping);
    EXPECT_NEAR(baselineRect.width(), oneLineWidth, 0.01);
    EXPECT_LT(baselineRect.y(), 0);

    // Line spacing and maximum line height change the height of wrapped text.
    ParagraphStyle spaced;
    spaced.lineSpacing = 4;
    wrapping[AttributeName::ParagraphStyle] = QVariant::fromValue(spaced);
    EXPECT_NEAR(StringDrawing::boundingRectWithSize(text, QSizeF(oneLineWidth / 2.5, 100000), UsesLineFragmentOrigin,
                                                    wrapping).height(),
                3 * line + 8, 0.01);
    wrapping[AttributeName::ParagraphStyle] =
        StringDrawing::paragraphStyle(TextAlignment::Left, LineBreakMode::WordWrapping, 10);
    EXPECT_NEAR(StringDrawing::boundingRectWithSize(text, QSizeF(oneLineWidth / 2.5, 100000), UsesLineFragmentOrigin,
                                                    wrapping).height(),
                30, 0.01);
}

TEST(FontsText, TruncationHeadMiddleTail)
{
    // A fixed-pitch font: every character, the ellipsis too, is 0.6 em wide.
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setPixelSize(10);
    const qreal advance = QFontMetricsF(mono).horizontalAdvance(QLatin1Char('a'));
    ASSERT_NEAR(advance, 6.0, 0.01);
    const QString text = QStringLiteral("abcdefghij");
    struct Case {
        qreal characters;  // the width in characters
        LineBreakMode mode;
        const char16_t* expected;
    };
    const Case cases[] = {
        {10, LineBreakMode::TruncatingTail, u"abcdefghij"},
        {12, LineBreakMode::TruncatingMiddle, u"abcdefghij"},
        {9.5, LineBreakMode::TruncatingTail, u"abcdefgh…"},
        {9.5, LineBreakMode::TruncatingHead, u"…cdefghij"},
        {9.5, LineBreakMode::TruncatingMiddle, u"abcd…ghij"},
        {5, LineBreakMode::TruncatingTail, u"abcd…"},
        {5, LineBreakMode::TruncatingHead, u"…ghij"},
        {5, LineBreakMode::TruncatingMiddle, u"ab…ij"},
        {4, LineBreakMode::TruncatingMiddle, u"ab…j"},
        {1, LineBreakMode::TruncatingTail, u"…"},
        {0.5, LineBreakMode::TruncatingHead, u"…"},
        {5, LineBreakMode::WordWrapping, u"abcdefghij"},
        {5, LineBreakMode::Clipping, u"abcdefghij"},
    };
    for (const Case& c : cases) {
        const QString result = StringDrawing::truncatedString(text, mono, c.characters * advance + 0.01, c.mode);
        EXPECT_EQ(result, QString::fromUtf16(c.expected)) << "width " << c.characters << " mode " << int(c.mode);
    }
    // A character outside the basic plane is never cut in half.
    const QString wide = QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("cdefgh");
    const QString cut = StringDrawing::truncatedString(wide, mono, 3.5 * advance, LineBreakMode::TruncatingTail);
    EXPECT_FALSE(cut.at(cut.size() - 2).isHighSurrogate());
}

TEST(FontsText, DrawInRectPutsTheFirstLineAtTheVisualTopInBothSpaces)
{
    const QVariantMap attributes = fontAttributes(Fonts::systemFontOfSize(16));
    const QRectF rect(0, 0, 120, 60);
    const QImage unflipped = render(QSize(120, 60), false, [&] { StringDrawing::drawInRect("Hg\nTy", rect, attributes); });
    const QImage flipped = render(QSize(120, 60), true, [&] { StringDrawing::drawInRect("Hg\nTy", rect, attributes); });
    const Ink ink = inkOf(unflipped);
    ASSERT_GE(ink.top, 0);
    EXPECT_LT(ink.top, 6);
    EXPECT_GT(ink.bottom, 20);  // the second line is below the first
    EXPECT_LT(ink.bottom, 45);
    // The same picture either way: upright, at the top.
    EXPECT_EQ(unflipped, flipped);

    // The "H" is upright: its crossbar is in the middle rows, the "g"'s tail below the "H".
    int hBottom = -1;
    for (int y = 0; y < 30; ++y)
        if (isDark(unflipped, ink.left, y))
            hBottom = y;
    EXPECT_GT(hBottom, ink.top + 8);

    // At a point: the point is the bottom left unflipped and the top left flipped.
    const QImage atPointUnflipped = render(QSize(120, 60), false, [&] { StringDrawing::drawAtPoint("Hg", {2, 2}, attributes); });
    const QImage atPointFlipped = render(QSize(120, 60), true, [&] { StringDrawing::drawAtPoint("Hg", {2, 2}, attributes); });
    EXPECT_GT(inkOf(atPointUnflipped).bottom, 50);
    EXPECT_LT(inkOf(atPointFlipped).top, 8);
}

TEST(FontsText, AlignmentAndClipping)
{
    QVariantMap attributes = fontAttributes(Fonts::systemFontOfSize(13));
    const QRectF rect(10, 10, 180, 30);
    struct Case {
        TextAlignment alignment;
        int minLeft, maxLeft, minRight, maxRight;
    };
    for (const Case& c : {Case{TextAlignment::Left, 10, 13, 0, 200}, Case{TextAlignment::Right, 0, 200, 185, 190},
                          Case{TextAlignment::Center, 75, 95, 105, 125}}) {
        attributes[AttributeName::ParagraphStyle] = StringDrawing::paragraphStyle(c.alignment);
        const QImage image = render(QSize(200, 50), true, [&] { StringDrawing::drawInRect("MMMM", rect, attributes); });
        const Ink ink = inkOf(image);
        EXPECT_GE(ink.left, c.minLeft) << int(c.alignment);
        EXPECT_LE(ink.left, c.maxLeft) << int(c.alignment);
        EXPECT_GE(ink.right, c.minRight) << int(c.alignment);
        EXPECT_LE(ink.right, c.maxRight) << int(c.alignment);
    }
    // Text that does not fit the rectangle's height is clipped to it.
    attributes[AttributeName::ParagraphStyle] = StringDrawing::paragraphStyle(TextAlignment::Left);
    const QImage clipped = render(QSize(200, 50), true, [&] {
        StringDrawing::drawInRect("MMMM\nMMMM\nMMMM", QRectF(0, 0, 100, 20), attributes);
    });
    EXPECT_LT(inkOf(clipped).bottom, 20);
}

// Justified text fills every line of a paragraph but its last.
TEST(FontsText, JustifiedLinesFillTheWidth)
{
    QVariantMap attributes = fontAttributes(Fonts::systemFontOfSize(13));
    attributes[AttributeName::ParagraphStyle] = StringDrawing::paragraphStyle(TextAlignment::Justified);
    const QString text = QStringLiteral("ab cd ef gh ij kl mn op qr st uv wx yz ab cd ef");
    const QImage image = render(QSize(200, 120), true, [&] { StringDrawing::drawInRect(text, QRectF(0, 0, 200, 120), attributes); });
    // The first line's ink reaches the right edge; the left-aligned twin's does not.
    auto firstLineRight = [](const QImage& picture) {
        int right = -1;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (isDark(picture, x, y)) right = std::max(right, x);
        return right;
    };
    attributes[AttributeName::ParagraphStyle] = StringDrawing::paragraphStyle(TextAlignment::Left);
    const QImage left = render(QSize(200, 120), true, [&] { StringDrawing::drawInRect(text, QRectF(0, 0, 200, 120), attributes); });
    EXPECT_GE(firstLineRight(image), 195);
    EXPECT_LT(firstLineRight(left), firstLineRight(image));
}

TEST(FontsText, BaselineOffsetLiftsGlyphs)
{
    const QFont font = Fonts::systemFontOfSize(16);
    QVariantMap plain = fontAttributes(font);
    QVariantMap lifted = plain;
    lifted[AttributeName::BaselineOffset] = 5.0;
    const qreal hWidth = StringDrawing::sizeWithAttributes("H", plain).width();
    for (const bool flipped : {false, true}) {
        for (const qreal offset : {0.0, 5.0}) {
            // "H" then "X" on one line: the X stands offset higher than the H.
            QVariantMap xAttributes = plain;
            xAttributes[AttributeName::BaselineOffset] = offset;
            MutableAttributedString text(QStringLiteral("H"), plain);
            text.append(QStringLiteral("X"), xAttributes);
            const QImage image = render(QSize(60, 60), flipped, [&] { text.drawAtPoint({0, 10}); });
            const Ink h = inkOf(image.copy(0, 0, int(hWidth) - 1, 60));
            const Ink x = inkOf(image.copy(int(std::ceil(hWidth)) + 1, 0, 30, 60));
            ASSERT_GE(h.bottom, 0);
            EXPECT_NEAR(h.bottom - x.bottom, offset, 1) << "flipped " << flipped;
        }
    }
    EXPECT_NEAR(AttributedString("X", lifted).size().height() - AttributedString("X", plain).size().height(), 5, 0.01);
}

TEST(FontsText, AttachmentsTakeTheImageSizeAndDrawOnTheBaseline)
{
    const QFont font = Fonts::systemFontOfSize(13);
    const QVariantMap attributes = fontAttributes(font);
    TextAttachment attachment;
    attachment.image = solidImage(QSize(30, 20), Qt::red);
    MutableAttributedString text(QStringLiteral("Ab "), attributes);
    text.appendAttributedString(AttributedString::attributedStringWithAttachment(attachment));
    text.append(QStringLiteral(" cd"), attributes);
    const qreal textWidth = StringDrawing::sizeWithAttributes("Ab  cd", attributes).width();
    const QSizeF size = text.size();
    EXPECT_NEAR(size.width(), textWidth + 30, 0.05);
    EXPECT_GE(size.height(), 20 + QFontMetricsF(font).descent() - 0.01);

    // A scaled attachment: bounds win over the image's size.
    TextAttachment scaled = attachment;
    scaled.bounds = QRectF(0, 0, 14, 14);
    EXPECT_NEAR(AttributedString::attributedStringWithAttachment(scaled).size().width(), 14, 0.05);

    for (const bool flipped : {false, true}) {
        const QImage image = render(QSize(120, 40), flipped, [&] { text.drawInRect(QRectF(0, 0, 120, 40)); });
        int redTop = -1, redBottom = -1, redLeft = 1000;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == QColor(Qt::red)) {
                    redTop = redTop < 0 ? y : redTop;
                    redBottom = y;
                    redLeft = std::min(redLeft, x);
                }
        EXPECT_EQ(redTop, 0) << "flipped " << flipped;
        EXPECT_EQ(redBottom, 19) << "flipped " << flipped;
        EXPECT_NEAR(redLeft, StringDrawing::sizeWithAttributes("Ab ", attributes).width(), 1.0);
    }
}

TEST(FontsText, MutableAttributedStringRuns)
{
    const QVariantMap black = fontAttributes(Fonts::systemFontOfSize(13));
    MutableAttributedString text(QStringLiteral("Hello"), black);
    text.append(QStringLiteral(" World"), black);
    ASSERT_EQ(text.runs().size(), 1);  // equal attributes make one run
    EXPECT_EQ(text.string(), QStringLiteral("Hello World"));

    text.addAttribute(AttributeName::ForegroundColor, QColor(Qt::red), 3, 5);
    ASSERT_EQ(text.runs().size(), 3);
    qint64 start = 0, length = 0;
    EXPECT_EQ(text.attributesAtIndex(4, &start, &length).value(AttributeName::ForegroundColor).value<QColor>(),
              QColor(Qt::red));
    EXPECT_EQ(start, 3);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(text.attribute(AttributeName::ForegroundColor, 8).value<QColor>(), QColor(Qt::black));
    EXPECT_TRUE(text.attribute(AttributeName::Font, 4).isValid());  // added, not replaced

    // Ranges beyond the end are clipped; removing brings the runs back together.
    text.removeAttribute(AttributeName::ForegroundColor, 0, 1000);
    EXPECT_EQ(text.runs().size(), 1);
    text.deleteCharacters(5, 100);
    EXPECT_EQ(text.string(), QStringLiteral("Hello"));
    EXPECT_EQ(text.attributedSubstring(1, 3).string(), QStringLiteral("ell"));
    EXPECT_TRUE(text.attributedSubstring(10, 3).isEmpty());
    text.insertAttributedString(AttributedString(QStringLiteral(">"), {}), 0);
    EXPECT_EQ(text.string(), QStringLiteral(">Hello"));
    EXPECT_EQ(text.runs().size(), 2);
}

TEST(FontsText, TextTableCellsSitSideBySide)
{
    const QFont font = Fonts::systemFontOfSize(13);
    auto table = std::make_shared<TextTable>();
    table->numberOfColumns = 2;
    auto cell = [&](int row, int column, const QString& content, qreal width) {
        TextTableBlock block;
        block.table = table;
        block.startingRow = row;
        block.startingColumn = column;
        block.width = width;
        ParagraphStyle style;
        style.textBlocks = {block};
        return AttributedString(content + "\n", {{AttributeName::Font, font},
                                                 {AttributeName::ParagraphStyle, QVariant::fromValue(style)}});
    };
    MutableAttributedString text(QStringLiteral("Title\n"), fontAttributes(font));
    text.appendAttributedString(cell(0, 0, "Born", 0));
    text.appendAttributedString(cell(0, 1, "1850", 0));
    text.appendAttributedString(cell(1, 0, "Died", 0));
    text.appendAttributedString(cell(1, 1, "1901", 60));
    const qreal line = Fonts::lineHeight(font);
    const QVariantMap attributes = fontAttributes(font);
    const qreal firstColumn = std::max(StringDrawing::sizeWithAttributes("Born", attributes).width(),
                                       StringDrawing::sizeWithAttributes("Died", attributes).width()) + 2;
    const QSizeF size = text.size();
    EXPECT_NEAR(size.width(), std::max(firstColumn + 62, StringDrawing::sizeWithAttributes("Title", attributes).width()),
                0.05);
    EXPECT_NEAR(size.height(), 3 * line + 4, 0.05);  // title, then two rows padded by 1 above and below

    const QImage image = render(QSize(200, 80), true, [&] { text.drawAtPoint({0, 0}); });
    // "1850" starts right of the first column on the second text row.
    const QImage secondRow = image.copy(0, int(line) + 2, 200, int(line));
    const Ink ink = inkOf(secondRow.copy(int(firstColumn) + 1, 0, 100, int(line)));
    EXPECT_GE(ink.left, 0);
    EXPECT_LT(ink.left, 4);
}

TEST(FontsText, ShadowsFallUnderText)
{
    const QVariantMap plain = fontAttributes(Fonts::boldSystemFontOfSize(20));
    QVariantMap withAttribute = plain;
    withAttribute[AttributeName::Shadow] = QVariant::fromValue(TextShadow{QSizeF(4, -4), 0, QColor(0, 0, 0, 255)});
    for (const bool flipped : {false, true}) {
        const Ink none = inkOf(render(QSize(80, 40), flipped, [&] { StringDrawing::drawInRect("I", {0, 0, 80, 40}, plain); }));
        const Ink attribute =
            inkOf(render(QSize(80, 40), flipped, [&] { StringDrawing::drawInRect("I", {0, 0, 80, 40}, withAttribute); }));
        const Ink context = inkOf(render(QSize(80, 40), flipped, [&] {
            Shadow shadow;
            shadow.setShadowOffset(QSizeF(4, -4));
            shadow.setShadowColor(Qt::black);
            shadow.set();
            StringDrawing::drawInRect("I", {0, 0, 80, 40}, plain);
        }));
        // Right and down by four points, the text itself where it was.
        for (const Ink& shadowed : {attribute, context}) {
            EXPECT_EQ(shadowed.top, none.top) << "flipped " << flipped;
            EXPECT_NEAR(shadowed.right - none.right, 4, 1) << "flipped " << flipped;
            EXPECT_NEAR(shadowed.bottom - none.bottom, 4, 1) << "flipped " << flipped;
        }
    }
}
