/*
 * Draws page backgrounds into images and checks where ink lies, how opaque it is and what colour
 * it has. The tests share one page size and one set of margins, and most expected positions are
 * worked out from these. A renderer is configured through its setters, drawn through a helper that
 * supplies the drawing context, and the image is then probed in points. Further tests compare page
 * number texts and ornament names with string tables installed for the test, and carry settings
 * from one renderer to another.
 */
#include "OrvantaCore/Reports/ReportPageBackgroundRenderer.h"

#include "ReportDrawingSupport.h"

#include <QSet>

namespace PageBackgroundTestDetail {

using ReportDrawingSupport::drawPage;
using ReportDrawingSupport::hasInk;
using ReportDrawingSupport::inkBounds;

// A page of 300 by 400 points with margins of 60 at top and bottom and 40
// at the sides: the text lies in (40, 60) to (260, 340), the border runs
// at half the margins, (20, 30) to (280, 370).
const QSizeF kPage(300, 400);
// The first value is the top margin and the third the bottom one; the ornament test changes the
// first to narrow the top.
const QList<double> kMargins = {60, 40, 60, 40};
// What the margins leave: 300 - 2 * 40 = 220 wide and 400 - 2 * 60 = 280 high.
const QRectF kContent(40, 60, 220, 280);

// The renderer is handed no painter and draws into the current context, so the call has to be made
// inside the function given to drawPage. The 2 is the scale, two pixels to a point, which matters
// where a test reads pixels directly.
QImage drawn(const ReportPageBackgroundRenderer& renderer, int pageNumber = 1, bool flipped = true)
{
    return drawPage(kPage, [&] { renderer.drawBackgroundOfPage(pageNumber, kPage, kMargins); }, 2, flipped);
}

QImage solidImage(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels until it is filled.
    image.fill(color);
    return image;
}

// Formats a rectangle for failure messages, in the same point coordinates as the probes.
QString text(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace PageBackgroundTestDetail

using namespace PageBackgroundTestDetail;

TEST(ReportPageBackgroundRendererTest, ABlankBackgroundDrawsNothing)
{
    ReportPageBackgroundRenderer renderer;
    EXPECT_TRUE(inkBounds(drawn(renderer)).isEmpty());
    // Unknown kinds and ornaments, and no context at all, are no faults.
    renderer.setPageBorder(9);
    renderer.setTopOrnamentIdentifier(QStringLiteral("noSuchOrnament"));
    EXPECT_TRUE(inkBounds(drawn(renderer)).isEmpty());
    // Called outside drawPage, so there is no context to draw into. Returning at all is what is
    // tested.
    renderer.drawBackgroundOfPage(1, kPage, kMargins);
}

// Checks each kind by small probes that must or must not hold ink, since the kinds differ in a few
// points around the same line. The loop then checks limits that hold for all of them.
TEST(ReportPageBackgroundRendererTest, EachBorderKindDrawsItsLinesAtHalfTheMargins)
{
    struct Probe {
        QRectF area;
        bool ink;
    };
    struct Case {
        int kind;
        QList<Probe> probes;
    };
    // One point high around y 30, which is half of the top margin of 60, and centred on x 150, the
    // middle of the page.
    const QRectF midTop(140, 29.5, 20, 1);        // on the outer line, halfway along the top
    const QRectF midLeft(19.5, 190, 1, 20);       // on the outer line, halfway down the left side
    // A square of 0.8 points centred on (20, 30), small enough that a rounded corner passes it by.
    const QRectF cornerPoint(19.6, 29.6, 0.8, 0.8); // the outer corner itself
    // Ten points below the corner: far enough to show that a corner has arms, near enough that
    // these still reach it.
    const QRectF nearCorner(19.5, 40, 1, 4);      // the left line just below the corner
    // The double border shows how the probes work: its inner line lies 3 points in, at y 33,
    // inside the strip from 32.6 to 33.4, while the strip from 31 to 32 between the lines has to
    // stay empty.
    const Case cases[] = {
        {1, {{midTop, true}, {midLeft, true}, {cornerPoint, true}, {QRectF(140, 31, 20, 1), false}}},
        // Double: two fine lines 3 points apart, nothing between them.
        {2, {{midTop, true}, {QRectF(140, 32.6, 20, 0.8), true}, {QRectF(140, 31, 20, 1), false}, {midLeft, true}}},
        // Thick and thin: the outer line reaches a point outside the thin one's.
        {3,
         {{QRectF(140, 29, 20, 0.4), true}, {QRectF(140, 33.5, 20, 0.5), true}, {QRectF(140, 31.5, 20, 1.5), false},
          {midLeft, true}}},
        // Rounded: the lines but not the corner point.
        {4, {{midTop, true}, {midLeft, true}, {cornerPoint, false}}},
        // Corners only: the corner and its arms, nothing halfway along.
        {5, {{cornerPoint, true}, {nearCorner, true}, {midTop, false}, {midLeft, false}}},
    };
    for (const Case& c : cases) {
        ReportPageBackgroundRenderer renderer;
        renderer.setPageBorder(c.kind);
        renderer.setPageBorderColor(Qt::black);
        const QImage image = drawn(renderer);
        for (const Probe& probe : c.probes)
            EXPECT_EQ(hasInk(image, probe.area), probe.ink) << "kind " << c.kind << " at " << text(probe.area).toStdString();
        // Never on the text, never beyond the margins' halves.
        EXPECT_FALSE(hasInk(image, kContent)) << "kind " << c.kind;
        const QRectF ink = inkBounds(image);
        // The border's rectangle from (20, 30) to (280, 370), widened by 2 points on each side for
        // the width of the lines.
        EXPECT_TRUE(QRectF(18, 28, 264, 344).contains(ink)) << "kind " << c.kind << ": " << text(ink).toStdString();
    }
}

TEST(ReportPageBackgroundRendererTest, TheBorderIsDrawnInItsColour)
{
    ReportPageBackgroundRenderer renderer;
    // The thick line covers the probed pixel completely. On a thin line, smoothing at the edge
    // could mix the colour and make exact values useless.
    renderer.setPageBorder(3);
    renderer.setPageBorderColor(QColor(200, 0, 0));
    const QImage image = drawn(renderer);
    // At two pixels to a point, column 300 is x 150 and row 59 is y 29.5.
    const QRgb pixel = image.pixel(300, 59); // (150, 29.5): inside the thick line
    EXPECT_EQ(qAlpha(pixel), 255);
    EXPECT_EQ(qRed(pixel), 200);
    EXPECT_EQ(qGreen(pixel), 0);
}

// Runs each ornament through the top margin, a narrow top margin and the bottom margin. The limits
// are shares of the margin's height and the text's width, with a point added for smoothed edges.
TEST(ReportPageBackgroundRendererTest, EveryOrnamentIsCentredInItsMarginAtItsOpacity)
{
    const auto ornaments = ReportPageBackgroundRenderer::allAvailableOrnaments();
    // Also keeps the loop from passing on an empty list.
    ASSERT_GE(ornaments.size(), 8);
    QSet<QString> identifiers;
    QList<QImage> drawings;
    for (const auto& ornament : ornaments) {
        const std::string name = ornament->identifier().toStdString();
        EXPECT_FALSE(identifiers.contains(ornament->identifier())) << name;
        identifiers.insert(ornament->identifier());

        ReportPageBackgroundRenderer renderer;
        renderer.setTopOrnamentIdentifier(ornament->identifier());
        renderer.setTopOrnamentOpacity(1);
        const QImage top = drawn(renderer);
        const QRectF ink = inkBounds(top);
        ASSERT_FALSE(ink.isEmpty()) << name;
        EXPECT_LE(ink.bottom(), 60) << name << " " << text(ink).toStdString();
        EXPECT_NEAR(ink.center().x(), 150, 1.5) << name;
        // Half of the top margin of 60, the line on which the border runs as well.
        EXPECT_NEAR(ink.center().y(), 30, 1.5) << name;
        // 0.36 * 60 is 21.6 points, so with the allowance at most 22.6.
        EXPECT_LE(ink.height(), 0.36 * 60 + 1) << name;
        // 0.45 * 220 is 99 points, so a wide ornament stays well inside the text's width.
        EXPECT_LE(ink.width(), 0.45 * 220 + 1) << name;
        // Drawn, not just outlined: the fill reaches full opacity.
        EXPECT_EQ(ReportDrawingSupport::maximumAlpha(top), 255) << name;
        drawings.append(top);
        // A narrow margin makes the ornament smaller, not taller than the margin.
        const QImage narrow = drawPage(kPage, [&] { renderer.drawBackgroundOfPage(1, kPage, {20, 40, 60, 40}); });
        const QRectF narrowInk = inkBounds(narrow);
        // With a top margin of 20 the limit falls to 7.2 points plus one, and the centre moves to
        // y 10.
        EXPECT_LE(narrowInk.height(), 0.36 * 20 + 1) << name << " " << text(narrowInk).toStdString();
        EXPECT_NEAR(narrowInk.center().y(), 10, 1) << name;

        // The top has to be cleared first, or the ink bounds would stretch over both margins and
        // the checks of the bottom one would fail.
        renderer.setTopOrnamentIdentifier(QString());
        renderer.setBottomOrnamentIdentifier(ornament->identifier());
        renderer.setBottomOrnamentOpacity(0.5);
        const QImage bottom = drawn(renderer);
        const QRectF bottomInk = inkBounds(bottom);
        EXPECT_GE(bottomInk.top(), 340) << name << " " << text(bottomInk).toStdString();
        EXPECT_NEAR(bottomInk.center().x(), 150, 1.5) << name;
        // Half of the bottom margin up from the page's edge: 400 - 30 = 370.
        EXPECT_NEAR(bottomInk.center().y(), 370, 1.5) << name;
        // Half of 255 is 127.5, rounded to 128, with 2 steps allowed for rounding while drawing.
        EXPECT_NEAR(ReportDrawingSupport::maximumAlpha(bottom), 128, 2) << name;
    }
    // Each its own drawing.
    for (qsizetype i = 0; i < drawings.size(); ++i)
        for (qsizetype j = i + 1; j < drawings.size(); ++j) EXPECT_NE(drawings.at(i), drawings.at(j)) << i << " and " << j;
}

// Draws the ornament alone first, because its bounds can't be told from the image once the border
// is there too. The probes for the gap are placed from those bounds.
TEST(ReportPageBackgroundRendererTest, TheBorderLeavesAGapForAnOrnamentOnItsLine)
{
    ReportPageBackgroundRenderer renderer;
    renderer.setTopOrnamentIdentifier(QStringLiteral("diamondRule"));
    renderer.setTopOrnamentOpacity(1);
    const QRectF ornament = inkBounds(drawn(renderer));
    ASSERT_FALSE(ornament.isEmpty());

    renderer.setPageBorder(1);
    const QImage image = drawn(renderer);
    // Three points wide, from 4 points to 1 point left of the ornament: the line has to stop
    // before it touches. The next probe does the same on the right.
    EXPECT_FALSE(hasInk(image, QRectF(ornament.left() - 4, 29, 3, 2)));
    EXPECT_FALSE(hasInk(image, QRectF(ornament.right() + 1, 29, 3, 2)));
    // Near both corners the line has to be there, so the gap may not swallow the whole top side.
    EXPECT_TRUE(hasInk(image, QRectF(25, 29, 10, 2)));
    EXPECT_TRUE(hasInk(image, QRectF(265, 29, 10, 2)));
    // The bottom line, without an ornament, runs whole.
    EXPECT_TRUE(hasInk(image, QRectF(140, 369, 20, 2)));
}

TEST(ReportPageBackgroundRendererTest, TheWatermarkTakesItsPositionSizeAndOpacity)
{
    struct Case {
        int position;
        QPointF origin; // expected top left
    };
    // A 100 by 50 picture at 0.3 of the shorter side (90 points wide, 45 high)
    // in the text area of 220 by 280 points.
    const Case cases[] = {
        {1, {40, 60}},     {2, {105, 60}},     {3, {170, 60}},
        {4, {40, 177.5}},  {5, {105, 177.5}},  {6, {170, 177.5}},
        {7, {40, 295}},    {8, {105, 295}},    {9, {170, 295}},
        {0, {105, 177.5}}, {12, {105, 177.5}}, // not a position: the centre
    };
    for (const Case& c : cases) {
        ReportPageBackgroundRenderer renderer;
        // A solid picture, so the bounds of the ink are the bounds of the picture. Its shape of 2
        // to 1 has to survive the scaling.
        renderer.setWatermarkImage(solidImage(QSize(100, 50), Qt::red));
        renderer.setWatermarkSize(0.3);
        renderer.setWatermarkOpacity(0.4);
        renderer.setWatermarkPositon(c.position);
        const QImage image = drawn(renderer);
        const QRectF ink = inkBounds(image);
        EXPECT_NEAR(ink.left(), c.origin.x(), 1) << "position " << c.position << " " << text(ink).toStdString();
        EXPECT_NEAR(ink.top(), c.origin.y(), 1) << "position " << c.position << " " << text(ink).toStdString();
        EXPECT_NEAR(ink.width(), 90, 1) << "position " << c.position;
        EXPECT_NEAR(ink.height(), 45, 1) << "position " << c.position;
        // 0.4 * 255 = 102.
        EXPECT_NEAR(ReportDrawingSupport::maximumAlpha(image), 102, 2) << "position " << c.position;
    }
    ReportPageBackgroundRenderer invisible;
    invisible.setWatermarkImage(solidImage(QSize(10, 10), Qt::red));
    invisible.setWatermarkOpacity(0);
    EXPECT_TRUE(inkBounds(drawn(invisible)).isEmpty());
}

TEST(ReportPageBackgroundRendererTest, ThePageNumberTakesItsAlignmentInTheBottomMargin)
{
    enum Side { Left, Centre, Right };
    struct Case {
        int alignment;
        int page;
        Side side;
    };
    // Alignment 3 depends on the page: 7 is odd and puts the number on the right, 8 is even and
    // puts it on the left. The fixed alignments need one page each.
    const Case cases[] = {
        {0, 1, Left}, {1, 1, Centre}, {2, 1, Right},
        // The outer edge: right on odd (recto) pages, left on even ones.
        {3, 7, Right}, {3, 8, Left},
        {-1, 2, Centre}, // not an alignment: centred
    };
    for (const Case& c : cases) {
        ReportPageBackgroundRenderer renderer;
        renderer.setShowPageNumber(true);
        renderer.setPageNumberOpacity(1);
        renderer.setPageNumberAlignment(c.alignment);
        const QRectF ink = inkBounds(drawn(renderer, c.page));
        const std::string what = "alignment " + std::to_string(c.alignment) + " page " + std::to_string(c.page) + " "
            + text(ink).toStdString();
        ASSERT_FALSE(ink.isEmpty()) << what;
        // Between the text and the border's line.
        EXPECT_GE(ink.top(), 340) << what;
        // 370 is where the bottom border runs, so the number and a border don't collide.
        EXPECT_LE(ink.bottom(), 370) << what;
        // Keeps the side checks meaningful: a text as wide as the column would touch both edges
        // and pass as left and as right.
        EXPECT_LT(ink.width(), 40) << what;
        switch (c.side) {
        // 40 and 260 are the edges of the text area and 150 is its middle, so the number lines up
        // with the text and not with the page's edge.
        case Left: EXPECT_NEAR(ink.left(), 40, 1.5) << what; break;
        case Centre: EXPECT_NEAR(ink.center().x(), 150, 1.5) << what; break;
        case Right: EXPECT_NEAR(ink.right(), 260, 1.5) << what; break;
        }
    }
    ReportPageBackgroundRenderer hidden;
    // Full opacity alone shows nothing, as the number is off until it is switched on.
    hidden.setPageNumberOpacity(1);
    EXPECT_TRUE(inkBounds(drawn(hidden)).isEmpty());
}

// Asks for the string directly, without drawing. The English text is itself the key, so it is also
// what appears when there is no translation.
TEST(ReportPageBackgroundRendererTest, ThePageNumberIsInTheRenderersLanguage)
{
    // The language is part of the table's name. The object has to stay in scope while strings are
    // looked up.
    ReportDrawingSupport::ScopedStringTables tables(
        {{QStringLiteral("OrvantaCore"), {{QStringLiteral("ChartTexts_de"), {{QStringLiteral("Page %1"), QStringLiteral("Seite %1")}}}}}});
    ReportPageBackgroundRenderer renderer;
    EXPECT_EQ(renderer.pageNumberString(3), QStringLiteral("Page 3"));
    renderer.setLocalizationIdentifier(QStringLiteral("de"));
    EXPECT_EQ(renderer.pageNumberString(3), QStringLiteral("Seite 3"));
    // No table exists for this language, so English comes back. Doing this after German on the
    // same renderer shows that the earlier language does not stick.
    renderer.setLocalizationIdentifier(QStringLiteral("xx"));
    EXPECT_EQ(renderer.pageNumberString(12), QStringLiteral("Page 12"));
}

// The page is made lopsided, with different ornaments above and below, a watermark at the top left
// and the number on the left, as page 4 is even. A background mirrored from top to bottom would
// then differ.
TEST(ReportPageBackgroundRendererTest, AnUnflippedContextGetsTheSamePage)
{
    ReportPageBackgroundRenderer renderer;
    renderer.setPageBorder(3);
    renderer.setTopOrnamentIdentifier(QStringLiteral("oakLeaves"));
    renderer.setBottomOrnamentIdentifier(QStringLiteral("vine"));
    renderer.setWatermarkImage(solidImage(QSize(40, 20), Qt::blue));
    renderer.setWatermarkPositon(1);
    renderer.setShowPageNumber(true);
    renderer.setPageNumberAlignment(3);
    const QImage flipped = drawn(renderer, 4, true);
    const QImage unflipped = drawn(renderer, 4, false);
    // Comes before the comparison of whole images because differing bounds tell more in a failure
    // message.
    EXPECT_EQ(inkBounds(flipped), inkBounds(unflipped));
    EXPECT_EQ(flipped, unflipped);
}

TEST(ReportPageBackgroundRendererTest, OrnamentsAnswerTheirIdentifierAndLocalisedNameByKey)
{
    ReportDrawingSupport::ScopedStringTables tables(
        {{QStringLiteral("OrvantaCore"), {{QStringLiteral("CoreReports"), {{QStringLiteral("_ReportOrnament_Vine"), QStringLiteral("Ranke")}}}}}});
    // Without this flag the test would pass if the vine were missing from the list, as its name
    // would never be compared.
    bool sawVine = false;
    for (const auto& ornament : ReportPageBackgroundRenderer::allAvailableOrnaments()) {
        EXPECT_EQ(ornament->valueForKey(QStringLiteral("identifier")).toString(), ornament->identifier());
        EXPECT_EQ(ornament->valueForKey(QStringLiteral("name")).toString(), ornament->name());
        // The table above names one ornament, so the others show here that a name is not empty
        // even without an entry in it.
        EXPECT_FALSE(ornament->name().isEmpty());
        if (ornament->identifier() == QLatin1String("vine")) {
            sawVine = true;
            EXPECT_EQ(ornament->name(), QStringLiteral("Ranke"));
        }
    }
    EXPECT_TRUE(sawVine);
}

// Sends settings from one renderer through the map into a fresh one. Comparing maps alone would
// miss a value that both leave out, so single getters and a drawn page are compared as well.
TEST(ReportPageBackgroundRendererTest, SettingsComeBackWhole)
{
    ReportPageBackgroundRenderer renderer;
    renderer.setLocalizationIdentifier(QStringLiteral("fr"));
    renderer.setPageBorder(4);
    renderer.setPageBorderColor(QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.8f));
    renderer.setTopOrnamentIdentifier(QStringLiteral("stars"));
    renderer.setBottomOrnamentIdentifier(QStringLiteral("laurel"));
    renderer.setTopOrnamentOpacity(0.7);
    renderer.setBottomOrnamentOpacity(0.3);
    renderer.setWatermarkOpacity(0.15);
    renderer.setWatermarkSize(0.6);
    renderer.setWatermarkPositon(9);
    QImage picture = solidImage(QSize(7, 5), QColor(10, 200, 30));
    // One half-transparent pixel in an opaque picture shows whether alpha survives the way through
    // the settings.
    picture.setPixel(3, 2, qRgba(255, 0, 0, 128));
    renderer.setWatermarkImage(picture);
    renderer.setShowPageNumber(true);
    renderer.setPageNumberOpacity(0.9);
    renderer.setPageNumberAlignment(3);

    ReportPageBackgroundRenderer copy;
    copy.applySettings(renderer.settings());
    EXPECT_EQ(copy.settings(), renderer.settings());
    EXPECT_EQ(copy.localizationIdentifier(), QStringLiteral("fr"));
    EXPECT_EQ(copy.pageBorder(), 4);
    EXPECT_EQ(copy.pageBorderColor(), renderer.pageBorderColor());
    EXPECT_EQ(copy.bottomOrnamentIdentifier(), QStringLiteral("laurel"));
    EXPECT_DOUBLE_EQ(copy.watermarkSize(), 0.6);
    EXPECT_EQ(copy.watermarkPosition(), 9);
    // QImage compares the format along with the pixels, so the picture is brought back to the
    // format it was made in.
    EXPECT_EQ(copy.watermarkImage().convertToFormat(QImage::Format_ARGB32), picture);
    EXPECT_TRUE(copy.showPageNumber());
    EXPECT_EQ(copy.pageNumberAlignment(), 3);
    // Same pages, too.
    EXPECT_EQ(drawn(copy, 5), drawn(renderer, 5));

    // Settings without a watermark take it away.
    ReportPageBackgroundRenderer plain;
    // The copy still holds the picture at this point, so a map without one has to clear it and not
    // just leave it alone.
    copy.applySettings(plain.settings());
    EXPECT_TRUE(copy.watermarkImage().isNull());
    EXPECT_EQ(copy.settings(), plain.settings());
}

// Applies two maps with nothing usable in them to a renderer that already has a border and a
// picture. The values in place must stay, rather than fall back to defaults.
TEST(ReportPageBackgroundRendererTest, IllTypedSettingsAreIgnored)
{
    // Several of these would convert under QVariant's own rules, such as "2" to a number or 1 to
    // true, so the type has to be checked before the value is taken. 2.5 is a number but not a
    // whole one.
    const QVariantMap bad = {
        {QStringLiteral("localizationIdentifier"), 7},
        {QStringLiteral("pageBorder"), QStringLiteral("2")},
        {QStringLiteral("pageBorderColor"), QStringLiteral("red")},
        {QStringLiteral("topOrnamentIdentifier"), QVariantList{1}},
        {QStringLiteral("topOrnamentOpacity"), QStringLiteral("0.3")},
        {QStringLiteral("watermarkSize"), true},
        {QStringLiteral("watermarkPosition"), 2.5},
        {QStringLiteral("watermarkImage"), QStringLiteral("picture.png")},
        {QStringLiteral("showPageNumber"), 1},
        {QStringLiteral("pageNumberOpacity"), QVariant()},
        {QStringLiteral("pageNumberAlignment"), QStringLiteral("left")},
    };
    // Here the types fit and the values don't: border 6, position 10 and alignment -1 lie just
    // outside their ranges, and the colour has three components. NaN cannot be brought into a
    // range, so it is refused where other fractions are clamped.
    const QVariantMap outOfRange = {
        {QStringLiteral("pageBorder"), 6},
        {QStringLiteral("pageBorderColor"), QVariantList{1.0, 0.0, 0.0}},
        {QStringLiteral("watermarkPosition"), 10},
        {QStringLiteral("pageNumberAlignment"), -1},
        {QStringLiteral("bottomOrnamentOpacity"), std::nan("")},
        // Damaged picture data keeps the picture.
        {QStringLiteral("watermarkImage"), QByteArray("\x89PNG but not really")},
    };
    for (const QVariantMap& settings : {bad, outOfRange}) {
        ReportPageBackgroundRenderer renderer;
        renderer.setPageBorder(1);
        renderer.setWatermarkImage(solidImage(QSize(2, 2), Qt::green));
        const QVariantMap before = renderer.settings();
        renderer.applySettings(settings);
        EXPECT_EQ(renderer.settings(), before);
        // The comparison above already covers these keys; this one names the key that changed.
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            EXPECT_EQ(renderer.settings().value(it.key()), before.value(it.key())) << it.key().toStdString();
    }
    // Numbers beyond the range of a fraction are brought into it.
    ReportPageBackgroundRenderer renderer;
    // 1.7 becomes 1 and -3 becomes 0. Whole numbers are taken in other numeric types too: a 64-bit
    // 2, and 3.0, where 2.5 was refused above.
    renderer.applySettings({{QStringLiteral("watermarkOpacity"), 1.7}, {QStringLiteral("topOrnamentOpacity"), -3},
                            {QStringLiteral("pageBorder"), qint64(2)}, {QStringLiteral("watermarkPosition"), 3.0}});
    EXPECT_DOUBLE_EQ(renderer.watermarkOpacity(), 1);
    EXPECT_DOUBLE_EQ(renderer.topOrnamentOpacity(), 0);
    EXPECT_EQ(renderer.pageBorder(), 2);
    EXPECT_EQ(renderer.watermarkPosition(), 3);
}
