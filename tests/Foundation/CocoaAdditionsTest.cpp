/*
 * Checks helper functions that add behaviour to colours, attributed strings, strings, images,
 * paths, gradients and windows. Most helpers are free functions handed their subject, so the tests
 * compare returned values with literals or with the platform's own measurements. Drawing helpers
 * paint into an off-screen image whose pixels are then read back, for flipped and unflipped
 * coordinates alike. The window tests build small trees of windows, sheets and views, and watch
 * how a tint is looked up and how its change is announced. Pixel and font checks use tolerances or
 * lower bounds where rasterising may differ.
 */
#include "Classes/Foundation/CocoaAdditions.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/StringDrawing.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFont>
#include <gtest/gtest.h>

using namespace Platform;

namespace CocoaAdditionsTestSupport {

// The size is set in pixels, not points, so the metrics do not depend on the screen's resolution.
QFont helvetica(int size)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(size);
    return font;
}

// Each call builds a new map. The tests can still compare fonts from two calls, because fonts
// compare by value.
QVariantMap textAttributes()
{
    return {{AttributeName::Font, helvetica(13)}};
}

// Components compared at 8-bit precision (QColor keeps 16 bits).
void expectRgba(const QColor& color, qreal r, qreal g, qreal b, qreal a)
{
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_TRUE(color.isValid());
    // The tolerance is one 8-bit step, about 0.0039, so rounding to 8 or 16 bits passes but a
    // neighbouring shade two steps away does not.
    EXPECT_NEAR(color.redF(), r, 1.0 / 255);
    EXPECT_NEAR(color.greenF(), g, 1.0 / 255);
    EXPECT_NEAR(color.blueF(), b, 1.0 / 255);
    EXPECT_NEAR(color.alphaF(), a, 1.0 / 255);
}

} // namespace CocoaAdditionsTestSupport

using namespace CocoaAdditionsTestSupport;

// ---------------------------------------------------------------- colours

TEST(CocoaAdditions, ColourConversionsTakeTheWhiteOfAGreyAndTheComponentsOfAColour)
{
    // A grey has one white value, which must appear in all three channels, while alpha 0.5 is
    // carried over separately.
    const QColor grey = Colors::colorWithCalibratedWhite(0.4, 0.5);
    expectRgba(NSColorAdditions::ciColor(grey), 0.4, 0.4, 0.4, 0.5);
    expectRgba(NSColorAdditions::cgColor(grey), 0.4, 0.4, 0.4, 0.5);

    const QColor colour = Colors::colorWithCalibratedRed(0.9, 0.2, 0.1, 0.75);
    expectRgba(NSColorAdditions::ciColor(colour), 0.9, 0.2, 0.1, 0.75);
    expectRgba(NSColorAdditions::cgColor(colour), 0.9, 0.2, 0.1, 0.75);

    // An invalid colour stays invalid; it does not turn into black.
    EXPECT_FALSE(NSColorAdditions::ciColor(QColor()).isValid());
}

// ---------------------------------------------------------------- attributed strings

TEST(CocoaAdditions, AppendingTruncatesOnlyStringsLongerThanTheMaximum)
{
    // The expected text leaves out the ">" that every case starts with.
    struct Case {
        QString string;
        qint64 max;
        bool lineBreak;
        QString expected;
    };
    // The rows sit on both sides of the limit for a string of 6 characters. The maximum counts
    // only the characters kept, not the dots: with 5 the result "abcde..." has 8 characters and is
    // longer than the input. The last row shows that an empty string still gets its line break.
    const Case cases[] = {
        {QStringLiteral("abcdef"), 3, false, QStringLiteral("abc...")},
        {QStringLiteral("abcdef"), 5, false, QStringLiteral("abcde...")},
        {QStringLiteral("abcdef"), 6, false, QStringLiteral("abcdef")},
        {QStringLiteral("abcdef"), 7, false, QStringLiteral("abcdef")},
        {QStringLiteral("abcdef"), 3, true, QStringLiteral("abc...\n")},
        {QStringLiteral(""), 0, true, QStringLiteral("\n")},
    };
    for (const Case& c : cases) {
        // Starting with one character shows that existing text stays in front, and gives the
        // attribute check below a valid last index.
        MutableAttributedString text(QStringLiteral(">"));
        NSMutableAttributedStringAdditions::appendString(text, c.string, textAttributes(), c.lineBreak, c.max);
        EXPECT_EQ(text.string(), QStringLiteral(">") + c.expected) << c.string.toStdString() << " max " << c.max;
        // The last character is a letter, a dot or a line feed depending on the row, so the given
        // attributes must cover the added dots and line break too.
        EXPECT_EQ(text.attribute(AttributeName::Font, text.length() - 1), textAttributes().value(AttributeName::Font));
    }
}

TEST(CocoaAdditions, AppendingANullStringChangesNothing)
{
    // Null differs from empty here: the empty string above still brought a line break, while a
    // null one adds nothing even when a break is asked for.
    MutableAttributedString text(QStringLiteral("kept"));
    NSMutableAttributedStringAdditions::appendString(text, QString(), textAttributes());
    NSMutableAttributedStringAdditions::appendString(text, QString(), textAttributes(), true);
    NSMutableAttributedStringAdditions::appendString(text, QString(), textAttributes(), true, 2);
    // Comparing whole attributed strings also catches a stray attribute put on the old text.
    EXPECT_EQ(text, MutableAttributedString(QStringLiteral("kept")));
}

TEST(CocoaAdditions, TableCellsAreParagraphsOfTheirOwnBlock)
{
    MutableAttributedString text;
    // Creating the table adds no characters. The text grows only when cells are inserted, which is
    // why it is still empty below.
    const auto table = NSMutableAttributedStringAdditions::insertNewTableWithColumns(text, 2);
    EXPECT_EQ(table->numberOfColumns, 2);
    EXPECT_TRUE(text.isEmpty());

    // The column comes before the row in these numbers, and the last one is the width. The second
    // cell's 1, 0, 1, 2, 0 therefore reads as column 1, row 0, row span 2 and width 0.
    const TextTableBlock first = NSMutableAttributedStringAdditions::insertTableCellInTable(
        text, table, 0, 0, 1, 1, 120, QStringLiteral("Name"), textAttributes());
    // Despite its name this string carries only a red foreground and no font, so a font found on
    // it later must come from the given attributes.
    AttributedString bold(QStringLiteral("Anna"), {{AttributeName::ForegroundColor, QColor(Qt::red)}});
    const TextTableBlock second =
        NSMutableAttributedStringAdditions::insertTableCellInTable(text, table, 1, 0, 1, 2, 0, bold, textAttributes());
    // Null content still returns a block with its position set, but puts neither text nor a line
    // feed into the string.
    const TextTableBlock empty = NSMutableAttributedStringAdditions::insertTableCellInTable(
        text, table, 0, 1, 1, 1, 0, QString(), textAttributes());
    NSMutableAttributedStringAdditions::closeTable(text, table);

    // The offsets used below follow from this text: "Name" is 0 to 3 with its line feed at 4,
    // "Anna" is 5 to 8 with its line feed at 9.
    EXPECT_EQ(text.string(), QStringLiteral("Name\nAnna\n"));
    EXPECT_EQ(first.width, 120);
    EXPECT_EQ(first.padding, 1.0);
    EXPECT_EQ(first.borderWidth, 0);
    EXPECT_EQ(second.width, 0);
    EXPECT_EQ(second.startingColumn, 1);
    EXPECT_EQ(second.rowSpan, 2);
    EXPECT_EQ(empty.startingRow, 1);
    EXPECT_EQ(second.table, table);

    // The content keeps its own attributes under the given ones; the line feed takes the given ones.
    EXPECT_EQ(text.attribute(AttributeName::ForegroundColor, 5), QVariant(QColor(Qt::red)));
    // Index 9 is the line feed after "Anna", which is not part of the content passed in.
    EXPECT_EQ(text.attribute(AttributeName::Font, 9), textAttributes().value(AttributeName::Font));
    const auto styleAt = [&](qint64 i) { return text.attribute(AttributeName::ParagraphStyle, i).value<ParagraphStyle>(); };
    ASSERT_EQ(styleAt(0).textBlocks.size(), 1);
    // Index 4 is the line feed that ends the first cell. It has to carry that cell's block, as a
    // paragraph includes its terminator.
    EXPECT_EQ(styleAt(4).textBlocks.first().startingColumn, 0);
    ASSERT_EQ(styleAt(9).textBlocks.size(), 1);
    EXPECT_EQ(styleAt(9).textBlocks.first().startingColumn, 1);
}

// ---------------------------------------------------------------- strings

TEST(CocoaAdditions, MeasuresHeightsInLinesOfTheWidthAndWidthsPlusOnePoint)
{
    const QString line = QStringLiteral("Anna Maria Lindqvist");
    // Ten copies of 20 characters with 9 spaces between them make 209 characters, far too many for
    // one line of width 150.
    const QString paragraph = QStringList(10, line).join(u' ');
    const QVariantMap attributes = textAttributes();

    // A width of 1000 is ample for 20 characters at 13 pixels, so nothing wraps and the height
    // must equal the plain single-line height.
    const float oneLine = NSStringAdditions::heightOfStringWhenDrawingWithWidth(line, 1000, attributes);
    EXPECT_FLOAT_EQ(oneLine, float(StringDrawing::sizeWithAttributes(line, attributes).height()));
    const float wrapped = NSStringAdditions::heightOfStringWhenDrawingWithWidth(paragraph, 150, attributes);
    // Only a lower bound is checked, since the exact number of lines depends on the font that is
    // installed.
    EXPECT_GT(wrapped, 5 * oneLine);
    // The plain and the attributed string must measure the same height; the attributed one brings
    // its font along instead of receiving it as an argument.
    EXPECT_DOUBLE_EQ(NSAttributedStringAdditions::heightWhenDrawingWithWidth(AttributedString(paragraph, attributes), 150),
                     double(wrapped));

    EXPECT_FLOAT_EQ(NSStringAdditions::widthOfStringWithAttributes(line, attributes),
                    float(StringDrawing::sizeWithAttributes(line, attributes).width() + 1));
    // No text measures 0 wide, so only the extra point is left: 0 + 1 = 1.
    EXPECT_FLOAT_EQ(NSStringAdditions::widthOfStringWithAttributes(QString(), attributes), 1.0f);
}

TEST(CocoaAdditions, ConformsWithCharacterSetCountsEveryUnit)
{
    const auto digits = [](QChar c) { return c.isDigit(); };
    // With no characters nothing can fail the test, so the answer is true even for a set that
    // contains nothing, as the next line shows.
    EXPECT_TRUE(NSStringAdditions::conformsWithCharacterSet(QString(), digits));
    EXPECT_TRUE(NSStringAdditions::conformsWithCharacterSet(QString(), [](QChar) { return false; }));
    EXPECT_TRUE(NSStringAdditions::conformsWithCharacterSet(QStringLiteral("1850"), digits));
    // The letter stands once at the end and once at the start, so looking at only one end of the
    // string would not be enough.
    EXPECT_FALSE(NSStringAdditions::conformsWithCharacterSet(QStringLiteral("1850a"), digits));
    EXPECT_FALSE(NSStringAdditions::conformsWithCharacterSet(QStringLiteral("a1850"), digits));
}

TEST(CocoaAdditions, EventTextsComeFromTheEventStringsTableElseTheKeyItself)
{
    struct Case {
        const char* key;
        const char* text;
    };
    // The rows cover a key that is found, an unknown key, a key that must not be looked up in
    // another table, and the empty key. In the last three the result equals the key, so a missing
    // text stays visible.
    const Case cases[] = {
        {"_FamilyEvent_Marriage", "Marriage"},
        {"_PersonEvent_NoSuchEvent", "_PersonEvent_NoSuchEvent"},
        // A text of another table is not taken.
        {"_ProgressWindow_Title", "_ProgressWindow_Title"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NSStringAdditions::localizedStringFromEventsStringTable(QString::fromLatin1(c.key)), QString::fromLatin1(c.text))
            << c.key;
}

TEST(CocoaAdditions, QueryStringsComeOutAsOneCorrectlyEncodedComponent)
{
    // Inputs are UTF-16 literals; the results are plain ASCII because everything else is escaped.
    // Ö is U+00D6, the UTF-8 bytes C3 96, and so becomes %c3%96. Hex digits come out in lower case
    // even when the input had %2F. A percent sign that starts no valid escape, as in "50%",
    // becomes %25.
    const struct {
        const char16_t* input;
        const char* expected;
    } cases[] = {
        {u"Anna & Per/Ölund 50%", "Anna%20%26%20Per%2f%c3%96lund%2050%25"},
        {u"a+b=c?d#e", "a%2bb%3dc%3fd%23e"},
        {u"Smith%2FJones", "Smith%2fJones"},         // an escaped slash is decoded, then encoded again
        {u"caf%C3%A9 %26 more", "caf%c3%a9%20%26%20more"},
        {u"100%FF", "100%25FF"},                     // no UTF-8 behind the escape: taken literally
        {u"plain-text_1.2~", "plain-text_1.2~"},
        {u"", ""},
    };
    for (const auto& c : cases) {
        const QString input = QString::fromUtf16(c.input);
        const QString encoded = NSStringAdditions::stringByReplacingCharactersNotAllowedInURLQueryString(input);
        EXPECT_EQ(encoded, QString::fromLatin1(c.expected)) << input.toStdString();
        // The component reads back as the decoded text.
        if (!input.contains(u'%')) {
            // Inputs with a percent sign are left out because they may be decoded first:
            // "Smith%2FJones" reads back as "Smith/Jones", not as the input.
            EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(encoded.toLatin1())), input);
        }
    }
}

// ---------------------------------------------------------------- images

TEST(CocoaAdditions, ImageVariantsWithNothingToChangeAreCopies)
{
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 40, 40));
    const QImage same = NSImageAdditions::imageByApplyingHue(image, 0);
    EXPECT_EQ(same, image);
    // QImage copies share their pixels until one is written, so equal content alone would not
    // prove a copy. Different data addresses do.
    EXPECT_NE(same.constBits(), image.constBits());
    // An invalid colour means no tint, and the caller still gets an image of its own.
    const QImage untinted = NSImageAdditions::imageTintedWithColor(image, QColor());
    EXPECT_EQ(untinted, image);
    EXPECT_NE(untinted.constBits(), image.constBits());

    // The fill is a red with hue 0, so a turn of 120 degrees lands on green. The size has to be
    // right before pixel (4, 4) is read.
    const QImage shifted = NSImageAdditions::imageByApplyingHue(image, 120);
    ASSERT_EQ(shifted.size(), image.size());
    EXPECT_GT(QColor(shifted.pixel(4, 4)).green(), QColor(shifted.pixel(4, 4)).red());

    // The proportions are not kept: a square of 8 by 8 is stretched to exactly 16 by 4.
    const QImage scaled = NSImageAdditions::scaledImageWithSize(image, QSizeF(16, 4));
    EXPECT_EQ(scaled.size(), QSize(16, 4));
}

// ---------------------------------------------------------------- paths

TEST(CocoaAdditions, GlyphOutlinesAreUprightInAFlippedSpaceFromTheOrigin)
{
    // At 100 pixels the strokes of the T are thick enough for probes placed 3 units inside the
    // bounds.
    const BezierPath path = NSBezierPathAdditions::bezierPathForString(QStringLiteral("T"), helvetica(100));
    ASSERT_FALSE(path.isEmpty());
    const QRectF bounds = path.bounds();
    EXPECT_NEAR(bounds.left(), 0, 0.5);
    EXPECT_NEAR(bounds.top(), 0, 0.5);
    EXPECT_GT(bounds.height(), 50);
    // y runs down: the bar of the T is at the top, its bottom corners are empty.
    EXPECT_TRUE(path.containsPoint(QPointF(bounds.left() + 3, bounds.top() + 3)));
    // Below the bar only the stem is filled. The left bottom corner is therefore empty while the
    // bottom centre is not; an upside-down glyph would fail here.
    EXPECT_FALSE(path.containsPoint(QPointF(bounds.left() + 3, bounds.bottom() - 3)));
    EXPECT_TRUE(path.containsPoint(QPointF(bounds.center().x(), bounds.bottom() - 3)));

    EXPECT_TRUE(NSBezierPathAdditions::bezierPathForString(QString(), helvetica(12)).isEmpty());
}

// ---------------------------------------------------------------- bar gradient

namespace CocoaAdditionsTestSupport {
// Paints one bar over a whole 60 by 40 image. The focus must exist before the fill, as the
// gradient function gets no target and draws into the current context. Pixels nobody paints stay
// transparent, which the tests without a base colour rely on.
QImage bar(bool flipped, const QColor& base, qreal reflection, bool topShadow, bool topLine, bool bottomLine)
{
    ImageFocus focus(QSize(60, 40), flipped);
    NSGradientAdditions::fillRect(QRectF(0, 0, 60, 40), base, reflection, topShadow, topLine, bottomLine);
    return focus.image();
}
} // namespace CocoaAdditionsTestSupport

TEST(CocoaAdditions, BarGradientIsLightAtTheVisualTopInBothSpaces)
{
    const QColor base = Colors::colorWithCalibratedRed(0.2, 0.4, 0.7);
    // For the blue channel the start is 0.7 + 0.3 × 0.3 = 0.79 and the end 0.7 × 0.75 = 0.525. The
    // gap of about 0.27 is far wider than the 0.03 tolerance, so a gradient running the wrong way
    // cannot pass.
    const QColor start = Colors::blendedColorWithFraction(base, 0.3, Colors::whiteColor());
    const QColor end = Colors::blendedColorWithFraction(base, 0.25, Colors::blackColor());
    for (bool flipped : {false, true}) {
        const QImage image = bar(flipped, base, 0, false, false, false);
        // Image rows run top-down whatever the space.
        const QColor top = image.pixelColor(30, 0), bottom = image.pixelColor(30, 39);
        EXPECT_NEAR(top.blueF(), start.blueF(), 0.03) << flipped;
        EXPECT_NEAR(bottom.blueF(), end.blueF(), 0.03) << flipped;
        EXPECT_GT(top.lightness(), bottom.lightness());

        // The top shadow darkens the top 4 points; the reflection lightens the top half only.
        const QImage shadowed = bar(flipped, base, 0, true, false, false);
        EXPECT_LT(shadowed.pixelColor(30, 0).lightness(), top.lightness()) << flipped;
        // Row 30 lies well below the shadow and must stay nearly the same; up to 4 lightness
        // levels of 255 are allowed.
        EXPECT_NEAR(shadowed.pixelColor(30, 30).lightness(), image.pixelColor(30, 30).lightness(), 4) << flipped;
        const QImage reflected = bar(flipped, base, 0.5, false, false, false);
        // Of the 40 rows, 15 is in the upper half and 30 in the lower, so one must get lighter and
        // the other stay exactly equal.
        EXPECT_GT(reflected.pixelColor(30, 15).lightness(), image.pixelColor(30, 15).lightness()) << flipped;
        EXPECT_EQ(reflected.pixelColor(30, 30), image.pixelColor(30, 30)) << flipped;
    }
}

TEST(CocoaAdditions, EmbossedTextIsBlackOverAWhiteHighlightOnAPaintedBar)
{
    for (bool flipped : {false, true}) {
        ImageFocus focus(QSize(240, 28), flipped);
        // The text goes on top of this bar, so the bar has to be painted first.
        NSGradientAdditions::fillRect(QRectF(0, 0, 240, 28), Colors::colorWithCalibratedWhite(0.75), 0.4, true, true, true);
        NSStringAdditions::drawWithEmbossEffectInRect(QStringLiteral("Family of Anna Lindqvist"), QRectF(0, 0, 240, 20),
                                                      helvetica(15), 1.0);
        const QImage image = focus.image();
        // The bar's base grey of 0.75 is about 191 of 255. The limits 40 and 245 pick out pixels
        // far from it on either side, for the black text and the white highlight.
        int dark = 0, light = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int l = image.pixelColor(x, y).lightness();
                // The comparison counts as 0 or 1, so each sum is a number of pixels.
                dark += l < 40;
                light += l > 245;
            }
        }
        EXPECT_GT(dark, 50) << flipped;
        EXPECT_GT(light, 20) << flipped;
    }
}

TEST(CocoaAdditions, BarWithoutABaseColourPaintsOnlyTheLinesAskedFor)
{
    for (bool flipped : {false, true}) {
        // Reflection, shadow and both lines are all requested. Row 0 must show the same alpha of
        // about 0.3 as row 39, so the shadow adds nothing noticeable without a base colour.
        const QImage both = bar(flipped, QColor(), 1, true, true, true);
        EXPECT_EQ(both.pixelColor(30, 20).alpha(), 0) << flipped;
        EXPECT_NEAR(both.pixelColor(30, 0).alphaF(), 0.3, 0.02) << flipped;
        EXPECT_NEAR(both.pixelColor(30, 39).alphaF(), 0.3, 0.02) << flipped;

        // Each line has its own switch: asking for the bottom one leaves the top row fully
        // transparent, in flipped space too.
        const QImage bottomOnly = bar(flipped, QColor(), 0, false, false, true);
        EXPECT_EQ(bottomOnly.pixelColor(30, 0).alpha(), 0) << flipped;
        EXPECT_GT(bottomOnly.pixelColor(30, 39).alpha(), 0) << flipped;

        const QImage nothing = bar(flipped, QColor(), 0, false, false, false);
        EXPECT_EQ(nothing.pixelColor(30, 39).alpha(), 0) << flipped;
    }
}

// ---------------------------------------------------------------- window tint

namespace CocoaAdditionsTestSupport {
// A window whose own tint is nil at the moment.
class UntintedWindow : public Window {
public:
    // An invalid QColor stands for nil. The override gives that answer whatever tint has been set
    // on the window.
    QColor tintColor() const override { return QColor(); }
};
} // namespace CocoaAdditionsTestSupport

TEST(CocoaAdditions, TintIsFoundThroughParentsAndSheetParents)
{
    using namespace NSWindowTintColorAdditions;
    const QColor tint = Colors::colorWithCalibratedRed(0.8, 0.3, 0.1);

    Window main;
    main.setTintColor(tint);
    main.makeKeyAndOrderFront();
    Window sheet, sheetOnSheet;
    // This builds a chain of two steps, from sheetOnSheet over sheet to main. Only main has a
    // tint, so the inner sheet finds it only if the lookup repeats.
    main.beginSheet(&sheet);
    sheet.beginSheet(&sheetOnSheet);
    EXPECT_EQ(findSheetParentWindow(&sheet), &main);
    EXPECT_EQ(findSheetParentWindow(&sheetOnSheet), &sheet);
    // A window that is not shown as a sheet has no sheet parent.
    EXPECT_EQ(findSheetParentWindow(&main), nullptr);
    EXPECT_EQ(tintColorIfAvailableOrNull(&sheet), tint);
    EXPECT_EQ(tintColorIfAvailableOrNull(&sheetOnSheet), tint);

    // A window answering nil is not the end of the lookup.
    UntintedWindow child;
    // This link is a parent window, not a sheet, so it tests the other route of the lookup.
    main.addChildWindow(&child);
    EXPECT_EQ(tintColorIfAvailableOrNull(&child), tint);
    main.removeChildWindow(&child);

    Window plain;
    // With no tint, parent or sheet parent the result is invalid, and a null window is accepted
    // with the same answer.
    EXPECT_FALSE(tintColorIfAvailableOrNull(&plain).isValid());
    EXPECT_FALSE(tintColorIfAvailableOrNull(nullptr).isValid());
    const QColor fallback = tintColorIfAvailableOrDefaultColor(&plain);
    // QColor keeps 16 bits a channel.
    EXPECT_NEAR(fallback.redF(), double(0.1f), 1e-4);
    EXPECT_NEAR(fallback.greenF(), double(0.2f), 1e-4);
    EXPECT_NEAR(fallback.blueF(), double(0.3f), 1e-4);
    EXPECT_EQ(fallback.alphaF(), 1.0);
    // The default applies only when the lookup finds nothing; here the tint of main still wins.
    EXPECT_EQ(tintColorIfAvailableOrDefaultColor(&sheetOnSheet), tint);

    // The sheets are ended from the inside out, in the reverse order of opening.
    sheet.endSheet(&sheetOnSheet);
    main.endSheet(&sheet);
}

TEST(CocoaAdditions, TintChangesReachTheObserversOfThatWindowAndRedisplayItsViews)
{
    using namespace NSWindowTintColorAdditions;
    // The second window is the control: a post for it must not reach an observer of the first.
    Window window, other;
    auto* content = new View(QRectF(0, 0, 100, 100));
    window.setContentView(content);
    auto* child = new View(QRectF(0, 0, 50, 50));
    content->addSubview(child);
    auto* grandchild = new View(QRectF(0, 0, 10, 10));
    child->addSubview(grandchild);
    // The flags are cleared after the tree is built, so that a set flag later on comes from the
    // post and not from adding the views.
    content->setNeedsDisplay(false);
    child->setNeedsDisplay(false);
    grandchild->setNeedsDisplay(false);

    QObject target;
    // Collects the object of each notification, so both the number of calls and the sender can be
    // checked.
    QList<QVariant> senders;
    registerForTintColorDidChangeNotificationWithSelector(
        &window, [&](const Notification& n) { senders << n.object; }, &target);

    postTintColorDidChangeNotificationAndRedisplayContentViewAndSubViews(&other);
    EXPECT_TRUE(senders.isEmpty());
    postTintColorDidChangeNotificationAndRedisplayContentViewAndSubViews(&window);
    ASSERT_EQ(senders.size(), 1);
    EXPECT_EQ(senders.first().value<QObject*>(), &window);
    EXPECT_TRUE(content->needsDisplay());
    EXPECT_TRUE(child->needsDisplay());
    // The grandchild shows that the redisplay goes through every level below the content view, not
    // just its direct subviews.
    EXPECT_TRUE(grandchild->needsDisplay());

    // Registration is undone by the pair of window and target. The count staying at 1 after
    // another post proves the observer is gone.
    unregisterForTintColorDidChangeNotificationWithTarget(&window, &target);
    postTintColorDidChangeNotificationAndRedisplayContentViewAndSubViews(&window);
    EXPECT_EQ(senders.size(), 1);
}

TEST(CocoaAdditions, VisualCenterIsHalfTheFrameWidthTruncated)
{
    Window window(QSizeF(301, 200));
    // The window is shown first, since the system may add its frame only then. The expected value
    // is taken from the frame and not from the 301 asked for.
    window.show();
    EXPECT_EQ(NSWindowVisualCenterAdditions::visualXCenterOfWindowContent(&window), window.frameGeometry().width() / 2);
    // Adding 1 turns an odd width into an even one or the reverse, so both cases of the division
    // are covered whatever the frame adds. Without a frame, 301 gives 150 and 302 gives 151.
    window.resize(window.width() + 1, window.height());
    EXPECT_EQ(NSWindowVisualCenterAdditions::visualXCenterOfWindowContent(&window), window.frameGeometry().width() / 2);
}
