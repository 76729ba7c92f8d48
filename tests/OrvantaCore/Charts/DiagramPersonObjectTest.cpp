/*
 * Checks a diagram's person box from the outside: how its style values are read and merged, what
 * size it asks for, which pixels it paints, what its archive accepts and what its keys answer.
 * box() makes an object from the default style plus changes, draw() paints it with a margin, and
 * darkPixels() and darkRows() measure the ink in a part of the result. The box counts y upwards
 * and the image downwards, so pixel checks go through the conversions in Drawn. draw() takes the
 * image size from the frame, so tests that change content or style after box() call sizeToFit()
 * again before drawing.
 */
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "Platform/UI/GraphicsContext.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace DiagramPersonObjectTestFile {

// Each entry carries the same birth type, also those labelled "d."; the tests tell lines apart by
// label, text and the enabled flag only.
QVariantMap event(const QString& label, const QString& text, bool enabled = true)
{
    return {{QStringLiteral("enabled"), enabled},
            {QStringLiteral("localizedEventTypeString"), label},
            {QStringLiteral("text"), text},
            {QStringLiteral("eventType"), QStringLiteral("_PersonEvent_Birth")}};
}

// Gender is 0 for male, 1 for female and 2 for unknown; other numbers are passed on unchanged.
Platform::Ref<DiagramPersonObject> box(const QString& name, int gender, const QVariantList& events = {},
                                       const QVariantMap& styleChanges = {})
{
    auto person = DiagramPersonObject::personObject();
    QVariantMap style = DiagramStyles::defaultStyleForKind(QStringLiteral("diagramPersonObject"));
    // Laid straight over the defaults, not through DiagramStyles::mergedStyle(), so a value which
    // that would drop still reaches setStyle() as given.
    for (auto it = styleChanges.begin(); it != styleChanges.end(); ++it) style.insert(it.key(), it.value());
    person->setStyle(style);
    person->setName(name);
    person->setGender(gender);
    person->setEventInfoDictionaries(events);
    // Comes last because the height depends on the style, the name and the event lines set before
    // it.
    person->sizeToFit();
    return person;
}

// A square of one colour, encoded in memory. PNG is lossless, so a test can look for exactly this
// colour again in the drawn box.
QByteArray pngOf(const QColor& color, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// The box drawn as the outputs draw it: own space y up, at a scale, with a
// white margin of 10 points around its frame.
struct Drawn {
    QImage image;
    // Pixels per point; it applies to the margin as well, so at scale 2 the margin is 20 pixels
    // wide.
    double scale;
    // The frame's size in points, without the margin.
    QSizeF size;
    // Pixel of a point in the box's own space (y up from its bottom).
    QPoint at(qreal x, qreal y) const
    {
        // For a box 40 high at scale 2 the image is (40 + 20) * 2 = 120 pixels high, and the point
        // (4, 20) falls on pixel (28, 60). A y of 0 gives row 100, just below the frame's last row
        // 99, which is why checks of the bottom edge ask for 0.25.
        return QPoint(int(std::floor((10 + x) * scale)), int(std::floor(image.height() - (10 + y) * scale)));
    }
    QRgb pixel(qreal x, qreal y) const { return image.pixel(at(x, y)); }
    // Pixels of the frame's area: [left, right) x [top, bottom) in the image.
    QRect frameRect() const
    {
        // Starts are rounded down and ends up, so a pixel the frame covers only in part counts as
        // inside. The second corner of a QRect is inclusive, hence the - 1: a 170 by 40 box at
        // scale 2 gives columns 20 to 359 and rows 20 to 99.
        return QRect(QPoint(int(std::floor(10 * scale)), int(std::floor(image.height() - (10 + size.height()) * scale))),
                     QPoint(int(std::ceil((10 + size.width()) * scale)) - 1, int(std::ceil(image.height() - 10 * scale)) - 1));
    }
};

// Only the size of the frame is used, not its position: the object draws in its own space, with
// its bottom left corner moved to (10, 10).
Drawn draw(DiagramPersonObject* object, int mode, double scale = 1)
{
    const QSizeF size = object->frame().size();
    // Rounded up so that a fractional size is not cut off. at() counts from the image's bottom, so
    // the spare fraction of a pixel ends up at the top and right.
    QImage image(int(std::ceil((size.width() + 20) * scale)), int(std::ceil((size.height() + 20) * scale)),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The block around the painter ends the painting before the image is handed out.
        QPainter painter(&image);
        // Made before scale() and translate(), because at() reckons the margin from the bottom of
        // the image: the shift by (10, 10) has to act in the space that has y up.
        Platform::GraphicsContext context(&painter, false, image.height());
        // Scaling before moving keeps the 10 of the next line in points, as at() and frameRect()
        // assume.
        painter.scale(scale, scale);
        painter.translate(10, 10);
        object->drawObjectWithMode(mode, 1, context);
    }
    return {image, scale, size};
}

// The limit separates black text and borders from light fills: the default male fill #dde9f6 has a
// grey value of 230 and does not count.
bool isDark(QRgb c) { return qGray(c) < 110; }

// Both edges of the area are inclusive, and it must lie within the image, since pixel() is asked
// without a check.
int darkPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += isDark(image.pixel(x, y));
    return n;
}

// Rows (top, bottom) of the image holding dark pixels inside area.
std::pair<int, int> darkRows(const QImage& image, const QRect& area)
{
    // Stays -1, as does bottom, when the area holds no dark pixel; callers can tell that from row
    // 0.
    int top = -1;
    int bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (isDark(image.pixel(x, y))) {
                if (top < 0) top = y;
                bottom = y;
                // One dark pixel settles the row, so the rest of it is skipped; bottom keeps
                // moving down to the last row with ink.
                break;
            }
        }
    }
    return {top, bottom};
}

} // namespace DiagramPersonObjectTestFile

// Each case lays one value over the defaults. A number must be a finite number, a colour must be
// written #rrggbb or #aarrggbb, a font needs a family and a size and takes only known words after
// them, and a flag must be a real bool, so that 1 is refused.
TEST(DiagramStyles, MergingKeepsKnownKeysOfTheRightKind)
{
    using namespace DiagramPersonObjectTestFile;
    const QVariantMap defaults = DiagramStyles::defaultStyleForKind(QStringLiteral("diagramPersonObject"));
    struct Case {
        const char* key;
        QVariant value;
        bool taken;
    } cases[] = {
        {"boxWidth", 200, true},
        {"boxWidth", 180.5, true},
        {"boxWidth", QStringLiteral("wide"), false},
        {"boxWidth", qQNaN(), false},
        {"borderColor", QStringLiteral("#102030"), true},
        {"borderColor", QStringLiteral("#80102030"), true},
        {"borderColor", QStringLiteral("red"), false},
        {"borderColor", 5, false},
        {"baseFont", QStringLiteral("DejaVu Serif,12"), true},
        {"baseFont", QStringLiteral("DejaVu Serif"), false},
        {"baseFont", QStringLiteral("DejaVu Serif,12,heavy"), false},
        {"useGradient", true, true},
        {"useGradient", 1, false},
        {"noSuchKey", 3, false},
    };
    for (const Case& c : cases) {
        const QString key = QLatin1String(c.key);
        const QVariantMap merged = DiagramStyles::mergedStyle(defaults, {{key, c.value}});
        // A refused value leaves the default in place. For the unknown key both sides are an
        // invalid QVariant, so the same line proves that it was not taken.
        EXPECT_EQ(merged.value(key), c.taken ? c.value : defaults.value(key)) << c.key << " " << c.value.toString().toStdString();
        // The size shows that an unknown key adds no entry and that a refused value does not
        // remove its key.
        EXPECT_EQ(merged.size(), defaults.size()) << c.key;
    }
    // A kind without a default style here answers an empty map, not the person box's style.
    EXPECT_TRUE(DiagramStyles::defaultStyleForKind(QStringLiteral("fanDiagramPersonObject")).isEmpty());
}

TEST(DiagramStyles, ColoursAndFontsRoundTripAsText)
{
    using namespace DiagramPersonObjectTestFile;
    // Opaque, half transparent and fully transparent: comparing QColor includes alpha, so the last
    // one would fail if it came back as plain black.
    const QColor colours[] = {QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56, 0x80), QColor(0, 0, 0, 0)};
    for (const QColor& c : colours) {
        const QVariantMap style{{QStringLiteral("c"), DiagramStyles::colorString(c)}};
        EXPECT_EQ(DiagramStyles::colorValue(style, QStringLiteral("c")), c) << DiagramStyles::colorString(c).toStdString();
    }
    // An opaque colour is written with six digits, without its alpha.
    EXPECT_EQ(DiagramStyles::colorString(QColor(0x12, 0x34, 0x56)), QStringLiteral("#123456"));

    struct FontCase {
        QString text;
        QString family;
        int size;
        bool bold;
        bool italic;
    } fonts[] = {
        {QStringLiteral("Liberation Sans,10"), QStringLiteral("Liberation Sans"), 10, false, false},
        {QStringLiteral("Liberation Serif,14,bold,italic"), QStringLiteral("Liberation Serif"), 14, true, true},
        {QStringLiteral("DejaVu Sans Mono,9.6,italic"), QStringLiteral("DejaVu Sans Mono"), 10, false, true},
    };
    for (const FontCase& f : fonts) {
        const QFont font = DiagramStyles::fontValue({{QStringLiteral("f"), f.text}}, QStringLiteral("f"));
        EXPECT_EQ(font.family(), f.family) << f.text.toStdString();
        // The pixel size of a QFont is an integer, so the 9.6 of the third case has to be rounded
        // to 10, not cut to 9.
        EXPECT_EQ(font.pixelSize(), f.size) << f.text.toStdString();
        EXPECT_EQ(font.bold(), f.bold) << f.text.toStdString();
        EXPECT_EQ(font.italic(), f.italic) << f.text.toStdString();
        // A second trip must change nothing more. It is compared with the text of the parsed font
        // and not with f.text, because 9.6 has already become 10 by then.
        const QFont again = DiagramStyles::fontValue({{QStringLiteral("f"), DiagramStyles::fontString(font)}}, QStringLiteral("f"));
        EXPECT_EQ(DiagramStyles::fontString(again), DiagramStyles::fontString(font));
    }
    // A bad or missing value answers the fallback.
    const QFont fallback(QStringLiteral("Fallback"));
    // A size without a family is not a font, so the fallback is answered whole.
    EXPECT_EQ(DiagramStyles::fontValue({{QStringLiteral("f"), QStringLiteral(",12")}}, QStringLiteral("f"), fallback).family(),
              QStringLiteral("Fallback"));
    // The text "3" is not converted to a number: the answer is the fallback 7.
    EXPECT_EQ(DiagramStyles::numberValue({{QStringLiteral("n"), QStringLiteral("3")}}, QStringLiteral("n"), 7), 7);
    EXPECT_EQ(DiagramStyles::boolValue({}, QStringLiteral("b"), true), true);
}

// Heights are compared with one another instead of with fixed numbers, since they depend on the
// metrics of the fonts at hand.
TEST(DiagramPersonObject, PreferredSizeKeepsTheWidthAndGrowsWithLines)
{
    using namespace DiagramPersonObjectTestFile;
    const QVariantList oneEvent{event(QStringLiteral("b."), QStringLiteral("12 Mar 1850, Hamburg"))};
    const QVariantList twoEvents{oneEvent.first(), event(QStringLiteral("d."), QStringLiteral("1921, Altona"))};
    // The line that is switched off stands between two that are on, so it must leave no gap in the
    // middle either.
    const QVariantList twoAndOff{oneEvent.first(), event(QStringLiteral("d."), QStringLiteral("1921"), false),
                                 twoEvents.last()};
    const QString shortName = QStringLiteral("Anna Weber");
    const QString longName = QStringLiteral("Johanna Friederike Wilhelmine Charlotte von Hohenberg-Lindenau");

    const qreal nameOnly = box(shortName, 1)->preferredSize().height();
    const qreal withOne = box(shortName, 1, oneEvent)->preferredSize().height();
    const qreal withTwo = box(shortName, 1, twoEvents)->preferredSize().height();
    EXPECT_GT(withOne, nameOnly);
    EXPECT_GT(withTwo, withOne);
    // A line switched off takes no room.
    EXPECT_EQ(box(shortName, 1, twoAndOff)->preferredSize().height(), withTwo);
    // A long name takes a second line, never a third.
    const qreal wrapped = box(longName, 1, oneEvent)->preferredSize().height();
    EXPECT_GT(wrapped, withOne);
    // Twice the name would need more lines if they were not limited to two, so an equal height
    // proves the limit.
    EXPECT_EQ(box(longName + QStringLiteral(" ") + longName, 1, oneEvent)->preferredSize().height(), wrapped);

    // The width comes from the style alone; the long name has to fit itself to 120 as well as to
    // 260.
    for (qreal width : {170.0, 120.0, 260.0}) {
        const auto b = box(longName, 0, twoEvents, {{QStringLiteral("boxWidth"), width}});
        EXPECT_EQ(b->preferredSize().width(), width);
        EXPECT_EQ(b->frame().size(), b->preferredSize()) << "sizeToFit takes the preferred size";
    }
    // The minimum height and a shown picture are floors.
    EXPECT_EQ(box(shortName, 0, {}, {{QStringLiteral("minimumBoxHeight"), 90}})->preferredSize().height(), 90);
    auto pictured = box(shortName, 0, {}, {{QStringLiteral("pictureSize"), 70}});
    pictured->setPictureData(pngOf(Qt::red, 20));
    // The picture's side of 70 plus a padding of 6 above and below makes at least 82. The 20
    // pixels of the image itself do not count, only pictureSize does.
    EXPECT_GE(pictured->preferredSize().height(), 70 + 2 * 6);
    auto hidden = box(shortName, 0, {}, {{QStringLiteral("pictureSize"), 70}, {QStringLiteral("showPictures"), false}});
    hidden->setPictureData(pngOf(Qt::red, 20));
    // A hidden picture takes no room although its data is set: the height is that of the box with
    // only a name. That box was made with another gender, which has no influence on the size.
    EXPECT_EQ(hidden->preferredSize().height(), nameOnly);
    // sizeToFit keeps the bottom left corner.
    auto moved = box(shortName, 0, twoEvents);
    // The 10 by 10 frame is wrong on purpose; sizeToFit() has to replace the size and leave the
    // position alone.
    moved->setFrame(QRectF(40, -30, 10, 10));
    moved->sizeToFit();
    // QRectF calls the corner with the smallest x and y topLeft; with y counted upwards that is
    // the bottom left one.
    EXPECT_EQ(moved->frame().topLeft(), QPointF(40, -30));
}

// Gender 7 stands for a number outside the known ones and has to be filled like unknown. Both
// modes are drawn for each gender.
TEST(DiagramPersonObject, FillFollowsTheGenderAndTheBorderStaysInsideTheFrame)
{
    using namespace DiagramPersonObjectTestFile;
    struct Case {
        int gender;
        const char* key;
    } cases[] = {{0, "maleFillColor"}, {1, "femaleFillColor"}, {2, "unknownFillColor"}, {7, "unknownFillColor"}};
    const QVariantMap distinct{{QStringLiteral("maleFillColor"), QStringLiteral("#3060c0")},
                               {QStringLiteral("femaleFillColor"), QStringLiteral("#c03060")},
                               {QStringLiteral("unknownFillColor"), QStringLiteral("#30c060")},
                               {QStringLiteral("borderColor"), QStringLiteral("#000000")},
                               {QStringLiteral("borderWidth"), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gender);
        const auto b = box(QStringLiteral("Carl Weber"), c.gender, {}, distinct);
        for (int mode : {DiagramDrawingModeScreen, DiagramDrawingModeOutput}) {
            // At scale 2 a point 0.25 inside the edge falls on the outermost pixel of the frame: x
            // = floor(10.25 * 2) = 20, which is also frameRect()'s left column.
            const Drawn d = draw(b.get(), mode, 2);
            // Fill: near the left edge, halfway up, clear of border and text.
            EXPECT_EQ(QColor(d.pixel(4, d.size.height() / 2)), QColor(distinct.value(QLatin1String(c.key)).toString()));
            // Border: the frame's outermost points along the middle of each side.
            EXPECT_TRUE(isDark(d.pixel(0.25, d.size.height() / 2)));
            EXPECT_TRUE(isDark(d.pixel(d.size.width() - 0.25, d.size.height() / 2)));
            EXPECT_TRUE(isDark(d.pixel(d.size.width() / 2, 0.25)));
            EXPECT_TRUE(isDark(d.pixel(d.size.width() / 2, d.size.height() - 0.25)));
            // Nothing outside the frame.
            const QRect inside = d.frameRect();
            for (int y = 0; y < d.image.height(); ++y)
                for (int x = 0; x < d.image.width(); ++x)
                    if (!inside.contains(x, y)) {
                        // ASSERT stops at the first painted pixel instead of reporting thousands.
                        // A border of 2 centred on the frame's edge would put one point of its
                        // width outside and be caught here.
                        ASSERT_EQ(d.image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
                    }
        }
    }
}

// Position is judged by where the ink lies, not by comparing with a stored image, so the test does
// not depend on exact glyph shapes.
TEST(DiagramPersonObject, TextsStandInTheirAreasTopDown)
{
    using namespace DiagramPersonObjectTestFile;
    const QVariantList events{event(QStringLiteral("b."), QStringLiteral("12 Mar 1850, Hamburg"))};
    // Without a minimum height the box is only as tall as its two lines need, so that its middle
    // falls between name and event.
    const auto withEvent = box(QStringLiteral("Carl Weber"), 0, events, {{QStringLiteral("minimumBoxHeight"), 0}});
    const Drawn d = draw(withEvent.get(), DiagramDrawingModeOutput, 2);
    // Four pixels, 2 points at this scale, are cut off on each side so that the border is not
    // counted as text.
    const QRect frame = d.frameRect().adjusted(4, 4, -4, -4);
    // The upper half holds the name, the lower half the event: the box reads
    // top down in an upright image.
    const QRect upper(frame.left(), frame.top(), frame.width(), frame.height() / 2);
    const QRect lower(frame.left(), frame.top() + frame.height() / 2, frame.width(), frame.height() / 2);
    EXPECT_GT(darkPixels(d.image, upper), 40);
    EXPECT_GT(darkPixels(d.image, lower), 40);
    // Name and event are separate lines, the name above.
    EXPECT_LT(darkRows(d.image, upper).second, darkRows(d.image, lower).first);

    // Without texts the inside is only fill.
    const auto empty = box(QString(), 0, {}, {{QStringLiteral("minimumBoxHeight"), 40}});
    const Drawn e = draw(empty.get(), DiagramDrawingModeOutput, 2);
    EXPECT_EQ(darkPixels(e.image, e.frameRect().adjusted(4, 4, -4, -4)), 0);

    // Glyphs stand upright: "T" has its bar at the top, so its ink is wider
    // in the upper rows than in the lower.
    const auto tee = box(QStringLiteral("T"), 2, {}, {{QStringLiteral("nameFont"), QStringLiteral("Liberation Sans,40,bold")}});
    const Drawn t = draw(tee.get(), DiagramDrawingModeOutput, 1);
    const QRect area = t.frameRect().adjusted(3, 3, -3, -3);
    const auto rows = darkRows(t.image, area);
    // The rows probed below lie 2 in from either end of the ink, which makes sense only for a
    // letter of real height; without ink both rows would be -1.
    ASSERT_GT(rows.second - rows.first, 10);
    // Counts the dark pixels of one row, so gaps between strokes are not included.
    auto inkWidth = [&](int y) {
        int n = 0;
        for (int x = area.left(); x <= area.right(); ++x) n += isDark(t.image.pixel(x, y));
        return n;
    };
    // Two rows in from the ends avoids the softened edges of the glyph. At the top this meets the
    // bar of the T, at the bottom only its stem; a box drawn upside down would give the reverse.
    EXPECT_GT(inkWidth(rows.first + 2), 2 * inkWidth(rows.second - 2));
}

// Number, picture, name and events are all set, so that a difference between the modes in one of
// these parts would show.
TEST(DiagramPersonObject, ScreenAndOutputDrawTheSameApartFromTheShadow)
{
    using namespace DiagramPersonObjectTestFile;
    const QVariantList events{event(QStringLiteral("b."), QStringLiteral("1850")), event(QStringLiteral("d."), QStringLiteral("1921"))};
    for (bool shadow : {false, true}) {
        SCOPED_TRACE(shadow);
        auto b = box(QStringLiteral("Wilhelmine Schulz"), 1, events, {{QStringLiteral("shadow"), shadow}});
        b->setNumberText(QStringLiteral("12"));
        b->setPictureData(pngOf(QColor(200, 120, 40), 64));
        // Number and picture were added after box() had fitted the frame, so the size has to be
        // taken again.
        b->sizeToFit();
        const Drawn screen = draw(b.get(), DiagramDrawingModeScreen, 2);
        const Drawn output = draw(b.get(), DiagramDrawingModeOutput, 2);
        if (!shadow) {
            EXPECT_EQ(screen.image, output.image);
            continue;
        }
        // The shadow lies in the room at the right and bottom; the rest
        // is pixel for pixel the same, and output has no shadow.
        int shadowPixels = 0;
        for (int y = 0; y < screen.image.height(); ++y) {
            for (int x = 0; x < screen.image.width(); ++x) {
                // The core runs from 4 points inside the left and top edges to 8 points inside the
                // right and bottom ones, leaving the shadow's side the wider strip. at() already
                // turns y over, so inner is the upper left pixel and innerEnd the lower right one.
                const QPoint inner = screen.at(4, screen.size.height() - 4);
                const QPoint innerEnd = screen.at(screen.size.width() - 8, 8);
                const bool core = x >= inner.x() && x <= innerEnd.x() && y >= inner.y() && y <= innerEnd.y();
                if (core) {
                    ASSERT_EQ(screen.image.pixel(x, y), output.image.pixel(x, y)) << x << "," << y;
                } else {
                    // Outside the core a difference is counted, not refused, since this is where
                    // the shadow may lie.
                    shadowPixels += screen.image.pixel(x, y) != output.image.pixel(x, y);
                }
            }
        }
        EXPECT_GT(shadowPixels, 50);
        // Two points from the right edge the output is white: the box keeps the shadow's room free
        // even where no shadow is drawn. That is what keeps the core in the same place in both
        // modes.
        EXPECT_EQ(output.pixel(output.size.width() - 2, output.size.height() / 2), qRgb(255, 255, 255));
        EXPECT_NE(screen.pixel(screen.size.width() - 2, screen.size.height() / 2), qRgb(255, 255, 255));
    }
}

TEST(DiagramPersonObject, PictureIsDrawnAtTheLeft)
{
    using namespace DiagramPersonObjectTestFile;
    auto b = box(QStringLiteral("Carl Weber"), 0, {}, {{QStringLiteral("pictureSize"), 40}});
    b->setPictureData(pngOf(QColor(250, 0, 0), 64));
    b->sizeToFit();
    // The point looked at below is 26.75 from the left, which at scale 2 is pixel column
    // floor(36.75 * 2) = 73.
    const Drawn d = draw(b.get(), DiagramDrawingModeOutput, 2);
    // The picture's middle: padding plus half its size from the left, halfway up.
    EXPECT_EQ(QColor(d.pixel(0.75 + 6 + 20, d.size.height() / 2)), QColor(250, 0, 0));
    // Off: no picture, the fill shows.
    b->setStyle(DiagramStyles::mergedStyle(b->style(), {{QStringLiteral("showPictures"), false}}));
    b->sizeToFit();
    const Drawn off = draw(b.get(), DiagramDrawingModeOutput, 2);
    // This is the default male fill, as the style changes here do not touch the colours.
    EXPECT_EQ(QColor(off.pixel(0.75 + 6 + 20, off.size.height() / 2)).name(), QStringLiteral("#dde9f6"));
    // Data that is no image keeps its place, shown as a quiet square a
    // shade darker than the fill.
    b->setStyle(DiagramStyles::defaultStyleForKind(QStringLiteral("diagramPersonObject")));
    // The bytes start with the PNG signature but hold no image behind it, so they can only be
    // found out when they are decoded.
    b->setPictureData(QByteArray("\x89PNG\r\n\x1a\nbroken"));
    b->sizeToFit();
    const Drawn broken = draw(b.get(), DiagramDrawingModeOutput, 2);
    const QColor placeholder(broken.pixel(0.75 + 6 + 18, broken.size.height() / 2));
    const QColor fill(QStringLiteral("#dde9f6"));
    EXPECT_LE(placeholder.red(), fill.red());
    EXPECT_LE(placeholder.green(), fill.green());
    EXPECT_LE(placeholder.blue(), fill.blue());
    // The fill's parts add up to 221 + 233 + 246 = 700, so the placeholder must stay below 685.
    // Together with the three checks above, this means darker overall and brighter in no single
    // part.
    EXPECT_GT(fill.red() + fill.green() + fill.blue() - placeholder.red() - placeholder.green() - placeholder.blue(), 15);
}

// The original holds a disabled event, a note, a number and a picture, so that the copy has to
// bring back more than name and gender.
TEST(DiagramPersonObject, ArchiveRoundTripAndDamagedValuesRefused)
{
    using namespace DiagramPersonObjectTestFile;
    auto original = box(QStringLiteral("Anna Weber"), 1,
                        {event(QStringLiteral("b."), QStringLiteral("1850")), event(QStringLiteral("d."), QStringLiteral("1921"), false)});
    original->setNoteInfoDictionaries({QVariantMap{{QStringLiteral("enabled"), true}, {QStringLiteral("text"), QStringLiteral("Emigrated")}}});
    original->setNumberText(QStringLiteral("III.4"));
    original->setPictureData(pngOf(Qt::blue, 8));
    const QVariantMap properties = original->archiveProperties();

    auto copy = DiagramPersonObject::personObject();
    Platform::Error error;
    ASSERT_TRUE(copy->readArchiveProperties(properties, &error)) << error.localizedDescription().toStdString();
    EXPECT_EQ(copy->name(), original->name());
    EXPECT_EQ(copy->gender(), 1);
    EXPECT_EQ(copy->eventInfoDictionaries().size(), 2);
    // A line that is switched off is archived with its flag, not left out, so it can be switched
    // on again after reading.
    EXPECT_EQ(copy->eventInfoDictionaries().at(1).toMap().value(QStringLiteral("enabled")), false);
    EXPECT_EQ(copy->eventInfoDictionaries().at(0).toMap().value(QStringLiteral("text")), QStringLiteral("1850"));
    EXPECT_EQ(copy->noteInfoDictionaries(), original->noteInfoDictionaries());
    EXPECT_EQ(copy->numberText(), QStringLiteral("III.4"));
    EXPECT_EQ(copy->pictureData(), original->pictureData());
    // Text formats carry the picture as base64.
    QVariantMap textual = properties;
    // Here the value is a QString instead of a QByteArray; the reader has to tell the two apart
    // and decode only the text.
    textual.insert(QStringLiteral("pictureData"), QString::fromLatin1(original->pictureData().toBase64()));
    auto fromText = DiagramPersonObject::personObject();
    ASSERT_TRUE(fromText->readArchiveProperties(textual, &error));
    EXPECT_EQ(fromText->pictureData(), original->pictureData());

    // Wrong kinds, wrong values and excessive sizes. The picture that is too large begins with a
    // correct PNG signature, so only its size can be the reason. Gender 5 is refused here,
    // although a gender outside the range set directly is drawn as unknown.
    struct Bad {
        const char* what;
        const char* key;
        QVariant value;
    } bad[] = {
        {"gender out of range", "gender", 5},
        {"gender as text", "gender", QStringLiteral("1")},
        {"name not a text", "name", 12},
        {"name too long", "name", QString(5000, QLatin1Char('x'))},
        {"events not a list", "eventInfoDictionaries", QStringLiteral("b. 1850")},
        {"event not a dictionary", "eventInfoDictionaries", QVariantList{QStringLiteral("b. 1850")}},
        {"enabled not a flag", "eventInfoDictionaries", QVariantList{QVariantMap{{QStringLiteral("enabled"), QStringLiteral("yes")}}}},
        {"event text not a text", "eventInfoDictionaries", QVariantList{QVariantMap{{QStringLiteral("text"), 1850}}}},
        {"too many notes", "noteInfoDictionaries", QVariantList(300, QVariantMap{{QStringLiteral("text"), QStringLiteral("n")}})},
        {"picture not an image", "pictureData", QByteArray("GIF89a....")},
        {"picture too large", "pictureData", QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(2 * 1024 * 1024, 'x')},
        {"picture not data", "pictureData", 17},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        // One value is replaced in properties that are otherwise good, so the refusal can come
        // only from that value.
        QVariantMap damaged = properties;
        damaged.insert(QLatin1String(b.key), b.value);
        // A fresh target per case, differing from the archive in name, gender and picture. If
        // reading took over the good values before it met the bad one, the checks below would show
        // it.
        auto target = box(QStringLiteral("Kept Name"), 0);
        Platform::Error refused;
        EXPECT_FALSE(target->readArchiveProperties(damaged, &refused));
        EXPECT_EQ(refused.domain(), DiagramObjectsContainerErrorDomain);
        EXPECT_EQ(refused.code(), DiagramArchiveDamagedError);
        EXPECT_FALSE(refused.localizedDescription().isEmpty());
        // Nothing of the damaged values is taken.
        EXPECT_EQ(target->name(), QStringLiteral("Kept Name"));
        EXPECT_EQ(target->gender(), 0);
        EXPECT_TRUE(target->pictureData().isEmpty());
    }
}

TEST(DiagramPersonObject, InspectorKeys)
{
    using namespace DiagramPersonObjectTestFile;
    auto b = box(QStringLiteral("Anna Weber"), 1, {event(QStringLiteral("b."), QStringLiteral("1850"))});
    EXPECT_EQ(b->valueForKey(QStringLiteral("name")), QStringLiteral("Anna Weber"));
    // The style holds the font as text, but the key answers a QFont.
    const QFont base = b->valueForKey(QStringLiteral("baseFont")).value<QFont>();
    EXPECT_EQ(base.family(), QStringLiteral("Liberation Sans"));

    QFont serif(QStringLiteral("Liberation Serif"));
    // Set in pixels, because the number in the font's text is a pixel size.
    serif.setPixelSize(13);
    serif.setItalic(true);
    b->setValueForKey(QVariant::fromValue(serif), QStringLiteral("baseFont"));
    // The QFont given has to arrive in the style in its text form, the one the archive and
    // mergedStyle() work with.
    EXPECT_EQ(b->style().value(QStringLiteral("baseFont")), QStringLiteral("Liberation Serif,13,italic"));
    EXPECT_EQ(b->valueForKey(QStringLiteral("baseFont")).value<QFont>().pixelSize(), 13);

    QVariantList events = b->valueForKey(QStringLiteral("eventInfoDictionaries")).toList();
    QVariantMap first = events.first().toMap();
    const qreal before = b->preferredSize().height();
    first.insert(QStringLiteral("enabled"), false);
    // events and first are copies, so the changed entry has to go back into the list, and the list
    // back through the key, before the box sees it.
    events[0] = first;
    b->setValueForKey(events, QStringLiteral("eventInfoDictionaries"));
    // preferredSize() follows the new events at once, without a sizeToFit() in between.
    EXPECT_LT(b->preferredSize().height(), before);
    b->setValueForKey(QStringLiteral("Anna Schulz"), QStringLiteral("name"));
    EXPECT_EQ(b->name(), QStringLiteral("Anna Schulz"));
}
