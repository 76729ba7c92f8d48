/*
 * Checks rectangle arithmetic, the text forms of colours, colours kept in preferences and gradient
 * drawing, mostly against values worked out by hand. Colours travel out through
 * stringFromPlattformColor as #AARRGGBB text and back through plattformColorFromString, and the
 * same text is what UserDefaults holds for the named colours. The preference tests work on the
 * shared standard defaults, and CommonColorsHelper also keeps a colour cache, so the order of
 * setting, resetting and reading decides what they see. The drawing test paints into small images
 * and samples single pixels with some tolerance.
 */
#include "OrvantaCore/Drawing/CommonColorsHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_CGContextDrawingHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_CGContextPathHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_ColorsHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/GraphicsContext.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Colors = Platform::Colors;
using Platform::UserDefaults;

TEST(VLDrawing_GeometryHelper, FittedRectInBounds)
{
    // The smaller of the two ratios decides the scale and the rest is split evenly. For 50x200 in
    // 100x100 the ratios are 2 and 0.5, so the result is 25x100 with (100 - 25) / 2 = 37.5 on the
    // left. A size with a zero side has no usable ratio and gives an empty rectangle in the middle
    // of the bounds.
    struct Case {
        QRectF bounds;
        QSizeF size;
        QRectF fitted;
    } cases[] = {
        {{0, 0, 100, 100}, {200, 100}, {0, 25, 100, 50}},      // wide, shrunk to the width
        {{0, 0, 100, 100}, {50, 200}, {37.5, 0, 25, 100}},     // tall, shrunk to the height
        {{10, 20, 100, 50}, {40, 20}, {10, 20, 100, 50}},      // smaller: enlarged to the bounds
        {{0, 0, 100, 100}, {10, 20}, {25, 0, 50, 100}},        // smaller and tall: enlarged to the height
        {{0, 0, 64, 32}, {64, 64}, {16, 0, 32, 32}},           // a square in a wide box
        {{0, 0, 100, 100}, {0, 10}, {50, 50, 0, 0}},           // nothing to fit
    };
    for (const Case& c : cases)
        EXPECT_EQ(VLDrawing_GeometryHelper::fittedRectInBounds(c.bounds, c.size), c.fitted)
            << c.size.width() << "x" << c.size.height();
    // The form without enlarging keeps a size that fits, centred, and shrinks a larger one alike.
    EXPECT_EQ(VLDrawing_GeometryHelper::fittedRectInBoundsWithoutEnlarging(QRectF(10, 20, 100, 50), QSizeF(40, 20)),
              QRectF(40, 35, 40, 20));
    // Both sides must fit for the size to be kept; here only the height does, so 200x100 is halved
    // as in the enlarging form.
    EXPECT_EQ(VLDrawing_GeometryHelper::fittedRectInBoundsWithoutEnlarging(QRectF(0, 0, 100, 100), QSizeF(200, 100)),
              QRectF(0, 25, 100, 50));
}

TEST(VLDrawing_GeometryHelper, CentringScalingAndRounding)
{
    // The first rectangle is moved into the middle of the second and keeps its size: (400 - 132) /
    // 2 = 134 and (30 - 20) / 2 = 5.
    EXPECT_EQ(VLDrawing_GeometryHelper::centerRect(QRectF(0, 0, 132, 20), QRectF(0, 0, 400, 30)),
              QRectF(134, 5, 132, 20));
    EXPECT_EQ(VLDrawing_GeometryHelper::proportionallyScaleSize(QSizeF(300, 150), QSizeF(16, 16)), QSizeF(16, 8));
    // The target box is a limit for both sides, and a small size grows to it: the ratios are 12.8
    // and 6.4, and the smaller one turns 10x20 into 64x128.
    EXPECT_EQ(VLDrawing_GeometryHelper::proportionallyScaleSize(QSizeF(10, 20), QSizeF(128, 128)), QSizeF(64, 128));
    // A zero width leaves no proportion to keep, so the size comes back unchanged.
    EXPECT_EQ(VLDrawing_GeometryHelper::proportionallyScaleSize(QSizeF(0, 20), QSizeF(128, 128)), QSizeF(0, 20));
    EXPECT_EQ(VLDrawing_GeometryHelper::roundRect(QRectF(0.4, 0.6, 10.5, 9.49)), QRectF(0, 1, 11, 9));
    // The origin is multiplied along with the size, so the rectangle also moves away from the zero
    // point.
    EXPECT_EQ(VLDrawing_GeometryHelper::scaleRect(QRectF(1, 2, 3, 4), 2.5), QRectF(2.5, 5, 7.5, 10));
}

TEST(VLDrawing_ColorsHelper, StringFormsRoundTrip)
{
    // Alpha is the first byte of the text, not the last as in CSS: 0.5 * 255 = 127.5, which rounds
    // to 128, or 80 in hex.
    EXPECT_EQ(VLDrawing_ColorsHelper::stringFromPlattformColor(Colors::colorWithCalibratedRed(1, 0, 0, 0.5)),
              QStringLiteral("#80FF0000"));
    // Several components fall between two byte values, such as 0.35 * 255 = 89.25, so writing them
    // as text has to round.
    const QColor samples[] = {
        Colors::colorWithCalibratedWhite(0.35),
        Colors::colorWithCalibratedRed(0.1, 0.2, 0.3, 1),
        Colors::colorWithCalibratedRed(0.9, 0.05, 0.6, 0.25),
        Colors::clearColor(),
    };
    for (const QColor& c : samples) {
        const QString text = VLDrawing_ColorsHelper::stringFromPlattformColor(c);
        const QColor back = VLDrawing_ColorsHelper::plattformColorFromString(text);
        ASSERT_TRUE(back.isValid()) << text.toStdString();
        // The texts are compared rather than the colours, because QColor holds finer steps than
        // the eight bits written per component. Rounding may happen on the way out, but reading
        // and writing again must not shift the text any further.
        EXPECT_EQ(VLDrawing_ColorsHelper::stringFromPlattformColor(back), text);
        // One byte step is the most a component may move.
        EXPECT_NEAR(back.redF(), c.redF(), 1.0 / 255);
        EXPECT_NEAR(back.alphaF(), c.alphaF(), 1.0 / 255);
    }
    // The other forms it reads.
    struct Read {
        // Each input is read and written again, so one comparison covers all forms: 0.2, 0.4 and
        // 0.6 become 51, 102 and 153, which is 33, 66 and 99 in hex. Where the input has no alpha,
        // the colour is opaque.
        const char* text;
        QString stored;
    } reads[] = {
        {"#336699", "#FF336699"},
        {"  #ff336699 ", "#FF336699"},
        {"0.2 0.4 0.6 1", "#FF336699"},
        {"0.2 0.4 0.6", "#FF336699"},
        {"1 1 1 0", "#00FFFFFF"},
    };
    for (const Read& r : reads)
        EXPECT_EQ(VLDrawing_ColorsHelper::stringFromPlattformColor(
                      VLDrawing_ColorsHelper::plattformColorFromString(QString::fromUtf8(r.text))),
                  r.stored)
            << r.text;
    // An invalid colour gives a null string, which a caller can tell from one that is merely
    // empty.
    EXPECT_TRUE(VLDrawing_ColorsHelper::stringFromPlattformColor(QColor()).isNull());
}

TEST(VLDrawing_ColorsHelper, BadStringsGiveNoColourAndSayWhy)
{
    // Among these are wrong digit counts, a non-hex digit, a colour name, too few or too many
    // numbers, and numbers above 1, which are refused and not clamped.
    const char* bad[] = {"", "   ", "#12345", "#GG3366", "#FF33669900", "red", "0.2 0.4", "1 2 3 4", "0.1 x 0.3 1",
                         "0.1 0.2 0.3 0.4 0.5"};
    for (const char* text : bad) {
        // Declared inside the loop so that a message left by one string cannot pass for the
        // message of the next.
        QString problem;
        EXPECT_FALSE(VLDrawing_ColorsHelper::plattformColorFromString(QString::fromUtf8(text), &problem).isValid()) << text;
        EXPECT_FALSE(problem.isEmpty()) << text;
    }
    EXPECT_FALSE(VLDrawing_ColorsHelper::plattformColorFromString(QString()).isValid());
    // The old text shows that a successful read clears the message, so callers may reuse one
    // variable.
    QString problem = QStringLiteral("stale");
    EXPECT_TRUE(VLDrawing_ColorsHelper::plattformColorFromString(QStringLiteral("#336699"), &problem).isValid());
    EXPECT_TRUE(problem.isEmpty());
}

TEST(VLDrawing_ColorsHelper, WebFormsAndComponents)
{
    const QColor c = Colors::colorWithCalibratedRed(0.2, 0.4, 0.6, 0.5);
    // The web form has no place for alpha, so the 0.5 is dropped here, while the CSS form below
    // keeps it.
    EXPECT_EQ(VLDrawing_ColorsHelper::hexStringFromPlattformColor(c), QStringLiteral("#336699"));
    // The leading # may be left out, but four digits are refused even with it.
    EXPECT_EQ(VLDrawing_ColorsHelper::plattformColorFromHexString(QStringLiteral("336699")), QColor(0x33, 0x66, 0x99));
    EXPECT_FALSE(VLDrawing_ColorsHelper::plattformColorFromHexString(QStringLiteral("#3369")).isValid());
    EXPECT_EQ(VLDrawing_ColorsHelper::CSSRGBAStringFromPlattformColor(c), QStringLiteral("rgba(51, 102, 153, 0.5)"));
    const QColor css = VLDrawing_ColorsHelper::plattformColorFromCSSRGBAString(QStringLiteral("rgba(51, 102, 153, 0.5)"));
    EXPECT_EQ(css.red(), 51);
    // If alpha is held as a byte, 0.5 comes back as 128 / 255 = 0.50196, hence the tolerance.
    EXPECT_NEAR(css.alphaF(), 0.5, 0.003);
    EXPECT_FALSE(VLDrawing_ColorsHelper::plattformColorFromCSSRGBAString(QStringLiteral("rgba(300, 0, 0, 1)")).isValid());
    EXPECT_FALSE(VLDrawing_ColorsHelper::plattformColorFromCSSRGBAString(QStringLiteral("rgb(1,2)")).isValid());

    // Nines lie outside the range of a component, so a value that was not written would show up.
    qreal components[4] = {9, 9, 9, 9};
    EXPECT_TRUE(VLDrawing_ColorsHelper::getRGBAComponents(components, c));
    EXPECT_NEAR(components[0], 0.2, 0.001);
    EXPECT_NEAR(components[1], 0.4, 0.001);
    EXPECT_NEAR(components[2], 0.6, 0.001);
    EXPECT_NEAR(components[3], 0.5, 0.001);
    // Colours given in other models answer their red, green and blue too.
    EXPECT_TRUE(VLDrawing_ColorsHelper::getRGBAComponents(components, QColor::fromCmykF(0, 1, 1, 0)));
    EXPECT_NEAR(components[0], 1, 0.001);
    EXPECT_NEAR(components[1], 0, 0.001);
    EXPECT_NEAR(components[3], 1, 0.001);
    // Failure still writes the array: red and alpha were 1 after the previous call and must now be
    // 0, so no old colour is left behind.
    EXPECT_FALSE(VLDrawing_ColorsHelper::getRGBAComponents(components, QColor()));
    EXPECT_EQ(components[0], 0);
    EXPECT_EQ(components[3], 0);
}

TEST(VLDrawing_ColorsHelper, GreyOfABrightness)
{
    // The expected bytes are the clamped value times 255, rounded: 0.35 gives 89.25 and so 89, 0.4
    // gives 102. A brightness that is not a number counts as 0 and leaves the alpha as given.
    const struct {
        qreal brightness, alpha;
        int grey, alphaByte;
    } cases[] = {
        {0.35, 1, 89, 255}, {0, 0.4, 0, 102}, {1, 1, 255, 255},
        {1.7, -0.2, 255, 0}, {std::nan(""), 0.5, 0, 128}, // out of range: clamped
    };
    for (const auto& c : cases) {
        const QColor grey = VLDrawing_ColorsHelper::plattformColorBrightness(c.brightness, c.alpha);
        EXPECT_EQ(grey.rgba(), qRgba(c.grey, c.grey, c.grey, c.alphaByte)) << c.brightness << " " << c.alpha;
    }
}

TEST(VLDrawing_ColorsHelper, ColourFromPreferences)
{
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    // This needs defaults without a value for the key, so it has to come before the first
    // setObject.
    EXPECT_FALSE(VLDrawing_ColorsHelper::plattformColorForNameFromPreferences(QStringLiteral("editFunctionTintColor")).isValid());
    defaults->setObject(QStringLiteral("#FF336699"), QStringLiteral("editFunctionTintColor"));
    EXPECT_EQ(VLDrawing_ColorsHelper::plattformColorForNameFromPreferences(QStringLiteral("editFunctionTintColor")),
              QColor(0x33, 0x66, 0x99));
    defaults->setObject(QStringLiteral("not a colour"), QStringLiteral("editFunctionTintColor"));
    EXPECT_FALSE(VLDrawing_ColorsHelper::plattformColorForNameFromPreferences(QStringLiteral("editFunctionTintColor")).isValid());
    // The log names the key, so a bad setting can be found although the caller just gets an
    // invalid colour.
    EXPECT_TRUE(Testing::logContains(QStringLiteral("editFunctionTintColor")));
    // A stored value of another type than text is treated like an unreadable one.
    defaults->setInteger(7, QStringLiteral("editFunctionTintColor"));
    EXPECT_FALSE(VLDrawing_ColorsHelper::plattformColorForNameFromPreferences(QStringLiteral("editFunctionTintColor")).isValid());
}

TEST(CommonColorsHelper, StandardColoursOverwriteAndCache)
{
    // The cache outlives a single test, so a colour read earlier could otherwise answer here in
    // place of the settings.
    CommonColorsHelper::resetColorCache();
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    // Without settings the standard colours are read, distinct from each other.
    const QColor man = CommonColorsHelper::manColor();
    EXPECT_EQ(man, CommonColorsHelper::standardColorForKey(QStringLiteral("manColor")));
    EXPECT_NE(man, CommonColorsHelper::womanColor());
    EXPECT_NE(man, CommonColorsHelper::childColor());
    // Only the dominant component is checked, so the exact shades can change without touching this
    // test.
    EXPECT_GT(Colors::blueComponent(man), Colors::redComponent(man));
    EXPECT_GT(Colors::redComponent(CommonColorsHelper::womanColor()), Colors::blueComponent(CommonColorsHelper::womanColor()));
    EXPECT_GT(Colors::greenComponent(CommonColorsHelper::childColor()), Colors::redComponent(CommonColorsHelper::childColor()));

    // Only the absent ones are written...
    defaults->setObject(QStringLiteral("#FF000000"), QStringLiteral("manColor"));
    CommonColorsHelper::setStandardColorsOverwritingExistingColors(false);
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("manColor")), QStringLiteral("#FF000000"));
    for (const char* key : {"womanColor", "childColor", "editFunctionTintColor", "chartsFunctionTintColor",
                            "reportsFunctionTintColor", "exportFunctionTintColor"})
        EXPECT_EQ(defaults->stringForKey(QString::fromUtf8(key)),
                  VLDrawing_ColorsHelper::stringFromPlattformColor(CommonColorsHelper::standardColorForKey(QString::fromUtf8(key))))
            << key;
    // No explicit reset was made, yet the black set above is answered and not the standard colour
    // read at the start.
    EXPECT_EQ(CommonColorsHelper::manColor(), QColor(Qt::black));

    // ...the cache holds until it is reset...
    defaults->setObject(QStringLiteral("#FF0000FF"), QStringLiteral("manColor"));
    // The stored text is blue by now, so black can only come from the cache; a direct change of
    // the defaults does not reach it.
    EXPECT_EQ(CommonColorsHelper::manColor(), QColor(Qt::black));
    CommonColorsHelper::resetColorCache();
    EXPECT_EQ(CommonColorsHelper::manColor(), QColor(Qt::blue));

    // ...and overwriting puts every standard colour back.
    CommonColorsHelper::setStandardColorsOverwritingExistingColors(true);
    // The cache held blue a moment ago and was not reset by hand, so overwriting must also renew
    // what is cached.
    EXPECT_EQ(CommonColorsHelper::manColor(), CommonColorsHelper::standardColorForKey(QStringLiteral("manColor")));
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("manColor")),
              VLDrawing_ColorsHelper::stringFromPlattformColor(CommonColorsHelper::standardColorForKey(QStringLiteral("manColor"))));
    // Leaves no cached colours to later tests.
    CommonColorsHelper::resetColorCache();
}

// A rounded box clipped, then filled with a vertical gradient from its
// bottom (start colour) to its top, in an unflipped image.
TEST(VLDrawing_CGContextDrawingHelper, GradientInsideARoundedRectPath)
{
    Platform::ImageFocus focus(QSize(40, 40));
    const QRectF box(0, 0, 40, 40);
    // The clip has to be set before the gradient is drawn, since it limits only later drawing;
    // without it the corners would be coloured too.
    VLDrawing_CGContextPathHelper::roundRectPath(box, 10).addClip();
    VLDrawing_CGContextDrawingHelper::drawGradientFromPoint(QPointF(0, 0), QPointF(0, 40), Colors::redColor(),
                                                            Colors::blueColor());
    const QImage image = focus.image();
    // Drawing counts y upwards here while image rows count from the top, so y = 0 lands in row 39.
    // Pixel centres lie half a point inside the ends, at 0.5 / 40 of the way, so the end colours
    // are nearly but not quite pure.
    EXPECT_GT(image.pixelColor(20, 39).red(), 240);  // bottom
    EXPECT_GT(image.pixelColor(20, 0).blue(), 240);  // top
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);    // rounded corner
    EXPECT_EQ(image.pixelColor(39, 39).alpha(), 0);

    // A radius larger than the box is clamped to half its shorter side.
    Platform::BezierPath capsule;
    VLDrawing_CGContextPathHelper::appendRoundRectPathInCGContext(capsule, QRectF(0, 0, 100, 20), 50);
    EXPECT_EQ(capsule.bounds(), QRectF(0, 0, 100, 20));
    // With the radius cut from 50 to 10, the corner is centred on (10, 10). The point (1, 1) is
    // about 12.7 away from it and so outside the curve.
    EXPECT_FALSE(capsule.containsPoint({1, 1}));

    // Three colours at given locations; a given context need not be current.
    QImage other(30, 4, QImage::Format_ARGB32_Premultiplied);
    other.fill(Qt::transparent);
    {
        // The inner block ends the painter and both contexts before the pixels are read.
        QPainter painter(&other);
        Platform::GraphicsContext context(&painter, true, 4);
        // If the gradient went to the current context and not the one passed in, it would land in
        // this image and the other would stay transparent.
        Platform::ImageFocus unrelated(QSize(2, 2)); // the current one now
        VLDrawing_CGContextDrawingHelper::drawGradientFromPoint(
            QPointF(0, 0), QPointF(30, 0), {Colors::redColor(), Colors::greenColor(), Colors::blueColor()},
            {0.0, 0.5, 1.0}, &context);
    }
    // The centre of pixel 15 is at 15.5 / 30, just past the middle stop, so a little blue is
    // already mixed into the green.
    EXPECT_GT(other.pixelColor(15, 2).green(), 230);
    EXPECT_GT(other.pixelColor(0, 2).red(), 240);
}
