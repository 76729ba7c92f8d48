/*
 * Checks text measuring, text drawing and image conversion, using the system fonts and no stored
 * reference pictures. Drawing tests paint through render into a small image and then look for the
 * lowest row or leftmost column with pixels of a certain colour, so they compare positions and not
 * exact glyph shapes. Measured sizes are compared with the platform's own measure, with each other
 * and with what is really drawn. Image tests send a tiny picture through each conversion and feed
 * damaged data to the readers.
 */
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/StringDrawing.h"

#include "support/TestSupport.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <functional>

namespace StringImagesHelpersTestFile {

// The draw function gets no context, so it has to paint into the one that is current while the
// focus exists. The background is filled first, and callers choose it so that their colour tests
// can tell it from the text.
QImage render(const QSize& size, bool flipped, const QColor& background, const std::function<void()>& draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    {
        Platform::ImageFocus focus(image, flipped);
        draw();
        focus.image();
    }
    return image;
}

// The last row (from the top) with a pixel passing the test; -1 when none.
int lastRow(const QImage& image, const std::function<bool(QColor)>& test)
{
    // Rows are visited from top to bottom and each hit replaces the one before, so the lowest one
    // remains. Rows count from the top of the image whether or not the drawing was flipped.
    int last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixelColor(x, y)))
                last = y;
    return last;
}

// Columns form the outer loop, so the first dark pixel found is also the leftmost. The background
// has to be light, or column 0 would match at once; -1 means nothing dark was found.
int firstColumn(const QImage& image)
{
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                return x;
    return -1;
}

} // namespace StringImagesHelpersTestFile

using namespace StringImagesHelpersTestFile;

TEST(StringImagesHelpers, MeasuresLikeThePlatform)
{
    const QFont font = Platform::Fonts::systemFontOfSize(11);
    const QString text = QStringLiteral("Johann Sebastian Müller und Maria Elisabeth Schmidt");
    const QSizeF single = VLDrawing_StringDrawingHelper::sizeOfString(text, font);
    EXPECT_EQ(single, Platform::StringDrawing::sizeWithAttributes(text, {{Platform::AttributeName::Font, font}}));
    EXPECT_GT(single.width(), 100);
    // Half the natural width forces at least two lines, and the huge height keeps the constraint
    // from cutting any off.
    const QSizeF wrapped = VLDrawing_StringDrawingHelper::sizeOfString(text, font, QSizeF(single.width() / 2, 100000));
    EXPECT_LE(wrapped.width(), single.width() / 2);
    EXPECT_GE(wrapped.height(), 2 * single.height() - 0.01);
    // No width constraint: one line.
    EXPECT_EQ(VLDrawing_StringDrawingHelper::sizeOfString(text, font, QSizeF(0, 0)), single);
}

// The height-only measure answers what the full measure does, for strings
// that plainly fit, that wrap, that sit near the edge, and that it must lay
// out (line breaks, tabs, other scripts).
TEST(StringImagesHelpers, HeightOfStringEqualsTheMeasuredHeight)
{
    // The mix matters: a shortcut that estimates the height from the width could be right for
    // plain words and wrong for a line break, a tab or a word too long for its line.
    const QStringList strings = {
        QString(), QStringLiteral("Birth"), QStringLiteral("70 years"), QStringLiteral("Entry 123 of the parish books"),
        QStringLiteral("Åsa Öberg, Ängelholm"), QStringLiteral("first line\nsecond line"), QStringLiteral("tab\tinside"),
        QStringLiteral("東京都 千代田区"), QStringLiteral("Supercalifragilisticexpialidocious"),
    };
    for (const qreal size : {9.0, 11.0, 13.0}) {
        const QFont font = Platform::Fonts::systemFontOfSize(size);
        for (const QString& string : strings) {
            // The unwrapped width is measured first so that the widths below can sit just under,
            // on and just over the point where wrapping begins, where an estimate would most
            // likely go wrong.
            const qreal natural = VLDrawing_StringDrawingHelper::sizeOfString(string, font).width();
            for (const qreal width : {0.0, 8.0, 30.0, natural - 1, natural, natural + 1, natural * 1.05 + 2, 400.0}) {
                // Names the font size, text and width in a failure message, since one assertion
                // serves all combinations.
                SCOPED_TRACE(QStringLiteral("%1 pt, \"%2\" in %3").arg(size).arg(string).arg(width).toStdString());
                // The heights must be equal without tolerance, so callers can swap one measure for
                // the other and keep the same layout.
                EXPECT_EQ(VLDrawing_StringDrawingHelper::heightOfString(string, font, width),
                          VLDrawing_StringDrawingHelper::sizeOfString(string, font, QSizeF(width, 1000000)).height());
            }
        }
    }
}

TEST(StringImagesHelpers, AMaximumLineHeightPacksMeasuredAndDrawnLinesAlike)
{
    const QFont font = Platform::Fonts::systemFontOfSize(13);
    const QString text = QStringLiteral("Wilhelmine Friederike Charlotte von Hohenstein zu Rabenau");
    const QSizeF constraint(100, 100000);
    const QSizeF free = VLDrawing_StringDrawingHelper::sizeOfString(text, font, constraint);
    // The number before the constraint is the maximum line height; 10 is less than a line of this
    // 13 point font takes.
    const QSizeF packed = VLDrawing_StringDrawingHelper::sizeOfString(text, font, 10, constraint);
    EXPECT_EQ(VLDrawing_StringDrawingHelper::sizeOfString(text, font, 0, constraint), free); // 0: no maximum
    // Stops here if the text does not wrap enough, as the comparisons below mean something only
    // for several lines.
    ASSERT_GT(free.height(), 3 * 13);                                                          // several lines
    EXPECT_LT(packed.height(), free.height());
    // Packing changes the line distance, not the breaks, so the text may not become narrower.
    EXPECT_GE(packed.width(), free.width() - 0.01);

    // What is drawn ends where the measured packed text ends, not where the free one would.
    auto dark = [](QColor c) { return qGray(c.rgb()) < 128; };
    const QImage drawn = render(QSize(100, 120), true, Qt::white, [&] {
        VLDrawing_StringDrawingHelper::drawString(text, QRectF(0, 0, 100, 120), font, Qt::black, 0, 0, 10);
    });
    // Free text would run on below this row. The four extra rows leave some room between the
    // measured height and the lowest dark pixel.
    EXPECT_LE(lastRow(drawn, dark), packed.height() + 4);
    // Without a colour the text is black.
    const QImage plain = render(QSize(100, 20), true, Qt::white, [&] {
        VLDrawing_StringDrawingHelper::drawString(QStringLiteral("MMM"), QRectF(0, 0, 100, 20), font, 0, 4);
    });
    // The helper answers -1 when nothing matches, so 0 or more means that at least one nearly
    // black pixel was drawn.
    EXPECT_GE(lastRow(plain, [](QColor c) { return c.red() < 40 && c.blue() < 40; }), 0);
}

TEST(StringImagesHelpers, AlignmentCodesAndTruncation)
{
    const QFont font = Platform::Fonts::systemFontOfSize(13);
    struct Case {
        // Codes 0, 1 and 2 stand for left, centred and right. The bounds are ranges because the
        // text width depends on the system font: text 24 wide in the 200 wide box would start at
        // 88 when centred and at 176 on the right.
        int alignment;
        int minFirst, maxFirst;
    };
    for (const Case& c : {Case{0, 0, 2}, Case{1, 60, 95}, Case{2, 130, 185}}) {
        const QImage image = render(QSize(200, 20), false, Qt::white, [&] {
            VLDrawing_StringDrawingHelper::drawString("Mm", QRectF(0, 0, 200, 20), font, Qt::black, c.alignment, 0);
        });
        EXPECT_GE(firstColumn(image), c.minFirst) << c.alignment;
        EXPECT_LE(firstColumn(image), c.maxFirst) << c.alignment;
    }
    // Wrap code 5: one line cut in the middle; code 0 wraps to a second line.
    const QString text = QStringLiteral("Wilhelmine Friederike Charlotte von Hohenstein");
    // The box is 60 high and has room for more lines, so a single line can only come from the wrap
    // code, not from lack of space.
    const QImage middle = render(QSize(120, 60), true, Qt::white, [&] {
        VLDrawing_StringDrawingHelper::drawString(text, QRectF(0, 0, 120, 60), font, Qt::black, 0, 5);
    });
    const QImage wrapped = render(QSize(120, 60), true, Qt::white, [&] {
        VLDrawing_StringDrawingHelper::drawString(text, QRectF(0, 0, 120, 60), font, Qt::black, 0, 0);
    });
    auto dark = [](QColor c) { return qGray(c.rgb()) < 128; };
    // One line of 13 point text ends above row 18, while a second line reaches below row 20.
    EXPECT_LT(lastRow(middle, dark), 18);
    EXPECT_GT(lastRow(wrapped, dark), 20);
}

TEST(StringImagesHelpers, EmbossCopyLiesOnePointBelowTheText)
{
    const QFont font = Platform::Fonts::boldSystemFontOfSize(20);
    // Middle grey lies well away from both tests below, so neither the background nor most
    // softened glyph edges pass for text or for its copy.
    const QColor grey(128, 128, 128);
    auto nearBlack = [](QColor c) { return c.red() < 40; };
    auto nearWhite = [](QColor c) { return c.red() > 215; };
    // Below means lower in the image, so the copy has to move by +1 in y when flipped and by -1
    // when not.
    for (const bool flipped : {false, true}) {
        const QImage black = render(QSize(80, 30), flipped, grey, [&] {
            VLDrawing_StringDrawingHelper::drawBlackEmbossedString("H", QRectF(0, 0, 80, 30), font, 1, 5, 1.0, 1.0);
        });
        // The letter H has flat feet, which gives a clear bottom row to compare the copy with.
        const int textBottom = lastRow(black, nearBlack);
        // Rules out -1, the answer for no black pixel at all, before the row is used.
        ASSERT_GT(textBottom, 0);
        EXPECT_EQ(lastRow(black, nearWhite), textBottom + 1) << "flipped " << flipped;

        const QImage white = render(QSize(80, 30), flipped, grey, [&] {
            VLDrawing_StringDrawingHelper::drawWhiteEmbossedString("H", QRectF(0, 0, 80, 30), font, 1, 5, 1.0, 1.0);
        });
        // Here the colours are swapped and the copy is the black one. If nothing were drawn, the
        // sides would be -1 and 0, so an empty image cannot pass.
        EXPECT_EQ(lastRow(white, nearBlack), lastRow(white, nearWhite) + 1) << "flipped " << flipped;

        // Strength 0: no copy at all.
        const QImage plain = render(QSize(80, 30), flipped, grey, [&] {
            VLDrawing_StringDrawingHelper::drawBlackEmbossedString("H", QRectF(0, 0, 80, 30), font, 1, 5, 0.0, 1.0);
        });
        EXPECT_EQ(lastRow(plain, nearWhite), -1);
    }
    // A maximum line height cuts the lines of wrapped text closer together.
    const QFont small = Platform::Fonts::systemFontOfSize(13);
    auto dark = [](QColor c) { return c.red() < 100; };
    const QString text = QStringLiteral("one two three four five six");
    const QImage loose = render(QSize(60, 120), true, Qt::white, [&] {
        // The last argument is the maximum line height, where 0 again means none.
        VLDrawing_StringDrawingHelper::drawBlackEmbossedString(text, QRectF(0, 0, 60, 120), small, 0, 0, 0.5, 1.0, 0);
    });
    const QImage tight = render(QSize(60, 120), true, Qt::white, [&] {
        VLDrawing_StringDrawingHelper::drawBlackEmbossedString(text, QRectF(0, 0, 60, 120), small, 0, 0, 0.5, 1.0, 10);
    });
    // The saving grows with each line: if a line were naturally 16 high, three steps of 10 would
    // move the last line up by 18 rows.
    EXPECT_LT(lastRow(tight, dark), lastRow(loose, dark) - 10);
}

TEST(StringImagesHelpers, ImagesHelper)
{
    // Two pixels are enough: one partly transparent red and one fully transparent, so changes to
    // colour and to alpha show up separately.
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(255, 0, 0, 200));
    image.setPixelColor(1, 0, QColor(0, 0, 0, 0));
    EXPECT_EQ(VLDrawing_ImagesHelper::platformImageFromCGImage(VLDrawing_ImagesHelper::createImageRefFromPlattformImage(image)),
              image);

    const QImage colourised =
        VLDrawing_ImagesHelper::createColorizedImage(image, Qt::green).convertToFormat(QImage::Format_ARGB32);
    // Colourising replaces the colour and keeps the alpha, so the shape of the picture stays and
    // its transparent parts stay empty.
    EXPECT_EQ(colourised.pixelColor(0, 0).alpha(), 200);
    EXPECT_GT(colourised.pixelColor(0, 0).green(), 250);
    EXPECT_EQ(colourised.pixelColor(1, 0).alpha(), 0);

    const QImage turned =
        VLDrawing_ImagesHelper::createColorHueAdjustImage(image, 240).convertToFormat(QImage::Format_ARGB32);
    // On the colour circle red is at 0 and blue at 240 degrees, so the red pixel ends up blue.
    EXPECT_GT(turned.pixelColor(0, 0).blue(), 250);
    EXPECT_LT(turned.pixelColor(0, 0).red(), 5);

    // Preference data round trip; bad data gives no image.
    const QByteArray data = VLDrawing_ImagesHelper::dataForPreferencesFromPlatformImage(image);
    // Images of different formats are never equal in Qt, so the result is brought to the format of
    // the original before comparing.
    EXPECT_EQ(VLDrawing_ImagesHelper::platformImageFromDataFromPreferences(data).convertToFormat(QImage::Format_ARGB32),
              image);
    EXPECT_TRUE(VLDrawing_ImagesHelper::platformImageFromDataFromPreferences("garbage").isNull());

    // PNG data, as documents keep images: a round trip keeps every pixel;
    // nothing, damaged or other data reads as no image.
    const QByteArray png = VLDrawing_ImagesHelper::pngDataFromPlatformImage(image);
    // PNG data starts with the byte 89 hex and these letters; the escape ends by itself before P,
    // which is not a hex digit.
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(VLDrawing_ImagesHelper::platformImageFromPNGData(png).convertToFormat(QImage::Format_ARGB32), image);
    EXPECT_TRUE(VLDrawing_ImagesHelper::pngDataFromPlatformImage(QImage()).isEmpty());
    // The two pixel picture gives very little data, so a larger one is used for the damaged
    // samples.
    QImage large(64, 64, QImage::Format_RGB32);
    large.fill(Qt::darkCyan);
    const QByteArray largePNG = VLDrawing_ImagesHelper::pngDataFromPlatformImage(large);
    QByteArray scrambled = largePNG;
    // The first 40 bytes cover the 8 byte signature and the 25 byte header chunk, and the last 12
    // are the end chunk. Both ends still look like a PNG and only the part between is damaged. The
    // XOR value is not zero, so each byte it touches really changes.
    for (qsizetype i = 40; i < scrambled.size() - 12; ++i) scrambled[i] = char(scrambled[i] ^ 0x5a);
    QByteArray jpeg;
    {
        // The buffer is closed at the end of this block, before the bytes are used.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        large.save(&buffer, "JPEG");
    }
    // The JPEG is an intact picture, so refusing it shows that the reader insists on PNG and does
    // not accept whatever Qt can decode.
    const QByteArray unreadable[] = {QByteArray(), QByteArray("garbage"), largePNG.left(largePNG.size() / 2),
                                     largePNG.left(8), scrambled, jpeg};
    for (const QByteArray& data : unreadable)
        EXPECT_TRUE(VLDrawing_ImagesHelper::platformImageFromPNGData(data).isNull()) << data.size() << " bytes";

    // A framework image that is not there: the fallback, logged once.
    Platform::Images::clearCache();
    // The cache was cleared just before, so this call has to look for the image itself and log the
    // miss.
    EXPECT_EQ(VLDrawing_ImagesHelper::imageNamed("NotThereAtAll.png"), Platform::Images::fallbackImage());
    VLDrawing_ImagesHelper::imageNamed("NotThereAtAll.png");
    int lines = 0;
    for (const QString& line : Testing::capturedLog())
        lines += line == QStringLiteral("Image not found: NotThereAtAll.png") ? 1 : 0;
    // Two calls but one line: the second miss must stay silent, so an image asked for at each
    // redraw does not fill the log.
    EXPECT_EQ(lines, 1);
}
