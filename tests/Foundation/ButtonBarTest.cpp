/*
 * Checks how a bar arranges its views in left, right, centre and custom groups, and how the bar,
 * its items and its button images are drawn. The layout tests put items of known width into a bar,
 * trigger a layout through alignViews, endPopulating, flushPosition or a window resize, and
 * compare frames worked out from a 6-point edge margin and a 16-point gap. A recording delegate
 * doubles as a layout counter, since a layout asks it to place the custom views. Views handed to a
 * bar belong to it and removed ones die at the end of the run loop pass, so their lifetime is
 * followed with QPointer. The painting tests render into an image and sample pixels.
 */
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/CocoaAdditions.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Window.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QPointer>

using namespace Platform;

namespace ButtonBarTestDetail {

// A plain view of a fixed frame width (no width protocol).
View* plainBarItem(qreal width, qreal height = 16)
{
    // Has no parent yet. A bar takes ownership when the view is added, so callers add it without
    // deleting it.
    return new View(QRectF(0, 0, width, height));
}

// An item that reports a width of its own, whatever its frame.
class FixedBarItem : public View, public ButtonBarViewProtocol {
public:
    // The frame starts 5 points wide, unlike the widths the tests report, so a frame of the
    // reported width proves that the bar asked requiredWidth() and resized the item.
    explicit FixedBarItem(qint64 width, qreal height = 16) : View(QRectF(0, 0, 5, height)), width_(width) {}
    qint64 requiredWidth() const override { return width_; }

private:
    qint64 width_;
};

// Records every request to place the custom views.
class BarLayoutDelegate : public QObject {
    Q_OBJECT
public:
    // Goes up once per layout, even when there are no custom views, which lets tests count
    // layouts.
    int calls = 0;
    QList<View*> lastViews;
    QRectF lastBounds;
    // Must stay invokable, because the bar knows its delegate only as a QObject. moc records
    // parameter types as they are spelled, so the qualified Platform::View* is part of the
    // recorded signature.
    Q_INVOKABLE void buttonBar(ButtonBar*, const QList<Platform::View*>& views, const QRectF& bounds)
    {
        ++calls;
        lastViews = views;
        lastBounds = bounds;
    }
};

// A delegate without the optional operation.
class SilentBarDelegate : public QObject {
    Q_OBJECT
};

QRectF frameOf(const View* view)
{
    return view->frame();
}

} // namespace ButtonBarTestDetail

using namespace ButtonBarTestDetail;

TEST(ButtonBar, GroupsLayOutFromTheirEdgesAndCentreBetweenThem)
{
    ButtonBar bar(QRectF(0, 0, 300, 22));
    View* a = plainBarItem(40);
    View* b = plainBarItem(30.7); // a frame width is truncated
    bar.addView(a, false, ButtonBarPositionLeft);
    bar.addView(b, false, ButtonBarPositionLeft);
    bar.alignViews();
    // 40 + 16 + 30 = 86: the gap between the two views counts, the margin at the bar's edge does
    // not.
    EXPECT_EQ(bar.widthOfCurrentLeftViews(), 86);
    EXPECT_EQ(frameOf(a), QRectF(6, 3, 40, 16));
    // x is 6 + 40 + 16 = 62, and y is (22 - 16) / 2 = 3.
    EXPECT_EQ(frameOf(b), QRectF(62, 3, 30, 16));

    // Right views A then B: B lands left of A, A ends 6 points before the edge.
    View* rightA = new FixedBarItem(20);
    View* rightB = new FixedBarItem(24);
    bar.addView(rightA, false, ButtonBarPositionRight);
    bar.addView(rightB, false, ButtonBarPositionRight);
    bar.alignViews();
    // The list runs from left to right on screen, so a view added later to the right group goes in
    // front of the earlier ones.
    EXPECT_EQ(bar.rightViews(), (QList<View*>{rightB, rightA}));
    EXPECT_EQ(frameOf(rightA).right(), 300 - 6);
    EXPECT_EQ(frameOf(rightB), QRectF(300 - 6 - 20 - 16 - 24, 3, 24, 16));
    EXPECT_EQ(frameOf(rightA).width(), 20); // resized to its required width
}

TEST(ButtonBar, CentreGroupStartsFromTheTruncatedFormula)
{
    // The centre group starts at width / 2 - center / 2 - (right - left) / 2, where both group
    // halves are integer divisions and the result is truncated again. A wider left group therefore
    // pushes the centre to the right, a wider right group to the left.
    struct Case {
        qint64 left, right, center;
        qreal width;
        qreal expectedX;
    };
    const Case cases[] = {
        {100, 20, 50, 400, 215},   // 200 - 25 - (-40)
        {0, 0, 51, 301, 125},      // 150.5 - 25 - 0 = 125.5, truncated
        {20, 100, 50, 400, 135},   // 200 - 25 - 40
        {0, 33, 10, 200, 79},      // 100 - 5 - 16 (33 / 2 truncated)
    };
    for (const Case& c : cases) {
        ButtonBar bar(QRectF(0, 0, c.width, 22));
        // A width of 0 stands for an empty group, so no item is added and the group's width must
        // come out as 0.
        if (c.left) bar.addView(new FixedBarItem(c.left), false, ButtonBarPositionLeft);
        if (c.right) bar.addView(new FixedBarItem(c.right), false, ButtonBarPositionRight);
        View* center = new FixedBarItem(c.center);
        bar.addView(center, false, ButtonBarPositionCenter);
        bar.alignViews();
        EXPECT_EQ(center->frame().x(), c.expectedX) << c.left << " " << c.right << " " << c.center;
    }
}

TEST(ButtonBar, ViewsAreCentredVerticallyOnlyWhenTheBarIsTaller)
{
    struct Case {
        qreal height;
        QRectF expected; // the integral rectangle of (x, y, w, h)
    };
    // The 15-point view would sit at y = (22 - 15) / 2 = 3.5 and end at 18.5. The integral
    // rectangle grows outwards to 3...19, which is why it ends up 16 points high. The 30-point
    // view is taller than the bar, so it stays at y = 0 instead of getting a negative origin.
    for (const Case& c : {Case{30, {6, 0, 10, 30}}, Case{16, {6, 3, 10, 16}}, Case{22, {6, 0, 10, 22}},
                          Case{15, {6, 3, 10, 16}}}) {
        ButtonBar bar(QRectF(0, 0, 200, 22));
        View* view = plainBarItem(10, c.height);
        bar.addView(view, false, ButtonBarPositionLeft);
        bar.alignViews();
        EXPECT_EQ(view->frame(), c.expected) << c.height;
    }
}

TEST(ButtonBar, WidthOfAGroupCountsGapsBetweenNeighbours)
{
    ButtonBar bar(QRectF(0, 0, 200, 22));
    EXPECT_EQ(bar.widthOfViews({}), 0);
    // These live on the stack and are never added to the bar, which would otherwise take ownership
    // of them. widthOfViews measures whatever list it is given.
    FixedBarItem one(10), two(20);
    EXPECT_EQ(bar.widthOfViews({&one}), 10);
    EXPECT_EQ(bar.widthOfViews({&one, &two}), 46);
    bar.setSpaceBetweenViews(8);
    // 10 + 8 + 20 + 8 + 10 = 56. The list is summed entry by entry, so the view named twice counts
    // twice.
    EXPECT_EQ(bar.widthOfViews({&one, &two, &one}), 56);
}

TEST(ButtonBar, ResizingTheWindowLaysTheBarOutAgain)
{
    Window window(QSizeF(400, 100));
    auto* content = new View(QRectF(0, 0, 400, 100));
    window.setContentView(content);
    auto* bar = new ButtonBar(QRectF(0, 0, 400, 22));
    // The flexible width makes the bar follow its superview, which is how a window resize reaches
    // the bar's layout.
    bar->setAutoresizingMask(ViewWidthSizable | ViewMaxYMargin);
    content->addSubview(bar);
    window.show();

    View* left = new FixedBarItem(30);
    View* right = new FixedBarItem(40);
    View* center = new FixedBarItem(60);
    bar->beginPopulating();
    bar->addView(left, true, ButtonBarPositionLeft);
    bar->addView(right, true, ButtonBarPositionRight);
    bar->addView(center, true, ButtonBarPositionCenter);
    EXPECT_EQ(right->frame().x(), 0) << "nothing is laid out while adding";
    bar->endPopulating();
    EXPECT_EQ(right->frame(), QRectF(354, 0, 40, 22)); // height adjusted to the bar
    // Half the bar is 200, half the centre view is 30, and half the difference of the side groups
    // is (40 - 30) / 2 = 5.
    EXPECT_EQ(center->frame().x(), 200 - 30 - 5);

    window.resize(600, 100);
    ASSERT_EQ(bar->frame().width(), 600);
    EXPECT_EQ(left->frame().x(), 6);
    EXPECT_EQ(right->frame().x(), 554);
    EXPECT_EQ(center->frame().x(), 300 - 30 - 5);

    // Also inside an open populate block.
    bar->beginPopulating();
    View* late = new FixedBarItem(10);
    bar->addView(late, false, ButtonBarPositionRight);
    bar->setFrameSize(QSizeF(500, 22));
    // Opening the block emptied the groups, so the late view stands alone at the right edge: 500 -
    // 6 - 10 = 484. Had the earlier 40-point view still been in the group, x would be 428.
    EXPECT_EQ(late->frame().x(), 484);
    bar->endPopulating();
}

TEST(ButtonBar, DelegatePlacesCustomViewsAtEveryLayout)
{
    ButtonBar bar(QRectF(0, 0, 300, 22));
    BarLayoutDelegate delegate;
    bar.setDelegate(&delegate);
    View* custom = plainBarItem(50);
    // An origin that the bar's own arithmetic would not produce, so a bar that laid out custom
    // views itself would be noticed.
    custom->setFrameOrigin(QPointF(123, 4));
    bar.addView(custom, false, ButtonBarPositionCustom);
    bar.addView(plainBarItem(10), false, ButtonBarPositionLeft);
    bar.alignViews();
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_EQ(delegate.lastViews, QList<View*>{custom});
    EXPECT_EQ(delegate.lastBounds, QRectF(0, 0, 300, 22));
    EXPECT_EQ(custom->frame().topLeft(), QPointF(123, 4)) << "the bar never moves custom views";

    SilentBarDelegate silent;
    bar.setDelegate(&silent);
    bar.alignViews(); // asks nothing of a delegate without the operation
    EXPECT_EQ(delegate.calls, 1);
}

TEST(ButtonBar, PopulateBlocksNestAndLayOutAtEveryEnd)
{
    ButtonBar bar(QRectF(0, 0, 300, 22));
    BarLayoutDelegate delegate;
    bar.setDelegate(&delegate);

    bar.beginPopulating();
    bar.beginPopulating();
    EXPECT_EQ(bar.beginEndBlockCount(), 2);
    bar.endPopulating();
    bar.endPopulating();
    // Both ends lay out, the inner one included, although the outer block is still open at that
    // point.
    EXPECT_EQ(delegate.calls, 2);
    bar.endPopulating(); // without an open block: nothing
    EXPECT_EQ(delegate.calls, 2);
    EXPECT_EQ(bar.beginEndBlockCount(), 0);

    // One begin, two ends: one layout, count back at 0.
    bar.beginPopulating();
    bar.endPopulating();
    bar.endPopulating();
    EXPECT_EQ(delegate.calls, 3);
    EXPECT_EQ(bar.beginEndBlockCount(), 0);
}

TEST(ButtonBar, FlushRemovesGroupViewsButNotStrayOnes)
{
    ButtonBar bar(QRectF(0, 0, 300, 22));
    BarLayoutDelegate delegate;
    bar.setDelegate(&delegate);
    QPointer<View> stray = plainBarItem(20);
    stray->setFrameOrigin(QPointF(77, 1));
    // A position outside the known groups still makes the view a subview, but no group lists it.
    // It therefore does not count for hasItems(), and neither a flush nor a layout touches it.
    bar.addView(stray.data(), false, 7); // no group
    QPointer<View> left = plainBarItem(20);
    QPointer<View> right = plainBarItem(20);
    bar.addView(left.data(), false, ButtonBarPositionLeft);
    bar.addView(right.data(), false, ButtonBarPositionRight);
    EXPECT_TRUE(bar.hasItems());

    // Opening a block takes the grouped views out of the bar at once, but their deletion waits for
    // the end of the pass. That delay is what lets a caller add the same view again while
    // repopulating.
    bar.beginPopulating();
    EXPECT_FALSE(bar.hasItems());
    EXPECT_EQ(bar.subviews(), QList<View*>{stray.data()});
    bar.addView(right.data(), false, ButtonBarPositionLeft); // re-added in the same pass: kept
    bar.flush();
    EXPECT_FALSE(bar.hasItems());
    EXPECT_EQ(bar.beginEndBlockCount(), 1) << "an open block stays open";
    EXPECT_EQ(delegate.calls, 0) << "flush lays nothing out";
    // Runs the deferred deletions now. The right view had been added again but was then removed by
    // flush(), so it goes together with the left one.
    RunLoop::main().flushEndOfPass();
    EXPECT_TRUE(left.isNull()) << "the bar owned the removed views";
    EXPECT_TRUE(right.isNull());

    bar.endPopulating();
    ASSERT_FALSE(stray.isNull());
    EXPECT_EQ(stray->frame().topLeft(), QPointF(77, 1)) << "no layout moves a view of no group";

    // A view removed and added again within one pass survives.
    View* kept = plainBarItem(20);
    bar.addView(kept, false, ButtonBarPositionCenter);
    QPointer<View> guard(kept);
    bar.beginPopulating();
    bar.addView(kept, false, ButtonBarPositionCenter);
    bar.endPopulating();
    RunLoop::main().flushEndOfPass();
    EXPECT_FALSE(guard.isNull());
    EXPECT_EQ(bar.centerViews(), QList<View*>{kept});
}

TEST(ButtonBar, FlushPositionEmptiesOneGroupAndLaysOut)
{
    ButtonBar bar(QRectF(0, 0, 300, 22));
    BarLayoutDelegate delegate;
    bar.setDelegate(&delegate);
    bar.addView(plainBarItem(10), false, ButtonBarPositionLeft);
    bar.addView(plainBarItem(10), false, ButtonBarPositionCenter);
    // Adding a spacer does not lay out, so the counter is still 0 until the first flushPosition
    // below.
    bar.addSpacerWithWidth(25, ButtonBarPositionRight);
    ASSERT_EQ(bar.rightViews().size(), 1);
    EXPECT_EQ(bar.rightViews().first()->frame().height(), 22) << "spacers take the bar's height";
    EXPECT_EQ(bar.widthOfCurrentRightViews(), 25);

    bar.flushPosition(ButtonBarPositionLeft);
    EXPECT_TRUE(bar.leftViews().isEmpty());
    EXPECT_EQ(bar.centerViews().size(), 1);
    EXPECT_EQ(delegate.calls, 1);
    bar.flushPosition(9); // removes nothing, only lays out
    EXPECT_EQ(bar.centerViews().size(), 1);
    EXPECT_EQ(bar.rightViews().size(), 1);
    EXPECT_EQ(delegate.calls, 2);
}

TEST(ButtonBar, OldStyleAddersMapToLeftAndRight)
{
    ButtonBar bar(QRectF(0, 0, 300, 22));
    View* left = plainBarItem(10);
    View* right = plainBarItem(10);
    // With a bool as third argument, false picks the left group and true the right one.
    bar.addView(left, false, false);
    bar.addView(right, false, true);
    EXPECT_EQ(bar.leftViews(), QList<View*>{left});
    EXPECT_EQ(bar.rightViews(), QList<View*>{right});
}

TEST(ButtonBar, ItemViewsReportTheirWidths)
{
    ButtonBarSpacer spacer(17);
    EXPECT_EQ(spacer.requiredWidth(), 17);
    EXPECT_EQ(spacer.frame(), QRectF(0, 0, 17, 1));

    ButtonBarText text;
    EXPECT_EQ(text.text(), "NO TEXT SET");
    EXPECT_EQ(text.font().pixelSize(), 12);
    EXPECT_FLOAT_EQ(text.opacity(), 0.75f);
    // The comma operator sets the text before measuring, so the width belongs to "Ab" and not to
    // the default text.
    const qint64 shortWidth = (text.setText("Ab"), text.requiredWidth());
    text.setText("Abcdefgh ijklmnop");
    EXPECT_GT(text.requiredWidth(), shortWidth);

    ButtonBarTextWithSubtitle titled;
    EXPECT_EQ(titled.subtitle(), "NO SUBTITLE SET");
    EXPECT_EQ(titled.subtitleFont().pixelSize(), 9);
    titled.setText("A");
    titled.setSubtitle("A much longer subtitle");
    // The same long string is measured first as the subtitle and then as the text, so the
    // difference comes from the two font sizes.
    const qint64 subtitleWide = titled.requiredWidth();
    titled.setSubtitle("B");
    titled.setText("A much longer subtitle");
    EXPECT_GT(titled.requiredWidth(), subtitleWide) << "the 12-point text is wider than the 9-point one";
}

// --- painting

namespace ButtonBarTestDetail {

QImage renderBar(View& view)
{
    // Draws the whole view into an image on demand, so pixels can be checked without reading the
    // screen.
    return view.cacheDisplayInRect(view.bounds());
}

} // namespace ButtonBarTestDetail

TEST(ButtonBar, RoundedBottomCornersLeaveTheTopSquare)
{
    Bar bar(QRectF(0, 0, 100, 22));
    bar.setBottomCornerRounding(5);
    const QImage image = renderBar(bar);
    ASSERT_EQ(image.size(), QSize(100, 22));
    // Qt rows run top-down: row 0 is the bar's top edge.
    EXPECT_GT(qAlpha(image.pixel(0, 0)), 200);
    EXPECT_GT(qAlpha(image.pixel(99, 0)), 200);
    EXPECT_EQ(qAlpha(image.pixel(0, 21)), 0);
    EXPECT_EQ(qAlpha(image.pixel(99, 21)), 0);
    // x = 50 is far from both 5-point corners, so the bottom row must still be covered there.
    EXPECT_GT(qAlpha(image.pixel(50, 21)), 200);
}

TEST(ButtonBar, InactiveColourShowsOnlyWhileTheWindowIsNotMain)
{
    Window window(QSizeF(200, 50));
    auto* content = new View(QRectF(0, 0, 200, 50));
    window.setContentView(content);
    auto* bar = new Bar(QRectF(0, 0, 200, 22));
    bar->setBaseColor(Colors::colorWithCalibratedRed(0.9, 0.1, 0.1));
    content->addSubview(bar);
    window.makeKeyAndOrderFront();
    ASSERT_TRUE(window.isMainWindow());
    // Renders the bar afresh at each call and takes red minus blue at its middle. The base colour
    // gives a clearly positive value and the inactive one a clearly negative value, and the limit
    // of 100 leaves room for shading.
    const auto redness = [&] {
        const QImage image = renderBar(*bar);
        const QRgb p = image.pixel(100, 11);
        return qRed(p) - qBlue(p);
    };
    EXPECT_GT(redness(), 100);

    // Without an inactive colour nothing changes when the window resigns.
    Window other(QSizeF(50, 50));
    // Bringing a second window to the front makes the first one give up its main state.
    other.makeKeyAndOrderFront();
    ASSERT_FALSE(window.isMainWindow());
    bar->display();
    EXPECT_GT(redness(), 100);

    bar->setInactiveBaseColor(Colors::colorWithCalibratedRed(0.1, 0.1, 0.9));
    EXPECT_LT(redness(), -100);

    // Main-state changes of any window mark the bar once it has an inactive colour.
    bar->display();
    ASSERT_FALSE(bar->needsDisplay());
    window.makeKeyAndOrderFront();
    EXPECT_TRUE(bar->needsDisplay());
    EXPECT_GT(redness(), 100);

    // An invalid colour removes the inactive colour again. The display() after it clears the
    // redraw mark, so a mark found later could only come from the change of main window.
    bar->setInactiveBaseColor(QColor());
    bar->display();
    other.makeKeyAndOrderFront();
    EXPECT_FALSE(bar->needsDisplay());
}

TEST(ButtonBar, TintChangeOfTheWindowRepaintsTheBar)
{
    Window window(QSizeF(200, 50));
    auto* content = new View(QRectF(0, 0, 200, 50));
    window.setContentView(content);
    auto* bar = new ButtonBar(QRectF(0, 0, 200, 22));
    content->addSubview(bar);
    auto* item = new ButtonBarText;
    bar->addView(item, true, ButtonBarPositionCenter);
    window.show();
    // Both views are drawn first to clear their redraw marks. Otherwise the checks at the end
    // would pass without any tint change.
    bar->display();
    item->display();
    ASSERT_FALSE(bar->needsDisplay());

    int posted = 0;
    NotificationCenter::defaultCenter().addObserver(bar, windowTintColorDidChangeNotificationName,
                                                    QVariant::fromValue<QObject*>(&window),
                                                    [&](const Notification&) { ++posted; });
    window.setTintColor(Colors::colorWithCalibratedRed(0.2, 0.5, 0.8));
    NSWindowTintColorAdditions::postTintColorDidChangeNotificationAndRedisplayContentViewAndSubViews(&window);
    // The count covers setting the colour and posting the change, so the two calls together send
    // one notification.
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(bar->needsDisplay());
    EXPECT_TRUE(item->needsDisplay());
}

TEST(ButtonBar, ButtonImagesAreBuiltAroundTheMask)
{
    EXPECT_TRUE(ButtonBar::buttonImageWithMaskImage(QImage()).isNull());
    EXPECT_TRUE(ButtonBar::invertedButtonImageWithMaskImage(QImage()).isNull());
    EXPECT_TRUE(ButtonBar::glowButtonImageWithMaskImage(QImage()).isNull());

    // The results measure 28 by 20, the mask plus 2 points on each side. Pixel (2, 2) is thus the
    // first one inside the mask, and (14, 10) lies at its centre.
    QImage mask(24, 16, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::black);
    struct Case {
        const char* name;
        QImage image;
        int minAlpha, maxAlpha;
        bool dark, blue;
    };
    const Case cases[] = {
        {"normal", ButtonBar::buttonImageWithMaskImage(mask), 175, 195, true, false},
        {"inverted", ButtonBar::invertedButtonImageWithMaskImage(mask), 250, 255, false, false},
        {"glow", ButtonBar::glowButtonImageWithMaskImage(mask), 250, 255, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.image.size(), QSize(28, 20));
        // The 2-point margin stays clear; the mask's area is covered.
        EXPECT_EQ(qAlpha(c.image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(c.image.pixel(1, 10)), 0);
        EXPECT_EQ(qAlpha(c.image.pixel(27, 19)), 0);
        const QColor inside = c.image.pixelColor(2, 2).toRgb();
        EXPECT_GE(inside.alpha(), c.minAlpha);
        EXPECT_LE(inside.alpha(), c.maxAlpha);
        // pixelColor returns colours with the alpha divided out, so the lightness of the
        // translucent normal image is judged by its own colour.
        const QColor middle = c.image.pixelColor(14, 10);
        if (c.dark) {
            EXPECT_LT(middle.lightness(), 40);
        } else if (c.blue) {
            EXPECT_GT(middle.blue(), middle.red() + 40);
        } else {
            EXPECT_GT(middle.lightness(), 220);
        }
    }
}

#include "ButtonBarTest.moc"
