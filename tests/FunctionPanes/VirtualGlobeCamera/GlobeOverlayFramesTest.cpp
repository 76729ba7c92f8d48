#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeOverlayFrames.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace GlobeOverlayFrames;

namespace GlobeOverlayFramesTestFile {

// View bounds in points (y up) the overlays are placed for: the usual, an
// odd size, one with an origin off zero, and one smaller than the box.
const QRectF kLarge(0, 0, 800, 600);
const QRectF kOdd(0, 0, 1023, 767);
const QRectF kOffset(5, 7, 640, 480);
const QRectF kSmall(0, 0, 200, 100);

std::string describe(const QRectF& r)
{
    return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + ", " +
           std::to_string(r.height()) + ")";
}

} // namespace GlobeOverlayFramesTestFile

using namespace GlobeOverlayFramesTestFile;

// One line of text (19 points) and three (57): a box 300 wide and icon,
// text and three borders high, centred on whole points.
TEST(GlobeOverlayFrames, TheInfoBoxIsCentredAndGrowsWithItsText)
{
    struct Case {
        QRectF view;
        double textHeight;
        QRectF expected;
    };
    const Case cases[] = {
        {kLarge, 19, QRectF(250, 226, 300, 149)},  // (600 − 149) / 2 = 225.5 rounds up
        {kLarge, 57, QRectF(250, 207, 300, 187)},
        {kOdd, 19, QRectF(362, 309, 300, 149)},    // (1023 − 300) / 2 = 361.5
        {kOffset, 57, QRectF(175, 154, 300, 187)}, // 7 + 146.5
        {kSmall, 19, QRectF(-50, -25, 300, 149)},  // larger than the view: still centred
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.view) + " text " + std::to_string(c.textHeight));
        const QRectF frame = infoFrame(c.view, c.textHeight);
        EXPECT_EQ(frame, c.expected) << describe(frame);
        EXPECT_NEAR(frame.center().x(), c.view.center().x(), 0.5);
        EXPECT_NEAR(frame.center().y(), c.view.center().y(), 0.5);
    }
}

// Inside the box (y up): the text one border above the bottom edge, the
// icon one border above the text and one below the top edge, centred.
TEST(GlobeOverlayFrames, TheInfoBoxStacksTheTextUnderTheIcon)
{
    for (const double textHeight : {19.0, 57.0}) {
        SCOPED_TRACE(textHeight);
        const QRectF box(QPointF(0, 0), infoFrame(kLarge, textHeight).size());
        const QRectF text = infoTextFrame(textHeight);
        const QRectF icon = infoIconFrame(box, textHeight);
        EXPECT_EQ(text, QRectF(10, 10, 280, textHeight));
        EXPECT_EQ(icon, QRectF(100, textHeight + 20, 100, 100));
        EXPECT_EQ(icon.top() - text.bottom(), kBorder) << "y up: top() is the lower edge";
        EXPECT_EQ(box.height() - icon.bottom(), kBorder);
    }
}

// The notice hangs 10 points in from the top-left corner at every size;
// unfolded it is the icon, the text and two borders wide.
TEST(GlobeOverlayFrames, TheConnectionNoticeSitsInTheTopLeftCorner)
{
    const double textWidth = 411;
    struct Case {
        QRectF view;
        bool unfolded;
        QRectF expected;
    };
    const Case cases[] = {
        {kLarge, false, QRectF(10, 526, 64, 64)},   {kLarge, true, QRectF(10, 526, 495, 64)},
        {kOffset, false, QRectF(15, 413, 64, 64)},  {kOffset, true, QRectF(15, 413, 495, 64)},
        {kSmall, true, QRectF(10, 26, 495, 64)},    {kOdd, false, QRectF(10, 693, 64, 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.view) + (c.unfolded ? " unfolded" : " folded"));
        const QRectF frame = connectionProblemFrame(c.view, c.unfolded, textWidth);
        EXPECT_EQ(frame, c.expected) << describe(frame);
        EXPECT_EQ(c.view.bottom() - frame.bottom(), kBorder) << "y up: bottom() is the top edge";
        EXPECT_EQ(frame.left() - c.view.left(), kBorder);
    }
}

// Unfolded, the text stands vertically centred one border right of the
// icon; folded, it collapses to no width at the icon's edge.
TEST(GlobeOverlayFrames, TheConnectionNoticeFoldsItsTextAwayBesideTheIcon)
{
    struct Case {
        bool unfolded;
        QRectF bounds;
        QRectF text;
    };
    const Case cases[] = {
        {true, QRectF(0, 0, 495, 64), QRectF(74, 22.5, 411, 19)},
        {false, QRectF(0, 0, 64, 64), QRectF(64, 22.5, 0, 19)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unfolded ? "unfolded" : "folded");
        EXPECT_EQ(connectionProblemIconFrame(c.bounds), QRectF(0, 0, 64, 64));
        const QRectF text = connectionProblemTextFrame(c.bounds, c.unfolded, 411, 19);
        EXPECT_EQ(text, c.text) << describe(text);
        if (c.unfolded) EXPECT_EQ(c.bounds.right() - text.right(), kBorder);
    }
}

// The attribution: 10 points in from the bottom-left corner, its text's
// size rounded up to whole points.
TEST(GlobeOverlayFrames, TheAttributionSitsInTheBottomLeftCorner)
{
    struct Case {
        QRectF view;
        QSizeF text;
        QRectF expected;
    };
    const Case cases[] = {
        {kLarge, QSizeF(120.3, 18.4), QRectF(10, 10, 121, 19)},
        {kOffset, QSizeF(120.3, 18.4), QRectF(15, 17, 121, 19)},
        {kSmall, QSizeF(121, 19), QRectF(10, 10, 121, 19)},
        {kOdd, QSizeF(), QRectF(10, 10, 0, 0)}, // no text takes no room
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.view));
        EXPECT_EQ(copyrightFrame(c.view, c.text), c.expected) << describe(copyrightFrame(c.view, c.text));
    }
}
